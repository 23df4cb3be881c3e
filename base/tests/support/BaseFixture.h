#pragma once
// A host with KorvexBase.apx and the test add-on loaded and a project with a
// wall and a window open; calls the base add-on's commands as the host would.
#include <string>
#include <utility>
#include <vector>

#include "Api/CommandTypes.h"
#include "support/HostFixture.h"

namespace korvex::test {

inline const Host::ModuleId kBaseId{1263489624, 2};

class BaseFixture : public HostFixture {
protected:
    void SetUp() override;

    using Texts = std::vector<std::pair<std::string, std::string>>;
    using Integers = std::vector<std::pair<std::string, Int32>>;
    ProbeAnswer Base(const char* command, const Texts& texts, const Integers& integers = {},
        std::size_t buffer = 0x10000);
    // The GUID's 16 bytes packed into a text entry.
    static std::string Packed(const API_Guid& guid);
    bool Pinned() const;
    // The log lines of every log file of the data root that contain the text.
    static std::vector<std::string> LogLinesWith(const std::string& text);
    // Those of them that `before` (an earlier answer) did not hold: the lines
    // logged since, as the log files hold the lines of earlier tests too.
    static std::vector<std::string> LogLinesWithSince(const std::string& text, const std::vector<std::string>& before);

    API_Guid m_wall;
    API_Guid m_window;
};

} // namespace korvex::test
