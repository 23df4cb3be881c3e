#include "Addon/AddonAuthenticator.h"

#include <gtest/gtest.h>

#include <memory>

#include "Config/LocalizationManager.h"
#include "Platform/ScriptedLoginUserInterface.h"
#include "support/LocalizationTestDb.h"
#include "support/TempDir.h"
#include "utils.h"

namespace {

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
            });
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_dir.Path().string()), nullptr);
    }

    void TearDown() override
    {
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
    const Case cases[] = {
        {true, L"", WebAuthenticator::ENoError, L"Proxy gate:3128 asks for a login."},
        {false, L"corp", WebAuthenticator::ENoError, L"Server gate:3128 asks for a login.\nRealm: corp"},
        {true, L"corp", WebAuthenticator::EInvalidUserName,
            L"Proxy gate:3128 asks for a login.\nRealm: corp\nThat user name cannot be used."},
        {true, L"", WebAuthenticator::EInvalidPassword, L"Proxy gate:3128 asks for a login.\nThat password cannot be used."},
        {true, L"", WebAuthenticator::ECredentialsRejected, L"Proxy gate:3128 asks for a login.\nThe login was refused."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddonAuthenticator::BuildPrompt(L"gate:3128", c.proxyLogin, c.realm, c.lastError), c.prompt);
}

TEST_F(AddonAuthenticatorTest, AsksTheUserInTheLoginWindow)
{
    auto ui = std::make_shared<Platform::ScriptedLoginUserInterface>();
    Platform::ScopedUserInterface installed(ui);
    ui->QueueLogin(Platform::LoginDialogAnswer{L"alice", L"secret"});
    ui->QueueLogin(std::nullopt);

    AddonAuthenticator authenticator;
    std::wstring user;
    std::wstring password;
    EXPECT_TRUE(authenticator.GetCredentialsForRealm(L"gate:3128", true, L"corp", WebAuthenticator::ENoError, user, password));
    EXPECT_EQ(user, L"alice");
    EXPECT_EQ(password, L"secret");
    std::wstring untouched = L"kept";
    EXPECT_FALSE(authenticator.GetCredentialsForRealm(
        L"gate:3128", true, L"", WebAuthenticator::ECredentialsRejected, untouched, password));
    EXPECT_EQ(untouched, L"kept");
    const auto shown = ui->LoginDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].prompt, L"Proxy gate:3128 asks for a login.\nRealm: corp");
    EXPECT_EQ(shown[1].prompt, L"Proxy gate:3128 asks for a login.\nThe login was refused.");
}

TEST_F(AddonAuthenticatorTest, WithoutALoginWindowTheAnswerIsCancel)
{
    Platform::ScopedUserInterface headless(nullptr);
    AddonAuthenticator authenticator;
    std::wstring user;
    std::wstring password;
    EXPECT_FALSE(authenticator.GetCredentialsForRealm(L"gate:3128", true, L"", WebAuthenticator::ENoError, user, password));
}
