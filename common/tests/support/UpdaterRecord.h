#pragma once
// What the updater stand-in (common/tests/updater) wrote down when it started:
// its process id and then its arguments, one a line, in the file that
// KORVEX_TEST_UPDATER_RECORD names.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvex::test {

// True once the condition holds; false when it did not within the bound.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(10));

// The arguments the stand-in was started with (after its process id); empty when
// no record appeared within the bound.
std::vector<std::string> UpdaterArguments(const std::filesystem::path& record, std::chrono::milliseconds bound);

} // namespace korvex::test
