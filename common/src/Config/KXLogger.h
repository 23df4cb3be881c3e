#pragma once
// The library's logger: a process-wide singleton with three sinks (an in-memory
// console buffer, the debugger output and the module's log file), each switched by
// a threshold from the configuration (consoleLog, debugviewLog, fileLog).
#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "Library/DLLExport.h"
#include "Text/TFormatPackage.h"

class DLLExport CKXLogger {
public:
    // Logs through every sink whose threshold takes the level; false when the
    // message was filtered out or no logger exists.
    static bool Log(bool isError, const TMessage& file, int line, const TMessage& function, const TFormatPackage& message);
    // Writes a normal file line whatever fileLog says.
    static void LogToFile(const TMessage& file, int line, const TMessage& function, const TFormatPackage& message);
    // Appends to the console buffer (and the debugger when switched on), never the file.
    static void ConsolePrint(bool isError, const TFormatPackage& message);

    static bool IsLogEnabled(bool isError);
    static bool IsLogToConsoleEnabled(bool isError);
    static bool IsLogToFileEnabled(bool isError);
    static bool IsLogToOutputDebugViewEnabled();
    static bool IsDebugBuild();

    // A copy of the console buffer (the web interface reads it).
    static std::wstring GetConsoleText();

    // The clock that line times and log file names are read from.
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Test hook: replaces the logger by a new one that reads its levels from the
    // configuration again, starts with an empty console buffer and file-name cache,
    // and reads the time from the given clock (an empty one: the system clock).
    static void ReinitializeForTests(Clock clock = Clock());

private:
    explicit CKXLogger(Clock clock);
    CKXLogger& operator=(const CKXLogger&) = default;

    static CKXLogger* GetInstance();
    // Runs DoLog on the instance under the logger's lock; false without a logger.
    static bool LogThroughInstance(int mode, bool isError, const TMessage& file, int line, const TMessage& function,
        const TFormatPackage& message);
    bool DoLog(int mode, bool isError, const TMessage& file, int line, const TMessage& function, const TFormatPackage& message);
    std::wstring GetModuleLogFile();
    // The log folder of a module file, worked out again only when the machine's data
    // folder or the module file differs from the last line's.
    const std::wstring& GetLogFolder(const std::wstring& moduleFile);
    std::string FormatTime(const char* format) const;
    void AppendToConsole(const std::wstring& line);
    std::wstring& GetConsoleLogBuffer() { return m_consoleBuffer; }
    std::map<std::wstring, std::wstring>& GetLogFiles() { return m_logFiles; }
    bool IsLogEnabledInternal(bool isError) const;
    bool IsLogToConsoleEnabledInternal(bool isError) const;
    bool IsLogToFileEnabledInternal(bool isError) const;
    bool IsLogToOutputDebugViewEnabledInternal() const;

    static CKXLogger* iInstance;

    std::map<std::wstring, std::wstring> m_logFiles;
    std::string m_logFolderDataFolder;
    std::wstring m_logFolderModuleFile;
    std::wstring m_logFolder;
    std::wstring m_consoleBuffer;
    int m_fileLevel = 1;
    int m_consoleLevel = 1;
    int m_debuggerLevel = 0;
    Clock m_clock;

    friend class LogScope;
    friend struct CKXLoggerLifetime;
};

// Writes "SCOPE STARTED: {0}" on construction and, when that line was logged,
// "SCOPE FINISHED: {0}" on destruction. The texts the package refers to must
// outlive the scope object.
class DLLExport LogScope {
public:
    LogScope(const TMessage& file, int line, const TMessage& function, const TFormatPackage& what);
    ~LogScope();
    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;

private:
    TMessage m_file;
    int m_line;
    TMessage m_function;
    TFormatPackage m_what;
    bool m_logged;
};

// Call-site helpers: the caller's file and line. KX_LOG names the calling
// function as the compiler does (unqualified); KX_LOG_AS takes the name to show,
// for lines that must carry a qualified or public name ("CUtils::RenameFileKX").
#define KX_LOG_AS(isError, function, ...) \
    CKXLogger::Log((isError), __FILE__, __LINE__, (function), TFormatPackage(__VA_ARGS__))
#define KX_LOG(isError, ...) KX_LOG_AS((isError), __func__, __VA_ARGS__)
#define KX_LOG_SCOPE(...) LogScope kxLogScope##__LINE__(__FILE__, __LINE__, __func__, TFormatPackage(__VA_ARGS__))
