// A stand-in for the sibling updater program (and for an installer): it writes
// its process id and its arguments, one a line, to the file named by
// KORVEX_TEST_UPDATER_RECORD (written beside and renamed, so a reader never sees
// half a record), then, when KORVEX_TEST_UPDATER_STOP names a file, runs until
// that file exists (at most 30 seconds).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (const char* record = std::getenv("KORVEX_TEST_UPDATER_RECORD")) {
        const std::string beside = std::string(record) + ".part" + std::to_string(getpid());
        {
            std::ofstream out(beside, std::ios::binary);
            out << getpid() << '\n';
            for (int i = 0; i < argc; ++i)
                out << argv[i] << '\n';
        }
        std::rename(beside.c_str(), record);
    }
    if (const char* stop = std::getenv("KORVEX_TEST_UPDATER_STOP")) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(stop) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
