// Unpacking archives into a folder: where members land, and that no member name
// or link can make a member land anywhere else.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Config/KXLogger.h"
#include "Library/utils.h"
#include "MTUtils/StopException.h"
#include "MTUtils/Thread.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"
#include "support/ZipReading.h"

namespace {

using namespace korvex::test;
namespace fs = std::filesystem;

// Every regular file below `folder`, relative to it.
std::vector<std::string> FilesBelow(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_symlink() && item.is_regular_file())
            files.push_back(fs::relative(item.path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class ZipUtilsTest : public ::testing::Test {
protected:
    std::wstring MakeArchive(const std::vector<RawZipMember>& members)
    {
        WriteFile(m_folder / "in.zip", BuildZip(members));
        return WidePath(m_folder / "in.zip");
    }

    TempDir m_folder{"korvex-unzip"};
};

TEST_F(ZipUtilsTest, MembersLandBelowTheTargetWithTheirFolders)
{
    const std::wstring archive =
        MakeArchive({Member("top.txt", "top"), Member("a/b/c.txt", "deep"), Member("a/", ""), Member("empty/", "")});
    for (const std::string ending : {"", "/", "\\"}) {
        const fs::path target = m_folder / ("out" + std::to_string(ending.size()) + (ending == "\\" ? "b" : ""));
        ASSERT_TRUE(CUtils::UnzipFile(archive, WidePath(target) + CUtils::StringUTF8ToWstring(ending), false)) << ending;
        EXPECT_EQ(ReadFile(target / "top.txt"), "top");
        EXPECT_EQ(ReadFile(target / "a" / "b" / "c.txt"), "deep");
        EXPECT_EQ(FilesBelow(target), (std::vector<std::string>{"a/b/c.txt", "top.txt"}));
        EXPECT_FALSE(fs::exists(target / "empty")); // folder entries make nothing
    }
}

TEST_F(ZipUtilsTest, RemovingTheTargetFirstClearsIt)
{
    const std::wstring archive = MakeArchive({Member("new.txt", "new")});
    const fs::path target = m_folder / "out";
    fs::create_directories(target / "old");
    WriteFile(target / "old" / "stale.txt", "stale");
    ASSERT_TRUE(CUtils::UnzipFile(archive, WidePath(target), true));
    EXPECT_EQ(FilesBelow(target), (std::vector<std::string>{"new.txt"}));
    ASSERT_TRUE(CUtils::UnzipFile(archive, WidePath(target), false));
    EXPECT_FALSE(CUtils::UnzipFile(WidePath(m_folder / "missing.zip"), WidePath(target), false));
}

TEST_F(ZipUtilsTest, HostileNamesNeverLeaveTheTarget)
{
    const fs::path target = m_folder / "jail" / "target";
    fs::create_directories(target);
    const std::string absolute = (m_folder / "jail" / "absolute.txt").string();
    const std::vector<std::string> names = {
        "../x.txt",
        "..\\x.txt",
        absolute,
        "C:\\x.txt",
        "c:x.txt",
        "a/../../x.txt",
        "a\\..\\..\\x.txt",
        "./../x.txt",
        "a/b/../../../x.txt",
        "..",
        std::string("nul\0x", 5),
    };
    for (const std::string& name : names) {
        const std::wstring archive = MakeArchive({Member(name, "escaped"), Member("good.txt", "good")});
        EXPECT_FALSE(CUtils::UnzipFile(archive, WidePath(target), false)) << name;
        EXPECT_EQ(ReadFile(target / "good.txt"), "good") << name;
        EXPECT_EQ(FilesBelow(m_folder / "jail"), (std::vector<std::string>{"target/good.txt"})) << name;
    }
}

TEST_F(ZipUtilsTest, LinksInTheTargetAreNotFollowed)
{
    const fs::path target = m_folder / "target";
    const fs::path outside = m_folder / "outside";
    fs::create_directories(target);
    fs::create_directories(outside);
    WriteFile(outside / "victim.txt", "untouched");
    fs::create_directory_symlink(outside, target / "linkdir");
    fs::create_symlink(outside / "victim.txt", target / "linkfile");
    const std::wstring archive = MakeArchive(
        {Member("linkdir/planted.txt", "planted"), Member("linkfile", "overwritten"), Member("fine.txt", "fine")});
    EXPECT_FALSE(CUtils::UnzipFile(archive, WidePath(target), false));
    EXPECT_EQ(ReadFile(outside / "victim.txt"), "untouched");
    EXPECT_FALSE(fs::exists(outside / "planted.txt"));
    EXPECT_EQ(ReadFile(target / "fine.txt"), "fine");
}

TEST_F(ZipUtilsTest, AFailingMemberFailsTheUnpackingAndLeavesNoPart)
{
    RawZipMember damaged = Member("damaged.txt", "content that does not match its checksum");
    damaged.computeCrc = false;
    damaged.crc = 7;
    const std::wstring archive = MakeArchive({Member("a.txt", "a"), damaged});
    const fs::path target = m_folder / "out";
    EXPECT_FALSE(CUtils::UnzipFile(archive, WidePath(target), false));
    EXPECT_EQ(ReadFile(target / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(target / "damaged.txt"));
}

// Members are unpacked side by side: many of them, in shared folders, each
// whole; a damaged one among them fails the unpacking and leaves no part, the
// others land; a name given twice ends with the later member, as one by one.
TEST_F(ZipUtilsTest, ManyMembersUnpackSideBySide)
{
    std::vector<RawZipMember> members;
    std::vector<std::string> names;
    for (int index = 0; index < 120; ++index) {
        const std::string name = "f" + std::to_string(index % 5) + "/m" + std::to_string(index) + ".txt";
        std::string data;
        for (int line = 0; line < index * 20; ++line)
            data += name + " line " + std::to_string(line) + "\n";
        members.push_back(Member(name, data));
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    const fs::path target = m_folder / "out";
    ASSERT_TRUE(CUtils::UnzipFile(MakeArchive(members), WidePath(target), false));
    EXPECT_EQ(FilesBelow(target), names);
    for (const RawZipMember& member : members)
        EXPECT_EQ(ReadFile(target / member.name), member.data) << member.name;

    RawZipMember damaged = Member("f2/damaged.txt", std::string(100000, 'd'));
    damaged.computeCrc = false;
    damaged.crc = 7;
    members.insert(members.begin() + 60, damaged);
    const fs::path second = m_folder / "second";
    EXPECT_FALSE(CUtils::UnzipFile(MakeArchive(members), WidePath(second), false));
    EXPECT_FALSE(fs::exists(second / "f2" / "damaged.txt"));
    EXPECT_EQ(ReadFile(second / members.back().name), members.back().data);

    const fs::path twice = m_folder / "twice";
    ASSERT_TRUE(CUtils::UnzipFile(MakeArchive({Member("same.txt", std::string(200000, 'a')), Member("same.txt", "b")}),
        WidePath(twice), false));
    EXPECT_EQ(ReadFile(twice / "same.txt"), "b");
}

// A stored member of `size` bytes that do not compress.
RawZipMember Incompressible(const std::string& name, size_t size)
{
    std::mt19937 random(7);
    std::string data(size, '\0');
    for (char& byte : data)
        byte = static_cast<char>(random());
    return Member(name, data);
}

// A deflated member of `size` zero bytes: about a thousandth of its size.
RawZipMember Zeros(const std::string& name, size_t size)
{
    return DeflatedMember(name, std::string(size, '\0'));
}

// A deflated member of catalogue-like text of at least `size` bytes: it
// compresses as text does, some ten to one.
RawZipMember Catalogue(const std::string& name, size_t size)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "<Material Name=\"Cihla " + std::to_string(line) + "\" Lambda=\"0." + std::to_string(line % 97) + "\"/>\n";
    return DeflatedMember(name, text);
}

// `count` deflated members of 1 MiB zero bytes each: none is held to the ratio
// alone, the archive as a whole unpacks to a thousand times its size.
std::vector<RawZipMember> DenseSmallMembers(int count)
{
    std::vector<RawZipMember> members;
    for (int index = 0; index < count; ++index)
        members.push_back(Zeros("part" + std::to_string(index) + ".bin", 1 << 20));
    return members;
}

// An archive that could fill the disk is refused before anything is written.
TEST_F(ZipUtilsTest, PackagesThatCouldFillTheDiskWriteNothing)
{
    // One compressed member listed under many names, as small packages that
    // unpack to gigabytes are made.
    std::vector<RawZipMember> sharing = {Zeros("kernel", 1 << 20)};
    for (int copy = 0; copy < 20; ++copy) {
        RawZipMember alias = sharing.front();
        alias.name = "copy" + std::to_string(copy);
        alias.centralOffset = 0;
        sharing.push_back(alias);
    }
    struct Case {
        const char* why;
        std::vector<RawZipMember> members;
        std::string settings;
        bool held; // the target holds a file of 700 KiB before
    };
    const Case cases[] = {
        {"members that overlap", sharing, "", false},
        {"a member denser than the ratio", {Member("small.txt", "small"), Zeros("dense.bin", 4 << 20)}, "", false},
        {"a member denser than a ratio set", {Catalogue("catalogue.xml", 2 << 20)}, "unzip_max_ratio=2\n", false},
        {"members each too small for the ratio, denser than it together", DenseSmallMembers(16), "", false},
        {"more than the total set", {Incompressible("a.bin", 600 << 10), Incompressible("b.bin", 600 << 10)},
            "unzip_max_total_mb=1\n", false},
        {"more than the total with what the target held", {Incompressible("a.bin", 500 << 10)},
            "unzip_max_total_mb=1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScopedConfigFile config("consoleLog=2\nfileLog=0\n" + c.settings);
        const fs::path target = m_folder / "out";
        fs::remove_all(target);
        if (c.held)
            WriteFile(target / "held.bin", std::string(700 << 10, 'h'));
        EXPECT_FALSE(CUtils::UnzipFile(MakeArchive(c.members), WidePath(target), false));
        EXPECT_EQ(FilesBelow(m_folder.Path()), (c.held ? std::vector<std::string> {"in.zip", "out/held.bin"}
                                                : std::vector<std::string> {"in.zip"}));
        EXPECT_NE(CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText()).find("refused"), std::string::npos);
    }
}

// Ordinary packages stay well inside the default bounds; the bounds are the
// settings' when set.
TEST_F(ZipUtilsTest, OrdinaryPackagesPassTheBounds)
{
    const std::vector<RawZipMember> members = {
        Catalogue("catalogue.xml", 3 << 20), Incompressible("texture.jpg", 2 << 20), Zeros("empty.bin", 64 << 10)};
    const fs::path target = m_folder / "out";
    ASSERT_TRUE(CUtils::UnzipFile(MakeArchive(members), WidePath(target), false));
    EXPECT_EQ(FilesBelow(target), (std::vector<std::string> {"catalogue.xml", "empty.bin", "texture.jpg"}));
    {
        ScopedConfigFile config("unzip_max_total_mb=not a number\nunzip_max_ratio=0\n");
        ASSERT_TRUE(CUtils::UnzipFile(MakeArchive(members), WidePath(target), true));
    }
    ScopedConfigFile config("unzip_max_total_mb=6\n");
    EXPECT_FALSE(CUtils::UnzipFile(MakeArchive(members), WidePath(target), false)) << "5 MB held already";
    EXPECT_TRUE(CUtils::UnzipFile(MakeArchive(members), WidePath(target), true)) << "the target emptied first";
    // Small members as dense as the ratio allows, and denser ones too small to count.
    const fs::path small = m_folder / "small";
    ASSERT_TRUE(CUtils::UnzipFile(MakeArchive({Zeros("tiny.bin", 1 << 20), Catalogue("a.xml", 900 << 10),
                                      Catalogue("b.xml", 900 << 10)}),
        WidePath(small), false));
    EXPECT_EQ(FilesBelow(small), (std::vector<std::string> {"a.xml", "b.xml", "tiny.bin"}));
}

// The unpacking of a thread whose stop is requested (the add-on stops) stops and
// takes back what it made: the target's folders, and the target itself when it
// made it; what the target held before stays. It ends with the stop's failure,
// logged as no error.
TEST_F(ZipUtilsTest, AStopRequestedOfItsThreadStopsTheUnpackingAndLeavesNothingOfIt)
{
    ScopedConfigFile config("consoleLog=2\nfileLog=0\n");
    const std::wstring archive = MakeArchive({Member("a/one.txt", "one"), Catalogue("b/two.xml", 1 << 20)});
    const fs::path held = m_folder / "held";
    WriteFile(held / "kept.txt", "kept");
    struct Unpacking {
        std::wstring archive;
        fs::path target;
        MTUtils::Thread* thread = nullptr;
        bool unpacked = true;
        bool endedByStop = false;
    };
    for (const fs::path& target : {held, m_folder / "made"}) {
        SCOPED_TRACE(target.string());
        Unpacking unpacking{archive, target};
        MTUtils::Thread thread(
            [](void* argument) {
                auto* run = static_cast<Unpacking*>(argument);
                run->thread->Kill();
                try {
                    run->unpacked = CUtils::UnzipFile(run->archive, WidePath(run->target), false);
                } catch (const MTUtils::StopException&) {
                    run->unpacked = false;
                    run->endedByStop = true;
                }
            },
            &unpacking, false);
        unpacking.thread = &thread;
        thread.Resume();
        thread.Join();
        EXPECT_FALSE(unpacking.unpacked);
        EXPECT_TRUE(unpacking.endedByStop);
        EXPECT_EQ(fs::exists(target), target == held);
        if (target == held) {
            EXPECT_EQ(FilesBelow(target), std::vector<std::string> {"kept.txt"});
            EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1);
        }
    }
    const std::string log = CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText());
    EXPECT_NE(log.find("stopped, asked to"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// In a child process: unpacks with the file size limit of 1 MiB that stands for a
// full disk (whose writes fail with ENOSPC and no signal), prints the log to the
// standard error and exits with 0 when the unpacking failed.
[[noreturn]] void UnpackOnAFullDisk(const std::wstring& archive, const fs::path& target, bool removeTarget)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    limit.rlim_cur = limit.rlim_max = 1 << 20;
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool unpacked = CUtils::UnzipFile(archive, WidePath(target), removeTarget);
    std::fprintf(stderr, "%s", CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText()).c_str());
    _exit(unpacked ? 1 : 0);
}

// A full disk, modelled by a file size limit in a child process: the unpacking
// stops, takes back every file and folder it made, and says why.
TEST_F(ZipUtilsTest, AFullDiskStopsTheUnpackingAndLeavesNothingOfIt)
{
    ScopedConfigFile config("consoleLog=2\nfileLog=0\n");
    const fs::path target = m_folder / "out";
    WriteFile(target / "kept.txt", "kept");
    std::vector<RawZipMember> members;
    for (int index = 0; index < 12; ++index)
        members.push_back(Incompressible("part" + std::to_string(index % 3) + "/m" + std::to_string(index), 200 << 10));
    members.push_back(Incompressible("big/huge.bin", 3 << 20));
    const std::wstring archive = MakeArchive(members);
    EXPECT_EXIT(UnpackOnAFullDisk(archive, target, false), ::testing::ExitedWithCode(0),
        "stopped, the target takes no more: .*huge.bin: File too large");
    EXPECT_EQ(FilesBelow(target), std::vector<std::string> {"kept.txt"});
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1);

    // Into a folder of its own (removed first): the folder goes too.
    const fs::path own = m_folder / "own";
    EXPECT_EXIT(UnpackOnAFullDisk(archive, own, true), ::testing::ExitedWithCode(0), "stopped");
    EXPECT_FALSE(fs::exists(own));
}

} // namespace
