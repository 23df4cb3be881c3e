#pragma once
// A value of a process's status file (/proc/<pid>/status), for the memory figures
// of the benchmarks.
#include <cstdlib>
#include <fstream>
#include <string>

// The value of the line `name` ("VmRSS", "VmHWM") in kB, of this process or of the
// one given ("self" or a process id); -1 when the line is absent.
inline long long StatusKb(const std::string& name, const std::string& process = "self")
{
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::atoll(line.c_str() + name.size() + 1);
    return -1;
}
