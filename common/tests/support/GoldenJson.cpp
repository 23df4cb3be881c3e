/*
 * Compares JSON with stored golden files as text. Both sides go through PrintJson, so only content
 * counts, not the file's layout.
 */
#include "support/GoldenJson.h"

#include <cstdlib>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>

#include "support/TempDir.h"

namespace korvex::test {

// Malformed text fails the test and gives a null value, so callers can carry on.
Json::Value ParseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        ADD_FAILURE() << "malformed JSON: " << errors << "\n" << text;
        return Json::Value();
    }
    return value;
}

std::string PrintJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    return Json::writeString(builder, value) + "\n";
}

::testing::AssertionResult MatchesGolden(const Json::Value& written, const std::string& relativePath)
{
    const std::filesystem::path path = std::filesystem::path(KORVEX_TEST_DATA_DIR) / relativePath;
    const std::string printed = PrintJson(written);
    // Update mode fails on purpose after writing, so a run that rewrites its own expectations
    // can't pass.
    if (std::getenv("KORVEX_UPDATE_GOLDEN") != nullptr) {
        WriteFile(path, printed);
        return ::testing::AssertionFailure() << "wrote " << path << "; review it and run again without KORVEX_UPDATE_GOLDEN";
    }
    const std::string golden = ReadFile(path);
    // A missing file and an empty one are treated alike.
    if (golden.empty())
        return ::testing::AssertionFailure() << "no golden file " << path;
    // Parsing and printing again evens out spacing and key order: {"b":1,"a":2} matches a file
    // that lists a first.
    const std::string expected = PrintJson(ParseJson(golden));
    if (expected == printed)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs from " << path << "\nexpected:\n" << expected << "written:\n" << printed;
}

} // namespace korvex::test
