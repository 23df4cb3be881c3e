// Encrypted files as read from disk: the "ENC " first line, the header length
// and the AES envelope or protected-data body behind it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Crypto/KXCrypt.h"
#include "Diagnostics/exceptions.h"
#include "support/FuzzDataRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = FuzzDataRoot() / "input.enc";
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    KXCrypt::EncryptionResult result;
    try {
        KXCrypt::ReadEncryptedFile(file.wstring(), std::string(32, 'k'), result);
    } catch (const KXException&) {
    }
    return 0;
}
