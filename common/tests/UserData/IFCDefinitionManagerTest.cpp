/*
 * Runs the IFC definition manager against a local HTTPS service that plays back scripted answers,
 * and checks what is asked, what is kept and how failures end. Each test queues answers, calls the
 * manager, and compares both the returned definitions and the requests the service recorded. The
 * manager is one shared instance for the process, so the fixture destroys it after each test, and
 * tests that need a subclass register it before the first use. The fixture also sets the trust
 * file and the configuration that lead the manager to the service, and some tests replace them to
 * provoke refusals and time-outs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Diagnostics/exceptions.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Network/Socket.h"
#include "Network/URI.h"
#include "Platform/TrustAnchors.h"
#include "UserData/IFCDefinitionManager.h"
#include "UserData/IFCDefinitionManagerException.h"
#include "UserData/IFCDefinitionService.h"
#include "UserData/IFCUserData.h"
#include "UserData/IFCUserDataException.h"
#include "UserData/KorvexUserData.h"
#include "support/DrippingPeer.h"
#include "support/Gate.h"
#include "support/LoopbackPeer.h"
#include "support/LoopbackServer.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

namespace {

using korvex::test::ScopedConfigFile;
using korvex::test::ScopedEnvironment;
using korvex::test::TestCertificateAuthority;
using korvex::test::TestCredentials;

// Only the first set has a display name; its plain name and display name differ, so a mix-up of
// the two would show.
const char* const SetList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<IFC>"
                            "<IFCPropertySet><Name>Pset_WallCommon</Name><DisplayName>Wall</DisplayName></IFCPropertySet>"
                            "<IFCPropertySet><Name>Pset_DoorCommon</Name></IFCPropertySet></IFC>";
// IsExternal comes with a definition and Reference without one. The definition test relies on that
// difference: index 0 needs no further request, index 1 does.
const char* const WallProperties =
    "<?xml version=\"1.0\"?><IFC><IFCPropertySet><Name>Pset_WallCommon</Name>"
    "<IFCProperty Type=\"SingleValue\"><Name>IsExternal</Name><Definition>Outside or not</Definition></IFCProperty>"
    "<IFCProperty Type=\"SingleValue\"><Name>Reference</Name></IFCProperty></IFCPropertySet></IFC>";
const char* const ReferenceDefinition =
    "<?xml version=\"1.0\"?><IFC><IFCPropertySet><Name>Pset_WallCommon</Name>"
    "<IFCProperty Type=\"SingleValue\"><Name>Reference</Name><Definition>Type reference</Definition>"
    "<IFCValueType PrimitiveType=\"string\">IfcIdentifier</IFCValueType></IFCProperty></IFCPropertySet></IFC>";
const char* const Failed = "Failed to obtain requested data.";

// What the stand-in service saw of one request.
struct SeenRequest {
    // The request line is kept as sent, with its percent escapes, while page and query hold the
    // decoded values. Tests can thus check the encoding and the meaning separately.
    std::string requestLine;
    std::wstring page;
    URI::Parameters query;
};

// The IFC property-set list service: answers each request with the next scripted
// answer (500 when none is left) and records what it was asked. While held, its
// handlers wait at the gate before they answer.
class DefinitionService {
public:
    // The route is registered before the server starts, so the first request already finds its
    // handler. A port of 0 means the start failed, which IsRunning reports.
    explicit DefinitionService(const TestCredentials& credentials)
        : m_handler([this](HTTPRequest& request) { Serve(request); }), m_server("IFC definitions")
    {
        m_server.RegisterRequestHandler(m_handler, L"ifc/(page*)");
        m_port = korvex::test::StartOnFreePort(m_server, credentials);
    }

    // Answers are used up in the order they were queued, one for each request. A test that scripts
    // too few gets a 500, so an unexpected extra request tends to show up as a failure as well.
    void Answer(int status, const std::string& body)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_answers.emplace_back(status, body);
    }
    // Call this before the first request is sent: Serve reads the pointer without taking m_lock.
    // The gate stays the caller's and must outlive the requests that wait at it.
    void Hold(korvex::test::Gate& gate) { m_gate = &gate; }
    // Returns a copy made under the lock, so a test can look through it while server threads go on
    // recording.
    std::vector<SeenRequest> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    std::vector<std::wstring> Pages()
    {
        std::vector<std::wstring> pages;
        for (const SeenRequest& request : Requests())
            pages.push_back(request.page);
        return pages;
    }
    std::string Address() const { return "https://127.0.0.1:" + std::to_string(m_port); }
    bool IsRunning() const { return m_port != 0; }

private:
    void Serve(HTTPRequest& request)
    {
        std::pair<int, std::string> answer{500, "no answer scripted"};
        {
            // The lock covers only the recording and the choice of answer. If it were still held
            // at the gate, a waiting handler would block Requests and Answer in the test thread.
            std::lock_guard<std::mutex> guard(m_lock);
            // The route puts the page among the parameters.
            URI::Parameters query = request.GetURI().GetParameters();
            const std::wstring page = L"ifc/" + query[L"page"];
            // The page is taken out again so that query holds just what the client sent, and tests
            // can compare it as a whole.
            query.erase(L"page");
            m_requests.push_back({request.GetHeaders().GetFirstLine(), page, query});
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.pop_front();
            }
        }
        // By now the request is recorded and its answer taken, so a held request already counts in
        // Requests.
        if (m_gate != nullptr)
            m_gate->Enter();
        request.RespondHttp(answer.second, answer.first, "text/xml");
    }

    korvex::test::FunctionHandler m_handler;
    HTTPServer m_server;
    int m_port = 0;
    std::mutex m_lock;
    std::deque<std::pair<int, std::string>> m_answers;
    std::vector<SeenRequest> m_requests;
    korvex::test::Gate* m_gate = nullptr;
};

// A registered subclass, as the base add-on has one: it counts its destruction
// and can act while an answer is taken in, before the manager takes it.
class RecordingManager : public IFCDefinitionManager {
public:
    static RecordingManager& Register()
    {
        auto manager = std::make_unique<RecordingManager>();
        // If registration throws, the unique_ptr still owns the manager and deletes it. Ownership
        // is released only after success; from then on Deinitialize destroys the object.
        RegisterManager(manager.get());
        return *manager.release();
    }

    RecordingManager() = default;
    ~RecordingManager() override { ++destroyed; }

    // The hook runs before the base class sees the answer, so at that moment the request is still
    // pending. The test of a second request depends on this order.
    void HTTPResponseCompleted(int status, const std::string& body) override
    {
        if (whileAnswering)
            whileAnswering();
        IFCDefinitionManager::HTTPResponseCompleted(status, body);
    }
    // These three methods open protected members of the base class to the tests.
    int Persist(KorvexUserData& data) { return PersistIFCDefinitions(data); }
    int Load(KorvexUserData& data) { return LoadIFCDefinitions(data); }
    int LastStatus() const { return GetLastStatus(); }

    // Shared by all instances and not reset between tests, so a test that counts must set it to 0
    // first.
    static inline int destroyed = 0;
    std::function<void()> whileAnswering;
};

// The stand-in service over TLS with a certificate authority of the test's own,
// which the client trusts through the extra trust file, and the configuration
// that points the manager at it.
class IFCDefinitionManagerTest : public testing::Test {
protected:
    // The certificate file is written before the variable names it, and the socket state is reset
    // after that. A test that changes the variable must call Cleanup again in the same way.
    IFCDefinitionManagerTest()
        : m_authority("IFC definitions test CA"), m_credentials(m_authority.IssueServer("127.0.0.1", {"127.0.0.1"})),
          m_service(m_credentials)
    {
        korvex::test::WriteFile(m_folder / "ca.pem", m_authority.CertificatePem());
        m_trust.emplace(Platform::ExtraCaFileVariable, (m_folder / "ca.pem").string());
        Network::Socket::Cleanup();
        Configure(m_service.Address());
    }
    // The body runs before the members are destroyed, so the manager goes while the service, trust
    // file and configuration are still in place. Without Deinitialize the next test would find the
    // lists fetched by this one.
    ~IFCDefinitionManagerTest() override
    {
        IFCDefinitionManager::Deinitialize();
        Network::Socket::Cleanup();
    }
    // A fatal failure in SetUp keeps the test body from running, so a service that didn't start
    // gives one clear message and not a row of connection errors.
    void SetUp() override { ASSERT_TRUE(m_service.IsRunning()); }

    // The old configuration is taken down before the new one is put in place, so two never
    // overlap. It may be called in mid-test to point the manager at another service.
    void Configure(const std::string& address, int timeoutSeconds = 20)
    {
        m_config.reset();
        m_config.emplace(std::string(IFCDefinitionService::AddressKey) + "=" + address + "\r\n"
            + IFCDefinitionService::TimeoutKey + "=" + std::to_string(timeoutSeconds));
    }

    static IFCDefinitionManager& Manager() { return IFCDefinitionManager::GetInstance(); }

    static std::vector<std::wstring> SetNames(const std::vector<IFCUserDataPropertySet>& sets)
    {
        std::vector<std::wstring> names;
        for (const IFCUserDataPropertySet& set : sets)
            names.push_back(set.GetPropertySetName());
        return names;
    }
    static std::vector<std::wstring> PropertyNames(const std::vector<IFCUserDataProperty>& properties)
    {
        std::vector<std::wstring> names;
        for (const IFCUserDataProperty& property : properties)
            names.push_back(property.GetPropertyName());
        return names;
    }

    // The order of these members matters: the credentials are issued by the authority and the
    // service is built from the credentials. Destruction goes the other way, with configuration
    // and trust first.
    TestCertificateAuthority m_authority;
    TestCredentials m_credentials;
    DefinitionService m_service;
    korvex::test::TempDir m_folder{"korvex-ifc-definitions"};
    std::optional<ScopedEnvironment> m_trust;
    std::optional<ScopedConfigFile> m_config;
};

// Catches only the manager's own exception type; anything else leaves the function and fails the
// test by itself. The message is compared by content, since one side is a std::string.
void ExpectFails(const std::function<void()>& call, const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const IFCDefinitionManagerException& error) {
        EXPECT_EQ(error.what(), message);
    }
}

TEST_F(IFCDefinitionManagerTest, TheSetListIsFetchedOnce)
{
    // One answer is scripted for two calls, so a second fetch would meet a 500 and throw.
    m_service.Answer(200, SetList);
    EXPECT_EQ(SetNames(Manager().ListPropertySets()), (std::vector<std::wstring>{L"Pset_WallCommon", L"Pset_DoorCommon"}));
    EXPECT_EQ(SetNames(Manager().ListPropertySets()), (std::vector<std::wstring>{L"Pset_WallCommon", L"Pset_DoorCommon"}));
    EXPECT_EQ(m_service.Pages(), std::vector<std::wstring>{L"ifc/pset_list.php"});
    EXPECT_EQ(m_service.Requests()[0].requestLine, "GET /ifc/pset_list.php HTTP/1.1");
}

TEST_F(IFCDefinitionManagerTest, AFailedAnswerIsAskedForAgain)
{
    struct Case {
        const char* why;
        int status;
        const char* body;
    };
    // The 404 carries a body that would parse, so it is the status that must reject it. The other
    // three have status 200 and must be rejected for their content.
    const Case cases[] = {
        {"not found", 404, SetList},
        {"a 200 answer that does not parse", 200, "<?xml version=\"1.0\"?><IFC><IFCPropertySet>"},
        {"a 200 answer with text after the document", 200, "<IFC></IFC> and more"},
        {"an empty 200 answer", 200, ""},
    };
    for (const Case& c : cases) {
        // Starts each case with a new manager; otherwise the list fetched in the case before would
        // answer without any request.
        IFCDefinitionManager::Deinitialize();
        const size_t before = m_service.Requests().size();
        m_service.Answer(c.status, c.body);
        m_service.Answer(200, SetList);
        ExpectFails([] { Manager().ListPropertySets(); }, Failed);
        EXPECT_EQ(Manager().ListPropertySets().size(), 2u) << c.why;
        // The service goes on recording through all cases, so the count is taken relative to the
        // start: one request for the bad answer, one for the good.
        EXPECT_EQ(m_service.Requests().size(), before + 2) << c.why;
    }
}

TEST_F(IFCDefinitionManagerTest, TextBeforeTheXmlDeclarationIsDropped)
{
    // The stray line stands before the XML declaration, which must come first in a document, so
    // the answer would not parse unless that line were cut off.
    m_service.Answer(200, std::string("Warning: <b>deprecated</b> in pset_list.php on line 3\n") + SetList);
    EXPECT_EQ(SetNames(Manager().ListPropertySets()), (std::vector<std::wstring>{L"Pset_WallCommon", L"Pset_DoorCommon"}));
    EXPECT_EQ(Manager().ListPropertySets()[0].GetPropertySetDisplayName(), L"Wall");
}

TEST_F(IFCDefinitionManagerTest, AnUnknownSetIsAppendedAndItsPropertiesAskedFor)
{
    // The set belongs to the caller's own IFCUserData, not to the manager. The manager adds it to
    // its own data, where it becomes index 0, and that is why the call by index below works
    // without a list having been fetched.
    IFCUserData callers;
    const IFCUserDataPropertySet wall = callers.GetPropertySet(L"Pset_WallCommon");
    m_service.Answer(200, WallProperties);
    EXPECT_EQ(PropertyNames(Manager().ListPropertySetProperties(wall)),
        (std::vector<std::wstring>{L"IsExternal", L"Reference"}));
    EXPECT_EQ(PropertyNames(Manager().ListPropertySetProperties(0)),
        (std::vector<std::wstring>{L"IsExternal", L"Reference"}));
    ASSERT_EQ(m_service.Requests().size(), 1u);
    EXPECT_EQ(m_service.Requests()[0].page, L"ifc/property_list.php");
    EXPECT_EQ(m_service.Requests()[0].query, (URI::Parameters{{L"pset", L"Pset_WallCommon"}}));
    // The unknown index is refused with the data class's exception rather than the manager's, so a
    // caller that catches only the latter would miss it.
    EXPECT_THROW(Manager().ListPropertySetProperties(1), IFCUserDataException);
}

TEST_F(IFCDefinitionManagerTest, ADefinitionIsAskedForOnlyWhenMissing)
{
    m_service.Answer(200, WallProperties);
    m_service.Answer(200, ReferenceDefinition);
    Manager().ListPropertySetProperties(IFCUserData().GetPropertySet(L"Pset_WallCommon"));
    // Index 0 in set 0 is IsExternal, whose definition came with the property list, so the count
    // stays at one request.
    IFCUserDataProperty external = Manager().GetPropertyDefinition(0, 0);
    EXPECT_EQ(external.GetPropertyName(), L"IsExternal");
    EXPECT_EQ(m_service.Requests().size(), 1u);

    IFCUserData callers;
    // The caller's Reference comes from a separate IFCUserData and has no definition, so the
    // manager must ask, sending both set and property name.
    IFCUserDataProperty reference = callers.GetPropertySet(L"Pset_WallCommon").GetProperty(L"Reference");
    IFCUserDataProperty definition = Manager().GetPropertyDefinition(reference);
    ASSERT_EQ(m_service.Requests().size(), 2u);
    EXPECT_EQ(m_service.Requests()[1].page, L"ifc/property_def.php");
    EXPECT_EQ(m_service.Requests()[1].query, (URI::Parameters{{L"pset", L"Pset_WallCommon"}, {L"property", L"Reference"}}));
    EXPECT_EQ(definition.GetValueType(0).GetIFCType(), L"IfcIdentifier");
    EXPECT_FALSE(reference.HasDefinition()) << "the caller's property stays as it was";
    reference.ProcessNewDefinition(definition);
    EXPECT_TRUE(reference.HasDefinition());

    // Neither call may ask again: the caller's property now has its definition, and the manager's
    // own Reference at index 1 was filled in by the answer.
    Manager().GetPropertyDefinition(reference);
    Manager().GetPropertyDefinition(0, 1);
    EXPECT_EQ(m_service.Requests().size(), 2u);
}

TEST_F(IFCDefinitionManagerTest, NamesArriveWholeWhateverTheyHold)
{
    // The names hold characters that have a meaning in a query, such as &, #, + and =, besides
    // letters outside ASCII. The %41 in the second must arrive as those three characters and not
    // be decoded to A.
    const std::wstring setName = L"Sady & sítě #1+2 č";
    const std::wstring propertyName = L"a=b&c %41 ?/";
    // An empty but well-formed document with status 200 counts as success, so neither call throws
    // although nothing is defined.
    m_service.Answer(200, "<IFC/>");
    m_service.Answer(200, "<IFC/>");
    IFCUserData callers;
    IFCUserDataPropertySet set = callers.GetPropertySet(setName);
    Manager().ListPropertySetProperties(set);
    Manager().GetPropertyDefinition(set.GetProperty(propertyName));
    const std::vector<SeenRequest> requests = m_service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].query, (URI::Parameters{{L"pset", setName}}));
    EXPECT_EQ(requests[1].query, (URI::Parameters{{L"pset", setName}, {L"property", propertyName}}));
    // A space becomes %20 rather than a plus, a real plus becomes %2B, and each accented letter
    // becomes two escaped UTF-8 bytes, such as %C3%AD.
    EXPECT_EQ(requests[0].requestLine,
        "GET /ifc/property_list.php?pset=Sady%20%26%20s%C3%ADt%C4%9B%20%231%2B2%20%C4%8D HTTP/1.1");
}

TEST_F(IFCDefinitionManagerTest, ASecondRequestWhileOneIsPendingIsRefused)
{
    RecordingManager& manager = RecordingManager::Register();
    m_service.Answer(200, SetList);
    m_service.Answer(200, WallProperties);
    manager.whileAnswering = [&] {
        manager.whileAnswering = nullptr;
        ExpectFails([&] { manager.ListPropertySetProperties(IFCUserData().GetPropertySet(L"Pset_WallCommon")); },
            "Asynchronous operation already pending.");
    };
    EXPECT_EQ(manager.ListPropertySets().size(), 2u);
    // The refused request never reached the service, so the second scripted answer is still
    // waiting for the call below.
    EXPECT_EQ(m_service.Pages(), std::vector<std::wstring>{L"ifc/pset_list.php"});
    EXPECT_EQ(manager.ListPropertySetProperties(0).size(), 2u) << "the mark is cleared after the answer";
}

TEST_F(IFCDefinitionManagerTest, ARequestFromAnotherThreadWhileOneWaitsSendsNothing)
{
    korvex::test::Gate gate;
    m_service.Hold(gate);
    m_service.Answer(200, SetList);
    std::future<size_t> first = std::async(std::launch::async, [] { return Manager().ListPropertySets().size(); });
    // Waits until the first request is at the gate. Only then is it certain to be pending when
    // this thread makes its own call; without the wait either call could come first.
    ASSERT_TRUE(gate.WaitForInside(1, 20000));
    ExpectFails([] { Manager().ListPropertySetProperties(IFCUserData().GetPropertySet(L"Pset_WallCommon")); },
        "Asynchronous operation already pending.");
    // The gate must open before get, which would otherwise wait for an answer that is being held
    // back.
    gate.Open();
    EXPECT_EQ(first.get(), 2u);
    EXPECT_EQ(m_service.Requests().size(), 1u);
}

TEST_F(IFCDefinitionManagerTest, AManagerIsRegisteredOnlyBeforeFirstUse)
{
    // This first use puts the default manager in place, which is what makes the registration below
    // too late.
    Manager();
    try {
        RecordingManager::Register();
        ADD_FAILURE() << "registered over the manager in place";
    } catch (const IFCDefinitionManagerException& error) {
        EXPECT_STREQ(error.what(), "IFCDefinintionManager already initialized. Please Initialize manager in your "
                                   "addon startup method before first use.");
    }
    // The failed registration must leave the default manager where it was; after Deinitialize the
    // same registration succeeds.
    EXPECT_EQ(dynamic_cast<RecordingManager*>(&Manager()), nullptr);
    IFCDefinitionManager::Deinitialize();
    RecordingManager& registered = RecordingManager::Register();
    EXPECT_EQ(&Manager(), &registered);
}

TEST_F(IFCDefinitionManagerTest, DeinitializeDestroysARegisteredSubclassWithWhatItFetched)
{
    RecordingManager::destroyed = 0;
    m_service.Answer(200, SetList);
    m_service.Answer(200, SetList);
    EXPECT_EQ(RecordingManager::Register().ListPropertySets().size(), 2u);
    IFCDefinitionManager::Deinitialize();
    EXPECT_EQ(RecordingManager::destroyed, 1);
    // A second call finds nothing to destroy, so the count stays at 1.
    IFCDefinitionManager::Deinitialize();
    EXPECT_EQ(RecordingManager::destroyed, 1);
    EXPECT_EQ(Manager().ListPropertySets().size(), 2u) << "a fresh manager asks again";
    EXPECT_EQ(m_service.Requests().size(), 2u);
}

TEST_F(IFCDefinitionManagerTest, TheBaseManagerHasNoStore)
{
    RecordingManager& manager = RecordingManager::Register();
    KorvexUserData data;
    // Both report -1 in the base class, and neither turns to the service instead.
    EXPECT_EQ(manager.Persist(data), -1);
    EXPECT_EQ(manager.Load(data), -1);
    EXPECT_TRUE(m_service.Requests().empty());
}

TEST_F(IFCDefinitionManagerTest, AServerOutsideTheTrustedAuthoritiesIsRefused)
{
    RecordingManager& manager = RecordingManager::Register();
    m_service.Answer(200, SetList);
    {
        // Unsets the variable for this block only; when the guard goes, the fixture's trust file
        // is back. Cleanup is called after both changes so that the next connection starts from
        // new socket state.
        ScopedEnvironment noExtra(Platform::ExtraCaFileVariable, std::nullopt);
        Network::Socket::Cleanup();
        EXPECT_THROW(manager.ListPropertySets(), KXException);
        // The connection is refused before any HTTP request is sent, so the scripted answer stays
        // in the queue and serves the later call.
        EXPECT_TRUE(m_service.Requests().empty());
    }
    Network::Socket::Cleanup();
    EXPECT_EQ(manager.ListPropertySets().size(), 2u) << "nothing counted as fetched, and nothing stays pending";
    EXPECT_EQ(manager.LastStatus(), 200);
}

TEST_F(IFCDefinitionManagerTest, ASilentServiceEndsAtTheTimeOut)
{
    std::atomic<bool> release{false};
    // The peer takes the request and then says nothing, keeping the connection open, so the client
    // can end only through its own time-out.
    korvex::test::LoopbackPeer silent([&](korvex::test::PeerConnection& connection) {
        connection.ReadMessage();
        connection.HoldUntil(release);
    });
    Configure(silent.Url(""), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(Manager().ListPropertySets(), KXException);
    // The limit is set to 1 second. The generous 50 seconds still tells it from the 60-second
    // default without making a slow machine fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50)) << "the client's default is 60 s";
    // Lets the peer's handler finish; until then it stays in HoldUntil.
    release = true;
    EXPECT_EQ(silent.Connections(), 1);
    // The same manager goes on with the new address, so the settings are not fixed when it is
    // created.
    Configure(m_service.Address());
    m_service.Answer(200, SetList);
    EXPECT_EQ(Manager().ListPropertySets().size(), 2u);
}

TEST_F(IFCDefinitionManagerTest, AServiceThatDripsItsAnswerEndsAtTheTimeOut)
{
    // Each byte comes far inside the wait for the next one: only a bound on the
    // whole request ends it before the service stops dripping.
    korvex::test::DrippingPeer dripping(korvex::test::DrippingPeer::LongAnswerHead, true);
    // The limit of 1 second is well below the 15 seconds checked, while the peer would go on for
    // longer than that.
    Configure(dripping.Url(""), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(Manager().ListPropertySets(), KXException);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15))
        << "the service drips for " << korvex::test::DrippingPeer::DripMs / 1000 << " s";
    Configure(m_service.Address());
    m_service.Answer(200, SetList);
    EXPECT_EQ(Manager().ListPropertySets().size(), 2u) << "nothing stays pending";
}

TEST(IFCDefinitionService, SettingsAndTheirDefaults)
{
    struct Case {
        const char* lines;
        const char* address;
        int timeoutMs;
    };
    // A trailing slash is cut from the address, so paths can be added with one of their own. Zero
    // and negative time-outs fall back to 60 seconds. The huge one is capped at a day, 24 x 3600 x
    // 1000 = 86400000 ms; in milliseconds it would not fit a 32-bit int.
    const Case cases[] = {
        {"", "https://services.korvex.cz", 60000},
        {"ifc_definitions_url=http://intranet.example/defs/\r\nifc_definitions_timeout_seconds=7",
            "http://intranet.example/defs", 7000},
        {"ifc_definitions_timeout_seconds=0", "https://services.korvex.cz", 60000},
        {"ifc_definitions_timeout_seconds=-5", "https://services.korvex.cz", 60000},
        {"ifc_definitions_timeout_seconds=999999999", "https://services.korvex.cz", 86400000},
    };
    for (const Case& c : cases) {
        // Must be in place before Read, and it ends with each round, so no setting carries over
        // into the next case.
        ScopedConfigFile config(c.lines);
        const IFCDefinitionService service = IFCDefinitionService::Read();
        EXPECT_EQ(service.address, c.address) << c.lines;
        EXPECT_EQ(service.timeoutMs, c.timeoutMs) << c.lines;
    }
}

} // namespace
