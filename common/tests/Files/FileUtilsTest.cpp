/*
 * Checks the file and folder helpers of CUtils against real files in a temporary folder. The
 * fixture gives a test its own folder and a scripted user interface, so an error box is recorded
 * instead of shown and can be compared. Tests lay out files with WriteFile, call CUtils with wide
 * paths, and look at the disk through std::filesystem or ReadFile. The groups cover copying,
 * creating and removing folders, renaming, temporary files, listing, reading and writing, the
 * lookup of installed programs, and devices or FIFOs in a file's place.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Library/utils.h"
#include "Platform/ScriptedUserInterface.h"
#include "support/FifoWait.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

using korvex::test::ReadFile;
using korvex::test::ScopedEnvironment;
using korvex::test::TempDir;
using korvex::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// A temporary folder to work in and a scripted user interface that records boxes.
class FileUtilsTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so m_ui exists when m_installed takes
    // it. They go in reverse, so the folder outlives the installed interface.
    FileUtilsTest() : m_ui(std::make_shared<Platform::ScriptedUserInterface>()), m_installed(m_ui) {}

    // Path and WPath name the same file, once for std::filesystem and the helpers of the tests,
    // once as the wide text that CUtils takes.
    fs::path Path(const std::string& name) const { return m_root / name; }
    std::wstring WPath(const std::string& name) const { return korvex::test::WidePath(m_root / name); }
    std::vector<Platform::MessageBoxRequest> Boxes() const { return m_ui->Messages(); }

    TempDir m_root{"korvex-files"};
    std::shared_ptr<Platform::ScriptedUserInterface> m_ui;
    Platform::ScopedUserInterface m_installed;
};

} // namespace

// ---- Tests, information, creating and deleting ---------------------------------------

TEST_F(FileUtilsTest, CreateFileCreatesOrTruncatesAndDeleteRemovesOnlyFiles)
{
    // An existing file is emptied, not refused; a missing folder in the path is not created and
    // makes the call fail.
    WriteFile(Path("existing.txt"), "content");
    EXPECT_TRUE(CUtils::CreateFileKX(WPath("new.txt")));
    EXPECT_TRUE(CUtils::CreateFileKX(WPath("existing.txt")));
    EXPECT_EQ(ReadFile(Path("existing.txt")), "");
    EXPECT_FALSE(CUtils::CreateFileKX(WPath("missing/new.txt")));

    EXPECT_TRUE(CUtils::FileExists(WPath("new.txt")));
    // FileExists also says yes to a folder; IsExistingDirectory is the call that tells the two
    // apart.
    EXPECT_TRUE(CUtils::FileExists(korvex::test::WidePath(m_root.Path())));
    EXPECT_TRUE(CUtils::IsExistingDirectory(korvex::test::WidePath(m_root.Path())));
    EXPECT_FALSE(CUtils::IsExistingDirectory(WPath("new.txt")));

    EXPECT_TRUE(CUtils::DeleteFileKX(WPath("new.txt")));
    EXPECT_FALSE(CUtils::FileExists(WPath("new.txt")));
    EXPECT_FALSE(CUtils::DeleteFileKX(WPath("new.txt")));
    fs::create_directory(Path("folder"));
    // Even an empty folder is refused, so DeleteFileKX cannot stand in for RemoveDirectoryKX.
    EXPECT_FALSE(CUtils::DeleteFileKX(WPath("folder")));
    EXPECT_TRUE(fs::is_directory(Path("folder")));
}

TEST_F(FileUtilsTest, FileInfoFillsTheEntryOrAnswersTheErrorNumber)
{
    WriteFile(Path("five.txt"), "12345");
    fs::create_directory(Path("folder"));
    // The word struct is needed: stat is also the name of a function, which hides the type.
    struct stat status {};
    ASSERT_EQ(stat(Path("five.txt").c_str(), &status), 0);

    DirEntry entry;
    EXPECT_EQ(CUtils::FileInfo(WPath("five.txt"), entry), 0);
    EXPECT_EQ(entry.name, L"five.txt");
    EXPECT_EQ(entry.size, 5);
    // Whole seconds here, while GetEntriesInDirectory fills the same field with milliseconds and
    // an offset, as the listing test shows. The two must not be compared with each other.
    EXPECT_EQ(entry.modified, status.st_mtim.tv_sec);
    EXPECT_EQ(entry.attributes, 0u);

    // The entry is used again, so the folder flag must replace what the file left there.
    EXPECT_EQ(CUtils::FileInfo(WPath("folder"), entry), 0);
    EXPECT_EQ(entry.attributes, DirEntry::AttributeDirectory);

    DirEntry untouched;
    untouched.name = L"keep";
    // A failure returns the errno value and leaves the entry as it was.
    EXPECT_EQ(CUtils::FileInfo(WPath("missing"), untouched), ENOENT);
    EXPECT_EQ(untouched.name, L"keep");
}

// ---- Copying ------------------------------------------------------------------------

TEST_F(FileUtilsTest, CopyFileCopiesContentAndTimeAndHonoursFailIfExists)
{
    WriteFile(Path("from.txt"), "source");
    // Two days back, so that equal times must come from copying the time and not from both files
    // being written just now.
    fs::last_write_time(Path("from.txt"), fs::file_time_type::clock::now() - std::chrono::hours(48));

    EXPECT_TRUE(CUtils::CopyFileKX(WPath("from.txt"), WPath("to.txt"), true));
    EXPECT_EQ(ReadFile(Path("to.txt")), "source");
    EXPECT_EQ(fs::last_write_time(Path("to.txt")), fs::last_write_time(Path("from.txt")));

    WriteFile(Path("to.txt"), "older");
    EXPECT_FALSE(CUtils::CopyFileKX(WPath("from.txt"), WPath("to.txt"), true));
    EXPECT_EQ(ReadFile(Path("to.txt")), "older");
    EXPECT_TRUE(CUtils::CopyFileKX(WPath("from.txt"), WPath("to.txt"), false));
    EXPECT_EQ(ReadFile(Path("to.txt")), "source");

    // A source that does not exist leaves no empty target behind.
    EXPECT_FALSE(CUtils::CopyFileKX(WPath("missing.txt"), WPath("other.txt"), false));
    EXPECT_FALSE(fs::exists(Path("other.txt")));
    EXPECT_FALSE(CUtils::CopyFileKX(WPath("from.txt"), WPath("missing/to.txt"), false));

    // Copying a file onto itself fails and leaves it intact; no scratch file stays.
    EXPECT_FALSE(CUtils::CopyFileKX(WPath("from.txt"), WPath("from.txt"), false));
    EXPECT_EQ(ReadFile(Path("from.txt")), "source");
    std::vector<std::wstring> files;
    CUtils::GetFilesInDirectory(files, korvex::test::WidePath(m_root.Path()));
    EXPECT_EQ(files, (std::vector<std::wstring>{WPath("from.txt"), WPath("to.txt")}));
}

TEST_F(FileUtilsTest, CopyFileToPathCreatesTheFolderAndLeavesTheFileItselfAlone)
{
    WriteFile(Path("file.txt"), "data");
    EXPECT_TRUE(CUtils::CopyFileToPath(WPath("file.txt"), WPath("new/folder")));
    EXPECT_EQ(ReadFile(Path("new/folder/file.txt")), "data");
    EXPECT_TRUE(CUtils::CopyFileToPath(WPath("file.txt"), WPath("new/folder/")));

    // Onto its own path, by the same text and by another text for the same file.
    EXPECT_TRUE(CUtils::CopyFileToPath(WPath("file.txt"), korvex::test::WidePath(m_root.Path())));
    // The added /./ makes the texts differ although the file is the same, so comparing paths as
    // text would not be enough. CopyFileToPath answers true here, where CopyFileKX answers false
    // for a file copied onto itself.
    EXPECT_TRUE(CUtils::CopyFileToPath(WPath("file.txt"), korvex::test::WidePath(m_root.Path()) + L"/./"));
    EXPECT_EQ(ReadFile(Path("file.txt")), "data");
}

TEST_F(FileUtilsTest, CopyFilesToPathSkipsTakenNamesWithoutOverwrite)
{
    WriteFile(Path("src/a.txt"), "new a");
    WriteFile(Path("src/b.txt"), "new b");
    WriteFile(Path("dst/b.txt"), "old b");
    std::vector<std::wstring> files{WPath("src/a.txt"), WPath("src/b.txt")};

    // The taken name b.txt makes the result false, yet a.txt is copied: false does not mean that
    // nothing was done.
    EXPECT_FALSE(CUtils::CopyFilesToPath(files, WPath("dst"), false));
    EXPECT_EQ(ReadFile(Path("dst/a.txt")), "new a");
    EXPECT_EQ(ReadFile(Path("dst/b.txt")), "old b");

    EXPECT_TRUE(CUtils::CopyFilesToPath(files, WPath("dst"), true));
    EXPECT_EQ(ReadFile(Path("dst/b.txt")), "new b");
}

TEST_F(FileUtilsTest, CopyDirectoryNonRecursiveCopiesOnlyTheFiles)
{
    WriteFile(Path("src/a.txt"), "a");
    WriteFile(Path("src/sub/b.txt"), "b");
    // The subfolder is left out without affecting the result, and the missing target folder is
    // created.
    EXPECT_TRUE(CUtils::CopyDirectoryNonRecursive(WPath("src"), WPath("dst"), false));
    EXPECT_EQ(ReadFile(Path("dst/a.txt")), "a");
    EXPECT_FALSE(fs::exists(Path("dst/sub")));
}

// ---- Creating folders -----------------------------------------------------------------

TEST_F(FileUtilsTest, CreateDirectoriesCreatesEveryMissingParent)
{
    // An empty path fails quietly; the last check of this test finds no box.
    EXPECT_FALSE(CUtils::CreateDirectories(L"", false));

    EXPECT_TRUE(CUtils::CreateDirectories(WPath("a/b/c"), false));
    EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
    EXPECT_TRUE(CUtils::CreateDirectories(WPath("a/b/c"), false));

    // true says that the last part is a file name, so the folders end at d/e and file.txt is not
    // made.
    EXPECT_TRUE(CUtils::CreateDirectories(WPath("d/e/file.txt"), true));
    EXPECT_TRUE(fs::is_directory(Path("d/e")));
    EXPECT_FALSE(fs::exists(Path("d/e/file.txt")));

    // Backslashes count as separators too, and one at the end adds no part.
    EXPECT_TRUE(CUtils::CreateDirectories(korvex::test::WidePath(m_root.Path()) + L"\\f\\g\\", false));
    EXPECT_TRUE(fs::is_directory(Path("f/g")));

    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FileUtilsTest, CreateDirectoriesWithAFileNameAloneCreatesNothing)
{
    const fs::path previous = fs::current_path();
    // A bare name is relative, so the working folder is moved into the temporary one for the call.
    // It belongs to the whole process and is set back at once, before other tests can depend on
    // it.
    fs::current_path(m_root.Path());
    EXPECT_TRUE(CUtils::CreateDirectories(L"file.txt", true));
    fs::current_path(previous);
    EXPECT_FALSE(fs::exists(Path("file.txt")));
}

TEST_F(FileUtilsTest, CreateDirectoriesReportsAFolderThatCannotBeCreated)
{
    WriteFile(Path("blocker"), "a file");
    // A file stands where the first folder should be. Creation stops there, so there is one box
    // although two folders are missing.
    EXPECT_FALSE(CUtils::CreateDirectories(WPath("blocker/sub/deeper"), false));
    EXPECT_FALSE(fs::exists(Path("blocker/sub")));

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].caption, L"Error while creating directory");
    // rfind with position 0 matches at the start alone, which makes it a test for the prefix. The
    // reason after it is not compared, just required to be there.
    EXPECT_EQ(boxes[0].text.rfind(L"Directory creation problem: ", 0), 0u);
    EXPECT_GT(boxes[0].text.size(), std::wstring(L"Directory creation problem: ").size());
    EXPECT_EQ(boxes[0].icons, unsigned(Platform::DialogIconWarning));
    EXPECT_EQ(boxes[0].buttons, Platform::DialogButtons::Ok);
}

// ---- Removing folders -----------------------------------------------------------------

class RemoveDirectoryTest : public FileUtilsTest {
protected:
    // One file on each of three levels, so that a test can tell how deep a removal went.
    void SetUp() override
    {
        WriteFile(Path("tree/a.txt"), "a");
        WriteFile(Path("tree/sub/b.txt"), "b");
        WriteFile(Path("tree/sub/deeper/c.txt"), "c");
    }
};

TEST_F(RemoveDirectoryTest, RemovesTheWholeTree)
{
    // After the path come three switches: delete files, go into subfolders, keep the folder
    // itself.
    EXPECT_TRUE(CUtils::RemoveDirectoryKX(WPath("tree"), true, true, false));
    EXPECT_FALSE(fs::exists(Path("tree")));
    // A folder that is already gone counts as removed.
    EXPECT_TRUE(CUtils::RemoveDirectoryKX(WPath("tree"), true, true, false));
}

TEST_F(RemoveDirectoryTest, KeepFolderEmptiesButKeepsTheFolder)
{
    EXPECT_TRUE(CUtils::RemoveDirectoryKX(WPath("tree/"), true, true, true));
    EXPECT_TRUE(fs::is_directory(Path("tree")));
    EXPECT_TRUE(fs::is_empty(Path("tree")));
}

TEST_F(RemoveDirectoryTest, WithoutDeleteFilesOnlyAnEmptyFolderGoes)
{
    // With files protected the tree cannot go, and the answer is false; an empty folder goes even
    // with all three switches off.
    EXPECT_FALSE(CUtils::RemoveDirectoryKX(WPath("tree"), false, true, false));
    EXPECT_TRUE(fs::exists(Path("tree/a.txt")));
    fs::create_directory(Path("empty"));
    EXPECT_TRUE(CUtils::RemoveDirectoryKX(WPath("empty"), false, false, false));
    EXPECT_FALSE(fs::exists(Path("empty")));
}

TEST_F(RemoveDirectoryTest, WithoutRecursionSubfoldersStayAndTheResultSaysSo)
{
    // a.txt is gone although the answer is false: a failed removal can leave the folder partly
    // emptied.
    EXPECT_FALSE(CUtils::RemoveDirectoryKX(WPath("tree"), true, false, false));
    EXPECT_FALSE(fs::exists(Path("tree/a.txt")));
    EXPECT_TRUE(fs::exists(Path("tree/sub/b.txt")));
}

TEST_F(RemoveDirectoryTest, NamesWithALeadingDotStayAndTheResultSaysSo)
{
    WriteFile(Path("tree/sub/.keep"), "");
    // The dot file holds sub, and so tree, in place, while a.txt and deeper still go.
    EXPECT_FALSE(CUtils::RemoveDirectoryKX(WPath("tree"), true, true, false));
    EXPECT_TRUE(fs::exists(Path("tree/sub/.keep")));
    EXPECT_FALSE(fs::exists(Path("tree/a.txt")));
    EXPECT_FALSE(fs::exists(Path("tree/sub/deeper")));

    // With the folder kept, a dot file in it is nothing that should have gone.
    WriteFile(Path("kept/.keep"), "");
    WriteFile(Path("kept/x.txt"), "");
    EXPECT_TRUE(CUtils::RemoveDirectoryKX(WPath("kept"), true, true, true));
    EXPECT_TRUE(fs::exists(Path("kept/.keep")));
    EXPECT_FALSE(fs::exists(Path("kept/x.txt")));
}

TEST_F(RemoveDirectoryTest, NeverFollowsALinkOutOfTheTree)
{
    WriteFile(Path("outside/precious.txt"), "keep me");
    // One link to a folder and one to a file lead out of the tree. Both must be removed as links;
    // following the first would delete precious.txt.
    fs::create_directory_symlink(Path("outside"), Path("tree/sub/link-to-folder"));
    fs::create_symlink(Path("outside/precious.txt"), Path("tree/link-to-file"));

    EXPECT_TRUE(CUtils::RemoveDirectoryKX(WPath("tree"), true, true, false));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("tree"))));
    EXPECT_EQ(ReadFile(Path("outside/precious.txt")), "keep me");
}

TEST_F(RemoveDirectoryTest, ALinkNamedAsTheFolderIsRemovedItself)
{
    WriteFile(Path("outside/precious.txt"), "keep me");
    fs::create_directory_symlink(Path("outside"), Path("link"));

    EXPECT_TRUE(CUtils::RemoveDirectoryKX(WPath("link"), true, true, false));
    // symlink_status looks at the name itself and not at its target, so a link left behind would
    // be seen even if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("link"))));
    EXPECT_EQ(ReadFile(Path("outside/precious.txt")), "keep me");
}

TEST_F(RemoveDirectoryTest, RefusesShortPathsTheRootTopLevelFoldersAndTheHomeFolder)
{
    TempDir home("korvex-home");
    WriteFile(home / "precious.txt", "keep me");
    // HOME points to a temporary folder, so the refusal can be tested without the user's real home
    // folder being at stake.
    ScopedEnvironment homeVariable("HOME", home.Path().string());
    fs::create_directory_symlink(home.Path(), Path("tree/link-to-home"));

    // Paths are judged by where they lead: /usr/../tmp is /tmp, and the link with a slash at the
    // end is the home folder. Without such a slash a link to a folder is taken as itself and
    // removed, as the test above shows.
    const std::wstring refused[] = {
        L"", L"C:\\", L"abc", L"/", L"/tmp", L"/tmp/", L"/usr/../tmp", korvex::test::WidePath(home.Path()), korvex::test::WidePath(home.Path()) + L"/",
        WPath("tree/link-to-home/"),
    };
    for (const std::wstring& path : refused) {
        SCOPED_TRACE(CUtils::WstringToStringUTF8(path));
        // Clears the box of the previous path, since each refusal has to show exactly one.
        m_ui->Clear();
        EXPECT_FALSE(CUtils::RemoveDirectoryKX(path, true, true, false));
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, L"Alert");
        EXPECT_EQ(boxes[0].text, L"ERROR: RemoveDirectoryKX tried to delete the directory " + path + L".\n Aborted.");
        EXPECT_EQ(boxes[0].icons, unsigned(Platform::DialogIconWarning));
    }
    EXPECT_EQ(ReadFile(home / "precious.txt"), "keep me");
    EXPECT_TRUE(fs::exists(Path("tree/a.txt")));
}

// ---- Renaming -------------------------------------------------------------------------

TEST_F(FileUtilsTest, RenameMovesFilesAndFolders)
{
    WriteFile(Path("a.txt"), "a");
    EXPECT_TRUE(CUtils::RenameFileKX(WPath("a.txt"), WPath("b.txt"), false));
    EXPECT_EQ(ReadFile(Path("b.txt")), "a");
    EXPECT_FALSE(fs::exists(Path("a.txt")));

    WriteFile(Path("folder/inner.txt"), "inner");
    EXPECT_TRUE(CUtils::RenameFileKX(WPath("folder"), WPath("moved"), false));
    EXPECT_EQ(ReadFile(Path("moved/inner.txt")), "inner");

    // Replacing does not help when the source or the target folder is missing, and a failed rename
    // leaves the source in place.
    EXPECT_FALSE(CUtils::RenameFileKX(WPath("missing"), WPath("other"), true));
    EXPECT_FALSE(CUtils::RenameFileKX(WPath("b.txt"), WPath("missing/b.txt"), true));
    EXPECT_TRUE(fs::exists(Path("b.txt")));
}

TEST_F(FileUtilsTest, RenameOntoAnExistingFileNeedsReplace)
{
    WriteFile(Path("from.txt"), "from");
    WriteFile(Path("to.txt"), "to");
    EXPECT_FALSE(CUtils::RenameFileKX(WPath("from.txt"), WPath("to.txt"), false));
    EXPECT_EQ(ReadFile(Path("from.txt")), "from");
    EXPECT_EQ(ReadFile(Path("to.txt")), "to");

    EXPECT_TRUE(CUtils::RenameFileKX(WPath("from.txt"), WPath("to.txt"), true));
    EXPECT_EQ(ReadFile(Path("to.txt")), "from");
    EXPECT_FALSE(fs::exists(Path("from.txt")));
}

TEST_F(FileUtilsTest, RenameOntoAnExistingFolderReplacesItWithItsContent)
{
    WriteFile(Path("new/x.txt"), "new");
    WriteFile(Path("old/y.txt"), "old");
    WriteFile(Path("old/sub/z.txt"), "old");
    WriteFile(Path("outside/precious.txt"), "keep me");
    fs::create_directory_symlink(Path("outside"), Path("old/sub/link"));

    EXPECT_FALSE(CUtils::RenameFileKX(WPath("new"), WPath("old"), false));
    EXPECT_TRUE(fs::exists(Path("old/y.txt")));

    // The old folder is exchanged, not merged: x.txt arrives and y.txt is gone. Clearing it must
    // not follow the link in old/sub, or precious.txt would be lost.
    EXPECT_TRUE(CUtils::RenameFileKX(WPath("new"), WPath("old"), true));
    EXPECT_EQ(ReadFile(Path("old/x.txt")), "new");
    EXPECT_FALSE(fs::exists(Path("old/y.txt")));
    EXPECT_FALSE(fs::exists(Path("new")));
    EXPECT_EQ(ReadFile(Path("outside/precious.txt")), "keep me");
}

TEST_F(FileUtilsTest, RenameOntoALinkReplacesTheLinkNotWhatItPointsTo)
{
    WriteFile(Path("from.txt"), "from");
    WriteFile(Path("outside/precious.txt"), "keep me");
    fs::create_directory_symlink(Path("outside"), Path("link"));

    // The link counts as an existing target by itself. With replace, its name becomes an ordinary
    // file, and the folder it pointed to keeps its content.
    EXPECT_FALSE(CUtils::RenameFileKX(WPath("from.txt"), WPath("link"), false));
    EXPECT_TRUE(CUtils::RenameFileKX(WPath("from.txt"), WPath("link"), true));
    EXPECT_EQ(ReadFile(Path("link")), "from");
    EXPECT_EQ(ReadFile(Path("outside/precious.txt")), "keep me");
}

// ---- Temporary files ------------------------------------------------------------------

TEST_F(FileUtilsTest, CreateTempFileMakesAFreshPrivateFileInTheTemporaryFolder)
{
    ScopedEnvironment planted("KORVEX_PROGRAMDATA", m_root.Path().string());
    const std::wstring temp = CUtils::GetTempPathKX();

    const std::wstring first = CUtils::CreateTempFileKX(L"report.pdf");
    // Both kinds of separator end the folder part, and the name after the last one is kept.
    const std::wstring second = CUtils::CreateTempFileKX(L"some\\folder/report.pdf");
    for (const std::wstring& path : {first, second}) {
        SCOPED_TRACE(CUtils::WstringToStringUTF8(path));
        ASSERT_EQ(path.rfind(temp, 0), 0u);
        const std::wstring name = path.substr(temp.size());
        // Behind the temporary path, which already ends in its separator, come 16 letters or
        // digits and then the name: 16 + 10 = 26 characters for report.pdf.
        ASSERT_EQ(name.size(), 16 + std::wstring(L"report.pdf").size());
        EXPECT_EQ(name.substr(16), L"report.pdf");
        for (wchar_t c : name.substr(0, 16))
            EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'));
        struct stat status {};
        ASSERT_EQ(stat(CUtils::WstringToStringUTF8(path).c_str(), &status), 0);
        EXPECT_EQ(status.st_size, 0);
        // The mask cuts off the file type bits; what is left lets the owner read and write and
        // gives nobody else access.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    EXPECT_NE(first, second);

    // Two dots inside the name itself are refused with an empty text, even though a..b leads to no
    // other folder.
    EXPECT_EQ(CUtils::CreateTempFileKX(L"a..b"), L"");
    // The folder part goes first, so climbing out is impossible.
    const std::wstring climbed = CUtils::CreateTempFileKX(L"../../escape");
    EXPECT_EQ(climbed.rfind(temp, 0), 0u);
    // escape has 6 characters, so nothing of the dots in front of it is left.
    EXPECT_EQ(climbed.size(), temp.size() + 16 + 6);
}

// ---- Listing, searching and sorting -----------------------------------------------------

class ListingTest : public FileUtilsTest {
protected:
    // b.txt is written before a.txt, and names with a leading dot exist both as file and as
    // folder, so the tests can see the order and the filter of a listing.
    void SetUp() override
    {
        WriteFile(Path("list/b.txt"), "bb");
        WriteFile(Path("list/a.txt"), "a");
        WriteFile(Path("list/.gitignore"), "*");
        WriteFile(Path("list/sub/inner.txt"), "");
        WriteFile(Path("list/.hidden/inner.txt"), "");
    }
    std::wstring Folder() const { return WPath("list"); }
};

TEST_F(ListingTest, FilesAreSortedWithoutFoldersAndDotNames)
{
    // The vector is not cleared: the new paths join ~earlier and the whole is sorted, with ~
    // behind the / that the paths begin with.
    std::vector<std::wstring> files{L"~earlier"};
    CUtils::GetFilesInDirectory(files, Folder());
    EXPECT_EQ(files, (std::vector<std::wstring>{Folder() + L"/a.txt", Folder() + L"/b.txt", L"~earlier"}));

    std::vector<std::wstring> none;
    CUtils::GetFilesInDirectory(none, WPath("missing"));
    EXPECT_TRUE(none.empty());
}

TEST_F(ListingTest, FilesSortInUtf16Order)
{
    // U+1F600 is a surrogate pair in UTF-16 and so sorts before U+E000.
    const std::string privateUse = "\xEE\x80\x80.txt";
    // Its first UTF-16 unit is 0xD83D, below 0xE000. Comparing whole code points, as a 32-bit
    // wchar_t would do by itself, gives the opposite order.
    const std::string emoji = "\xF0\x9F\x98\x80.txt";
    WriteFile(Path("utf16/" + privateUse), "");
    WriteFile(Path("utf16/" + emoji), "");
    std::vector<std::wstring> files;
    CUtils::GetFilesInDirectory(files, WPath("utf16"));
    EXPECT_EQ(files, (std::vector<std::wstring>{WPath("utf16/" + emoji), WPath("utf16/" + privateUse)}));
}

TEST_F(ListingTest, EntriesKeepDotFilesButNotDotFolders)
{
    std::vector<DirEntry> entries;
    CUtils::GetEntriesInDirectory(entries, Folder());
    // The order of the entries is not checked, so they are looked up by name. Four remain:
    // .gitignore, a.txt, b.txt and sub, with .hidden left out.
    std::map<std::wstring, DirEntry> byName;
    for (const DirEntry& entry : entries)
        byName[entry.name] = entry;
    ASSERT_EQ(byName.size(), 4u);
    ASSERT_TRUE(byName.count(L".gitignore"));
    ASSERT_TRUE(byName.count(L"sub"));
    EXPECT_EQ(byName[L"b.txt"].size, 2);
    EXPECT_EQ(byName[L"b.txt"].attributes & DirEntry::AttributeDirectory, 0u);
    EXPECT_NE(byName[L"sub"].attributes & DirEntry::AttributeDirectory, 0u);

    struct stat status {};
    ASSERT_EQ(stat(Path("list/b.txt").c_str(), &status), 0);
    // Seconds times 1000 plus whole milliseconds from the nanoseconds, moved by a fixed offset; a
    // fraction of a millisecond is cut off.
    const long long expected =
        static_cast<long long>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000 + 11644473600000LL;
    EXPECT_EQ(byName[L"b.txt"].modified, expected);
}

TEST_F(ListingTest, SubdirectoriesSkipDotFolders)
{
    std::vector<std::wstring> folders;
    CUtils::GetSubdirectoriesInDirectory(folders, Folder());
    EXPECT_EQ(folders, std::vector<std::wstring>{Folder() + L"/sub"});
}

TEST_F(ListingTest, ListingsRefuseShortPaths)
{
    std::vector<DirEntry> entries;
    // Both paths are too short: the vectors stay empty and each call shows one box, in the order
    // of the calls.
    CUtils::GetEntriesInDirectory(entries, L"/");
    std::vector<std::wstring> folders;
    CUtils::GetSubdirectoriesInDirectory(folders, L"/tm");
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(folders.empty());

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, L"Alert");
    EXPECT_EQ(boxes[0].text, L"ERROR: GetSubdirectoriesInDirectory tried to obtain the directory /.\n Aborted.");
    EXPECT_EQ(boxes[1].text, L"ERROR: GetSubdirectoriesInDirectory tried to obtain the directory /tm.\n Aborted.");
    EXPECT_EQ(boxes[1].icons, unsigned(Platform::DialogIconWarning));
}

TEST(SortFileNamesByExtensions, GroupsByExtensionAndPutsNamesWithoutOneLast)
{
    // Extensions are compared with their case, so TXT comes before doc and doc before txt, and
    // a.TXT stays apart from b.txt. A dot with nothing behind it, as in d., counts as no
    // extension.
    std::vector<std::wstring> names{L"b.txt", L"a.TXT", L"c", L"a.doc", L"d."};
    CUtils::SortFileNamesByExtensions(names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.TXT", L"a.doc", L"b.txt", L"c", L"d."}));

    // A dot in a folder name is no extension.
    std::vector<std::wstring> paths{L"/home/u/.local/share/x/readme", L"/home/u/.local/share/x/plan.dxf",
        L"/home/u/.local/share/x/image.png", L"/home/u/.local/share/x/a.dxf"};
    // Inside one extension the paths themselves decide: a.dxf goes before plan.dxf. readme goes
    // last although .local in its folder holds a dot.
    CUtils::SortFileNamesByExtensions(paths);
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"/home/u/.local/share/x/a.dxf", L"/home/u/.local/share/x/plan.dxf",
                         L"/home/u/.local/share/x/image.png", L"/home/u/.local/share/x/readme"}));
}

TEST_F(FileUtilsTest, FileContainsStringSearchesLinesThenUtf16)
{
    WriteFile(Path("utf8.txt"), "first line\r\nsecond \xC4\x8D\xC3\xA1st\rthird\nlast");
    EXPECT_TRUE(CUtils::FileContainsString(WPath("utf8.txt"), L"second \u010D\u00E1st"));
    EXPECT_TRUE(CUtils::FileContainsString(WPath("utf8.txt"), L"last"));
    // The search goes line by line, so a text that spans a line break is not found.
    EXPECT_FALSE(CUtils::FileContainsString(WPath("utf8.txt"), L"line\nsecond"));
    EXPECT_FALSE(CUtils::FileContainsString(WPath("utf8.txt"), L"absent"));

    // The literal is split because A would otherwise be read as part of the hexadecimal escape,
    // and the length 8 is given because the bytes hold zeros.
    WriteFile(Path("utf16.txt"), std::string("\xFF\xFE" "A\0B\0C\0", 8));
    EXPECT_TRUE(CUtils::FileContainsString(WPath("utf16.txt"), L"BC"));

    EXPECT_TRUE(CUtils::FileContainsString(WPath("utf8.txt"), L""));
    // An empty text counts as found, even in a file that does not exist.
    EXPECT_TRUE(CUtils::FileContainsString(WPath("missing.txt"), L""));
    EXPECT_FALSE(CUtils::FileContainsString(WPath("missing.txt"), L"x"));
}

TEST_F(FileUtilsTest, FilesContainingStringKeepTheListingOrder)
{
    // Written out of order, so that the result shows the sorting: a.txt comes before c.txt, and
    // b.txt without the word is left out.
    WriteFile(Path("dir/c.txt"), "needle");
    WriteFile(Path("dir/a.txt"), "a needle");
    WriteFile(Path("dir/b.txt"), "hay");
    std::vector<std::wstring> files;
    CUtils::GetFilesInDirContainingString(WPath("dir"), L"needle", files);
    EXPECT_EQ(files, (std::vector<std::wstring>{WPath("dir") + L"/a.txt", WPath("dir") + L"/c.txt"}));
}

// ---- Reading text ---------------------------------------------------------------------------

TEST_F(FileUtilsTest, LoadFileToWStringReadsUtf8InTextMode)
{
    struct Case {
        std::string bytes;
        std::wstring text;
    };
    // CR LF becomes LF, but a CR alone stays. A byte order mark is kept as a character. Text ends
    // at the first byte that is not valid UTF-8, so good comes back without bad, and a sequence
    // cut off at the end is dropped.
    const Case cases[] = {
        {"a\r\nb\rc\n", L"a\nb\rc\n"},
        {"\xEF\xBB\xBFmark", L"\uFEFFmark"},
        {"\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", L"\u017Elu\u0165ou\u010Dk\u00FD"},
        {"smile \xF0\x9F\x98\x80!", L"smile \U0001F600!"},
        {"good\xFF" "bad", L"good"},
        {"cut \xE2\x82", L"cut "},
        {"", L""},
    };
    for (const Case& c : cases) {
        WriteFile(Path("text.txt"), c.bytes);
        EXPECT_EQ(CUtils::LoadFileToWString(WPath("text.txt")), c.text) << c.bytes;
    }
    // Same answer as for an empty file, so the caller cannot tell the two apart.
    EXPECT_EQ(CUtils::LoadFileToWString(WPath("missing.txt")), L"");

    WriteFile(Path("lines.txt"), "one\r\ntwo\r\n");
    std::wstringstream stream = CUtils::LoadFileToWStream(WPath("lines.txt"));
    std::wstring line;
    std::vector<std::wstring> lines;
    // getline splits at LF alone; the CR was already taken out when the file was loaded, or the
    // lines would end in it.
    while (std::getline(stream, line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"one", L"two"}));
}

TEST_F(FileUtilsTest, LoadUtf16DetectsTheByteOrderAndJoinsSurrogatePairs)
{
    struct Case {
        std::string bytes;
        std::wstring text;
    };
    // The mark sets the byte order, and without one the high byte comes first: 41 00 is read as
    // 0x4100. In the pairs, 0xD83D and 0xDE00 give 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. An
    // odd byte at the end is dropped.
    const Case cases[] = {
        {std::string("\xFF\xFE" "A\0\x3D\xD8\x00\xDE", 8), L"A\U0001F600"},
        {std::string("\xFE\xFF\0A\xD8\x3D\xDE\x00", 8), L"A\U0001F600"},
        {std::string("\0A\0B", 4), L"AB"},
        {std::string("A\0B\0", 4), L"\u4100\u4200"},
        {std::string("\0A\0", 3), L"A"},
    };
    for (const Case& c : cases) {
        WriteFile(Path("utf16.txt"), c.bytes);
        EXPECT_EQ(CUtils::LoadUTF16FileToWString(WPath("utf16.txt")), c.text);
    }
    EXPECT_EQ(CUtils::LoadUTF16FileToWString(WPath("missing.txt")), L"");
}

TEST_F(FileUtilsTest, LoadFileToWStringWithDetectionFallsBackToUtf16)
{
    std::locale locale;
    bool isUtf16 = true;

    // The byte 0xFF cannot occur in UTF-8, so this content is no UTF-8 text from its first byte
    // on.
    WriteFile(Path("utf16.txt"), std::string("\xFF\xFE" "O\0K\0\x3D\xD8\x00\xDE", 10));
    EXPECT_EQ(CUtils::LoadFileToWString(WPath("utf16.txt"), locale, isUtf16), L"OK\U0001F600");
    EXPECT_TRUE(isUtf16);

    WriteFile(Path("utf8.txt"), "plain\r\n");
    EXPECT_EQ(CUtils::LoadFileToWString(WPath("utf8.txt"), locale, isUtf16), L"plain\n");
    EXPECT_FALSE(isUtf16);

    // Set back to true so that the false below must come from the call, even for a file that does
    // not exist.
    isUtf16 = true;
    EXPECT_EQ(CUtils::LoadFileToWString(WPath("missing.txt"), locale, isUtf16), L"");
    EXPECT_FALSE(isUtf16);
}

// ---- Writing ----------------------------------------------------------------------------

TEST_F(FileUtilsTest, WriteStringToFileWritesUtf16LittleEndianOrUtf8WithoutMark)
{
    std::locale locale;
    WriteFile(Path("out.txt"), "previous longer content");
    CUtils::WriteStringToFile(WPath("out.txt"), L"A\u010D\U0001F600\n", locale, true);
    // Low byte first and no mark: U+010D becomes 0D 01 and the character above U+FFFF becomes the
    // pair 3D D8 00 DE. The line feed stays one unit, and nothing of the longer old content is
    // left.
    EXPECT_EQ(ReadFile(Path("out.txt")), std::string("A\0\x0D\x01\x3D\xD8\x00\xDE\n\0", 10));

    CUtils::WriteStringToFile(WPath("out.txt"), L"A\u010D\U0001F600\n", locale, false);
    EXPECT_EQ(ReadFile(Path("out.txt")), "A\xC4\x8D\xF0\x9F\x98\x80\n");

    // No result is looked at here; a missing folder shows in that neither it nor the file appears.
    CUtils::WriteStringToFile(WPath("missing/out.txt"), L"x", locale, false);
    EXPECT_FALSE(fs::exists(Path("missing")));
}

TEST_F(FileUtilsTest, AppendStringWritesLineFeedsAsCrLf)
{
    CUtils::AppendStringToFile(Path("narrow.log").string(), std::string("one\n"));
    CUtils::AppendStringToFile(Path("narrow.log").string(), std::string("two\r\nthree"));
    // A CR goes in front of each LF without a look at what precedes it, so CR LF in the text
    // becomes CR CR LF. Pass plain line feeds.
    EXPECT_EQ(ReadFile(Path("narrow.log")), "one\r\ntwo\r\r\nthree");

    EXPECT_TRUE(CUtils::AppendStringToFile(WPath("wide.log"), std::string("a\nb\n")));
    EXPECT_TRUE(CUtils::AppendStringToFile(WPath("wide.log"), std::string("c")));
    EXPECT_EQ(ReadFile(Path("wide.log")), "a\r\nb\r\nc");

    EXPECT_FALSE(CUtils::AppendStringToFile(WPath("missing/wide.log"), std::string("x")));
}

TEST_F(FileUtilsTest, WriteBytesWritesUnchangedAndReportsFailures)
{
    // Nine bytes with a zero, a lone LF and a byte that is not UTF-8, to show that nothing is
    // converted or cut short.
    const std::string bytes("line\n\0\r\n\xFF", 9);
    EXPECT_TRUE(CUtils::WriteBytesToFile(WPath("bytes.bin"), bytes, false));
    EXPECT_EQ(ReadFile(Path("bytes.bin")), bytes);
    EXPECT_TRUE(CUtils::WriteBytesToFile(WPath("bytes.bin"), "more", true));
    EXPECT_EQ(ReadFile(Path("bytes.bin")), bytes + "more");
    EXPECT_TRUE(CUtils::WriteBytesToFile(WPath("bytes.bin"), "new", false));
    EXPECT_EQ(ReadFile(Path("bytes.bin")), "new");
    EXPECT_TRUE(CUtils::WriteBytesToFile(WPath("appended.bin"), "created", true));
    EXPECT_EQ(ReadFile(Path("appended.bin")), "created");

    EXPECT_FALSE(CUtils::WriteBytesToFile(WPath("missing/bytes.bin"), bytes, false));
    // The device accepts the open and refuses the write.
    EXPECT_FALSE(CUtils::WriteBytesToFile(L"/dev/full", bytes, false));
}

TEST_F(FileUtilsTest, RewritingAFileNeverShowsAPartOfIt)
{
    const std::string old(200000, 'o');
    ASSERT_TRUE(CUtils::WriteBytesToFile(WPath("module.bin"), old, false));
    // A reader that opened the file before the rewrite reads the old content
    // whole: the new one arrives as another file, never in place.
    std::ifstream reader(Path("module.bin"), std::ios::binary);
    ASSERT_TRUE(CUtils::WriteBytesToFile(WPath("module.bin"), "new", false));
    // The bytes are fetched at this point, after the rewrite; a file shortened in place would give
    // something other than the old content.
    const std::string read((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, old);
    EXPECT_EQ(ReadFile(Path("module.bin")), "new");
    std::locale classic = std::locale::classic();
    // The text writer is held to the same rule: the count below includes whatever it might leave
    // beside the file.
    CUtils::WriteStringToFile(WPath("module.bin"), L"text", classic, false);
    EXPECT_EQ(ReadFile(Path("module.bin")), "text");
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_root.Path()), {}), 1);
}

// ---- Installed programs ---------------------------------------------------------------------

TEST_F(FileUtilsTest, FindInstalledProgramMatchesDisplayNamesExactlyInBothViews)
{
    ScopedEnvironment planted("KORVEX_PROGRAMDATA", m_root.Path().string());
    std::wstring location = L"unchanged";
    // There is no registry.ini yet: the answer is false and location is not touched. The file
    // written below is found by the next call, so a first miss is not kept.
    EXPECT_FALSE(CUtils::FindInstalledProgram(L"Thermiq", &location));
    EXPECT_EQ(location, L"unchanged");

    // Three programs, one of them under the Wow6432Node branch, with CR LF in the first section
    // and LF in the others. Two names begin alike to catch a match by prefix.
    WriteFile(Path("registry.ini"),
        "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1234}]\r\n"
        "DisplayName=Thermiq\r\n"
        "InstallLocation=/opt/thermiq\r\n"
        "[SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Old]\n"
        "DisplayName=Old Viewer 32\n"
        "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other]\n"
        "DisplayName=Thermiq Tools\n"
        "InstallLocation=/opt/other\n");

    EXPECT_TRUE(CUtils::FindInstalledProgram(L"Thermiq", &location));
    EXPECT_EQ(location, L"/opt/thermiq");
    EXPECT_TRUE(CUtils::FindInstalledProgram(L"Thermiq", nullptr));

    EXPECT_TRUE(CUtils::FindInstalledProgram(L"Old Viewer 32", &location));
    // The entry has no InstallLocation, so the path from the earlier call is replaced by an empty
    // text.
    EXPECT_EQ(location, L"");

    // Another case, a space at the end or a shortened name is no match.
    for (const std::wstring near : {L"thermiq", L"Thermiq ", L"Thermi", L"THERMIQ TOOLS"})
        EXPECT_FALSE(CUtils::FindInstalledProgram(near, nullptr)) << CUtils::WstringToStringUTF8(near);
}

// A FIFO in a file's place is a file that cannot be read, told at once: opening
// it would wait for its other end. Reads give nothing; writes to one that nobody
// reads fail; the FIFO stays as it was.
TEST_F(FileUtilsTest, AFifoInAFilesPlaceHoldsNoCall)
{
    const fs::path fifo = Path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::wstring path = WPath("pipe");
    std::locale locale;
    bool utf16 = false;
    const struct {
        const char* name;
        std::function<bool()> call; // true when the call answered as for a file it cannot use
    } cases[] = {
        {"LoadFileToWString", [&] { return CUtils::LoadFileToWString(path).empty(); }},
        {"LoadFileToWString with a locale", [&] { return CUtils::LoadFileToWString(path, locale, utf16).empty(); }},
        {"LoadUTF16FileToWString", [&] { return CUtils::LoadUTF16FileToWString(path).empty(); }},
        {"FileContainsString", [&] { return !CUtils::FileContainsString(path, L"x"); }},
        {"AppendStringToFile", [&] { return !CUtils::AppendStringToFile(path, std::string("x")); }},
        {"WriteBytesToFile, appending", [&] { return !CUtils::WriteBytesToFile(path, "x", true); }},
        {"WriteBytesToFile, replacing", [&] { return !CUtils::WriteBytesToFile(path, "x", false); }},
        {"CopyFileKX from it", [&] { return !CUtils::CopyFileKX(path, WPath("copy"), false); }},
    };
    for (const auto& c : cases) {
        // Starts as false, so a call that did not come back could not count as refused.
        bool refused = false;
        EXPECT_TRUE(korvex::test::EndsWithoutWaitingOnFifo(fifo, [&] { refused = c.call(); })) << c.name << " waited";
        EXPECT_TRUE(refused) << c.name;
        // A replacing writer could have moved an ordinary file over the FIFO; the type shows that
        // it did not.
        EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo) << c.name;
    }
    EXPECT_FALSE(fs::exists(Path("copy")));
}

// A device, or a FIFO that has a reader, in a file's place takes the bytes where
// it stands, as it always did: written there, never replaced by a file moved over
// it (a link to /dev/null stays a link to the device). Only a FIFO that nobody
// reads fails a write (above).
TEST_F(FileUtilsTest, WritesGoInPlaceIntoADeviceOrAFifoThatHasAReader)
{
    const fs::path link = Path("null-link");
    fs::create_symlink("/dev/null", link);
    const fs::path fifo = Path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::locale locale;
    using Writer = std::function<bool(const std::wstring&)>;
    // The expected bytes follow each writer's own rule: AppendStringToFile turns LF into CR LF,
    // while the others are given text without line ends and pass it unchanged.
    const struct {
        const char* name;
        Writer write; // the writer's answer; true for those that answer nothing
        std::string arrives;
    } cases[] = {
        {"AppendStringToFile", [](const std::wstring& path) { return CUtils::AppendStringToFile(path, std::string("a\n")); },
            "a\r\n"},
        {"AppendStringToFile, narrow path",
            [](const std::wstring& path) {
                CUtils::AppendStringToFile(CUtils::WstringToStringUTF8(path), std::string("b\n"));
                return true;
            },
            "b\r\n"},
        {"WriteBytesToFile, appending", [](const std::wstring& path) { return CUtils::WriteBytesToFile(path, "c", true); },
            "c"},
        {"WriteBytesToFile, replacing", [](const std::wstring& path) { return CUtils::WriteBytesToFile(path, "d", false); },
            "d"},
        {"WriteStringToFile",
            [&locale](const std::wstring& path) {
                CUtils::WriteStringToFile(path, L"e", locale, false);
                return true;
            },
            "e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.write(korvex::test::WidePath(link)));
        // is_symlink looks at the link and is_character_file follows it, so together they show
        // that the link is still a link and still leads to the device.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_character_file(link));
        // The reader has to be there before the write, since a FIFO without one refuses it. A new
        // reader for each case keeps the bytes of one writer from the next.
        korvex::test::FifoReader reader(fifo);
        bool written = false;
        EXPECT_TRUE(korvex::test::EndsWithoutWaitingOnFifo(fifo, [&] { written = c.write(WPath("pipe")); }));
        EXPECT_TRUE(written);
        EXPECT_EQ(reader.Take(), c.arrives);
        EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
    }
}
