// Encrypted cookie values from the bridge's cookie database: tried as protected
// data first, then as AES-GCM with a 3-byte prefix; and Base64 text.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Crypto/Base64.h"
#include "Library/utils.h"
#include "support/FuzzDataRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool rooted = [] {
        FuzzDataRoot();
        return true;
    }();
    (void)rooted;
    const std::string value(reinterpret_cast<const char*>(data), size);
    std::string out;
    if (!CUtils::OSDecryptString(value, out, "password"))
        CUtils::DecryptAESGCM(value, out, std::string(32, 'k'));
    Base64::Decode(value);
    return 0;
}
