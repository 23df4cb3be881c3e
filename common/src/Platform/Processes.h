#pragma once
// Child processes and the running processes of the machine.
//
// Programs are started with an argument vector, never through a shell. A command
// line given as one text is split into that vector by the rules programs of the
// original platform use to read their command line (SplitCommandLine).
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DLLExport.h"

namespace Platform {

// Splits a command line into arguments: blanks and tabs separate arguments; a
// double quote starts or ends a quoted part in which blanks belong to the
// argument; inside or outside quotes, 2n backslashes before a double quote become
// n backslashes and the quote acts as a quote, 2n+1 backslashes before it become n
// backslashes and a literal quote, and backslashes before anything else are
// literal; two double quotes inside a quoted part give one literal quote. The
// first argument (the program) is read more simply: double quotes only group, and
// backslashes are always literal.
DLLExport std::vector<std::string> SplitCommandLine(const std::string& commandLine);

class DLLExport ChildProcess {
public:
    // Starts the program arguments[0] (searched in PATH when it holds no '/') with
    // the caller's environment and current folder. Descriptors other than standard
    // input, output and error are not passed on. Answers 0 and the process, or the
    // error number (ENOENT for a program that does not exist).
    static int Start(const std::vector<std::string>& arguments, std::unique_ptr<ChildProcess>& started);

    // Ends a process that is still running (SIGKILL) and collects it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int Id() const { return m_pid; }
    // True while the program runs; collects it once it has ended.
    bool IsRunning();
    // Waits until the program ends.
    void Wait();
    // Ends the program (SIGKILL) unless it has already ended, and collects it.
    void Kill();
    // The exit code once the program has ended: its exit status, or 128 plus the
    // number of the signal that ended it. Nothing while it runs.
    std::optional<int> ExitCode();

private:
    explicit ChildProcess(int pid) : m_pid(pid) {}
    // Collects the ended child; with `block` waits for it. Caller holds the mutex.
    void Collect(bool block);

    std::mutex m_mutex;
    int m_pid;
    bool m_ended = false;
    int m_exitCode = 0;
};

// Hands a started child to a background thread that waits for it, so that a
// program nobody waits for leaves no zombie behind.
DLLExport void ForgetChild(std::unique_ptr<ChildProcess> child);

// Id of the first running process (lowest id first) whose executable file name
// equals `name` (with `exact`) or, without `exact`, contains `name` when the ASCII
// letters of both are lowered. The executable file name is the name of the file
// the process runs; when that cannot be read (another user's process), the file
// name of the program it was started as. Nothing when no process matches.
DLLExport std::optional<long long> FindProcessByExecutableName(const std::string& name, bool exact);

// The full path of the executable of the current process; empty when it cannot be told.
DLLExport std::string CurrentExecutablePath();

} // namespace Platform
