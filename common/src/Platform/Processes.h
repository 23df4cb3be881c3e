#pragma once
// Child processes and the running processes of the machine.
//
// Programs are started with an argument vector, never through a shell, by the
// process-wide starter (Platform/ChildStarter.h). A command line given as one
// text is split into that vector by the rules programs of the original platform
// use to read their command line (SplitCommandLine).
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Library/DLLExport.h"

namespace MTUtils {
class Deadline;
}

namespace Platform {

class InputPipe;
class OutputPipe;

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
    // How a started program lives beside this process.
    // - Own: it runs on as it will, in this process's group.
    // - OwnGroup: a program for a bounded job (the bridge's password run) runs in
    //   a process group of its own and is ended with its group: what it started
    //   there ends with it, when it is ended and when it has ended by itself (the
    //   group is signalled before the program is collected, while the group's id
    //   cannot be another's).
    // - EndsWithThisProcess: OwnGroup, and the program also ends with this
    //   process however this process ends (its exit, a forced exit, SIGKILL): a
    //   program that the process waits on for a bounded job, which nobody needs
    //   once the process has gone (the plug-in runner and check, the signer).
    // - OwnSession: a program whose own programs are the user's (the desktop
    //   opener) runs in a session of its own, so that a terminal's Ctrl-C to this
    //   process's group does not end what it opened.
    // A terminal's Ctrl-C to this process's group reaches only the Own ones.
    enum class Lifetime { Own, OwnGroup, EndsWithThisProcess, OwnSession };

    // How long Kill waits for a program it has ended to be gone: at once, unless
    // the system holds it (a file system that does not answer); such a program is
    // left to the reaper.
    static constexpr int KillWaitMs = 5000;

    // Starts the program arguments[0] (searched in PATH when it holds no '/') with
    // the caller's environment and current folder. Descriptors other than standard
    // input, output and error are not passed on. Answers 0 and the process, or the
    // error number: ENOENT for a program that does not exist, ETIMEDOUT for one
    // that did not begin within the starter's bound (Platform::ChildStarter: held
    // by a program whose file does not load), ECANCELED when the calling thread's
    // stop ended its wait behind such a start.
    static int Start(const std::vector<std::string>& arguments, std::unique_ptr<ChildProcess>& started,
        Lifetime lifetime = Lifetime::Own);
    // The same with `environment` ("NAME=value" entries) added to the caller's
    // environment, replacing variables of the same names. The environment of a
    // process is readable by its user only, unlike its arguments: the way to hand
    // a program a secret.
    static int Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
        std::unique_ptr<ChildProcess>& started);
    // The same with standard input reading /dev/null and standard output and error
    // both writing to `output`. The pipe's write end is closed here once the program
    // has it, so its output ends when the program has ended (OutputPipe::Read).
    static int Start(const std::vector<std::string>& arguments, OutputPipe& output,
        std::unique_ptr<ChildProcess>& started, Lifetime lifetime = Lifetime::Own);
    // The same with standard input reading `input`, whose read end is closed here
    // once the program has it.
    static int Start(const std::vector<std::string>& arguments, InputPipe& input, OutputPipe& output,
        std::unique_ptr<ChildProcess>& started, Lifetime lifetime = Lifetime::Own);

    // Ends a process that is still running (SIGKILL) and collects it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int Id() const { return m_pid; }
    // True while the program runs; collects it once it has ended. Does not wait.
    bool IsRunning();

    // How a wait for the program ended.
    enum class WaitEnd { Ended, TimedOut, Stopped };
    // Whether the calling thread's stop ends a wait.
    enum class AtStop { EndsWait, WaitsOn };
    // Every wait for a program is this one: up to `timeoutMs` (0: only looks) for
    // the program to end, collecting it then. The calling thread's stop
    // (MTUtils::StopRequest::OfCurrentThread: a thread's own, the process's on the
    // host's main thread) ends the wait at once, unless `atStop` is WaitsOn, which
    // only a wait that keeps its whole bound while the host stops uses (a bridge
    // asked to exit, given its time to close in order). Ended when the program has
    // ended, also when the stop came too. The program is not ended here.
    WaitEnd WaitFor(int timeoutMs, AtStop atStop = AtStop::EndsWait);
    // Leaves a program that still runs to be collected when it ends
    // (Platform::ChildReaper), without waiting for it or ending it, also where the
    // reaper cannot take it (it then runs on uncollected). Afterwards the record
    // answers as for a program whose exit status is lost.
    void LeaveToReaper();
    // Ends the program (SIGKILL; its group with it when it has one of its own)
    // unless it has already ended, and collects it; one that is still not gone
    // after KillWaitMs is left to the reaper (its exit status lost).
    void Kill();
    // What ExitCode answers for a program whose exit status could not be
    // collected: no exit status or signal gives it, and it is not success.
    static constexpr int LostExitCode = -1;
    // The exit code once the program has ended: its exit status, 128 plus the
    // number of the signal that ended it, or LostExitCode. Nothing while it runs.
    std::optional<int> ExitCode();
    // True when the program has ended but its exit status could not be collected
    // (someone else reaped it, or children are reaped automatically).
    bool ExitStatusLost();

private:
    ChildProcess(int pid, bool ownGroup) : m_pid(pid), m_ownGroup(ownGroup) {}
    // Starts with standard input from `inputDescriptor` and the output on
    // `outputDescriptor`, or with ours where they are -1.
    static int Spawn(const std::vector<std::string>& arguments, int inputDescriptor, int outputDescriptor,
        std::unique_ptr<ChildProcess>& started, Lifetime lifetime, const std::vector<std::string>& environment = {});
    // Collects the child once it has ended, without waiting; a group of its own
    // is ended first. Caller holds the mutex.
    void Collect();

    std::mutex m_mutex;
    const int m_pid;
    const bool m_ownGroup;
    bool m_ended = false;
    bool m_statusLost = false;
    int m_exitCode = 0;
};

// The read end of a pipe that a started program writes its output to. No
// program started later gets either end. Every wait on it also ends at the
// calling thread's stop (as ChildProcess::WaitFor's), and can be interrupted from
// another thread, so a reader can be told to give up on a program that keeps
// running.
class DLLExport OutputPipe {
public:
    // Read results besides a count of bytes.
    static constexpr long EndOfOutput = 0;
    static constexpr long TimedOut = -1;
    static constexpr long Interrupted = -2;

    // 0 and the pipe, or the error number.
    static int Create(std::unique_ptr<OutputPipe>& created);
    ~OutputPipe();
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    // Waits up to `timeoutMs` (a negative time: without limit) for output and reads
    // up to `size` bytes: the count read, EndOfOutput once every writer has closed
    // the pipe (or reading fails) or the program started on it has ended and left
    // nothing more to read (a process it passed the pipe on to may hold it open),
    // TimedOut, or Interrupted (Interrupt, or the calling thread's stop).
    long Read(char* buffer, size_t size, int timeoutMs);
    // Waits as Read does, without reading: 1 once output can be read, else what
    // Read would answer.
    long WaitForOutput(int timeoutMs);
    // The count of bytes that can be read at once without waiting; -1 when the
    // pipe cannot be asked.
    long Available();
    // From any thread: the waiting and every later Read answer Interrupted.
    void Interrupt();

private:
    OutputPipe() = default;
    // Hands the write end over to the started program `pid`: closed here, and the
    // program's end watched.
    void HandOver(int pid);

    friend class ChildProcess;
    int m_read = -1;
    int m_write = -1;
    int m_interrupt = -1;
    int m_writerEnded = -1;
};

// The write end of a pipe that a started program reads its standard input from.
// No program started later gets either end.
class DLLExport InputPipe {
public:
    // 0 and the pipe, or the error number.
    static int Create(std::unique_ptr<InputPipe>& created);
    ~InputPipe();
    InputPipe(const InputPipe&) = delete;
    InputPipe& operator=(const InputPipe&) = delete;

    // Writes all bytes, waiting while the pipe is full, up to `timeoutMs` in all (a
    // negative time: without limit) and until the calling thread's stop: 0, or the
    // error number (EPIPE once the reader has gone, EBADF after Close, ETIMEDOUT
    // when the reader took too little in time, ECANCELED when the stop came while
    // it waited). Bytes may have been written when it fails.
    int Write(const char* data, size_t size, int timeoutMs = -1);
    // Closes the write end: the reader sees the end of its input.
    void Close();

private:
    InputPipe() = default;
    void CloseReadEnd();
    // Waits until the pipe takes bytes: 0, ETIMEDOUT, ECANCELED, or the error number.
    int AwaitRoom(const MTUtils::Deadline& deadline);

    friend class ChildProcess;
    int m_read = -1;
    int m_write = -1;
};

// Starts the program `arguments[0]` (a path: PATH is not searched) in a session
// of its own, with the caller's environment and current folder and nothing but
// standard input, output and error of ours. Nobody here waits for it or ends it:
// it runs on after this process has let it go, as an updater must. Answers 0
// once the program runs, or the error number of the start (ENOENT for a
// program that does not exist).
DLLExport int StartDetached(const std::vector<std::string>& arguments);

// Id of the first running process (lowest id first) whose executable file name
// equals `name` (with `exact`) or, without `exact`, contains `name` when the ASCII
// letters of both are lowered. The executable file name is the name of the file
// the process runs; when that cannot be read (another user's process), the file
// name of the program it was started as. Nothing when no process matches.
DLLExport std::optional<long long> FindProcessByExecutableName(const std::string& name, bool exact);

// Ids of the running processes whose executable file name contains
// `executablePart` (case-sensitive) and that have a file named `mappedName` (the
// name after the last '/') mapped into memory. Processes whose maps this user
// cannot read are left out.
DLLExport std::vector<long long> FindProcessesMappingFile(const std::string& executablePart, const std::string& mappedName);

// Whether a process of that id exists (also one of another user).
DLLExport bool ProcessExists(long long id);

// Ends the process (SIGKILL); false when it may not be signalled or does not exist.
DLLExport bool KillProcess(long long id);

// The full path of the executable of the current process; empty when it cannot be told.
DLLExport std::string CurrentExecutablePath();

} // namespace Platform
