/*
 * Checks how instance folders under one shared folder are made, held and cleared, with an
 * exclusive flock on a folder as the sign that its instance still runs. The first test sets the
 * process's own folder beside a locked one, an unlocked one, a loose file and links, clears, then
 * drops the lock and clears again. The second removes the own folder and asks for it once more.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Platform/InstanceFolders.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// Another running instance: its folder, locked as the instance holds it while it
// runs (an open file description of its own, as another process would have).
class OtherInstance {
public:
    explicit OtherInstance(const fs::path& folder)
    {
        fs::create_directories(folder);
        WriteFile(folder / "download.zip", "kept");
        // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would
        // hold the lock beyond End().
        m_descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_EQ(::flock(m_descriptor, LOCK_EX | LOCK_NB), 0);
    }
    ~OtherInstance() { End(); }
    OtherInstance(const OtherInstance&) = delete;
    OtherInstance& operator=(const OtherInstance&) = delete;

    // As its process ends, however it ends: the lock goes with it.
    void End()
    {
        // Closing the last descriptor of the open file description releases its flock. The -1 set
        // afterwards lets the destructor call End() again after a test has already done so.
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }

private:
    int m_descriptor = -1;
};

TEST(InstanceFolders, EachInstanceClearsOnlyWhatNoRunningInstanceHolds)
{
    TempDir shared("korvex-instances");
    const fs::path own = Platform::OwnInstanceFolder(shared.Path().string());
    ASSERT_TRUE(fs::is_directory(own));
    EXPECT_EQ(own.parent_path(), shared.Path());
    // The mask keeps the set-id and sticky bits too, so the mode must be exactly 0700.
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    WriteFile(own / "mine.txt", "mine");
    OtherInstance running(shared / "4242-0000beef");
    // Named in the same form as the running instance's folder but locked by nobody, so the lock
    // decides and not the name. The nested folder shows that removal goes all the way down.
    fs::create_directories(shared / "4243-0000dead/ext_abcd");
    WriteFile(shared / "4243-0000dead/ext_abcd/left.svg", "left by an ended instance");
    WriteFile(shared / "outside.txt", "not to be touched");
    fs::create_symlink(shared / "outside.txt", shared / "link");
    // This link leads to the running instance's folder: following it while clearing would delete
    // download.zip, which is checked below.
    fs::create_directory_symlink(shared / "4242-0000beef", shared / "folder-link");

    Platform::RemoveEndedInstances(shared.Path().string());

    EXPECT_TRUE(fs::exists(own / "mine.txt"));
    EXPECT_TRUE(fs::exists(shared / "4242-0000beef/download.zip")) << "a running instance's files stay";
    EXPECT_FALSE(fs::exists(shared / "4243-0000dead")) << "an ended instance's folder goes";
    EXPECT_FALSE(fs::exists(shared / "outside.txt")) << "loose files go";
    // is_symlink looks at the link itself. exists would follow it, and with outside.txt gone it
    // would return false even if the link were still there.
    EXPECT_FALSE(fs::is_symlink(shared / "link"));
    EXPECT_FALSE(fs::is_symlink(shared / "folder-link")) << "links go and are not followed";

    running.End();
    Platform::RemoveEndedInstances(shared.Path().string());
    EXPECT_FALSE(fs::exists(shared / "4242-0000beef")) << "once it has ended, its folder goes too";
    EXPECT_TRUE(fs::exists(own / "mine.txt"));
}

TEST(InstanceFolders, TheOwnFolderIsMadeAgainWhenRemovedAndKeepsItsName)
{
    TempDir shared("korvex-instances");
    const std::string own = Platform::OwnInstanceFolder(shared.Path().string());
    // A lock held on the removed folder stays with the deleted inode, so the folder made anew
    // under the same name needs a lock of its own.
    fs::remove_all(own);
    EXPECT_EQ(Platform::OwnInstanceFolder(shared.Path().string()), own);
    ASSERT_TRUE(fs::is_directory(own));
    // Held again: nobody else can take its lock.
    const int descriptor = ::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    EXPECT_NE(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
    ::close(descriptor);
}

} // namespace
} // namespace korvex::test
