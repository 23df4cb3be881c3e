/*
 * Runs a signer program as a child process and bounds its time. The calls must come in the order
 * CreatePipe, Start, Finish, each only after the one before succeeded, as Finish uses the pipe and
 * the child unchecked. One deadline, set in Start, covers both reading the output and waiting for
 * the exit. The set of registered pipes, guarded by g_runsLock, is how StopSignerRuns reaches runs
 * on other threads.
 */
#include "Signing/SignerChildRun.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>
#include <mutex>
#include <set>

#include "Config/KXLogger.h"
#include "Platform/Processes.h"
#include "Signing/SignerSettings.h"

using Platform::OutputPipe;

namespace {

// The pipes of the runs in progress; a run is ended by interrupting its pipe, so
// that only the run's own thread ever touches its process.
std::mutex g_runsLock;

std::set<OutputPipe*>& Runs()
{
    static std::set<OutputPipe*> runs;
    return runs;
}

long long NowMs()
{
    // The steady clock does not jump when the system time is changed, so the deadline holds.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The pointer logName is kept, not its text, so the string must outlive the run.
SignerChildRun::SignerChildRun(const char* logName, int timeoutSeconds)
    : m_logName(logName), m_timeoutSeconds(timeoutSeconds >= 1 ? timeoutSeconds : SignerSettings::DefaultTimeoutSeconds)
{
}

SignerChildRun::~SignerChildRun()
{
    if (m_registered) {
        // The pipe leaves the set before it is destroyed, so StopSignerRuns cannot interrupt a
        // freed one.
        std::lock_guard<std::mutex> lock(g_runsLock);
        Runs().erase(m_pipe.get());
    }
    m_child.reset();
}

bool SignerChildRun::CreatePipe()
{
    if (OutputPipe::Create(m_pipe) != 0)
        return false;
    std::lock_guard<std::mutex> lock(g_runsLock);
    Runs().insert(m_pipe.get());
    m_registered = true;
    return true;
}

bool SignerChildRun::Start(const std::vector<std::string>& arguments)
{
    if (m_pipe == nullptr
        || Platform::ChildProcess::Start(arguments, *m_pipe, m_child, Platform::ChildProcess::Lifetime::EndsWithThisProcess)
            != 0)
        return false;
    // 1000LL makes the product 64 bits wide; 3,000,000 seconds would overflow an int as
    // milliseconds.
    m_deadlineMs = NowMs() + m_timeoutSeconds * 1000LL;
    return true;
}

std::optional<int> SignerChildRun::Finish(const OutputSink& sink)
{
    // The sink's exception is held back until the program has been waited for, then thrown on.
    const std::exception_ptr failure = ReadAll(sink);
    WaitForExit();
    if (failure)
        std::rethrow_exception(failure);
    if (m_child->ExitStatusLost())
        return std::nullopt;
    return m_child->ExitCode();
}

std::exception_ptr SignerChildRun::ReadAll(const OutputSink& sink)
{
    std::exception_ptr failure;
    char buffer[ReadSize];
    for (;;) {
        const long count = m_pipe->Read(buffer, sizeof buffer, RemainingMs());
        if (count == OutputPipe::EndOfOutput)
            return failure;
        if (count < 0) {
            EndChild(count);
            return failure;
        }
        if (failure)
            continue; // the sink has failed: the rest is read only to let the program end
        try {
            sink(buffer, static_cast<size_t>(count));
        } catch (...) {
            failure = std::current_exception();
        }
    }
}

void SignerChildRun::WaitForExit()
{
    using WaitEnd = Platform::ChildProcess::WaitEnd;
    const WaitEnd end = m_child->WaitFor(RemainingMs());
    if (end != WaitEnd::Ended)
        EndChild(end == WaitEnd::Stopped ? OutputPipe::Interrupted : OutputPipe::TimedOut);
}

int SignerChildRun::RemainingMs() const
{
    // A deadline passed 50 ms ago gives 0, not -50; a very distant one is cut to INT_MAX.
    return static_cast<int>(std::clamp<long long>(m_deadlineMs - NowMs(), 0, INT_MAX));
}

void SignerChildRun::EndChild(long reason)
{
    m_stopped = reason == OutputPipe::Interrupted;
    if (m_stopped)
        KX_LOG_AS(false, m_logName, "Signer run stopped: the signer was ended");
    else
        KX_LOG_AS(false, m_logName, "Signer ran longer than {0} seconds (signer_timeout_seconds) and was ended",
            m_timeoutSeconds);
    m_child->Kill();
}

void StopSignerRuns()
{
    // Held over the whole loop, so that no run can unregister and free its pipe meanwhile.
    std::lock_guard<std::mutex> lock(g_runsLock);
    if (!Runs().empty())
        KX_LOG(false, "Ending {0} running signer(s)", Runs().size());
    for (OutputPipe* pipe : Runs())
        pipe->Interrupt();
}
