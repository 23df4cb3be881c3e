// Expires dates of Set-Cookie values from servers: any text is read without
// reading past it, and a date that is read lies between 1601 and the end of 9999.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Network/CookieDate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto date = CookieDate::ParseMicrosSince1601(text)) {
        if (*date < 0 || *date > CookieDate::kLatestMicrosSince1601)
            abort();
    }
    return 0;
}
