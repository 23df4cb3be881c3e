#include "support/ProcessState.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvex::test {

namespace {

// The line of /proc/<pid>/stat; empty once the process is gone.
std::string StatLine(const std::string& pid)
{
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    return line;
}

// How long a name /proc keeps.
constexpr size_t kKeptNameLength = 15;

} // namespace

char ProcessStateOf(long long pid)
{
    const std::string line = StatLine(std::to_string(pid));
    // The state follows the program's name, which is in parentheses and may hold any character.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

std::vector<long long> OwnChildrenNamed(const std::string& name)
{
    const std::string kept = "(" + name.substr(0, kKeptNameLength) + ")";
    std::vector<long long> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        const std::string line = StatLine(pid);
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || line.substr(open, close + 1 - open) != kept)
            continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long long parent = 0;
        if (rest >> state >> parent && parent == getpid())
            children.push_back(std::stoll(pid));
    }
    return children;
}

} // namespace korvex::test
