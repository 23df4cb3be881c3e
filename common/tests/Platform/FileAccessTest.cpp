#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/FileAccess.h"
#include "support/TempDir.h"

using korvex::test::TempDir;
using korvex::test::WriteFile;

namespace {

TEST(FileAccess, ReadWholeFileReadsEveryByteOfAnySize)
{
    TempDir dir;
    std::string large;
    for (size_t i = 0; i < 300000; ++i)
        large += static_cast<char>(i * 7 % 251);
    const std::string withZeros("a\0b\0", 4);
    for (const std::string& content : {std::string(), std::string("x"), withZeros, large}) {
        WriteFile(dir / "file", content);
        std::string bytes = "left over";
        ASSERT_TRUE(Platform::ReadWholeFile((dir / "file").string(), bytes));
        EXPECT_EQ(bytes, content) << content.size();
    }
}

TEST(FileAccess, FailuresAreToldWithTheirErrorNumber)
{
    TempDir dir;
    std::string bytes = "left over";
    errno = 0;
    EXPECT_FALSE(Platform::ReadWholeFile((dir / "missing").string(), bytes));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(bytes.empty());
    // A folder opens but cannot be read.
    errno = 0;
    EXPECT_FALSE(Platform::ReadWholeFile(dir.Path().string(), bytes));
    EXPECT_EQ(errno, EISDIR);
}

TEST(FileAccess, OpenedDescriptorsAreNotInherited)
{
    TempDir dir;
    const int fd = Platform::OpenDescriptor((dir / "new").string(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);
    errno = 0;
    EXPECT_LT(Platform::OpenDescriptor((dir / "new").string(), O_WRONLY | O_CREAT | O_EXCL, 0600), 0);
    EXPECT_EQ(errno, EEXIST);
}

} // namespace

TEST(FileAccess, OpenRegularFileRefusesEverythingElseAtOnce)
{
    TempDir dir;
    WriteFile(dir / "file", "content");
    const int fd = Platform::OpenRegularFile((dir / "file").string());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads wait for the disk as usual";
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    char bytes[16] = {};
    EXPECT_EQ(read(fd, bytes, sizeof bytes), 7);
    close(fd);

    // A FIFO without a writer: opening it for reading would wait for one.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    const struct {
        std::string path;
        int error;
    } refused[] = {{(dir / "pipe").string(), EINVAL}, {dir.Path().string(), EISDIR}, {"/dev/null", EINVAL},
        {(dir / "missing").string(), ENOENT}};
    for (const auto& c : refused) {
        errno = 0;
        EXPECT_EQ(Platform::OpenRegularFile(c.path), -1) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
}
