#include "Platform/Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <iterator>
#include <string_view>

#include "MTUtils/Deadline.h"
#include "Platform/ChildReaper.h"
#include "Platform/FileReads.h"

extern char** environ;

namespace Platform {

namespace {

using MTUtils::Deadline;

// Where the system gives no descriptor for a program's end, a wait for it looks
// again this often.
constexpr int kNoPidfdStepMs = 10;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The program: double quotes group, everything else is literal.
size_t ReadProgram(const std::string& line, size_t position, std::string& program)
{
    bool quoted = false;
    for (; position < line.size(); ++position) {
        const char c = line[position];
        if (c == '"')
            quoted = !quoted;
        else if (IsBlank(c) && !quoted)
            break;
        else
            program += c;
    }
    return position;
}

size_t ReadArgument(const std::string& line, size_t position, std::string& argument)
{
    bool quoted = false;
    while (position < line.size()) {
        const char c = line[position];
        if (IsBlank(c) && !quoted)
            break;
        if (c == '\\') {
            size_t count = 0;
            while (position + count < line.size() && line[position + count] == '\\')
                ++count;
            if (position + count < line.size() && line[position + count] == '"') {
                argument.append(count / 2, '\\');
                position += count;
                if (count % 2 == 1) {
                    argument += '"';
                    ++position;
                }
            } else {
                argument.append(count, '\\');
                position += count;
            }
            continue;
        }
        if (c == '"') {
            if (quoted && position + 1 < line.size() && line[position + 1] == '"') {
                argument += '"';
                position += 2;
            } else {
                quoted = !quoted;
                ++position;
            }
            continue;
        }
        argument += c;
        ++position;
    }
    return position;
}

size_t SkipBlanks(const std::string& line, size_t position)
{
    while (position < line.size() && IsBlank(line[position]))
        ++position;
    return position;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string ReadLink(const std::string& path)
{
    std::string buffer(4096, '\0');
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
        return {};
    buffer.resize(static_cast<size_t>(length));
    return buffer;
}

// The file name of the executable that process `pid` runs; empty for kernel
// threads and processes that have ended.
std::string ExecutableName(const std::string& pid)
{
    std::string executable = ReadLink("/proc/" + pid + "/exe");
    if (!executable.empty()) {
        static const std::string deleted = " (deleted)";
        if (executable.size() > deleted.size()
            && executable.compare(executable.size() - deleted.size(), deleted.size(), deleted) == 0)
            executable.resize(executable.size() - deleted.size());
        return BaseName(executable);
    }
    // Another user's process: the program it was started as.
    std::string arguments;
    ReadWholeFileWatchingStop("/proc/" + pid + "/cmdline", arguments, FileBounds::SystemTableBytes);
    return BaseName(arguments.substr(0, arguments.find('\0')));
}

// The ids of the machine's processes, lowest first.
std::vector<long long> ProcessIds()
{
    std::vector<long long> ids;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const std::string entryName = entry->d_name;
            if (!entryName.empty() && std::all_of(entryName.begin(), entryName.end(), [](char c) { return c >= '0' && c <= '9'; }))
                ids.push_back(std::stoll(entryName));
        }
        closedir(proc);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Whether one of the process's mapped files is named `mappedName`.
bool MapsFileNamed(long long id, const std::string& mappedName)
{
    std::string table;
    ReadWholeFileWatchingStop("/proc/" + std::to_string(id) + "/maps", table, FileBounds::SystemTableBytes);
    std::istringstream maps(table);
    std::string line;
    while (std::getline(maps, line)) {
        const size_t path = line.find('/');
        if (path != std::string::npos && BaseName(line.substr(path)) == mappedName)
            return true;
    }
    return false;
}

// The arguments as the null-terminated vector a started program gets; it points
// into `arguments`.
std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The caller's environment with `added` ("NAME=value") in place of the variables
// of the same names; the vector points into `added` and the caller's environment.
std::vector<char*> EnvironmentVector(const std::vector<std::string>& added)
{
    const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name = nameOf(*entry);
        if (std::none_of(added.begin(), added.end(), [&](const std::string& a) { return nameOf(a) == name; }))
            envp.push_back(*entry);
    }
    for (const std::string& entry : added)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    return envp;
}

// In a forked child, before it runs the program: the signal handling a new
// program expects, its own session, and no descriptor of ours beyond the first
// three (the error pipe is closed by the start itself). Only calls that are safe
// after fork in a threaded process.
void PrepareDetachedChild()
{
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigprocmask(SIG_SETMASK, &noSignals, nullptr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signal : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2})
        sigaction(signal, &defaultAction, nullptr);
    setsid();
    close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
}

// Writes the error number to the start's pipe and ends the forked child.
[[noreturn]] void FailDetachedChild(int errorPipe, int error)
{
    ssize_t written;
    do {
        written = write(errorPipe, &error, sizeof error);
    } while (written < 0 && errno == EINTR);
    _exit(127);
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> arguments;
    size_t position = SkipBlanks(commandLine, 0);
    if (position >= commandLine.size())
        return arguments;
    std::string program;
    position = ReadProgram(commandLine, position, program);
    arguments.push_back(std::move(program));
    for (;;) {
        position = SkipBlanks(commandLine, position);
        if (position >= commandLine.size())
            break;
        std::string argument;
        position = ReadArgument(commandLine, position, argument);
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

int ChildProcess::Start(const std::vector<std::string>& arguments, std::unique_ptr<ChildProcess>& started)
{
    return Spawn(arguments, -1, -1, started);
}

int ChildProcess::Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
    std::unique_ptr<ChildProcess>& started)
{
    return Spawn(arguments, -1, -1, started, environment);
}

int ChildProcess::Start(const std::vector<std::string>& arguments, OutputPipe& output,
    std::unique_ptr<ChildProcess>& started)
{
    if (output.m_write < 0)
        return EBADF;
    const int error = Spawn(arguments, -1, output.m_write, started);
    output.CloseWriteEnd();
    return error;
}

int ChildProcess::Start(const std::vector<std::string>& arguments, InputPipe& input, OutputPipe& output,
    std::unique_ptr<ChildProcess>& started)
{
    if (output.m_write < 0 || input.m_read < 0)
        return EBADF;
    const int error = Spawn(arguments, input.m_read, output.m_write, started);
    output.CloseWriteEnd();
    input.CloseReadEnd();
    return error;
}

int ChildProcess::Spawn(const std::vector<std::string>& arguments, int inputDescriptor, int outputDescriptor,
    std::unique_ptr<ChildProcess>& started, const std::vector<std::string>& environment)
{
    if (arguments.empty() || arguments.front().empty())
        return ENOENT;
    std::vector<char*> argv = ArgumentVector(arguments);
    std::vector<char*> envp = EnvironmentVector(environment);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return ENOMEM;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }
    if (inputDescriptor >= 0)
        posix_spawn_file_actions_adddup2(&actions, inputDescriptor, STDIN_FILENO);
    if (outputDescriptor >= 0) {
        if (inputDescriptor < 0)
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outputDescriptor, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputDescriptor, STDERR_FILENO);
    }
    // The child gets standard input, output and error, nothing else of ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return error;
    started.reset(new ChildProcess(pid));
    return 0;
}

ChildProcess::~ChildProcess()
{
    Kill();
}

void ChildProcess::Collect(bool block)
{
    int status = 0;
    pid_t result;
    do {
        result = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return; // still running
    m_ended = true;
    if (result < 0) {
        m_exitCode = LostExitCode; // collected elsewhere: how it ended is unknown
        m_statusLost = true;
    } else if (WIFEXITED(status)) {
        m_exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_exitCode = 128 + WTERMSIG(status);
    }
}

bool ChildProcess::IsRunning()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ended)
        Collect(false);
    return !m_ended;
}

void ChildProcess::Wait()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ended)
        Collect(true);
}

bool ChildProcess::WaitFor(int timeoutMs, int stopDescriptor)
{
    if (!IsRunning())
        return true;
    // A pidfd reads ready once the program has ended; without one (an old
    // system) the wait looks again in short steps.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    const Deadline deadline = Deadline::In(timeoutMs < 0 ? 0 : std::max(timeoutMs, 1));
    for (;;) {
        int waitMs = ended >= 0 ? 0 : kNoPidfdStepMs;
        if (!deadline.Bound(waitMs))
            break;
        pollfd watched[2] = {{stopDescriptor, POLLIN, 0}, {ended, POLLIN, 0}};
        const int ready = poll(watched, ended >= 0 ? 2 : 1, waitMs == 0 ? -1 : waitMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (!IsRunning() || (ready > 0 && watched[0].revents != 0))
            break;
    }
    if (ended >= 0)
        close(ended);
    return !IsRunning();
}

void ChildProcess::LeaveToReaper()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ended)
        return;
    if (!ChildReaper::Adopt(m_pid)) {
        kill(m_pid, SIGKILL);
        Collect(true);
        return;
    }
    m_ended = true;
    m_statusLost = true;
    m_exitCode = LostExitCode;
}

void ChildProcess::Kill()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ended)
        return;
    Collect(false);
    if (m_ended)
        return;
    kill(m_pid, SIGKILL);
    Collect(true);
}

std::optional<int> ChildProcess::ExitCode()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ended)
        Collect(false);
    if (!m_ended)
        return std::nullopt;
    return m_exitCode;
}

bool ChildProcess::ExitStatusLost()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended && m_statusLost;
}

int OutputPipe::Create(std::unique_ptr<OutputPipe>& created)
{
    std::unique_ptr<OutputPipe> pipe(new OutputPipe());
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return errno;
    pipe->m_read = ends[0];
    pipe->m_write = ends[1];
    pipe->m_interrupt = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (pipe->m_interrupt < 0)
        return errno;
    created = std::move(pipe);
    return 0;
}

OutputPipe::~OutputPipe()
{
    for (int descriptor : {m_read, m_write, m_interrupt}) {
        if (descriptor >= 0)
            close(descriptor);
    }
}

void OutputPipe::CloseWriteEnd()
{
    if (m_write >= 0)
        close(m_write);
    m_write = -1;
}

long OutputPipe::Wait(bool forOutput, int timeoutMs, int stopDescriptor)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    pollfd watched[3] = {{m_interrupt, POLLIN, 0}, {stopDescriptor, POLLIN, 0}, {m_read, POLLIN, 0}};
    for (;;) {
        int waitMs = -1;
        if (timeoutMs >= 0)
            waitMs = static_cast<int>(std::max<long long>(0,
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        const int ready = poll(watched, forOutput ? 3 : 2, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return EndOfOutput;
        if (watched[0].revents != 0 || watched[1].revents != 0)
            return Interrupted;
        if (ready == 0)
            return TimedOut;
        return 1;
    }
}

long OutputPipe::Read(char* buffer, size_t size, int timeoutMs, int stopDescriptor)
{
    const long waited = Wait(true, timeoutMs, stopDescriptor);
    if (waited != 1)
        return waited;
    for (;;) {
        const ssize_t count = read(m_read, buffer, size);
        if (count < 0 && errno == EINTR)
            continue;
        return count > 0 ? static_cast<long>(count) : EndOfOutput;
    }
}

long OutputPipe::Pause(int timeoutMs)
{
    return Wait(false, timeoutMs);
}

long OutputPipe::Available()
{
    int count = 0;
    if (m_read < 0 || ioctl(m_read, FIONREAD, &count) != 0)
        return -1;
    return count;
}

void OutputPipe::Interrupt()
{
    const uint64_t one = 1;
    // The counter only grows and is never read, so the descriptor stays readable.
    while (write(m_interrupt, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

int InputPipe::Create(std::unique_ptr<InputPipe>& created)
{
    std::unique_ptr<InputPipe> pipe(new InputPipe());
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return errno;
    pipe->m_read = ends[0];
    pipe->m_write = ends[1];
    // Only our end: a write to a full pipe returns, and Write waits for room with
    // its bound and its stop. The program's end blocks as programs expect.
    if (fcntl(pipe->m_write, F_SETFL, fcntl(pipe->m_write, F_GETFL) | O_NONBLOCK) != 0)
        return errno;
    created = std::move(pipe);
    return 0;
}

int InputPipe::AwaitRoom(const MTUtils::Deadline& deadline, int stopDescriptor)
{
    for (;;) {
        int waitMs = 0;
        if (!deadline.Bound(waitMs))
            return ETIMEDOUT;
        pollfd watched[2] = {{m_write, POLLOUT, 0}, {stopDescriptor, POLLIN, 0}};
        const int ready = poll(watched, 2, waitMs == 0 ? -1 : waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return errno;
        if (watched[1].revents != 0)
            return ECANCELED;
        if (watched[0].revents != 0)
            return 0; // room, or the reader has gone (the write tells EPIPE)
    }
}

InputPipe::~InputPipe()
{
    CloseReadEnd();
    Close();
}

int InputPipe::Write(const char* data, size_t size, int timeoutMs, int stopDescriptor)
{
    if (m_write < 0)
        return EBADF;
    const Deadline deadline = Deadline::In(timeoutMs < 0 ? 0 : std::max(timeoutMs, 1));
    while (size > 0) {
        // MSG_NOSIGNAL exists only for sockets: a reader that has gone must give
        // EPIPE here, not end the process, so SIGPIPE is blocked for the write.
        sigset_t pipeSignal, previous;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
        const ssize_t written = write(m_write, data, size);
        const int error = errno;
        // Take the signal this write raised before unblocking: with EPIPE, or
        // beside a part written when the reader went meanwhile.
        sigset_t pending;
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{0, 0};
            sigtimedwait(&pipeSignal, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (written < 0 && error == EINTR)
            continue;
        // The pipe is full: the reader is given until the deadline to take more.
        if (written < 0 && error == EAGAIN) {
            if (const int waited = AwaitRoom(deadline, stopDescriptor); waited != 0)
                return waited;
            continue;
        }
        if (written < 0)
            return error;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

void InputPipe::Close()
{
    if (m_write >= 0)
        close(m_write);
    m_write = -1;
}

void InputPipe::CloseReadEnd()
{
    if (m_read >= 0)
        close(m_read);
    m_read = -1;
}

int StartDetached(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments.front().find('/') == std::string::npos)
        return ENOENT;
    std::vector<char*> argv = ArgumentVector(arguments);
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0)
        return errno;
    // The program is the grandchild: the child ends at once and is collected
    // here, so the program is nobody's child of ours to collect or to end.
    const pid_t child = fork();
    if (child == 0) {
        close(errorPipe[0]);
        const pid_t program = fork();
        if (program < 0)
            FailDetachedChild(errorPipe[1], errno);
        if (program > 0)
            _exit(0);
        PrepareDetachedChild();
        execve(argv.front(), argv.data(), environ);
        FailDetachedChild(errorPipe[1], errno);
    }
    const int forkError = child < 0 ? errno : 0;
    close(errorPipe[1]);
    if (child > 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Nothing to read: the program runs (the pipe closed with its start).
    int error = forkError;
    if (error == 0) {
        ssize_t got;
        do {
            got = read(errorPipe[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        if (got != static_cast<ssize_t>(sizeof error))
            error = 0;
    }
    close(errorPipe[0]);
    return error;
}

std::optional<long long> FindProcessByExecutableName(const std::string& name, bool exact)
{
    const std::vector<long long> ids = ProcessIds();
    const std::string loweredName = LowerAscii(name);
    for (long long id : ids) {
        const std::string executable = ExecutableName(std::to_string(id));
        if (executable.empty())
            continue;
        const bool matches = exact ? executable == name : LowerAscii(executable).find(loweredName) != std::string::npos;
        if (matches)
            return id;
    }
    return std::nullopt;
}

std::vector<long long> FindProcessesMappingFile(const std::string& executablePart, const std::string& mappedName)
{
    std::vector<long long> found;
    for (long long id : ProcessIds()) {
        if (ExecutableName(std::to_string(id)).find(executablePart) != std::string::npos && MapsFileNamed(id, mappedName))
            found.push_back(id);
    }
    return found;
}

bool ProcessExists(long long id)
{
    return id > 0 && (kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM);
}

bool KillProcess(long long id)
{
    return id > 0 && kill(static_cast<pid_t>(id), SIGKILL) == 0;
}

std::string CurrentExecutablePath()
{
    return ReadLink("/proc/self/exe");
}

} // namespace Platform
