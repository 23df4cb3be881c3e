#pragma once
// JSON helpers of the tests: parsing a literal, printing a value in one fixed form,
// and comparing a written value with a golden file under tests/data/. With the
// environment variable KORVEX_UPDATE_GOLDEN set, the comparison writes the file
// instead (for a person to review) and fails, so that no run passes by writing.
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

namespace korvex::test {

// The parsed text; a malformed text fails the test that calls it (with a null value).
Json::Value ParseJson(const std::string& text);
// The value printed with two-blank indentation and sorted members.
std::string PrintJson(const Json::Value& value);
// Equal when both print the same: numbers compare by their printed form, so an
// integer 1 and a real 1.0 differ, as they do on the wire.
::testing::AssertionResult MatchesGolden(const Json::Value& written, const std::string& relativePath);

} // namespace korvex::test
