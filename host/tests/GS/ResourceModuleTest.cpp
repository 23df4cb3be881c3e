/*
 * Builds a resource blob with ResourceWriter and reads it back through ResourceModule and
 * StringList, first intact and then damaged. Blob supplies the same two resources each time, and
 * Patched overwrites single header or entry fields. A damaged blob has to be refused as a whole,
 * without any entry being offered.
 */
#include <gtest/gtest.h>

#include "GS/ResourceModule.h"
#include "GS/ResourceWriter.h"
#include "GS/StringList.h"

namespace {

std::string Blob()
{
    GS::ResourceWriter writer;
    writer.Add(FourCharCode("MDID"), 32500, GS::ResourceWriter::ModuleIdData(7, 9));
    writer.Add(FourCharCode("STRS"), 32000, GS::ResourceWriter::StringListData({"Korvex", "Stavebn\xc3\xad materi\xc3\xa1ly"}));
    return writer.Build();
}

// The blob with a 32-bit little-endian value written at `at`.
std::string Patched(std::string blob, std::size_t at, UInt32 value)
{
    // Writes the lowest byte first: 1000, which is 0x3E8, becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        blob[at + i] = static_cast<char>(value >> (8 * i));
    return blob;
}

} // namespace

TEST(ResourceModule, FindsEachResourceByTypeAndId)
{
    const std::string blob = Blob();
    const GS::ResourceModule module(blob.data(), blob.size());
    ASSERT_TRUE(module.IsValid());
    // The numbers 7 and 9 are stored as 32-bit little-endian values; the explicit length 8 keeps
    // the zero bytes in the expected string.
    EXPECT_EQ(*module.Find(FourCharCode("MDID"), 32500), std::string("\x07\0\0\0\x09\0\0\0", 8));
    EXPECT_FALSE(module.Find(FourCharCode("MDID"), 32501));
    const std::optional<GS::StringList> list = GS::StringList::Parse(*module.Find(FourCharCode("STRS"), 32000));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetSize(), 2u);
    EXPECT_EQ(list->Item(2), "Stavebn\xc3\xad materi\xc3\xa1ly");
    // Items count from 1, so with two strings both 0 and 3 are out of range.
    EXPECT_FALSE(list->Item(0));
    EXPECT_FALSE(list->Item(3));
}

TEST(ResourceModule, DamagedBlobsHoldNoResources)
{
    const std::string blob = Blob();
    // The version is at byte 4 and the entry count at 8. The first entry starts at 12, with its
    // data offset 8 bytes in and its length 12 bytes in. The length 0xFFFFFFFF catches a 32-bit
    // sum in the bounds check: an offset of 50 would wrap to 49 and seem to fit.
    const struct {
        const char* why;
        std::string blob;
    } rows[] = {
        {"empty", ""},
        {"cut in the header", blob.substr(0, 10)},
        {"another magic", "KXRZ" + blob.substr(4)},
        {"another version", Patched(blob, 4, 2)},
        {"more entries than fit", Patched(blob, 8, 1000)},
        {"an entry past the end", Patched(blob, 12 + 8, static_cast<UInt32>(blob.size()) + 1)},
        {"a length past the end", Patched(blob, 12 + 12, static_cast<UInt32>(blob.size()))},
        {"a length that wraps", Patched(blob, 12 + 12, 0xFFFFFFFF)},
        {"cut in the data", blob.substr(0, blob.size() - 1)},
    };
    for (const auto& row : rows) {
        const GS::ResourceModule module(row.blob.data(), row.blob.size());
        EXPECT_FALSE(module.IsValid()) << row.why;
        EXPECT_TRUE(module.Entries().empty()) << row.why;
    }
}

TEST(StringList, DamagedListsAreRefused)
{
    // Lengths are given because the data contains zero bytes. In the second case the count 9
    // exceeds the 4 bytes that follow it.
    EXPECT_FALSE(GS::StringList::Parse(std::string("\x03\0\0", 3))) << "no room for the count";
    EXPECT_FALSE(GS::StringList::Parse(std::string("\x09\0\0\0abc\0", 8))) << "the count is past the data";
    EXPECT_FALSE(GS::StringList::Parse(std::string("\x03\0\0\0abc", 7))) << "the last string has no NUL";
    const std::optional<GS::StringList> empty = GS::StringList::Parse(std::string("\0\0\0\0", 4));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0u);
}
