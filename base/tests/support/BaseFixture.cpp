/*
 * Starts a host with both add-ons, opens a small project and gives tests short ways to call the
 * base add-on and read its logs. The host must run before the project opens, and the wall is built
 * first because the window needs its GUID.
 */
#include "support/BaseFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Project/ProjectBuilder.h"
#include "Wire/PackedBytes.h"

namespace korvex::test {

void BaseFixture::SetUp()
{
    StartHost({"KorvexBase", "KorvexTestAddon"});
    HostProject::ProjectBuilder builder;
    builder.AddLayer("Walls");
    m_wall = builder.AddWall(Host::WallData());
    m_window = builder.AddOpening(Host::WindowElement, m_wall, Host::OpeningData());
    Host().OpenProject(builder.Build());
    // The test add-on pings the base add-on while it initialises; each test
    // starts with the add-on unpinned to see what its own calls do.
    Host().Find("KorvexBase")->SetKeepInMemory(false);
}

ProbeAnswer BaseFixture::Base(const char* command, const Texts& texts, const Integers& integers, std::size_t buffer)
{
    return Call(kBaseId, FourCharCode(command), 2, texts, integers, buffer);
}

std::vector<std::string> BaseFixture::LogLinesWith(const std::string& text)
{
    std::vector<std::string> found;
    // The search covers every subfolder, and the environment variable must be set because its
    // value is used as the path unchecked.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::getenv("KORVEX_PROGRAMDATA"))) {
        if (entry.path().extension() != ".log")
            continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
    }
    return found;
}

std::vector<std::string> BaseFixture::LogLinesWithSince(const std::string& text, const std::vector<std::string>& before)
{
    std::vector<std::string> found = LogLinesWith(text);
    // Each earlier line cancels one equal line only, so a repeat still counts: with a line once in
    // before and twice in found, one stays.
    for (const std::string& line : before) {
        const auto earlier = std::find(found.begin(), found.end(), line);
        if (earlier != found.end())
            found.erase(earlier);
    }
    return found;
}

std::string BaseFixture::Packed(const API_Guid& guid)
{
    return KorvexBase::PackBytes(&guid, sizeof guid);
}

bool BaseFixture::Pinned() const
{
    return m_host->Find("KorvexBase")->KeepsInMemory();
}

} // namespace korvex::test
