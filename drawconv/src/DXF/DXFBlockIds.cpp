#include "DXF/DXFBlockIds.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <tuple>
#include <unordered_map>

#include "Platform/SecureRandom.h"

namespace {

constexpr char kBlockIdAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr size_t kBlockIdLetters = 8;

// The bytes of an id that its place in the order is first told by.
constexpr size_t kOrderedBytes = 16;

// An id drawn for a use: its first sixteen bytes as two numbers that order as the
// bytes do (missing bytes are zeros), which sort much faster than texts and give
// back the text of an id no longer than that; its size; the use.
struct DrawnId {
    uint64_t head;
    uint64_t tail;
    size_t size;
    size_t use;
};
using DrawnIds = Platform::TLargeBlockVector<DrawnId>;

// Eight bytes of the text from `offset`, the first the highest.
uint64_t OrderedBytes(const std::string& text, size_t offset)
{
    uint64_t number = 0;
    for (size_t i = offset; i < offset + 8; ++i)
        number = number << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return number;
}

std::string ShortText(const DrawnId& id)
{
    char bytes[kOrderedBytes];
    for (size_t i = 0; i < 8; ++i) {
        bytes[i] = static_cast<char>(id.head >> (56 - 8 * i));
        bytes[8 + i] = static_cast<char>(id.tail >> (56 - 8 * i));
    }
    return std::string(bytes, id.size);
}

// Sorts the ids by their ordered bytes and then their size, the sizes of ids
// longer than the ordered bytes counting as one; equal ids, and longer ids that
// agree there, by use. Any order enters the right ids; this one, the texts' own
// but for those longer ids, makes the map's look-ups cheap and lets the use
// drawn first keep an id drawn twice.
void Sort(DrawnIds& ids)
{
    const auto key = [](const DrawnId& id) {
        return std::make_tuple(id.head, id.tail, std::min(id.size, kOrderedBytes + 1), id.use);
    };
    std::sort(ids.begin(), ids.end(), [&key](const DrawnId& a, const DrawnId& b) { return key(a) < key(b); });
}

} // namespace

// Block ids only have to differ within a document (one already taken is drawn
// again), so they come from a fast generator seeded once per thread from the secure
// source: drawing each letter from the secure source took a system call per letter,
// most of the time of expanding many INSERTs. One draw gives all eight letters, as
// the digits in base 62 of a number below 62^8 (draws at or above the largest
// multiple of 62^8 are drawn again, so that every id is as likely).
std::string RandomDxfBlockId()
{
    thread_local std::mt19937_64 engine = [] {
        std::seed_seq::result_type seed[8];
        Platform::SecureRandomBytes(seed, sizeof seed);
        std::seed_seq sequence(std::begin(seed), std::end(seed));
        return std::mt19937_64(sequence);
    }();
    constexpr uint64_t kLetters = sizeof kBlockIdAlphabet - 1;
    constexpr uint64_t kIds = kLetters * kLetters * kLetters * kLetters * kLetters * kLetters * kLetters * kLetters;
    constexpr uint64_t kUnbiased = std::numeric_limits<uint64_t>::max() / kIds * kIds;
    uint64_t number = engine();
    while (number >= kUnbiased)
        number = engine();
    number %= kIds;
    char id[] = "block_........";
    for (size_t i = sizeof id - 1 - kBlockIdLetters; i + 1 < sizeof id; ++i, number /= kLetters)
        id[i] = kBlockIdAlphabet[number % kLetters];
    return std::string(id, sizeof id - 1);
}

DXFBlockMap::iterator ClaimDxfBlockId(DXFBlockMap& blocks, const DXFBlockIdSource& source, int draws)
{
    // One look-up per draw: the entry is made at once, its block set by the caller.
    for (int draw = 0; draw < draws; ++draw) {
        std::string id = source();
        if (id.empty())
            continue;
        if (const auto [entry, added] = blocks.try_emplace(std::move(id), nullptr); added)
            return entry;
    }
    return blocks.end();
}

DXFBlockEntries ClaimDxfBlockIds(DXFBlockMap& blocks, size_t count, const DXFBlockIdSource& source, int draws)
{
    DXFBlockEntries entries(count, blocks.end());
    if (draws <= 0)
        return entries;
    DrawnIds drawn;
    drawn.reserve(count);
    // Ids longer than their ordered bytes are rare (only a replaced source draws
    // them): kept whole apart.
    std::unordered_map<size_t, std::string> longIds;
    for (size_t use = 0; use < count; ++use) {
        std::string id = source();
        drawn.push_back({OrderedBytes(id, 0), OrderedBytes(id, 8), id.size(), use});
        if (id.size() > kOrderedBytes)
            longIds.emplace(use, std::move(id));
    }
    Sort(drawn);
    std::vector<size_t> again;
    for (const DrawnId& id : drawn) {
        if (id.size == 0) {
            again.push_back(id.use);
            continue;
        }
        const size_t before = blocks.size();
        // Past the greatest id of a map that held none before, the hint is right.
        const auto entry = blocks.emplace_hint(blocks.end(),
            id.size > kOrderedBytes ? std::move(longIds.at(id.use)) : ShortText(id), nullptr);
        if (blocks.size() > before)
            entries[id.use] = entry;
        else
            again.push_back(id.use);
    }
    std::sort(again.begin(), again.end());
    for (const size_t use : again)
        entries[use] = ClaimDxfBlockId(blocks, source, draws - 1);
    return entries;
}
