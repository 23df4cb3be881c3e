#include "Addon/AddonAuthenticator.h"

#include "Config/LocalizationManager.h"
#include "Platform/LoginDialog.h"
#include "utils.h"

namespace {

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
    switch (lastError) {
    case EInvalidUserName:
        prompt += L"\n" + LocalizationManager::GetW(LocalizedStringCode::ILLEGAL_USERNAME);
        break;
    case EInvalidPassword:
        prompt += L"\n" + LocalizationManager::GetW(LocalizedStringCode::ILLEGAL_PASSWORD);
        break;
    case ECredentialsRejected:
        prompt += L"\n" + LocalizationManager::GetW(LocalizedStringCode::INVALID_CREDENTIALS);
        break;
    default:
        break;
    }
    return prompt;
}

bool AddonAuthenticator::GetCredentialsForRealm(const std::wstring& resource, bool proxyLogin,
    const std::wstring& realm, TLastError lastError, std::wstring& userName, std::wstring& password)
{
    std::optional<Platform::LoginDialogAnswer> answer =
        Platform::ShowLoginDialog(Platform::LoginDialogRequest{BuildPrompt(resource, proxyLogin, realm, lastError)});
    if (!answer)
        return false;
    userName = answer->userName;
    password = answer->password;
    return true;
}
