#include "Plugins/PluginLibraryCheck.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Addon/AddonWaits.h"
#include "Config/KXLogger.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "MTUtils/StopRequest.h"
#include "Platform/ModuleFile.h"
#include "Platform/Processes.h"
#include "Plugins/PluginCheckProtocol.h"

namespace PluginLibraryCheck {

namespace {

namespace P = PluginCheckProtocol;
using Clock = std::chrono::steady_clock;

const char* const kFunction = "PluginManager::CheckPlugin";
// More than any report of a real library (a revision text is a few dozen bytes).
constexpr size_t kLongestReport = 256 * 1024;

// The program the tests put in place of the one beside the library; empty: none.
std::mutex g_programMutex;
std::wstring g_programForTests;

// What one run of the program gave.
struct Run {
    std::string output;
    bool timedOut = false;
    bool tooLong = false;
    // The calling thread's stop ended the run.
    bool stopped = false;
    std::optional<int> exitCode;
    // Reaped by the system (a host that ignores SIGCHLD): no exit code to judge.
    bool statusLost = false;

    bool CutShort() const { return timedOut || tooLong || stopped; }
};

// What is left of the check's time limit, for a wait.
int LeftMs(const std::optional<Clock::time_point>& deadline)
{
    if (!deadline)
        return INT_MAX;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Appends a read; false once the output is longer than a report can be.
bool Append(Run& run, const char* chunk, long count)
{
    run.output.append(chunk, static_cast<size_t>(count));
    run.tooLong = run.output.size() > kLongestReport;
    return !run.tooLong;
}

// Reads the program's report until its output ends (also once the program has
// ended and what it left is read: it may have passed its output on to a process
// that still holds it), the deadline passes or the stop comes.
void Collect(Platform::OutputPipe& pipe, const std::optional<Clock::time_point>& deadline, Run& run)
{
    char chunk[4096];
    for (;;) {
        const long count = pipe.Read(chunk, sizeof chunk, LeftMs(deadline));
        if (count > 0 && Append(run, chunk, count))
            continue;
        run.timedOut = count == Platform::OutputPipe::TimedOut;
        run.stopped = count == Platform::OutputPipe::Interrupted;
        return;
    }
}

// Waits for the program to end until the deadline or the stop; ends it when it
// is still running then, and collects it.
void Finish(Platform::ChildProcess& program, const std::optional<Clock::time_point>& deadline, Run& run)
{
    if (!run.CutShort()) {
        const Platform::ChildProcess::WaitEnd end = program.WaitFor(LeftMs(deadline));
        run.timedOut = end == Platform::ChildProcess::WaitEnd::TimedOut;
        run.stopped = end == Platform::ChildProcess::WaitEnd::Stopped;
    }
    program.Kill();
    run.exitCode = program.ExitCode();
    run.statusLost = program.ExitStatusLost();
}

// The complete lines of the output: a line the program did not end was cut off by its end.
std::vector<std::string> Lines(const std::string& output)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A line's word and, after one blank, its value; nothing for a line without a blank.
std::pair<std::string, std::optional<std::string>> Split(const std::string& line)
{
    const size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return {line, std::nullopt};
    return {line.substr(0, blank), line.substr(blank + 1)};
}

// The words the program writes with a value: after one blank, also when the value
// is empty (a null revision); every other word stands alone on its line.
bool TakesValue(const std::string& word)
{
    return word == P::OpenFailed || word == P::Version || word == P::Revision;
}

bool ReadInt(const char*& at, const char* end, int32_t& value)
{
    while (at < end && *at == ' ')
        ++at;
    const std::from_chars_result read = std::from_chars(at, end, value);
    at = read.ptr;
    return read.ec == std::errc();
}

bool ReadVersion(const std::string& text, Report& report)
{
    const char* at = text.data();
    const char* end = at + text.size();
    return ReadInt(at, end, report.major) && ReadInt(at, end, report.minor) && ReadInt(at, end, report.build) &&
        at == end;
}

bool ReadHex(const std::string& hex, std::string& text)
{
    if (hex.size() % 2 != 0)
        return false;
    text.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned int byte = 0;
        const std::from_chars_result read = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
        if (read.ec != std::errc() || read.ptr != hex.data() + i + 2)
            return false;
        text += static_cast<char>(byte);
    }
    return true;
}

// The steps a report names besides "open-failed" and "no-entry".
bool IsStep(const std::string& word)
{
    for (const char* step : {P::Loaded, P::VersionCall, P::Version, P::RevisionCall, P::Revision, P::End})
        if (word == step)
            return true;
    return false;
}

// Where a program that did not finish stopped, by the last step it reported.
Stop StopOfLastStep(const std::string& last)
{
    if (last == P::VersionCall)
        return Stop::FaultedVersion;
    if (last.empty() || last == P::Loaded)
        return Stop::FaultedLoading;
    return Stop::FaultedLater;
}

// Logs what ended a check that did not finish.
void LogFailedRun(const std::wstring& path, const Run& run, int limitMs)
{
    if (run.stopped)
        KX_LOG_AS(false, kFunction, "The check of plugin library {0} was ended: stopping", path);
    else if (run.timedOut)
        KX_LOG_AS(true, kFunction, "The check of plugin library {0} did not end within {1} ms and was ended", path, limitMs);
    else if (run.tooLong)
        KX_LOG_AS(true, kFunction, "The check of plugin library {0} wrote more than {1} bytes", path, kLongestReport);
    else if (run.statusLost)
        KX_LOG_AS(true, kFunction, "The check of plugin library {0} ended before its last step", path);
    else if (run.exitCode && *run.exitCode > 128)
        KX_LOG_AS(true, kFunction, "The check of plugin library {0} ended by signal {1}", path, *run.exitCode - 128);
    else
        KX_LOG_AS(true, kFunction, "The check of plugin library {0} ended with exit code {1}", path,
            run.exitCode.value_or(Platform::ChildProcess::LostExitCode));
}

} // namespace

std::wstring ProgramPath()
{
    {
        std::lock_guard<std::mutex> lock(g_programMutex);
        if (!g_programForTests.empty())
            return g_programForTests;
    }
    return CUtils::GetBasePath(WidePath(Platform::OwnModuleFile())) + CUtils::StringUTF8ToWstring(P::ProgramName);
}

void SetProgramPathForTests(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(g_programMutex);
    g_programForTests = path;
}

Report ReadReport(const std::string& output, bool exitedCleanly)
{
    Report report;
    std::string last;
    bool loaded = false;
    for (const std::string& line : Lines(output)) {
        const auto [word, value] = Split(line);
        // A line that is not what the program writes ends the reading there.
        if (value.has_value() != TakesValue(word))
            break;
        if (word == P::OpenFailed) {
            report.stop = Stop::NotLoadable;
            report.reason = *value;
            return report;
        }
        if (word == P::NoEntry) {
            report.stop = Stop::NoEntry;
            return report;
        }
        if (!IsStep(word))
            break;
        if (word == P::Version && !(report.hasVersion = ReadVersion(*value, report)))
            break;
        if (word == P::Revision && !(report.hasRevision = ReadHex(*value, report.revision)))
            break;
        loaded = loaded || word == P::Loaded;
        last = word;
    }
    report.stop = exitedCleanly && loaded && last == P::End ? Stop::Done : StopOfLastStep(last);
    return report;
}

Report Check(const std::wstring& path)
{
    // No check starts once the caller is stopping.
    if (MTUtils::StopRequest::IsRaisedForCurrentThread()) {
        Report stopped;
        stopped.stop = Stop::Stopped;
        return stopped;
    }
    const std::wstring program = ProgramPath();
    std::unique_ptr<Platform::OutputPipe> pipe;
    std::unique_ptr<Platform::ChildProcess> started;
    int error = Platform::OutputPipe::Create(pipe);
    if (error == 0)
        error = Platform::ChildProcess::Start({NativePath(program), NativePath(path)}, *pipe, started,
            Platform::ChildProcess::Lifetime::EndsWithThisProcess);
    if (error != 0) {
        Report notRun;
        notRun.reason = std::strerror(error);
        return notRun;
    }
    const int limitMs = AddonWaits::Current().pluginCheck;
    std::optional<Clock::time_point> deadline;
    if (limitMs > 0)
        deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    Run run;
    Collect(*pipe, deadline, run);
    Finish(*started, deadline, run);
    const bool exitedCleanly = !run.CutShort() && (run.exitCode == 0 || run.statusLost);
    Report report = ReadReport(run.output, exitedCleanly);
    if (run.stopped)
        report.stop = Stop::Stopped;
    if (report.stop != Stop::Done && report.stop != Stop::NotLoadable && report.stop != Stop::NoEntry)
        LogFailedRun(path, run, limitMs);
    return report;
}

} // namespace PluginLibraryCheck
