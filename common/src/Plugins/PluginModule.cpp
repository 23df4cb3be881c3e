#include "Plugins/PluginModule.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "Addon/AddonWaits.h"
#include "Config/KXLogger.h"
#include "Formats/PCUIDGenerator.h"
#include "Library/utils.h"
#include "MTUtils/StopException.h"
#include "MTUtils/StopRequest.h"
#include "Platform/Processes.h"
#include "Plugins/PluginFiles.h"
#include "Plugins/RunnerStartAnswerEnd.h"

namespace {

// Where the block comment that begins at `at` ends (the text's end when it does not).
size_t CommentEnd(std::string_view text, size_t at)
{
    const size_t close = text.find("*/", at + 2);
    return close == std::string_view::npos ? text.size() : close + 2;
}

// True when the object's text (its closing brace cut off) holds nothing after its
// opening brace but blanks and comments, which the reader of answers skips.
bool HoldsNoMember(std::string_view object)
{
    size_t at = object.find('{');
    if (at == std::string_view::npos)
        return false;
    for (++at; at < object.size();) {
        const std::string_view rest = object.substr(at);
        if (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\r' || rest.front() == '\n')
            ++at;
        else if (rest.starts_with("//"))
            at = std::min(object.size(), object.find_first_of("\r\n", at));
        else if (rest.starts_with("/*"))
            at = CommentEnd(object, at);
        else
            return false;
    }
    return true;
}

using Clock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 4096;
// The runner of a start that failed gets this long to exit by itself.
constexpr int kFailedStartExitMs = 2000;
// A read that reached the end of the runner's output waits this long for its exit code.
constexpr int kExitCodeWaitMs = 2000;
// The error number of a read that found the runner's output closed.
constexpr int kBrokenPipe = EPIPE;
// The error number of a read that waited for the runner's answer in vain.
constexpr int kTimedOut = ETIMEDOUT;
// The error number of a write or read that stopping ended.
constexpr int kStopped = PluginManager::PluginModule::Stopped;

int RemainingMs(Clock::time_point deadline)
{
    return static_cast<int>(std::max<long long>(0,
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

// The runner's exit code, or StillRunning.
int ObservedExitCode(Platform::ChildProcess& runner)
{
    const std::optional<int> code = runner.ExitCode();
    return code ? *code : PluginManager::PluginModule::StillRunning;
}

// Waits up to `milliseconds` for the runner to end (less when stopping); its exit code or StillRunning.
int WaitForExit(Platform::ChildProcess& runner, int milliseconds)
{
    runner.WaitFor(milliseconds);
    return ObservedExitCode(runner);
}

bool IsRunningAnswer(const Json::Value& hello)
{
    return hello.isObject() && hello["status"].isString() && hello["status"].asString() == "running";
}

bool HelloCodeIs(const Json::Value& hello, int code)
{
    return hello.isObject() && hello["code"].isInt() && hello["code"].asInt() == code;
}

// Whether the output holds the marker starting before its last 12 bytes: a
// complete answer (the marker and at least the JSON after it).
bool HoldsCompleteAnswer(const std::string& output)
{
    const size_t marker = output.find(PluginManager::PluginModule::Marker);
    const size_t markerLength = std::char_traits<char>::length(PluginManager::PluginModule::Marker);
    return marker != std::string::npos && output.size() >= markerLength && marker < output.size() - markerLength;
}

} // namespace

PluginManager::PluginModule::PluginModule() = default;

PluginManager::PluginModule::~PluginModule()
{
    CloseRunner();
}

PluginManager::PluginModule::PluginModule(const PluginModule& other)
    : upToDate(other.upToDate), downloadFailed(other.downloadFailed)
{
    std::lock_guard<std::mutex> lock(other.m_statusMutex);
    name = other.name;
    path = other.path;
    fileVersion = other.fileVersion;
    productVersion = other.productVersion;
    revision = other.revision;
    m_hello = other.m_hello;
}

Json::Value PluginManager::PluginModule::Hello() const
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    return m_hello;
}

void PluginManager::PluginModule::SetHello(const Json::Value& value)
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    m_hello = value;
}

bool PluginManager::PluginModule::HasLibraryFile() const
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    return path != name;
}

void PluginManager::PluginModule::TakeInstalled(const PluginModule& installed, const std::wstring& installedPath)
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    fileVersion = installed.fileVersion;
    productVersion = installed.productVersion;
    path = installedPath;
}

void PluginManager::PluginModule::GetStatus(Json::Value& status) const
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    status = Json::Value(Json::objectValue);
    status["hello"] = m_hello;
    status["name"] = CUtils::WstringToStringUTF8(name);
    productVersion.ToJson(status["product_version"]);
    fileVersion.ToJson(status["file_version"]);
    if (!revision.empty())
        status["revision"] = revision;
    if (const long long runner = m_runnerId) {
        // The runner is a process of its own: its main thread has its id.
        status["pid"] = static_cast<Json::Int64>(runner);
        status["tid"] = static_cast<Json::Int64>(runner);
    } else {
        status["status"] = "not yet started";
    }
    status["file"] = CUtils::WstringToStringUTF8(path);
}

void PluginManager::PluginModule::CloseRunner(int graceMs)
{
    if (m_input)
        m_input->Close();
    if (m_runner && graceMs > 0)
        m_runner->WaitFor(graceMs);
    m_runnerId = 0;
    m_runner.reset(); // kills a runner that still runs, and collects it
    m_input.reset();
    m_output.reset();
}

void PluginManager::PluginModule::StartRunner(AddonIdentification* identification, bool downloadUntested)
{
    bool downloaded = false;
    for (;;) {
        int exitCode = 0;
        if (StartOnce(exitCode))
            return;
        const Json::Value hello = Hello();
        const bool notLoadable = exitCode == NotLoadable || HelloCodeIs(hello, NotLoadable);
        if (notLoadable && !downloaded) {
            downloaded = true;
            if (identification && DownloadPlugin(identification, downloadUntested, false)) {
                downloadUntested = false;
                continue;
            }
        }
        if (notLoadable && downloaded)
            throw std::runtime_error("Plugin not started: " + std::to_string(NotLoadable));
        if (hello.isObject() && hello.isMember("error"))
            throw std::runtime_error(hello["error"].asString());
        throw std::runtime_error("Plugin not started correctly");
    }
}

bool PluginManager::PluginModule::Stopping()
{
    return MTUtils::StopRequest::IsRaisedForCurrentThread();
}

bool PluginManager::PluginModule::StartOnce(int& exitCode)
{
    CloseRunner();
    SetHello(Json::Value());
    // No runner starts once stopping has begun.
    if (Stopping())
        throw MTUtils::StopException(StoppedText);
    const std::vector<std::string> arguments = {
        CUtils::WstringToStringUTF8(CUtils::GetModuleDirPath() + L"/" + CUtils::StringUTF8ToWstring(RunnerProgram)),
        "-plugin", CUtils::WstringToStringUTF8(path), "-secret", PCUIDGenerator::GetSecretForPlugin(path)};
    int error = Platform::InputPipe::Create(m_input);
    if (error == 0)
        error = Platform::OutputPipe::Create(m_output);
    if (error == 0)
        error = Platform::ChildProcess::Start(arguments, *m_input, *m_output, m_runner,
            Platform::ChildProcess::Lifetime::EndsWithThisProcess);
    if (error != 0) {
        CloseRunner();
        throw std::runtime_error("Failed to launch the plugin " + std::to_string(error));
    }
    exitCode = 0;
    const long available = WaitForStartAnswer(exitCode);
    if (available <= 0) {
        CloseRunner();
        // Only a wait that the stop ended is the stop's: a runner that ended, or
        // did not answer in time, during a stop failed by itself.
        if (available == Platform::OutputPipe::Interrupted)
            throw MTUtils::StopException(StoppedText);
        if (exitCode == StillRunning)
            throw std::runtime_error("Plugin start timedout.");
        if (exitCode == UpdatePending)
            throw std::runtime_error("Plugin not started, update is pending.");
        throw std::runtime_error("Plugin not started: " + std::to_string(exitCode));
    }
    if (ReadStartAnswer(available) && IsRunningAnswer(Hello())) {
        m_runnerId = m_runner->Id();
        return true;
    }
    EndFailedStart(exitCode);
    return false;
}

long PluginManager::PluginModule::WaitForStartAnswer(int& exitCode)
{
    const long waited = m_output->WaitForOutput(AddonWaits::Current().runnerStart);
    const long available = m_output->Available();
    if (available > 0)
        return available;
    // Nothing to read: the runner's output ended (it ended, or is about to), or
    // the start budget or stopping ended the wait. A wait for the ended runner's
    // exit code that the stop ends is the stop's too.
    const bool outputEnded = waited == Platform::OutputPipe::EndOfOutput || waited == 1;
    const bool stopped = waited == Platform::OutputPipe::Interrupted ||
        (outputEnded && m_runner->WaitFor(kExitCodeWaitMs) == Platform::ChildProcess::WaitEnd::Stopped);
    exitCode = ObservedExitCode(*m_runner);
    return stopped ? Platform::OutputPipe::Interrupted : 0;
}

bool PluginManager::PluginModule::ReadStartAnswer(long available)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(AddonWaits::Current().runnerStart);
    std::string text;
    RunnerStartAnswerEnd end;
    std::string chunk(std::clamp<size_t>(static_cast<size_t>(available), kReadChunk, MaxStartAnswerBytes), '\0');
    while (text.size() < MaxStartAnswerBytes) {
        const size_t room = std::min(chunk.size(), MaxStartAnswerBytes - text.size());
        const long count = m_output->Read(chunk.data(), room, RemainingMs(deadline));
        if (count == Platform::OutputPipe::Interrupted) {
            // Nobody interrupts a runner's output: the stop ended this start. The
            // runner goes, and the stop says why.
            CloseRunner();
            throw MTUtils::StopException(StoppedText);
        }
        if (count <= 0)
            return false;
        text.append(chunk.data(), static_cast<size_t>(count));
        const std::optional<size_t> objectEnd = end.Scan(text);
        if (!objectEnd)
            continue;
        std::string answer = text.substr(0, *objectEnd);
        SplitConsoleOutput(answer);
        Json::Value hello;
        if (PluginFiles::ParseJson(answer, hello)) {
            SetHello(hello);
            return true;
        }
        // Text before a marker may look like an object; what follows the marker is the answer.
        if (end.Final())
            return false;
    }
    KX_LOG_AS(true, "PluginManager::PluginModule::StartRunner", "The runner's start answer exceeds {0} bytes",
        MaxStartAnswerBytes);
    return false;
}

void PluginManager::PluginModule::EndFailedStart(int& exitCode)
{
    exitCode = WaitForExit(*m_runner, kFailedStartExitMs);
    // A runner that is still running is ended with the exit code 0.
    if (exitCode == StillRunning)
        exitCode = 0;
    CloseRunner();
}

int PluginManager::PluginModule::Execute(const std::string& request, std::string& output)
{
    const char* const function = "PluginManager::PluginModule::Execute";
    KX_LOG_AS(false, function, "PluginModule::Execute");
    KX_LOG_AS(false, function, "PluginModule::Execute - Start");
    long long processId = 0;
    const bool running = CUtils::IsProcessRunning(CUtils::StringUTF8ToWstring(RunnerProgram), true, processId);
    KX_LOG_AS(false, function, "PluginModule::Execute - Plugin launcher status: " + std::to_string(running ? 1 : 0) +
        " pid: " + std::to_string(running ? processId : 0));
    if (request.empty()) {
        KX_LOG_AS(true, function, "PluginModule::Execute - Provided data string is empty.");
        return EmptyRequest;
    }
    KX_LOG_AS(false, function, "PluginModule::Execute - Data Size: " + std::to_string(request.size()));
    KX_LOG_AS(false, function, "PluginModule::Execute - Bytes intended to be written: " + std::to_string(request.size() + 1));
    // A runner that stops reading holds the write no longer than it may take to answer.
    const int answerMs = AddonWaits::Current().runnerAnswer;
    const int writeError = m_input
        ? m_input->Write(request.c_str(), request.size() + 1, answerMs > 0 ? answerMs : -1)
        : EBADF;
    KX_LOG_AS(false, function,
        "PluginModule::Execute - Bytes actually written: " + std::to_string(writeError == 0 ? request.size() + 1 : 0));
    if (writeError == kStopped || writeError == ETIMEDOUT) {
        // Part of the request may have gone: the runner would read the next one
        // after it, so it goes.
        CloseRunner();
    }
    if (writeError == kStopped) {
        output = PluginFiles::ErrorAnswer("failed to initiate command execution", static_cast<uint32_t>(writeError));
        return writeError;
    }
    if (writeError != 0) {
        KX_LOG_AS(true, function, "PluginModule::Execute - WriteFile failed");
        KX_LOG_AS(true, function, "PluginModule::Execute - Error code: " + std::to_string(writeError));
        output = PluginFiles::ErrorAnswer("failed to initiate command execution", static_cast<uint32_t>(writeError));
        return writeError == 0 ? WriteFailedWithoutCode : writeError;
    }
    KX_LOG_AS(false, function, "PluginModule::Execute - WriteFile succeeded");
    bool ended = false;
    int result = ReadAnswer(output, ended);
    if (!m_runner)
        return result; // ended for not answering: nothing more to collect
    const bool keptComplete = ended && result == 0;
    if (!output.empty() && output.back() == '\0')
        output.pop_back();
    // A runner whose output ended is given a moment to be collected.
    const int exitCode = ended ? WaitForExit(*m_runner, kExitCodeWaitMs) : ObservedExitCode(*m_runner);
    if (exitCode != StillRunning && exitCode != 0) {
        result = exitCode;
        if (!keptComplete)
            output = PluginFiles::ErrorAnswer("Plugin exitted with error exit code", static_cast<uint32_t>(exitCode));
    }
    SplitConsoleOutput(output);
    return result;
}

int PluginManager::PluginModule::ReadAnswer(std::string& output, bool& ended)
{
    output.clear();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(AddonWaits::Current().runnerAnswer);
    char chunk[kReadChunk];
    while (output.empty() || output.back() != '\0') {
        const long count = m_output->Read(chunk, sizeof chunk, RemainingMs(deadline));
        if (count > 0 && output.size() + static_cast<size_t>(count) > MaxCommandAnswerBytes) {
            // Such a runner would write on for as long as it is read: it goes.
            KX_LOG_AS(true, "PluginManager::PluginModule::ReadAnswer", "The runner's answer exceeds {0} bytes",
                MaxCommandAnswerBytes);
            CloseRunner();
            output = PluginFiles::ErrorAnswer("failed to read command response", AnswerTooLarge);
            return AnswerTooLarge;
        }
        if (count > 0) {
            output.append(chunk, static_cast<size_t>(count));
            continue;
        }
        if (count == Platform::OutputPipe::Interrupted) {
            // Stopping ends the run: the runner, which may compute on for minutes, goes.
            CloseRunner();
            output = PluginFiles::ErrorAnswer("failed to read command response", kStopped);
            return kStopped;
        }
        if (count == Platform::OutputPipe::TimedOut) {
            // Its late answer would be taken for the next request's: the runner goes.
            KX_LOG_AS(true, "PluginManager::PluginModule::ReadAnswer",
                "The runner neither answered nor ended within {0} ms", AddonWaits::Current().runnerAnswer);
            CloseRunner();
            output = PluginFiles::ErrorAnswer("failed to read command response", kTimedOut);
            return kTimedOut;
        }
        ended = true;
        if (HoldsCompleteAnswer(output))
            return 0;
        output = PluginFiles::ErrorAnswer("failed to read command response", kBrokenPipe);
        return kBrokenPipe;
    }
    return 0;
}

void PluginManager::PluginModule::SplitConsoleOutput(std::string& text)
{
    const size_t marker = text.find(Marker);
    if (marker == std::string::npos)
        return;
    const std::string console = text.substr(0, marker);
    std::string answer = text.substr(marker + std::char_traits<char>::length(Marker));
    // The runner ends its answer with a NUL: what follows one is no part of it
    // (a JSON reader stops at the NUL and would miss the console member).
    answer.resize(std::min(answer.size(), answer.find('\0')));
    const size_t close = answer.rfind('}');
    if (close == std::string::npos)
        throw std::out_of_range("invalid string position");
    answer.resize(close);
    // An empty object takes the console member without a comma before it.
    const bool empty = HoldsNoMember(answer);
    text = answer + (empty ? "" : ",") + "\"console\":\"" + PluginFiles::EscapeJsonText(console) + "\"}";
}
