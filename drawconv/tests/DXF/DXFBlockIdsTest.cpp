/*
 * Checks how block uses get their ids. ClaimDxfBlockIds takes a block map, a number of uses, an id
 * source and a number of draws per use, enters the ids it claims into the map and returns one map
 * entry per use, or end() for a use left without an id. A scripted source makes the outcome and
 * the number of draws predictable; RandomDxfBlockId is then checked for distinct ids and for their
 * form.
 */
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "DXF/DXFBlockIds.h"

namespace {

using namespace std::string_literals;

// Hands out the scripted ids in turn, then the last one again and again.
struct ScriptedIds {
    // Needs at least one id before the first draw, since front() on an empty deque is undefined.
    std::deque<std::string> ids;
    int draws = 0;

    // The callable holds a pointer to this object, so the script must outlive it, and the draws
    // are counted here even if the callable is copied.
    DXFBlockIdSource Source()
    {
        return [this] {
            ++draws;
            const std::string id = ids.front();
            if (ids.size() > 1)
                ids.pop_front();
            return id;
        };
    }
};

// A use without an id holds end(), which must not be dereferenced, so it is shown as "(none)".
std::vector<std::string> ClaimedIds(const DXFBlockMap& blocks, const DXFBlockEntries& entries)
{
    std::vector<std::string> ids;
    for (const auto entry : entries)
        ids.push_back(entry == blocks.end() ? "(none)" : entry->first);
    return ids;
}

TEST(DXFBlockIds, ClaimsAnIdPerUseUntilOneIsFree)
{
    const std::string sixteen = "0123456789abcdef";
    const struct {
        const char* why;
        std::vector<std::string> inMap;
        std::deque<std::string> draws;
        size_t uses;
        int drawsPerUse;
        // Uses draw in rounds: each draws once, then those whose id was taken draw again. With
        // "0123456789abcdef" followed by a zero byte in the map already, the second of four uses
        // loses its first draw and gets "q", the fifth id drawn, while the third and fourth keep
        // theirs.
        std::vector<std::string> claimed; // by use
        int drawn;
    } cases[] = {
        {"each use its own, in the order of the uses", {}, {"c", "a", "b"}, 3, 5, {"c", "a", "b"}, 3},
        {"an id drawn twice stays with the use drawn first", {}, {"x", "x", "y"}, 2, 5, {"x", "y"}, 3},
        {"three uses draw one id", {}, {"x", "x", "x", "y", "z"}, 3, 5, {"x", "y", "z"}, 5},
        {"an id in the map already is drawn again", {"x"}, {"x", "y"}, 1, 5, {"y"}, 2},
        {"an empty id is drawn again", {}, {"", "a"}, 1, 5, {"a"}, 2},
        {"ids that differ past sixteen bytes", {},
            {sixteen + "b", sixteen + "a", sixteen + "b", "z"}, 3, 5, {sixteen + "b", sixteen + "a", "z"}, 4},
        {"an id that begins another", {sixteen + "\0"s},
            {sixteen, sixteen + "\0"s, "0123456789abcde", sixteen + "\0\0"s, "q"}, 4, 5,
            {sixteen, "q", "0123456789abcde", sixteen + "\0\0"s}, 5},
        {"ids of zeros and of the highest bytes", {}, {"\0"s, "\xff\xff"s, "\0\0"s}, 3, 5,
            {"\0"s, "\xff\xff"s, "\0\0"s}, 3},
        {"no free id within the draws", {"x"}, {"x"}, 2, 3, {"(none)", "(none)"}, 6},
        {"no draw at all", {}, {"a"}, 2, 0, {"(none)", "(none)"}, 0},
        {"no use", {}, {"a"}, 0, 5, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DXFBlockMap blocks;
        for (const std::string& id : c.inMap)
            blocks.emplace(id, nullptr);
        ScriptedIds script{c.draws};
        const DXFBlockEntries entries = ClaimDxfBlockIds(blocks, c.uses, script.Source(), c.drawsPerUse);
        EXPECT_EQ(c.claimed, ClaimedIds(blocks, entries));
        EXPECT_EQ(c.drawn, script.draws);
        size_t claimed = 0;
        for (const auto entry : entries)
            if (entry != blocks.end()) {
                EXPECT_EQ(nullptr, entry->second);
                ++claimed;
            }
        // A use that got no id must leave nothing behind in the map.
        EXPECT_EQ(c.inMap.size() + claimed, blocks.size());
    }
}

TEST(DXFBlockIds, ManyIdsEnterAMapThatHoldsSomeAlready)
{
    // Random ids among ones already there: every use gets a free id of its own.
    DXFBlockMap blocks;
    for (int i = 0; i < 50; ++i)
        blocks.emplace(RandomDxfBlockId(), nullptr);
    // Copied before the claim, which changes the map in place.
    const DXFBlockMap before = blocks;
    const DXFBlockEntries entries = ClaimDxfBlockIds(blocks, 5000, RandomDxfBlockId, 1000);
    std::set<std::string> ids;
    for (const auto entry : entries) {
        ASSERT_NE(blocks.end(), entry);
        EXPECT_EQ(0u, before.count(entry->first));
        ids.insert(entry->first);
    }
    EXPECT_EQ(5000u, ids.size());
    EXPECT_EQ(5050u, blocks.size());
}

TEST(DXFBlockIds, RandomIdsUseEveryLetterAndDigitInEveryPlace)
{
    const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // One set for each of the eight places after "block_" (6 + 8 = 14 characters).
    std::vector<std::set<char>> seen(8);
    for (int i = 0; i < 10000; ++i) {
        const std::string id = RandomDxfBlockId();
        ASSERT_EQ(14u, id.size());
        ASSERT_EQ("block_", id.substr(0, 6));
        for (size_t place = 0; place < 8; ++place) {
            ASSERT_NE(std::string::npos, alphabet.find(id[6 + place])) << id;
            seen[place].insert(id[6 + place]);
        }
    }
    // A letter missing from a place in 10,000 draws has odds of about e^-161.
    for (const std::set<char>& letters : seen)
        EXPECT_EQ(alphabet.size(), letters.size());
}

} // namespace
