// Set-Cookie values from servers: any host line and value (Expires dates
// included) is stored as data in a cookie table in memory and read back, never
// run as SQL. One store serves the whole run, its table emptied after every
// input: each input meets an empty table, as a fresh store would give it, so that
// an input found to fail fails again alone, and the table does not grow over the
// run (opening a store, which creates its tables, costs more than an input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "Network/CookiesManager.h"
#include "support/FuzzDataRoot.h"

namespace {

CookiesManager& Store()
{
    static CookiesManager* store = [] {
        FuzzDataRoot();
        auto* made = new CookiesManager(":memory:", true);
        made->SetOSEncryptionPassword("password%3d");
        return made;
    }();
    return *store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string host = newline == std::string::npos ? std::string("h.example") : text.substr(0, newline);
    const std::string value = newline == std::string::npos ? text : text.substr(newline + 1);
    CookiesManager& store = Store();
    // Set twice: the second call takes the update path, or deletes again.
    store.SetCookie(host, value);
    store.SetCookie(host, value);
    std::vector<CookiesManager::TCookie> cookies;
    store.GetCookiesForHost(host, cookies, true);
    store.GenerateCookiesHeaderForHost(host);
    if (store.RemoveAllCookies() != SQLITE_OK)
        std::abort();
    return 0;
}
