// Reading archives: the end record and ZIP64 records, central headers with their
// extra fields, names, duplicates, member streams and their checks, iteration,
// and the failures of opening and reading.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Streams/StringInputStream.h"
#include "Zip/TZipFileEntryIterator.h"
#include "Zip/ZipFile.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"
#include "support/ZipReading.h"

namespace {

using namespace korvex::test;
using namespace ZipErrors;

class ZipFileReadTest : public ::testing::Test {
protected:
    // Without a name each call replaces test.zip, so a loop must let go of its ZipFile before the
    // next round, which declaring it in the loop body does.
    std::wstring Write(const std::string& bytes, const std::string& name = "test.zip")
    {
        WriteFile(m_folder / name, bytes);
        return WidePath(m_folder / name);
    }

    TempDir m_folder{"korvex-zip-read"};
};

// Sets only name and data. Tests change single fields of the result to build archives that a
// normal writer would not produce.
RawZipMember Stored(const std::string& name, const std::string& data)
{
    RawZipMember member;
    member.name = name;
    member.data = data;
    return member;
}

TEST_F(ZipFileReadTest, StoredAndDeflatedMembersReadBack)
{
    std::string binary;
    // The largest product, 69999 * 7919 = 554322081, still fits an int. At 70000 bytes the member
    // is larger than deflate's 32 KB window.
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>((i * 7919) >> 3);
    const std::wstring path = Write(BuildZip({Stored("a.txt", "alpha"), DeflatedMember("dir/b.bin", binary), Stored("dir/", "")}));
    ZipFile archive(path, nullptr, false, false, false);
    // The folder entry "dir/" counts as an entry like the two files.
    EXPECT_EQ(archive.GetEntriesCount(), 3);
    EXPECT_EQ(ReadMember(archive, L"a.txt"), "alpha");
    EXPECT_EQ(ReadMember(archive, L"dir/b.bin"), binary);
}

TEST_F(ZipFileReadTest, NamesAreFoundByTheirNormalForm)
{
    const std::wstring path = Write(BuildZip({Stored("Folder/File.txt", "x")}));
    ZipFile archive(path, nullptr, false, false, false);
    struct Case {
        std::wstring name;
        bool convertBackslashes;
        bool found;
    };
    const std::vector<Case> cases = {
        {L"Folder/File.txt", false, true},
        {L"folder/file.txt", false, false},       // case matters
        {L"Folder\\File.txt", true, true},        // backslashes with the flag
        {L"Folder\\File.txt", false, false},      // and not without it
        {L"/Folder/File.txt", false, true},       // one leading '/' is ignored
        {path + L"/Folder/File.txt", false, true}, // the archive's own path in front
        {L"Folder/File", false, false},
    };
    for (const Case& c : cases) {
        // A new entry for each case starts without an archive, so the check below shows that a
        // failed lookup leaves it unset.
        TZipFileEntry entry;
        EXPECT_EQ(archive.FindEntry(c.name, entry, c.convertBackslashes), c.found ? 0 : NoSuchMember)
            << CUtils::WstringToStringUTF8(c.name);
        EXPECT_EQ(entry.archive != nullptr, c.found);
    }
}

TEST_F(ZipFileReadTest, LongestCommentAndShortArchivesAreFound)
{
    // The comment length is a 16-bit field, so 65535 is the longest. The 22-byte end record then
    // starts 65557 bytes before the end of the file, and the search has to reach back that far.
    // With the other two texts the whole file is smaller than that range, so the search must stop
    // at its start.
    const std::string comment(65535, 'c');
    for (const std::string& text : {comment, std::string("short"), std::string()}) {
        const std::wstring path = Write(BuildZip({Stored("a", "1")}, text));
        ZipFile archive(path, nullptr, false, false, false);
        EXPECT_EQ(archive.GetArchiveComment(), text);
        std::wstring wide;
        EXPECT_EQ(archive.GetArchiveComment(wide), 0);
        // The texts are plain ASCII, so wide characters and bytes agree in number.
        EXPECT_EQ(wide.size(), text.size());
        EXPECT_EQ(ReadMember(archive, L"a"), "1");
    }
}

TEST_F(ZipFileReadTest, LongNamesAreKept)
{
    // Names up to the format's limit are members like any other.
    for (size_t length : {256u, 257u, 4000u, 65535u}) {
        const std::string name(length, 'n');
        // The short member behind the long name is counted too, which shows that the directory
        // walk lands on the next header correctly.
        const std::wstring path = Write(BuildZip({Stored(name, "data"), Stored("z", "last")}));
        ZipFile archive(path, nullptr, false, false, false);
        EXPECT_EQ(archive.GetEntriesCount(), 2) << length;
        EXPECT_EQ(ReadMember(archive, CUtils::StringUTF8ToWstring(name)), "data") << length;
    }
}

TEST_F(ZipFileReadTest, DuplicatesLeaveOneMemberAndTheNextSaveWritesOne)
{
    RawZipMember older = Stored("same.txt", "old");
    // This is midnight of 2 March 2020, while members of Stored carry 12:30:14 of the same day.
    // The older member stands last in the directory, so the test shows that the time decides and
    // not the position.
    older.dosDateTime = 0x50620000;
    RawZipMember newer = Stored("same.txt", "new");
    const std::wstring path = Write(BuildZip({newer, Stored("other", "o"), older}));
    {
        ZipFile archive(path, nullptr, false, false, false);
        EXPECT_EQ(archive.GetEntriesCount(), 2);
        EXPECT_EQ(ReadMember(archive, L"same.txt"), "new"); // the later time stays
        // Nothing was added, yet Close must write the archive anew, because dropping the duplicate
        // already made it differ from the file.
        EXPECT_EQ(archive.Close(), 0);
    }
    const std::string saved = ReadFile(m_folder / "test.zip");
    size_t headers = 0;
    // Counts the signatures of central headers in the raw bytes. The members' few bytes of data
    // cannot contain one, so each hit is a header.
    for (size_t at = saved.find("PK\x01\x02"); at != std::string::npos; at = saved.find("PK\x01\x02", at + 1))
        ++headers;
    EXPECT_EQ(headers, 2u);
    ZipFile again(path, nullptr, false, false, false);
    EXPECT_EQ(ReadMember(again, L"same.txt"), "new");
}

TEST_F(ZipFileReadTest, Zip64FieldsHoldOnlyTheValuesTheHeaderDefers)
{
    // Each case: which header values are 0xFFFFFFFF and the ZIP64 field's data.
    const std::string data = "zip64 member";
    struct Case {
        const char* what;
        bool uncompressed, compressed, offset;
        std::string field;
    };
    // By the format the field holds only the deferred values, in the order uncompressed size,
    // compressed size, offset. In "fixed places" only the offset is deferred, but the field holds
    // 12, 12 and 0. Taking its first value would look for the local header at 12, so the reader
    // has to tell this form apart and use the third value.
    const std::vector<Case> cases = {
        {"uncompressed only", true, false, false, Le64(data.size())},
        {"compressed only", false, true, false, Le64(data.size())},
        {"offset only", false, false, true, Le64(0)},
        {"offset with disk number", false, false, true, Le64(0) + Le32(0)},
        {"both sizes", true, true, false, Le64(data.size()) + Le64(data.size())},
        {"all three", true, true, true, Le64(data.size()) + Le64(data.size()) + Le64(0)},
        // Every value at its fixed place, only the offset deferred (older writers of this suite).
        {"fixed places", false, false, true, Le64(data.size()) + Le64(data.size()) + Le64(0)},
        {"fixed places, compressed deferred", false, true, false, Le64(data.size()) + Le64(data.size())},
    };
    for (const Case& c : cases) {
        RawZipMember member = Stored("m.txt", data);
        // 0xFFFFFFFF in a 32-bit header field says that the real value is in the ZIP64 field.
        if (c.uncompressed)
            member.centralUncompressedSize = 0xFFFFFFFF;
        if (c.compressed)
            member.centralCompressedSize = 0xFFFFFFFF;
        if (c.offset)
            member.centralOffset = 0xFFFFFFFF;
        member.centralExtra = ExtraField(0x0001, c.field);
        const std::wstring path = Write(BuildZip({member}));
        ZipFile archive(path, nullptr, false, false, false);
        TZipFileEntry entry;
        ASSERT_EQ(archive.FindEntry(L"m.txt", entry, false), 0) << c.what;
        EXPECT_EQ(entry.uncompressedSize, data.size()) << c.what;
        EXPECT_EQ(entry.compressedSize, data.size()) << c.what;
        // Reading the data also proves the offset, since a wrong one would not lead to the local
        // header.
        EXPECT_EQ(ReadMember(archive, L"m.txt"), data) << c.what;
    }
}

TEST_F(ZipFileReadTest, UnicodePathFieldNamesTheMemberWhenItsChecksumMatches)
{
    const std::string headerName = "caf\x82.txt"; // a code-page name
    const std::string unicode = "caf\xc3\xa9.txt";
    RawZipMember matching = Stored(headerName, "x");
    // The field holds a version byte, the CRC-32 of the header's name and the UTF-8 name. The
    // checksum ties it to that header name, so a tool that renames the member without knowing the
    // field leaves it invalid.
    matching.centralExtra = ExtraField(0x7075, std::string(1, '\1') + Le32(Crc32Of(headerName)) + unicode);
    RawZipMember stale = Stored("plain.txt", "y");
    // The checksum belongs to another name, so the header's own name must stay. Both fields carry
    // the same path, so using this one would also make the two members duplicates.
    stale.centralExtra = ExtraField(0x7075, std::string(1, '\1') + Le32(Crc32Of("other")) + unicode);
    const std::wstring path = Write(BuildZip({matching, stale}));
    ZipFile archive(path, nullptr, false, false, false);
    EXPECT_EQ(ReadMember(archive, L"caf\u00e9.txt"), "x");
    EXPECT_EQ(ReadMember(archive, L"plain.txt"), "y");
}

TEST_F(ZipFileReadTest, DosTimesAreLocalTimes)
{
    // ZIP's DOS times carry no zone, so the zone is pinned to make the expected number the same on
    // every machine.
    ScopedEnvironment zone("TZ", std::string("Europe/Prague"));
    // The C library has to be told to take up the changed TZ, as not every time function does so
    // itself.
    tzset();
    const std::wstring path = Write(BuildZip({Stored("t", "1")}));
    ZipFile archive(path, nullptr, false, false, false);
    TZipFileEntry entry;
    ASSERT_EQ(archive.FindEntry(L"t", entry, false), 0);
    // Prague is one hour ahead of UTC in March, so this number is 11:30:14 UTC.
    EXPECT_EQ(entry.modificationTime, 1583148614); // 2 March 2020 12:30:14 CET
}

TEST_F(ZipFileReadTest, EmptyMemberEndsAtOnceAndIsNotCounted)
{
    const std::wstring path = Write(BuildZip({Stored("empty", ""), Stored("full", "f")}));
    ZipFile archive(path, nullptr, false, false, false);
    TZipFileEntry entry;
    ASSERT_EQ(archive.FindEntry(L"empty", entry, false), 0);
    std::unique_ptr<InputStream> data(entry.GetUncompressedData());
    char byte = 0;
    // The end of data is -1 already on the first read, not a count of 0.
    EXPECT_EQ(data->Read(&byte, 1), -1);
    EXPECT_EQ(archive.IterateEntries(L"", 1).Count(), 1);
    // A new iterator is needed after counting, because Count uses up the one it runs on. Count
    // leaves the empty member out, but NextEntry still delivers it.
    TZipFileEntryIterator iterator = archive.IterateEntries(L"", 1);
    TZipFileIteratorEntry item;
    std::vector<std::wstring> names;
    while (iterator.NextEntry(item))
        names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"empty", L"full"}));
}

TEST_F(ZipFileReadTest, MemberChecksFailAtTheEnd)
{
    // Each case damages one member; reading it must fail with the code and text.
    struct Case {
        const char* what;
        RawZipMember member;
        const char* message;
    };
    RawZipMember badCrc = DeflatedMember("m", std::string(5000, 'q'));
    // Turning the computation off lets the given checksum go into the archive instead of the right
    // one.
    badCrc.computeCrc = false;
    badCrc.crc = 0x12345678;
    RawZipMember storedBadCrc = Stored("m", "stored data");
    storedBadCrc.computeCrc = false;
    storedBadCrc.crc = 1;
    RawZipMember tooSmall = Stored("m", "more data than said");
    // The data is 19 bytes long, so after the promised 4 bytes 15 remain, and that surplus is what
    // the reader has to report.
    tooSmall.centralUncompressedSize = 4;
    tooSmall.computeCrc = false; // no checksum: the size check alone
    RawZipMember tooSmallWithCrc = Stored("m", "more data than said");
    // With a checksum present as well, the surplus data must still be reported rather than a
    // mismatch over the first 4 bytes.
    tooSmallWithCrc.centralUncompressedSize = 4;
    RawZipMember truncated = Stored("m", "short");
    // Only 5 of the 50 promised bytes exist. With no checksum to fail, the missing length alone
    // has to be noticed.
    truncated.centralUncompressedSize = 50;
    truncated.computeCrc = false;
    RawZipMember brokenDeflate = DeflatedMember("m", std::string(3000, 'z'));
    // The data is halved before the archive is built, so headers and directory stay consistent and
    // only the deflate stream ends early.
    brokenDeflate.data.resize(brokenDeflate.data.size() / 2);
    brokenDeflate.computeCrc = false;
    brokenDeflate.crc = Crc32Of(std::string(3000, 'z'));
    const std::vector<Case> cases = {
        {"damaged CRC of a deflated member", badCrc, "Verification failed"},
        {"damaged CRC of a stored member", storedBadCrc, "Verification failed"},
        {"central size too small", tooSmall, "Already verified and some data available"},
        {"central size too small, with CRC", tooSmallWithCrc, "Already verified and some data available"},
        {"member shorter than its size", truncated, "Verification failed"},
        {"cut deflate stream", brokenDeflate, "Verification failed"},
    };
    for (const Case& c : cases) {
        const std::wstring path = Write(BuildZip({c.member}));
        // Opening happens outside CatchKX, so none of these defects may show before the member is
        // read.
        ZipFile archive(path, nullptr, false, false, false);
        const ThrownKX thrown = CatchKX([&] { ReadMember(archive, L"m"); });
        EXPECT_TRUE(thrown.thrown) << c.what;
        EXPECT_EQ(thrown.code, VerificationFailed) << c.what;
        EXPECT_EQ(thrown.message, c.message) << c.what;
    }
}

TEST_F(ZipFileReadTest, OpeningFailuresHaveTheirCodes)
{
    std::string validZip = BuildZip({Stored("a", "1")});
    std::string badCentral = validZip;
    badCentral[badCentral.find("PK\x01\x02")] = 'X';
    std::string farDirectory = validZip;
    // Without a comment the end record's last six bytes are the directory offset and the comment
    // length. This sets the offset's lowest byte, so the directory seems to start at 127, past the
    // end of an archive with a single one-byte member.
    farDirectory[farDirectory.size() - 6] = '\x7f'; // directory offset far beyond the file
    RawZipMember aesWithoutField = Stored("a", "1");
    aesWithoutField.method = 99;
    std::string shortSignature = BuildZip({Stored("a", "1")});
    {
        // A digital signature record that claims more bytes than follow it.
        const size_t end = shortSignature.find("PK\x05\x06");
        const std::string directorySize = shortSignature.substr(end + 12, 4);
        // The record goes between the directory and the end record, so the stored directory offset
        // stays right. It claims 200 bytes, but only "xx" and the 22-byte end record follow.
        shortSignature.insert(end, std::string("PK\x05\x05", 4) + Le16(200) + "xx");
    }
    // Members whose data overlap: one local header under two names, and a member
    // whose data runs into the next member's header.
    RawZipMember sharing = Stored("b", "0123456789");
    // Offset 0 is the local header of the first member, so both directory entries lead to the same
    // data.
    sharing.centralOffset = 0;
    RawZipMember reaching = Stored("a", "0123456789");
    // The member has 10 bytes of data, so 15 reaches 5 bytes into the next local header.
    reaching.centralCompressedSize = 15;
    std::string badLocator = validZip;
    // The locator stands directly before the end record, where the format expects it. It points to
    // offset 5, inside the first local header, where no ZIP64 end record begins.
    badLocator.insert(badLocator.find("PK\x05\x06"), std::string("PK\x06\x07", 4) + Le32(0) + Le64(5) + Le32(1));
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    const std::vector<Case> cases = {
        {"no end record", "not a zip file at all, long enough to be searched", BadArchive},
        {"too short for an end record", "PK", BadArchive},
        {"wrong central signature", badCentral, BadArchive},
        {"directory beyond the end", farDirectory, BadArchive},
        {"AES method without its field", BuildZip({aesWithoutField}), BadArchive},
        {"short digital signature", shortSignature, ShortSignature},
        {"ZIP64 locator pointing at no record", badLocator, BadArchive},
        {"two members sharing one local header", BuildZip({Stored("a", "0123456789"), sharing}), OverlappingMembers},
        {"a member reaching into the next", BuildZip({reaching, Stored("b", "x")}), OverlappingMembers},
    };
    for (const Case& c : cases) {
        const std::wstring path = Write(c.bytes);
        const ThrownKX thrown = CatchKX([&] { ZipFile archive(path, nullptr, false, false, false); });
        EXPECT_TRUE(thrown.thrown) << c.what;
        EXPECT_EQ(thrown.code, c.code) << c.what;
        // Failures while opening carry just a code, unlike the member failures, which also have a
        // text.
        EXPECT_EQ(thrown.message, "") << c.what;
    }
    const ThrownKX missing = CatchKX([&] { ZipFile archive(WidePath(m_folder / "missing.zip"), nullptr, false, false, false); });
    // A file that cannot be opened passes on the system's errno value instead of a code of
    // ZipErrors.
    EXPECT_EQ(missing.code, ENOENT);
}

TEST_F(ZipFileReadTest, UnusableFileBecomesAnEmptyArchive)
{
    // The third constructor argument lets an unusable file count as an empty archive, where the
    // tests above get an exception. The fourth decides whether the old file is removed first.
    for (bool deleteFirst : {false, true}) {
        const std::wstring path = Write("garbage that is no archive");
        {
            ZipFile archive(path, nullptr, true, deleteFirst, false);
            EXPECT_EQ(archive.GetEntriesCount(), 0);
            if (deleteFirst) {
                EXPECT_EQ(ReadFile(m_folder / "test.zip"), ""); // deleted, then created empty
            }
            EXPECT_EQ(archive.Close(), 0);
        }
        // This opens without that tolerance, so Close must have written a valid archive even with
        // no members.
        ZipFile reopened(path, nullptr, false, false, false);
        EXPECT_EQ(reopened.GetEntriesCount(), 0);
    }
    // A missing file in a missing folder is created with its folders.
    const std::wstring nested = WidePath(m_folder / "new" / "folder" / "a.zip");
    // The request to delete first must not fail when there is nothing to delete.
    ZipFile created(nested, nullptr, true, true, false);
    EXPECT_EQ(created.Close(), 0);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "new" / "folder" / "a.zip"));
}

TEST_F(ZipFileReadTest, MemberFailuresHaveTheirCodesAndTexts)
{
    RawZipMember localWithoutAes = Stored("aes", "0123456789012345678901234567890123456789");
    localWithoutAes.method = 99;
    localWithoutAes.flags = 1;
    // The central header has a valid AES field of strength 3 but the local one has none. The
    // archive therefore opens, and the lack shows only when the member is read.
    localWithoutAes.centralExtra = ExtraField(0x9901, Le16(2) + "AE" + std::string(1, '\3') + Le16(0));
    RawZipMember strength4 = localWithoutAes;
    strength4.name = "aes4";
    // The central field still says 3, so the error shows that the strength is taken from the local
    // header.
    strength4.localExtra = ExtraField(0x9901, Le16(2) + "AE" + std::string(1, '\4') + Le16(0));
    RawZipMember bzip2 = Stored("bz", "not really bzip2");
    bzip2.method = 12;
    RawZipMember strong = Stored("strong", "data");
    // Bit 0 marks the member as encrypted and bit 6 selects strong encryption, which puts a
    // decryption header before the data. Four bytes are too few to hold it.
    strong.flags = 0x41;
    // This decryption header is complete: a 16-byte initialization vector with its length, then 12
    // announced bytes made of 2 + 2 + 2 + 2 + 4. It can be read to its end, so the refusal
    // concerns the algorithm.
    RawZipMember strongWithHeader = Stored("strong2", Le16(16) + std::string(16, 'i') + Le32(12) + Le16(3) + Le16(0x6610)
        + Le16(256) + Le16(1) + Le32(0) + "data");
    strongWithHeader.flags = 0x41;
    RawZipMember traditional = Stored("trad", "0123456789abcdef");
    traditional.flags = 1;
    RawZipMember good = Stored("good", "g");
    std::string bytes = BuildZip({localWithoutAes, strength4, bzip2, strong, strongWithHeader, traditional, good});
    const std::wstring path = Write(bytes);
    // One archive serves all cases, so a member that fails must leave the others readable.
    ZipFile archive(path, nullptr, false, false, false);

    struct Case {
        const wchar_t* name;
        int code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {L"aes", BadArchive, "Missing AES encryption header"},
        {L"aes4", 0, "Not supported AES bits"},
        {L"bz", UnsupportedCompression, "Unsupported compression algorithm"},
        {L"strong", 0, "Enc header remaining read failed"},
        {L"strong2", 0, "Unsupported encryption algorithm"},
        {L"trad", 0, "Unsupported encryption algorithm"},
    };
    for (const Case& c : cases) {
        const ThrownKX thrown = CatchKX([&] { ReadMember(archive, c.name); });
        EXPECT_TRUE(thrown.thrown) << CUtils::WstringToStringUTF8(c.name);
        EXPECT_EQ(thrown.code, c.code) << CUtils::WstringToStringUTF8(c.name);
        EXPECT_EQ(thrown.message, c.message) << CUtils::WstringToStringUTF8(c.name);
    }
    // The archive has seven members, so valid indexes run from 0 to 6. The three calls try one
    // below, one above and one very far above.
    EXPECT_EQ(CatchKX([&] { archive.OpenMemberStream(-1, true); }).code, BadIndex);
    EXPECT_EQ(CatchKX([&] { archive.OpenMemberStream(100, true); }).code, BadIndex);
    EXPECT_EQ(CatchKX([&] { archive.OpenMemberStream(0x40000000, true); }).code, BadIndex);
    EXPECT_EQ(CatchKX([] { TZipFileEntry().GetUncompressedData(); }).message, "Not initialized");
    // FindEntry finds a member that was added but not yet saved, but there is no stored data to
    // open a stream on. The addition comes after the cases because it changes the archive.
    archive.AddFile(L"pending", std::string("p"), false);
    TZipFileEntry pending;
    ASSERT_EQ(archive.FindEntry(L"pending", pending, false), 0);
    EXPECT_EQ(CatchKX([&] { pending.GetUncompressedData(); }).message, "Source stream is requied");

    // A local header that is not one.
    std::string moved = bytes;
    // The first "good" is the name in the local header, and 30 bytes before it the header's
    // signature begins. The directory is untouched, so the archive still opens. The copy gets its
    // own file name because the first archive is still in use.
    moved[moved.find("good") - 30] = 'X';
    ZipFile damaged(Write(moved, "damaged.zip"), nullptr, false, false, false);
    EXPECT_EQ(CatchKX([&] { ReadMember(damaged, L"good"); }).message, "Local file signature doesn't match");
}

TEST_F(ZipFileReadTest, StreamArchivesAreReadThroughTheirSource)
{
    const std::string bytes = BuildZip({DeflatedMember("a.txt", std::string(10000, 'a')), Stored("b.txt", "bee")});
    // The source is declared before the archive, so it outlives the archive that reads from it.
    StringInputStream source(bytes);
    ZipFile archive(source, nullptr);
    EXPECT_EQ(archive.GetPath(), L"::stream");
    EXPECT_EQ(archive.GetEntriesCount(), 2);
    TZipFileEntry entry;
    ASSERT_EQ(archive.FindEntry(L"a.txt", entry, false), 0);
    EXPECT_EQ(CatchKX([&] { entry.GetUncompressedData(); }).message,
        "Standalone file data stream is not possible for readonly zip");
    uint64_t size = 0;
    // The archive can still open a member over the shared source, where the standalone stream
    // above is refused. The last argument receives the uncompressed size.
    std::unique_ptr<InputStream> data(archive.OpenMemberStream(static_cast<int>(entry.index), false, &size));
    EXPECT_EQ(size, 10000u);
    EXPECT_EQ(Streams::ReadStream(*data), std::string(10000, 'a'));
    // Members added in memory stay pending and the stream is never written.
    archive.AddFile(L"c.txt", std::string("sea"), false);
    EXPECT_EQ(archive.GetEntriesCount(), 3);
    // Both this form and the streamed one below need an archive that can be written, so they are
    // refused at the call.
    EXPECT_EQ(CatchKX([&] { archive.AddFile(L"d.txt", std::string("dee"), true); }).code, NotWritable);
    EXPECT_EQ(CatchKX([&] { archive.AddFile(L"e.txt", nullptr, nullptr); }).code, NotWritable);
}

TEST_F(ZipFileReadTest, MemberStreamsResetAndCoexist)
{
    const std::string first(20000, '1');
    const std::string second = "second member";
    const std::wstring path = Write(BuildZip({DeflatedMember("1", first), Stored("2", second)}));
    ZipFile archive(path, nullptr, false, false, false);
    TZipFileEntry one;
    TZipFileEntry two;
    ASSERT_EQ(archive.FindEntry(L"1", one, false), 0);
    ASSERT_EQ(archive.FindEntry(L"2", two, false), 0);
    std::unique_ptr<InputStream> a(one.GetUncompressedData());
    std::unique_ptr<InputStream> b(two.GetUncompressedData());
    char buffer[100];
    // Reading a little of the first member and then all of the second shows that each stream keeps
    // its own position in the file.
    ASSERT_GT(a->Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(Streams::ReadStream(*b), second);
    // Reset has to restart the inflation as well as the position, or the bytes already read would
    // be missing from the full comparison.
    a->Reset();
    EXPECT_EQ(Streams::ReadStream(*a), first);
    // Member streams stay usable after the archive is closed.
    std::unique_ptr<InputStream> c(two.GetUncompressedData());
    EXPECT_EQ(archive.Close(), 0);
    EXPECT_EQ(Streams::ReadStream(*c), second);
}

TEST_F(ZipFileReadTest, IteratorDeliversFilesAndFirstLevelFolders)
{
    const std::wstring path = Write(BuildZip({Stored("top.txt", "t"), Stored("a/one.txt", "1"), Stored("a/b/two.txt", "2"),
        Stored("c/three.txt", "3"), Stored("c/", "")}));
    ZipFile archive(path, nullptr, false, false, false);
    // Writes each entry as folder, "|" and name, with "[" in front of folders, which the iterator
    // marks by index -1. Order is part of the comparison.
    const auto walk = [&](const std::wstring& prefix, unsigned flags) {
        std::vector<std::wstring> seen;
        TZipFileEntryIterator iterator = archive.IterateEntries(prefix, flags);
        TZipFileIteratorEntry entry;
        while (iterator.NextEntry(entry))
            seen.push_back((entry.index == -1 ? L"[" : L"") + entry.folder + L"|" + entry.name);
        return seen;
    };
    // Flag 1 delivers files from all depths and leaves out the folder entry "c/".
    EXPECT_EQ(walk(L"", 1), (std::vector<std::wstring>{L"|top.txt", L"a/|one.txt", L"a/b/|two.txt", L"c/|three.txt"}));
    // Flag 2 stays on one level and reports each folder below it once. Folder a appears although
    // only paths through it exist, and c is not repeated for its own entry.
    EXPECT_EQ(walk(L"", 2), (std::vector<std::wstring>{L"|top.txt", L"[a/|a", L"[c/|c"}));
    EXPECT_EQ(walk(L"a", 2), (std::vector<std::wstring>{L"a/|one.txt", L"[a/b/|b"}));
    // Adding 4 to the 2 makes the prefix match despite its capital letter and backslash.
    EXPECT_EQ(walk(L"A\\", 6), (std::vector<std::wstring>{L"a/|one.txt", L"[a/b/|b"}));
    TZipFileEntryIterator iterator = archive.IterateEntries(L"", 1);
    EXPECT_EQ(iterator.Count(), 4);
    TZipFileIteratorEntry entry;
    // Count has run the iterator to its end, so nothing more comes until Reset.
    EXPECT_FALSE(iterator.NextEntry(entry));
    iterator.Reset();
    EXPECT_TRUE(iterator.NextEntry(entry));
}

TEST_F(ZipFileReadTest, TouchOnReadDatesTheMemberNow)
{
    const std::wstring path = Write(BuildZip({Stored("t", "touched")}));
    const time_t before = std::time(nullptr);
    {
        // The last argument turns on dating at reading. Close is not called, so the new time has
        // to reach the file when the archive goes out of scope.
        ZipFile archive(path, nullptr, false, false, true);
        EXPECT_EQ(ReadMember(archive, L"t"), "touched");
    }
    ZipFile archive(path, nullptr, false, false, false);
    TZipFileEntry entry;
    ASSERT_EQ(archive.FindEntry(L"t", entry, false), 0);
    // DOS times count in steps of two seconds, so a time can be stored slightly early: 101 becomes
    // 100, which still passes against 99. The member's original date in 2020 would fail.
    EXPECT_GE(entry.modificationTime, before - 2);
    EXPECT_EQ(ReadMember(archive, L"t"), "touched");
}

} // namespace
