#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/LargeBlockAllocator.h"
#include "Platform/LargeBlocks.h"

namespace {

// The mapping of this process that holds an address, from /proc/self/smaps: its
// bounds and its resident kilobytes.
struct Mapping {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    size_t residentKb = 0;
    std::string flags; // the kernel's VmFlags, two letters each
};

Mapping MappingHolding(const void* address)
{
    const auto target = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    Mapping found;
    bool holds = false;
    std::string line;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        uintptr_t begin = 0, end = 0;
        char dash = 0;
        if (fields >> std::hex >> begin >> dash >> end && dash == '-') {
            holds = begin <= target && target < end;
            if (holds)
                found = Mapping{begin, end, 0, {}};
        } else if (holds && line.rfind("Rss:", 0) == 0) {
            found.residentKb = std::stoul(line.substr(4));
        } else if (holds && line.rfind("VmFlags:", 0) == 0) {
            found.flags = line.substr(8);
        }
    }
    return found;
}

// A block that ends a little after a whole huge page: filled, it holds no more
// memory than asked for (rounded to 4 KB), whether or not the system gives it
// huge pages, and it starts on a 2 MB boundary.
TEST(LargeBlocks, FilledBlockHoldsNoMoreThanAskedFor)
{
    const size_t bytes = Platform::kLargeBlockMapped + 100 * 1024 + 1;
    const size_t pages = (bytes + 4095) / 4096 * 4096;
    auto* block = static_cast<char*>(Platform::AllocateLargeBlock(bytes));
    std::memset(block, 0x5A, bytes);
    const Mapping mapping = MappingHolding(block);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    EXPECT_EQ(start % Platform::kLargeBlockMapped, 0u);
    EXPECT_EQ(mapping.begin, start);
    EXPECT_EQ(mapping.end - mapping.begin, pages);
    EXPECT_LE(mapping.residentKb * 1024, pages);
    EXPECT_EQ(block[bytes - 1], 0x5A);
    Platform::FreeLargeBlock(block, bytes);
}

// A block asks the system for the pages it was asked for: huge pages ("hg") by
// default, ordinary ones ("nh", none even where every mapping gets huge pages)
// for data written once in order.
TEST(LargeBlocks, BlockAsksForThePagesItWasAskedFor)
{
    const struct {
        Platform::LargeBlockPages pages;
        const char* flag;
        const char* notFlag;
    } cases[] = {
        {Platform::LargeBlockPages::Huge, " hg", " nh"},
        {Platform::LargeBlockPages::Ordinary, " nh", " hg"},
    };
    const size_t bytes = 2 * Platform::kLargeBlockMapped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        auto* block = static_cast<char*>(Platform::AllocateLargeBlock(bytes, c.pages));
        block[0] = 1;
        const Mapping mapping = MappingHolding(block);
        EXPECT_NE((mapping.flags + " ").find(std::string(c.flag) + " "), std::string::npos) << mapping.flags;
        EXPECT_EQ((mapping.flags + " ").find(std::string(c.notFlag) + " "), std::string::npos) << mapping.flags;
        Platform::FreeLargeBlock(block, bytes);
    }
}

// A vector over large blocks keeps its elements through growth from a heap block
// to a mapped one and back to an empty vector.
TEST(LargeBlocks, VectorKeepsItsElementsAcrossBlocks)
{
    Platform::TLargeBlockVector<uint64_t> values;
    const size_t count = 3 * Platform::kLargeBlockMapped / sizeof(uint64_t);
    for (uint64_t i = 0; i < count; ++i)
        values.push_back(i * 7);
    for (uint64_t i = 0; i < count; i += 4099)
        ASSERT_EQ(values[i], i * 7);
    EXPECT_EQ(values.back(), (count - 1) * 7);
    values = Platform::TLargeBlockVector<uint64_t>();
    EXPECT_TRUE(values.empty());
}

} // namespace
