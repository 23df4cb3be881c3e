// The plug-ins of the loaded KorvexTools.apx: as the add-on starts, its plug-in
// manager checks the libraries of the machine's plug-in folder. One whose
// PluginVersion faults, and one whose PluginVersion never returns, are left out;
// the host lives on, and the web API lists the good one beside them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "LocalizedToolsFixture.h"
#include "support/ScopedEnvironment.h"

using namespace korvex::test;

namespace {

namespace fs = std::filesystem;

// The checks run on the manager's update thread, one after another; a check
// that hangs is ended after ten seconds. The listing waits for the update run.
constexpr int kListingBoundMs = 120000;

class ToolsPlugins : public LocalizedToolsFixture {
protected:
    void SetUp() override
    {
        LocalizedToolsFixture::SetUp();
        m_plugins = fs::path(std::getenv("KORVEX_PROGRAMDATA")) / "Korvex" / "Plugin";
        fs::create_directories(m_plugins);
        chmod(m_plugins.c_str(), 0700);
    }
    void TearDown() override
    {
        LocalizedToolsFixture::TearDown();
        std::error_code ignored;
        fs::remove_all(m_plugins, ignored);
    }

    void Place(const char* fixture, const std::string& name)
    {
        const fs::path file = m_plugins / ("Plugin_" + name + ".dll");
        fs::copy_file(fixture, file, fs::copy_options::overwrite_existing);
        chmod(file.c_str(), 0644);
    }

    // The add-on's plug-in list once it names the plug-in (the first update run
    // may not have begun when the add-on answers first); null when it never does.
    Json::Value ListingOnceItNames(const WebAccess& access, const std::string& name)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kListingBoundMs);
        while (std::chrono::steady_clock::now() < deadline) {
            const HttpResponse answer = GetFromWebTool(access, "plugin/plugin", kListingBoundMs);
            Json::Value listing;
            if (answer.status == 200 && Json::Reader().parse(answer.body, listing) && listing.isMember(name))
                return listing;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Json::Value();
    }

    fs::path m_plugins;
};

} // namespace

TEST_F(ToolsPlugins, LibrariesThatFaultOrHangAtTheStartAreLeftOutAndTheHostLivesOn)
{
    Place(KORVEX_TEST_PLUGIN_VERSION_FAULTS, "Faulting");
    Place(KORVEX_TEST_PLUGIN_VERSION_HANGS, "Hanging");
    Place(KORVEX_TEST_PLUGIN_V120, "Good");
    const ScopedEnvironment record("KORVEX_BRIDGE_STANDIN_RECORD", BridgeRecordFile().string());
    StartFromFolder({{1, "en-GB", "en", "English", 9, "en"}}, {});
    Host().NewProject();
    const WebAccess access = OpenWebTool();
    ASSERT_NE(access.port, 0) << BridgeRecord();

    const Json::Value listing = ListingOnceItNames(access, "Good");
    EXPECT_EQ(listing.getMemberNames(), std::vector<std::string>{"Good"}) << listing.toStyledString();
    EXPECT_EQ(listing["Good"]["product_version"]["minor"].asInt(), 2);
    EXPECT_EQ(GetFromWebTool(access, "plugin/Faulting").status, 404);
    EXPECT_EQ(GetFromWebTool(access, "plugin/Good").status, 200) << "and the add-on serves on";
}
