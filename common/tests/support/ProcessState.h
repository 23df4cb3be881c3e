#pragma once
// What /proc tells of a process of the machine, for tests that check whether a
// program still runs, has ended without being collected, or is gone.
#include <string>
#include <vector>

namespace korvex::test {

// The process's state letter ('Z': ended and not collected); 0 once it is gone
// (collected, or never there).
char ProcessStateOf(long long pid);

// The children of this process, ended and not collected ones too, that run the
// program of that file name (as far as /proc keeps it: its first 15 characters).
std::vector<long long> OwnChildrenNamed(const std::string& name);

} // namespace korvex::test
