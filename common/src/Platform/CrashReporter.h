#pragma once
// The crash-reporter library, a sibling file of the product
// ("Korvex_CrashReporter.dll" in the module folder). It is loaded on first use,
// only by its absolute path in the module folder, and kept loaded.
#include <cstdint>
#include <string>

namespace Platform {

// The file name of the crash-reporter library.
extern const char* const kCrashReporterFileName;
// The library's entry that records a screen video for crash reports. It takes, in
// order: flags, the duration and the frame interval in milliseconds, the desired
// frame size (two 32-bit integers) and an owner window (null); its result is ignored.
extern const char* const kCrashReporterVideoEntry;
using CrashReporterVideoFunction = int (*)(int flags, int durationMs, int frameIntervalMs, const int32_t* frameSize, void* owner);

// Loads the library from `moduleFolder` (an absolute path) and asks it for the
// video. False when the folder is not absolute, or the library or its entry is
// missing (logged once; a library that failed is not tried again until the folder
// changes).
bool RequestCrashReportVideo(const std::string& moduleFolder);

// Whether this process has loaded the library from `moduleFolder`.
bool IsCrashReporterLoaded(const std::string& moduleFolder);

} // namespace Platform
