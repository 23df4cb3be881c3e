/*
 * Pins down the path helpers of CUtils, from plain text splitting up to calls that touch the disk.
 * The text tests run tables of inputs and expected results through the helpers, with a trace or
 * message that names the failing row. The module tests store a module path that outlives a single
 * test, so their fixture resets it after each one. The folder tests point KORVEX_PROGRAMDATA at a
 * temporary root before they ask for any folder, and two of them also install a user interface for
 * the failure boxes. The canonical path tests build a small tree with links, because their results
 * depend on what exists on disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Library/utils.h"
#include "Platform/ModuleFile.h"
#include "Platform/ScriptedUserInterface.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

using korvex::test::ScopedEnvironment;
using korvex::test::TempDir;

namespace {

// Stores a module file path for one test and clears it afterwards.
class ModuleFileTest : public ::testing::Test {
protected:
    // The path is set through a static call and would otherwise leak into the next test; the
    // fallback test needs to start with no path stored. The framework also runs this after a
    // failed check.
    void TearDown() override { CUtils::SetModuleFilePath(L""); }
};

} // namespace

TEST(PathTexts, TakePathsApartAtBothSeparatorsAndSearchExtensionsInTheFileNameOnly)
{
    struct Case {
        std::wstring path, base, name, extension, withoutExtension;
    };
    // The last separator of either kind ends the base, which keeps that separator, so base plus
    // name gives back the path in each row. A dot counts only after it: "dir.old/readme" has no
    // extension. A name that starts with its only dot is all extension, so ".gitignore" leaves
    // nothing once that is removed, and "trailing." has the extension ".".
    const Case cases[] = {
        {L"C:\\dir\\file.txt", L"C:\\dir\\", L"file.txt", L".txt", L"C:\\dir\\file"},
        {L"/data/archive.tar.gz", L"/data/", L"archive.tar.gz", L".gz", L"/data/archive.tar"},
        {L"C:\\dir.old\\readme", L"C:\\dir.old\\", L"readme", L"", L"C:\\dir.old\\readme"},
        {L"dir.old/readme", L"dir.old/", L"readme", L"", L"dir.old/readme"},
        {L"/home/u/.local/share/x", L"/home/u/.local/share/", L"x", L"", L"/home/u/.local/share/x"},
        {L"mixed/sep\\name.ext", L"mixed/sep\\", L"name.ext", L".ext", L"mixed/sep\\name"},
        {L"C:\\dir\\", L"C:\\dir\\", L"", L"", L"C:\\dir\\"},
        {L"file.txt", L"", L"file.txt", L".txt", L"file"},
        {L".gitignore", L"", L".gitignore", L".gitignore", L""},
        {L"trailing.", L"", L"trailing.", L".", L"trailing"},
        {L"", L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CUtils::WstringToStringUTF8(c.path));
        EXPECT_EQ(CUtils::GetBasePath(c.path), c.base);
        EXPECT_EQ(CUtils::GetFileNameFromPath(c.path), c.name);
        EXPECT_EQ(CUtils::GetFileExtensionWithDot(c.path), c.extension);
        EXPECT_EQ(CUtils::RemoveFileExtension(c.path), c.withoutExtension);
        // The narrow overload goes through the same rows, so both overloads have to cut at the
        // same dot.
        EXPECT_EQ(CUtils::RemoveFileExtension(CUtils::WstringToStringUTF8(c.path)),
            CUtils::WstringToStringUTF8(c.withoutExtension));
    }
}

TEST(PathTexts, SetExtenstionReplacesOrAddsTheExtension)
{
    struct Case {
        std::wstring path, extension, expected;
    };
    // Leading dots of the new extension are dropped and exactly one is put back: "a.b.c" with
    // "..png" loses ".c" and becomes "a.b" plus ".png". An extension that is empty or only dots
    // therefore still leaves a final dot, as in "name.". The dot in "dir.d/name" belongs to the
    // folder, so there the extension is added and nothing is replaced.
    const Case cases[] = {
        {L"a.b.c", L"..png", L"a.b.png"},
        {L"name", L"txt", L"name.txt"},
        {L"name", L"", L"name."},
        {L"name.old", L"...", L"name."},
        {L"dir.d/name", L"png", L"dir.d/name.png"},
        {L"dir.d\\name.jpg", L".png", L"dir.d\\name.png"},
    };
    for (const Case& c : cases) {
        // SetExtenstion changes its argument in place, so each row is copied first and the
        // original stays available for the message.
        std::wstring path = c.path;
        CUtils::SetExtenstion(path, c.extension);
        EXPECT_EQ(path, c.expected) << CUtils::WstringToStringUTF8(c.path);
    }
}

TEST(PathTexts, IsValidFilename)
{
    // Blanks are accepted inside a name but not at its start, and a tab or line break at the end
    // is refused too. The empty name, a leading dot and a percent sign are also invalid, as are
    // both separators.
    const std::pair<std::wstring, bool> cases[] = {
        {L"report.pdf", true},
        {L"name with blanks", true},
        {L"", false},
        {L".hidden", false},
        {L"100%", false},
        {L" leading", false},
        {L"trailing\t", false},
        {L"line\n", false},
        {L"a/b", false},
        {L"a\\b", false},
        {L"a:b", false},
        {L"a?b", false},
        {L"a*b", false},
        {L"a|b", false},
        {L"a\"b", false},
        {L"a<b", false},
        {L"a>b", false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(CUtils::IsValidFilename(name), valid) << CUtils::WstringToStringUTF8(name);
}

TEST(PathTexts, RemoveDirectoryNotSupportedCharsReplacesEightCharacters)
{
    EXPECT_EQ(CUtils::RemoveDirectoryNotSupportedChars(L"a:b"), L"a_b");
    // The doubled backslash is one character, so eight go in and eight underscores come out: each
    // is replaced singly and the length stays the same.
    EXPECT_EQ(CUtils::RemoveDirectoryNotSupportedChars(L"*/:<>?\\|"), L"________");
    // Quotes and percent signs pass through here although IsValidFilename refuses both, so a
    // cleaned text is not necessarily a valid file name.
    EXPECT_EQ(CUtils::RemoveDirectoryNotSupportedChars(L"say \"hi\" 100%"), L"say \"hi\" 100%");
}

TEST(PathTexts, SeparatorsAndPlatformForm)
{
    EXPECT_EQ(CUtils::GetPathSeparator(), "/");
    EXPECT_EQ(CUtils::GetPathSeparatorW(), L"/");
    EXPECT_EQ(CUtils::GetPathSeparatorsW(), L"\\/");
    EXPECT_TRUE(CUtils::IsPathSeparator('/'));
    EXPECT_TRUE(CUtils::IsPathSeparator('\\'));
    EXPECT_FALSE(CUtils::IsPathSeparator(':'));
    EXPECT_EQ(CUtils::GetCorrectPlatformPath(std::wstring(L"a\\b/c\\")), L"a/b/c/");
    EXPECT_EQ(CUtils::GetCorrectPlatformPath(std::string("a\\b/c")), "a/b/c");
    // Only the separators change; the drive letter stays, and the result is not turned into an
    // absolute path.
    EXPECT_EQ(CUtils::ToSystemPath(L"C:\\x\\y"), L"C:/x/y");
    EXPECT_EQ(CUtils::GetKXPlatform(), L"linux");
}

TEST(PathTexts, RealPathMakesPathsAbsoluteAndResolvesDots)
{
    const std::wstring current = CUtils::GetCurrentDirPath();
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(current, CUtils::StringUTF8ToWstring(buffer));

    struct Case {
        std::wstring path, expected;
    };
    // Backslashes count as separators before the dots are resolved. In the third row "/a/b" is
    // used up by two steps upward, and the third stays at the root, which gives "/etc". The last
    // two rows are relative and are resolved against the current folder read above.
    const Case cases[] = {
        {L"/a/b/../c", L"/a/c"},
        {L"/a/./b//c", L"/a/b/c"},
        {L"/a\\b\\..\\..\\..\\etc", L"/etc"},
        {L"x/./y", current + L"/x/y"},
        {L"..\\up", std::filesystem::path(CUtils::WstringToStringUTF8(current)).parent_path().wstring() + L"/up"},
    };
    for (const Case& c : cases) {
        std::wstring path = c.path;
        EXPECT_TRUE(CUtils::RealPath(path));
        EXPECT_EQ(path, c.expected) << CUtils::WstringToStringUTF8(c.path);
    }
    std::wstring empty;
    EXPECT_FALSE(CUtils::RealPath(empty));
    EXPECT_TRUE(empty.empty());
}

TEST_F(ModuleFileTest, FallsBackToTheLibrarysOwnFileAndFollowsTheStoredPath)
{
    EXPECT_EQ(CUtils::GetModuleFilePath(), CUtils::StringUTF8ToWstring(Platform::OwnModuleFile()));

    CUtils::SetModuleFilePath(L"D:\\x\\AddOn.apx");
    EXPECT_EQ(CUtils::GetModuleFilePath(), L"D:\\x\\AddOn.apx");
    EXPECT_EQ(CUtils::GetModuleDirPath(), L"D:\\x");

    CUtils::SetModuleFilePath(L"/opt/host/AddOn.apx");
    EXPECT_EQ(CUtils::GetModuleDirPath(), L"/opt/host");

    // With no separator the folder is the whole text, unlike GetBasePath, which gives an empty
    // base for a bare name. The folder also comes without the trailing separator that GetBasePath
    // keeps.
    CUtils::SetModuleFilePath(L"AddOn.apx");
    EXPECT_EQ(CUtils::GetModuleDirPath(), L"AddOn.apx");
}

TEST_F(ModuleFileTest, ModuleIdNamesTheHostFromTheModuleFolder)
{
    struct Case {
        std::wstring folder, id, idWithVersion;
    };
    // The version is the number that belongs to the matched name: where one folder path names two
    // hosts, the result takes 22 along with the chosen name, not the 2020 of the other. Without a
    // number both forms are equal, and a folder that matches no host gives the library's own id.
    const Case cases[] = {
        {L"/opt/Hosts/ARCHICAD 21/Add-Ons/Tools", L"ArchiCAD", L"ArchiCAD21"},
        {L"C:\\Hosts\\ARCHICAD 21\\Add-Ons\\Tools", L"ArchiCAD", L"ArchiCAD21"},
        {L"/x/Allplan 2020/ArchiCAD 22", L"ArchiCAD", L"ArchiCAD22"},
        {L"/x/Allplan 2020/plugins", L"Allplan", L"Allplan2020"},
        {L"/x/SketchUp 2021/Plugins", L"SketchUp", L"SketchUp2021"},
        {L"/opt/acad2020/plugins", L"AutoCAD", L"AutoCAD2020"},
        {L"/x/y/acad", L"AutoCAD", L"AutoCAD"},
        {L"/x/ZWCAD 2021/a", L"ZWCAD", L"ZWCAD2021"},
        {L"/x/GstarCAD 2019/plugins", L"gscad", L"gscad2019"},
        {L"/home/u/fabric/addons", L"bricscad", L"bricscad"},
        {L"/srv/fabric2020/x", L"bricscad", L"bricscad2020"},
        {L"/Library/Tools.bundle 2020/Contents", L"Revit", L"Revit2020"},
        {L"/x/Revit 2021/addins", L"Revit", L"Revit2021"},
        {L"/x/nothing/here", L"KorvexTools", L"KorvexTools"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CUtils::WstringToStringUTF8(c.folder));
        CUtils::SetModuleFilePath(c.folder + L"/Korvex.apx");
        EXPECT_EQ(CUtils::GetModuleId(false), c.id);
        EXPECT_EQ(CUtils::GetModuleId(true), c.idWithVersion);
    }
}

TEST(SpecialFolders, FollowThePlantedDataRoot)
{
    TempDir root("korvex-root");
    // The trailing slash is deliberate: the expected root below has none, so it must be removed
    // before the subfolders are appended.
    ScopedEnvironment planted("KORVEX_PROGRAMDATA", root.Path().string() + "/");
    const std::wstring wideRoot = CUtils::StringUTF8ToWstring(root.Path().string());

    EXPECT_EQ(CUtils::GetSystemProgramDataPath(), wideRoot);
    EXPECT_EQ(CUtils::GetProgramDataKorvexPath(), wideRoot + L"/Korvex");
    EXPECT_EQ(CUtils::GetKxSystemDirPath(), wideRoot + L"/Korvex/");
    // This instance's own folder inside the shared one.
    const std::wstring temp = CUtils::GetTempPathKX();
    const std::wstring shared = wideRoot + L"/Korvex/Temp/";
    // The search from position 0 is a prefix test. It has to stop the test on failure, since
    // substr would throw if the path were shorter than the shared folder.
    ASSERT_EQ(temp.rfind(shared, 0), 0u);
    const std::wstring own = temp.substr(shared.size());
    EXPECT_FALSE(own.empty());
    // The first slash must also be the last character, so exactly one folder level was added: in
    // "4242-0000dead/" it is at 13 of 14 characters. The check for an empty text is needed beside
    // it, because there both sides would wrap to the same largest value and compare equal.
    EXPECT_EQ(own.find(L'/'), own.size() - 1);
    EXPECT_TRUE(std::filesystem::is_directory(CUtils::WstringToStringUTF8(temp)));
    EXPECT_EQ(CUtils::GetTempPathKX(), temp);
}

TEST(SpecialFolders, TempPathIsReturnedEvenWhenItCannotBeCreated)
{
    TempDir root("korvex-root");
    // A plain file under this name makes it impossible to create any folder below it. The path
    // returned then ends at the shared folder, without the instance's own part.
    korvex::test::WriteFile(root / "Korvex", "a file where the maker's folder belongs");
    ScopedEnvironment planted("KORVEX_PROGRAMDATA", root.Path().string());
    auto ui = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface installed(ui);

    EXPECT_EQ(CUtils::GetTempPathKX(), CUtils::StringUTF8ToWstring(root.Path().string()) + L"/Korvex/Temp/");
    // The logger may report its own folder the same way; every box is about a folder.
    const auto boxes = ui->Messages();
    // The loop below would pass without checking anything if no box had been recorded.
    ASSERT_FALSE(boxes.empty());
    for (const auto& box : boxes)
        EXPECT_EQ(box.caption, L"Error while creating directory");
}

// Reporting the failure needs a folder that fails in the same way, so the main point is that the
// call returns at all instead of reporting its own reports without end.
TEST(SpecialFolders, TempPathFailureWithTheHeadlessProviderEnds)
{
    // The failure box, its log line and the logger's own folder all fail here.
    TempDir root("korvex-root");
    korvex::test::WriteFile(root / "Korvex", "a file where the maker's folder belongs");
    ScopedEnvironment planted("KORVEX_PROGRAMDATA", root.Path().string());
    Platform::ScopedUserInterface headless(std::make_shared<Platform::HeadlessUserInterface>());

    EXPECT_EQ(CUtils::GetTempPathKX(), CUtils::StringUTF8ToWstring(root.Path().string()) + L"/Korvex/Temp/");
}

TEST(SpecialFolders, ClearTempDirEmptiesTheTemporaryFolderAndKeepsIt)
{
    TempDir root("korvex-root");
    ScopedEnvironment planted("KORVEX_PROGRAMDATA", root.Path().string());
    // The call creates this instance's folder under the planted root, so it has to come after the
    // variable is set and before files are placed inside.
    const std::filesystem::path temp = CUtils::WstringToStringUTF8(CUtils::GetTempPathKX());
    const std::filesystem::path shared = root / "Korvex/Temp";
    std::filesystem::create_directories(temp / "sub/deeper");
    korvex::test::WriteFile(temp / "a.txt", "a");
    korvex::test::WriteFile(temp / "sub/deeper/b.txt", "b");
    // Left by an earlier run: loose in the shared folder, and an ended instance's folder.
    korvex::test::WriteFile(shared / "loose.txt", "l");
    std::filesystem::create_directories(shared / "4242-0000dead/ext_abcd");
    korvex::test::WriteFile(shared / "4242-0000dead/ext_abcd/c.txt", "c");

    CUtils::ClearTempDir();

    EXPECT_TRUE(std::filesystem::is_directory(temp));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    // Counts direct children only: the loose file and the ended instance's folder must both be
    // gone, which leaves one.
    const auto entries = std::distance(std::filesystem::directory_iterator(shared), {});
    EXPECT_EQ(entries, 1) << "only this instance's folder stays";
}

namespace {

// A base folder "Temp" with a sibling "Temp2", a file and links inside it: one to
// a file outside, one to a folder outside, one to a folder inside.
class CanonicalPaths : public ::testing::Test {
protected:
    CanonicalPaths()
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_root / "Temp" / "sub");
        fs::create_directories(m_root / "Temp2");
        fs::create_directories(m_root / "outside");
        korvex::test::WriteFile(m_root / "Temp" / "a.txt", "a");
        korvex::test::WriteFile(m_root / "secret.txt", "secret");
        fs::create_symlink(m_root / "secret.txt", m_root / "Temp" / "leak");
        fs::create_directory_symlink(m_root / "outside", m_root / "Temp" / "out");
        fs::create_directory_symlink(m_root / "Temp" / "sub", m_root / "Temp" / "deep");
    }
    std::wstring At(const std::string& relative) const { return CUtils::StringUTF8ToWstring((m_root / relative).string()); }

    // Initialised before the constructor body runs, although it is declared after it, so the tree
    // can be built there.
    TempDir m_root{"korvex-canonical"};
};

TEST_F(CanonicalPaths, EveryLinkIsResolvedUnlessTheLastOneIsKept)
{
    struct Case {
        const char* path;
        bool keepLastLink;
        const char* expected; // relative to the root; null: cannot be resolved
    };
    // Keeping the last link affects only the final component: "Temp/out/" stays the link and loses
    // its slash, while in "Temp/deep/.." the link is not last, so it is followed to "Temp/sub" and
    // the step upward gives "Temp". A missing target fails in both modes.
    const Case cases[] = {
        {"Temp/a.txt", false, "Temp/a.txt"},
        {"Temp/sub/../a.txt", false, "Temp/a.txt"},
        {"Temp/leak", false, "secret.txt"},
        {"Temp/leak", true, "Temp/leak"},
        {"Temp/out/", true, "Temp/out"},
        {"Temp/deep/../../secret.txt", false, "secret.txt"},
        {"Temp/deep/..", true, "Temp"},
        {"Temp/missing", false, nullptr},
        {"Temp/missing", true, nullptr},
    };
    for (const Case& c : cases) {
        std::wstring path = At(c.path);
        const std::wstring original = path;
        EXPECT_EQ(CUtils::CanonicalPath(path, c.keepLastLink), c.expected != nullptr) << c.path;
        // On failure the caller's path must be left exactly as it was passed in.
        EXPECT_EQ(path, c.expected ? At(c.expected) : original) << c.path;
    }
}

TEST_F(CanonicalPaths, APathIsInAFolderOnlyBelowItOrAsItself)
{
    // A shared prefix is not enough: "Temp2/x" begins with "Temp", but the next character is "2"
    // and not a separator. A trailing slash on the folder makes no difference, and an empty folder
    // does not even contain the empty path, although a folder otherwise contains itself.
    const std::wstring base = At("Temp");
    EXPECT_TRUE(CUtils::IsPathInFolder(base, base));
    EXPECT_TRUE(CUtils::IsPathInFolder(At("Temp/a.txt"), base));
    EXPECT_TRUE(CUtils::IsPathInFolder(At("Temp/a.txt"), base + L"/"));
    EXPECT_FALSE(CUtils::IsPathInFolder(At("Temp2/x"), base)) << "a sibling that shares the prefix";
    EXPECT_FALSE(CUtils::IsPathInFolder(At("Temp2"), base));
    EXPECT_FALSE(CUtils::IsPathInFolder(At("secret.txt"), base));
    EXPECT_FALSE(CUtils::IsPathInFolder(base, L"")) << "an empty folder contains nothing";
    EXPECT_FALSE(CUtils::IsPathInFolder(L"", L""));
}

} // namespace
