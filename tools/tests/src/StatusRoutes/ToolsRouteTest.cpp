// "interface/(tool)": the settings dialog's shortcut goes to the host, every other
// request is refused with the error body, and a request under another route part
// is left to the server.
#include <gmock/gmock.h>

#include <sstream>

#include <json/reader.h>

#include "Network/HTTPServer.h"
#include "src/Handlers/ElementRouteFixture.h"
#include "StatusRoutes/ToolsHandler.h"

namespace korvex::test {
namespace {

using HostRuntime::SentKey;

// Asks for tools by URL and compares the answer with the keystrokes the host recorded, so a
// refusal counts only if no key was sent. The host keeps the record, so each test clears it before
// its requests and reads it afterwards.
class ToolsRoute : public ElementRouteTest {
protected:
    static Json::Value Parse(const HttpResponse& response) { return ParseJson(response.body); }
    std::vector<SentKey> Keys() { return Host().Keys().Keys(); }
};

TEST_F(ToolsRoute, TheSettingsDialogGetsCtrlT)
{
    Host().Keys().Clear();
    const Json::Value answer = Get("interface/settings-dialog?element=wall");
    EXPECT_EQ(answer["status"], "approved");
    const std::vector<SentKey> keys = Keys();
    ASSERT_EQ(keys.size(), 4u);
    // Virtual key 17 is Ctrl and 0x54 is T. The order matters: Ctrl goes down first and comes up
    // last, so T is pressed while it is held and no key stays down.
    EXPECT_EQ(keys[0].virtualKey, 17u);
    EXPECT_TRUE(keys[0].down);
    EXPECT_EQ(keys[1].virtualKey, 0x54u);
    EXPECT_TRUE(keys[1].down);
    EXPECT_EQ(keys[2].virtualKey, 0x54u);
    EXPECT_FALSE(keys[2].down);
    EXPECT_EQ(keys[3].virtualKey, 17u);
    EXPECT_FALSE(keys[3].down);
}

TEST_F(ToolsRoute, OtherRequestsAreRefusedWithoutKeys)
{
    struct Case {
        const char* path;
        const char* message;
    };
    // The tool's name is compared with its letter case, so "Settings-Dialog" is unknown even with
    // an element given.
    const Case cases[] = {
        {"interface/settings-dialog", "Missing element type parameter"},
        {"interface/Settings-Dialog?element=wall", "Unknown tool Settings-Dialog"},
        {"interface/pen-settings?element=wall", "Unknown tool pen-settings"},
    };
    Host().Keys().Clear();
    for (const Case& c : cases) {
        const HttpResponse response = Request("GET", c.path);
        EXPECT_EQ(response.status, 500) << c.path;
        const Json::Value answer = Parse(response);
        EXPECT_EQ(answer["error"], 0) << c.path;
        EXPECT_TRUE(answer.isMember("error_message")) << c.path;
        EXPECT_THAT(answer["exception"].asString(), testing::HasSubstr(c.message)) << c.path;
    }
    // The record was cleared once before the loop, so this single check covers all the cases.
    EXPECT_TRUE(Keys().empty());
}

TEST_F(ToolsRoute, AnotherRoutePartIsLeftToTheServer)
{
    // The same tool and element are approved under "interface", so the first route part alone
    // makes the difference. The handler is registered for "tools" to make sure that the request
    // reaches it.
    ToolsHandler handler(*m_addon);
    m_addon->RegisterRequestHandler(handler, L"tools/(tool)", HTTPServer::FilteredRoute);
    Host().Keys().Clear();
    const HttpResponse response = Request("GET", "tools/settings-dialog?element=wall");
    EXPECT_EQ(response.status, 500);
    EXPECT_THAT(response.body, testing::Not(testing::HasSubstr("approved")));
    EXPECT_TRUE(Keys().empty());
}

} // namespace
} // namespace korvex::test
