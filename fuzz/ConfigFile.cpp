// The configuration file: whatever it holds is read, and rewriting one setting keeps
// every other setting as it was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "Config/ConfigImpl.h"
#include "Library/utils.h"
#include "support/FuzzDataRoot.h"

namespace {

class FileStore : public ConfigImpl {
public:
    explicit FileStore(const std::string& file) : ConfigImpl(CUtils::StringUTF8ToWstring(file)) { Reset(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = (FuzzDataRoot() / "config.ini").string();
    {
        // The inner block closes the stream, so the input's bytes are flushed to the file before
        // the first store is built on it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    FileStore before(file);
    // Copied before the change, so the settings as first read stay available for the comparison.
    std::map<std::wstring, std::wstring> expected = before.GetProperties();
    if (!before.SetProperty("fuzz_key", "fuzz value"))
        std::abort();
    // Assignment by key adds the setting, or replaces it when the input already held one of that
    // name.
    expected[L"fuzz_key"] = L"fuzz value";
    FileStore after(file);
    if (after.GetProperties() != expected)
        std::abort();
    // The stored text is not a number; the result is ignored, as only the conversion attempt
    // matters.
    before.GetIntProperty("fuzz_key", 0);
    std::filesystem::remove(file);
    return 0;
}
