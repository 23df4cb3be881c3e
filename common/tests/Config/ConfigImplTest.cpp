/*
 * Drives the settings store through real files in temporary folders and compares the bytes left on
 * disk with what a second, freshly read store returns. Most cases go from a written file through
 * FileStore's Reset to a getter or setter, while the ConfigHandle tests reach the store through
 * the Config handle and its registered factory. The failure tests put a scripted dialog provider
 * and a small text database in place first, so that the warning box can be read back as data. The
 * store factory, the module path, the UI locale and the memory of the last warning are shared by
 * the whole process, so tests that change them set them back before they end.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <json/json.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/Config_Dummy.h"
#include "Config/LocalizationManager.h"
#include "Library/utils.h"
#include "MTUtils/StopRequest.h"
#include "Platform/FileReads.h"
#include "Platform/ScriptedUserInterface.h"
#include "Platform/UiLanguage.h"
#include "support/LocalizationTestDb.h"
#include "support/FifoWait.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

using korvex::test::ReadFile;
using korvex::test::TempDir;
using korvex::test::WriteFile;

namespace {

// Lets the tables hold plain UTF-8 literals while the store works with wide strings.
std::string Narrow(const std::wstring& text)
{
    return CUtils::WstringToStringUTF8(text);
}

// A store on a given file, read at once.
class FileStore : public ConfigImpl {
public:
    // The base constructor does not read the file. Without the Reset call the store would stay
    // uninitialised, as UnresetStore further down shows.
    explicit FileStore(const std::filesystem::path& file) : ConfigImpl(korvex::test::WidePath(file)) { Reset(); }
};

// A store with no file path. It counts as initialised after Reset, keeps what is set in memory,
// and fails each write with ENOENT because there is nowhere to write to.
class DummyStore : public ConfigImpl {
public:
    DummyStore() { Reset(); }
};

// Copies the settings into a sorted map, so that a comparison does not depend on the order in
// which the store lists them and a mismatch prints readable text.
std::map<std::string, std::string> Properties(const ConfigImpl& store)
{
    std::map<std::string, std::string> result;
    for (const auto& [key, value] : store.GetProperties())
        result[Narrow(key)] = Narrow(value);
    return result;
}

// Each test gets a folder of its own that goes away with the fixture. The file itself is not
// created here, so a test that needs one must write it first. m_dir has to stay declared before
// m_file, whose initialiser uses it.
class ConfigFileTest : public testing::Test {
protected:
    TempDir m_dir{"korvex-config"};
    std::filesystem::path m_file = m_dir / "config.ini";
};

} // namespace

// Pins the reading rules one input at a time. Each text is a whole file, and the expected map is
// everything the store may hold afterwards, so a line taken in by mistake fails as surely as a
// lost one.
TEST_F(ConfigFileTest, ReadsOnlyTheProductSection)
{
    struct Case {
        const char* name;
        std::string text;
        std::map<std::string, std::string> expected;
    };
    // Two rows are easy to misread. "[Other" without its bracket leaves the product section open,
    // so x=1 still counts. In "NÁZEV" the letters N, Z, E and V are lowered while Á stays as it
    // is, which gives "nÁzev".
    const std::vector<Case> cases = {
        {"section name is case-sensitive", "[korvextools]\r\nkey=1\r\n", {}},
        {"key lower-cased, both trimmed, ';' after a value kept", "[KorvexTools]\r\n  Key = Value ; note\r\n",
            {{"key", "Value ; note"}}},
        {"comment at column 0", "[KorvexTools]\r\n;key=1\r\n", {}},
        {"last duplicate wins", "[KorvexTools]\r\nkey=a\r\nKEY=b\r\n", {{"key", "b"}}},
        {"lines outside the section ignored", "a=1\r\n[KorvexTools]\r\nb=2\r\n[Other]\r\nc=3\r\n", {{"b", "2"}}},
        {"section line without ']' changes nothing", "[KorvexTools]\r\n[Other\r\nx=1\r\n", {{"x", "1"}}},
        {"empty key, no '=', blank lines", "[KorvexTools]\r\n=v\r\nnoequals\r\n\r\n   \r\n", {}},
        {"tabs, CR and blanks trimmed", "[KorvexTools]\r\n\tk\t=\t v \t\r\n", {{"k", "v"}}},
        {"text after ']' ignored", "[KorvexTools] trailing\r\nk=1\r\n", {{"k", "1"}}},
        {"blank before '[' is no section line", " [KorvexTools]\r\nk=1\r\n", {}},
        {"only the first '=' splits", "[KorvexTools]\r\nk=a=b\r\n", {{"k", "a=b"}}},
        {"section may come back", "[KorvexTools]\r\na=1\r\n[X]\r\nb=2\r\n[KorvexTools]\r\nc=3\r\n",
            {{"a", "1"}, {"c", "3"}}},
        {"LF line ends and no final line end", "[KorvexTools]\nk=v\nl=w", {{"k", "v"}, {"l", "w"}}},
        {"UTF-8 text; only ASCII lower-cased", "[KorvexTools]\r\nNÁZEV=Hodnota č\r\n", {{"nÁzev", "Hodnota č"}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        WriteFile(m_file, c.text);
        FileStore store(m_file);
        EXPECT_TRUE(store.IsInitialized());
        EXPECT_EQ(Properties(store), c.expected) << c.name;
    }
}

// An absent file is a normal start and not an error: the store is empty and a getter hands back
// the default its caller passed, here 7.
TEST_F(ConfigFileTest, MissingFileGivesAnEmptyStore)
{
    FileStore store(m_dir / "absent.ini");
    EXPECT_TRUE(store.GetProperties().empty());
    EXPECT_EQ(store.GetIntProperty("consoleLog", 7), 7);
}

// Compares the whole file after one change, because a write must keep everything it does not own:
// comments, blank lines, other sections and the order of lines.
TEST_F(ConfigFileTest, RewritesTheFileAroundTheChangedSetting)
{
    struct Case {
        const char* name;
        std::string before; // empty: no file
        std::string key;
        std::string value;
        std::string after;
    };
    // A new key goes at the end of the section, directly before the next section line, so c=3
    // lands after the blank line and ahead of [Other]. With duplicates both k lines become k=7,
    // since the last one wins on reading and a stale one must not survive. The commented "; k=9"
    // and the k=5 of [Other] stay.
    const std::vector<Case> cases = {
        {"new file", "", "Lang", "en", "[KorvexTools]\r\nlang=en\r\n"},
        {"replaced in place", "[KorvexTools]\r\nlang=cs\r\n", "lang", "en", "[KorvexTools]\r\nlang=en\r\n"},
        {"added at the end of the section",
            "[KorvexTools]\r\na=1\r\n\r\n[Other]\r\nb=2\r\n", "c", "3",
            "[KorvexTools]\r\na=1\r\n\r\nc=3\r\n[Other]\r\nb=2\r\n"},
        {"section added at the end", "[Other]\r\nb=2\r\n", "c", "3", "[Other]\r\nb=2\r\n[KorvexTools]\r\nc=3\r\n"},
        {"every duplicate replaced, comments and other sections kept",
            "[KorvexTools]\r\nk=1\r\n; k=9\r\nK = 2\r\n[Other]\r\nk=5\r\n", "k", "7",
            "[KorvexTools]\r\nk=7\r\n; k=9\r\nk=7\r\n[Other]\r\nk=5\r\n"},
        {"LF file written back with CR LF", "[KorvexTools]\nx=1\n", "y", "2", "[KorvexTools]\r\nx=1\r\ny=2\r\n"},
        {"comments and blank lines kept", ";top\r\n\r\n[KorvexTools]\r\n;c\r\nx=1", "x", "2",
            ";top\r\n\r\n[KorvexTools]\r\n;c\r\nx=2\r\n"},
        {"UTF-8 value", "[KorvexTools]\r\n", "name", "Žluťoučký kůň", "[KorvexTools]\r\nname=Žluťoučký kůň\r\n"},
    };
    for (const Case& c : cases) {
        // Takes away the previous case's file, so that the row with an empty "before" really
        // starts without one. Removing a file that does not exist is no error.
        std::filesystem::remove(m_file);
        if (!c.before.empty())
            WriteFile(m_file, c.before);
        FileStore store(m_file);
        EXPECT_TRUE(store.SetProperty(c.key, c.value)) << c.name;
        EXPECT_EQ(ReadFile(m_file), c.after) << c.name;
        EXPECT_EQ(Narrow(store.GetProperty(c.key)), c.value) << c.name;
        // What was written reads back the same.
        FileStore reread(m_file);
        EXPECT_EQ(Narrow(reread.GetProperty(c.key)), c.value) << c.name;
    }
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 1);
}

// Here false means that nothing had to be written, not that a write failed. The LF line ends help
// to prove it: a rewrite would turn them into CR LF and change the text even though the value is
// the same.
TEST_F(ConfigFileTest, UnchangedValueLeavesTheFileUntouched)
{
    const std::string text = "[KorvexTools]\nlang=cs\n";
    WriteFile(m_file, text);
    // Sets the file's time back a day, so that a rewrite shows up however coarse the file system's
    // clock is.
    const auto old = std::filesystem::last_write_time(m_file) - std::chrono::hours(24);
    std::filesystem::last_write_time(m_file, old);

    FileStore store(m_file);
    EXPECT_FALSE(store.SetProperty("LANG", "cs"));
    EXPECT_FALSE(store.SetProperty(std::string("lang"), std::wstring(L"cs")));
    // An absent key set to the empty value is no change either.
    EXPECT_FALSE(store.SetPropertyToDefault("absent"));
    EXPECT_EQ(ReadFile(m_file), text);
    EXPECT_EQ(std::filesystem::last_write_time(m_file), old);
}

// Every writer has its own store, read at a different moment, so what it holds in memory soon lags
// behind the file. A write therefore has to take over the file's present content and add its one
// key; writing out the store's own map would drop the keys of the other threads.
TEST_F(ConfigFileTest, ConcurrentWritersLoseNoSetting)
{
    WriteFile(m_file, "[KorvexTools]\r\n");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([this, t] {
            FileStore store(m_file);
            for (int i = 0; i < 10; ++i)
                store.SetProperty("key" + std::to_string(t) + "_" + std::to_string(i), "v");
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    // Four threads with ten distinct keys each make 40. The count comes from a new store, so it
    // tells what reached the file.
    EXPECT_EQ(FileStore(m_file).GetProperties().size(), 40u);
}

// Going back to the default keeps the key with an empty value instead of removing the line. The
// integer getter treats the empty text as unset and returns the caller's default, 1 in this case
// and not the former 2.
TEST_F(ConfigFileTest, SetPropertyToDefaultStoresAnEmptyValue)
{
    WriteFile(m_file, "[KorvexTools]\r\nfileLog=2\r\n");
    FileStore store(m_file);
    EXPECT_TRUE(store.SetPropertyToDefault(L"FileLog"));
    EXPECT_EQ(ReadFile(m_file), "[KorvexTools]\r\nfilelog=\r\n");
    EXPECT_EQ(FileStore(m_file).GetIntProperty("fileLog", 1), 1);
}

TEST_F(ConfigFileTest, NextHandleSeesTheChange)
{
    korvex::test::ScopedConfigFile config("lang=cs");
    {
        // The inner block ends the first handle before the second is made, so the new value must
        // come from what the first one stored.
        Config first;
        EXPECT_TRUE(first().SetProperty("lang", "en"));
    }
    Config second;
    EXPECT_EQ(second->GetProperty(std::string("lang")), L"en");
}

// The integer getter reads the leading number and ignores the rest: "12abc" gives 12 and "0x10"
// gives 0, as reading stops at the x. On, off, true and false work in any case and also read as 1
// and 0. Text without a number, a number too large for an int and -999999 all give the default.
TEST_F(ConfigFileTest, TypedGetters)
{
    struct Case {
        const char* value;
        int asInt;         // default 42
        int asBool;        // 1 true, 0 false, -1 the default
    };
    const std::vector<Case> cases = {
        {"12abc", 12, -1},
        {"On", 1, 1},
        {"off", 0, 0},
        {"TRUE", 1, 1},
        {"False", 0, 0},
        {"1", 1, 1},
        {"0", 0, 0},
        {"2", 2, -1},
        {"-999999", 42, -1},
        {"-7", -7, -1},
        {"+3", 3, -1},
        {"0x10", 0, -1},
        {"x", 42, -1},
        {"yes", 42, -1},
        {"99999999999999999999", 42, -1},
        {"", 42, -1},
    };
    for (const Case& c : cases) {
        WriteFile(m_file, std::string("[KorvexTools]\r\nv=") + c.value + "\r\n");
        FileStore store(m_file);
        EXPECT_EQ(store.GetIntProperty("v", 42), c.asInt) << c.value;
        EXPECT_EQ(store.GetIntProperty("V", 42), c.asInt) << c.value;
        // One call could not tell a parsed value from the default, so both defaults are tried and
        // each must come back unchanged.
        if (c.asBool < 0) {
            EXPECT_TRUE(store.GetBoolProperty("v", true)) << c.value;
            EXPECT_FALSE(store.GetBoolProperty("v", false)) << c.value;
        } else {
            // Passes the opposite of the expected result as the default. For "off" the default is
            // true and false must come back, so a getter that merely fell back would fail.
            EXPECT_EQ(store.GetBoolProperty("v", c.asBool == 0), c.asBool == 1) << c.value;
        }
    }
}

TEST(ConfigHandle, WithoutRegistrationGivesAnEmptyInitialisedStore)
{
    Config_Dummy::Initialize();
    Config config;
    EXPECT_TRUE(config().IsInitialized());
    EXPECT_TRUE(config->GetConfigFile().empty());
    EXPECT_TRUE(config->GetProperties().empty());
    EXPECT_EQ(config->GetIntProperty("consoleLog", 1), 1);
}

namespace {

// A factory that hands out stores nobody has reset.
class UnresetStore : public ConfigImpl {
public:
    static void Register() { RegisterFactory([]() -> ConfigImpl* { return new UnresetStore(); }); }
};

} // namespace

// The two ways through the handle differ: the arrow gives access to a store that was never reset,
// so its state can be asked, whereas the call operator throws.
TEST(ConfigHandle, StoreThatWasNeverResetIsRefused)
{
    UnresetStore::Register();
    {
        Config config;
        EXPECT_FALSE(config->IsInitialized());
        try {
            config();
            // Reached only when the call did not throw. The try block is written out because the
            // message is checked too, not just the type of the exception.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Config not yet initialized. Didn't you forget to call ConfigImpl::Reset?");
        }
    }
    // Registers the empty store again, so that later tests in this process are not handed an
    // UnresetStore.
    Config_Dummy::Initialize();
}

TEST(ConfigHandle, PathGetters)
{
    const std::wstring moduleDir = CUtils::GetModuleDirPath();
    EXPECT_EQ(Config::GetDLLPath(), moduleDir);
    EXPECT_EQ(Config::GetLocalizationDirPath(), moduleDir);
    EXPECT_EQ(Config::GetCEFBinaryPath(), moduleDir + CUtils::GetPathSeparatorW() + L"Korvex Tools.exe");
    EXPECT_EQ(Config::GetProgramDataKorvexPath(), CUtils::GetProgramDataKorvexPath());
    EXPECT_EQ(Config::GetMinidumpType(), 80);
    // The user data folder ends with a separator and the program data folder does not. Callers
    // rely on this when they append a name: "Korvec.db" is joined directly to the former, while
    // the latter needs a separator in between.
    const std::wstring separator = CUtils::GetPathSeparatorW();
    EXPECT_EQ(Config::GetUserDataDir(), CUtils::GetProgramDataKorvexPath() + separator + CUtils::GetModuleId(false)
            + separator + CUtils::GetOsUserId() + separator);
}

namespace {

// Settings from the JSON of the web interface's configuration page.
class SetFromJsonTest : public ConfigFileTest {
protected:
    // Also called by hand between table rows to restore the starting file, so it must stay safe to
    // run more than once.
    void SetUp() override { WriteFile(m_file, "[KorvexTools]\r\nlang=cs\r\nproxy=old:3128\r\n"); }

    // Gathers the return value of SetFromJson as "changed" and its three output flags in one
    // place.
    struct Result {
        bool changed;
        bool proxy;
        bool language;
        bool source;
    };

    // The result starts zeroed, so a flag that SetFromJson never touches reads as false. The parse
    // is checked as well: a typing mistake in a test's JSON would otherwise look like a refused
    // setting.
    Result Apply(ConfigImpl& store, const std::string& json)
    {
        Json::Value values;
        Json::Reader reader;
        EXPECT_TRUE(reader.parse(json, values)) << json;
        Result result{};
        result.changed = store.SetFromJson(values, result.proxy, result.language, result.source);
        return result;
    }
};

} // namespace

// "changed" tells whether anything was stored, and the other flags tell which kind of setting it
// was. Sending the present value, such as lang "cs", raises none of them. A new proxy raises both
// proxy and source, and one object with a language and a proxy raises all four.
TEST_F(SetFromJsonTest, FlagsTellWhatChanged)
{
    struct Case {
        const char* json;
        bool changed, proxy, language, source;
    };
    const std::vector<Case> cases = {
        {R"({"lang":"de"})", true, false, true, false},
        {R"({"lang":"cs"})", false, false, false, false},
        {R"({"proxy":"new:8080"})", true, true, false, true},
        {R"({"build_type":"debug"})", true, false, false, true},
        {R"({"testserver":"https://test.example"})", true, false, false, true},
        {R"({"testServer":"https://test.example"})", true, false, false, false},
        {R"({"download_untested_plugins":"on"})", true, false, false, true},
        {R"({"download_untested_plugins":"no"})", false, false, false, false},
        {R"({"clientdownload":"true"})", true, false, false, false},
        {R"({"clientdownload":false})", false, false, false, false},
        {R"({"remote_debugging_port":9222})", true, false, false, false},
        {R"({})", false, false, false, false},
        {R"({"lang":"sl","proxy":"p:1"})", true, true, true, true},
    };
    for (const Case& c : cases) {
        // Each row needs the original lang and proxy, because the row before may have changed them
        // in the file.
        SetUp();
        FileStore store(m_file);
        const Result result = Apply(store, c.json);
        EXPECT_EQ(result.changed, c.changed) << c.json;
        EXPECT_EQ(result.proxy, c.proxy) << c.json;
        EXPECT_EQ(result.language, c.language) << c.json;
        EXPECT_EQ(result.source, c.source) << c.json;
    }
}

// JSON numbers are stored as their text, so 9222 becomes "9222". The member name is lower-cased
// like any other key, while the value keeps its case, so "Lang":"EN" is found under lang as EN.
TEST_F(SetFromJsonTest, StoresTheTextFormOfEachValue)
{
    FileStore store(m_file);
    const Result result = Apply(store, R"({"remote_debugging_port":9222,"clientdownload":"true","Lang":"EN"})");
    EXPECT_TRUE(result.changed);
    FileStore reread(m_file);
    EXPECT_EQ(reread.GetProperty(std::string("remote_debugging_port")), L"9222");
    EXPECT_EQ(reread.GetProperty(std::string("clientdownload")), L"true");
    EXPECT_EQ(reread.GetProperty(std::string("lang")), L"EN");
}

// A setting is written as one line, so its text must not be able to read back as something else. A
// line break in a value would start a second setting. A key "proxy=evil:1;x" would be split at its
// first '=' and read as proxy, "[Other]" would open another section, and ";comment" would vanish
// as a comment. Nulls, empty keys and nested values are refused too.
TEST_F(SetFromJsonTest, RefusesWhatWouldInjectLines)
{
    const std::string before = ReadFile(m_file);
    const std::vector<std::string> cases = {
        R"({"lang":"en\r\nproxy=evil:1"})",
        R"({"lang":"en\nproxy=evil:1"})",
        R"({"lang":"en\rx"})",
        R"({"lang":"en\u0000proxy=evil:1"})",
        R"({"x\nproxy":"evil:1"})",
        R"({"a\u0000b":"1"})",
        R"({"proxy=evil:1;x":"1"})",
        R"({"[Other]":"1"})",
        R"({";comment":"1"})",
        R"({"":"1"})",
        R"({"lang":["en"]})",
        R"({"lang":{"x":"en"}})",
    };
    for (const std::string& json : cases) {
        // A new store for each input keeps one case from hiding another. Both the file and the
        // values in memory must be as before, since a refused value must not linger in the store
        // either.
        FileStore store(m_file);
        const Result result = Apply(store, json);
        EXPECT_FALSE(result.changed) << json;
        EXPECT_FALSE(result.proxy || result.language || result.source) << json;
        EXPECT_EQ(ReadFile(m_file), before) << json;
        EXPECT_EQ(Narrow(store.GetProperty(std::string("lang"))), "cs") << json;
        EXPECT_EQ(Narrow(store.GetProperty(std::string("proxy"))), "old:3128") << json;
    }
    FileStore store(m_file);
    // The explicit length of 3 keeps the null character inside the string; built from the bare
    // literal it would end after "a".
    EXPECT_FALSE(store.SetProperty(L"key", std::wstring(L"a\0b", 3)));
    EXPECT_FALSE(store.SetProperty("k=v", "1"));
    EXPECT_EQ(ReadFile(m_file), before);
}

// Members are judged one by one, so a refused name costs only its own setting. The language is
// replaced in place and the proxy line keeps its position.
TEST_F(SetFromJsonTest, RefusedMemberDoesNotStopTheOthers)
{
    FileStore store(m_file);
    const Result result = Apply(store, R"({"a\nb":"1","lang":"de"})");
    EXPECT_TRUE(result.changed);
    EXPECT_TRUE(result.language);
    EXPECT_EQ(ReadFile(m_file), "[KorvexTools]\r\nlang=de\r\nproxy=old:3128\r\n");
}

// Valid JSON that is not an object has no members to take settings from, and must be turned away
// without an exception.
TEST_F(SetFromJsonTest, NonObjectChangesNothing)
{
    FileStore store(m_file);
    for (const char* json : {"[1,2]", "null", "\"lang\""}) {
        const Result result = Apply(store, json);
        EXPECT_FALSE(result.changed) << json;
    }
}

// Exporting also resolves the folders, and creates those that are configured but missing. The
// folder keys appear in their mixed-case spelling although the store holds them lower-cased, and
// must not be listed a second time in that form.
TEST_F(ConfigFileTest, ExportToJsonListsResolvedFoldersAndOtherKeys)
{
    const std::filesystem::path objects = m_dir / "objects";
    const std::filesystem::path database = m_dir / "db" / "ifc.db";
    WriteFile(m_file, "[KorvexTools]\r\nclientdownload=0\r\nifcdb=" + database.string() + "\r\nKorvex objects="
            + objects.string() + "\r\nLang=cs\r\nother=value\r\n");
    FileStore store(m_file);
    Json::Value out;
    EXPECT_TRUE(store.ExportToJson(out));

    const std::string separator = Narrow(CUtils::GetPathSeparatorW());
    EXPECT_EQ(out["clientdownload"], Json::Value(false));
    EXPECT_EQ(out["ifcdb"].asString(), database.string());
    // For the database only the parent folder is created; for the objects setting it is the folder
    // itself, which comes back with a separator at its end.
    EXPECT_TRUE(std::filesystem::is_directory(database.parent_path()));
    EXPECT_EQ(out["Korvex objects"].asString(), objects.string() + separator);
    EXPECT_TRUE(std::filesystem::is_directory(objects));
    EXPECT_EQ(out["Korvex textures"].asString(),
        Narrow(CUtils::GetProgramDataKorvexPath()) + separator + "Korvex textures");
    EXPECT_EQ(out["lang"].asString(), "cs");
    EXPECT_EQ(out["other"].asString(), "value");
    EXPECT_FALSE(out.isMember("korvex objects"));
    // The six are clientdownload, ifcdb, the two Korvex folders, lang and other. The textures
    // folder is listed although the file does not set it.
    EXPECT_EQ(out.getMemberNames().size(), 6u);

    DummyStore empty;
    Json::Value defaults;
    empty.ExportToJson(defaults);
    EXPECT_EQ(defaults["clientdownload"], Json::Value(true));
    EXPECT_EQ(defaults["ifcdb"].asString(), Narrow(Config::GetUserDataDir()) + "Korvec.db");
}

// A folder that cannot be created must not leave the caller without one: each getter then answers
// with its own default path.
TEST_F(ConfigFileTest, UnusableFoldersFallBackToTheDefaults)
{
    // Catches any message box raised on the way, so that the test never waits for a user.
    auto dialogs = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface scoped(dialogs);
    // A regular file where a folder would have to be created.
    const std::filesystem::path blocker = m_dir / "blocker";
    // No folder can be created below a regular file, whatever rights the user has. Permission bits
    // would not do, as they do not hold back a test run as root.
    WriteFile(blocker, "x");
    WriteFile(m_file, "[KorvexTools]\r\nKorvex objects=" + (blocker / "objects").string() + "\r\nKorvex textures="
            + (blocker / "textures").string() + "\r\nifcdb=" + (blocker / "sub" / "ifc.db").string() + "\r\n");
    FileStore store(m_file);
    const std::wstring separator = CUtils::GetPathSeparatorW();
    EXPECT_EQ(store.GetObjectsDir(), CUtils::GetProgramDataKorvexPath() + separator + L"Korvex objects");
    EXPECT_EQ(store.GetTexturesDir(), CUtils::GetProgramDataKorvexPath() + separator + L"Korvex textures");
    EXPECT_EQ(store.GetIFCDBFile(), Config::GetUserDataDir() + L"Korvec.db");

    // A plain name lies in the current folder: used as it is where that is no folder
    // that libraries are run from (the test program's own folder is its module folder).
    CUtils::SetModuleFilePath(korvex::test::WidePath(m_dir / "module" / "KorvexTools.apx"));
    WriteFile(m_file, "[KorvexTools]\r\nifcdb=plain.db\r\n");
    EXPECT_EQ(FileStore(m_file).GetIFCDBFile(), L"plain.db");
    CUtils::SetModuleFilePath(L"");
}

// The same folder can be spelled in several ways, so comparing path text would not be enough. The
// objects setting reaches the module folder through a symbolic link, the textures setting names
// the plug-in folder with "/." at its end, and the database is a file directly in the module
// folder.
TEST_F(ConfigFileTest, FoldersThatLibrariesAreRunFromFallBackToTheDefaults)
{
    // A page of the web interface may set these: library parts and images copied
    // there, or the database, would lie where the host loads add-ons and plug-ins.
    const std::filesystem::path module = m_dir / "module";
    std::filesystem::create_directories(module);
    std::filesystem::create_directory_symlink(module, m_dir / "linked-module");
    CUtils::SetModuleFilePath(korvex::test::WidePath(module / "KorvexTools.apx"));
    // Moves the program data folder below the test's own. It has to be in force before the getters
    // run and while the expected paths are built, because both depend on it.
    korvex::test::ScopedEnvironment data("KORVEX_PROGRAMDATA", (m_dir / "data").string());
    const std::string plugins = (m_dir / "data" / "Korvex" / "Plugin").string();
    WriteFile(m_file, "[KorvexTools]\r\nKorvex objects=" + (m_dir / "linked-module").string() + "\r\nKorvex textures="
            + plugins + "/.\r\nifcdb=" + (module / "Korvec.apx").string() + "\r\n");
    FileStore store(m_file);
    const std::wstring separator = CUtils::GetPathSeparatorW();
    EXPECT_EQ(store.GetObjectsDir(), CUtils::GetProgramDataKorvexPath() + separator + L"Korvex objects");
    EXPECT_EQ(store.GetTexturesDir(), CUtils::GetProgramDataKorvexPath() + separator + L"Korvex textures");
    EXPECT_EQ(store.GetIFCDBFile(), Config::GetUserDataDir() + L"Korvec.db");

    // A plain name, in a current folder that is the module folder.
    CUtils::SetModuleFilePath(korvex::test::WidePath(std::filesystem::current_path() / "KorvexTools.apx"));
    WriteFile(m_file, "[KorvexTools]\r\nifcdb=Korvec.apx\r\n");
    EXPECT_EQ(FileStore(m_file).GetIFCDBFile(), Config::GetUserDataDir() + L"Korvec.db");
    CUtils::SetModuleFilePath(L"");
}

namespace {

// Write failures: the warning box goes through the scripted dialog provider and
// takes its texts from a localisation database of the test's own.
class ConfigWriteFailureTest : public ConfigFileTest {
protected:
    // The locale is set before the database is loaded, so that the English rows are the ones
    // chosen. The last warning is forgotten because boxes are limited in time, and one from an
    // earlier test would suppress the box expected here.
    void SetUp() override
    {
        Platform::SetUiLocaleOverride("en_GB.UTF-8");
        BuildDatabase("Cannot write to the file");
        ConfigImpl::ForgetWriteFailureWarningForTests();
    }

    void TearDown() override
    {
        // Turns the localisation away from m_locDir while that folder still exists; the fixture's
        // members are destroyed only after TearDown.
        LocalizationManager::ResetForTests(korvex::test::WidePath(m_dir.Path()), nullptr);
        Platform::SetUiLocaleOverride("");
        ConfigImpl::ForgetWriteFailureWarningForTests();
    }

    // Writes a database with texts for language 2, English, only, and loads it. A test may call
    // this again after SetUp to replace the texts, since the reset makes the manager take the new
    // ones.
    void BuildDatabase(const std::string& writeError)
    {
        korvex::test::CreateLocalizationDb(m_locDir / "korvextools_loc.db",
            {{1, "cs-CZ", "cs", "Čeština", 5, "cs-CZ"}, {2, "en-GB", "en", "English", 9, "en"}},
            {{"STR_WARNING", 2, "Warning"}, {"STR_FILE_WRITE_ERROR", 2, writeError},
                {"STR_FILE_WRITE_ERROR_INSTRUCTIONS", 2, "Check the permissions."}});
        LocalizationManager::ResetForTests(korvex::test::WidePath(m_locDir.Path()), nullptr);
    }

    TempDir m_locDir{"korvex-loc"};
    std::shared_ptr<Platform::ScriptedUserInterface> m_dialogs = std::make_shared<Platform::ScriptedUserInterface>();
    // Must stay declared after m_dialogs, which it is built from. Members are destroyed in reverse
    // order, so the provider is taken out before the fixture lets go of the dialogs.
    Platform::ScopedUserInterface m_scoped{m_dialogs};
};

} // namespace

// False means a failed write here, yet the value is kept in memory and later reads return it. The
// second failure follows at once and adds no box of its own.
TEST_F(ConfigWriteFailureTest, StoreWithoutFileWarnsOnceInTenSeconds)
{
    DummyStore store;
    EXPECT_FALSE(store.SetProperty("lang", "de"));
    EXPECT_EQ(store.GetProperty(std::string("lang")), L"de");
    EXPECT_FALSE(store.SetProperty("lang", "en"));
    EXPECT_EQ(store.GetProperty(std::string("lang")), L"en");

    const auto shown = m_dialogs->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, L"Warning");
    // With no file there is no path to show after the first text, and the system error is ENOENT.
    EXPECT_EQ(shown[0].text, L"Cannot write to the file \n\nSystem Error: " + CUtils::StringUTF8ToWstring(std::strerror(ENOENT))
            + L"\n\nCheck the permissions.\n\n");
    EXPECT_EQ(shown[0].buttons, Platform::DialogButtons::Ok);
    EXPECT_TRUE(shown[0].icons & Platform::DialogIconWarning);
}

// An empty message in the database must not lead to an empty box. The caption still comes from the
// database; only the body falls back to the built-in sentence.
TEST_F(ConfigWriteFailureTest, EmptyLocalisedTextGivesTheFixedEnglishText)
{
    BuildDatabase("");
    DummyStore store;
    EXPECT_FALSE(store.SetProperty("lang", "de"));
    const auto shown = m_dialogs->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, L"Warning");
    EXPECT_EQ(shown[0].text, L"Error writing to file. Please check permissions or contact IT support.");
}

// The file is 128 bytes long, so writing it anew is bound to pass the 64-byte limit part of the
// way through. The old content must survive that, and no partly written file may stay beside it.
TEST_F(ConfigWriteFailureTest, FailedWriteLeavesTheOldFileIntact)
{
    const std::string before = "[KorvexTools]\r\nlang=cs\r\n; " + std::string(100, 'x') + "\r\n";
    WriteFile(m_file, before);
    FileStore store(m_file);

    // Writes beyond 64 bytes fail with EFBIG while the limit is in force.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // Lowers only the soft limit. With the hard limit left alone, the process may raise it again
    // without special rights.
    limited.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = store.SetProperty("lang", "en");
    // Lifts the limit before anything is checked, since it holds for the whole process and would
    // also cut off test output that goes to a file.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(m_file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 1);
    const auto shown = m_dialogs->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(korvex::test::WidePath(m_file)), std::wstring::npos);
    EXPECT_NE(shown[0].text.find(CUtils::StringUTF8ToWstring(std::strerror(EFBIG))), std::wstring::npos);

    // Once the cause is gone, writing works again.
    EXPECT_TRUE(store.SetProperty("proxy", "p:1"));
    // The file still says lang=cs, although the store kept "en" from the failed attempt. A write
    // puts only the key being set into the file's content and does not make up for earlier
    // failures.
    EXPECT_EQ(ReadFile(m_file), before + "proxy=p:1\r\n");
}

// A configuration file that cannot be read is an empty store, told at once: a
// FIFO in its place would hold the add-on's start until a writer came.
TEST_F(ConfigFileTest, UnreadableFileGivesAnEmptyStoreAtOnce)
{
    // Opening a FIFO for reading normally blocks until a writer opens it. The loop also tries a
    // folder, which opens but cannot be read as a file.
    const std::filesystem::path fifo = m_dir / "pipe.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::filesystem::path& path : {fifo, m_dir.Path()}) {
        // Starts at 1, so that the 0 expected below can only come from a store that was really
        // made.
        size_t properties = 1;
        EXPECT_TRUE(korvex::test::EndsWithoutWaitingOnFifo(
            fifo, [&] { properties = FileStore(path).GetProperties().size(); }))
            << path << ": the read waited";
        EXPECT_EQ(properties, 0u) << path;
    }
}

// A change is written only after the file was read again whole: a read that the
// stop or the file's bound cut short, now or when the store was made, writes
// nothing (rebuilding the file from the part read would drop the rest). The
// value stays in the store; a stop alerts nobody, the bound is a failed write.
TEST_F(ConfigWriteFailureTest, ChangeAfterAReadCutShortWritesNothing)
{
    // Several chunks of the layer's reads, within the settings bound.
    const std::string large = "[KorvexTools]\r\nlang=cs\r\n; " + std::string(300000, 'x') + "\r\n";
    // Longer than the bound by the whole of the large text, so reading it in full is impossible.
    const std::string overBound = large + "; " + std::string(Platform::FileBounds::SettingsBytes, 'y') + "\r\n";
    MTUtils::StopRequest stopped;
    stopped.Raise();
    // The last two rows leave the file alone between reading and writing. They show that a store
    // whose first read was incomplete refuses to write, even when no stop is in force any more.
    const struct {
        const char* name;
        std::string made;    // the file when the store is made
        std::string changed; // the file when the change is written
        bool stopWhenMade;
        bool stopWhenChanged;
        size_t boxes;
    } cases[] = {
        {"the stop ends the read again", large, large, false, true, 0},
        {"the file grew over its bound", large, overBound, false, false, 1},
        {"the store's own read ended by the stop", large, large, true, false, 0},
        {"the store's own read over the bound", overBound, overBound, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows run within the ten seconds in which a second box is held back. Without this the
        // last row would show none after the box of the second.
        ConfigImpl::ForgetWriteFailureWarningForTests();
        m_dialogs->Clear();
        WriteFile(m_file, c.made);
        // Optional, so that the store can be made inside the stop's scope and still be used after
        // that scope has ended.
        std::optional<FileStore> store;
        {
            const MTUtils::StopRequest::Scope scope(c.stopWhenMade ? &stopped : nullptr);
            store.emplace(m_file);
        }
        WriteFile(m_file, c.changed);
        bool written = true;
        {
            const MTUtils::StopRequest::Scope scope(c.stopWhenChanged ? &stopped : nullptr);
            written = store->SetProperty("lang", "en");
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadFile(m_file), c.changed);
        // The change is not lost for the running program: the store answers with the new value
        // although the file keeps the old one.
        EXPECT_EQ(store->GetProperty(std::string("lang")), L"en");
        EXPECT_EQ(m_dialogs->Messages().size(), c.boxes);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 1);
    }
}
