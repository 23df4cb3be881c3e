#include "Platform/Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace Platform {

namespace {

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
    std::ifstream in("/proc/" + pid + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return BaseName(first);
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
    if (arguments.empty() || arguments.front().empty())
        return ENOENT;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return ENOMEM;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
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
    const int error = posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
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
        m_exitCode = 0; // collected elsewhere: the code is lost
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

void ForgetChild(std::unique_ptr<ChildProcess> child)
{
    if (!child)
        return;
    std::thread([owned = std::move(child)]() { owned->Wait(); }).detach();
}

std::optional<long long> FindProcessByExecutableName(const std::string& name, bool exact)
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

std::string CurrentExecutablePath()
{
    return ReadLink("/proc/self/exe");
}

} // namespace Platform
