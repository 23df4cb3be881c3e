/*
 * Plays the bridge's side of the command channel: each request names a command and carries an
 * access token, and the tests check the answer together with the state left in the add-on's logic
 * object and the process-wide cookie store. PostEvent and SendReloadConfig put events in on the
 * add-on's side, and an IPC_LISTEN request takes one out as a URL-encoded form, or gets KeepAlive
 * when there is none. The first fixture starts the add-on and fetches a token itself, so most of
 * its tests need no bridge process. The second leaves starting to each test and covers how a
 * launched bridge is closed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "Addon/AddonWaits.h"
#include "Addon/CAddOnLogic.h"
#include "Network/CookiesManager.h"
#include "Network/HTTPConnector.h"
#include "Network/MultipartBody.h"
#include "Network/Proxy.h"
#include "Network/SocketFactory.h"
#include "Platform/ScriptedLoginUserInterface.h"
#include "support/BridgeFixture.h"
#include "support/HostLoopPump.h"

namespace korvex::test {
namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot disturb the limits. The cast drops
// fractions: 99.9 ms reads as 99.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Parses the body whatever the status or content type, so tests that expect KeepAlive compare the
// raw body instead.
MultipartBody Form(const HttpResponse& response)
{
    MultipartBody body;
    body.ParseURLEncoded(response.body);
    return body;
}

// Builds the body that MultipartType announces. The part {"realm", "corp"} becomes the delimiter
// line, its header, an empty line and corp, and the last delimiter ends in two more dashes. Names
// and values go in unescaped, so they must hold neither a quote in the name nor the delimiter.
std::string MultipartForm(const std::vector<std::pair<std::string, std::string>>& parts)
{
    std::string body;
    for (const auto& [name, value] : parts)
        body += "--b0undary\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    return body + "--b0undary--\r\n";
}

// The multipart format puts two dashes before the boundary in the body, so MultipartForm writes
// --b0undary where this says b0undary. Change both together.
constexpr const char* MultipartType = "multipart/form-data; boundary=b0undary";

class BridgeChannelTest : public BridgeFixture {
protected:
    // Start has to come first, because the token and the logic object are both taken from the
    // add-on. Fetching the token here spares a bridge launch.
    void SetUp() override
    {
        Start();
        token = addon->GenerateCEFAccessToken();
        logic = addon->GetAddOnLogic();
    }

    // Passed explicitly with each request, so that a test can send an empty or wrong one instead.
    std::string token;
    // Not owned here: it comes from the add-on and must not be used once that is gone.
    CAddOnLogic* logic = nullptr;
};

// Both events are queued before the first poll. Each poll takes one, so the second answer also
// shows that the first event was removed.
TEST_F(BridgeChannelTest, ListenAnswersTheOlderEventFirst)
{
    logic->PostEvent("open tool", "detail");
    // Takes no arguments, yet arrives in the same form as a posted event: config as the event and
    // reload as the tool.
    logic->SendReloadConfig();
    const HttpResponse first = Cef("IPC_LISTEN", token);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(Form(first).GetPart(L"event"), L"open tool");
    EXPECT_EQ(Form(first).GetPart(L"tool"), L"detail");
    const HttpResponse second = Cef("IPC_LISTEN", token);
    EXPECT_EQ(Form(second).GetPart(L"event"), L"config");
    EXPECT_EQ(Form(second).GetPart(L"tool"), L"reload");
}

// Nothing is queued, so the poll stays open until the listening budget is spent and then gets a
// plain marker instead of a form.
TEST_F(BridgeChannelTest, ListenKeepsAliveAfterItsBudget)
{
    const auto start = Clock::now();
    const HttpResponse response = Cef("IPC_LISTEN", token);
    // The limit is read from the current waits, so it follows their scaling. An answer up to 100
    // ms short of the budget still passes.
    EXPECT_GE(MillisecondsSince(start), AddonWaits::Current().ipcListen - 100);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "KeepAlive");
    EXPECT_EQ(response.Header("Content-Type"), "text/html; charset=utf-8");
}

TEST_F(BridgeChannelTest, ListenAnswersAnEventThatArrivesMeanwhile)
{
    AddonWaits::ScaleForTests(1);
    const auto start = Clock::now();
    // The request blocks until it is answered, so it runs on a thread of its own and leaves this
    // one free to post the event.
    auto poll = std::async(std::launch::async, [this]() { return Cef("IPC_LISTEN", token); });
    // Gives the poll time to reach the server and begin waiting. If the event were posted first,
    // the poll would simply find it queued and the wake-up would go untested.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    logic->PostEvent("open tool", "material");
    const HttpResponse response = poll.get();
    // The clock started before the pause, so those 300 ms count towards the elapsed time.
    EXPECT_LT(MillisecondsSince(start), AddonWaits::Current().ipcListen) << "answered before its budget ran out";
    EXPECT_EQ(Form(response).GetPart(L"tool"), L"material");
}

// Disabled: the server's request does not notice yet that its client closed the
// connection (CheckValid answers true until a read or write fails), so a poll
// whose client left keeps waiting and takes the next event, which is lost.
TEST_F(BridgeChannelTest, ClientThatLeavesEndsTheWait)
{
    AddonWaits::ScaleForTests(1);
    {
        LoopbackClient client(port);
        ASSERT_TRUE(client.Send(std::string("GET /cef HTTP/1.1\r\nHost: localhost\r\n") + CAddOnLogic::CommandHeader +
            ": IPC_LISTEN\r\n" + AddonBase::AccessTokenHeader + ": " + token + "\r\n\r\n"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // A poll still waiting would take the event and lose it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    logic->PostEvent("open tool", "sandwich");
    EXPECT_EQ(Form(Cef("IPC_LISTEN", token)).GetPart(L"tool"), L"sandwich");
}

TEST_F(BridgeChannelTest, StoppingAnswersWaitingPollsAtOnce)
{
    AddonWaits::ScaleForTests(1);
    const auto start = Clock::now();
    auto poll = std::async(std::launch::async, [this]() { return Cef("IPC_LISTEN", token); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Called while the poll is open. The answer is the same KeepAlive that a spent budget gives,
    // so the elapsed time below is what tells the two apart.
    addon->StopConcurrentServices();
    const HttpResponse response = poll.get();
    EXPECT_EQ(response.body, "KeepAlive");
    EXPECT_LT(MillisecondsSince(start), AddonWaits::Current().ipcListen) << "answered before its budget ran out";
}

TEST_F(BridgeChannelTest, HandlesStoresTheWindowOfAMultipartBody)
{
    // Without a form it does nothing, and the server answers it as unanswered.
    EXPECT_EQ(Cef("IPC_HANDLES", token, "text/plain", "window_handle=77").status, 500);
    EXPECT_EQ(logic->GetBridgeWindow(), nullptr);
    // The handle is written in decimal: the text 77 must come back as the pointer value 77, not
    // 0x77.
    const std::string form = MultipartForm({{"window_handle", "77"}, {"storage_password", "pw"}});
    const HttpResponse response = Cef("IPC_HANDLES", token, MultipartType, form);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "");
    EXPECT_EQ(logic->GetBridgeWindow(), reinterpret_cast<void*>(77));
    // Text that is not a number is still answered with 200, but it replaces the stored 77 with
    // null instead of leaving the old window in place.
    EXPECT_EQ(Cef("IPC_HANDLES", token, MultipartType, MultipartForm({{"window_handle", "x"}})).status, 200);
    EXPECT_EQ(logic->GetBridgeWindow(), nullptr);
}

TEST_F(BridgeChannelTest, CookiesAfterTheUrlLineAreStored)
{
    // This store is shared by the whole process, so each test uses host names of its own and
    // cannot meet the cookies of another.
    CookiesManager& cookies = HTTPConnector::GetGlobalCookiesManager();
    // A body with only the URL line is accepted and stores nothing.
    EXPECT_EQ(Cef("IPC_COOKIES", token, "text/plain", "http://only-url.example/\n").status, 200);
    EXPECT_EQ(cookies.GenerateCookiesHeaderForHost("only-url.example"), "");
    // The empty lines must not end the reading, since second=2 comes after them.
    EXPECT_EQ(Cef("IPC_COOKIES", token, "text/plain", "http://crumbs.example/\nfirst=1\n\n\nsecond=2\n").status, 200);
    const std::string header = cookies.GenerateCookiesHeaderForHost("crumbs.example");
    // The two cookies are looked for one by one, so their order in the header does not matter.
    EXPECT_NE(header.find("first=1"), std::string::npos) << header;
    EXPECT_NE(header.find("second=2"), std::string::npos) << header;
}

// The URL line and as many cookies, named with the prefix.
std::string CookieLines(const std::string& url, const std::string& prefix, size_t count)
{
    std::string body = url + "\n";
    // Name and value share the index, so prefix c with count 2 gives c0=0 and c1=1. The highest
    // index is count - 1.
    for (size_t i = 0; i < count; ++i)
        body += prefix + std::to_string(i) + "=" + std::to_string(i) + "\n";
    return body;
}

TEST_F(BridgeChannelTest, CookiesOfOneCommandAreBounded)
{
    // The count follows the constant, but the message checked below spells out 10000, so a new
    // limit has to be changed there too.
    const size_t bound = CAddOnLogic::MaxCookiesPerCommand;
    CookiesManager& cookies = HTTPConnector::GetGlobalCookiesManager();
    const HttpResponse taken = Cef("IPC_COOKIES", token, "text/plain", CookieLines("http://many.example/", "c", bound));
    EXPECT_EQ(taken.status, 200);
    // With a limit of 10000 this is c9999=9999. Finding the last cookie shows that a command
    // exactly at the limit is taken to its end.
    const std::string last = "c" + std::to_string(bound - 1) + "=" + std::to_string(bound - 1);
    EXPECT_NE(cookies.GenerateCookiesHeaderForHost("many.example").find(last), std::string::npos);
    // One more is refused whole: not one of its cookies is stored.
    const HttpResponse refused =
        Cef("IPC_COOKIES", token, "text/plain", CookieLines("http://too-many.example/", "d", bound + 1));
    // The reason is searched for in the head of the answer, not in its body.
    EXPECT_EQ(refused.status, 413);
    EXPECT_NE(refused.head.find("More than 10000 cookies in one command"), std::string::npos) << refused.head;
    EXPECT_TRUE(cookies.GenerateCookiesHeaderForHost("too-many.example").empty()) << "a refused cookie was stored";
}

TEST_F(BridgeChannelTest, HandlesRefusesAPasswordLongerThanTheCookieStoreTakes)
{
    CookiesManager& cookies = HTTPConnector::GetGlobalCookiesManager();
    // Stored beforehand, so that the refusal further down can be shown to leave existing cookies
    // readable.
    ASSERT_EQ(Cef("IPC_COOKIES", token, "text/plain", "http://kept.example/\nkept=value\n").status, 200);
    // One byte over the limit, while the accepted password below has exactly the limit: with 1024
    // bytes allowed, 1025 is refused and 1024 passes.
    const std::string tooLong(CookiesManager::MaxPasswordBytes + 1, 'p');
    const HttpResponse refused =
        Cef("IPC_HANDLES", token, MultipartType, MultipartForm({{"window_handle", "77"}, {"storage_password", tooLong}}));
    EXPECT_EQ(refused.status, 413);
    EXPECT_NE(refused.head.find("Cookie-storage password longer than 1024 bytes"), std::string::npos) << refused.head;
    // Nothing of the command is kept: the window stays unknown, and the password
    // that protects the stored cookies stays.
    EXPECT_EQ(logic->GetBridgeWindow(), nullptr);
    // The store returns the complete header line, name included, which is why an unknown host
    // gives an empty text and not a bare name.
    EXPECT_EQ(cookies.GenerateCookiesHeaderForHost("kept.example"), "Cookie: kept=value");
    const std::string longest(CookiesManager::MaxPasswordBytes, 'p');
    EXPECT_EQ(
        Cef("IPC_HANDLES", token, MultipartType, MultipartForm({{"window_handle", "77"}, {"storage_password", longest}}))
            .status,
        200);
    EXPECT_EQ(logic->GetBridgeWindow(), reinterpret_cast<void*>(77));
}

TEST_F(BridgeChannelTest, CommandsThatDoNothingAre500AndThoseThatDidTheirWork200)
{
    // IPC_HANDLES stands here twice because the same command fails without a form and succeeds
    // with one. For IPC_COOKIES the text is just a first line with no cookies after it, which
    // counts as done.
    const struct {
        const char* command;
        const char* contentType;
        std::string body;
        int status;
    } cases[] = {
        {"IPC_UPDATE", "text/plain", "anything", 500},
        {"IPC_HANDLES", "text/plain", "anything", 500},
        {"IPC_HANDLES", MultipartType, MultipartForm({{"window_handle", "5"}}), 200},
        {"IPC_COOKIES", "text/plain", "anything", 200},
        {"IPC_CEF_FINISHED", "text/plain", "anything", 200},
    };
    // The names bind to the struct's fields by position, so reordering the fields means reordering
    // them here.
    for (const auto& [command, contentType, body, status] : cases) {
        const HttpResponse response = Cef(command, token, contentType, body);
        EXPECT_EQ(response.status, status) << command << " " << contentType;
        EXPECT_EQ(response.body, "") << command;
    }
}

// Command names are matched with their case, and an empty name is as unknown as a made-up one. The
// token is valid, so the 404 is about the command.
TEST_F(BridgeChannelTest, UnknownCommandsAnswer404)
{
    EXPECT_EQ(Cef("ipc_listen", token).status, 404);
    EXPECT_EQ(Cef("", token).status, 404);
    EXPECT_EQ(Cef("IPC_NOTHING", token).status, 404);
}

TEST_F(BridgeChannelTest, TheRouteNeedsTheToken)
{
    // Test mode is switched on to show that it does not lift the token check. With a good token
    // IPC_UPDATE answers 500, so 403 means the request was stopped before the command.
    addon->SetTestMode(true);
    EXPECT_EQ(Cef("IPC_UPDATE", "", "text/plain", "x").status, 403);
    EXPECT_EQ(Cef("IPC_UPDATE", "wrong", "text/plain", "x").status, 403);
}

// Two separate refusals share status 400 and differ in their text: the first body is not multipart
// at all, the second is well formed but lacks the resource.
TEST_F(BridgeChannelTest, AuthenticateRefusesBadRequests)
{
    const HttpResponse plain = Cef("IPC_AUTHENTICATE", token, "text/plain", "resource=x");
    EXPECT_EQ(plain.status, 400);
    EXPECT_NE(plain.head.find("Expecting"), std::string::npos) << plain.head;
    const HttpResponse missing = Cef("IPC_AUTHENTICATE", token, MultipartType, MultipartForm({{"realm", "corp"}}));
    EXPECT_EQ(missing.status, 400);
    EXPECT_NE(missing.head.find("Missing"), std::string::npos) << missing.head;
}

// A connection source of its own, which has no credential cache to ask.
class CustomFactory : public SocketFactory {
public:
    // Returns no connection, which leaves ReleaseConnection with nothing to do.
    Network::Socket* GetConnection(const std::string&, int, Proxy*, WebAuthenticator*, int) override { return nullptr; }
    void ReleaseConnection(Network::Socket*, int) override {}
    // A reference has to refer to something, so the default factory's proxy is lent out.
    Proxy& GetProxy() override { return SocketFactory::GetDefault().GetProxy(); }
};

TEST_F(BridgeChannelTest, AuthenticateNeedsTheLibrarysConnectionSource)
{
    CustomFactory custom;
    // The logic is given the address of a local object, so it has to be reset with nullptr before
    // this test returns.
    logic->SetConnectionSource(&custom);
    const HttpResponse response =
        Cef("IPC_AUTHENTICATE", token, MultipartType, MultipartForm({{"resource", "gate:3128"}, {"proxy", "1"}}));
    logic->SetConnectionSource(nullptr);
    EXPECT_EQ(response.status, 500);
    EXPECT_NE(response.head.find("Custom"), std::string::npos) << response.head;
}

TEST_F(BridgeChannelTest, AuthenticateAsksTheUser)
{
    auto logins = std::make_shared<Platform::ScriptedLoginUserInterface>();
    // Installs the scripted dialogs for this scope, and has to be in place before the first
    // request opens one.
    Platform::ScopedUserInterface installed(logins);
    // Answers are used up in order: the first dialog returns a login, and the second, with no
    // value, acts as a cancelled one.
    logins->QueueLogin(Platform::LoginDialogAnswer{L"alice", L"s3cret"});
    logins->QueueLogin(std::nullopt);
    const std::string form = MultipartForm({{"resource", "gate:3128"}, {"proxy", "1"}, {"realm", "corp"}});
    // The login window shows on the main thread, which this thread plays.
    const HttpResponse answered = PumpWhile([&]() { return Cef("IPC_AUTHENTICATE", token, MultipartType, form); });
    ASSERT_EQ(answered.status, 200);
    MultipartBody body;
    std::string boundary = answered.Header("Content-Type");
    // Skips the nine characters of the search text, leaving what follows. Without a boundary, find
    // returns npos and adding 9 wraps round to 8, so a longer content type yields a useless
    // boundary and the form is read by the second attempt below.
    boundary = boundary.substr(boundary.find("boundary=") + 9);
    body.ParseMultipart(answered.body, boundary);
    // Accepts either encoding: when the multipart reading finds no user name, the same body is
    // read as URL-encoded.
    if (!body.HasPart(L"username"))
        body.ParseURLEncoded(answered.body);
    EXPECT_EQ(body.GetPart(L"username"), L"alice");
    EXPECT_EQ(body.GetPart(L"password"), L"s3cret");
    const HttpResponse cancelled = PumpWhile([&]() { return Cef("IPC_AUTHENTICATE", token, MultipartType, form); });
    // A cancelled dialog is not an error: it is answered as having no content.
    EXPECT_EQ(cancelled.status, 204);
    // The second request opened a dialog of its own, although the first had just obtained a login
    // for the same resource and realm.
    ASSERT_EQ(logins->LoginDialogs().size(), 2u);
}

// A queued exit event would wait for the next bridge and reach it on its first poll, so closing
// with none running must leave the queue empty.
TEST_F(BridgeChannelTest, CloseWithoutBridgeQueuesNothing)
{
    logic->CloseBridge();
    EXPECT_EQ(Cef("IPC_LISTEN", token).body, "KeepAlive");
}

TEST_F(BridgeChannelTest, EventsQueuedWithoutBridgeReachTheNextOne)
{
    AddonWaits::ScaleForTests(1);
    // Posted before any bridge exists, so it has to stay queued through the launch.
    logic->PostEvent("open tool", "palette");
    ASSERT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandDetail), 0);
    addon->CloseCefWindow();
    const auto runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 1u);
    // Closing may add events after it, so the test asks for at least one and looks at the first.
    ASSERT_GE(runs[0].events.size(), 1u);
    MultipartBody first;
    first.ParseURLEncoded(runs[0].events[0]);
    EXPECT_EQ(first.GetPart(L"tool"), L"palette");
}

// Has no SetUp of its own, because a test may need to choose the bridge's script before Start.
class BridgeCloseTest : public BridgeFixture {};

TEST_F(BridgeCloseTest, ObeyingBridgeEndsAndReportsItsEnd)
{
    AddonWaits::ScaleForTests(1);
    Start();
    ASSERT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandDetail), 0);
    // Taken after the launch, so only the closing is measured.
    const auto start = Clock::now();
    addon->CloseCefWindow();
    EXPECT_LT(MillisecondsSince(start), 3000);
    EXPECT_FALSE(addon->GetAddOnLogic()->IsBridgeRunning());
    const auto slots = addon->SlotCalls();
    // Closing also tells the host, through this slot, that the add-on has finished.
    EXPECT_NE(std::find(slots.begin(), slots.end(), "AddonFinished"), slots.end());
    EXPECT_EQ(addon->GetAddOnLogic()->GetBridgeWindow(), nullptr);
    // The ended bridge is collected at the latest when the add-on goes.
    addon.reset();
    const auto runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(ProcessGone(runs[0].pid));
    ASSERT_FALSE(runs[0].events.empty());
    MultipartBody exit;
    // The exit request has to be the last event the bridge received, whatever came before it.
    exit.ParseURLEncoded(runs[0].events.back());
    EXPECT_EQ(exit.GetPart(L"event"), L"exit");
    EXPECT_EQ(exit.GetPart(L"code"), L"0");
}

TEST_F(BridgeCloseTest, BridgeThatIgnoresExitIsEnded)
{
    // Makes the bridge take no notice of the exit event, so closing has to end the process itself.
    Script("ignoreexit");
    Start();
    ASSERT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandDetail), 0);
    const auto start = Clock::now();
    addon->CloseCefWindow();
    // The bridge first gets its full time to leave by itself. As with listening, 100 ms of slack
    // is allowed.
    EXPECT_GE(MillisecondsSince(start), AddonWaits::Current().bridgeExit - 100);
    EXPECT_FALSE(addon->GetAddOnLogic()->IsBridgeRunning());
    const auto runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(ProcessGone(runs[0].pid));
    EXPECT_NE(Log().find("the bridge did not exit"), std::string::npos);
}

} // namespace
} // namespace korvex::test
