// The signer runs on a task thread of its own; a fault there is reported by the
// crash guard, as on every thread of the library.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "Library/utils.h"
#include "Platform/Processes.h"
#include "Signing/JavaSignerHelper.h"
#include "Signing/KorvexSigner.h"
#include "Signing/SignerProcessFixture.h"

namespace korvex::test {
namespace {

// The threads of this process.
std::set<long> Threads()
{
    std::set<long> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        threads.insert(std::stol(entry.path().filename().string()));
    return threads;
}

// Starts a signer run that waits (the stand-in signer holds its output open),
// and aborts the run's task thread, the one thread the run made besides its
// caller. Ends the process otherwise with a code that tells why.
[[noreturn]] void AbortTheSignerTask(const std::filesystem::path& record)
{
    // The thread that starts the process's programs is made at the first start:
    // before the count.
    std::unique_ptr<Platform::ChildProcess> first;
    if (Platform::ChildProcess::Start({"true"}, first) != 0
        || first->WaitFor(60000) != Platform::ChildProcess::WaitEnd::Ended) {
        std::fprintf(stderr, "no program starts\n");
        _exit(5);
    }
    const std::set<long> before = Threads();
    std::atomic<long> caller{0};
    std::thread signer([&caller] {
        caller = static_cast<long>(syscall(SYS_gettid));
        KorvexSigner::RunSignerAsync("", "", "", "", 5, 30, L"2025-04-01");
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((caller == 0 || !std::filesystem::exists(record)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::set<long> made;
    for (long thread : Threads()) {
        if (before.count(thread) == 0 && thread != caller)
            made.insert(thread);
    }
    if (made.size() != 1) {
        std::fprintf(stderr, "the run made %zu threads besides its caller\n", made.size());
        _exit(3);
    }
    syscall(SYS_tgkill, static_cast<long>(getpid()), *made.begin(), SIGABRT);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    _exit(4);
}

// Whether a signer still runs on the machine, as the library asks before starting one.
bool ASignerRuns()
{
    long long processId = 0;
    return CUtils::IsProcessRunning(JavaSignerHelper::NativeSignerName, true, processId);
}

class SignerProcessTaskGuard : public SignerProcessFixture {
protected:
    // The aborted run leaves its signer behind, waiting for the release: once
    // released it must be gone before the folder it watches goes, or the next
    // suite's signer is refused as a second one.
    void ReleaseTheOrphanedSigner() const
    {
        Release();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ASignerRuns() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(ASignerRuns()) << "the released signer did not end";
    }
};

TEST_F(SignerProcessTaskGuard, AFaultOnTheSignersTaskThreadIsReportedByTheCrashGuard)
{
    Pack(Script(0, {}, true));
    EXPECT_EXIT(AbortTheSignerTask(m_record), ::testing::KilledBySignal(SIGABRT), "Fatal Exception");
    ReleaseTheOrphanedSigner();
}

} // namespace
} // namespace korvex::test
