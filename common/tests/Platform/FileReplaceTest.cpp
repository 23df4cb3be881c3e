#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/FileReplace.h"
#include "support/TempDir.h"

using korvex::test::ReadFile;
using korvex::test::TempDir;
using korvex::test::WriteFile;

TEST(FileReplace, ReplacesAndCreatesKeepingPermissions)
{
    TempDir dir;
    const std::filesystem::path file = dir / "a.ini";
    int error = -1;
    ASSERT_TRUE(Platform::ReplaceFileContents(file.string(), "new\r\n", error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadFile(file), "new\r\n");

    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(Platform::ReplaceFileContents(file.string(), "second", error));
    EXPECT_EQ(ReadFile(file), "second");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(FileReplace, FailureKeepsTheOldFileAndLeavesNothingBehind)
{
    TempDir dir;
    int error = 0;
    EXPECT_FALSE(Platform::ReplaceFileContents((dir / "missing" / "a.ini").string(), "x", error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(Platform::ReplaceFileContents("", "x", error));
    EXPECT_EQ(error, ENOENT);

    // The target is a folder: the rename fails after the new content was written.
    const std::filesystem::path folder = dir / "taken";
    std::filesystem::create_directories(folder / "inside");
    EXPECT_FALSE(Platform::ReplaceFileContents(folder.string(), "x", error));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(FileReplace, UpdateLockExcludesOthersOnTheSameFolder)
{
    TempDir dir;
    const int other = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    {
        const Platform::FileUpdateLock lock((dir / "config.ini").string());
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    }
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
    // Nothing to lock: no folder, no path.
    const Platform::FileUpdateLock missing((dir / "missing" / "a.ini").string());
    const Platform::FileUpdateLock none("");
}
