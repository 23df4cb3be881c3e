/*
 * Checks how a login is asked for, first with the authenticator alone and then through the add-on
 * object. The authenticator builds a prompt from localized templates, shows it through the
 * installed user interface and hands back the user name and password. The add-on tests ask from a
 * worker thread while the test's own thread pumps the host loop, since the login window has to
 * open on the main thread. The strings come from a database written in SetUp, and the scripted
 * interface plays back queued answers and records each window, so answers are queued before the
 * question is asked.
 */
#include "Addon/AddonAuthenticator.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "Config/LocalizationManager.h"
#include "Library/utils.h"
#include "Platform/HostLoop.h"
#include "Platform/ScriptedLoginUserInterface.h"
#include "support/HostLoopPump.h"
#include "support/LocalizationTestDb.h"
#include "support/ScopedMainThread.h"
#include "support/TempDir.h"
#include "support/TestAddon.h"

namespace {

// The strings are set up in SetUp rather than in a constructor, so a derived fixture's constructor
// runs before they exist and must not depend on them.
class AddonAuthenticatorTest : public testing::Test {
protected:
    void SetUp() override
    {
        korvex::test::CreateLocalizationDb(m_dir / "korvextools_loc.db", {{1, "en-GB", "en", "English", 9, "en"}},
            {
                {"PROXY_AUTHENTIZATION_REQUIRED", 1, "Proxy {0} asks for a login."},
                {"SERVER_AUTHENTICATION_REQUIRED", 1, "Server {0} asks for a login."},
                {"STR_REALM", 1, "Realm: {0}"},
                {"ILLEGAL_USERNAME", 1, "That user name cannot be used."},
                {"ILLEGAL_PASSWORD", 1, "That password cannot be used."},
                {"INVALID_CREDENTIALS", 1, "The login was refused."},
                {"STR_LOGIN_TITLE", 1, "Log in"},
            });
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_dir.Path().string()), nullptr);
    }

    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the folder still exists when the
        // manager drops what it read from this test's database.
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_dir.Path().string()), nullptr);
    }

    korvex::test::TempDir m_dir{"korvex-login"};
};

} // namespace

TEST_F(AddonAuthenticatorTest, PromptTellsWhatAndWhy)
{
    struct Case {
        bool proxyLogin;
        std::wstring realm;
        WebAuthenticator::TLastError lastError;
        std::wstring prompt;
    };
    // A prompt is the proxy or server line, a realm line only if the realm is not empty, an empty
    // line, and the error text if there is one. With realm "corp" and EInvalidUserName this gives
    // the proxy line, "Realm: corp", the empty line and "That user name cannot be used." The realm
    // "a{0}b" must come out unchanged, so text that was filled in is not taken for a placeholder.
    const Case cases[] = {
        {true, L"", WebAuthenticator::ENoError, L"Proxy host:8080 asks for a login.\n\n"},
        {true, L"a{0}b", WebAuthenticator::ENoError, L"Proxy host:8080 asks for a login.\nRealm: a{0}b\n\n"},
        {false, L"corp", WebAuthenticator::ENoError, L"Server host:8080 asks for a login.\nRealm: corp\n\n"},
        {true, L"corp", WebAuthenticator::EInvalidUserName,
            L"Proxy host:8080 asks for a login.\nRealm: corp\n\nThat user name cannot be used."},
        {true, L"", WebAuthenticator::EInvalidPassword, L"Proxy host:8080 asks for a login.\n\nThat password cannot be used."},
        {true, L"", WebAuthenticator::ECredentialsRejected, L"Proxy host:8080 asks for a login.\n\nThe login was refused."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddonAuthenticator::BuildPrompt(L"host:8080", c.proxyLogin, c.realm, c.lastError), c.prompt);
    // A "{0}" in the resource is left alone by the realm line.
    EXPECT_EQ(AddonAuthenticator::BuildPrompt(L"h{0}:1", true, L"corp", WebAuthenticator::ENoError),
        L"Proxy h{0}:1 asks for a login.\nRealm: corp\n\n");
}

TEST_F(AddonAuthenticatorTest, AsksTheUserInTheLoginWindow)
{
    auto ui = std::make_shared<Platform::ScriptedLoginUserInterface>();
    Platform::ScopedUserInterface installed(ui);
    ui->QueueLogin(Platform::LoginDialogAnswer{L"alice", L"secret"});
    // An empty optional plays the user cancelling the window. Answers are used up in the order
    // they are queued, so the second question gets this one.
    ui->QueueLogin(std::nullopt);

    AddonAuthenticator authenticator;
    std::wstring user;
    std::wstring password;
    EXPECT_TRUE(authenticator.GetCredentialsForRealm(L"gate:3128", true, L"corp", WebAuthenticator::ENoError, user, password));
    EXPECT_EQ(user, L"alice");
    EXPECT_EQ(password, L"secret");
    // The variable starts with a value so that a write on cancel would show: a cancelled login
    // must leave the caller's user name as it was.
    std::wstring untouched = L"kept";
    EXPECT_FALSE(authenticator.GetCredentialsForRealm(
        L"gate:3128", true, L"", WebAuthenticator::ECredentialsRejected, untouched, password));
    EXPECT_EQ(untouched, L"kept");
    const auto shown = ui->LoginDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].prompt, L"Proxy gate:3128 asks for a login.\nRealm: corp\n\n");
    EXPECT_EQ(shown[1].prompt, L"Proxy gate:3128 asks for a login.\n\nThe login was refused.");
}

TEST_F(AddonAuthenticatorTest, WithoutALoginWindowTheAnswerIsCancel)
{
    // With a null provider installed there is no window to ask in, and the call has to answer
    // false instead of waiting or failing.
    Platform::ScopedUserInterface headless(nullptr);
    AddonAuthenticator authenticator;
    std::wstring user;
    std::wstring password;
    EXPECT_FALSE(authenticator.GetCredentialsForRealm(L"gate:3128", true, L"", WebAuthenticator::ENoError, user, password));
}

namespace {

// The add-on object as the source of logins; the test's thread is the main thread.
class AddonCredentialsTest : public AddonAuthenticatorTest {
protected:
    // This runs before SetUp, so the add-on is initialised before the localization database is
    // written; the prompts look up their strings later, when a login is asked for.
    AddonCredentialsTest()
    {
        Platform::HostLoop::Drain();
        addon.InitAddon(nullptr, "archicad", "", nullptr, false);
    }

    // Asks from a worker while this thread plays the host's main thread.
    bool AskFromWorker(std::wstring& user, std::wstring& password)
    {
        // The references captured here stay valid because PumpWhile hands back the worker's
        // answer, so the worker is done with them by the time this returns.
        return korvex::test::PumpWhile([&]() {
            return addon.GetCredentialsForRealm(L"host:8080", true, L"corp", WebAuthenticator::ENoError, user, password);
        });
    }

    korvex::test::ScopedMainThread mainThread;
    std::shared_ptr<Platform::ScriptedLoginUserInterface> ui = std::make_shared<Platform::ScriptedLoginUserInterface>();
    Platform::ScopedUserInterface installed{ui};
    // Declared last so that it is destroyed first, while the scripted interface and the
    // main-thread mark it uses are still there.
    korvex::test::TestAddon addon;
};

} // namespace

TEST_F(AddonCredentialsTest, AWorkerIsAnsweredOnTheMainThread)
{
    ui->QueueLogin(Platform::LoginDialogAnswer{L"alice", L"secret"});
    std::wstring user;
    std::wstring password;
    EXPECT_TRUE(AskFromWorker(user, password));
    EXPECT_EQ(user, L"alice");
    EXPECT_EQ(password, L"secret");
    ASSERT_EQ(ui->Shown().size(), 1u);
    EXPECT_EQ(ui->Shown()[0].kind, Platform::ShownDialog::LoginWindow);
    // The question came from a worker, yet the window must have been shown on this thread, the one
    // that pumps the loop.
    EXPECT_EQ(ui->Shown()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(ui->LoginDialogs()[0].prompt, L"Proxy host:8080 asks for a login.\nRealm: corp\n\n");
    EXPECT_EQ(ui->LoginDialogs()[0].title, L"Log in");
}

TEST_F(AddonCredentialsTest, AnEmptyPasswordOrCancelAnswersFalse)
{
    ui->QueueLogin(Platform::LoginDialogAnswer{L"bob", L""});
    ui->QueueLogin(std::nullopt);
    std::wstring user;
    std::wstring password;
    EXPECT_FALSE(AskFromWorker(user, password));
    // An empty password makes the answer false, but the user name typed in is still handed back,
    // unlike on a cancel, so callers must go by the return value and not by a filled name.
    EXPECT_EQ(user, L"bob");
    EXPECT_FALSE(AskFromWorker(user, password));
    EXPECT_EQ(ui->LoginDialogs().size(), 2u);
}

TEST_F(AddonCredentialsTest, AfterStoppingNobodyIsAsked)
{
    ui->QueueLogin(Platform::LoginDialogAnswer{L"alice", L"secret"});
    // The login queued above would be accepted if the window opened, so a false answer with no
    // dialog recorded shows that the stop kept the question from reaching the user.
    addon.StopConcurrentServices();
    std::wstring user;
    std::wstring password;
    EXPECT_FALSE(AskFromWorker(user, password));
    EXPECT_TRUE(ui->LoginDialogs().empty());
    EXPECT_TRUE(ui->Shown().empty());
    EXPECT_TRUE(password.empty());
}

TEST_F(AddonCredentialsTest, OnTheMainThreadTheWindowIsAskedDirectly)
{
    ui->QueueLogin(Platform::LoginDialogAnswer{L"alice", L"secret"});
    std::wstring user;
    std::wstring password;
    // Called without a pump on purpose: this thread is the one that serves the queue, so a request
    // that waited there for an answer could not be served.
    EXPECT_TRUE(addon.GetCredentialsForRealm(L"srv", false, L"", WebAuthenticator::EInvalidPassword, user, password));
    EXPECT_EQ(password, L"secret");
    ASSERT_EQ(ui->Shown().size(), 1u);
    EXPECT_EQ(ui->Shown()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(ui->LoginDialogs()[0].prompt, L"Server srv asks for a login.\n\nThat password cannot be used.");
}
