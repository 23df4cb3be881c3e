#pragma once
// One run of a signer program: started with its standard output and error on one
// pipe, its output read to the end and handed on piece by piece, then waited for.
// While it runs it is known process-wide, so that StopSignerRuns can end it when
// the library shuts down; the calling thread's stop ends it too (its window
// closes), and the program ends with this process however this process ends. A
// run is bounded in time; a program that is ended, by the bound or by a stop,
// reports the exit code of a killed program (128 + SIGKILL = 137), and Stopped
// tells a stop from the bound.
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {
class ChildProcess;
class OutputPipe;
} // namespace Platform

class SignerChildRun {
public:
    using OutputSink = std::function<void(const char* data, size_t size)>;

    // Largest piece of output handed on at once.
    static constexpr size_t ReadSize = 1024;

    // `logName` names the function in the run's log lines; `timeoutSeconds` bounds
    // the run (below 1: SignerSettings::DefaultTimeoutSeconds).
    SignerChildRun(const char* logName, int timeoutSeconds);
    // Ends a program still running.
    ~SignerChildRun();
    SignerChildRun(const SignerChildRun&) = delete;
    SignerChildRun& operator=(const SignerChildRun&) = delete;

    // Makes the pipe; false when that fails.
    bool CreatePipe();
    // Starts the program arguments[0] on the pipe; false when it does not start.
    bool Start(const std::vector<std::string>& arguments);
    // Hands the output to the sink until it ends, then waits for the program and
    // returns its exit code (nothing when it cannot be told). When the sink throws,
    // the rest of the output is read and dropped, the program is waited for, and the
    // exception passes on.
    std::optional<int> Finish(const OutputSink& sink);
    // Whether a stop (the calling thread's, or StopSignerRuns) ended the program:
    // no failure of the signer.
    bool Stopped() const { return m_stopped; }

private:
    // Reads until the output ends or the run is ended; the sink's exception, if any.
    std::exception_ptr ReadAll(const OutputSink& sink);
    void WaitForExit();
    // Milliseconds left of the bound.
    int RemainingMs() const;
    void EndChild(long reason);

    const char* m_logName;
    int m_timeoutSeconds;
    long long m_deadlineMs = 0;
    std::unique_ptr<Platform::OutputPipe> m_pipe;
    std::unique_ptr<Platform::ChildProcess> m_child;
    bool m_registered = false;
    bool m_stopped = false;
};

// Ends every signer program that runs now (each run reports 137).
void StopSignerRuns();
