/*
 * Redirects what the commands launch into two text files in a temporary directory and reads those
 * files back as lists. The constructor sets four environment variables, so it must run before the
 * command under test starts a child process. The readers open the files anew on each call, so they
 * see what has been written up to then.
 */
#include "CommandRecords.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korvex::test {

namespace {

// A file that does not exist yet gives an empty list, since the first getline on the unopened
// stream fails.
std::vector<std::string> Lines(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The value of the bridge argument "tool=[value]".
std::string ToolOf(const std::string& argument)
{
    // The 6 is the length of "tool=[". The caller checks for that marker first, as a failed find
    // would wrap around to 5. Searching the closing bracket from the end keeps any ']' inside the
    // value.
    const std::size_t begin = argument.find("tool=[") + 6;
    return argument.substr(begin, argument.rfind(']') - begin);
}

} // namespace

CommandRecords::CommandRecords()
    : m_bridgeRecord(m_dir / "bridge.record"), m_pagesRecord(m_dir / "pages.record")
{
    std::filesystem::create_directory(m_dir / "bin");
    const std::filesystem::path opener = m_dir / "bin" / "xdg-open";
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before it can be run.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$KORVEX_OPENED_PAGES\"\n";
    chmod(opener.c_str(), 0700);
    m_bridgeVariable.emplace("KORVEX_BRIDGE_STANDIN_RECORD", m_bridgeRecord.string());
    m_bridgeScript.emplace("KORVEX_BRIDGE_STANDIN", std::string());
    m_pagesVariable.emplace("KORVEX_OPENED_PAGES", m_pagesRecord.string());
    const char* path = std::getenv("PATH");
    // The directory goes in front, so this xdg-open is found before an installed one; the rest of
    // PATH stays for the shell and other tools.
    m_path.emplace("PATH", (m_dir / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
}

std::vector<std::string> CommandRecords::BridgeTools() const
{
    std::vector<std::string> tools;
    for (const std::string& line : Lines(m_bridgeRecord)) {
        std::istringstream fields(line);
        std::string pid;
        std::string kind;
        fields >> pid >> kind;
        if (kind == "arg" && line.find(" arg tool=[") != std::string::npos)
            tools.push_back("launch " + ToolOf(line));
        else if (kind == "event" && line.find("event=exit") == std::string::npos)
            tools.push_back("open " + line.substr(line.find("event ") + 6));
    }
    return tools;
}

std::vector<std::string> CommandRecords::OpenedPages() const
{
    return Lines(m_pagesRecord);
}

} // namespace korvex::test
