/*
 * Maps a relative path into the test data directory, then either writes the given text there or
 * compares it with the stored one, putting both texts in full into the failure message.
 */
#include "support/GoldenText.h"

#include <cstdlib>
#include <filesystem>

#include "support/TempDir.h"

namespace korvex::test {

::testing::AssertionResult MatchesGoldenText(const std::string& written, const std::string& relativePath)
{
    const std::filesystem::path path = std::filesystem::path(KORVEX_TEST_DATA_DIR) / relativePath;
    if (std::getenv("KORVEX_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path, written);
        return ::testing::AssertionFailure() << "wrote " << path << "; review it and run again without KORVEX_UPDATE_GOLDEN";
    }
    const std::string golden = ReadFile(path);
    // An empty text read back counts as a missing golden file, so an empty golden never matches.
    if (golden.empty())
        return ::testing::AssertionFailure() << "no golden file " << path;
    if (golden == written)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs from " << path << "\nexpected:\n" << golden << "written:\n" << written;
}

} // namespace korvex::test
