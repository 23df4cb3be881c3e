/*
 * Exercises the flat C functions for services: the HTTP server, the configuration store,
 * languages, 3D geometry and undoable operations. The server tests send raw requests over a local
 * port while route functions copy what they saw into one global guarded by a mutex, which the test
 * reads after the response. The configuration and language tests work on a file or database set up
 * for the test. The geometry and operation tests follow handles through create, use and delete,
 * and check what outlives a deleted handle.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "Addon/UndoableOperation.h"
#include "Config/LocalizationManager.h"
#include "Flat/FlatHostFixture.h"
#include "Platform/CodePage.h"
#include "Text/TextConversions.h"
#include "support/LocalizationTestDb.h"
#include "support/RawListener.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

// What the route functions saw of their requests.
struct Seen {
    // Needed because the route functions fill the fields while the server is handling a request,
    // and the test body reads them from its own thread.
    std::mutex mutex;
    std::string method;
    std::string uri;
    // Starts at a value that cannot be a length, so a body that was never read differs from an
    // empty one.
    int bodyLength = -2;
    std::string body;
};
// Lives for the whole process and is not cleared between tests, so it is meaningful only after the
// current test's own request has been answered.
Seen g_seen;

void Remember(KXHttpRequest* request)
{
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    g_seen.method = Taken(HTTPRequest_GetMethod(request));
    g_seen.uri = Taken(HTTPRequest_GetURI(request));
    // A null buffer asks for the length alone; the second call copies the body into a buffer of
    // that size.
    g_seen.bodyLength = HTTPRequest_GetBody(request, nullptr, 0);
    // Clamped at 0, because a negative length cast to size_t would ask for an enormous string.
    std::string body(static_cast<size_t>(std::max(g_seen.bodyLength, 0)), '\0');
    HTTPRequest_GetBody(request, body.data(), g_seen.bodyLength);
    g_seen.body = body;
}

// Answers from a thread of the host's own.
void AnswerFromAnotherThread(KXHttpRequest* request, int id)
{
    // Done before the answering thread starts, so a client that has its response finds g_seen
    // already filled.
    Remember(request);
    // Captures the id and not the request pointer, so the detached thread does not depend on how
    // long the request lives. The 8 is the length of "answered".
    std::thread([id]() { CompleteHTTPRequest(id, 200, "answered", 8, "text/plain", nullptr); }).detach();
}

// Never answers: the library gives up after the budget.
void NeverAnswer(KXHttpRequest* request, int)
{
    // Returns without completing the request, which leaves the server to end it.
    Remember(request);
}

// Owns one server per test. It is created after the base fixture and deleted before it, so the
// host set up by the base is there for the server's whole life.
class FlatServerTest : public FlatHostFixture {
protected:
    FlatServerTest() : server(HTTPServer_Create("Korvex test server")) {}
    ~FlatServerTest() override { HTTPServer_Delete(server); }

    int Start()
    {
        // The first port depends on the process id, which keeps test processes running side by
        // side apart. It lies between 30000 and 54999: id 1000 gives 53000 % 25000 = 3000, so port
        // 33000. The 200 ports to try cover those already in use.
        HTTPServer_StartServer(server, 30000 + static_cast<int>((getpid() * 53) % 25000), 200);
        return HTTPServer_GetPort(server);
    }

    KXHttpServer* server;
};

TEST_F(FlatServerTest, ARangeWhoseFirstPortIsTakenListensOnTheNext)
{
    EXPECT_EQ(HTTPServer_GetPort(server), -1) << "before start";
    EXPECT_FALSE(HTTPServer_IsRunning(server));
    RawListener taken;
    HTTPServer_StartServer(server, taken.Port(), 4);
    const int port = HTTPServer_GetPort(server);
    // The listener holds the first port, so with 40000 taken and a range of 4 the server must end
    // up on 40001, 40002 or 40003.
    EXPECT_GT(port, taken.Port());
    EXPECT_LT(port, taken.Port() + 4);
    EXPECT_TRUE(HTTPServer_IsRunning(server));
    HTTPServer_StopServer(server);
    EXPECT_FALSE(HTTPServer_IsRunning(server));
}

TEST_F(FlatServerTest, ACallbackRouteAnsweredFromAnotherThread)
{
    // The star makes the named group take the remaining path, which the handler then sees as a
    // query parameter called rest.
    HTTPServer_RegisterRequestHandler(server, AnswerFromAnotherThread, u"echo/(rest*)");
    const int port = Start();
    ASSERT_GT(port, 0);
    // The path has its letter percent-encoded, while the query carries the raw UTF-8 bytes c5 be.
    // Both forms must reach the handler encoded. Content-Length counts the five bytes of "hello".
    const HttpResponse response = Exchange(port,
        "POST /echo/%C5%99ez?x=\xc5\xbe HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "answered");
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    EXPECT_EQ(g_seen.method, "POST");
    EXPECT_NE(g_seen.uri.find("/echo?rest=%C5%99ez&x=%C5%BE"), std::string::npos) << "encoded as UTF-8: " << g_seen.uri;
    EXPECT_EQ(g_seen.bodyLength, 5) << "the length without a buffer";
    EXPECT_EQ(g_seen.body, "hello");
}

TEST_F(FlatServerTest, ARequestNobodyAnswersGets410AtTheScaledBudget)
{
    HTTPServer_RegisterRequestHandler(server, NeverAnswer, u"silent");
    const int port = Start();
    const HttpResponse response = Exchange(port, "GET /silent HTTP/1.1\r\nHost: localhost\r\n\r\n");
    // The client gets a definite status instead of a connection left hanging.
    EXPECT_EQ(response.status, 410);
    EXPECT_NE(response.head.find("Processing of the request timed out"), std::string::npos) << response.head;
}

TEST_F(FlatServerTest, AnUnregisteredRouteIsNoLongerServed)
{
    KXRequestHandler* handler = HTTPServer_RegisterRequestHandler(server, AnswerFromAnotherThread, u"gone");
    ASSERT_NE(handler, nullptr);
    const int port = Start();
    // The handler is removed while the server is running, and both the handle and its route are
    // passed to name it.
    HTTPServer_UnregisterRequestHandler(server, handler, u"gone");
    // Any status but 200 will do, since the test is about the handler no longer answering.
    EXPECT_NE(Exchange(port, "GET /gone HTTP/1.1\r\nHost: localhost\r\n\r\n").status, 200);
}

TEST_F(FlatServerTest, TheServerNameComesBackThroughTheAnsiCodePage)
{
    // The byte 0x9e is a z with caron in the Windows code pages 1250 and 1252. It is not valid
    // UTF-8 by itself, so the expected text proves that a conversion took place.
    HTTPServer_SetServerName(server, "Korvex \x9e");
    EXPECT_EQ(Taken(HTTPServer_GetServerName(server)), "Korvex \u017e");
    HTTPServer_SetServerName(server, "");
    // An empty name is given back as null and not as an empty string.
    EXPECT_EQ(HTTPServer_GetServerName(server), nullptr);
}

using FlatConfigTest = FlatHostFixture;

TEST_F(FlatConfigTest, TheEightSettingsAndTheOneBeyond)
{
    KXConfig* store = Config_Create();
    ASSERT_NE(store, nullptr);
    for (int index = 0; index < KXSettingCount; ++index)
        EXPECT_NE(Taken(Config_GetSetting(store, index)), "") << index;
    // Valid indexes end at KXSettingCount - 1, so the count itself is the first one refused.
    EXPECT_EQ(Config_GetSetting(store, KXSettingCount), nullptr);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].message, "Setting property out of range");
    Config_Delete(store);
}

TEST_F(FlatConfigTest, SetPropertyRewritesTheFile)
{
    KXConfig* store = Config_Create();
    // The key does not exist yet, so the default passed in comes back.
    EXPECT_FALSE(Config_GetBoolProperty(store, "flatFlag", 0));
    EXPECT_TRUE(Config_SetProperty(store, u"flatFlag", u"true"));
    EXPECT_TRUE(Config_GetBoolProperty(store, "flatFlag", 0));
    // Found although the case differs from the key that was set.
    EXPECT_EQ(Taken(Config_GetProperty(store, u"flatflag")), "true");
    // Read while the store is still open, which shows that SetProperty itself writes the file and
    // does not leave it to Config_Delete.
    std::ifstream file(config.Path());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("flatflag=true"), std::string::npos) << text.str();
    KXConfig* other = Config_Create();
    EXPECT_EQ(Taken(Config_GetProperty(other, u"flatFlag")), "true") << "a new store reads the file";
    Config_Delete(other);
    Config_Delete(store);
}

// A manager on a database of the test's own.
class FlatLocalizationTest : public FlatHostFixture {
protected:
    // The members are initialized before this body runs, so the directory exists when the database
    // is written. The manager is reset after that, to make it read this database.
    FlatLocalizationTest()
    {
        // Rows 3 and 4 have names longer than the display field: 70 units, and 62 + 2 + 1 = 65
        // units, where the emoji takes two.
        CreateLocalizationDb(m_dir / "korvextools_loc.db",
            {{1, "cs-CZ", "cs", "\u010ce\u0161tina", 5, "cs-CZ"}, {2, "en-GB", "en", "English", 9, "en"},
                {3, "xx-XX", "xx", std::string(70, 'n'), 77, "xx"},
                {4, "yy-YY", "yy", std::string(62, 'y') + "\U0001F600" + "z", 78, "yy"}},
            {{"STR_OK", 1, "Budi\u017e"}, {"STR_OK", 2, "OK"}});
        LocalizationManager::ResetForTests(CTextConversions::StringUTF8ToWstring(m_dir.Path().string()), nullptr);
        LocalizationManager_GetLang(&m_current, u"en");
    }
    ~FlatLocalizationTest() override
    {
        // Runs before m_dir is destroyed, so the manager is reset while its directory is still
        // there.
        LocalizationManager::ResetForTests(CTextConversions::StringUTF8ToWstring(m_dir.Path().string()), nullptr);
    }

    TempDir m_dir{"korvex-flat-loc"};
    KXLanguage m_current{};
};

std::string Field(const char16_t* field)
{
    return Utf8(field);
}

TEST_F(FlatLocalizationTest, LanguagesByIndexAndTheCountAsIndex)
{
    const int count = LocalizationManager_GetLanguagesCount();
    ASSERT_EQ(count, 4);
    KXLanguage language;
    std::memset(&language, 0x5a, sizeof(language));
    bool found = false;
    for (int index = 0; index < count; ++index) {
        ASSERT_TRUE(LocalizationManager_GetLanguage(&language, index));
        // The language is recognized by its Windows id, so the test does not depend on the order
        // of the indexes.
        if (static_cast<int>(language.windows_id) == 5) {
            found = true;
            EXPECT_EQ(Field(language.code), "cs");
            EXPECT_EQ(Field(language.full_code), "cs-CZ") << "the full code, uncut";
            EXPECT_EQ(Field(language.display_name), "\u010ce\u0161tina");
            EXPECT_EQ(Field(language.osx_id), "cs-CZ");
        }
    }
    // Without this the loop would pass even if no language had matched.
    EXPECT_TRUE(found);
    KXLanguage untouched;
    std::memset(&untouched, 0x5a, sizeof(untouched));
    KXLanguage probe = untouched;
    EXPECT_FALSE(LocalizationManager_GetLanguage(&probe, count));
    EXPECT_FALSE(LocalizationManager_GetLanguage(&probe, -1));
    // A failed lookup must leave the caller's struct alone, down to the last byte.
    EXPECT_EQ(std::memcmp(&probe, &untouched, sizeof(probe)), 0);
}

TEST_F(FlatLocalizationTest, LookupsByNameWindowsIdAndMacIdentifier)
{
    KXLanguage language{};
    LocalizationManager_GetLang(&language, u"cs");
    EXPECT_EQ(static_cast<int>(language.windows_id), 5);
    LocalizationManager_GetLangFromWindows(&language, 9);
    EXPECT_EQ(Field(language.full_code), "en-GB");
    LocalizationManager_GetLangFromOSX(&language, "cs-CZ");
    EXPECT_EQ(static_cast<int>(language.windows_id), 5);
    // A null name asks for the current language instead of failing.
    LocalizationManager_GetLang(&language, nullptr);
    EXPECT_NE(static_cast<int>(language.windows_id), 0) << "the current language";
    // The expected text follows the language just returned: the Czech one for id 5, otherwise the
    // English one.
    EXPECT_EQ(Taken(LocalizationManager_GetCode("STR_OK")), Field(language.windows_id == 5 ? u"Budi\u017e" : u"OK"));
}

TEST_F(FlatLocalizationTest, LongTextsAreCutAtAWholeCharacter)
{
    KXLanguage language{};
    LocalizationManager_GetLangFromWindows(&language, 77);
    // The field holds 64 units, 63 for text and one for the terminator, so 7 of the 70 characters
    // are lost.
    EXPECT_EQ(Field(language.display_name), std::string(63, 'n')) << "70 characters cut to the field";
    EXPECT_EQ(language.display_name[63], u'\0');
    LocalizationManager_GetLangFromWindows(&language, 78);
    // The emoji would take units 62 and 63 and leave no room for the terminator. Keeping its first
    // half would give an invalid text, so the cut moves back to 62.
    EXPECT_EQ(Field(language.display_name), std::string(62, 'y')) << "a surrogate pair at the edge goes whole";
    EXPECT_EQ(language.display_name[62], u'\0');
}

TEST_F(FlatLocalizationTest, ANullRecordIsReported)
{
    LocalizationManager_GetLang(nullptr, u"cs");
    EXPECT_EQ(Reports().size(), 1u);
}

TEST(FlatGeometryTest, PathsAndTheirBoxes)
{
    KXPath3D* path = Path3D_Create();
    KXBox box;
    // The empty box has its minimum at the largest double and its maximum at the negative of that,
    // so the first point added becomes both.
    Path3D_GetAABB(path, 0, &box);
    EXPECT_EQ(box.minX, std::numeric_limits<double>::max()) << "an empty path has the empty box";
    EXPECT_EQ(box.maxZ, -std::numeric_limits<double>::max());
    EXPECT_EQ(box.extra, 0.0);
    const KXPoint3D a{1, 2, 3};
    const KXPoint3D b{-1, 5, 0};
    Path3D_Append(path, &a);
    Path3D_GetAABB(path, 0, &box);
    EXPECT_EQ(box.minX, 1.0) << "an unset box is computed";
    Path3D_Append(path, &b);
    Path3D_GetAABB(path, 0, &box);
    // The second point has x = -1, but the box still says 1: appending does not refresh it. A
    // caller that adds points must pass 1 to get the true box.
    EXPECT_EQ(box.minX, 1.0) << "the cached box without the recompute flag";
    Path3D_GetAABB(path, 1, &box);
    EXPECT_EQ(box.minX, -1.0);
    EXPECT_EQ(box.maxY, 5.0);
    EXPECT_EQ(Path3D_GetPointCount(path), 2);
    KXPoint3D point{9, 9, 9};
    Path3D_GetPoint(path, 1, &point);
    EXPECT_EQ(point.y, 5.0);
    KXPoint3D untouched{9, 9, 9};
    // Two points are stored, so indexes 2 and -1 are both outside and the struct keeps its 9s.
    Path3D_GetPoint(path, 2, &untouched);
    Path3D_GetPoint(path, -1, &untouched);
    EXPECT_EQ(untouched.x, 9.0) << "outside the list";
    Path3D_Reset(path);
    EXPECT_EQ(Path3D_GetPointCount(path), 0);
    // Reset drops the cached box together with the points; otherwise the old minimum of -1 would
    // come back here.
    Path3D_GetAABB(path, 0, &box);
    EXPECT_EQ(box.minX, std::numeric_limits<double>::max());
    Path3D_Delete(path);
    Path3D_Delete(nullptr);
}

TEST(FlatGeometryTest, PolygonsCopyOutlineAndBoxAndShapesWriteJson)
{
    KXPath3D* path = Path3D_Create();
    const KXPoint3D points[] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}};
    for (const KXPoint3D& point : points)
        Path3D_Append(path, &point);
    KXBox box;
    Path3D_GetAABB(path, 1, &box);

    KXPoly3D* polygon = Poly3D_Create();
    // Preset to ones, so the zero seen below must have been written by the Get.
    KXPoint3D normal{1, 1, 1};
    Poly3D_GetNormal(polygon, &normal);
    EXPECT_EQ(normal.x, 0.0);
    Poly3D_SetOutline(polygon, path);
    // The outline is used after this, so the polygon must hold its own copy of the path.
    Path3D_Delete(path);
    KXBox copied;
    Path3D_GetAABB(Poly3D_GetOutline(polygon), 0, &copied);
    EXPECT_EQ(std::memcmp(&copied, &box, sizeof(box)), 0) << "the cached box came along";
    // The source is the polygon's own outline, which must stay intact while it is being added as a
    // hole.
    Poly3D_AppendHole(polygon, Poly3D_GetOutline(polygon));
    EXPECT_EQ(Poly3D_GetHolesCount(polygon), 1);
    EXPECT_EQ(Path3D_GetPointCount(Poly3D_GetHole(polygon, 0)), 3);
    EXPECT_EQ(Poly3D_GetHole(polygon, 1), nullptr);
    const KXPoint3D up{0, 0, 1};
    Poly3D_SetNormal(polygon, &up);
    // The box comes before the recompute flag here, the reverse of Path3D_GetAABB.
    Poly3D_GetAABB(polygon, &copied, 1);
    EXPECT_EQ(copied.maxY, 3.0);

    KXShape3D* shape = Shape3D_Create();
    const std::string empty = Taken(Shape3D_ToJson(shape));
    // A shape with no color or material leaves the keys out instead of writing empty values.
    EXPECT_EQ(empty.find("color"), std::string::npos) << empty;
    EXPECT_EQ(empty.find("material"), std::string::npos) << empty;
    Shape3D_AddFace(shape, polygon);
    // The face must survive this with its hole, as the counts below confirm.
    Poly3D_Delete(polygon);
    EXPECT_EQ(Shape3D_GetFacesCount(shape), 1);
    EXPECT_EQ(Poly3D_GetHolesCount(Shape3D_GetFace(shape, 0)), 1);
    EXPECT_EQ(Shape3D_GetFace(shape, 1), nullptr);
    EXPECT_NE(Taken(Shape3D_ToJson(shape)).find("faces"), std::string::npos);
    Shape3D_Delete(shape);
}

// An operation that records its end, and fails when asked to.
class EndRecordingOperation : public UndoableOperation {
public:
    // Keeps a reference to the caller's flag, so the flag must outlive the operation.
    EndRecordingOperation(bool fail, bool& ended) : m_fail(fail), m_ended(ended) {}
    ~EndRecordingOperation() override { m_ended = true; }
    void Perform() override
    {
        if (m_fail)
            throw std::runtime_error("The operation failed");
    }
    std::wstring GetName() override { return L"Move \u017eidle"; }

private:
    bool m_fail;
    bool& m_ended;
};

using FlatUndoableTest = FlatHostFixture;

TEST_F(FlatUndoableTest, PerformAndDeleteDestroysAlsoAFailingOperation)
{
    for (const bool fail : {false, true}) {
        bool ended = false;
        // Converted to the base class first, so the handle holds the address of the
        // UndoableOperation part. A cast straight from the derived pointer would not adjust the
        // address if the two differed.
        auto* operation = reinterpret_cast<KXUndoableOperation*>(
            static_cast<UndoableOperation*>(new EndRecordingOperation(fail, ended)));
        EXPECT_EQ(Taken(UndoableOperation_GetName(operation)), "Move \u017eidle");
        // Takes ownership: the handle must not be used afterwards, whether or not Perform threw.
        // The exception does not reach the caller but ends up as a report.
        UndoableOperation_PeformAndDelete(operation);
        EXPECT_TRUE(ended) << fail;
    }
    // Both runs share the report list, and the one entry comes from the failing run.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].message, "The operation failed");
}

} // namespace
} // namespace korvex::test
