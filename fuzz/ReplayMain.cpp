// Replays fuzz inputs through one of the program's fuzz targets: the target named
// first on the command line gets every regular file of the folders (or files)
// named after it, once each. Missing folders are skipped, so a target without
// crash inputs yet replays only its seeds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ReplayTargets.h"

namespace {

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

FuzzEntry FindTarget(const char* name)
{
    for (size_t i = 0; i < kFuzzReplayTargetCount; ++i)
        if (std::strcmp(kFuzzReplayTargets[i].name, name) == 0)
            return kFuzzReplayTargets[i].run;
    return nullptr;
}

void ReplayFile(FuzzEntry target, const std::filesystem::path& path, int& count)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    target(bytes.data(), bytes.size());
    ++count;
}

} // namespace

int main(int argc, char** argv)
{
    FuzzEntry target = argc > 1 ? FindTarget(argv[1]) : nullptr;
    if (target == nullptr) {
        std::fprintf(stderr, "usage: %s <target> <folder or file>...; the targets:\n", argv[0]);
        for (size_t i = 0; i < kFuzzReplayTargetCount; ++i)
            std::fprintf(stderr, "  %s\n", kFuzzReplayTargets[i].name);
        return EXIT_FAILURE;
    }
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path root(argv[i]);
        std::error_code error;
        if (std::filesystem::is_regular_file(root, error)) {
            ReplayFile(target, root, count);
            continue;
        }
        if (!std::filesystem::is_directory(root, error))
            continue;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            ReplayFile(target, file, count);
    }
    std::printf("%s: replayed %d inputs\n", argv[1], count);
    return count > 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
