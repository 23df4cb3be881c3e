// Set-Cookie values from servers: any host line and value is stored as data in an
// in-memory cookie table and read back, never run as SQL.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Network/CookiesManager.h"
#include "support/FuzzDataRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CookiesManager* store = [] {
        FuzzDataRoot();
        auto* made = new CookiesManager(":memory:", true);
        made->SetOSEncryptionPassword("password%3d");
        return made;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string host = newline == std::string::npos ? std::string("h.example") : text.substr(0, newline);
    const std::string value = newline == std::string::npos ? text : text.substr(newline + 1);
    store->SetCookie(host, value);
    std::vector<CookiesManager::TCookie> cookies;
    store->GetCookiesForHost(host, cookies, true);
    store->GenerateCookiesHeaderForHost(host);
    return 0;
}
