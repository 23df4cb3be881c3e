#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "Platform/PrivateFiles.h"
#include "support/TempDir.h"

using korvex::test::TempDir;
using korvex::test::WriteFile;

namespace {

mode_t Mode(const std::filesystem::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// A folder made private is made with mode 0700 whatever the umask, and a folder
// of the user's that was open to others is closed; what is not a folder of the
// user's is refused and left as it is.
TEST(PrivateFiles, MakeFolderPrivateMakesOrClosesTheUsersFolder)
{
    TempDir dir;
    const mode_t umask = ::umask(0);
    EXPECT_EQ(Platform::MakeFolderPrivate((dir / "new").string()), "");
    ::umask(umask);
    EXPECT_EQ(Mode(dir / "new"), 0700u);

    std::filesystem::create_directory(dir / "open");
    ::chmod((dir / "open").c_str(), 0755);
    EXPECT_EQ(Platform::MakeFolderPrivate((dir / "open").string()), "");
    EXPECT_EQ(Mode(dir / "open"), 0700u);

    WriteFile(dir / "file", "x");
    ::chmod((dir / "file").c_str(), 0644);
    EXPECT_EQ(Platform::MakeFolderPrivate((dir / "file").string()), "is not a folder");
    EXPECT_EQ(Mode(dir / "file"), 0644u);
    std::filesystem::create_directory_symlink(dir / "open", dir / "link");
    ::chmod((dir / "open").c_str(), 0755);
    EXPECT_EQ(Platform::MakeFolderPrivate((dir / "link").string()), "is a link");
    EXPECT_EQ(Mode(dir / "open"), 0755u);
    EXPECT_EQ(Platform::MakeFolderPrivate((dir / "missing" / "deeper").string()).rfind("cannot be created: ", 0), 0u);
}
