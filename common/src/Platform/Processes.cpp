/*
 * Starts programs, exchanges data with them through pipes, waits for and ends them, and finds
 * processes through /proc. The Start forms and StartDetached gather arguments and environment into
 * a ChildStarter::Plan. A ChildProcess then holds the id until Collect has taken the exit status,
 * with m_mutex keeping one thread from collecting while another signals. Pipes are given to Start,
 * which closes this process's copy of the program's end, so that each side can notice when the
 * other has gone. Waits poll the awaited descriptor together with the calling thread's stop and,
 * for output, an interrupt and the program's end.
 */
#include "Platform/Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

#include "Config/KXLogger.h"
#include "MTUtils/Deadline.h"
#include "MTUtils/StopRequest.h"
#include "Platform/ChildReaper.h"
#include "Platform/ChildStarter.h"
#include "Platform/FileReads.h"
#include "Platform/FileReplace.h"

// POSIX leaves it to the program to declare this variable.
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

// Reads one argument after the program. Backslashes are special only in front of a double quote:
// each pair gives one backslash, and an odd one left over makes the quote literal. Three
// backslashes and a quote thus give one backslash and a quote character, while two and a quote
// give one backslash and a quote that opens or closes a group.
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
                // With an even count the quote stays unread, and the next round treats it as a
                // grouping quote.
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
            // Inside a group a doubled quote is one literal quote and the group goes on: "a""b"
            // gives a"b.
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
    // readlink cuts a long target without telling, so a completely filled buffer is taken as a
    // failure instead of returning half a path.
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
        // Linux adds this to the link's target when the running file was removed or replaced;
        // without it the name compares as before.
        static const std::string deleted = " (deleted)";
        if (executable.size() > deleted.size()
            && executable.compare(executable.size() - deleted.size(), deleted.size(), deleted) == 0)
            executable.resize(executable.size() - deleted.size());
        return BaseName(executable);
    }
    // Another user's process: the program it was started as.
    std::string arguments;
    ReadWholeFileWatchingStop("/proc/" + pid + "/cmdline", arguments, FileBounds::SystemTableBytes);
    // The arguments in cmdline are separated by zero bytes, so the part before the first is the
    // program. A kernel thread's cmdline is empty and gives an empty name.
    return BaseName(arguments.substr(0, arguments.find('\0')));
}

// The ids of the machine's processes, lowest first.
std::vector<long long> ProcessIds()
{
    std::vector<long long> ids;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const std::string entryName = entry->d_name;
            // Only the folders with all-digit names in /proc are processes.
            if (!entryName.empty() && std::all_of(entryName.begin(), entryName.end(), [](char c) { return c >= '0' && c <= '9'; }))
                ids.push_back(std::stoll(entryName));
        }
        closedir(proc);
    }
    // readdir promises no order, and FindProcessByExecutableName relies on this one to return the
    // lowest id.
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
        // The columns before the path (addresses, rights, offset, device, inode) hold no slash, so
        // the first one begins the path. Anonymous mappings have none and are skipped.
        const size_t path = line.find('/');
        if (path != std::string::npos && BaseName(line.substr(path)) == mappedName)
            return true;
    }
    return false;
}

// The caller's environment with `added` ("NAME=value") in place of the variables
// of the same names.
std::vector<std::string> EnvironmentEntries(const std::vector<std::string>& added)
{
    const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name = nameOf(*entry);
        // Whole names are compared: an added "PATH=/x" drops the inherited PATH but keeps
        // PATH_INFO.
        if (std::none_of(added.begin(), added.end(), [&](const std::string& a) { return nameOf(a) == name; }))
            entries.emplace_back(*entry);
    }
    entries.insert(entries.end(), added.begin(), added.end());
    return entries;
}

// A descriptor that reads ready once the program `pid` has ended (a pidfd, closed
// on exec by itself); -1 where the system gives none.
int EndDescriptor(int pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

void CloseDescriptor(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
}

// What a wait watches to end at the calling thread's stop; -1 for none.
int CurrentStopDescriptor()
{
    MTUtils::StopRequest* const stop = MTUtils::StopRequest::OfCurrentThread();
    return stop != nullptr ? stop->Descriptor() : -1;
}

// What a poll within a wait of `timeoutMs` (negative: without limit) may wait,
// so that the wait ends by its deadline.
int PollMs(int timeoutMs, const Deadline& deadline)
{
    if (timeoutMs < 0)
        return -1;
    int waitMs = 0;
    // Zero makes poll look once and return, both for a timeout of 0 and when the deadline has
    // already passed.
    return timeoutMs > 0 && deadline.Bound(waitMs) ? waitMs : 0;
}

// Whether a descriptor reads ready now; false for -1.
bool ReadsReady(int descriptor)
{
    pollfd watched{descriptor, POLLIN, 0};
    // poll reports a hang-up without being asked, so a pipe whose writers have all gone counts as
    // ready too.
    return descriptor >= 0 && poll(&watched, 1, 0) > 0;
}

// Starts as the plan says, logging what the caller's line of a failed start (its
// error number) would not tell.
int StartPlanned(const ChildStarter::Plan& plan, int& pid)
{
    const int error = ChildStarter::Start(plan, pid);
    if (error == ETIMEDOUT)
        KX_LOG(true, "{0} did not begin within {1} ms: the start of a program whose file does not load holds the starter",
            plan.arguments.front(), plan.boundMs);
    else if (error == ECANCELED)
        KX_LOG(false, "{0} was not started: stopping began while it waited behind the start of a program whose file "
                      "does not load", plan.arguments.front());
    return error;
}

} // namespace

// Splits by two rules: ReadProgram takes the first word, where a backslash is an ordinary
// character, and ReadArgument the others. For example "/opt/my app/run" -n "" gives three entries:
// /opt/my app/run, -n and an empty one, since an empty pair of quotes still makes an argument. A
// blank line gives an empty list.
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
        // Starts on a character that is not blank, so each round moves forward and the loop ends.
        position = ReadArgument(commandLine, position, argument);
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

int ChildProcess::Start(const std::vector<std::string>& arguments, std::unique_ptr<ChildProcess>& started,
    Lifetime lifetime)
{
    return Spawn(arguments, -1, -1, started, lifetime);
}

int ChildProcess::Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
    std::unique_ptr<ChildProcess>& started)
{
    return Spawn(arguments, -1, -1, started, Lifetime::Own, environment);
}

// Runs the program with its output going into the pipe and with /dev/null as input, so that it
// reads an end at once instead of taking this process's input. A pipe serves one start only:
// HandOver closes the write end whether or not the start succeeded, and a second attempt gets
// EBADF.
int ChildProcess::Start(const std::vector<std::string>& arguments, OutputPipe& output,
    std::unique_ptr<ChildProcess>& started, Lifetime lifetime)
{
    if (output.m_write < 0)
        return EBADF;
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0)
        return errno;
    const int error = Spawn(arguments, nothing, output.m_write, started, lifetime);
    close(nothing);
    output.HandOver(error == 0 ? started->m_pid : 0);
    return error;
}

int ChildProcess::Start(const std::vector<std::string>& arguments, InputPipe& input, OutputPipe& output,
    std::unique_ptr<ChildProcess>& started, Lifetime lifetime)
{
    if (output.m_write < 0 || input.m_read < 0)
        return EBADF;
    const int error = Spawn(arguments, input.m_read, output.m_write, started, lifetime);
    output.HandOver(error == 0 ? started->m_pid : 0);
    // With this copy left open, the pipe would keep a reader after the program has gone, and Write
    // would wait for room instead of getting EPIPE.
    input.CloseReadEnd();
    return error;
}

// Common path of the Start forms. On failure `started` stays as it was; on success the object it
// held before is destroyed, which kills that object's program.
int ChildProcess::Spawn(const std::vector<std::string>& arguments, int inputDescriptor, int outputDescriptor,
    std::unique_ptr<ChildProcess>& started, Lifetime lifetime, const std::vector<std::string>& environment)
{
    ChildStarter::Plan plan;
    plan.arguments = arguments;
    plan.environment = EnvironmentEntries(environment);
    plan.input = inputDescriptor;
    plan.output = outputDescriptor;
    plan.endsWithProcess = lifetime == Lifetime::EndsWithThisProcess;
    // A program that is to end with this process gets its own group as well, so Kill and Collect
    // can end its children along with it. One in its own session is not marked so, and only the
    // program itself is signalled.
    plan.ownGroup = lifetime == Lifetime::OwnGroup || lifetime == Lifetime::EndsWithThisProcess;
    plan.ownSession = lifetime == Lifetime::OwnSession;
    plan.stopDescriptor = CurrentStopDescriptor();
    int pid = 0;
    if (const int error = StartPlanned(plan, pid); error != 0)
        return error;
    started.reset(new ChildProcess(pid, plan.ownGroup));
    return 0;
}

ChildProcess::~ChildProcess()
{
    Kill();
}

// Takes the exit status without waiting, if the program has ended. The caller holds m_mutex and
// has checked that m_ended is false: once the status is taken, the system may give the id to
// another process.
void ChildProcess::Collect()
{
    if (m_ownGroup) {
        // Looked at without collecting it: its group is ended while the
        // program's id, the group's, cannot be another's yet.
        siginfo_t ended{};
        int looked;
        do {
            looked = waitid(P_PID, static_cast<id_t>(m_pid), &ended, WEXITED | WNOHANG | WNOWAIT);
        } while (looked < 0 && errno == EINTR);
        // waitid also succeeds when nothing has ended; si_pid, zeroed above, then stays 0.
        if (looked == 0 && ended.si_pid == 0)
            return; // still running
        // Ends what the program left running in its group. This must come before waitpid, which
        // frees the id.
        if (looked == 0)
            kill(-m_pid, SIGKILL);
    }
    int status = 0;
    pid_t result;
    do {
        result = waitpid(m_pid, &status, WNOHANG);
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
        // The shell's convention: a program ended by SIGKILL (9) gives 137.
        m_exitCode = 128 + WTERMSIG(status);
    }
}

bool ChildProcess::IsRunning()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ended)
        Collect();
    return !m_ended;
}

// Looks at the program, then the stop, then the time, and sleeps in poll between rounds. An end is
// therefore reported as Ended even when the stop was raised or the time ran out meanwhile. A
// timeout of 0 or less looks once. The mutex is held only inside IsRunning, so other threads can
// use the object during the wait.
ChildProcess::WaitEnd ChildProcess::WaitFor(int timeoutMs, AtStop atStop)
{
    MTUtils::StopRequest* const stop =
        atStop == AtStop::EndsWait ? MTUtils::StopRequest::OfCurrentThread() : nullptr;
    const int stopDescriptor = stop != nullptr ? stop->Descriptor() : -1;
    // Without a descriptor for the program's end (an old system), or for the
    // stop, the wait looks again in short steps.
    const int ended = timeoutMs > 0 && IsRunning() ? EndDescriptor(m_pid) : -1;
    const bool stepped = ended < 0 || (stop != nullptr && stopDescriptor < 0);
    const Deadline deadline = Deadline::In(std::max(timeoutMs, 0));
    WaitEnd end = WaitEnd::TimedOut;
    for (;;) {
        if (!IsRunning()) {
            end = WaitEnd::Ended;
            break;
        }
        if (stop != nullptr && stop->IsRaised()) {
            end = WaitEnd::Stopped;
            break;
        }
        // In steps, poll sleeps at most 10 ms, less when the deadline is nearer; otherwise the
        // deadline alone sets the time.
        int waitMs = stepped ? kNoPidfdStepMs : 0;
        if (timeoutMs <= 0 || !deadline.Bound(waitMs))
            break;
        // poll skips negative descriptors, so a missing one needs no case of its own.
        pollfd watched[2] = {{ended, POLLIN, 0}, {stopDescriptor, POLLIN, 0}};
        if (poll(watched, 2, waitMs == 0 ? -1 : waitMs) < 0 && errno != EINTR)
            break;
    }
    CloseDescriptor(ended);
    return end;
}

// Gives up the program for good: marked as ended, its id is not signalled or waited for by this
// object again. From then on IsRunning answers false and the exit code is LostExitCode, although
// the program may still be running.
void ChildProcess::LeaveToReaper()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ended)
        return;
    // One the reaper cannot take runs on uncollected all the same.
    ChildReaper::Adopt(m_pid);
    m_ended = true;
    m_statusLost = true;
    m_exitCode = LostExitCode;
}

// Does nothing more when the program has already ended, as Collect has then dealt with its group.
// Otherwise the check and the signals share one lock, so no other thread can collect the program
// between them. The lock is released before WaitFor, whose IsRunning takes the same mutex.
void ChildProcess::Kill()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_ended)
            Collect();
        if (m_ended)
            return;
        // Not collected yet: neither id can be another's.
        if (m_ownGroup)
            kill(-m_pid, SIGKILL);
        // Sent to the program as well, which reaches it even if it has moved to another group.
        kill(m_pid, SIGKILL);
    }
    // It ends at once, unless the system holds it.
    if (WaitFor(KillWaitMs, AtStop::WaitsOn) != WaitEnd::Ended)
        LeaveToReaper();
}

std::optional<int> ChildProcess::ExitCode()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ended)
        Collect();
    if (!m_ended)
        return std::nullopt;
    return m_exitCode;
}

// Does not look at the program itself: the answer stays false until another call has noticed the
// end.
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
    // On this early return the unique_ptr destroys the half-made pipe, whose destructor closes the
    // two ends.
    if (pipe->m_interrupt < 0)
        return errno;
    created = std::move(pipe);
    return 0;
}

OutputPipe::~OutputPipe()
{
    for (int descriptor : {m_read, m_write, m_interrupt, m_writerEnded})
        CloseDescriptor(descriptor);
}

// Called once the start was tried, with the program's id or 0 after a failure. As long as this
// process held the write end, reading would never come to an end. The end descriptor covers
// children of the program that inherited the write end and keep it open after the program is gone.
void OutputPipe::HandOver(int pid)
{
    CloseDescriptor(m_write);
    m_write = -1;
    if (pid > 0 && m_writerEnded < 0)
        m_writerEnded = EndDescriptor(pid);
}

// Returns 1 when Read may read, else Interrupted, TimedOut or EndOfOutput. The order of the checks
// is the order of precedence: an interrupt or stop wins over waiting output, and waiting output
// over the program's end, so nothing it wrote is dropped.
long OutputPipe::WaitForOutput(int timeoutMs)
{
    const Deadline deadline = Deadline::In(timeoutMs);
    pollfd watched[4] = {{m_interrupt, POLLIN, 0}, {CurrentStopDescriptor(), POLLIN, 0}, {m_read, POLLIN, 0},
        {m_writerEnded, POLLIN, 0}};
    for (;;) {
        const int ready = poll(watched, 4, PollMs(timeoutMs, deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return EndOfOutput;
        if (watched[0].revents != 0 || watched[1].revents != 0)
            return Interrupted;
        // Also set by a hang-up without data; Read then gets 0 bytes and answers EndOfOutput.
        if (watched[2].revents != 0)
            return 1;
        // The program has ended: what it wrote is in the pipe by now.
        if (watched[3].revents != 0)
            return ReadsReady(m_read) ? 1 : EndOfOutput;
        return TimedOut;
    }
}

long OutputPipe::Read(char* buffer, size_t size, int timeoutMs)
{
    const long waited = WaitForOutput(timeoutMs);
    if (waited != 1)
        return waited;
    for (;;) {
        const ssize_t count = read(m_read, buffer, size);
        if (count < 0 && errno == EINTR)
            continue;
        // May be fewer bytes than asked for. No bytes and a read error both count as the end.
        return count > 0 ? static_cast<long>(count) : EndOfOutput;
    }
}

// Tells how many bytes can be read without waiting, or -1 when the pipe cannot be asked.
long OutputPipe::Available()
{
    int count = 0;
    if (m_read < 0 || ioctl(m_read, FIONREAD, &count) != 0)
        return -1;
    return count;
}

// Ends a running WaitForOutput from another thread and also each later one: there is no way back,
// so reading is over for this pipe.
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

// Waits until the pipe takes more data: 0 for room, ETIMEDOUT, ECANCELED at the calling thread's
// stop, or poll's error. The stop is checked before the room, so a reader that keeps taking data
// cannot hold it off.
int InputPipe::AwaitRoom(const MTUtils::Deadline& deadline)
{
    pollfd watched[2] = {{m_write, POLLOUT, 0}, {CurrentStopDescriptor(), POLLIN, 0}};
    for (;;) {
        int waitMs = 0;
        if (!deadline.Bound(waitMs))
            return ETIMEDOUT;
        // A bound still at 0 means that the deadline has no limit, which poll writes as -1.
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

// Writes all of the data or returns an error number; after an error, part of it may already be in
// the pipe and the caller is not told how much. The timeout covers the whole call, not each piece.
int InputPipe::Write(const char* data, size_t size, int timeoutMs)
{
    if (m_write < 0)
        return EBADF;
    // Here 0 stands for no limit, so a negative timeout becomes 0 and a timeout of 0 becomes 1 ms.
    const Deadline deadline = Deadline::In(timeoutMs < 0 ? 0 : std::max(timeoutMs, 1));
    while (size > 0) {
        // A reader that has gone must give EPIPE here, not end the process.
        const ssize_t written = Platform::WriteWithoutPipeSignal(m_write, data, size);
        // Kept at once, before another call can change errno.
        const int error = errno;
        if (written < 0 && error == EINTR)
            continue;
        // The pipe is full: the reader is given until the deadline to take more.
        if (written < 0 && error == EAGAIN) {
            if (const int waited = AwaitRoom(deadline); waited != 0)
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

// The program reads the end of its input once no write end is open. Setting -1 makes a second call
// harmless and lets a later Write answer EBADF instead of writing to a reused descriptor.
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

// Starts a program that no ChildProcess looks after: its id is dropped, so it cannot be waited for
// or killed through this code. The program must be given with a slash in its path; a bare name is
// refused with ENOENT and not searched for.
int StartDetached(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments.front().find('/') == std::string::npos)
        return ENOENT;
    ChildStarter::Plan plan;
    plan.arguments = arguments;
    plan.environment = EnvironmentEntries({});
    plan.detached = true;
    int pid = 0;
    return StartPlanned(plan, pid);
}

// Returns the lowest matching id. An exact match respects case; otherwise any part of the file
// name will do, with ASCII case ignored: "Server" finds "myserver-2". Processes whose name cannot
// be read are passed over.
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
        // The name is checked first, so the much longer table of mappings is read only for
        // processes that fit. Case matters in both comparisons.
        if (ExecutableName(std::to_string(id)).find(executablePart) != std::string::npos && MapsFileNamed(id, mappedName))
            found.push_back(id);
    }
    return found;
}

// Signal 0 checks the id without sending anything, and EPERM means that the process is there but
// belongs to someone else. One that has ended but is not yet collected still exists. Ids of 0 and
// below are refused because kill takes them as groups of processes.
bool ProcessExists(long long id)
{
    return id > 0 && (kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM);
}

// True means that the signal was sent, not that the process has ended. The check of the id matters
// here: kill with -1 would reach every process this user may signal.
bool KillProcess(long long id)
{
    return id > 0 && kill(static_cast<pid_t>(id), SIGKILL) == 0;
}

// Empty when the link cannot be read.
std::string CurrentExecutablePath()
{
    return ReadLink("/proc/self/exe");
}

} // namespace Platform
