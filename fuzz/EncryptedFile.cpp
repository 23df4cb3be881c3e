// Encrypted files as read from disk: the "ENC " first line, the header length
// and the AES envelope or protected-data body behind it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Crypto/KXCrypt.h"
#include "exceptions.h"

namespace {

const std::filesystem::path& WorkFolder()
{
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("korvex-fuzz-encfile-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        // Protected-data keys are looked up here, never in the real home folder.
        setenv("KORVEX_PROGRAMDATA", path.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(WorkFolder(), ignored);
        });
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = WorkFolder() / "input.enc";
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
