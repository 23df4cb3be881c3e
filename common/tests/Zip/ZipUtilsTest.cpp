// Unpacking archives into a folder: where members land, and that no member name
// or link can make a member land anywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Library/utils.h"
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

} // namespace
