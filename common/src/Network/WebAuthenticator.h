#pragma once
// How logins are asked for: the add-on asks the user; the connection pool itself
// never answers, so connections opened without an authenticator of their own use
// only the logins already cached.
#include <string>

#include "Library/DLLExport.h"

class DLLExport WebAuthenticator {
public:
    // Why credentials are asked for.
    enum TLastError : int {
        ENoError = 0,              // first request for this resource
        EInvalidUserName = 1,      // the previous answer's user name was not acceptable
        EInvalidPassword = 2,      // the previous answer's password was not acceptable
        ECredentialsRejected = 3,  // the proxy rejected the stored credentials
    };

    virtual ~WebAuthenticator();

    // True with both outputs filled when credentials are given for the resource
    // (a proxy's "host:port" for proxy logins) and realm; false otherwise.
    virtual bool GetCredentialsForRealm(const std::wstring& resource, bool proxyLogin, const std::wstring& realm,
        TLastError lastError, std::wstring& userName, std::wstring& password) = 0;
};
