#include "Config/KXLogger.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/DataFolders.h"
#include "Platform/DebugOutput.h"
#include "Platform/SystemInfo.h"

namespace {

enum LogMode { EModeLog = 0, EModeConsole = 1, EModeFile = 2 };

constexpr size_t kConsoleCapacity = 65536;
constexpr size_t kConsoleTrim = 16384;

// One lock for the instance's creation and every log call: lines never interleave
// and the buffer and file-name cache are never touched by two threads at once. It
// is recursive because creating the logger and writing its file reach code that
// logs in turn.
std::recursive_mutex g_mutex;
// Set by the static destructor: from then on there is no logger.
std::atomic<bool> g_gone{false};
// Which levels the current instance's sinks take (bit 0 normal, bit 1 errors), or -1
// while there is none. The levels are fixed for an instance's life, so a filtered
// call can return without taking the lock: log calls at the normal level are free
// on busy threads.
std::atomic<int> g_takenLevels{-1};
// Set on the creating thread while the instance is being made.
bool g_creating = false;
// The clock the next instance is made with.
CKXLogger::Clock g_nextClock;
// How deep the calling thread is inside a log call; a log line that the logger's
// own file handling writes must not write the file again.
thread_local int t_depth = 0;

// The level of a message: 1 for a normal one, 0 for an error; a sink takes the
// message when its level is above it.
int MessageLevel(bool isError)
{
    return isError ? 0 : 1;
}

// Creates the log folder with its missing parents. Silently: a folder that cannot
// be made only loses the file lines, and the folder functions' failure box would
// otherwise come up for every line logged.
void CreateLogFolder(const std::wstring& folder)
{
    if (CUtils::IsExistingDirectory(folder))
        return;
    std::error_code ignored;
    std::filesystem::create_directories(NativePath(folder), ignored);
}

std::string Utf8(const TMessage& message)
{
    return TFormatPackage(message).ToString();
}

} // namespace

CKXLogger* CKXLogger::iInstance = nullptr;

// Deletes the logger when the library is unloaded or the process ends.
struct CKXLoggerLifetime {
    ~CKXLoggerLifetime()
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        g_gone = true;
        delete CKXLogger::iInstance;
        CKXLogger::iInstance = nullptr;
    }
};

namespace {
CKXLoggerLifetime g_lifetime;
}

CKXLogger::CKXLogger(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return std::chrono::system_clock::now(); };
    Config config;
    m_consoleLevel = config->GetIntProperty("consoleLog", 1);
    m_debuggerLevel = config->GetIntProperty("debugviewLog", 0);
    m_fileLevel = config->GetIntProperty("fileLog", 1);
    if (m_consoleLevel != 0)
        m_consoleBuffer.reserve(kConsoleCapacity);
    Platform::SetDebugOutputLevel(m_debuggerLevel);
    g_takenLevels = (IsLogEnabledInternal(false) ? 1 : 0) | (IsLogEnabledInternal(true) ? 2 : 0);
}

CKXLogger* CKXLogger::GetInstance()
{
    if (g_gone)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (g_gone || g_creating)
        return nullptr;
    if (iInstance == nullptr) {
        g_creating = true;
        CKXLogger* instance = nullptr;
        try {
            instance = new CKXLogger(g_nextClock);
        } catch (...) {
            instance = nullptr;
        }
        g_creating = false;
        iInstance = instance;
    }
    return iInstance;
}

void CKXLogger::ReinitializeForTests(Clock clock)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_takenLevels = -1;
    delete iInstance;
    iInstance = nullptr;
    g_nextClock = std::move(clock);
    // Made at once, so that the switches it sets elsewhere follow the new settings.
    GetInstance();
}

bool CKXLogger::LogThroughInstance(int mode, bool isError, const TMessage& file, int line, const TMessage& function,
    const TFormatPackage& message)
{
    if (g_gone)
        return false;
    if (mode == EModeLog) {
        const int taken = g_takenLevels.load();
        if (taken >= 0 && (taken & (isError ? 2 : 1)) == 0)
            return false;
    }
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    CKXLogger* instance = GetInstance();
    if (instance == nullptr)
        return false;
    ++t_depth;
    bool result = false;
    try {
        result = instance->DoLog(mode, isError, file, line, function, message);
    } catch (...) {
        // Logging never fails its caller.
    }
    --t_depth;
    return result;
}

bool CKXLogger::Log(bool isError, const TMessage& file, int line, const TMessage& function, const TFormatPackage& message)
{
    return LogThroughInstance(EModeLog, isError, file, line, function, message);
}

void CKXLogger::LogToFile(const TMessage& file, int line, const TMessage& function, const TFormatPackage& message)
{
    LogThroughInstance(EModeFile, false, file, line, function, message);
}

void CKXLogger::ConsolePrint(bool isError, const TFormatPackage& message)
{
    LogThroughInstance(EModeConsole, isError, "", 0, "", message);
}

bool CKXLogger::IsLogEnabled(bool isError)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    CKXLogger* instance = GetInstance();
    return instance != nullptr && instance->IsLogEnabledInternal(isError);
}

bool CKXLogger::IsLogToConsoleEnabled(bool isError)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    CKXLogger* instance = GetInstance();
    return instance != nullptr && instance->IsLogToConsoleEnabledInternal(isError);
}

bool CKXLogger::IsLogToFileEnabled(bool isError)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    CKXLogger* instance = GetInstance();
    return instance != nullptr && instance->IsLogToFileEnabledInternal(isError);
}

bool CKXLogger::IsLogToOutputDebugViewEnabled()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    CKXLogger* instance = GetInstance();
    return instance != nullptr && instance->IsLogToOutputDebugViewEnabledInternal();
}

bool CKXLogger::IsDebugBuild()
{
    return false;
}

std::wstring CKXLogger::GetConsoleText()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    CKXLogger* instance = GetInstance();
    return instance == nullptr ? std::wstring() : instance->GetConsoleLogBuffer();
}

bool CKXLogger::IsLogEnabledInternal(bool isError) const
{
    return IsLogToFileEnabledInternal(isError) || IsLogToConsoleEnabledInternal(isError)
        || IsLogToOutputDebugViewEnabledInternal();
}

bool CKXLogger::IsLogToConsoleEnabledInternal(bool isError) const
{
    return m_consoleLevel > MessageLevel(isError);
}

bool CKXLogger::IsLogToFileEnabledInternal(bool isError) const
{
    return m_fileLevel > MessageLevel(isError);
}

bool CKXLogger::IsLogToOutputDebugViewEnabledInternal() const
{
    return m_debuggerLevel > 0;
}

std::string CKXLogger::FormatTime(const char* format) const
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(m_clock());
    std::tm local {};
    localtime_r(&seconds, &local);
    char text[64];
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

void CKXLogger::AppendToConsole(const std::wstring& line)
{
    std::wstring& buffer = GetConsoleLogBuffer();
    if (buffer.size() + line.size() > kConsoleCapacity) {
        buffer.erase(0, std::max(kConsoleTrim, line.size()));
        if (buffer.size() > 4)
            buffer.replace(0, 4, L"...\n");
    }
    buffer += line;
}

bool CKXLogger::DoLog(int mode, bool isError, const TMessage& file, int line, const TMessage& function,
    const TFormatPackage& message)
{
    if (mode == EModeLog && !IsLogEnabledInternal(isError))
        return false;

    const bool toConsole = mode == EModeConsole || (mode == EModeLog && IsLogToConsoleEnabledInternal(isError));
    const bool toDebugger = mode != EModeFile && IsLogToOutputDebugViewEnabledInternal();
    // A nested call (the file handling below logged) never writes the file again.
    const bool toFile = t_depth <= 1 && (mode == EModeFile || (mode == EModeLog && IsLogToFileEnabledInternal(isError)));

    if (toConsole || toDebugger) {
        std::wstring text = CUtils::EscapeControlCharacters(message.ToWString(), true);
        while (!text.empty() && text.back() == L'\n')
            text.pop_back();
        std::wstring consoleLine = CUtils::StringUTF8ToWstring(FormatTime("%I:%M:%S")) + L" [Korvex Tools] ";
        if (isError)
            consoleLine += L"ERROR ";
        consoleLine += text;
        consoleLine += L'\n';
        if (toConsole)
            AppendToConsole(consoleLine);
        if (toDebugger)
            Platform::DebugOutput(CUtils::WstringToStringUTF8(consoleLine));
    }

    if (toFile) {
        std::string fileLine = FormatTime("%I:%M:%S");
        fileLine += " [ ";
        fileLine += Utf8(function);
        fileLine += " ] ";
        // Texts from outside (paths, names) may hold line breaks: none of them can
        // start a line that reads as an entry of its own.
        fileLine += CUtils::EscapeControlCharacters(message.ToString(), true);
        fileLine += " (";
        fileLine += Utf8(file);
        fileLine += ":";
        fileLine += std::to_string(line);
        fileLine += ")\n";
        CUtils::AppendStringToFile(GetModuleLogFile(), fileLine);
    }
    return true;
}

const std::wstring& CKXLogger::GetLogFolder(const std::wstring& moduleFile)
{
    std::string dataFolder = Platform::MachineDataFolder();
    if (m_logFolder.empty() || dataFolder != m_logFolderDataFolder || moduleFile != m_logFolderModuleFile) {
        const std::wstring separator = CUtils::GetPathSeparatorW();
        m_logFolder = CUtils::GetProgramDataKorvexPath() + separator + CUtils::GetModuleId(false) + separator + L"Logs";
        m_logFolderDataFolder = std::move(dataFolder);
        m_logFolderModuleFile = moduleFile;
    }
    return m_logFolder;
}

std::wstring CKXLogger::GetModuleLogFile()
{
    const std::wstring moduleFile = CUtils::GetModuleFilePath();
    // Made again for every line: a log folder removed meanwhile comes back.
    const std::wstring& folder = GetLogFolder(moduleFile);
    CreateLogFolder(folder);
    const std::wstring separator = CUtils::GetPathSeparatorW();
    std::map<std::wstring, std::wstring>& files = GetLogFiles();
    const auto found = files.find(moduleFile);
    if (found != files.end())
        return found->second;
    // The process id last: two hosts started within one minute write two files.
    const std::wstring logFile = folder + separator + CUtils::GetFileNameFromPath(moduleFile) + L"_"
        + CUtils::StringUTF8ToWstring(FormatTime("%d_%m_%I_%M")) + L"_" + std::to_wstring(Platform::CurrentProcessId())
        + L".log";
    files[moduleFile] = logFile;
    return logFile;
}

LogScope::LogScope(const TMessage& file, int line, const TMessage& function, const TFormatPackage& what)
    : m_file(file), m_line(line), m_function(function), m_what(what), m_logged(false)
{
    const std::string text = m_what.ToString();
    m_logged = CKXLogger::LogThroughInstance(EModeLog, false, m_file, m_line, m_function,
        TFormatPackage("SCOPE STARTED: {0}", text));
}

LogScope::~LogScope()
{
    if (!m_logged)
        return;
    const std::string text = m_what.ToString();
    CKXLogger::LogThroughInstance(EModeLog, false, m_file, m_line, m_function, TFormatPackage("SCOPE FINISHED: {0}", text));
}
