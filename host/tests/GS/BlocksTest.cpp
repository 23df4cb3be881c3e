/*
 * Checks the pointer and handle blocks: their sizes, contents after resizing, clearing and
 * release, and the null answers when memory cannot be had. The live counters show whether
 * everything allocated was given back. The failure switch of MemoryManager is global, so the test
 * that uses it must turn it off again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "GS/MemoryManager.h"

TEST(Blocks, PointersAndHandlesKnowTheirSizeAndAreReleased)
{
    // Counts are compared with these starting values, not with zero, as other code in the process
    // may hold blocks.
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
    // Compared as 8 raw bytes because a C string comparison would stop at the first of the two
    // added zeros.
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

TEST(Blocks, ClearedBlocksAreZeroAlsoWhereAFreedBlockWasWritten)
{
    // Small and large (past the system allocator's mapping threshold) blocks, each
    // asked for again after a block of its size was filled and freed.
    for (const std::size_t size : {std::size_t(100), std::size_t(64) << 10, std::size_t(1) << 20}) {
        GSPtr written = GS::NewPtr(size);
        ASSERT_NE(written, nullptr);
        // Filling the block before freeing it matters: if the allocator hands the same memory out
        // again, a missing clear shows up as bytes of 0x5A.
        std::memset(written, 0x5A, size);
        GS::DisposePtr(written);
        GSPtr cleared = GS::NewClearPtr(size);
        ASSERT_NE(cleared, nullptr);
        EXPECT_EQ(GS::GetPtrSize(cleared), size);
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < size; ++i)
            nonZero += cleared[i] != 0 ? 1 : 0;
        EXPECT_EQ(nonZero, 0u) << size << " bytes";
        GS::DisposePtr(cleared);
    }
}

TEST(Blocks, AnImpossibleSizeAnswersNullInsteadOfEndingTheProcess)
{
    // So close to the maximum that adding 9 or more bytes of bookkeeping would wrap round to a
    // tiny size and seem to succeed.
    EXPECT_EQ(GS::NewPtr(SIZE_MAX - 8), nullptr);
    EXPECT_EQ(GS::NewClearPtr(SIZE_MAX - 8), nullptr);
    EXPECT_EQ(GS::NewHandle(SIZE_MAX - 8), nullptr);
    EXPECT_EQ(GS::MemoryManager::Allocate(SIZE_MAX, 0, true), nullptr);
}

TEST(Blocks, ExhaustedMemoryAnswersNullForEveryKindOfBlock)
{
    GS::MemoryManager::SetFailing(true);
    // These are expectations rather than assertions, so a mismatch does not leave the test before
    // the switch is reset.
    EXPECT_EQ(GS::NewPtr(8), nullptr);
    EXPECT_EQ(GS::NewClearPtr(8), nullptr);
    EXPECT_EQ(GS::NewHandle(8), nullptr);
    GS::MemoryManager::SetFailing(false);
}
