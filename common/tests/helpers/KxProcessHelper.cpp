// A small program that the process tests start.
//
//   KxProcessHelper exit N         ends with exit code N
//   KxProcessHelper sleep MS       sleeps MS milliseconds, then ends with 0
//   KxProcessHelper args FILE ...  writes each further argument to FILE, one per
//                                  line, and ends with 0
//   KxProcessHelper output OUT ERR writes OUT to standard output, then ERR to
//                                  standard error, and ends with 0
//   KxProcessHelper stdin          reads standard input to its end and prints
//                                  "read N" with the count of bytes
//   KxProcessHelper fds            prints the numbers of its open descriptors
//   KxProcessHelper pass-on MS     starts a copy of itself that keeps its output
//                                  open for MS milliseconds, prints the copy's
//                                  process id and ends with 0
//   KxProcessHelper keep-child MS  starts a copy of itself that sleeps MS
//                                  milliseconds, prints the copy's process id
//                                  and a line end, and sleeps MS milliseconds
//
// Started under the name "xdg-open" it plays the desktop opener: it writes its
// arguments to the file named by $KX_OPENER_RECORD, then, when
// $KX_OPENER_HOLD names a file, adds its process id to $KX_OPENER_PIDS and waits
// until that file exists (a minute at most), and ends with the code in
// $KX_OPENER_EXIT (0 when unset).
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

int WriteArguments(const char* file, int count, char** arguments)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < count; ++i)
        out << arguments[i] << '\n';
    return out ? 0 : 3;
}

int ReadStandardInput()
{
    char buffer[256];
    long total = 0;
    for (ssize_t count; (count = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
        total += count;
    std::printf("read %ld", total);
    return 0;
}

int PrintDescriptors()
{
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return 3;
    std::vector<int> descriptors;
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(folder))
            descriptors.push_back(std::atoi(entry->d_name));
    }
    closedir(folder);
    std::sort(descriptors.begin(), descriptors.end());
    for (size_t i = 0; i < descriptors.size(); ++i)
        std::printf(i == 0 ? "%d" : " %d", descriptors[i]);
    return 0;
}

// Waits until the file exists, for a minute at most.
void AwaitFile(const char* path)
{
    for (int waited = 0; waited < 60000 && access(path, F_OK) != 0; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int PlayOpener(int count, char** arguments)
{
    const char* record = std::getenv("KX_OPENER_RECORD");
    if (record != nullptr)
        WriteArguments(record, count, arguments);
    const char* hold = std::getenv("KX_OPENER_HOLD");
    const char* pids = std::getenv("KX_OPENER_PIDS");
    if (hold != nullptr && pids != nullptr) {
        std::ofstream(pids, std::ios::app) << getpid() << '\n';
        AwaitFile(hold);
    }
    const char* code = std::getenv("KX_OPENER_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}

// A copy of this program, which holds what this one holds (its output), sleeps
// that long and ends; -1 when there is none.
pid_t SleepingCopy(long milliseconds)
{
    const pid_t copy = fork();
    if (copy == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        _exit(0);
    }
    return copy;
}

// The copy keeps the output open while this program ends.
int PassOutputOn(long milliseconds)
{
    const pid_t copy = SleepingCopy(milliseconds);
    if (copy < 0)
        return 3;
    std::printf("%d", static_cast<int>(copy));
    return 0;
}

// A program of its own, which sleeps as long as this one.
int KeepChild(long milliseconds)
{
    const pid_t copy = SleepingCopy(milliseconds);
    if (copy < 0)
        return 3;
    std::printf("%d\n", static_cast<int>(copy));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return 0;
}

std::string BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

} // namespace

int main(int argc, char** argv)
{
    if (BaseName(argv[0]) == "xdg-open")
        return PlayOpener(argc - 1, argv + 1);
    if (argc == 2 && std::string(argv[1]) == "stdin")
        return ReadStandardInput();
    if (argc == 2 && std::string(argv[1]) == "fds")
        return PrintDescriptors();
    if (argc == 4 && std::string(argv[1]) == "output") {
        const bool written = write(STDOUT_FILENO, argv[2], std::strlen(argv[2])) >= 0
            && write(STDERR_FILENO, argv[3], std::strlen(argv[3])) >= 0;
        return written ? 0 : 3;
    }
    if (argc < 3)
        return 64;
    const std::string command = argv[1];
    if (command == "exit")
        return std::atoi(argv[2]);
    if (command == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
        return 0;
    }
    if (command == "args")
        return WriteArguments(argv[2], argc - 3, argv + 3);
    if (command == "pass-on")
        return PassOutputOn(std::atol(argv[2]));
    if (command == "keep-child")
        return KeepChild(std::atol(argv[2]));
    return 64;
}
