// A stand-in Java runtime for the tests of the runtime search, copied by them into
// folder trees under the name "java" (or other names). It knows its own copy by
// /proc/self/exe and, beside it, reads
//   <copy>.version   text it prints on standard error, as a Java runtime prints
//                    its version there
//   <copy>.exit      its exit code (0 when the file is absent)
// and appends one line to <copy>.runs on every run, so that tests count the runs.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

std::string OwnPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main()
{
    const std::string self = OwnPath();
    std::ofstream(self + ".runs", std::ios::app) << "run\n";
    std::cerr << ReadFile(self + ".version");
    const std::string exitCode = ReadFile(self + ".exit");
    return exitCode.empty() ? 0 : std::atoi(exitCode.c_str());
}
