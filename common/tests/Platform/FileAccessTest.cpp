#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/FileAccess.h"
#include "support/FifoWait.h"
#include "support/TempDir.h"

using korvex::test::EndsWithoutWaitingOnFifo;
using korvex::test::ReadFile;
using korvex::test::TempDir;
using korvex::test::WriteFile;
using Platform::FileRead;

namespace {

constexpr size_t NoBound = SIZE_MAX;
// More than the layer reads at once, so that the read takes several chunks.
constexpr size_t SeveralChunks = 300000;

std::string Pattern(size_t size)
{
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(i * 7 % 251);
    return bytes;
}

// A descriptor that reads as ready once the file was read from: a stop that the
// read itself raises, while the file is being read.
int RaisedByTheFirstRead(const std::string& path)
{
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    EXPECT_GE(inotify_add_watch(watch, path.c_str(), IN_ACCESS), 0);
    return watch;
}

TEST(FileAccess, ReadWholeFileReadsEveryByteOfAnySize)
{
    TempDir dir;
    const std::string withZeros("a\0b\0", 4);
    for (const std::string& content : {std::string(), std::string("x"), withZeros, Pattern(SeveralChunks)}) {
        WriteFile(dir / "file", content);
        std::string bytes = "left over";
        ASSERT_EQ(Platform::ReadWholeFile((dir / "file").string(), bytes, NoBound, -1), FileRead::Read);
        EXPECT_EQ(bytes, content) << content.size();
        // Exactly the bound is within it.
        ASSERT_EQ(Platform::ReadWholeFile((dir / "file").string(), bytes, content.size(), -1), FileRead::Read);
        EXPECT_EQ(bytes, content) << content.size();
    }
}

// What is not a regular file cannot be read, and is told at once: a FIFO would
// hold the read until a writer came, and a device may never end.
TEST(FileAccess, ReadWholeFileRefusesWhatIsNotARegularFileAtOnce)
{
    TempDir dir;
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteFile(dir / "closed", "secret");
    ASSERT_EQ(chmod((dir / "closed").c_str(), 0), 0);
    const bool root = geteuid() == 0;
    const struct {
        const char* name;
        std::string path;
        int error;
    } cases[] = {
        {"a FIFO without a writer", fifo, EINVAL},
        {"an endless device", "/dev/zero", EINVAL},
        {"a folder", dir.Path().string(), EISDIR},
        {"a missing file", (dir / "missing").string(), ENOENT},
        {"a file without read permission", (dir / "closed").string(), root ? 0 : EACCES},
    };
    for (const auto& c : cases) {
        if (c.error == 0)
            continue; // root reads whatever the permission bits say
        std::string bytes = "left over";
        FileRead read = FileRead::Read;
        int error = 0;
        EXPECT_TRUE(EndsWithoutWaitingOnFifo(fifo, [&] {
            read = Platform::ReadWholeFile(c.path, bytes, NoBound, -1);
            error = errno;
        })) << c.name;
        EXPECT_EQ(read, FileRead::Unreadable) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_TRUE(bytes.empty()) << c.name;
    }
}

// A file larger than the bound is refused, however its size is told: by its
// stated size, or only by reading it (as /proc files, which state none).
TEST(FileAccess, ReadWholeFileRefusesAFileOverItsBound)
{
    TempDir dir;
    WriteFile(dir / "file", Pattern(SeveralChunks));
    const struct {
        const char* name;
        std::string path;
        size_t bound;
    } cases[] = {
        {"a file one byte over", (dir / "file").string(), SeveralChunks - 1},
        {"a file far over, in its first chunk", (dir / "file").string(), 10},
        {"a /proc file that states no size", "/proc/self/maps", 10},
    };
    for (const auto& c : cases) {
        std::string bytes = "left over";
        EXPECT_EQ(Platform::ReadWholeFile(c.path, bytes, c.bound, -1), FileRead::OverBound) << c.name;
        EXPECT_TRUE(bytes.empty()) << c.name;
    }
}

// A raised stop ends the read of a file that takes several chunks, whether it was
// raised before the read began or while it ran; a file read whole by its first
// chunk is read all the same.
TEST(FileAccess, ReadWholeFileEndsAtTheStop)
{
    TempDir dir;
    const std::string large = (dir / "large").string();
    WriteFile(large, Pattern(SeveralChunks));
    WriteFile(dir / "small", "small");
    int raised[2];
    ASSERT_EQ(pipe2(raised, O_CLOEXEC), 0);
    ASSERT_EQ(write(raised[1], "!", 1), 1);
    const int whileReading = RaisedByTheFirstRead(large);

    std::string bytes = "left over";
    EXPECT_EQ(Platform::ReadWholeFile(large, bytes, NoBound, raised[0]), FileRead::Stopped) << "raised before";
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(Platform::ReadWholeFile(large, bytes, NoBound, whileReading), FileRead::Stopped) << "raised meanwhile";
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(Platform::ReadWholeFile((dir / "small").string(), bytes, NoBound, raised[0]), FileRead::Read);
    EXPECT_EQ(bytes, "small");
    close(whileReading);
    close(raised[0]);
    close(raised[1]);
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

    // A FIFO without a writer: opening it for reading would wait for one, and for
    // writing would wait for a reader.
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        int flags;
        int error;
    } refused[] = {{fifo, O_RDONLY, EINVAL}, {fifo, O_WRONLY | O_TRUNC, ENXIO},
        {fifo, O_WRONLY | O_CREAT | O_APPEND, ENXIO}, {fifo, O_RDWR, EINVAL}, {dir.Path().string(), O_RDONLY, EISDIR},
        {"/dev/null", O_RDONLY, EINVAL}, {"/dev/null", O_WRONLY | O_TRUNC, EINVAL},
        {(dir / "missing").string(), O_RDONLY, ENOENT}};
    for (const auto& c : refused) {
        int result = 0;
        int error = 0;
        EXPECT_TRUE(EndsWithoutWaitingOnFifo(fifo, [&] {
            result = Platform::OpenRegularFile(c.path, c.flags);
            error = errno;
        })) << c.path << " " << c.flags;
        EXPECT_EQ(result, -1) << c.path << " " << c.flags;
        EXPECT_EQ(error, c.error) << c.path << " " << c.flags;
    }
}

// Opens for writing keep what fopen's modes promise for a regular file: "w"
// empties it, "a" appends, "r+" keeps it, "x" creates only.
// The open to write refuses at once only what no write could use: a FIFO that
// nobody reads (a read-write open too, which would read its own bytes) and a
// folder. A regular file waits for the disk as usual; a device stays
// non-blocking, for the writes to wait on.
TEST(FileAccess, OpenFileToWriteRefusesOnlyAnUnreadFifoAndAFolder)
{
    TempDir dir;
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        int flags;
        int error; // 0: opened
        bool blocking;
    } cases[] = {{fifo, O_WRONLY | O_TRUNC, ENXIO, false}, {fifo, O_WRONLY | O_CREAT | O_APPEND, ENXIO, false},
        {fifo, O_RDWR, ENXIO, false}, {dir.Path().string(), O_WRONLY, EISDIR, false},
        {"/dev/null", O_WRONLY | O_TRUNC, 0, false}, {(dir / "file").string(), O_WRONLY | O_CREAT, 0, true}};
    for (const auto& c : cases) {
        int result = -1;
        int error = 0;
        EXPECT_TRUE(EndsWithoutWaitingOnFifo(fifo, [&] {
            result = Platform::OpenFileToWrite(c.path, c.flags);
            error = errno;
        })) << c.path << " " << c.flags;
        EXPECT_EQ(result >= 0 ? 0 : error, c.error) << c.path << " " << c.flags;
        if (result >= 0) {
            EXPECT_EQ((fcntl(result, F_GETFL) & O_NONBLOCK) == 0, c.blocking) << c.path;
            EXPECT_NE(fcntl(result, F_GETFD) & FD_CLOEXEC, 0);
            close(result);
        }
    }
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

TEST(FileAccess, OpenRegularStreamWritesRegularFilesAsFopenDoes)
{
    TempDir dir;
    const std::string path = (dir / "file").string();
    const struct {
        const char* mode;
        const char* written;
        const char* expected;
    } cases[] = {
        {"wb", "new", "new"},
        {"ab", "+more", "old+more"},
        {"rb+", "N", "Nld"},
        {"w+", "fresh", "fresh"},
    };
    for (const auto& c : cases) {
        WriteFile(path, "old");
        FILE* file = Platform::OpenRegularStream(path, c.mode);
        ASSERT_NE(file, nullptr) << c.mode;
        EXPECT_GE(std::fputs(c.written, file), 0) << c.mode;
        EXPECT_EQ(std::fclose(file), 0) << c.mode;
        EXPECT_EQ(ReadFile(path), c.expected) << c.mode;
    }
    errno = 0;
    EXPECT_EQ(Platform::OpenRegularStream(path, "wbx"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    FILE* created = Platform::OpenRegularStream((dir / "new").string(), "wbx");
    ASSERT_NE(created, nullptr);
    std::fclose(created);
    errno = 0;
    EXPECT_EQ(Platform::OpenRegularStream(path, "q"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(ReadFile(path), "fresh") << "a refused mode leaves the file alone";
}

} // namespace
