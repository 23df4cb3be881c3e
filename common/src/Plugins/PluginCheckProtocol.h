#pragma once
// What the plug-in check program (programs/PluginCheck.cpp) tells the library
// about one plug-in library; the program and Plugins/PluginLibraryCheck.cpp
// share these names. The program is started with the library's path as its only
// argument. It loads the library, looks for ExecutePlugin, calls PluginVersion
// and PluginRevision when they exist, and writes one line to its standard
// output as it reaches each step, so that the library can tell where a plug-in
// that faulted or hung stopped:
//
//   "open-failed <reason>"            the library did not load; the program ends
//   "no-entry"                        it has no ExecutePlugin; the program ends
//   "loaded"                          it loaded and has ExecutePlugin
//   "version-call"                    PluginVersion is called now
//   "version <major> <minor> <build>" what it reported
//   "revision-call"                   PluginRevision is called now
//   "revision <hex>"                  its text as hexadecimal bytes (none for null)
//   "end"                             every step was done
//
// The program ends with the exit code 0 after "open-failed", "no-entry" and
// "end". What the plug-in writes itself reaches nobody: the program's standard
// output and error lead to /dev/null before the library is loaded.

namespace PluginCheckProtocol {

// The program's file name, beside the common library's own file.
constexpr const char* ProgramName = "korvex-plugin-check";

constexpr const char* OpenFailed = "open-failed";
constexpr const char* NoEntry = "no-entry";
constexpr const char* Loaded = "loaded";
constexpr const char* VersionCall = "version-call";
constexpr const char* Version = "version";
constexpr const char* RevisionCall = "revision-call";
constexpr const char* Revision = "revision";
constexpr const char* End = "end";

// The exit code of a program started without exactly one argument.
constexpr int UsageExitCode = 2;

} // namespace PluginCheckProtocol
