// A small program that the process tests start.
//
//   KxProcessHelper exit N         ends with exit code N
//   KxProcessHelper sleep MS       sleeps MS milliseconds, then ends with 0
//   KxProcessHelper args FILE ...  writes each further argument to FILE, one per
//                                  line, and ends with 0
//
// Started under the name "xdg-open" it plays the desktop opener: it writes its
// arguments to the file named by $KX_OPENER_RECORD and ends with the code in
// $KX_OPENER_EXIT (0 when unset).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

int WriteArguments(const char* file, int count, char** arguments)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < count; ++i)
        out << arguments[i] << '\n';
    return out ? 0 : 3;
}

std::string BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

} // namespace

int main(int argc, char** argv)
{
    if (BaseName(argv[0]) == "xdg-open") {
        const char* record = std::getenv("KX_OPENER_RECORD");
        if (record != nullptr)
            WriteArguments(record, argc - 1, argv + 1);
        const char* code = std::getenv("KX_OPENER_EXIT");
        return code != nullptr ? std::atoi(code) : 0;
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
    return 64;
}
