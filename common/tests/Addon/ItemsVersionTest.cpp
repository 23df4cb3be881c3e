#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "Addon/AddonWaits.h"
#include "Addon/PeriodicDataChecker.h"
#include "Addon/VersionedItemsHandler.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Library/utils.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Network/MultipartBody.h"
#include "Network/URI.h"
#include "Platform/WindowFocus.h"
#include "Platform/WindowTable.h"
#include "Text/StringUtils.h"
#include "UserData/KorvexUserData.h"
#include "support/AddonRouteFixture.h"
#include "support/Gate.h"
#include "support/HostLoopPump.h"
#include "support/LoopbackPeer.h"
#include "support/LoopbackServer.h"

namespace korvex::test {
namespace {

using Form = std::vector<std::pair<std::string, std::string>>;

// Pumps the main thread until the condition holds (nothing wakes the loop when
// the checker's thread changes it, so it is asked every few milliseconds).
bool PumpPolling(const std::function<bool()>& condition)
{
    // The condition is asked before the deadline, so one that already holds succeeds without
    // pumping; the bound keeps a stuck check from hanging the test.
    const auto end = std::chrono::steady_clock::now() + kPumpBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        Platform::HostLoop::RunUntil([]() { return false; }, std::chrono::milliseconds(10));
    }
    return true;
}

// One request the service stand-in received: its target and its form, part by part.
struct ServiceRequest {
    std::string target;
    Form form;
};

// The defaults are what a request gets when nothing was queued: status 200 and an empty list,
// which means that nothing is outdated.
struct ServiceAnswer {
    int status = 200;
    std::string body = R"({"items": []})";
};

// The maker's items-version service on a loopback port: records each request's
// form and answers from a queue (an empty list once the queue is empty); while
// stalled it holds its answers back.
class ItemsService {
public:
    ItemsService()
    {
        // The addon puts the language code in front of the route when there is one, so the handler
        // is registered under both forms; for a code xx the second is
        // xx/tools/check-items-version.
        const std::wstring route = L"tools/check-items-version";
        const std::string language = LocalizationManager::GetLang(nullptr).full_code;
        m_server.RegisterRequestHandler(new FunctionHandler([this](HTTPRequest& request) { Serve(request); }), route);
        if (!language.empty()) {
            m_server.RegisterRequestHandler(new FunctionHandler([this](HTTPRequest& request) { Serve(request); }),
                CUtils::StringUTF8ToWstring(language) + L"/" + route);
        }
        m_port = StartOnFreePort(m_server);
    }
    ~ItemsService()
    {
        // A request still held at the gate would keep its handler from returning, so the gate
        // opens before the server is stopped.
        Release();
        m_server.StopServer();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    void Answer(ServiceAnswer answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.push_back(std::move(answer));
    }
    void Stall() { m_stalled.store(true); }
    void Release()
    {
        // Clearing the flag first lets new requests pass by the gate; opening it then frees those
        // that wait there.
        m_stalled.store(false);
        m_gate.Open();
    }
    std::vector<ServiceRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    // Records the request and takes its answer before waiting at the gate, so a test can see the
    // request in Requests() while the answer is still held.
    void Serve(HTTPRequest& request)
    {
        ServiceRequest seen;
        seen.target = request.GetURI().ToString();
        const std::string& body = request.GetBody();
        // Splits first and decodes afterwards, so an encoded & or = inside a value does not split
        // it. For a=1&b the first round takes a=1 and moves start to 4, the second takes b with an
        // empty value and moves start to 6, past the size of 5.
        for (size_t start = 0; start < body.size();) {
            size_t end = body.find('&', start);
            if (end == std::string::npos)
                end = body.size();
            const std::string field = body.substr(start, end - start);
            const size_t equals = field.find('=');
            seen.form.emplace_back(URI::UrlDecode8(field.substr(0, equals)),
                equals == std::string::npos ? "" : URI::UrlDecode8(field.substr(equals + 1)));
            start = end + 1;
        }
        ServiceAnswer answer;
        {
            // The lock ends with this block, before the gate: held longer, it would block
            // Requests() for as long as the service is stalled.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(std::move(seen));
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.pop_front();
            }
        }
        if (m_stalled.load())
            m_gate.Enter();
        request.RespondHttp(answer.body, answer.status, "application/json");
    }

    HTTPServer m_server{"items-version service stand-in"};
    int m_port = 0;
    std::mutex m_mutex;
    std::deque<ServiceAnswer> m_answers;
    std::vector<ServiceRequest> m_requests;
    std::atomic<bool> m_stalled{false};
    Gate m_gate;
};

std::string UserData(const std::string& unique)
{
    return "<KorvexUserData version=\"1.0\"><Properties><Unique>" + unique + "</Unique></Properties></KorvexUserData>";
}

Json::Value Attribute(const std::string& id, const std::string& name, const std::string& userData)
{
    Json::Value attribute;
    attribute["id"] = id;
    attribute["name"] = name;
    if (!userData.empty())
        attribute["user_data"] = userData;
    return attribute;
}

// A composite whose checked version (3) is newer than its version (2) and a
// building material; a fill with catalogue data, which is not a versioned kind.
Json::Value FirstProject()
{
    Json::Value fixture;
    fixture["sandwich"].append(
        Attribute("1", "Wall A", UserData("<guid>g-1</guid><version>2</version><checked_version>3</checked_version>")));
    fixture["building_material"].append(Attribute("7", "Brick", UserData("<guid>g-7</guid><version>5</version>")));
    fixture["fill"].append(Attribute("2", "Hatch", UserData("<guid>g-2</guid><version>1</version>")));
    return fixture;
}

// Builds a service answer. A row must have all five strings, in the order type, internal id, guid,
// name and version.
std::string Items(const std::vector<std::vector<std::string>>& items)
{
    Json::Value answer;
    answer["items"] = Json::Value(Json::arrayValue);
    for (const auto& item : items) {
        Json::Value entry;
        entry["type"] = item[0];
        entry["internal_id"] = item[1];
        entry["guid"] = item[2];
        entry["name"] = item[3];
        entry["version"] = item[4];
        answer["items"].append(entry);
    }
    return answer.toStyledString();
}

// Reads back the version stored as seen. The default text tells a property that was not written
// from one that holds an empty string.
std::string CheckedVersion(AttributeHandlerDouble& attributes, TAttributeType type, const std::string& id)
{
    KorvexUserData userData;
    EXPECT_EQ(attributes.GetAttributeUserData(type, id, userData), 0);
    return userData.GetProperties().GetUniquePropertyValue("checked_version", std::string("<none>"));
}

class ItemsVersionTest : public testing::Test {
protected:
    ItemsVersionTest()
    {
        AddonWaits::ScaleForTests(1);
        mainWindow = Platform::WindowTable::CreateTopLevelWindow("KorvexItemsTestMain", "Host");
    }
    ~ItemsVersionTest() override
    {
        // The addon goes first, while the window, the clock and the service it uses still exist;
        // the drain then runs what is left in the host loop before the window is destroyed.
        fixture_.reset();
        Platform::WindowFocus::SetForeground(Platform::NoWindow);
        Platform::HostLoop::Drain();
        Platform::WindowTable::Destroy(mainWindow);
    }

    void Start(const Json::Value& fixture, bool marshal = true)
    {
        // The clock is handed over as a function, so a later Advance reaches the running checker;
        // it is atomic because another thread may read it meanwhile.
        fixture_.emplace(marshal);
        fixture_->addon.GiveAttributes(fixture);
        fixture_->addon.SetItemsCheckClock([this]() { return clock.load(); });
        fixture_->addon.InitAddon(reinterpret_cast<void*>(mainWindow), "archicad", "", service.Url().c_str(), false);
        fixture_->StartServer();
    }
    TestAddon& Addon() { return fixture_->addon; }
    Platform::ScriptedUserInterface& Ui() { return *fixture_->ui; }
    AttributeHandlerDouble& Attributes() { return *fixture_->addon.Attributes(); }

    // Pumps the main thread until the check that began at the clock's time ended.
    // The second project: a building material "Concrete" (version 9) with the
    // internal id "1", the id of the first project's composite.
    void MakeSecondProject()
    {
        // Works on the attribute double of the running addon, so the first project is closed
        // before the call. The user data write below is recorded like one by the addon, and a test
        // that counts set_user_data calls has to allow for it.
        AttributeHandlerDouble& attributes = Attributes();
        attributes.DeclareTypes({EAttributeBuildingMaterial});
        std::string id = "1";
        Json::Value concrete;
        concrete["id"] = id;
        concrete["name"] = "Concrete";
        attributes.HandleSetAttribute(EAttributeBuildingMaterial, id, concrete);
        KorvexUserData userData;
        ASSERT_EQ(userData.ReadFromMemory(UserData("<guid>g-c</guid><version>9</version>").c_str()), 0);
        ASSERT_EQ(attributes.SetAttributeUserData(EAttributeBuildingMaterial, "1", userData), 0);
    }
    bool CheckEnds()
    {
        // A check is recognised by its time, so the clock must not move between the trigger and
        // this call. Between two checks a test must Advance it, or the earlier check would satisfy
        // the condition at once.
        const long long now = clock.load();
        return PumpPolling([this, now]() {
            PeriodicDataChecker* checker = Addon().GetItemsChecker();
            return checker != nullptr && checker->GetLastCheck() == now;
        });
    }
    // Pumps a while; true when no check ran meanwhile.
    bool NoCheckFor(int milliseconds)
    {
        // Two signs are compared: a new request shows a check still under way, a changed
        // last-check time one that ended without sending. The caller first sets lastSeen to the
        // time of the previous check.
        const size_t before = service.Requests().size();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        Platform::HostLoop::RunUntil([end]() { return std::chrono::steady_clock::now() >= end; },
            std::chrono::milliseconds(milliseconds + 1000));
        PeriodicDataChecker* checker = Addon().GetItemsChecker();
        return service.Requests().size() == before && (checker == nullptr || checker->GetLastCheck() == lastSeen);
    }
    // The clock counts microseconds, so Advance(901) adds 901,000,000.
    void Advance(long long seconds) { clock.fetch_add(seconds * 1000000); }

    ItemsService service;
    std::atomic<long long> clock{13'000'000'000'000'000};
    long long lastSeen = 0;
    Platform::WindowHandle mainWindow = Platform::NoWindow;
    std::optional<AddonRouteFixture> fixture_;
};

TEST_F(ItemsVersionTest, OpeningAProjectChecksOnceRecordsTheSeenVersionsAndReports)
{
    Start(FirstProject());
    // The first answer is for the version request, the second for the details request. The entry
    // of type unknown_kind must drop out: the details and the message name two items.
    service.Answer({200, Items({{"sandwich", "1", "g-1", "Wall A", "4"}, {"building_material", "7", "g-7", "Brick", "6"},
                             {"unknown_kind", "3", "g-3", "Odd", "1"}})});
    service.Answer({200, Items({{"sandwich", "1", "g-1", "Wall A", "4"}, {"building_material", "7", "g-7", "Brick", "6"}})});
    Ui().QueueAnswer(Platform::DialogAnswer::No);
    Addon().ProjectOpened();
    ASSERT_TRUE(CheckEnds());

    const std::vector<ServiceRequest> requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The parts arrive in the form's name order.
    const Form items{{"items[0][guid]", "g-1"}, {"items[0][internal_id]", "1"}, {"items[0][name]", "Wall A"},
        {"items[0][type]", "sandwich"}, {"items[0][version]", "3"}, {"items[1][guid]", "g-7"},
        {"items[1][internal_id]", "7"}, {"items[1][name]", "Brick"}, {"items[1][type]", "building_material"},
        {"items[1][version]", "5"}};
    // Wall A goes out with 3, its checked version, and Brick with 5, its plain version, as it has
    // no checked one; the fill is not sent.
    EXPECT_EQ(requests[0].form, items);
    const Form details{{"items[0][details]", "{\"id\":\"1\",\"name\":\"Wall A\"}\n"}, {"items[0][guid]", "g-1"},
        {"items[0][internal_id]", "1"}, {"items[0][name]", "Wall A"}, {"items[0][type]", "sandwich"},
        {"items[1][details]", "{\"id\":\"7\",\"name\":\"Brick\"}\n"}, {"items[1][guid]", "g-7"},
        {"items[1][internal_id]", "7"}, {"items[1][name]", "Brick"}, {"items[1][type]", "building_material"}};
    EXPECT_EQ(requests[1].form, details);

    // The versions from the answer, 4 and 6, are stored even though the user says No, while the
    // fill stays without a checked version.
    EXPECT_EQ(CheckedVersion(Attributes(), EAttributeSandwich, "1"), "4");
    EXPECT_EQ(CheckedVersion(Attributes(), EAttributeBuildingMaterial, "7"), "6");
    EXPECT_EQ(CheckedVersion(Attributes(), EAttributeFill, "2"), "<none>");

    const std::vector<Platform::MessageBoxRequest> shown = Ui().Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, StringUtils::FormatWString(
                                 LocalizationManager::GetW(LocalizedStringCode::STR_NEW_VERSIONED_ITEMS_AVAILABLE),
                                 std::wstring(L"Wall A\nBrick")));
    EXPECT_EQ(shown[0].caption, LocalizationManager::GetW(LocalizedStringCode::STR_MATERIAL_DIALOG_TITLE));
    // No: nothing more happens, no bridge is started.
    const std::vector<std::string> slots = Addon().SlotCalls();
    EXPECT_EQ(std::count(slots.begin(), slots.end(), "OnBeforeCefBridgeStart"), 0);
    // Gathered on the main thread.
    for (const AttributeCall& call : Attributes().Calls())
        EXPECT_EQ(call.thread, std::this_thread::get_id()) << call.operation;
}

TEST_F(ItemsVersionTest, TheUrlCarriesEveryValuePercentEncoded)
{
    Start(FirstProject());
    const std::string language = LocalizationManager::GetLang(nullptr).full_code;
    const std::string expected = service.Url() + (language.empty() ? "" : URI::UrlEncode(language, false) + "/") +
        "tools/check-items-version?software=archicad&brand=&plugin=1.2.3&version=" +
        URI::UrlEncode(CUtils::WstringToStringUTF8(AddonBase::GetApplicationVersion()), false) +
        "&key=" + CUtils::WstringToStringUTF8(Addon().GetUIDHash()) + "&platform=linux";
    EXPECT_EQ(Addon().GetItemsVersionUrl(), expected);
    // A space becomes %20 rather than +, and brackets are encoded; the characters . - _ ~ in the
    // next line stay as they are.
    EXPECT_EQ(URI::UrlEncode(std::string("21 (build 7000)"), false), "21%20%28build%207000%29");
    EXPECT_EQ(URI::UrlEncode(std::string("1.2-3_4~"), false), "1.2-3_4~");
}

TEST_F(ItemsVersionTest, GatheringTakesCatalogueItemsUnlessMarkedOut)
{
    Json::Value fixture;
    // A VersionedItem value of 1 takes an item out, while 0 or no mark keeps it in. Without a
    // Unique block the item is still taken, with empty guid and version; without user data it is
    // not, so items 1, 3 and 4 remain of the five.
    fixture["building_material"].append(Attribute("1", "Zero", UserData("<VersionedItem>0</VersionedItem><guid>a</guid><version>1</version>")));
    fixture["building_material"].append(Attribute("2", "One", UserData("<VersionedItem>1</VersionedItem><guid>b</guid><version>1</version>")));
    fixture["building_material"].append(Attribute("3", "Unmarked", UserData("<guid>c</guid><version>2</version>")));
    fixture["building_material"].append(Attribute("4", "NoUnique", "<KorvexUserData version=\"1.0\"><Properties /></KorvexUserData>"));
    fixture["building_material"].append(Attribute("5", "NoUserData", ""));
    AttributeHandlerDouble attributes(fixture);
    AddonRouteFixture addonFixture;
    VersionedItemsHandler handler(&attributes, &addonFixture.addon);
    std::vector<VersionedItemRecord> items;
    ASSERT_EQ(handler.GatherVersionedItems(items), 0);
    std::vector<std::vector<std::string>> seen;
    for (const VersionedItemRecord& item : items)
        seen.push_back({item.internal_id, CUtils::WstringToStringUTF8(item.name), item.guid, item.version});
    const std::vector<std::vector<std::string>> expected{
        {"1", "Zero", "a", "1"}, {"3", "Unmarked", "c", "2"}, {"4", "NoUnique", "", ""}};
    EXPECT_EQ(seen, expected);
    const std::vector<AttributeCall> lists = attributes.CallsOf("list");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].flags, AttributeHandlerBase::FlagFilterUserData);

    // The cache serves the next gathering; an outdated round ends it.
    ASSERT_EQ(handler.GatherVersionedItems(items), 0);
    EXPECT_EQ(attributes.CallsOf("list").size(), 1u);
    std::vector<VersionedItemEntry> none;
    // An empty list of outdated items is enough to drop the cache, so the next gathering asks the
    // attribute handler again and the count goes from 1 to 2.
    handler.GatherOutdatedItemsDetails(none);
    ASSERT_EQ(handler.GatherVersionedItems(items), 0);
    EXPECT_EQ(attributes.CallsOf("list").size(), 2u);
}

TEST_F(ItemsVersionTest, BadAnswersEndTheCheckQuietly)
{
    struct Case {
        const char* what;
        int status;
        std::string body;
    };
    // None of these answers yields an item. The status 500 case has a well-formed body with a
    // known type, so it shows that the status alone is enough to reject an answer.
    const std::vector<Case> cases{
        {"unknown types only", 200, Items({{"pencil", "1", "g", "n", "2"}, {"", "1", "g", "n", "2"}})},
        {"status 500", 500, Items({{"sandwich", "1", "g", "n", "2"}})},
        {"not JSON", 200, "<html>busy</html>"},
        {"no items", 200, R"({"item": []})"},
        {"items not an array", 200, R"({"items": {"type": "sandwich"}})"},
        {"element not an object", 200, R"({"items": [1]})"},
        {"member of the wrong type", 200, R"({"items": [{"type": "sandwich", "internal_id": 1}]})"},
        {"answer not an object", 200, R"([{"type": "sandwich"}])"},
    };
    for (const Case& c : cases) {
        // Starts with one entry, so a ReadAnswer that returned early without clearing the list
        // would be caught.
        std::vector<VersionedItemEntry> outdated(1);
        PeriodicDataChecker::ReadAnswer(c.status, c.body, outdated);
        EXPECT_TRUE(outdated.empty()) << c.what;
    }
    std::vector<VersionedItemEntry> outdated;
    // The counterpart, a good answer: the UTF-8 bytes c3 a1 become the single character U+00E1,
    // and the details are still null because the service does not supply them.
    PeriodicDataChecker::ReadAnswer(200, Items({{"sandwich", "1", "g", "Wall \xc3\xa1", "2"}}), outdated);
    ASSERT_EQ(outdated.size(), 1u);
    EXPECT_EQ(outdated[0].name, L"Wall \u00e1");
    EXPECT_EQ(outdated[0].type, EAttributeSandwich);
    EXPECT_TRUE(outdated[0].details.isNull());
}

TEST_F(ItemsVersionTest, AnAnswerWithoutKnownItemsReportsNothing)
{
    Start(FirstProject());
    // The id and guid match an item of the project, but the type is not known, so the check stops
    // after the first request.
    service.Answer({200, Items({{"nonsense", "1", "g-1", "Wall A", "4"}})});
    Addon().ProjectOpened();
    ASSERT_TRUE(CheckEnds());
    EXPECT_EQ(service.Requests().size(), 1u);
    EXPECT_TRUE(Ui().Messages().empty());
    EXPECT_TRUE(Attributes().CallsOf("set_user_data").empty());
}

TEST_F(ItemsVersionTest, ANetworkFailureIsLoggedAndEndsTheCheck)
{
    // A service that is not there.
    const korvex::test::ClosedLoopbackPort gone;
    fixture_.emplace(true, "consoleLog=2\nfileLog=0");
    fixture_->addon.GiveAttributes(FirstProject());
    fixture_->addon.SetItemsCheckClock([this]() { return clock.load(); });
    const std::string url = gone.Url("/");
    fixture_->addon.InitAddon(reinterpret_cast<void*>(mainWindow), "archicad", "", url.c_str(), false);
    fixture_->StartServer();
    Addon().ProjectOpened();
    // A failed request also counts as an ended check and sets the time of the last check.
    ASSERT_TRUE(CheckEnds());
    const std::string log = CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText());
    EXPECT_NE(log.find(PeriodicDataChecker::NetworkFailureText), std::string::npos);
    EXPECT_TRUE(Ui().Messages().empty());
}

TEST_F(ItemsVersionTest, UnreadableDetailsAreLeftOutAndWithoutDetailsNothingIsReported)
{
    Start(FirstProject());
    // The version request still goes out, but with the details of the one outdated item unreadable
    // there is nothing to put in a second request.
    Attributes().Fail(EAttributeSandwich, "1");
    service.Answer({200, Items({{"sandwich", "1", "g-1", "Wall A", "4"}})});
    Addon().ProjectOpened();
    ASSERT_TRUE(CheckEnds());
    EXPECT_EQ(service.Requests().size(), 1u);
    EXPECT_TRUE(Ui().Messages().empty());

    std::vector<VersionedItemEntry> outdated(2);
    outdated[0].name = L"Kept";
    // Written as {"id":"12345678"} and a line feed this makes 18 characters, long enough to be
    // sent.
    outdated[0].details["id"] = "12345678";
    outdated[1].name = L"Short";
    outdated[1].details["a"] = 1; // {"a":1} and a line feed: 8 characters
    MultipartBody form;
    ASSERT_TRUE(PeriodicDataChecker::FillDetailsForm(outdated, form));
    EXPECT_EQ(form.GetPart(L"items[0][name]"), L"Kept");
    EXPECT_FALSE(form.HasPart(L"items[1][name]"));
}

TEST_F(ItemsVersionTest, TwoProjectsOneAfterTheOther)
{
    Json::Value first;
    first["sandwich"].append(Attribute("1", "Wall A", UserData("<guid>g-1</guid><version>3</version>")));
    Start(first);
    // Nothing outdated: the first project's items would stay cached.
    Addon().ProjectOpened();
    ASSERT_TRUE(CheckEnds());
    Addon().ProjectClosed();

    // The second project: a building material with the same internal id.
    ASSERT_NO_FATAL_FAILURE(MakeSecondProject());
    AttributeHandlerDouble& attributes = Attributes();

    // Gives the second check a time of its own; without it CheckEnds would be satisfied by the
    // first one.
    Advance(901);
    Addon().ProjectOpened();
    ASSERT_TRUE(CheckEnds());
    const std::vector<ServiceRequest> requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const Form second{{"items[0][guid]", "g-c"}, {"items[0][internal_id]", "1"}, {"items[0][name]", "Concrete"},
        {"items[0][type]", "building_material"}, {"items[0][version]", "9"}};
    // Concrete alone is in the form: had the first project's cached items survived the closing,
    // Wall A would appear here under the same id 1.
    EXPECT_EQ(requests[1].form, second);
    EXPECT_EQ(CheckedVersion(attributes, EAttributeBuildingMaterial, "1"), "<none>");
    EXPECT_TRUE(attributes.CallsOf("set_user_data").size() == 1u); // the fixture's own write only
}

TEST_F(ItemsVersionTest, AnAnswerThatArrivesAfterAProjectChangeTouchesNothing)
{
    Start(FirstProject());
    // The first request takes this answer off the queue although its delivery is held back, so a
    // later request gets the default empty list.
    service.Answer({200, Items({{"sandwich", "1", "g-1", "Wall A", "4"}})});
    service.Stall();
    Addon().ProjectOpened();
    ASSERT_TRUE(PumpPolling([this]() { return service.Requests().size() == 1; }));

    // Meanwhile the project is closed and another one opened, whose building
    // material has the same internal id as the first project's composite.
    Addon().ProjectClosed();
    ASSERT_NO_FATAL_FAILURE(MakeSecondProject());
    AttributeHandlerDouble& attributes = Attributes();
    Addon().ProjectOpened();

    // The late answer names composite 1 and now meets a project whose id 1 is a building material,
    // so it must be neither stored nor reported.
    service.Release();
    ASSERT_TRUE(CheckEnds());
    EXPECT_EQ(CheckedVersion(attributes, EAttributeBuildingMaterial, "1"), "<none>");
    EXPECT_TRUE(Ui().Messages().empty());
    // No details of the first project's items were sent.
    for (const ServiceRequest& request : service.Requests())
        for (const auto& part : request.form)
            EXPECT_EQ(part.first.find("[details]"), std::string::npos) << part.first;
}

TEST_F(ItemsVersionTest, FocusChecksOnlyAfterTheItemsTime)
{
    Start(FirstProject());
    Addon().ProjectOpened();
    ASSERT_TRUE(CheckEnds());
    lastSeen = clock.load();

    // The host window to the front, and focus gained, before 900 s: no check.
    Advance(899);
    Platform::WindowFocus::SetForeground(mainWindow);
    Addon().ProjectGainedFocus();
    EXPECT_TRUE(NoCheckFor(300));

    // Another program to the front, then the host window again after 900 s.
    Platform::WindowFocus::SetForeground(Platform::WindowFocus::OtherProcessWindow);
    Platform::HostLoop::Drain();
    // 899 + 2 = 901 s since the first check, just past the limit.
    Advance(2);
    Platform::WindowFocus::SetForeground(mainWindow);
    ASSERT_TRUE(CheckEnds());
    EXPECT_EQ(service.Requests().size(), 2u);
    lastSeen = clock.load();

    // The time counts from the second check, so another 901 s are needed. The window is already in
    // front, which leaves the focus call alone to start the third check.
    Advance(901);
    Addon().ProjectGainedFocus();
    ASSERT_TRUE(CheckEnds());
    EXPECT_EQ(service.Requests().size(), 3u);
}

TEST_F(ItemsVersionTest, ClosingOrLosingFocusWithdrawsARequest)
{
    Start(FirstProject());
    // The thread is held in the first check, so requests stay pending.
    service.Stall();
    Addon().ProjectOpened();
    ASSERT_TRUE(PumpPolling([this]() { return service.Requests().size() == 1; }));
    PeriodicDataChecker* checker = Addon().GetItemsChecker();

    // The request stays pending because the thread is busy, which lets the test see closing and
    // losing focus take it back one after the other.
    checker->RequestCheck();
    EXPECT_TRUE(checker->IsCheckRequested());
    Addon().ProjectClosed();
    EXPECT_FALSE(checker->IsCheckRequested());
    checker->RequestCheck();
    Addon().ProjectLostFocus();
    EXPECT_FALSE(checker->IsCheckRequested());
    // The host window to the front asks; another program's window withdraws.
    Platform::WindowFocus::SetForeground(mainWindow);
    // The foreground change takes effect through the host loop, so the loop is drained before the
    // request is looked at.
    Platform::HostLoop::Drain();
    EXPECT_TRUE(checker->IsCheckRequested());
    Platform::WindowFocus::SetForeground(Platform::WindowFocus::OtherProcessWindow);
    Platform::HostLoop::Drain();
    EXPECT_FALSE(checker->IsCheckRequested());

    service.Release();
    ASSERT_TRUE(CheckEnds());
    // The thread is free again, so a request that had survived would now start a check. The clock
    // has not moved, so the count of requests is what would show it.
    lastSeen = clock.load();
    EXPECT_TRUE(NoCheckFor(300));
}

TEST_F(ItemsVersionTest, StoppingEndsAStalledRequestWithinTheBudget)
{
    Start(FirstProject());
    service.Stall();
    Addon().ProjectOpened();
    ASSERT_TRUE(PumpPolling([this]() { return service.Requests().size() == 1; }));
    // Measures from the stop to the end of the join. The answer is held back until after that, so
    // the thread has to give up its request rather than wait for the service.
    const auto started = std::chrono::steady_clock::now();
    Addon().StopConcurrentServices();
    PeriodicDataChecker* checker = Addon().GetItemsChecker();
    checker->Join();
    EXPECT_FALSE(checker->IsRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(AddonWaits::Current().threadJoin));
    service.Release();
}

TEST_F(ItemsVersionTest, StoppingDuringTheGatheringSendsNothing)
{
    Start(FirstProject());
    Addon().ProjectOpened();
    // The gathering waits for the main thread, which does not pump meanwhile.
    CUtils::SleepMs(300);
    // Join has to return although the main thread has not pumped since the project was opened, so
    // stopping must also end the wait for the gathering.
    Addon().StopConcurrentServices();
    Addon().GetItemsChecker()->Join();
    // Runs whatever is still queued in the host loop; a gathering left there must not read the
    // attributes any more, as the missing list call shows.
    Platform::HostLoop::Drain();
    EXPECT_TRUE(service.Requests().empty());
    EXPECT_TRUE(Attributes().CallsOf("list").empty());
}

} // namespace
} // namespace korvex::test
