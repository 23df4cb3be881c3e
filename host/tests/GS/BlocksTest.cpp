#include <gtest/gtest.h>

#include <cstring>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "GS/MemoryManager.h"

TEST(Blocks, PointersAndHandlesKnowTheirSizeAndAreReleased)
{
    const std::size_t before = GS::MemoryManager::LiveBlocks();
    const std::size_t handlesBefore = GS::LiveHandles();
    GSPtr pointer = GS::NewClearPtr(10);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(GS::GetPtrSize(pointer), 10u);
    EXPECT_EQ(pointer[9], 0);
    GSHandle handle = GS::NewHandleFrom("abcdef", 6);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GS::LiveHandles(), handlesBefore + 1) << "a pointer is no handle";
    EXPECT_EQ(GS::GetHandleSize(handle), 6u);
    EXPECT_EQ(GS::SetHandleSize(handle, 8), NoError);
    EXPECT_EQ(std::memcmp(*handle, "abcdef\0\0", 8), 0) << "the contents stay, the new bytes are zero";
    EXPECT_EQ(GS::SetHandleSize(handle, 3), NoError);
    EXPECT_EQ(std::string(*handle, GS::GetHandleSize(handle)), "abc");
    GS::DisposePtr(pointer);
    GS::DisposeHandle(handle);
    EXPECT_EQ(GS::MemoryManager::LiveBlocks(), before);
    EXPECT_EQ(GS::LiveHandles(), handlesBefore);
}

TEST(Blocks, NullBlocksHaveNoSizeAndReleasingThemDoesNothing)
{
    EXPECT_EQ(GS::GetPtrSize(nullptr), 0u);
    EXPECT_EQ(GS::GetHandleSize(nullptr), 0u);
    EXPECT_EQ(GS::SetHandleSize(nullptr, 4), APIERR_BADPARS);
    GS::DisposePtr(nullptr);
    GS::DisposeHandle(nullptr);
}

TEST(Blocks, AnImpossibleSizeAnswersNullInsteadOfEndingTheProcess)
{
    EXPECT_EQ(GS::NewPtr(SIZE_MAX - 8), nullptr);
    EXPECT_EQ(GS::NewHandle(SIZE_MAX - 8), nullptr);
    EXPECT_EQ(GS::MemoryManager::Allocate(SIZE_MAX, 0, true), nullptr);
}
