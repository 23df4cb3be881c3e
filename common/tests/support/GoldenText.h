#pragma once
// Comparing a written text with a golden file under tests/data/, byte for byte.
// With the environment variable KORVEX_UPDATE_GOLDEN set, the comparison writes
// the file instead (for a person to review) and fails, so that no run passes by
// writing.
#include <string>

#include <gtest/gtest.h>

namespace korvex::test {

::testing::AssertionResult MatchesGoldenText(const std::string& written, const std::string& relativePath);

} // namespace korvex::test
