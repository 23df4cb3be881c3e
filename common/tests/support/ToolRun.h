#pragma once
// Runs a peer program (zip, unzip, 7z, ...) with an argument vector, never
// through a shell, and collects what it printed.
#include <string>
#include <vector>

namespace korvex::test {

// The exit code (-1 when the program could not be run); standard output and
// standard error go to `output` when given. `folder`: the working folder, when
// not empty. `peakKilobytes`, when given, receives the program's peak resident
// memory.
int RunTool(const std::vector<std::string>& arguments, std::string* output = nullptr, const std::string& folder = "",
    long* peakKilobytes = nullptr);

} // namespace korvex::test
