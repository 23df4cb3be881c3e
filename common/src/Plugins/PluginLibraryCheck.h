#pragma once
// What a plug-in library exports, read in a short-lived process of its own: the
// program "korvex-plugin-check" beside the common library's own file (see
// Plugins/PluginCheckProtocol.h). Plug-in code never runs in this process, so a
// library that faults while it loads or reports its version ends that process
// only, and one that hangs is ended once the time limit
// (AddonWaits::pluginCheck) has passed.
//
// A child is started rather than this process forked: a fork of a process with
// threads copies locks that other threads may hold (the allocator's, the
// loader's, the logger's), and loading a library in such a copy can block on
// them; a program started afresh has none of that.
#include <cstdint>
#include <string>

namespace PluginLibraryCheck {

// Where the check stopped.
enum class Stop {
    Done,           // every step was done: a plug-in
    NotLoadable,    // the library did not load (`reason`: the loader's text)
    NoEntry,        // the library has no ExecutePlugin
    FaultedLoading, // the program faulted, hung or ended before the version call
    FaultedVersion, // ... in PluginVersion
    FaultedLater,   // ... after PluginVersion (in PluginRevision, or while ending)
    NotRun,         // the program could not be started (`reason`: the system's text)
    Stopped,        // the caller's stop ended the check, or came before it began
};

struct Report {
    Stop stop = Stop::NotRun;
    std::string reason;
    bool hasVersion = false;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    bool hasRevision = false;
    std::string revision;
};

// Checks the library at `path` (a file the caller has judged safe to load). A
// check that stops at a fault or a time-out is logged with what happened; that
// the program could not be started is left to the caller, which checks many
// libraries in a row and tells it once. The calling thread's stop ends a check
// at once (the program is ended and collected; one normal log line), and no
// check starts once it has come. The program ends with this process, however
// this process ends.
Report Check(const std::wstring& path);

// The check program's path: beside the common library's own file.
std::wstring ProgramPath();
// Tests: the program at `path` instead; an empty path restores the default.
void SetProgramPathForTests(const std::wstring& path);

// What the program's output says. Done only when the program reported the
// library loaded and then its last step, and `exitedCleanly` (it ended by
// itself, in time, with the exit code 0);
// else where it stopped. A line that is not one the program writes (a word the
// protocol does not know, a value missing or where none belongs, values that do
// not read) ends the reading there.
Report ReadReport(const std::string& output, bool exitedCleanly);

} // namespace PluginLibraryCheck
