#pragma once
// Points every configuration handle at a configuration file of the test's own
// (in a fresh temporary folder) and recreates the logger from it. Afterwards the
// store without a file is registered again, the logger recreated with defaults
// and the default proxy settings, which may have been read from the file, read
// again.
#include <filesystem>
#include <string>

#include "Config/KXLogger.h"
#include "support/ScopedDefaultProxy.h"
#include "support/TempDir.h"

namespace korvex::test {

class ScopedConfigFile {
public:
    // settingLines: the lines of the "KorvexTools" section, e.g. "consoleLog=2\nfileLog=0".
    explicit ScopedConfigFile(const std::string& settingLines, CKXLogger::Clock clock = CKXLogger::Clock());
    ~ScopedConfigFile();
    ScopedConfigFile(const ScopedConfigFile&) = delete;
    ScopedConfigFile& operator=(const ScopedConfigFile&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    // Ends after the destructor's body has put the store without a file back.
    ScopedDefaultProxy m_defaultProxy;
    TempDir m_folder;
    std::filesystem::path m_path;
};

} // namespace korvex::test
