#pragma once
// One plug-in of a PluginManager: its file, versions and revision, and the runner
// process that serves it.
//
// The runner "Quillex.exe" of the module folder is started with the arguments
// -plugin <path> -secret <secret>; its standard output and error share one pipe.
// Framing: the runner first answers one JSON object ({"status":"running"} when it
// is ready), optionally after console text and the marker "--###--###--". Each
// request is UTF-8 text and one NUL byte; each answer is console text, the
// marker, one JSON object and one NUL byte. The console text is moved into the
// answer's member "console" (SplitConsoleOutput).
//
// The runner's pipes are touched only under the record's execution lock. A
// runner ends with this process however this process ends; an idle one ends
// when its input is closed (CloseRunner, and the record's end).
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Formats/KXVersion.h"
#include "Library/DLLExport.h"
#include "Plugins/PluginManager.h"
#include <json/value.h>

namespace Platform {
class ChildProcess;
class InputPipe;
class OutputPipe;
}

// Ends the runner processes ("Quillex.exe") that have the plug-in library of that
// file name loaded and that this user may end; false when the processes cannot be listed.
DLLExport bool KXKillAnyQuillex(const std::wstring& pluginFileName);

class DLLExport PluginManager::PluginModule {
public:
    // Numbers with a fixed meaning.
    static constexpr int StillRunning = 259;
    static constexpr int UpdatePending = 212;
    static constexpr int NotLoadable = 126;
    static constexpr int NotUpToDate = 40;
    static constexpr int WriteFailedWithoutCode = 74156;
    static constexpr int EmptyRequest = -2;
    static constexpr int NoRunYet = -15;
    // The result of a run that stopping ended (the thread's stop, or the host's
    // on its main thread): the write or read gave up and the runner was ended.
    static constexpr int Stopped = ECANCELED;
    static constexpr const char* StoppedText = "Plugin run ended: stopping";
    // The most a runner's start answer (console text, marker and object) may
    // hold: the object is a short status. A longer one is a failed start.
    static constexpr size_t MaxStartAnswerBytes = size_t{1} << 20;
    // The most one answer to a request may hold, console text included: the
    // largest plug-in answers (the anchors of a large building) take a few
    // megabytes. A longer one ends the runner, and the run fails as a failed read
    // with the error number AnswerTooLarge.
    static constexpr size_t MaxCommandAnswerBytes = size_t{64} << 20;
    static constexpr int AnswerTooLarge = EMSGSIZE;
    static constexpr const char* Marker = "--###--###--";
    static constexpr const char* RunnerProgram = "Quillex.exe";

    PluginModule();
    // Closes the runner's input and ends the runner.
    ~PluginModule();
    // Copies every field but the runner and the lock.
    PluginModule(const PluginModule& other);
    PluginModule& operator=(const PluginModule&) = delete;

    // The status object: hello, name, versions, revision, runner or "not yet started", file.
    void GetStatus(Json::Value& status) const;

    // Starts the runner; throws std::runtime_error with the reason on failure, and
    // MTUtils::StopException (StoppedText) when stopping had begun before the
    // start or ended its wait for the start answer (a runner that ended or did
    // not answer in time during a stop is the start's own failure). A runner that
    // cannot load the plug-in (126) has it downloaded once and is started again;
    // a second 126 throws "Plugin not started: 126".
    void StartRunner(AddonIdentification* identification, bool downloadUntested);
    // One request; 0 on success, else the result the numbers above name or a
    // system error code. The answer (or an error object) goes to `output`. The
    // request's write waits for the runner to take it within the answer's bound
    // (AddonWaits::runnerAnswer); write and read end at a stop (Stopped).
    int Execute(const std::string& request, std::string& output);
    // Ends the runner: its input closed, up to `graceMs` to exit, then killed.
    void CloseRunner(int graceMs = 0);
    bool HasRunner() const { return m_runnerId != 0; }
    // The runner's process id; 0 without a runner.
    long long RunnerId() const { return m_runnerId; }
    // The runner's last start answer (null before a start).
    Json::Value Hello() const;
    // Whether the record names a library file (a scan found it, or a download
    // installed it), not only the bare name that a run was asked for.
    bool HasLibraryFile() const;
    // Whether the calling thread's stop has been raised: no runner starts, and a
    // run in progress ends.
    static bool Stopping();

    // Moves the console text before the marker into the JSON object after it as
    // the member "console"; the object ends at the first NUL after the marker.
    // Text without the marker stays. Throws std::out_of_range "invalid string
    // position" when no "}" follows the marker.
    static void SplitConsoleOutput(std::string& text);

    // Downloads and installs the plug-in from the plug-in service (see
    // PluginUpdates.cpp); true when installed. A download or unpacking that the
    // stop ended throws its failure on (MTUtils::StopException::Caused).
    bool DownloadPlugin(AddonIdentification* identification, bool downloadUntested, bool revert);
    // The download URL without the secret.
    std::wstring GetDownloadUrl(AddonIdentification* identification, bool downloadUntested) const;
    // The service asked the check-list step to leave the record as it is.
    void MarkUpToDate() { upToDate = true; }

    // Test hook: the move of a downloaded file into place (the platform's rename
    // when empty). Files mapped by a running program are not locked here, so
    // tests tell which destinations count as locked.
    using FileMove = std::function<bool(const std::wstring& from, const std::wstring& to)>;
    static void SetFileMoveForTests(FileMove move);

    // The status shows these: a record that is listed changes them only under
    // its execution lock and its status guard (a download that installs), so
    // that the status, read under neither, stays whole.
    std::wstring name;
    std::wstring path;
    KXVersion fileVersion;
    KXVersion productVersion;
    std::string revision;
    bool upToDate = false;
    bool downloadFailed = false;
    // Held while a request runs in this plug-in.
    std::mutex executionLock;

private:
    // One start; true when the runner answered "running". Otherwise the runner is
    // ended and `exitCode` holds its last observed exit code.
    bool StartOnce(int& exitCode);
    // Waits for the runner's first bytes within the start budget; the count
    // available (0 for none, OutputPipe::Interrupted when the stop ended the wait
    // for them or for the exit code of a runner whose output ended) and the last
    // observed exit code.
    long WaitForStartAnswer(int& exitCode);
    // Reads the start answer until its object has arrived and parses, within the
    // start budget and MaxStartAnswerBytes; each byte is looked at once and the
    // object parsed once it has closed. A read that stopping ended ends the runner
    // and throws MTUtils::StopException.
    bool ReadStartAnswer(long available);
    void EndFailedStart(int& exitCode);
    // Reads one answer up to its NUL within AddonWaits::runnerAnswer and
    // MaxCommandAnswerBytes; 0 or the error number of a failed read (ETIMEDOUT
    // when the runner neither answered nor ended in time, AnswerTooLarge when the
    // answer outgrew its bound, Stopped when stopping ended the wait; the runner
    // is then ended). `ended` tells that the
    // runner's output ended (a complete answer may have been read before).
    int ReadAnswer(std::string& output, bool& ended);

    // Moves a downloaded file into place; false when the destination is locked.
    static bool MoveIntoPlace(const std::wstring& from, const std::wstring& to);
    // The folder a download of this record is installed into, with its trailing separator.
    std::wstring DestinationFolder() const;
    // Moves the unpacked files into the destination; false (and the rest left)
    // when one stays locked.
    bool InstallUnpackedFiles(const std::wstring& unpackFolder, const std::wstring& destination);

    void SetHello(const Json::Value& value);
    // The installed download's versions and file become the record's.
    void TakeInstalled(const PluginModule& installed, const std::wstring& installedPath);

    // What the status shows is read without the execution lock: the runner's id
    // is atomic, and the start answer, the file and the versions have a guard.
    std::atomic<long long> m_runnerId{0};
    mutable std::mutex m_statusMutex;
    Json::Value m_hello;
    std::unique_ptr<Platform::ChildProcess> m_runner;
    std::unique_ptr<Platform::InputPipe> m_input;
    std::unique_ptr<Platform::OutputPipe> m_output;
};
