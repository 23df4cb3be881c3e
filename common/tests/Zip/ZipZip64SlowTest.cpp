// The ZIP64 thresholds with real sizes: a member of more than 4 GiB (zeros, which
// deflate small, streamed in and out) and archives of 65,535 and 65,536 members.
// Slow: minutes under the sanitizers. Each threshold is a suite of its own, so
// CTest runs them side by side.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Zip/ZipFile.h"
#include "Zip/ZipFileMemberOutputStream.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/ZipReading.h"

namespace {

using namespace korvex::test;

// Also the size of the zero block and of the read buffer. BigSize has to stay a whole multiple of
// it, since the write loop adds full chunks: 4096 + 1 = 4097 writes.
constexpr uint64_t Chunk = 1 << 20;
constexpr uint64_t BigSize = 0x100000000ull + Chunk; // past 0xFFFFFFFF

// The end record's entry counts and whether a ZIP64 end record and locator precede it.
struct EndRecord {
    uint16_t entries = 0;
    bool zip64 = false;
};

// Searches from the back, so the same four bytes inside earlier member data are not taken for the
// end record. Expects a complete archive.
EndRecord ReadEndRecord(const std::string& file)
{
    const size_t end = file.rfind("PK\x05\x06");
    EndRecord record;
    // The total entry count, low byte first. Without the casts to unsigned char, a byte of 0xFF
    // could sign-extend to -1 and spoil the result.
    record.entries = static_cast<uint16_t>(static_cast<unsigned char>(file[end + 10]) | static_cast<unsigned char>(file[end + 11]) << 8);
    // The locator takes the 20 bytes before the end record and the ZIP64 end record the 56 before
    // that, hence 76. Checking end first keeps the subtractions from wrapping.
    record.zip64 = end >= 76 && file.compare(end - 20, 4, "PK\x06\x07") == 0 && file.compare(end - 76, 4, "PK\x06\x06") == 0;
    return record;
}

TEST(ZipZip64Slow, MemberOverFourGigabytes)
{
    TempDir folder("korvex-zip64");
    const std::filesystem::path path = folder / "big.zip";
    const std::vector<char> zeros(Chunk, '\0');
    {
        ZipFile archive(WidePath(path), nullptr, true, false, false);
        RefPtr<OutputStream> stream = archive.AddFile(L"zeros.bin", nullptr, nullptr);
        for (uint64_t written = 0; written < BigSize; written += Chunk)
            stream->Write(zeros.data(), zeros.size());
        static_cast<ZipFileMemberOutputStream&>(*stream).Finish();
        archive.AddFile(L"small.txt", std::string("after the big one"), false);
        ASSERT_EQ(archive.Close(), 0);
    }
    const std::string file = ReadFile(path);
    // Deflate shrinks by about 1000 to 1 at best, so some 4 MiB remain, few enough to read the
    // whole file into a string.
    EXPECT_LT(file.size(), 8u << 20); // the zeros deflate small
    // Two entries at such low offsets would fit the plain end record; the ZIP64 one is still
    // expected.
    EXPECT_TRUE(ReadEndRecord(file).zip64);

    ZipFile archive(WidePath(path), nullptr, false, false, false);
    TZipFileEntry entry;
    ASSERT_EQ(archive.FindEntry(L"zeros.bin", entry, false), 0);
    EXPECT_EQ(entry.uncompressedSize, BigSize);
    std::unique_ptr<InputStream> data(entry.GetUncompressedData());
    std::vector<char> buffer(Chunk);
    uint64_t total = 0;
    bool allZero = true;
    // Only -1 ends the loop; a count of 0 would just read again.
    for (int64_t count = 0; (count = data->Read(buffer.data(), buffer.size())) != -1;) {
        total += static_cast<uint64_t>(count);
        allZero = allZero && std::memcmp(buffer.data(), zeros.data(), static_cast<size_t>(count)) == 0;
    }
    EXPECT_EQ(total, BigSize);
    EXPECT_TRUE(allZero);
    EXPECT_EQ(ReadMember(archive, L"small.txt"), "after the big one");
    std::string output;
    EXPECT_EQ(RunTool({"unzip", "-tq", path.string()}, &output), 0) << output;
    EXPECT_EQ(RunTool({"7z", "t", path.string()}, &output), 0) << output;
}

TEST(ZipZip64SlowMembers, SixtyFiveThousandMembers)
{
    TempDir folder("korvex-zip64");
    // 65,535 still fits 16 bits but equals the marker 0xFFFF, which sends readers to the ZIP64
    // record; 65,536 no longer fits.
    for (int count : {65535, 65536}) {
        const std::filesystem::path path = folder / ("many" + std::to_string(count) + ".zip");
        {
            ZipFile archive(WidePath(path), nullptr, true, false, false);
            for (int index = 0; index < count; ++index) {
                wchar_t name[16];
                swprintf(name, 16, L"f%05d", index);
                archive.AddFile(name, std::string(1, static_cast<char>('a' + index % 26)), false);
            }
            ASSERT_EQ(archive.Close(), 0);
        }
        const EndRecord record = ReadEndRecord(ReadFile(path));
        // The marker for both counts, not a count cut to 16 bits, which would be 0 for 65,536.
        EXPECT_EQ(record.entries, 0xFFFF) << count;
        EXPECT_TRUE(record.zip64) << count;
        ZipFile archive(WidePath(path), nullptr, false, false, false);
        EXPECT_EQ(archive.GetEntriesCount(), count);
        wchar_t last[16];
        swprintf(last, 16, L"f%05d", count - 1);
        // For 65,535 members the last is f65534, holding 'o' (65534 % 26 = 14).
        EXPECT_EQ(ReadMember(archive, last), std::string(1, static_cast<char>('a' + (count - 1) % 26)));
        std::string output;
        EXPECT_EQ(RunTool({"unzip", "-tq", path.string()}, &output), 0) << output.substr(0, 2000);
        EXPECT_EQ(RunTool({"7z", "t", path.string()}, &output), 0) << output.substr(0, 2000);
    }
}

} // namespace
