#pragma once
// This copy of the library offers its own log as the process's report log
// (Platform::SetReportLog) when it is loaded and no host has installed one, and
// withdraws it when it is unloaded. What the headless user interface would have
// shown then reaches the log of a process that holds just this library; a host
// that installs its report log first keeps it.
#include <string>

namespace Platform {

// Writes the line to this copy's log under the function's name.
void LibraryReportLog(const char* function, const std::string& line);

} // namespace Platform
