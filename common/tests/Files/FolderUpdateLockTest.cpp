// The folder lock of the library's writers: a lock that another process holds is
// waited for a bounded time, and a stop of the waiting thread ends the wait at
// once.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Files/FolderUpdateLock.h"
#include "MTUtils/Thread.h"
#include "support/TempDir.h"

using korvex::test::TempDir;

namespace {

struct Waiter {
    std::string path;
    int error = -1;
    double seconds = 0;
};

void TakeLock(void* argument)
{
    auto* waiter = static_cast<Waiter*>(argument);
    const auto started = std::chrono::steady_clock::now();
    const FolderUpdateLock lock(waiter->path);
    waiter->error = lock.ErrorNumber();
    waiter->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Another holder of the folder's lock (its own open of the folder, as another
// process has).
int HoldFolder(const std::filesystem::path& folder)
{
    const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    return held;
}

} // namespace

TEST(FolderUpdateLock, ALockAnotherHoldsIsGivenUpAfterTheBound)
{
    TempDir dir;
    const int held = HoldFolder(dir.Path());
    Waiter waiter{(dir / "config.ini").string()};
    TakeLock(&waiter);
    EXPECT_EQ(waiter.error, EWOULDBLOCK);
    EXPECT_GE(waiter.seconds, FolderUpdateLock::WaitMs / 1000.0 - 0.1);
    EXPECT_LT(waiter.seconds, FolderUpdateLock::WaitMs / 1000.0 + 10);
    close(held);
    TakeLock(&waiter);
    EXPECT_EQ(waiter.error, 0) << "taken once it is free";
}

TEST(FolderUpdateLock, TheWaitingThreadsStopEndsTheWaitAtOnce)
{
    TempDir dir;
    const int held = HoldFolder(dir.Path());
    Waiter waiter{(dir / "config.ini").string()};
    MTUtils::Thread thread(TakeLock, &waiter, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopped = std::chrono::steady_clock::now();
    thread.Kill();
    thread.Join();
    const double afterStop = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    EXPECT_EQ(waiter.error, ECANCELED);
    EXPECT_LT(afterStop, FolderUpdateLock::WaitMs / 1000.0 / 2) << "the wait ended at the stop, not at its bound";
    close(held);
}
