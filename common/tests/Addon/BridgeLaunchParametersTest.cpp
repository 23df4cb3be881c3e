/*
 * Pins down how a launch record becomes text: one command line for the log, a list of separate
 * arguments, an environment entry and the tool's URL. Texts are cut when they are assigned, and
 * the two argument forms share one order, bracketed pairs first and bare flags after them. The
 * token appears in the command line text and the environment but is left out of the argument list.
 * Defaults come partly from the settings, so a test that checks them sets up its config file
 * before it creates the record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Addon/BridgeLaunchParameters.h"
#include "Formats/Version.h"
#include "support/ScopedConfigFile.h"

namespace {

using korvex::test::ScopedConfigFile;

// A record with every field set to a value of its own.
BridgeLaunchParameters Filled()
{
    // The flags are not touched, so keeprunning stays true and the others false. Tests that count
    // arguments or flags set them first.
    BridgeLaunchParameters parameters;
    parameters.serverurl = std::string("https://web.example");
    parameters.tool = std::string("tools/reports");
    parameters.software = std::string("archicad");
    parameters.brand = std::string("xy");
    parameters.plugin = std::string("1.2.3");
    parameters.version = std::string("21.0.0");
    parameters.key = std::string("0123abcd");
    parameters.platform = std::string("linux");
    parameters.caption = std::wstring(L"Korvex Tools");
    parameters.server = std::string("localhost");
    parameters.config = std::wstring(L"/data/config.ini");
    parameters.port = 5080;
    parameters.token = std::string("TOKEN");
    parameters.language = std::string("cs");
    parameters.pid = 4242;
    parameters.window = reinterpret_cast<void*>(0xABCDEF);
    parameters.remoteDebuggingPort = 9222;
    return parameters;
}

TEST(BridgeLaunchParameters, DefaultsAreTheRecordsOwn)
{
    // Has to exist before the record, whose constructor reads the settings. The empty file lets
    // the built-in defaults show.
    ScopedConfigFile config("");
    BridgeLaunchParameters parameters;
    EXPECT_EQ(parameters.caption.str(), L"Korvex Tools");
    EXPECT_EQ(parameters.software.str(), "standalone");
    EXPECT_EQ(parameters.platform.str(), "win");
    EXPECT_EQ(parameters.serverurl.str(), "https://tools.korvex.cz");
    KXVersion library = Version::GetVersion();
    // The plugin default is the library version without its assembly date, so the date is dropped
    // before comparing.
    library.SetAssemblyDate(nullptr);
    EXPECT_EQ(parameters.plugin.str(), library.ToString());
    EXPECT_TRUE(parameters.keeprunning);
    EXPECT_FALSE(parameters.testmode || parameters.clientdownload || parameters.closeHide || parameters.favicon);
    EXPECT_EQ(parameters.port, 0);
    EXPECT_EQ(parameters.window, nullptr);
    // The plugin version is taken from the record, so a new library version does not break this
    // text. Copying char by char into a wide string works because a version is plain ASCII.
    EXPECT_EQ(parameters.ToCommandLine(),
        L"serverurl=[https://tools.korvex.cz] tool=[] software=[standalone] brand=[] plugin=[" +
            std::wstring(parameters.plugin.str().begin(), parameters.plugin.str().end()) +
            L"] version=[] key=[] platform=[win] caption=[Korvex Tools] server=[] config=[] port=[0] token=[] "
            L"language=[] pid=[0] close=[close] window=[0] remote_debugging_port=[0] keeprunning");
}

TEST(BridgeLaunchParameters, DefaultWebServerIsASetting)
{
    ScopedConfigFile config("default_web_server=https://other.example");
    EXPECT_EQ(BridgeLaunchParameters().serverurl.str(), "https://other.example");
}

TEST(BridgeLaunchParameters, TextsAreCutToTheirCapacity)
{
    BridgeLaunchParameters parameters;
    // Seven characters go in and six stay, so the trailing x is lost.
    parameters.language = std::string("cs-CZ-x");
    EXPECT_EQ(parameters.language.str(), "cs-CZ-");
    // The limits differ by field: 33 characters for the brand, 256 for the tool and the caption.
    parameters.brand = std::string(40, 'b');
    EXPECT_EQ(parameters.brand.str(), std::string(33, 'b'));
    parameters.tool = std::string(300, 't');
    EXPECT_EQ(parameters.tool.str().size(), 256u);
    parameters.caption = std::wstring(300, L'c');
    EXPECT_EQ(parameters.caption.str().size(), 256u);
    // A cut counts characters and never splits one.
    parameters.language = std::string("\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D");
    // Seven characters of two bytes each go in and six remain, which is 12 bytes. A limit counted
    // in bytes would have kept only three.
    EXPECT_EQ(parameters.language.str(), std::string("\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D"));
}

TEST(BridgeLaunchParameters, CommandLineHasEveryPairInOrderThenTheFlags)
{
    BridgeLaunchParameters parameters = Filled();
    // Each flag is set to the opposite of its default, so the close value changes to hide,
    // keeprunning disappears and the other three show up.
    parameters.closeHide = true;
    parameters.testmode = true;
    parameters.clientdownload = true;
    parameters.keeprunning = false;
    parameters.favicon = true;
    // The window is written as lower-case hexadecimal without a prefix, so 0xABCDEF becomes
    // abcdef, while port and pid stay decimal.
    EXPECT_EQ(parameters.ToCommandLine(),
        L"serverurl=[https://web.example] tool=[tools/reports] software=[archicad] brand=[xy] plugin=[1.2.3] "
        L"version=[21.0.0] key=[0123abcd] platform=[linux] caption=[Korvex Tools] server=[localhost] "
        L"config=[/data/config.ini] port=[5080] token=[TOKEN] language=[cs] pid=[4242] close=[hide] window=[abcdef] "
        L"remote_debugging_port=[9222] testmode clientdownload favicon");
    // One option for the script engine, 17 pairs and three flags make 21 arguments. The pairs are
    // those of the command line without the token.
    const std::vector<std::string> expected{"--js-flags=--max_old_space_size=8192", "serverurl=[https://web.example]",
        "tool=[tools/reports]", "software=[archicad]", "brand=[xy]", "plugin=[1.2.3]", "version=[21.0.0]",
        "key=[0123abcd]", "platform=[linux]", "caption=[Korvex Tools]", "server=[localhost]",
        "config=[/data/config.ini]", "port=[5080]", "language=[cs]", "pid=[4242]", "close=[hide]",
        "window=[abcdef]", "remote_debugging_port=[9222]", "testmode", "clientdownload", "favicon"};
    EXPECT_EQ(parameters.ToArguments(), expected);
    EXPECT_EQ(parameters.ToEnvironment(), (std::vector<std::string>{"KORVEX_ACCESS_TOKEN=TOKEN"}));
}

TEST(BridgeLaunchParameters, ValueThatLooksLikeAFlagStaysInItsArgument)
{
    BridgeLaunchParameters parameters = Filled();
    parameters.keeprunning = false;
    // Holds a quote, a closing bracket and a flag's name. Split at spaces, it would switch on test
    // mode.
    parameters.caption = std::wstring(L"A \"b\" c] testmode");
    const std::vector<std::string> arguments = parameters.ToArguments();
    // Index 0 is the engine option and serverurl is 1, which puts caption at 9. With no flag set,
    // the whole list is 1 + 17 = 18 long.
    EXPECT_EQ(arguments[9], "caption=[A \"b\" c] testmode]");
    EXPECT_EQ(arguments.size(), 18u);
    // The logged text keeps the value as it is.
    EXPECT_NE(parameters.ToCommandLine().find(L"caption=[A \"b\" c] testmode] server="), std::wstring::npos);
}

// The first three texts replace those of a filled record, and the rest of the URL comes from its
// fixed values.
struct ToolUrlCase {
    const char* tool;
    const char* language;
    const char* brand;
    const char* expected;
};

class BridgeToolUrl : public testing::TestWithParam<ToolUrlCase> {};

TEST_P(BridgeToolUrl, IsBuiltFromServerLanguageAndTool)
{
    BridgeLaunchParameters parameters = Filled();
    parameters.tool = std::string(GetParam().tool);
    parameters.language = std::string(GetParam().language);
    parameters.brand = std::string(GetParam().brand);
    EXPECT_EQ(parameters.GetToolUrl(), GetParam().expected);
}

// Only the first two characters of the language enter the path, so cs-CZ gives cs, and a single c
// is kept as it is. A tool with its own scheme replaces both server and language, an empty tool
// leaves the path ending in a slash, and the brand is added to the query only when it is not
// empty.
INSTANTIATE_TEST_SUITE_P(Cases, BridgeToolUrl,
    testing::Values(
        ToolUrlCase{"tools/reports", "cs-CZ", "",
            "https://web.example/cs/tools/reports?software=archicad&plugin=1.2.3&version=21.0.0&key=0123abcd&platform=linux"},
        ToolUrlCase{"detail", "en", "5a76a076",
            "https://web.example/en/detail?software=archicad&plugin=1.2.3&version=21.0.0&key=0123abcd&platform=linux"
            "&brand=5a76a076"},
        ToolUrlCase{"client://setting/offline", "de", "",
            "client://setting/offline?software=archicad&plugin=1.2.3&version=21.0.0&key=0123abcd&platform=linux"},
        ToolUrlCase{"", "c", "",
            "https://web.example/c/?software=archicad&plugin=1.2.3&version=21.0.0&key=0123abcd&platform=linux"}));

} // namespace
