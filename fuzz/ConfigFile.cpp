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

#include "ConfigImpl.h"
#include "utils.h"

namespace {

class FileStore : public ConfigImpl {
public:
    explicit FileStore(const std::string& file) : ConfigImpl(CUtils::StringUTF8ToWstring(file)) { Reset(); }
};

// A private folder for the file, and for anything the library would write to its
// data folder; removed at exit.
class WorkFolder {
public:
    WorkFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvex-fuzz-config-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
        setenv("KORVEX_PROGRAMDATA", m_path.c_str(), 1);
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const WorkFolder folder;
    const std::string file = folder.Path() + "/config.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    FileStore before(file);
    std::map<std::wstring, std::wstring> expected = before.GetProperties();
    if (!before.SetProperty("fuzz_key", "fuzz value"))
        std::abort();
    expected[L"fuzz_key"] = L"fuzz value";
    FileStore after(file);
    if (after.GetProperties() != expected)
        std::abort();
    before.GetIntProperty("fuzz_key", 0);
    std::filesystem::remove(file);
    return 0;
}
