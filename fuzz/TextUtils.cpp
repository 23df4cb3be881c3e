// Text from outside the process: command lines, lines of loaded files, and the
// shell patterns of proxy auto-config scripts.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Library/utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> args = CUtils::ParseCommandLine(input);
    const std::string* value = nullptr;
    if (!args.empty())
        CUtils::GetParameterValue(args, args.front(), value);
    CUtils::Split(input, ',', false, true);

    // The memory reader needs a readable spare byte after the data.
    std::vector<char> buffer(input.begin(), input.end());
    buffer.push_back('\0');
    char* cursor = buffer.data();
    char* end = buffer.data() + input.size();
    char* line = nullptr;
    size_t length = 0;
    while (CUtils::SafeGetlineFast(cursor, end, line, length)) {
    }

    std::istringstream stream(input);
    std::string streamLine;
    while (CUtils::SafeGetlineSlow(stream, streamLine) && !stream.eof()) {
    }

    // Pattern and text, separated by the first line feed, one unit per byte.
    const size_t split = input.find('\n');
    if (split != std::string::npos) {
        const std::wstring pattern(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(split));
        const std::wstring text(input.begin() + static_cast<std::ptrdiff_t>(split) + 1, input.end());
        CUtils::WildcardMatch(pattern, text);
    }
    return 0;
}
