/*
 * Checks that RealFolder turns different spellings of one folder into one path, against real
 * directories and a symlink made under the temporary directory and removed at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "Platform/RealFolder.h"

namespace fs = std::filesystem;

TEST(RealFolder, NamesOfOneFolderGiveOnePath)
{
    // The process id keeps test processes that run at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("korvex-real-folder-" + std::to_string(::getpid()));
    fs::create_directories(root / "folder");
    fs::create_directory_symlink(root / "folder", root / "link");
    // The temporary directory may itself lie behind a symlink, so the expected path is made
    // canonical too.
    const std::string real = fs::canonical(root / "folder").string();
    const std::string names[] = {(root / "folder").string(), (root / "folder").string() + "/",
        (root / "folder" / ".").string(), (root / "link").string(), (root / "link" / ".." / "folder").string(),
        (root / "folder" / "absent" / "..").string()};
    for (const std::string& name : names)
        EXPECT_EQ(Platform::RealFolder(name), real) << name;
    // A missing last part is kept after the resolved link.
    EXPECT_EQ(Platform::RealFolder((root / "link" / "absent").string()), real + "/absent");
    EXPECT_EQ(Platform::RealFolder("/"), "/");
    EXPECT_EQ(Platform::RealFolder(""), "");
    const fs::path current = fs::current_path();
    // A relative name resolves against the current directory, which is put back before the root is
    // deleted.
    fs::current_path(root);
    EXPECT_EQ(Platform::RealFolder("link"), real);
    fs::current_path(current);
    fs::remove_all(root);
}
