// How AddonBase asks the user for a login: always on the main thread, where the
// login window lives; other threads wait for the main thread's answer.
#include "Addon/AddonAuthenticator.h"
#include "Addon/AddonBase.h"

bool AddonBase::GetCredentialsForRealm(const std::wstring& resource, bool proxyLogin, const std::wstring& realm,
    TLastError lastError, std::wstring& userName, std::wstring& password)
{
    CredentialsCall call{resource, proxyLogin, realm, lastError, userName, password};
    if (!IsCurrentThreadMain())
        return SendMainThreadMessage(ECredentialsRequest, 0, &call, false) == 0;
    return AnswerCredentialsCall(call) == 0;
}

int AddonBase::AnswerCredentialsCall(const CredentialsCall& call)
{
    const std::wstring prompt = AddonAuthenticator::BuildPrompt(call.resource, call.proxyLogin, call.realm, call.lastError);
    return DoGetCredentialsForRealm(prompt, call.lastError, call.userName, call.password) ? 0 : ResultNoCredentials;
}

bool AddonBase::DoGetCredentialsForRealm(const std::wstring& prompt, TLastError, std::wstring& userName,
    std::wstring& password)
{
    return AddonAuthenticator::AskInLoginWindow(prompt, userName, password);
}
