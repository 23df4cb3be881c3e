/*
 * Overwrites a string's characters before emptying it, because clear alone need not erase them.
 */
#include "Crypto/SecretWipe.h"

#include <mbedtls/platform_util.h>

namespace SecretWipe {

void Wipe(std::string& secret)
{
    if (!secret.empty())
        mbedtls_platform_zeroize(secret.data(), secret.size());
    secret.clear();
}

void Wipe(std::wstring& secret)
{
    // size() counts characters, and the wipe needs bytes.
    if (!secret.empty())
        mbedtls_platform_zeroize(secret.data(), secret.size() * sizeof(wchar_t));
    secret.clear();
}

} // namespace SecretWipe
