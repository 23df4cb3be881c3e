// The status routes through a loopback client, with requests marshalled to the
// main thread (the test's thread): the cached members, the configuration and
// language changes with their follow-ups, the project settings and the dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "Addon/AddonBase.h"
#include "Addon/AddonWaits.h"
#include "Addon/CAddOnLogic.h"
#include "Addon/StatusHandlerBase.h"
#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/LocalizationManager.h"
#include "Library/utils.h"
#include "Network/Proxy.h"
#include "Network/SocketFactory.h"
#include "support/AddonRouteFixture.h"
#include "support/LocalizationTestDb.h"
#include "support/ProjectSettingsStandIn.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

// The Config lives only for this one read, so an assertion compares the value as it stands after
// the request. The value is turned into UTF-8 because the tests compare it with plain string
// literals.
std::string ConfigValue(const std::string& key)
{
    Config config;
    return CUtils::WstringToStringUTF8(config().GetProperty(key));
}

// The constructor and destructor bracket state that is reached through static calls and so
// outlives a single test: the wait scale and the LocalizationManager. Each test starts from lang
// en-GB, port 0 and build_type release, and the expected values in the tests build on these.
class StatusRoutesTest : public ::testing::Test, public AddonRouteFixture {
protected:
    // The order matters: the language database is written and the LocalizationManager pointed at
    // its folder before StartAddon, and the two extra routes are registered before StartServer, so
    // that the first request finds both languages and routes in place.
    StatusRoutesTest()
        : AddonRouteFixture(true, "fileLog=0\r\nlang=en-GB\r\nremote_debugging_port=0\r\nbuild_type=release")
    {
        // Each row pairs a full code with a short one. Tests rely on the difference: posting "cs"
        // to the localization route stores "cs-CZ", and a stored "en-GB" is reported as "en".
        CreateLocalizationDb(m_languages / "korvextools_loc.db",
            {{1, "en-GB", "en", "English", 9, "en"}, {2, "cs-CZ", "cs", "Cestina", 5, "cs"}}, {});
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_languages.Path().string()), nullptr);
        // The bridge's long poll gives up after 200 ms instead of 10 s.
        AddonWaits::ScaleForTests(50);
        StartAddon();
        // The tools add-on's subclass registers these two; the base serves them.
        addon.RegisterRequestHandler(Status(), L"selection");
        addon.RegisterRequestHandler(Status(), L"pens");
        StartServer();
    }

    // The body runs before the members and the route fixture are destroyed, so m_languages still
    // names an existing folder when the manager is reset to it.
    ~StatusRoutesTest() override
    {
        // A factor of 1 is the unscaled budget. Without this line the shortened waits would carry
        // over to whatever test runs next in the same process.
        AddonWaits::ScaleForTests(1);
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_languages.Path().string()), nullptr);
    }

    StatusHandlerBase& Status() { return *addon.GetStatusHandler(); }

    // The next event the bridge's long poll would take ("KeepAlive" when none).
    std::string BridgeEvent()
    {
        // Written out by hand because the long poll needs the command and the access token as
        // headers. It has no body, so the blank line ends the request.
        const std::string request = std::string("GET /cef HTTP/1.1\r\nHost: localhost\r\n") +
            CAddOnLogic::CommandHeader + ": IPC_LISTEN\r\n" + AddonBase::AccessTokenHeader + ": " + token + "\r\n\r\n";
        // Taking an event removes it from the bridge. A second call gives "KeepAlive" unless
        // something new was announced in between, which tests use to show that nothing was.
        return Exchange(port, request, 20000).body;
    }

    TempDir m_languages{"korvex-status-languages"};
};

TEST_F(StatusRoutesTest, GetsAnswerTheCachedMembers)
{
    // Kept in a variable because the same object is expected twice: as the answer of "addon"
    // itself and as the "addon" part of "info" at the end.
    Json::Value expectedAddon;
    expectedAddon["VERSION"] = "1.2.3";
    expectedAddon["BUILD"] = "2026-12-12";
    expectedAddon["NAME"] = "Korvex Tools";
    EXPECT_EQ(JsonOf(Request("GET", "addon")), expectedAddon);

    const Json::Value localization = JsonOf(Request("GET", "localization"));
    // An ASSERT, since the lines below index the second language. The list follows the database
    // rows, so index 1 is Czech.
    ASSERT_EQ(localization["LANGUAGES"].size(), 2u);
    EXPECT_EQ(localization["LANGUAGES"][1]["code"], "cs");
    EXPECT_EQ(localization["LANGUAGES"][1]["name"], "Cestina");
    EXPECT_EQ(localization["CURRENT_LANGUAGE"], "en");

    // The base has no selection or pens, and takes no selection.
    for (const char* member : {"selection", "pens"}) {
        // A member the base cannot compute still answers 200, with the JSON text null as its body,
        // so a client has to look at the body and not at the status.
        const HttpResponse response = Request("GET", member);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, "null") << member;
    }
    const HttpResponse posted = Request("POST", "selection", "[1, 2]");
    EXPECT_EQ(posted.status, 500);
    EXPECT_EQ(Reason(posted), "Not supported");

    // "info" holds "config" only once something asked for it.
    EXPECT_FALSE(JsonOf(Request("GET", "info")).isMember("config"));
    EXPECT_EQ(JsonOf(Request("GET", "config"))["build_type"], "release");
    const Json::Value info = JsonOf(Request("GET", "info"));
    EXPECT_TRUE(info.isMember("config"));
    EXPECT_EQ(info["addon"], expectedAddon);
}

TEST_F(StatusRoutesTest, ConfigChangesRunTheirFollowUps)
{
    // Computes the member first, so that the POST below changes a configuration that has already
    // been asked for.
    Request("GET", "config");
    // Shows that no event is pending, so the one taken after the POST can only come from that
    // POST.
    ASSERT_EQ(BridgeEvent(), "KeepAlive");
    // One body changes three keys. The follow-ups must all come from this single request, and the
    // "config" counter below rises once for the body, not once for each key.
    const HttpResponse response = Request("POST", "config",
        R"({"proxy": "127.0.0.1:3128", "lang": "cs-CZ", "testserver": "1"})");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(ConfigValue("proxy"), "127.0.0.1:3128");
    EXPECT_EQ(ConfigValue("lang"), "cs-CZ");

    // The proxy is read again, the language reloaded and announced to the
    // bridge, and the plug-in sources are checked.
    const std::vector<ProxySetting>& proxies = SocketFactory::GetDefault().GetProxy().GetProxySetting();
    // An ASSERT, because reading proxies[0] of an empty list would be undefined.
    ASSERT_FALSE(proxies.empty());
    EXPECT_EQ(proxies[0].address, "127.0.0.1:3128");
    EXPECT_EQ(LocalizationManager::GetLang(nullptr).short_code, "cs");
    // The poll is made once and its text kept, since a second call would no longer return this
    // event. Both words are looked for in the same text.
    const std::string event = BridgeEvent();
    EXPECT_NE(event.find("reload"), std::string::npos) << event;
    EXPECT_NE(event.find("config"), std::string::npos) << event;
    const std::vector<std::string> slots = addon.SlotCalls();
    EXPECT_EQ(std::count(slots.begin(), slots.end(), "CheckForPluginUpdates"), 1);
    EXPECT_EQ(Status().GetStateCounter("config"), 1);
    EXPECT_EQ(Status().GetStateCounter("localization"), 1);
    // The cached answer must have been dropped as well: with lang en-GB this member said "en", now
    // it has to be computed anew.
    EXPECT_EQ(JsonOf(Request("GET", "localization"))["CURRENT_LANGUAGE"], "cs");
}

TEST_F(StatusRoutesTest, ConfigTakesOnlyTheKeysOfTheWebInterface)
{
    struct Case {
        const char* body;
        int status;
        const char* reason;
        const char* port;     // remote_debugging_port afterwards
        const char* buildType; // build_type afterwards
    };
    // The rows run in order on one configuration, so the last two columns hold what the rows so
    // far have left. For example "beta" from the first row survives the refused second one, and
    // the third sets "release". The fourth holds an allowed key next to a refused one and changes
    // neither, so build_type stays "release". The last shows that a key matches whatever its case.
    const Case cases[] = {
        {R"({"build_type": "beta"})", 200, "OK", "0", "beta"},
        {R"({"remote_debugging_port": "9222"})", 400, "Config key not allowed: remote_debugging_port", "0", "beta"},
        // What GET gave back passes: the stored value changes nothing.
        {R"({"remote_debugging_port": "0", "build_type": "release"})", 200, "OK", "0", "release"},
        {R"({"BUILD_TYPE": "alpha", "testconnectivity": "http://x"})", 400, "Config key not allowed: testconnectivity",
            "0", "release"},
        {R"({"Build_Type": "alpha"})", 200, "OK", "0", "alpha"},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Request("POST", "config", c.body);
        EXPECT_EQ(response.status, c.status) << c.body;
        EXPECT_EQ(Reason(response), c.reason) << c.body;
        EXPECT_EQ(ConfigValue("remote_debugging_port"), c.port) << c.body;
        EXPECT_EQ(ConfigValue("build_type"), c.buildType) << c.body;
    }
    // The refused key must not have been stored on the way to the 400 either.
    EXPECT_EQ(ConfigValue("testconnectivity"), "");

    // "[1]" is valid JSON but no object, and is refused with the same words as broken text.
    for (const char* body : {"", "{broken", "[1]"}) {
        const HttpResponse response = Request("POST", "config", body);
        EXPECT_EQ(response.status, 400) << body;
        // *body is the terminating zero for the empty text, which picks the reason for a missing
        // body.
        EXPECT_EQ(Reason(response), *body ? "Invalid properties data sent. Data must be valid JSON"
                                          : "Missing request body");
    }
}

// "lang" takes a language code or a language name the texts know; anything else
// is refused whole, the other keys of the body with it, and nothing reloads.
TEST_F(StatusRoutesTest, ConfigTakesOnlyALanguageAsLang)
{
    const std::string tooLong(100000, 'x');
    struct Case {
        std::string body;
        int status;
        const char* lang; // afterwards
    };
    // The first six rows are accepted and each moves the stored value, ending at "cs-CZ"; this is
    // why the refused rows all expect that. "cs" is stored as posted, not completed to "cs-CZ" as
    // the localization route does. "sr-Latn-RS" is not in the database and passes by its form,
    // while "english" passes as the name of a row, whatever its case. "en-abcdefghi" fails with a
    // part of nine characters, and values that are no strings fail too.
    const Case cases[] = {
        {R"({"lang": "cs", "build_type": "one"})", 200, "cs"},
        {R"({"lang": "en-GB"})", 200, "en-GB"},
        {R"({"lang": "sr-Latn-RS"})", 200, "sr-Latn-RS"},
        {R"({"lang": "english"})", 200, "english"},
        {R"({"lang": ""})", 200, ""},
        {R"({"lang": "cs-CZ"})", 200, "cs-CZ"},
        {R"({"lang": ")" + tooLong + R"(", "build_type": "two"})", 400, "cs-CZ"},
        {R"({"LANG": ")" + tooLong + R"("})", 400, "cs-CZ"},
        {R"({"lang": "en_US"})", 400, "cs-CZ"},
        {R"({"lang": "e"})", 400, "cs-CZ"},
        {R"({"lang": "en-"})", 400, "cs-CZ"},
        {R"({"lang": "c1-CZ"})", 400, "cs-CZ"},
        {R"({"lang": "en-abcdefghi"})", 400, "cs-CZ"},
        {R"({"lang": "en-GB-x-a-b-c-d-e-f-g-h-i-j-k-l-m-n-o"})", 400, "cs-CZ"},
        {R"({"lang": "cs' OR '1'='1"})", 400, "cs-CZ"},
        {R"({"lang": "ENGLISH2"})", 400, "cs-CZ"},
        {R"({"lang": 7})", 400, "cs-CZ"},
        {R"({"lang": null})", 400, "cs-CZ"},
        {R"({"lang": ["en"]})", 400, "cs-CZ"},
    };
    for (const Case& c : cases) {
        // Cuts the body for the failure messages, as two of the rows carry 100000 characters.
        const std::string shown = c.body.substr(0, 60);
        // Read anew for each row, because accepted rows may raise the counter. A refused row must
        // leave it where it was just before its request.
        const int reloads = Status().GetStateCounter("localization");
        const HttpResponse response = Request("POST", "config", c.body);
        EXPECT_EQ(response.status, c.status) << shown;
        EXPECT_EQ(ConfigValue("lang"), c.lang) << shown;
        if (c.status == 400) {
            EXPECT_EQ(Reason(response), "Invalid language code") << shown;
            EXPECT_EQ(Status().GetStateCounter("localization"), reloads) << shown;
        }
    }
    // "one" came with the accepted first row. The "two" that was posted beside an overlong lang
    // must not have replaced it.
    EXPECT_EQ(ConfigValue("build_type"), "one");
}

// A stored "lang" that the check would refuse (written into the file by hand) is
// no change when the page posts it back as it is: the body is taken. Changed, it
// is checked again.
TEST_F(StatusRoutesTest, ConfigTakesTheStoredLangBackUnchecked)
{
    {
        // The braces end this Config before the request is sent. SetProperty goes past the route,
        // so the language check does not see the value.
        Config config;
        config().SetProperty("lang", "cs_CZ");
    }
    // build_type is in the body to show that the rest is stored too, and not merely that lang is
    // tolerated.
    const HttpResponse kept = Request("POST", "config", R"({"lang": "cs_CZ", "build_type": "kept"})");
    EXPECT_EQ(kept.status, 200) << Reason(kept);
    EXPECT_EQ(ConfigValue("build_type"), "kept");
    EXPECT_EQ(ConfigValue("lang"), "cs_CZ");
    // "cs_SK" has the same form as the stored "cs_CZ" but differs from it, so the check applies
    // and the whole body is refused, build_type included.
    const HttpResponse changed = Request("POST", "config", R"({"lang": "cs_SK", "build_type": "refused"})");
    EXPECT_EQ(changed.status, 400);
    EXPECT_EQ(Reason(changed), "Invalid language code");
    EXPECT_EQ(ConfigValue("build_type"), "kept");
    EXPECT_EQ(ConfigValue("lang"), "cs_CZ");
}

TEST_F(StatusRoutesTest, LocalizationSetsTheLanguageOnlyWhenItChanges)
{
    // The body is the bare short code, not JSON. It is looked up among the languages, and the full
    // code of the row found is what gets stored.
    EXPECT_EQ(Request("POST", "localization", "cs").status, 200);
    EXPECT_EQ(ConfigValue("lang"), "cs-CZ");
    EXPECT_EQ(Status().GetStateCounter("localization"), 1);
    // Besides checking the announcement, this takes the event away, so that the "KeepAlive" after
    // the second POST proves that no new one was made.
    EXPECT_NE(BridgeEvent().find("reload"), std::string::npos);

    // The same language again is a success without any effect: the counter stays at 1 and the
    // bridge hears nothing.
    EXPECT_EQ(Request("POST", "localization", "cs").status, 200);
    EXPECT_EQ(Status().GetStateCounter("localization"), 1);
    EXPECT_EQ(BridgeEvent(), "KeepAlive");

    const HttpResponse empty = Request("POST", "localization", "");
    EXPECT_EQ(empty.status, 400);
    EXPECT_EQ(Reason(empty), "Missing request body");
}

TEST_F(StatusRoutesTest, LocalizationThatCannotBeStoredAnswers500)
{
    // A plain file where the configuration's folder was: the store can neither
    // write its file nor read it back.
    const std::filesystem::path folder = config.Path().parent_path();
    // The folder must be gone before a file can take its name.
    std::filesystem::remove_all(folder);
    WriteFile(folder, "not a folder");
    // The language has to differ from the current "en": posting the current one would change
    // nothing and answer 200 without a need to store.
    const HttpResponse response = Request("POST", "localization", "cs");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(Reason(response), "Unable to modify config file");
    // Puts an empty folder back where the file stood, so that the fixture is torn down with a
    // folder at this path.
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
}

TEST_F(StatusRoutesTest, PropertiesGoThroughTheProjectSettings)
{
    // Without a project the member still answers 200. This answer is computed before the settings
    // exist, so the event below is needed to have it read again.
    const HttpResponse withoutSettings = Request("GET", "properties");
    EXPECT_EQ(withoutSettings.status, 200);

    ScopedProjectSettings project;
    // Raises the "properties" counter to 1. The POST that follows raises it to 2, which is the
    // value checked.
    Status().ProjectSettingsChanged(false);
    EXPECT_EQ(Request("POST", "properties", R"({"north": "12.5", "site": "Brno"})").status, 200);
    EXPECT_EQ(Status().GetStateCounter("properties"), 2);
    const Json::Value properties = JsonOf(Request("GET", "properties"));
    EXPECT_EQ(properties["north"], "12.5");
    EXPECT_EQ(properties["site"], "Brno");
    // Looks into the project's own document, so that a value kept only in the handler's cache
    // would not pass.
    EXPECT_NE(ScopedProjectSettings::Document().find("Brno"), std::string::npos);

    for (const char* body : {"", "nope"}) {
        const HttpResponse response = Request("POST", "properties", body);
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(Reason(response), *body ? "Invalid properties data sent. Data must be valid JSON"
                                          : "Missing request body");
    }
}

TEST_F(StatusRoutesTest, DialogsShowTheirBoxAndAnswerTheButton)
{
    struct Case {
        const char* type;
        Platform::DialogAnswer answer;
        const char* clicked;
    };
    // An approval passes on the button that was chosen, yes or no. The other types answer "ok",
    // and an empty type is accepted like them.
    const Case cases[] = {
        {"approval", Platform::DialogAnswer::Yes, "yes"},
        {"approval", Platform::DialogAnswer::No, "no"},
        {"warning", Platform::DialogAnswer::Ok, "ok"},
        {"alert", Platform::DialogAnswer::Ok, "ok"},
        {"", Platform::DialogAnswer::Ok, "ok"},
    };
    for (const Case& c : cases) {
        // Empties the record of shown boxes, so that the size of 1 below counts this case alone.
        ui->Clear();
        // The answer is queued first, because the box opens while Request is still waiting for its
        // response.
        ui->QueueAnswer(c.answer);
        const HttpResponse response =
            Request("GET", std::string("dialog?message=Go%20on&title=Check&type=") + c.type);
        EXPECT_EQ(response.status, 200) << c.type;
        EXPECT_EQ(JsonOf(response)["clicked_button"], c.clicked) << c.type;
        const std::vector<Platform::MessageBoxRequest> shown = ui->Messages();
        ASSERT_EQ(shown.size(), 1u) << c.type;
        EXPECT_EQ(shown[0].text, L"Go on");
        // The request arrives on a server thread, but the box must be shown on the main thread,
        // which is the test's own.
        EXPECT_EQ(ui->Shown()[0].thread, std::this_thread::get_id());
    }
    // No answer is queued here, since an unknown type has to be refused before a box is shown.
    ui->Clear();
    const HttpResponse refused = Request("GET", "dialog?message=m&type=x");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(Reason(refused), "Invalid type");
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(StatusRoutesTest, ProjectEventsDropTheirMembers)
{
    struct Case {
        void (*fire)(AddonBase&);
        std::vector<std::string> members;
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {[](AddonBase& a) { a.ProjectOpened(); }, {"properties", "pens"}},
        {[](AddonBase& a) { a.ProjectClosed(); }, {"properties", "pens"}},
        {[](AddonBase& a) { a.ProjectSettingsChanged(true); }, {"properties", "pens"}},
        {[](AddonBase& a) { a.SelectionChanged(nullptr); }, {"selection"}},
        {[](AddonBase& a) { a.SetSoftwareVersion(L"27.0"); }, {"addon"}},
    };
    const std::vector<std::string> all = {"addon", "pens", "properties", "selection"};
    std::map<std::string, int> counters;
    // The counters add up over the rows. After the three project events "properties" and "pens"
    // stand at 3 and the others at 0; the selection then brings "selection" to 1 and the software
    // version "addon" to 1.
    for (const Case& c : cases) {
        c.fire(addon);
        for (const std::string& member : c.members)
            ++counters[member];
        // All four members are compared after each event, not only those it names, so an event
        // that drops one too many fails. For a member not raised so far the map supplies 0.
        for (const std::string& member : all)
            EXPECT_EQ(Status().GetStateCounter(member), counters[member]) << member;
    }
}

} // namespace
} // namespace korvex::test
