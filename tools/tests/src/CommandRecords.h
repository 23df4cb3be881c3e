#pragma once
// What the add-on's commands reached outside the process, for the menu and
// palette tests: the runs of the bridge stand-in (its record file) and the pages
// handed to the desktop opener, a recording "xdg-open" first on PATH.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace korvex::test {

class CommandRecords {
public:
    CommandRecords();
    CommandRecords(const CommandRecords&) = delete;
    CommandRecords& operator=(const CommandRecords&) = delete;

    // The tool of every bridge launch ("launch <tool>") and the first line of
    // every event but "exit" sent to a running bridge ("open <line>"), in order.
    std::vector<std::string> BridgeTools() const;
    // The addresses handed to the opener, in order.
    std::vector<std::string> OpenedPages() const;

private:
    TempDir m_dir{"korvex-commands"};
    std::filesystem::path m_bridgeRecord;
    std::filesystem::path m_pagesRecord;
    std::optional<ScopedEnvironment> m_bridgeVariable;
    std::optional<ScopedEnvironment> m_bridgeScript;
    std::optional<ScopedEnvironment> m_pagesVariable;
    std::optional<ScopedEnvironment> m_path;
};

} // namespace korvex::test
