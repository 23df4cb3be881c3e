#pragma once
// The add-on's source of logins: builds the localised prompt and asks the user in
// the login window. The add-on hands it to the connection pool (its
// connectivity check and credentials route).
#include <string>

#include "Library/DLLExport.h"
#include "Network/WebAuthenticator.h"

class DLLExport AddonAuthenticator : public WebAuthenticator {
public:
    bool GetCredentialsForRealm(const std::wstring& resource, bool proxyLogin, const std::wstring& realm,
        TLastError lastError, std::wstring& userName, std::wstring& password) override;

    // The prompt: the proxy or server login text for the resource, a line with
    // the realm when there is one, a blank line, and a line telling why the
    // previous answer was not taken. The realm fills only its own line, so a
    // "{0}" inside the resource stays as it is.
    static std::wstring BuildPrompt(const std::wstring& resource, bool proxyLogin, const std::wstring& realm,
        TLastError lastError);
    // Shows the login window, titled with the localised login title, with the
    // prompt. The outputs take what was typed when the window was confirmed;
    // true only when the password is not empty.
    static bool AskInLoginWindow(const std::wstring& prompt, std::wstring& userName, std::wstring& password);
};
