#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Drawing/CACElementStorage.h"

namespace {

// Odd sizes under every alignment, enough of them to fill several blocks: each
// piece is aligned, lies in the storage and keeps what was written into it.
TEST(CACElementStorage, PiecesAreAlignedAndApart)
{
    struct Piece {
        unsigned char* at;
        size_t size;
    };
    CACElementStorage storage;
    std::vector<Piece> pieces;
    for (int i = 0; i < 40000; ++i) {
        const size_t alignment = size_t{1} << (i % 7);
        const size_t size = 1 + static_cast<size_t>(i % 13) * 37;
        auto* at = static_cast<unsigned char*>(storage.Allocate(size, alignment));
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(at) % alignment) << i;
        std::memset(at, i & 0xff, size);
        pieces.push_back({at, size});
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        ASSERT_TRUE(storage.Holds(pieces[i].at)) << i;
        ASSERT_TRUE(storage.Holds(pieces[i].at + pieces[i].size - 1)) << i;
        for (size_t j = 0; j < pieces[i].size; ++j)
            ASSERT_EQ(static_cast<unsigned char>(i & 0xff), pieces[i].at[j]) << i;
    }
    int outside = 0;
    EXPECT_FALSE(storage.Holds(&outside));
    // A piece larger than the largest block gets a block of its own.
    auto* large = static_cast<unsigned char*>(storage.Allocate(size_t{80} << 20, 64));
    large[(size_t{80} << 20) - 1] = 1;
    EXPECT_TRUE(storage.Holds(large + (size_t{80} << 20) - 1));
}

} // namespace
