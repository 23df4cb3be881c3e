#include "support/ToolRun.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace korvex::test {

namespace {

using Clock = std::chrono::steady_clock;

// In the child: its own process group (so that a time-out kills whatever it
// starts too), killed when the test process ends, standard input from /dev/null
// and both outputs into the pipe; then the program. Never returns. Only calls
// that are safe after a fork of a threaded process: the allocator's locks may
// be held by a thread that does not exist in the child, so nothing allocates.
[[noreturn]] void ExecChild(char* const* argv, int pipeFds[2], const char* folder, pid_t parent)
{
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    const int input = open("/dev/null", O_RDONLY);
    if (input >= 0 && input != STDIN_FILENO) {
        dup2(input, STDIN_FILENO);
        close(input);
    }
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (*folder != '\0' && chdir(folder) != 0)
        _exit(127);
    execvp(argv[0], argv);
    _exit(127);
}

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// Reads the pipe until every writer closed it; false when the deadline came first.
bool ReadUntilEnd(int fd, std::string& text, Clock::time_point deadline)
{
    char buffer[4096];
    for (;;) {
        pollfd ready {fd, POLLIN, 0};
        const int waiting = MillisecondsLeft(deadline);
        const int polled = poll(&ready, 1, waiting);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0) {
            if (waiting == 0)
                return false;
            continue;
        }
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return true;
        text.append(buffer, static_cast<size_t>(count));
    }
}

// Collects the child; false when it is still running at the deadline. It waits
// blocked on the child's end (its process descriptor becomes readable when it
// exits), so that the time of a timed run ends when the program does: a run
// collected by looking every few milliseconds would count up to that much more.
bool Collect(pid_t child, int& status, rusage& usage, Clock::time_point deadline)
{
    const int exited = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    bool collected = false;
    for (;;) {
        const pid_t waited = wait4(child, &status, WNOHANG, &usage);
        if (waited == child) {
            collected = true;
            break;
        }
        if ((waited < 0 && errno != EINTR) || Clock::now() >= deadline)
            break;
        if (exited < 0) {
            // A kernel without process descriptors: a blocking wait of its own
            // cannot end at the deadline, so look again a moment later.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        pollfd end {exited, POLLIN, 0};
        poll(&end, 1, MillisecondsLeft(deadline));
    }
    if (exited >= 0)
        close(exited);
    return collected;
}

// RunTool's work; `seconds`, when given, receives the time from the fork to the
// end of the program (what this process does before, such as giving memory back,
// is not the program's).
int RunChild(const std::vector<std::string>& arguments, std::string* output, const std::string& folder,
    long* peakKilobytes, std::chrono::milliseconds timeLimit, double* seconds)
{
    if (arguments.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    const pid_t parent = getpid();
    const Clock::time_point deadline = Clock::now() + timeLimit;
    // The kernel counts the resident memory a child had before its exec, which is
    // this process's at the fork, into the child's peak: what this process freed
    // goes back to the system first, so that a peer's peak is its own.
    if (peakKilobytes != nullptr)
        malloc_trim(0);
    const Clock::time_point forked = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return -1;
    }
    if (child == 0)
        ExecChild(argv.data(), pipeFds, folder.c_str(), parent);
    // Also here, so that a kill at the time limit cannot come before the child's own call.
    setpgid(child, child);
    close(pipeFds[1]);
    std::string text;
    const bool ended = ReadUntilEnd(pipeFds[0], text, deadline);
    close(pipeFds[0]);
    int status = 0;
    rusage usage {};
    if (!ended || !Collect(child, status, usage, deadline)) {
        kill(-child, SIGKILL);
        waitpid(child, &status, 0);
        if (output != nullptr)
            *output = text + "\n" + arguments[0] + " did not end within "
                + std::to_string(timeLimit.count()) + " ms and was killed\n";
        return -1;
    }
    if (seconds != nullptr)
        *seconds = std::chrono::duration<double>(Clock::now() - forked).count();
    if (peakKilobytes != nullptr)
        *peakKilobytes = usage.ru_maxrss;
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int RunTool(const std::vector<std::string>& arguments, std::string* output, const std::string& folder, long* peakKilobytes,
    std::chrono::milliseconds timeLimit)
{
    return RunChild(arguments, output, folder, peakKilobytes, timeLimit, nullptr);
}

TimedToolRun RunToolTimed(const std::vector<std::string>& arguments)
{
    TimedToolRun run;
    run.exitCode = RunChild(arguments, &run.output, "", &run.peakKilobytes, kToolTimeLimit, &run.seconds);
    return run;
}

std::string ToolsFolder()
{
    if (const char* folder = std::getenv("KORVEX_TOOLS_DIR"); folder != nullptr && *folder != '\0')
        return folder;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache != '\0')
        return std::string(cache) + "/korvex-tools";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.cache/korvex-tools";
}

} // namespace korvex::test
