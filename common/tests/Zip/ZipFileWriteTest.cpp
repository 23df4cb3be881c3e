// Writing archives: stream members written straight into the file, memory members
// written at the next save, removal, the rewrite through ".temp", the central
// directory, and what other zip tools make of the result.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Crypto/Crc32.h"
#include "Diagnostics/exceptions.h"
#include "Streams/InputStream.h"
#include "Streams/StringInputStream.h"
#include "Zip/TZipFileEntryIterator.h"
#include "Zip/ZipCentralDirectory.h"
#include "Zip/ZipExtraFieldBuffer.h"
#include "Zip/ZipFile.h"
#include "Zip/ZipFileMemberOutputStream.h"
#include "Zip/ZipHeaders.h"
#include "Streams/StringOutputStream.h"
#include "support/ScopedEnvironment.h"
#include "support/ScopedOneProcessor.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/ZipBuilder.h"
#include "support/ZipReading.h"
#include "support/ZipScriptedCache.h"

namespace {

using namespace korvex::test;
using namespace ZipErrors;

// Builds test data that is half compressible: 512-byte blocks of repeated text alternate with
// 512-byte blocks of pseudo-random bytes. Byte 511 still comes from the text, byte 512 is the
// first from the generator. Equal arguments give equal bytes, so a test may call it again instead
// of keeping a copy. Data of up to 512 bytes is pure text and does not depend on the seed.
std::string Mixed(size_t size, unsigned seed)
{
    std::string bytes;
    bytes.reserve(size);
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i) {
        // The state moves on during the text blocks too, and wraps modulo 2^32 because it is
        // unsigned.
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat with short
        // periods: the lowest byte has a period of at most 256, which deflate would shrink. The
        // text is 27 characters long, hence the remainder by 27.
        bytes += (i / 512) % 2 ? static_cast<char>(state >> 24) : "lorem ipsum dolor sit amet "[i % 27];
    }
    return bytes;
}

// Adds one stream member and completes it before returning. The archive refuses a second stream
// member while one is open, so callers can use this several times in a row on the same archive.
void WriteStreamMember(ZipFile& archive, const std::wstring& name, const std::string& data, const long long* time = nullptr)
{
    RefPtr<OutputStream> stream = archive.AddFile(name, time, nullptr);
    stream->Write(data.data(), data.size());
    // Finish is not part of the OutputStream interface used here, hence the cast. Releasing the
    // stream would finish the member as well, but this way the member is complete at a known
    // point.
    static_cast<ZipFileMemberOutputStream&>(*stream).Finish();
}

// Central headers in the file, as (name, method, flags, extra bytes, local
// header offset).
struct CentralHeader {
    std::string name;
    uint16_t method;
    uint16_t flags;
    std::string extra;
    uint32_t localOffset;
};

// Reads the directory straight from the file's bytes, independently of the library's own reader,
// so that tests can check fields as they are stored. Headers are returned in file order. Local
// headers have a different signature and are passed over.
std::vector<CentralHeader> CentralHeaders(const std::string& file)
{
    std::vector<CentralHeader> headers;
    // The fixed part of a central header is 46 bytes; a signature closer to the end than that is
    // not read. The next search starts right after the fixed part, so it runs over the name and
    // extra fields of the header just read.
    for (size_t at = file.find("PK\x01\x02"); at != std::string::npos && at + 46 <= file.size();
         at = file.find("PK\x01\x02", at + 46)) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(file.data() + at);
        // Fields are little-endian: bytes 0x2C 0x01 give 0x2C + 0x100 = 300. They are read as
        // unsigned char, since a negative char would spread its sign over the higher bits.
        const size_t nameLength = bytes[28] | bytes[29] << 8;
        const size_t extraLength = bytes[30] | bytes[31] << 8;
        // The name follows the fixed part and the extra fields follow the name. The method is at
        // offset 10 and the flags at 8, so they are given here in the order of the struct and not
        // in that of the file.
        headers.push_back({file.substr(at + 46, nameLength), static_cast<uint16_t>(bytes[10] | bytes[11] << 8),
            static_cast<uint16_t>(bytes[8] | bytes[9] << 8), file.substr(at + 46 + nameLength, extraLength),
            static_cast<uint32_t>(bytes[42] | bytes[43] << 8 | bytes[44] << 16 | static_cast<uint32_t>(bytes[45]) << 24)});
    }
    return headers;
}

// googletest makes a new fixture for each test, so every test starts with its own folder, and the
// default name out.zip does not clash between tests.
class ZipFileWriteTest : public ::testing::Test {
protected:
    std::filesystem::path ArchivePath(const std::string& name = "out.zip") const { return m_folder / name; }
    std::wstring Archive(const std::string& name = "out.zip") const { return WidePath(ArchivePath(name)); }

    // Both tools test all the data in the archive and exit with 0 when they find nothing wrong.
    // The archive may still be open in a ZipFile at that time, which shows that its file is
    // complete between two members.
    void ExpectPeersAccept(const std::string& name = "out.zip")
    {
        std::string output;
        EXPECT_EQ(RunTool({"unzip", "-t", ArchivePath(name).string()}, &output), 0) << output;
        EXPECT_EQ(RunTool({"7z", "t", ArchivePath(name).string()}, &output), 0) << output;
    }

    // The peers accept the archive, which holds exactly these (name, bytes) members.
    template <typename Members>
    void ExpectSavedAsGiven(const Members& members)
    {
        // Works for a map as well as for a vector of pairs. Names must be unique in a vector,
        // since the entry count is compared with the number of pairs and a repeated name would
        // make one entry.
        ExpectPeersAccept();
        // The third argument is false where an existing archive is opened, and true where the
        // archive may have to be made. True does not empty an archive that is there: WriteArchive
        // below passes it for a file zip has already filled.
        ZipFile reader(Archive(), nullptr, false, false, false);
        EXPECT_EQ(reader.GetEntriesCount(), static_cast<int>(members.size()));
        for (const auto& [name, data] : members)
            EXPECT_EQ(ReadMember(reader, name), data) << CUtils::WstringToStringUTF8(name);
    }

    TempDir m_folder{"korvex-zip-write"};
};

TEST_F(ZipFileWriteTest, StreamMembersLeaveAValidArchiveAfterEach)
{
    ZipFile archive(Archive(), nullptr, true, false, false);
    WriteStreamMember(archive, L"one.txt", "first member");
    // The archive is still open here. The tools can accept it only if finishing a stream member
    // also writes the central directory and the end record behind it.
    ExpectPeersAccept();
    {
        ZipFile reader(Archive(), nullptr, false, false, false);
        EXPECT_EQ(reader.GetEntriesCount(), 1);
    }
    const std::string second = Mixed(300000, 7);
    // The name is given with a backslash and read back below with a slash: both forms must lead to
    // the same member.
    WriteStreamMember(archive, L"folder\\two.bin", second);
    ExpectPeersAccept();
    EXPECT_EQ(archive.Close(), 0);

    const std::string file = ReadFile(ArchivePath());
    // The file must start with a local header, without anything in front of it.
    EXPECT_EQ(file.compare(0, 4, "PK\x03\x04"), 0);
    // The search from offset 4 skips the first local header and finds the second. If there were
    // none, find would return npos, the largest value, and the comparison would fail.
    EXPECT_EQ(file.find("PK\x03\x04", 4) < file.find("PK\x01\x02"), true); // member 2 before the directory
    // Exactly two headers: the directory written after the first member must have been overwritten
    // by the second member, not left between the two.
    EXPECT_EQ(CentralHeaders(file).size(), 2u);
    // The end record is 22 bytes long when it has no archive comment, so its signature stands
    // exactly 22 bytes before the end of the file.
    EXPECT_EQ(file.compare(file.size() - 22, 4, "PK\x05\x06"), 0);

    ZipFile reader(Archive(), nullptr, false, false, false);
    EXPECT_EQ(ReadMember(reader, L"one.txt"), "first member");
    EXPECT_EQ(ReadMember(reader, L"folder/two.bin"), second);
}

TEST_F(ZipFileWriteTest, AddingANameAgainReplacesTheMember)
{
    ZipFile archive(Archive(), nullptr, true, false, false);
    WriteStreamMember(archive, L"same.txt", "old text, longer than the new one");
    WriteStreamMember(archive, L"keep.txt", "kept");
    // A leading slash does not make a different name: this replaces same.txt. The new data is
    // shorter than the old, so a leftover of the old member would show when the member is read.
    WriteStreamMember(archive, L"/same.txt", "new");
    // Here a memory member replaces a stream member that is already in the file, so the change
    // reaches the file at the Close. Four additions under two names leave two entries.
    archive.AddFile(L"keep.txt", std::string("kept again"), false);
    EXPECT_EQ(archive.Close(), 0);
    ZipFile reader(Archive(), nullptr, false, false, false);
    EXPECT_EQ(reader.GetEntriesCount(), 2);
    EXPECT_EQ(ReadMember(reader, L"same.txt"), "new");
    EXPECT_EQ(ReadMember(reader, L"keep.txt"), "kept again");
    ExpectPeersAccept();
}

TEST_F(ZipFileWriteTest, MemoryMembersAreWrittenAtTheSave)
{
    const std::string binary = Mixed(100000, 3);
    {
        ZipFile archive(Archive(), nullptr, true, false, false);
        archive.AddFile(L"text.txt", std::string("from a string"), false);
        std::istringstream standard("from a standard stream");
        archive.AddFile(L"sub/std.txt", standard, true);
        StringInputStream stream(binary);
        archive.AddFile(L"sub/binary.bin", stream, false);
        archive.AddFile(L"empty.txt", std::string(), false);
        archive.AddFile(L"emptydir/", std::string(), false);
        const std::string slashedData = "data";
        StringInputStream slashed(slashedData);
        archive.AddFile(L"slashed/", slashed, false); // a name ending in '/' with data loses the '/'
        // All six members are counted although none has been saved yet, the empty one and the
        // folder included.
        EXPECT_EQ(archive.GetEntriesCount(), 6);
        TZipFileEntry pending;
        EXPECT_EQ(archive.FindEntry(L"slashed", pending, false), 0);
        // The member is found without its trailing slash before the save, and bit 0x40000000 of
        // its index is set while it is still pending.
        EXPECT_NE(pending.index & 0x40000000, 0);
        EXPECT_EQ(archive.Close(), 0);
    }
    ExpectPeersAccept();
    ZipFile reader(Archive(), nullptr, false, false, false);
    EXPECT_EQ(ReadMember(reader, L"text.txt"), "from a string");
    EXPECT_EQ(ReadMember(reader, L"sub/std.txt"), "from a standard stream");
    EXPECT_EQ(ReadMember(reader, L"sub/binary.bin"), binary);
    EXPECT_EQ(ReadMember(reader, L"empty.txt"), "");
    EXPECT_EQ(ReadMember(reader, L"slashed"), "data");
    TZipFileEntry directory;
    ASSERT_EQ(reader.FindEntry(L"emptydir/", directory, false), 0);
    // 0x30 is the DOS directory attribute 0x10 together with the archive attribute 0x20. No
    // attributes were given for this name: they follow from the trailing slash and the lack of
    // data.
    EXPECT_EQ(directory.attributes, 0x30u);
    EXPECT_EQ(directory.compressedSize, 0u);
    // Empty members are stored: no deflate data at all.
    for (const CentralHeader& header : CentralHeaders(ReadFile(ArchivePath()))) {
        if (header.name == "empty.txt" || header.name == "emptydir/") {
            // Method 0 means stored and 8 means deflated. An empty deflate stream would still take
            // some bytes, which would also contradict the compressed size of 0 expected above.
            EXPECT_EQ(header.method, 0) << header.name;
        }
    }
}

TEST_F(ZipFileWriteTest, MemoryMembersThatDeflateDoesNotShrinkAreStored)
{
    // Random bytes would come out of deflate a few bytes larger: they are kept as
    // they are; a member that deflate shrinks stays deflated.
    std::string random(40000, '\0');
    uint32_t state = 99;
    for (char& byte : random) {
        // Unlike the data of Mixed, this has no text blocks between the random ones, so deflate
        // finds nothing worth encoding anywhere in the 40000 bytes.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    const std::string mixed = Mixed(40000, 5);
    {
        ZipFile archive(Archive(), nullptr, true, false, false);
        archive.AddFile(L"random.bin", random, false);
        archive.AddFile(L"mixed.bin", mixed, false);
        EXPECT_EQ(archive.Close(), 0);
    }
    ExpectSavedAsGiven(std::map<std::wstring, std::string>{{L"random.bin", random}, {L"mixed.bin", mixed}});
    std::map<std::string, uint16_t> methods;
    for (const CentralHeader& header : CentralHeaders(ReadFile(ArchivePath())))
        methods[header.name] = header.method;
    // About half of the Mixed data is repeated text, enough for deflate to win, so that member
    // keeps method 8. The comparison of whole maps also catches a missing or an extra member.
    EXPECT_EQ(methods, (std::map<std::string, uint16_t>{{"random.bin", 0}, {"mixed.bin", 8}}));
    ZipFile reader(Archive(), nullptr, false, false, false);
    TZipFileEntry entry;
    ASSERT_EQ(reader.FindEntry(L"random.bin", entry, false), 0);
    // A stored member has no encoding around its data, so both of its sizes are the same.
    EXPECT_EQ(entry.compressedSize, random.size());
}

// Gives its bytes, then fails as a file that cannot be read further does.
class FailingInputStream : public InputStream {
public:
    explicit FailingInputStream(std::string bytes) : m_bytes(std::move(bytes)) {}
    int64_t Read(void* buffer, size_t size) override
    {
        // The failure comes on the read after the last byte, not together with it. With 50000
        // bytes and a buffer of 32768, the reads give 32768, then 17232, then the exception.
        // Without any bytes, the first read fails.
        if (m_position == m_bytes.size())
            throw KXException(5, "read failed");
        // The count is limited to what is left, so m_position cannot pass the size and the test
        // for equality above is enough.
        const size_t count = std::min(size, m_bytes.size() - m_position);
        std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
        return static_cast<int64_t>(count);
    }

private:
    std::string m_bytes;
    size_t m_position = 0;
};

// Memory members are compressed on the archive's threads while the next are
// added: many of them, of every size, looked at before the save and after.
TEST_F(ZipFileWriteTest, ManyMemoryMembersCompressedSideBySide)
{
    std::map<std::wstring, std::string> members;
    for (int index = 0; index < 240; ++index) {
        // Seven folders share the members. The name built for index 3 is group3/member3.bin, which
        // is looked up below.
        const std::wstring name = L"group" + std::to_wstring(index % 7) + L"/member" + std::to_wstring(index) + L".bin";
        // Indexes divisible by 5 give 48 empty members. The other sizes grow by 997 per index and
        // wrap below 150000: index 3 gives 2991 bytes, index 150 would give 149550, and index 151
        // starts again at 547.
        members[name] = index % 5 == 0 ? std::string() : Mixed(static_cast<size_t>(index * 997 % 150000), index);
    }
    {
        ZipFile archive(Archive(), nullptr, true, false, false);
        for (const auto& [name, data] : members) {
            // The stream lives for one pass of the loop while the compression may run later on
            // another thread. AddFile must therefore be done with the stream when it returns.
            StringInputStream stream(data);
            archive.AddFile(name, stream, false);
        }
        // Sizes and checksums are there before the save, by name and by iteration.
        TZipFileEntry entry;
        ASSERT_EQ(archive.FindEntry(L"group3/member3.bin", entry, false), 0);
        EXPECT_EQ(entry.uncompressedSize, members[L"group3/member3.bin"].size());
        EXPECT_GT(entry.compressedSize, 0u);
        // An empty folder name starts the walk at the root, and the members of all folders are
        // expected from this one iterator. The folder part of an entry ends in a slash, so folder
        // and name joined give the key used in the map.
        TZipFileEntryIterator iterator = archive.IterateEntries(L"", TZipFileEntryIterator::EFiles);
        TZipFileIteratorEntry seen;
        size_t count = 0;
        while (iterator.NextEntry(seen)) {
            EXPECT_EQ(seen.uncompressedSize, members[seen.folder + seen.name].size()) << CUtils::WstringToStringUTF8(seen.name);
            ++count;
        }
        // The sizes compared in the loop would not show a member that the iterator leaves out; the
        // count does.
        EXPECT_EQ(count, members.size());
        EXPECT_EQ(archive.Close(), 0);
    }
    ExpectSavedAsGiven(members);
}

// A save writes the members while the threads compress the last of them, in the
// archive's order (by name), whatever the order they were added in: members added
// in the reverse order, nothing asked before the save, are all there, each local
// record after the one before it in the directory.
TEST_F(ZipFileWriteTest, MembersAddedInAnyOrderAreSavedInTheArchivesOrder)
{
    std::map<std::wstring, std::string> members;
    for (int index = 0; index < 200; ++index)
        members[L"part" + std::to_wstring(index % 3) + L"/m" + std::to_wstring(1000 + index) + L".bin"] =
            Mixed(static_cast<size_t>(index * 7919 % 90000), index);
    {
        ZipFile archive(Archive(), nullptr, true, false, false);
        // The map is sorted by name and is walked backwards, so the members arrive in the exact
        // reverse of the order expected in the file.
        for (auto member = members.rbegin(); member != members.rend(); ++member) {
            StringInputStream stream(member->second);
            archive.AddFile(member->first, stream, false);
        }
        EXPECT_EQ(archive.Close(), 0);
    }
    ExpectSavedAsGiven(members);
    const std::vector<CentralHeader> headers = CentralHeaders(ReadFile(ArchivePath()));
    // This must stop the test on failure: the loop below moves through the map in step with the
    // headers and would run past its end if there were more headers than members.
    ASSERT_EQ(headers.size(), members.size());
    auto name = members.begin();
    for (size_t index = 0; index < headers.size(); ++index, ++name) {
        EXPECT_EQ(headers[index].name, CUtils::WstringToStringUTF8(name->first));
        // The first header has none before it to compare with. The offsets must grow strictly,
        // which also rules out two directory entries that point to the same local record.
        if (index > 0) {
            EXPECT_GT(headers[index].localOffset, headers[index - 1].localOffset) << headers[index].name;
        }
    }
}

// Small members go to the threads a batch at a time. Members still waiting for
// their batch are compressed when the archive is asked about them, and the members
// added after that, tiny ones and one larger than a batch among them, still reach
// the file.
TEST_F(ZipFileWriteTest, SmallMembersWaitingForTheirBatchAreAnsweredAndSaved)
{
    std::vector<std::pair<std::wstring, std::string>> members;
    for (int index = 0; index < 1500; ++index) {
        // 97 is a prime, so the sizes run through all values from 0 to 96: index 1 gives 31 bytes,
        // index 3 gives 93, and indexes 0 and 97 give empty members. Index 700 is the one that is
        // larger than a batch.
        const size_t size = index == 700 ? 400000 : static_cast<size_t>(index * 31 % 97);
        members.emplace_back(L"tiny" + std::to_wstring(index % 4) + L"/t" + std::to_wstring(index), Mixed(size, index));
    }
    {
        ZipFile archive(Archive(), nullptr, true, false, false);
        for (size_t index = 0; index < members.size(); ++index) {
            StringInputStream stream(members[index].second);
            archive.AddFile(members[index].first, stream, false);
            // At index 3 there are 0 + 31 + 62 + 93 = 186 bytes in the archive. Index 1000 comes
            // well after the large member, so small ones have gathered again since then. Its own
            // size is 31000 % 97 = 57 bytes.
            if (index == 3 || index == 1000) {
                // Too few bytes yet for a batch: the question has them compressed.
                TZipFileEntry entry;
                ASSERT_EQ(archive.FindEntry(members[index].first, entry, false), 0);
                const std::string& data = members[index].second;
                EXPECT_EQ(entry.uncompressedSize, data.size());
                Crc32 crc;
                crc.Update(reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned int>(data.size()));
                // The checksum is computed here from the source data, so an entry that was
                // answered before its compression ended could not match it.
                EXPECT_EQ(entry.crc32, crc.Value());
            }
        }
        // Members whose batch has not been handed out yet count as well.
        EXPECT_EQ(archive.GetEntriesCount(), static_cast<int>(members.size()));
        EXPECT_EQ(archive.Close(), 0);
    }
    ExpectSavedAsGiven(members);
}

// The members' compressed data does not depend on the threads: an archive made
// on one processor (no threads of its own) holds the same members as one made on
// all of them. Large members come between small ones, whose buffers the archive
// reuses, and one is too large for a buffer to be kept.
TEST_F(ZipFileWriteTest, OneProcessorMakesTheSameMembersAsSeveral)
{
    std::vector<std::pair<std::wstring, std::string>> members;
    for (int index = 0; index < 48; ++index) {
        // Indexes 5, 17, 29 and 41 give the four large members, and multiples of 6 give eight
        // empty ones. The others vary below 90000 bytes: index 7 gives 55433, index 13 gives
        // 102947 - 90000 = 12947.
        const size_t size = index % 12 == 5 ? 1500000 : index % 6 == 0 ? 0 : static_cast<size_t>(index * 7919 % 90000);
        members.emplace_back(L"part" + std::to_wstring(index % 3) + L"/m" + std::to_wstring(index), Mixed(size, index));
    }
    // Both archives come from the same code and data, and Close is inside, so the whole work of an
    // archive, its compression included, is done before the function returns.
    const auto write = [&](const std::string& name) {
        ZipFile archive(Archive(name), nullptr, true, false, false);
        for (const auto& [member, data] : members) {
            StringInputStream stream(data);
            archive.AddFile(member, stream, false);
        }
        EXPECT_EQ(archive.Close(), 0) << name;
    };
    {
        // The pinning must be in place before the ZipFile is made and ends with this block, so
        // that several.zip is written with the usual processors again. If the pinning failed, the
        // two archives would not differ in how they were made and the test would prove nothing.
        ScopedOneProcessor pinned;
        ASSERT_TRUE(pinned.Pinned());
        write("one.zip");
    }
    write("several.zip");
    ExpectPeersAccept("one.zip");
    ExpectPeersAccept("several.zip");
    ZipFile one(Archive("one.zip"), nullptr, false, false, false);
    ZipFile several(Archive("several.zip"), nullptr, false, false, false);
    for (const auto& [member, data] : members) {
        SCOPED_TRACE(CUtils::WstringToStringUTF8(member));
        TZipFileEntry a;
        TZipFileEntry b;
        ASSERT_EQ(one.FindEntry(member, a, false), 0);
        ASSERT_EQ(several.FindEntry(member, b, false), 0);
        EXPECT_EQ(a.crc32, b.crc32);
        // Equal checksums would only show equal source data. The compressed size is what would
        // change if the split of the work between threads reached the deflate output.
        EXPECT_EQ(a.compressedSize, b.compressedSize);
        EXPECT_EQ(a.uncompressedSize, data.size());
        EXPECT_EQ(ReadMember(one, member), data);
        EXPECT_EQ(ReadMember(several, member), data);
    }
}

// A member whose data cannot be read is told by its AddFile; the members before
// and after it are saved.
TEST_F(ZipFileWriteTest, AMemberThatCannotBeReadIsToldAndTheOthersSaved)
{
    const std::string before = Mixed(80000, 1);
    const std::string after = Mixed(90000, 2);
    {
        ZipFile archive(Archive(), nullptr, true, false, false);
        StringInputStream first(before);
        archive.AddFile(L"before.bin", first, false);
        FailingInputStream failing(Mixed(50000, 3));
        // The reader gives 50000 bytes before it fails, so the failure comes in the middle of a
        // member. It has to surface here, in the caller, and not at the Close.
        EXPECT_THROW(archive.AddFile(L"failing.bin", failing, false), KXException);
        StringInputStream last(after);
        archive.AddFile(L"after.bin", last, false);
        TZipFileEntry entry;
        // Nothing of the half-read member stays behind under its name, and the archive goes on
        // accepting members after the exception.
        EXPECT_EQ(archive.FindEntry(L"failing.bin", entry, false), NoSuchMember);
        EXPECT_EQ(archive.Close(), 0);
    }
    ExpectPeersAccept();
    ZipFile reader(Archive(), nullptr, false, false, false);
    EXPECT_EQ(reader.GetEntriesCount(), 2);
    EXPECT_EQ(ReadMember(reader, L"before.bin"), before);
    EXPECT_EQ(ReadMember(reader, L"after.bin"), after);
}

TEST_F(ZipFileWriteTest, NonAsciiNamesCarryAUnicodePathField)
{
    {
        ZipFile archive(Archive(), nullptr, true, false, false);
        WriteStreamMember(archive, L"caf\u00e9.txt", "accent");
        archive.AddFile(L"cafe.txt", std::string("plain"), false);
        archive.AddFile(L"n\u00e1zev.txt", std::string("memory"), false);
        EXPECT_EQ(archive.Close(), 0);
    }
    for (const CentralHeader& header : CentralHeaders(ReadFile(ArchivePath()))) {
        // The bytes 75 70 are the identifier 0x7075 of Info-ZIP's Unicode Path extra field in
        // little-endian order.
        const bool hasField = header.extra.find("\x75\x70") == 0 || header.extra.find(std::string("\x75\x70", 2)) != std::string::npos;
        EXPECT_EQ(hasField, header.name != "cafe.txt") << header.name;
        // Bit 11 of the flags, 0x800, says that the name in the header is UTF-8. The ASCII name
        // must have neither the bit nor the field. One of the other two names came through a
        // stream and one from memory, so both ways of writing are covered.
        EXPECT_EQ((header.flags & 0x800) != 0, header.name != "cafe.txt") << header.name; // UTF-8 names are marked
    }
    ZipFile reader(Archive(), nullptr, false, false, false);
    EXPECT_EQ(ReadMember(reader, L"caf\u00e9.txt"), "accent");
    EXPECT_EQ(ReadMember(reader, L"n\u00e1zev.txt"), "memory");
    std::string listing;
    RunTool({"unzip", "-l", ArchivePath().string()}, &listing);
    // The bytes C3 A9 are the UTF-8 form of the accented letter, so the tool must have taken the
    // name as UTF-8 to print it like this.
    EXPECT_NE(listing.find("caf\xc3\xa9.txt"), std::string::npos) << listing;
}

TEST_F(ZipFileWriteTest, GivenTimesAreStoredAsLocalDosTimes)
{
    ScopedEnvironment zone("TZ", std::string("Europe/Prague"));
    // The C library may keep using the zone it has already read, so it is told to read TZ again
    // before a time is converted.
    tzset();
    // DOS times count in steps of two seconds. The 14 seconds here are even and survive the round
    // trip exactly; an odd second could not be held by such a field.
    const long long time = 1583148614; // 2 March 2020 12:30:14 in Prague (11:30:14 UTC)
    {
        ZipFile archive(Archive(), nullptr, true, false, false);
        WriteStreamMember(archive, L"dated.txt", "d", &time);
        EXPECT_EQ(archive.Close(), 0);
    }
    ZipFile reader(Archive(), nullptr, false, false, false);
    TZipFileEntry entry;
    ASSERT_EQ(reader.FindEntry(L"dated.txt", entry, false), 0);
    EXPECT_EQ(entry.modificationTime, time);
    std::string listing;
    RunTool({"unzip", "-l", ArchivePath().string()}, &listing);
    // The tool prints the local hour. A time stored as UTC would be listed as 11:30.
    EXPECT_NE(listing.find("12:30"), std::string::npos) << listing;
}

TEST_F(ZipFileWriteTest, RewritesKeepWhatOtherToolsWrote)
{
    // Stored, deflated, data-descriptor and Unix members from Info-ZIP, then a
    // rewrite (a removal and a memory member) must keep each one readable.
    const std::filesystem::path source = m_folder / "src";
    std::filesystem::create_directories(source / "d");
    const std::string text = Mixed(50000, 1);
    WriteFile(source / "stored.txt", "stored by zip -0");
    WriteFile(source / "d" / "deflated.txt", text);
    WriteFile(source / "gone.txt", "to be removed");
    // The first run makes the archive with a stored member; the next one adds to the same file
    // with zip's usual compression, so both methods end up in one archive. The tool runs in the
    // source folder to get relative names.
    ASSERT_EQ(RunTool({"zip", "-q", "-0", ArchivePath().string(), "stored.txt"}, nullptr, source.string()), 0);
    ASSERT_EQ(RunTool({"zip", "-q", "-r", ArchivePath().string(), "d", "gone.txt"}, nullptr, source.string()), 0);
    // A member written to a pipe gets a data descriptor.
    std::string piped;
    ASSERT_EQ(RunTool({"sh", "-c", "printf 'through a pipe' | zip -q - - > piped.zip"}, &piped, m_folder.Path().string()), 0) << piped;
    {
        ZipFile archive(Archive(), nullptr, false, false, false);
        // The removal and the addition below are both carried out by the one Close, so a single
        // rewrite has to drop a member, copy the others and append a new one.
        EXPECT_EQ(archive.RemoveEntry(L"gone.txt"), 0);
        // Removing a name that is not there is answered with a code instead of an exception, and
        // it must not disturb the removal that is already pending.
        EXPECT_EQ(archive.RemoveEntry(L"never.txt"), NoSuchMember);
        archive.AddFile(L"added.txt", std::string("added"), false);
        EXPECT_EQ(archive.Close(), 0);
        ZipFile piping(Archive("piped.zip"), nullptr, false, false, false);
        // The new member forces a rewrite of this archive too, which makes the library copy the
        // member whose sizes stand in a data descriptor behind its data.
        piping.AddFile(L"second", std::string("2"), false);
        EXPECT_EQ(piping.Close(), 0);
    }
    ExpectPeersAccept();
    ExpectPeersAccept("piped.zip");
    ZipFile reader(Archive(), nullptr, false, false, false);
    EXPECT_EQ(ReadMember(reader, L"stored.txt"), "stored by zip -0");
    EXPECT_EQ(ReadMember(reader, L"d/deflated.txt"), text);
    EXPECT_EQ(ReadMember(reader, L"added.txt"), "added");
    EXPECT_THROW(ReadMember(reader, L"gone.txt"), std::runtime_error);
    for (const CentralHeader& header : CentralHeaders(ReadFile(ArchivePath()))) {
        if (header.name == "stored.txt") {
            // A copied member keeps the method it had. If the rewrite compressed old members
            // again, this one could come out deflated.
            EXPECT_EQ(header.method, 0);
        }
    }
    ZipFile piping(Archive("piped.zip"), nullptr, false, false, false);
    // zip names a member that it reads from standard input "-".
    EXPECT_EQ(ReadMember(piping, L"-"), "through a pipe");
}

TEST_F(ZipFileWriteTest, FailedRenameLeavesTheTemporaryFileAndCode15)
{
    ZipFile archive(Archive(), nullptr, true, false, false);
    archive.AddFile(L"a.txt", std::string("a"), false);
    // A folder that cannot be cleared now stands where the archive is renamed to.
    std::filesystem::remove(ArchivePath());
    // A file cannot be renamed over a folder, so writing the new archive succeeds and just the
    // last step of the save fails.
    std::filesystem::create_directories(ArchivePath());
    WriteFile(ArchivePath() / ".keep", "");
    EXPECT_EQ(archive.Close(), CloseFailed);
    // After a failed rename the temporary file holds the whole new archive, so it is kept. A save
    // that fails while writing, as in ASaveFailingMidwayLeavesTheArchiveAsItWas, must leave none.
    EXPECT_TRUE(std::filesystem::exists(m_folder / "out.zip.temp"));
    TZipFileEntry entry;
    // Close reports the failed save with a return code, while a question about a member reports it
    // with an exception. Callers have to be ready for both.
    const ThrownKX thrown = CatchKX([&] { archive.FindEntry(L"a.txt", entry, false); });
    EXPECT_EQ(thrown.code, SaveFailed);
    EXPECT_EQ(thrown.message, "Failed to save zip file");
    EXPECT_TRUE(std::filesystem::exists(m_folder / "out.zip.temp"));
    // The member waits for the next save that can succeed.
    std::filesystem::remove_all(ArchivePath());
    // With the folder out of the way, the same object saves the member without its being added
    // again, and the temporary file is gone because it has become the archive.
    EXPECT_EQ(archive.Close(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out.zip.temp"));
    ZipFile reader(Archive(), nullptr, false, false, false);
    EXPECT_EQ(ReadMember(reader, L"a.txt"), "a");
}

// The archive was once deleted before the new copy was renamed into its place: a
// crash in between lost it. Now the copy replaces it in one step.
TEST_F(ZipFileWriteTest, SavesReplaceTheArchiveInOneStep)
{
    const std::string path = ArchivePath().string();
    {
        ZipFile archive(Archive(), nullptr, true, false, false);
        archive.AddFile(L"first.txt", std::string("first"), false);
        ASSERT_EQ(archive.Close(), 0);
    }
    // The permissions are set to a value that new files do not usually get, so that the check at
    // the end can tell kept permissions from default ones.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::atomic<bool> saving{true};
    std::atomic<int> missing{0};
    // The thread asks for the archive's path without pause while the main thread saves. Were the
    // old file removed before the new one took its name, some of these calls would fail and be
    // counted. Both flags are atomic because two threads use them.
    std::thread reader([&] {
        struct stat info {};
        while (saving) {
            if (::stat(path.c_str(), &info) != 0)
                ++missing;
        }
    });
    {
        ZipFile archive(Archive(), nullptr, false, false, false);
        for (int round = 0; round < 100; ++round) {
            // The same name is used in all rounds, so each save replaces the member of the save
            // before, and "99" is what remains. Close does not end the use of the object: it takes
            // new members afterwards.
            archive.AddFile(L"round.txt", std::to_string(round), false);
            // This has to be an EXPECT: an ASSERT would return while the thread is still running,
            // and destroying a thread that has not been joined ends the process.
            EXPECT_EQ(archive.Close(), 0);
        }
    }
    saving = false;
    // The thread must have ended before its count is compared, or a last failed call could still
    // be missing from it.
    reader.join();
    EXPECT_EQ(missing, 0);
    // The copy takes the archive's permission bits.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask removes the file type bits, which st_mode also holds, and leaves the permission
    // bits with setuid, setgid and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out.zip.temp"));
    ZipFile saved(Archive(), nullptr, false, false, false);
    EXPECT_EQ(ReadMember(saved, L"first.txt"), "first");
    EXPECT_EQ(ReadMember(saved, L"round.txt"), "99");
}

// Files of this process may not grow past `limit` bytes while it lives: a write
// beyond fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // The limit applies to the size of a single file, not to the sum of what is written. It holds
    // for the whole process and is inherited by child processes, so the object should live just
    // around the save and be gone before other tools are run.
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // By default SIGXFSZ ends the process. It is ignored before the limit is lowered, so there
        // is no moment in which a write could raise it with its default effect.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // The hard limit keeps its value. An ordinary process may raise its soft limit again up to
        // the hard one, but cannot raise a lowered hard limit, and the destructor could then not
        // restore anything.
        const rlimit lowered{limit, m_previous.rlim_max};
        // A limit above the hard one is refused by the system. Tests ask IsSet, because without
        // the limit the save would succeed.
        m_set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // The reverse order of the constructor: the old limit is back before the old signal
        // handler is.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool IsSet() const { return m_set; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_set = false;
};

TEST_F(ZipFileWriteTest, ASaveFailingMidwayLeavesTheArchiveAsItWas)
{
    {
        ZipFile archive(Archive(), nullptr, true, false, false);
        archive.AddFile(L"kept.txt", Mixed(20000, 1), false);
        ASSERT_EQ(archive.Close(), 0);
    }
    // The exact bytes are kept, since the check after the failed save is that the file was not
    // touched at all, not just that it is still readable.
    const std::string before = ReadFile(ArchivePath());
    ZipFile archive(Archive(), nullptr, false, false, false);
    // Random bytes do not shrink: the new archive outgrows the limit while the
    // old member is already copied.
    archive.AddFile(L"large.bin", Mixed(400000, 2), false);
    {
        // About half of the 400000 bytes, 199808 of them, come from the generator and do not
        // shrink. The new archive therefore needs nearly 200000 bytes more than the old one, while
        // the limit leaves room for 100000.
        FileSizeLimit limit(before.size() + 100000);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_EQ(archive.Close(), CloseFailed);
    }
    // The new archive grows in a separate file, so the failed write hits that file and leaves the
    // old archive byte for byte the same.
    EXPECT_EQ(ReadFile(ArchivePath()), before);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out.zip.temp"));
    ExpectPeersAccept();
    {
        ZipFile reader(Archive(), nullptr, false, false, false);
        EXPECT_EQ(ReadMember(reader, L"kept.txt"), Mixed(20000, 1));
    }
    // The member waits for the next save that can succeed.
    EXPECT_EQ(archive.Close(), 0);
    // After the limit is lifted, the second Close on the same object has written the waiting
    // member next to the old one.
    ZipFile reader(Archive(), nullptr, false, false, false);
    EXPECT_EQ(ReadMember(reader, L"kept.txt"), Mixed(20000, 1));
    EXPECT_EQ(ReadMember(reader, L"large.bin"), Mixed(400000, 2));
}

TEST_F(ZipFileWriteTest, WriteTestNeverMovesTheArchive)
{
    {
        ZipFile archive(Archive(), nullptr, true, false, false);
        // The last argument asks for a check that the archive can be written to. The check must
        // leave the archive under its own name and make no temporary file.
        archive.AddFile(L"a", std::string("a"), true);
        EXPECT_TRUE(std::filesystem::exists(ArchivePath()));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "out.zip.temp"));
        EXPECT_EQ(archive.Close(), 0);
    }
    // An archive file that went away cannot be written to.
    ZipFile archive(Archive(), nullptr, false, false, false);
    std::filesystem::remove(ArchivePath());
    // The error comes from AddFile itself. Without the check, a caller would learn about it at the
    // save, long after the call that caused it.
    const ThrownKX thrown = CatchKX([&] { archive.AddFile(L"b", std::string("b"), true); });
    EXPECT_EQ(thrown.code, NotWritable);
    EXPECT_EQ(thrown.message, "Zip file can't be written to");
}

TEST_F(ZipFileWriteTest, StreamMembersFinishExplicitlyOnce)
{
    ZipFile archive(Archive(), nullptr, true, false, false);
    // The two null arguments leave out the time and the attributes of the member.
    RefPtr<OutputStream> stream = archive.AddFile(L"s.txt", nullptr, nullptr);
    // A stream member is written straight into the archive file, so just one can be open at a
    // time. The refused call must not harm the open one, which is written to right afterwards.
    EXPECT_EQ(CatchKX([&] { archive.AddFile(L"t.txt", nullptr, nullptr); }).message, "Add file stream already exists");
    stream->Write("abc", 3);
    stream->Close(); // finishes
    EXPECT_TRUE(static_cast<ZipFileMemberOutputStream&>(*stream).IsFinished());
    // The stream object is still held after its member is finished, but the place behind the
    // member now belongs to the directory, so a late write has to be refused.
    EXPECT_EQ(CatchKX([&] { stream->Write("d", 1); }).thrown, true);
    // Releasing an unfinished member finishes it as a fallback.
    archive.AddFile(L"u.txt", nullptr, nullptr)->Write("released", 8);
    // The archive has not been closed yet: finishing the two members was enough to make them
    // readable from the file.
    ZipFile reader(Archive(), nullptr, false, false, false);
    EXPECT_EQ(ReadMember(reader, L"s.txt"), "abc");
    EXPECT_EQ(ReadMember(reader, L"u.txt"), "released");
    // Closing the archive finishes an open member too.
    RefPtr<OutputStream> open = archive.AddFile(L"v.txt", nullptr, nullptr);
    open->Write("v", 1);
    EXPECT_EQ(archive.Close(), 0);
    ZipFile again(Archive(), nullptr, false, false, false);
    EXPECT_EQ(ReadMember(again, L"v.txt"), "v");
}

TEST_F(ZipFileWriteTest, CentralHeadersUseZip64OnlyWhenNeeded)
{
    // Each case: sizes and offset of one member, and the ZIP64 field expected.
    struct Case {
        uint64_t compressed, uncompressed, offset;
        size_t fieldSize; // 0: no field
    };
    // A ZIP64 value takes 8 bytes, so the field size shows which values moved there. 0xFFFFFFFF
    // fits into 32 bits but is itself the mark for "see the ZIP64 field", so it has to move too.
    // The last case gives 24 bytes: with a large offset, both sizes are written along with it.
    const std::vector<Case> cases = {
        {100, 200, 300, 0},
        {100, 0x100000000ull, 300, 8},
        {0xFFFFFFFFull, 0x1FFFFFFFFull, 300, 16},
        {100, 200, 0x123456789ull, 24},
    };
    for (const Case& c : cases) {
        ZipEntryRecord entry;
        ZipCentralDirectory::SplitName(L"big.bin", entry);
        entry.compressedSize = c.compressed;
        entry.uncompressedSize = c.uncompressed;
        entry.localHeaderOffset = c.offset;
        std::string bytes;
        StringOutputStream out(bytes);
        ZipCentralDirectory::WriteHeader(out, entry);
        ZipExtraFieldBuffer extra;
        const size_t extraLength = static_cast<unsigned char>(bytes[30]) | static_cast<unsigned char>(bytes[31]) << 8;
        // The extra fields start behind the 46 fixed bytes and the 7 bytes of the name big.bin.
        extra.Assign(reinterpret_cast<const unsigned char*>(bytes.data()) + 46 + 7, extraLength);
        const long field = extra.FindField(0x0001);
        // FindField gives a negative position when there is no such field, and that counts as size
        // 0 here.
        EXPECT_EQ(field >= 0 ? extra.FieldSize(field) : 0, c.fieldSize);
        // The other direction: the parser gets the fixed part, the name and the extra fields, and
        // must put the 64-bit values from the field in place of the marks in the 32-bit ones.
        const ZipEntryRecord read = ZipCentralDirectory::ParseHeader(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.substr(46, 7), extra);
        EXPECT_EQ(read.compressedSize, c.compressed);
        EXPECT_EQ(read.uncompressedSize, c.uncompressed);
        EXPECT_EQ(read.localHeaderOffset, c.offset);
    }
}

TEST_F(ZipFileWriteTest, LocalRecordsCarryZip64SizesWhenEitherNeedsIt)
{
    struct Case {
        const char* what;
        uint64_t compressed, uncompressed;
        bool zip64;
    };
    // The third case has an uncompressed size 16 below 4 GiB and a compressed size 16 above it. A
    // test of the uncompressed size alone would leave out the field that the compressed size
    // needs.
    const std::vector<Case> cases = {
        {"small sizes", 100, 200, false},
        {"large uncompressed size", 100, 0x100000000ull, true},
        // A memory member of nearly 4 GiB that does not compress passes 32 bits
        // only in its compressed size; its header said 0xFFFFFFFF without a field.
        {"regression: compressed size alone passes 32 bits", 0x100000010ull, 0xFFFFFFF0ull, true},
    };
    for (const Case& c : cases) {
        ZipExtraFieldBuffer extra;
        // The call adds the field to the extra bytes and returns the name to be written in the
        // header, which is also needed for reading the field back.
        const std::string name = ZipHeaders::AddUnicodePathField(extra, L"n\u00e1zev.bin");
        ZipHeaders::LocalHeader header;
        // This must come before the record is written, because it can change both the header and
        // the extra fields: they decide together whether the record is a ZIP64 one.
        ZipHeaders::SetLocalSizes(header, extra, 0x12345678, c.compressed, c.uncompressed);
        std::string bytes;
        StringOutputStream out(bytes);
        ZipHeaders::WriteLocalRecord(out, header, name, extra.Bytes());

        StringInputStream in(bytes);
        ZipHeaders::LocalHeader read;
        ZipExtraFieldBuffer readExtra;
        ASSERT_EQ(ZipHeaders::ReadLocalRecord(in, 0, read, readExtra), ZipHeaders::LocalRecordRead::Read) << c.what;
        EXPECT_EQ(read.crc32, 0x12345678u) << c.what;
        // The version needed is stored as ten times the number: 45 stands for 4.5, which brought
        // ZIP64, and 20 for 2.0, which is enough for deflate.
        EXPECT_EQ(read.versionNeeded, c.zip64 ? 45 : 20) << c.what;
        EXPECT_EQ(readExtra.FindField(ZipHeaders::Zip64FieldId) >= 0, c.zip64) << c.what;
        uint64_t compressed = read.compressedSize;
        uint64_t uncompressed = read.uncompressedSize;
        // A local record has no offset of its own; the variable is here just because the function
        // also serves the central directory. Note the order of the arguments: uncompressed size
        // first, as in the field itself.
        uint64_t offset = 0;
        ZipHeaders::ApplyZip64Field(readExtra, uncompressed, compressed, offset);
        EXPECT_EQ(compressed, c.compressed) << c.what;
        EXPECT_EQ(uncompressed, c.uncompressed) << c.what;
        std::string unicodeName;
        // The Unicode Path field holds a CRC-32 of the header's name, so that it can be ignored
        // after another tool renamed the member. That is why the name is passed in.
        EXPECT_TRUE(ZipHeaders::ReadUnicodePathField(readExtra, name, unicodeName)) << c.what;
        char after = 0;
        EXPECT_EQ(in.Read(&after, 1), -1) << c.what; // the record ends with its extra fields
    }
}

TEST_F(ZipFileWriteTest, LocalRecordsThatAreNotThereAreTold)
{
    ZipExtraFieldBuffer extra;
    extra.AddField(0x5455, 5);
    std::string bytes;
    StringOutputStream out(bytes);
    ZipHeaders::WriteLocalRecord(out, ZipHeaders::LocalHeader(), "name.txt", extra.Bytes());
    std::string damaged = bytes;
    // One changed byte of the signature is enough; everything behind it is still a whole record.
    damaged[0] = 'X';
    struct Case {
        const char* what;
        std::string bytes;
        uint64_t offset;
        ZipHeaders::LocalRecordRead expected;
    };
    // The fixed part takes 30 bytes and the name the next 8. A cut at 29 is one byte short of a
    // header and counts as no signature, although the signature itself is there. A cut at 33
    // leaves 3 bytes of the name, and the last case lacks the final byte of the extra fields.
    const std::vector<Case> cases = {
        {"whole", bytes, 0, ZipHeaders::LocalRecordRead::Read},
        {"beyond the end", bytes, bytes.size() + 1, ZipHeaders::LocalRecordRead::Unreachable},
        {"wrong signature", damaged, 0, ZipHeaders::LocalRecordRead::NoSignature},
        {"shorter than a header", bytes.substr(0, 29), 0, ZipHeaders::LocalRecordRead::NoSignature},
        {"cut within the name", bytes.substr(0, 33), 0, ZipHeaders::LocalRecordRead::Truncated},
        {"cut within the extra fields", bytes.substr(0, bytes.size() - 1), 0, ZipHeaders::LocalRecordRead::Truncated},
    };
    for (const Case& c : cases) {
        StringInputStream in(c.bytes);
        ZipHeaders::LocalHeader header;
        ZipExtraFieldBuffer read;
        EXPECT_EQ(ZipHeaders::ReadLocalRecord(in, c.offset, header, read), c.expected) << c.what;
    }
}

// How a member of a peer test reaches the archive: as a stream member, as a memory
// member (written at the next save), or from a file through Info-ZIP's zip, stored
// (-0) or deflated, before the library rewrites the archive.
enum class Via { Stream, Memory, ZipStored, ZipDeflated };

struct PeerMember {
    Via via;
    std::wstring name; // a name ending in '/' is a folder
    std::string data;
};

struct PeerCase {
    const char* what;
    std::vector<PeerMember> members; // in the order they are added
    bool aes = false;                // stream members are encrypted (WinZip AES-256)
};

const char* const PeerPassword = "secret";

// Prints the member names, sorted, and tests the data with testzip(); zipfile
// cannot decrypt WinZip AES, so with encrypted members it reads every other member
// instead (reading checks the CRC-32).
const char* const PythonCheck = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print("\n".join(sorted(z.namelist())))
    sealed = [i for i in z.infolist() if i.flag_bits & 1]
    if sealed:
        assert all(i.compress_type == 99 for i in sealed)
        for i in z.infolist():
            if i not in sealed:
                z.read(i)
    elif z.testzip() is not None:
        sys.exit(1)
)";

using Tree = std::map<std::string, std::string>; // relative UTF-8 path (folders end in '/'), bytes

// The files and folders below `root`.
Tree TreeOf(const std::filesystem::path& root)
{
    Tree tree;
    // With an error code, a root that does not exist gives an empty tree instead of an exception.
    // An extraction that made no folder then shows up as a list of missing paths.
    std::error_code error;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root, error)) {
        const std::string relative = item.path().lexically_relative(root).string();
        if (item.is_directory())
            tree[relative + "/"] = "";
        else
            tree[relative] = ReadFile(item.path());
    }
    return tree;
}

// What differs between two trees, one line per path; empty when they are equal.
std::string TreeDifferences(const Tree& actual, const Tree& expected)
{
    // With a.txt and b.txt expected, and a changed a.txt and a c.txt found, the result is
    // "different bytes in a.txt", "missing b.txt" and "unexpected c.txt". Contents are left out,
    // as they may be large and binary.
    std::string differences;
    for (const auto& [path, bytes] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end())
            differences += "missing " + path + "\n";
        else if (found->second != bytes)
            differences += "different bytes in " + path + "\n";
    }
    for (const auto& [path, bytes] : actual) {
        if (expected.count(path) == 0)
            differences += "unexpected " + path + "\n";
    }
    return differences;
}

class ZipPeersTest : public ZipFileWriteTest {
protected:
    // Writes the case's archive and gives its members: the last data of each name.
    Tree WriteArchive(const PeerCase& c, const std::filesystem::path& path)
    {
        Tree members;
        for (const PeerMember& member : c.members)
            members[CUtils::WstringToStringUTF8(member.name)] = member.data;
        // The members for zip go in first, wherever they stand in the case, because zip must not
        // work on the file while the library has it open.
        WriteWithZip(c, path);
        ScriptedCache cache;
        // The cache is declared before the archive and so outlives it. It supplies the password
        // for the AES cases; without a cache, the stream members are written unencrypted.
        cache.answers = {{1, CUtils::StringUTF8ToWstring(PeerPassword)}};
        ZipFile archive(WidePath(path), c.aes ? &cache : nullptr, true, false, false);
        for (const PeerMember& member : c.members) {
            if (member.via == Via::Stream) {
                // 0x10 is the DOS directory attribute. It is passed here for a name ending in a
                // slash, while a memory member with such a name needs no attribute from the
                // caller.
                const unsigned int folder = 0x10;
                const bool isFolder = member.name.back() == L'/';
                RefPtr<OutputStream> stream = archive.AddFile(member.name, nullptr, isFolder ? &folder : nullptr);
                stream->Write(member.data.data(), member.data.size());
                // Each stream must be finished before the next member, since the archive allows
                // one open stream at a time.
                static_cast<ZipFileMemberOutputStream&>(*stream).Finish();
            } else if (member.via == Via::Memory) {
                archive.AddFile(member.name, member.data, false);
            }
        }
        // googletest's ASSERT macros return without a value and so cannot be used in a function
        // with a result, which is why this is an EXPECT.
        EXPECT_EQ(archive.Close(), 0);
        return members;
    }

    // The members that Info-ZIP's zip puts into the archive first.
    void WriteWithZip(const PeerCase& c, const std::filesystem::path& path)
    {
        const std::filesystem::path source = m_folder / "zip-source";
        // All cases of a test share m_folder, so the files of an earlier case are cleared first.
        std::filesystem::remove_all(source);
        for (const PeerMember& member : c.members) {
            if (member.via != Via::ZipStored && member.via != Via::ZipDeflated)
                continue;
            const std::string name = CUtils::WstringToStringUTF8(member.name);
            // A name may contain folders: d/deflated.txt needs the folder d before the file can be
            // written.
            std::filesystem::create_directories((source / name).parent_path());
            WriteFile(source / name, member.data);
            const char* level = member.via == Via::ZipStored ? "-0" : "-9";
            std::string output;
            // There is one run per member, since the level applies to a whole run; zip adds to the
            // archive if it is already there. The UTF-8 locale is needed for the non-ASCII names
            // on the command line.
            const std::vector<std::string> command = {"env", "LC_ALL=C.UTF-8", "zip", "-q", level, path.string(), name};
            ASSERT_EQ(RunTool(command, &output, source.string()), 0) << output;
        }
    }

    // Info-ZIP's unzip tests the archive and extracts every member byte for byte.
    // It cannot decrypt WinZip AES: it skips such members with its exit code for
    // unsupported methods (81), and must still take every other member.
    void ExpectUnzipExtracts(const PeerCase& c, const std::filesystem::path& path, const Tree& members,
        const std::filesystem::path& target)
    {
        Tree readable = members;
        for (const PeerMember& member : c.members) {
            if (c.aes && member.via == Via::Stream)
                readable.erase(CUtils::WstringToStringUTF8(member.name));
        }
        // The AES case has five names, four of them stream members. One stays readable, so the
        // sizes 1 and 5 differ and code 81 is expected from both runs of the tool.
        const int expectedCode = readable.size() == members.size() ? 0 : 81;
        std::string output;
        EXPECT_EQ(RunTool({"env", "LC_ALL=C.UTF-8", "unzip", "-t", path.string()}, &output), expectedCode) << output;
        EXPECT_EQ(RunTool({"env", "LC_ALL=C.UTF-8", "unzip", "-q", "-d", target.string(), path.string()}, &output),
            expectedCode)
            << output;
        // Folders made on the way to a file also appear on disk, so they are added to the expected
        // side before the two trees are compared.
        EXPECT_EQ(TreeDifferences(TreeOf(target), WithFolders(readable)), "");
    }

    // 7-Zip tests the archive, and extracts the AES members that unzip cannot.
    void ExpectSevenZipTests(const PeerCase& c, const std::filesystem::path& path, const Tree& members,
        const std::filesystem::path& target)
    {
        const std::string password = std::string("-p") + PeerPassword;
        std::string output;
        EXPECT_EQ(RunTool({"7z", "t", password, path.string()}, &output), 0) << output;
        // The contents of unencrypted archives are already compared after unzip's extraction, so
        // the test run is enough for them.
        if (!c.aes)
            return;
        // 7z takes the target and the password glued to their options, without a space.
        EXPECT_EQ(RunTool({"7z", "x", "-bd", password, "-o" + target.string(), path.string()}, &output), 0) << output;
        EXPECT_EQ(TreeDifferences(TreeOf(target), WithFolders(members)), "");
    }

    // Python's zipfile reads the names and tests the data.
    void ExpectPythonTests(const std::filesystem::path& path, const Tree& members)
    {
        std::string names;
        // The map sorts UTF-8 names by their bytes, which is the same as the order by code points
        // that Python's sorted uses, so the two lists can be compared as text. The final line
        // break comes from print.
        for (const auto& [name, data] : members)
            names += name + "\n";
        std::string output;
        EXPECT_EQ(RunTool({"env", "PYTHONIOENCODING=utf-8", "python3", "-c", PythonCheck, path.string()}, &output), 0)
            << output;
        EXPECT_EQ(output, names);
    }

    // The members and every folder of their paths: what an extraction makes.
    static Tree WithFolders(const Tree& members)
    {
        Tree tree = members;
        for (const auto& [name, data] : members) {
            // For a/b/c.txt this adds a/ and a/b/. A folder member such as dir/ ends at its own
            // slash and is just entered again under the same key.
            for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
                tree[name.substr(0, slash + 1)] = "";
        }
        return tree;
    }
};

TEST_F(ZipPeersTest, EveryKindOfMemberExtractsWithEveryPeer)
{
    const std::string binary = Mixed(300000, 11);
    // Members are added in the order given, and the optional last value turns on AES for the
    // stream members. The cases mix both kinds of members, because a stream member that follows a
    // memory member must not lose or damage it.
    const std::vector<PeerCase> cases = {
        {"stream members with ASCII names",
            {{Via::Stream, L"a.txt", "first member"}, {Via::Stream, L"empty.txt", ""}, {Via::Stream, L"dir/", ""},
                {Via::Stream, L"dir/b.bin", binary}}},
        // Info-ZIP's unzip stopped at the first of these with "overlapped components".
        {"regression: stream members with non-ASCII names",
            {{Via::Stream, L"a.txt", "before"}, {Via::Stream, L"\u00e9.txt", "accent"},
                {Via::Stream, L"slo\u017eka/\u017e.bin", binary}, {Via::Stream, L"pr\u00e1zdn\u00fd.txt", ""},
                {Via::Stream, L"slo\u017eka/", ""}, {Via::Stream, L"z.txt", "after"}}},
        {"memory members, stored when empty",
            {{Via::Memory, L"text.txt", "from memory"}, {Via::Memory, L"sub/binary.bin", binary},
                {Via::Memory, L"empty.txt", ""}, {Via::Memory, L"emptydir/", ""},
                {Via::Memory, L"\u010de\u0161tina.txt", "Czech"}, {Via::Memory, L"pr\u00e1zdn\u00e9/", ""}}},
        {"stream members copied by later saves",
            {{Via::Stream, L"\u00e9.txt", "accent"}, {Via::Stream, L"a.txt", "plain"},
                {Via::Memory, L"\u017e.txt", "memory"}, {Via::Stream, L"last/\u00fc.bin", binary},
                {Via::Memory, L"tail.txt", "saved at the close"}}},
        {"a name written again replaces its member",
            {{Via::Stream, L"\u00e9.txt", "old text, longer than the new one"}, {Via::Memory, L"x.txt", "x"},
                {Via::Stream, L"\u00e9.txt", "new"}}},
        {"AES stream members, then plain memory members and a rewrite",
            {{Via::Stream, L"tajn\u00e9.txt", "secret text"}, {Via::Stream, L"secret.bin", binary},
                {Via::Stream, L"pr\u00e1zdn\u00e9.txt", ""}, {Via::Memory, L"plain.txt", "not encrypted"},
                {Via::Stream, L"konec.txt", "the end"}},
            true},
        {"Info-ZIP's stored and deflated members rewritten",
            {{Via::ZipStored, L"ulo\u017een\u00fd.txt", "stored by zip -0"}, {Via::ZipDeflated, L"d/deflated.txt", binary},
                {Via::Memory, L"added.txt", "added"}, {Via::Stream, L"streamed \u00e9.txt", "streamed"}}},
    };
    int index = 0;
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The number gives each case its own archive and its own extraction folders. Files left by
        // another case would be reported as unexpected.
        const std::string number = std::to_string(index++);
        const std::filesystem::path path = m_folder / ("peer" + number + ".zip");
        const Tree members = WriteArchive(c, path);
        ExpectUnzipExtracts(c, path, members, m_folder / ("unzip" + number));
        ExpectSevenZipTests(c, path, members, m_folder / ("7z" + number));
        ExpectPythonTests(path, members);
    }
}

TEST_F(ZipFileWriteTest, ArchivesOfOtherToolsReadByteExact)
{
    const std::filesystem::path source = m_folder / "src";
    std::filesystem::create_directories(source / "nested" / "deeper");
    // The files cover an empty one, a single byte, half-compressible data on two folder levels,
    // and 1 MiB of zeros, which deflate shrinks to a tiny part of its size.
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty.txt", ""}, {"small.txt", "x"}, {"text.txt", Mixed(200000, 5)},
        {"nested/binary.bin", Mixed(70000, 9)}, {"nested/deeper/zeros.bin", std::string(1 << 20, '\0')},
    };
    for (const auto& [name, data] : files)
        WriteFile(source / name, data);
    struct Tool {
        const char* name;
        std::vector<std::string> command;
    };
    const std::vector<Tool> tools = {
        {"zip -0", {"zip", "-q", "-r", "-0"}},
        {"zip -9", {"zip", "-q", "-r", "-9"}},
        {"7z deflate", {"7z", "a", "-tzip", "-bd"}},
        {"7z store", {"7z", "a", "-tzip", "-mx0", "-bd"}},
    };
    int counter = 0;
    for (const Tool& tool : tools) {
        // Each tool needs its own archive, because both zip and 7z add to a file that already
        // exists.
        const std::filesystem::path archivePath = m_folder / ("peer" + std::to_string(counter++) + ".zip");
        std::vector<std::string> command = tool.command;
        command.push_back(archivePath.string());
        // Folders are given by name and searched by the tool, so nested brings in both files below
        // it. The tool runs in the source folder, which makes the stored names equal to those in
        // the list.
        command.insert(command.end(), {"empty.txt", "small.txt", "text.txt", "nested"});
        std::string output;
        ASSERT_EQ(RunTool(command, &output, source.string()), 0) << output;
        ZipFile archive(WidePath(archivePath), nullptr, false, false, false);
        for (const auto& [name, data] : files)
            EXPECT_EQ(ReadMember(archive, CUtils::StringUTF8ToWstring(name)), data) << tool.name << " " << name;
    }
}

} // namespace
