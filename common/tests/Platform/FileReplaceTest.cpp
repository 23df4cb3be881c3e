/*
 * Checks the replacement of files through a temporary file beside the target, and the helpers
 * around it. WriteWholeFile does the whole cycle in one call; FileBeside splits it into opening,
 * writing and MoveIntoPlace, and drops its temporary file if the move never comes. WriteEveryByte
 * is tested on bare descriptors, and FileUpdateLock against other holders of a lock on the same
 * folder. Many tests also list the folder afterwards, because a leftover temporary file is as much
 * a failure as wrong content. Some change process-wide state such as the umask, a resource limit
 * or a signal handler, and put it back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/FileReplace.h"
#include "support/TempDir.h"

using korvex::test::ReadFile;
using korvex::test::TempDir;
using korvex::test::WriteFile;
using Platform::ExistingFile;

namespace {

// Does not follow links, so a link reports its own bits, 0777 on Linux. A missing path gives 0,
// which the case table uses for "nothing there".
mode_t FileMode(const std::filesystem::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::set<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Sets the umask while it lives.
class ScopedUmask {
public:
    // umask can be read only by setting it, so the one call both installs the new mask and yields
    // the old one to restore.
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

// While it lives, writes past `bytes` fail with EFBIG.
class ScopedFileSizeLimit {
public:
    // Going past the limit raises SIGXFSZ, which would end the process by default. It is ignored
    // before the limit is set, so that the write fails with EFBIG instead.
    explicit ScopedFileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // Only the soft limit is lowered. The hard limit stays, because an unprivileged process
        // may raise its soft limit again no further than that.
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~ScopedFileSizeLimit()
    {
        // The limit goes back before the handler, so the signal is never live while the low limit
        // still holds.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    void (*m_handler)(int);
    rlimit m_previous {};
};

// What stands at the target path before the write.
enum class Before { Nothing, File, Folder, DanglingLink, NoParentFolder };

struct WholeFileCase {
    const char* name;
    Before before;
    // Applied to a file or a folder; a link keeps the bits the system gives it.
    mode_t beforeMode; // of the file there before
    Platform::WholeFileOptions options;
    mode_t umask;
    rlim_t sizeLimit; // 0: none
    int error;        // 0: written
    // 0 when nothing is to be there.
    mode_t mode;      // of the target afterwards
};

} // namespace

TEST(FileReplace, WholeFileReplacesOrKeepsAndLeavesNothingElse)
{
    using Options = Platform::WholeFileOptions;
    // Without asked-for bits, the new file takes those of the regular file it replaces, or those
    // of a plain create when there is none.
    const Options replace{ExistingFile::Replace, std::nullopt};
    const Options keep{ExistingFile::Keep, std::nullopt};
    const std::string bytes(1000, 'n');
    // A plain create asks for 0666 less the umask: 022 leaves 0644 and 077 leaves 0600. In the
    // failing writes the limit of 100 bytes lies below the 1000 bytes of content, so the error
    // comes after part of it was written.
    const WholeFileCase cases[] = {
        {"a new file gets a plain create's bits", Before::Nothing, 0, replace, 022, 0, 0, 0644},
        {"a new file under a stricter umask", Before::Nothing, 0, replace, 077, 0, 0, 0600},
        {"without replacing, a new file is written", Before::Nothing, 0, keep, 022, 0, 0, 0644},
        {"a replaced file keeps its bits", Before::File, 0640, replace, 022, 0, 0, 0640},
        {"a replaced file keeps bits the umask would drop", Before::File, 0666, replace, 077, 0, 0, 0666},
        {"asked-for bits win over the old file's", Before::File, 0644, Options{ExistingFile::Replace, 0600}, 022, 0, 0,
            0600},
        {"asked-for bits on a new file ignore the umask", Before::Nothing, 0, Options{ExistingFile::Keep, 0644}, 077, 0,
            0, 0644},
        {"without replacing, an existing file stays", Before::File, 0640, keep, 022, 0, EEXIST, 0640},
        {"without replacing, a dangling link stays", Before::DanglingLink, 0777, keep, 022, 0, EEXIST, 0777},
        {"a failed write keeps the old file", Before::File, 0640, replace, 022, 100, EFBIG, 0640},
        {"a failed write creates nothing", Before::Nothing, 0, keep, 022, 100, EFBIG, 0},
        {"a folder at the path stays", Before::Folder, 0755, replace, 022, 0, EISDIR, 0755},
        {"no folder to write into", Before::NoParentFolder, 0, replace, 022, 0, ENOENT, 0},
    };
    for (const WholeFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::path target = dir / "target.dat";
        std::set<std::string> names{"target.dat"};
        if (c.before == Before::File) {
            WriteFile(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), c.beforeMode), 0);
        } else if (c.before == Before::Folder) {
            std::filesystem::create_directory(target);
            ASSERT_EQ(::chmod(target.c_str(), c.beforeMode), 0);
        } else if (c.before == Before::DanglingLink) {
            // The link's target does not exist, so a check that followed the link would find the
            // path free. Keeping must count the link itself as present.
            std::filesystem::create_symlink(dir / "nowhere", target);
        } else if (c.before == Before::NoParentFolder) {
            target = dir / "missing" / "target.dat";
        }
        // A failed write where nothing stood must leave the folder empty; in the other cases the
        // name target.dat is there before or after.
        if (c.error != 0 && (c.before == Before::Nothing || c.before == Before::NoParentFolder))
            names.clear();

        int error = -1;
        bool written;
        {
            // The umask and the limit cover the write alone. They end with this block, before the
            // checks and before the next case prepares its files.
            const ScopedUmask umask(c.umask);
            // Optional, so that a case without a limit leaves the resource limit and the signal
            // handler untouched.
            std::optional<ScopedFileSizeLimit> limit;
            if (c.sizeLimit != 0)
                limit.emplace(c.sizeLimit);
            written = Platform::WriteWholeFile(target.string(), bytes, c.options, error);
        }

        EXPECT_EQ(written, c.error == 0);
        EXPECT_EQ(error, c.error);
        // A folder and a dangling link have no content to read, so failures there are judged by
        // the mode and the names below.
        if (c.error == 0 || c.before == Before::File) {
            EXPECT_EQ(ReadFile(target), c.error == 0 ? bytes : "old");
        }
        EXPECT_EQ(FileMode(target), c.mode);
        EXPECT_EQ(NamesIn(dir.Path()), names);
    }
}

TEST(FileReplace, ReplacesAndCreatesKeepingPermissions)
{
    TempDir dir;
    const std::filesystem::path file = dir / "a.ini";
    int error = -1;
    ASSERT_TRUE(Platform::WriteWholeFile(file.string(), "new\r\n", {}, error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadFile(file), "new\r\n");

    // Bits set by hand between the two writes, so that the second has something of the old file's
    // to carry over.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(Platform::WriteWholeFile(file.string(), "second", {}, error));
    EXPECT_EQ(ReadFile(file), "second");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// What stands at the path and is no regular file (a FIFO, a link to a device) is
// replaced by a file with the bits of a plain create, not its own 0666.
TEST(FileReplace, ANonFileInThePathLendsTheNewFileNoPermissions)
{
    // Reading the umask means setting it, so it is cleared for a moment and put back on the next
    // line.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    TempDir dir;
    const std::filesystem::path fifo = dir / "fifo.ini";
    const std::filesystem::path device = dir / "device.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // mkfifo's mode is subject to the umask and chmod's is not; this makes sure that the FIFO
    // really has 0666.
    ASSERT_EQ(chmod(fifo.c_str(), 0666), 0);
    std::filesystem::create_symlink("/dev/null", device);
    for (const std::filesystem::path& path : {fifo, device}) {
        SCOPED_TRACE(path.filename().string());
        int error = -1;
        ASSERT_TRUE(Platform::WriteWholeFile(path.string(), "new", {}, error));
        // Asks about the path itself without following it: the link must have been replaced, not
        // written through to the device.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
        EXPECT_EQ(FileMode(path), 0666u & ~mask);
    }
}

TEST(FileReplace, FailureKeepsTheOldFileAndLeavesNothingBehind)
{
    TempDir dir;
    int error = 0;
    EXPECT_FALSE(Platform::WriteWholeFile((dir / "missing" / "a.ini").string(), "x", {}, error));
    EXPECT_EQ(error, ENOENT);
    // An empty path fails like a missing folder and must not create anything in the working
    // directory.
    EXPECT_FALSE(Platform::WriteWholeFile("", "x", {}, error));
    EXPECT_EQ(error, ENOENT);

    // The target is a folder: the rename fails after the new content was written.
    const std::filesystem::path folder = dir / "taken";
    std::filesystem::create_directories(folder / "inside");
    EXPECT_FALSE(Platform::WriteWholeFile(folder.string(), "x", {}, error));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
    // The folder "taken" is the one entry left, so the temporary file was removed after the failed
    // rename.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(FileReplace, StreamedFileAppearsOnlyWhenMovedIntoPlace)
{
    TempDir dir;
    const std::filesystem::path target = dir / "stream.bin";
    WriteFile(target, "old");
    {
        Platform::FileBeside file(target.string());
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.Write("first "));
        EXPECT_TRUE(file.Write("second"));
        EXPECT_EQ(ReadFile(target), "old");
        // The target and the temporary file, which lies in the same folder so that a rename can
        // put it in place.
        EXPECT_EQ(NamesIn(dir.Path()).size(), 2u);
        // Abandoned: the temporary file goes, the old file stays.
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"stream.bin"});

    Platform::FileBeside file(target.string());
    ASSERT_TRUE(file.Write("first second"));
    // A fixed time long past, which cannot be mistaken for the time of the write.
    const struct timespec past = {1000000000, 0};
    // Set after the last write, since a write would move the modification time to the present. The
    // check after the move shows that the rename keeps it.
    EXPECT_TRUE(file.SetTimes(past, past));
    ASSERT_TRUE(file.MoveIntoPlace(ExistingFile::Replace));
    EXPECT_EQ(ReadFile(target), "first second");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, past.tv_sec);
    // Once moved, it is no longer the object's to write or to remove.
    EXPECT_FALSE(file.Write("more"));
    EXPECT_FALSE(file.MoveIntoPlace(ExistingFile::Replace));
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"stream.bin"});
}

TEST(FileReplace, CallerNamedTemporaryIsNeverAnotherFile)
{
    TempDir dir;
    const std::filesystem::path target = dir / "final.bin";
    const std::filesystem::path temporary = dir / ".final.part";
    // The name is already taken, so opening the temporary file must fail with EEXIST and not
    // truncate what is there.
    WriteFile(temporary, "someone else's");
    {
        Platform::FileBeside taken(target.string(), temporary.string());
        EXPECT_FALSE(taken.IsOpen());
        EXPECT_EQ(taken.ErrorNumber(), EEXIST);
        // An object that never opened its file must not move the other one into place.
        EXPECT_FALSE(taken.MoveIntoPlace(ExistingFile::Replace));
    }
    // Read after the object is gone: its destructor must not remove a file it did not create.
    EXPECT_EQ(ReadFile(temporary), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(target));

    std::filesystem::remove(temporary);
    Platform::FileBeside file(target.string(), temporary.string());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(std::filesystem::exists(temporary));
    ASSERT_TRUE(file.Write("data"));
    // Keep succeeds here because the target is still free.
    ASSERT_TRUE(file.MoveIntoPlace(ExistingFile::Keep));
    EXPECT_EQ(ReadFile(target), "data");
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"final.bin"});
}

TEST(FileReplace, FailedMoveKeepsTheWrittenFileOnlyWhenAsked)
{
    TempDir dir;
    // A folder with content at the target: the move fails after the file is written.
    const std::filesystem::path target = dir / "archive";
    std::filesystem::create_directories(target / "inside");
    const std::filesystem::path temporary = dir / "archive.temp";
    // The order matters: the kept file would block the next round, as a temporary name that exists
    // is refused. Keeping therefore comes last.
    for (Platform::FailedMove failedMove : {Platform::FailedMove::RemoveTemporary, Platform::FailedMove::KeepTemporary}) {
        const bool keep = failedMove == Platform::FailedMove::KeepTemporary;
        {
            Platform::FileBeside file(target.string(), temporary.string());
            ASSERT_TRUE(file.Write("written"));
            EXPECT_FALSE(file.MoveIntoPlace(ExistingFile::Replace, failedMove));
            EXPECT_NE(file.ErrorNumber(), 0);
        }
        EXPECT_TRUE(std::filesystem::is_directory(target / "inside")) << keep;
        // Checked after the object's end, so this covers the destructor too: a file kept on
        // request must survive it.
        EXPECT_EQ(std::filesystem::exists(temporary), keep);
    }
    EXPECT_EQ(ReadFile(temporary), "written");
}

TEST(FileReplace, WriteEveryByteResumesAfterSignalsAndShortWrites)
{
    // A handler without SA_RESTART makes a blocked pipe write return early: with
    // what it wrote so far, or with EINTR when that is nothing.
    struct sigaction interrupting {};
    // The flags stay zero from the initialization, so there is no SA_RESTART. The handler does
    // nothing; its being called is what interrupts the write.
    interrupting.sa_handler = [](int) {};
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &interrupting, &previous), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);

    // 4 MiB, far more than a pipe holds by default, so the writer has to block again and again
    // while the signals arrive.
    std::string bytes(4 << 20, '\0');
    // The low byte of i * 7 alone would repeat after 256 bytes. Adding i / 251 shifts the pattern
    // along the way, so that a block lost or sent twice is likely to show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    std::string received;
    std::thread reader([&] {
        char buffer[1000];
        ssize_t count;
        while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<size_t>(count));
    });
    std::atomic<bool> done{false};
    // Taken here because the signals must hit the thread that writes; inside the lambda it would
    // name the interrupter.
    const pthread_t writerThread = ::pthread_self();
    std::thread interrupter([&] {
        while (!done)
            ::pthread_kill(writerThread, SIGUSR1);
    });
    const bool written = Platform::WriteEveryByte(pipeEnds[1], bytes.data(), bytes.size());
    // Ends the interrupter's loop, without which the join would not return. The join must come
    // before the old handler is restored, or a late signal could meet the default action and end
    // the process.
    done = true;
    interrupter.join();
    ::close(pipeEnds[1]);
    // The reader stops at the end of the stream, which comes once the write end is closed; joining
    // before that close would hang.
    reader.join();
    ::close(pipeEnds[0]);
    ::sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_TRUE(written);
    EXPECT_EQ(received.size(), bytes.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both 4 MiB strings.
    EXPECT_TRUE(received == bytes);
}

TEST(FileReplace, WriteEveryByteReportsTheFailure)
{
    TempDir dir;
    WriteFile(dir / "read-only", "x");
    const int fd = ::open((dir / "read-only").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    errno = 0;
    EXPECT_FALSE(Platform::WriteEveryByte(fd, "abc", 3));
    EXPECT_EQ(errno, EBADF);
    ::close(fd);
    // The descriptor is closed by now, yet writing nothing succeeds: with no bytes left there is
    // no write that could fail.
    EXPECT_TRUE(Platform::WriteEveryByte(fd, "", 0));
}

TEST(FileReplace, UpdateLockExcludesOthersOnTheSameFolder)
{
    TempDir dir;
    // An flock belongs to the open file description, so a second open of the folder conflicts with
    // the lock even within one process.
    const int other = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    {
        // The file config.ini does not exist; the lock is taken on the folder that would hold it.
        const Platform::FileUpdateLock lock((dir / "config.ini").string(), 1000, -1);
        EXPECT_EQ(lock.ErrorNumber(), 0);
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    }
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
    // Nothing to lock: no folder, no path. The cycle runs unguarded.
    EXPECT_EQ(Platform::FileUpdateLock((dir / "missing" / "a.ini").string(), 1000, -1).ErrorNumber(), 0);
    EXPECT_EQ(Platform::FileUpdateLock("", 1000, -1).ErrorNumber(), 0);
}

// A lock that another holds is waited for as long as the caller said, or until its
// stop descriptor reads as ready, whichever comes first; one that is let go
// meanwhile is taken.
TEST(FileReplace, UpdateLockWaitsForAnotherHolderUntilItsBoundOrItsStop)
{
    using Clock = std::chrono::steady_clock;
    TempDir dir;
    int stop[2];
    // Non-blocking, so that the loop that drains the pipe after each case ends when it is empty
    // instead of waiting.
    ASSERT_EQ(pipe2(stop, O_CLOEXEC | O_NONBLOCK), 0);
    const struct {
        const char* name;
        int waitMs;
        bool stopBefore; // the stop has come before the wait
        bool letGo;      // the holder lets go after 200 ms
        bool stopAfter;  // the stop comes after 200 ms
        int error;
        double leastSeconds;
        double mostSeconds;
    } cases[] = {
        {"the bound passes", 500, false, false, false, EWOULDBLOCK, 0.5, 10},
        {"no wait", 0, false, false, false, EWOULDBLOCK, 0, 5},
        {"let go meanwhile", 20000, false, true, false, 0, 0.2, 10},
        {"stopped meanwhile", 20000, false, false, true, ECANCELED, 0.2, 10},
        {"stopped before", 20000, true, false, false, ECANCELED, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew for each case, so no lock carries over from the last one.
        const int holder = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
        if (c.stopBefore) {
            ASSERT_EQ(write(stop[1], "x", 1), 1);
        }
        // Runs in all cases, also where it changes nothing. With a bound of 20000 ms and a most of
        // 10 seconds, a wait that missed the release or the stop would fail the case.
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (c.letGo)
                flock(holder, LOCK_UN);
            if (c.stopAfter) {
                EXPECT_EQ(write(stop[1], "x", 1), 1);
            }
        });
        const Clock::time_point started = Clock::now();
        {
            const Platform::FileUpdateLock lock((dir / "config.ini").string(), c.waitMs, stop[0]);
            // The constructor does the waiting, so the time is taken as soon as it returns.
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            EXPECT_EQ(lock.ErrorNumber(), c.error);
            EXPECT_GE(seconds, c.leastSeconds);
            EXPECT_LT(seconds, c.mostSeconds);
        }
        // The thread still uses the holder's descriptor, so it is joined before that is closed.
        other.join();
        close(holder);
        char drained[8];
        while (read(stop[0], drained, sizeof drained) > 0) {
        }
    }
    close(stop[0]);
    close(stop[1]);
}

TEST(FileReplace, AWriteClearsWhatKilledWritesOfThePathLeftBeside)
{
    TempDir dir;
    // The child exits at once, which yields the id of a process that has certainly ended. Waiting
    // for it matters, because an unreaped child still counts as existing.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    // The name of a temporary file is the target's name, ".tmp", the writer's process id, an
    // underscore and a number.
    const std::string killed = "module.bin.tmp" + std::to_string(ended) + "_3";
    // The parent of the test process is still running, so a file under its id may be in use.
    const std::string running = "module.bin.tmp" + std::to_string(getppid()) + "_0";
    // The last two must stay as well: one belongs to another target, and the other has no process
    // id after ".tmp".
    for (const std::string& name : {killed, running, std::string("other.bin.tmp") + std::to_string(ended) + "_0",
             std::string("module.bin.tmpx_0")})
        WriteFile(dir / name, "half written");
    int error = -1;
    ASSERT_TRUE(Platform::WriteWholeFile((dir / "module.bin").string(), "whole", {}, error));
    EXPECT_FALSE(std::filesystem::exists(dir / killed)) << "left by a write whose process has ended";
    EXPECT_TRUE(std::filesystem::exists(dir / running)) << "a running process may still write it";
    EXPECT_EQ(ReadFile(dir / "module.bin"), "whole");
    // The new module.bin, the running process's file and the two with other names make four.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 4) << "other names stay";
}
