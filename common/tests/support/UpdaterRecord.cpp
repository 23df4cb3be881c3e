/*
 * Polls until a condition holds or time runs out, and uses that to wait for a record file and
 * split it into lines.
 */
#include "support/UpdaterRecord.h"

#include <thread>

#include "support/TempDir.h"

namespace korvex::test {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        // The condition is tested before the clock, so even a zero bound gives it one chance.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<std::string> UpdaterArguments(const std::filesystem::path& record, std::chrono::milliseconds bound)
{
    if (!WaitUntil([&record]() { return std::filesystem::exists(record); }, bound))
        return {};
    const std::string text = ReadFile(record);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        // A last line without a newline is still taken, and at then moves to the end to stop the
        // loop.
        at = end == std::string::npos ? text.size() : end + 1;
    }
    if (!lines.empty())
        lines.erase(lines.begin());
    return lines;
}

} // namespace korvex::test
