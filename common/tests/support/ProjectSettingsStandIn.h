#pragma once
// The host's project settings for tests: one project document kept in the
// process (its user-data XML text), read by every settings object when it loads
// and written back by an object that changed it when it goes. Install registers
// the factory; the destructor of the scope restores the default.
#include <string>

namespace korvex::test {

class ScopedProjectSettings {
public:
    // The project's settings document; empty for a project without settings.
    explicit ScopedProjectSettings(const std::string& document = std::string());
    ~ScopedProjectSettings();
    ScopedProjectSettings(const ScopedProjectSettings&) = delete;
    ScopedProjectSettings& operator=(const ScopedProjectSettings&) = delete;

    // The document as the last settings object wrote it back.
    static std::string Document();
};

} // namespace korvex::test
