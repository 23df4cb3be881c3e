/*
 * Turns a login challenge into a localised question and hands back what the user typed.
 * GetCredentialsForRealm chains the two static steps: BuildPrompt composes the text,
 * AskInLoginWindow shows it and fills the outputs. Nothing is kept between calls, so a repeated
 * question learns of the earlier failure through lastError alone.
 */
#include "Addon/AddonAuthenticator.h"

#include "Config/LocalizationManager.h"
#include "Library/utils.h"
#include "Platform/LoginDialog.h"

namespace {

// Fills the placeholder in a local copy of the text; a translation lacking "{0}" loses the
// argument silently.
std::wstring WithArgument(LocalizedStringCode code, const std::wstring& argument)
{
    std::wstring text = LocalizationManager::GetW(code);
    CUtils::ReplaceAllSubstrings(text, L"{0}", argument);
    return text;
}

} // namespace

std::wstring AddonAuthenticator::BuildPrompt(const std::wstring& resource, bool proxyLogin, const std::wstring& realm,
    TLastError lastError)
{
    std::wstring prompt = WithArgument(proxyLogin ? LocalizedStringCode::PROXY_AUTHENTIZATION_REQUIRED
                                                  : LocalizedStringCode::SERVER_AUTHENTICATION_REQUIRED,
        resource);
    if (!realm.empty())
        prompt += L"\n" + WithArgument(LocalizedStringCode::STR_REALM, realm);
    // Added even when no reason follows, so such a prompt ends in two line breaks.
    prompt += L"\n\n";
    switch (lastError) {
    case EInvalidUserName:
        prompt += LocalizationManager::GetW(LocalizedStringCode::ILLEGAL_USERNAME);
        break;
    case EInvalidPassword:
        prompt += LocalizationManager::GetW(LocalizedStringCode::ILLEGAL_PASSWORD);
        break;
    case ECredentialsRejected:
        prompt += LocalizationManager::GetW(LocalizedStringCode::INVALID_CREDENTIALS);
        break;
    default:
        break;
    }
    return prompt;
}

bool AddonAuthenticator::AskInLoginWindow(const std::wstring& prompt, std::wstring& userName, std::wstring& password)
{
    const Platform::LoginDialogRequest request{prompt, LocalizationManager::GetW(LocalizedStringCode::STR_LOGIN_TITLE)};
    std::optional<Platform::LoginDialogAnswer> answer = Platform::ShowLoginDialog(request);
    // Without an answer both outputs keep the caller's values.
    if (!answer)
        return false;
    userName = answer->userName;
    password = answer->password;
    // An empty password gives false after both outputs were overwritten; an empty user name alone
    // still gives true.
    return !password.empty();
}

bool AddonAuthenticator::GetCredentialsForRealm(const std::wstring& resource, bool proxyLogin,
    const std::wstring& realm, TLastError lastError, std::wstring& userName, std::wstring& password)
{
    return AskInLoginWindow(BuildPrompt(resource, proxyLogin, realm, lastError), userName, password);
}
