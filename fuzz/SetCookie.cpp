// Set-Cookie values from servers: any host line and value (Expires dates
// included) is stored as data in a cookie table in memory and read back, never
// run as SQL. Each input gets a fresh store of its own, so that an input found
// to fail fails again alone, and the table does not grow over the run.
#include <cstdint>
#include <string>
#include <vector>

#include "Network/CookiesManager.h"
#include "support/FuzzDataRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool rooted = [] {
        FuzzDataRoot();
        return true;
    }();
    (void)rooted;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string host = newline == std::string::npos ? std::string("h.example") : text.substr(0, newline);
    const std::string value = newline == std::string::npos ? text : text.substr(newline + 1);
    CookiesManager store(":memory:", true);
    store.SetOSEncryptionPassword("password%3d");
    // Set twice: the second call takes the update path, or deletes again.
    store.SetCookie(host, value);
    store.SetCookie(host, value);
    std::vector<CookiesManager::TCookie> cookies;
    store.GetCookiesForHost(host, cookies, true);
    store.GenerateCookiesHeaderForHost(host);
    return 0;
}
