// Plug-in names, versions, the console split of runner answers and the error
// answers the library writes itself.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "Plugins/PluginFiles.h"
#include "Plugins/PluginModule.h"

namespace korvex::test {
namespace {

bool ParsesAsObject(const std::string& text, Json::Value& value)
{
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors) && value.isObject();
}

TEST(PluginFiles, NamesThatMayReachPathsCommandLinesAndUrls)
{
    const struct {
        const wchar_t* name;
        bool valid;
    } cases[] = {
        {L"Tetherix", true},
        {L"A.b-c_9", true},
        {L"", false},
        {L".hidden", false},
        {L"..", false},
        {L"a/b", false},
        {L"a\\b", false},
        {L"a b", false},
        {L"a\"b", false},
        {L"a&secret=x", false},
        {L"\u010d", false},
        {L"1234567890123456789012345678901234567890123456789012345678901234", true},
        {L"12345678901234567890123456789012345678901234567890123456789012345", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginFiles::IsValidPluginName(c.name), c.valid) << c.name;
}

TEST(PluginFiles, TheNameOfALibraryFile)
{
    const struct {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"/x/y/Plugin_Tetherix.dll", L"Tetherix"},
        {L"Plugin_A.b.dll", L"A.b"},
        {L"C:\\p\\Plugin_A.dll", L"A"},
        {L"/x/Plugin_A.dll.update", L"A.dll"},
        {L"/x/plugin_A.dll", L"plugin_A"},
        {L"/x/Plugin_", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginFiles::PluginNameOfFile(c.path), c.name) << c.path;
}

TEST(PluginFiles, AVersionResourceGivesTheBuildAsOneNumber)
{
    const KXVersion version = PluginFiles::VersionFromDoubleWords((2u << 16) | 1u, (3u << 16) | 4u);
    EXPECT_EQ(version.major, 2);
    EXPECT_EQ(version.minor, 1);
    EXPECT_EQ(version.build, 3 * 65536 + 4);
}

TEST(PluginConsoleSplit, Table)
{
    const struct {
        const char* what;
        std::string input;
        std::string output;
    } cases[] = {
        {"no marker", "{\"x\":1}", "{\"x\":1}"},
        {"a quote in the console", "a\"b--###--###--{\"x\":1}", "{\"x\":1,\"console\":\"a\\\"b\"}"},
        {"line ends and a backslash", "l1\r\n\\--###--###--{\"x\":1}\n",
            "{\"x\":1,\"console\":\"l1\\r\\n\\\\\"}"},
        {"a tab stays valid JSON", "\t--###--###--{\"x\":1}", "{\"x\":1,\"console\":\"\\u0009\"}"},
        {"an empty object", "c--###--###--{}", "{\"console\":\"c\"}"},
        {"an empty object with blanks", "--###--###-- { } ", " { \"console\":\"\"}"},
        {"an empty object with comments", "--###--###--{\r// none\r/* at all */}", "{\r// none\r/* at all */\"console\":\"\"}"},
        {"a comment before a member", "--###--###--{ /* one */ \"x\":1}", "{ /* one */ \"x\":1,\"console\":\"\"}"},
        {"the second marker stays in the answer", "c--###--###--{\"m\":\"--###--###--\"}",
            "{\"m\":\"--###--###--\",\"console\":\"c\"}"},
        {"the answer ends at its NUL", std::string("c--###--###--{\"x\":1}\0 }", 23), "{\"x\":1,\"console\":\"c\"}"},
        {"a NUL in the console stays", std::string("a\0b--###--###--{}", 17), "{\"console\":\"a\\u0000b\"}"},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        PluginManager::PluginModule::SplitConsoleOutput(text);
        EXPECT_EQ(text, c.output) << c.what;
        Json::Value value;
        if (c.input.find("--###") != std::string::npos) {
            EXPECT_TRUE(ParsesAsObject(text, value)) << c.what;
        }
    }
}

TEST(PluginConsoleSplit, TextWithoutAClosingBraceFails)
{
    std::string text = "console--###--###--no object";
    try {
        PluginManager::PluginModule::SplitConsoleOutput(text);
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid string position");
    }
}

TEST(PluginFiles, ErrorAnswersKeepTheirBytesAndStayJson)
{
    EXPECT_EQ(PluginFiles::ErrorAnswer("failed to read command response", 109),
        "{\"error\":\"failed to read command response\",\"code\":109}");
    EXPECT_EQ(PluginFiles::CodeErrorAnswer(-2, "Plugin execution error"),
        "{\"code\":-2,\"error\":\"Plugin execution error\"}");
    EXPECT_EQ(PluginFiles::ErrorOnlyAnswer("Exception thrown: invalid string position"),
        "{\"error\":\"Exception thrown: invalid string position\"}");
    Json::Value value;
    ASSERT_TRUE(ParsesAsObject(PluginFiles::ErrorOnlyAnswer("Exception thrown: a \"quoted\" \\ text\n"), value));
    EXPECT_EQ(value["error"].asString(), "Exception thrown: a \"quoted\" \\ text\n");
}

} // namespace
} // namespace korvex::test
