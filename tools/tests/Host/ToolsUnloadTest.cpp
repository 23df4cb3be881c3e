// The add-ons loaded, run and unloaded again and again in one process, as a host
// that unloads its add-ons does: after each unload nothing of them is left in the
// process (their files and their common library copies are unmapped), which
// holds only when no thread of theirs still runs and no thread-local object of
// theirs waits for its destructor on one of the host's threads.
#include <gtest/gtest.h>

#include <link.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LocalizedToolsFixture.h"
#include "support/LoopbackHttp.h"
#include "support/ScopedEnvironment.h"

namespace korvex::test {
namespace {

// The host's own libraries stay; these come and go with the add-ons.
const char* const kAddonFiles[] = {"KorvexTools.apx", "KorvexBase.apx", "libKorvex_Common.so",
    "libKorvex_Common_Base.so"};
constexpr int kCycles = 50;

int CollectObject(dl_phdr_info* info, size_t, void* names)
{
    if (info->dlpi_name != nullptr)
        static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
    return 0;
}

// The add-on files and library copies mapped into the process now.
std::vector<std::string> LoadedAddonObjects()
{
    std::vector<std::string> objects;
    dl_iterate_phdr(CollectObject, &objects);
    std::vector<std::string> found;
    for (const std::string& object : objects)
        for (const char* file : kAddonFiles)
            if (object.ends_with(std::string("/") + file))
                found.push_back(file);
    return found;
}

class ToolsUnload : public LocalizedToolsFixture {};

TEST_F(ToolsUnload, FiftyCyclesOfLoadingServingAndUnloadingLeaveNothingBehind)
{
    ASSERT_EQ(LoadedAddonObjects(), std::vector<std::string>());
    const ScopedEnvironment record("KORVEX_BRIDGE_STANDIN_RECORD", BridgeRecordFile().string());
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        std::filesystem::remove(BridgeRecordFile());
        StartHost({"KorvexBase", "KorvexTools"});
        Host().NewProject();
        ASSERT_EQ(LoadedAddonObjects().size(), 4u);
        // The bridge is launched, the web API's workers serve a preflight, and a
        // request the main thread answers with JSON.
        const WebAccess access = OpenWebTool();
        ASSERT_NE(access.port, 0) << BridgeRecord();
        EXPECT_EQ(Exchange(access.port, "OPTIONS /selection HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                      .status,
            200);
        const HttpResponse selection = GetFromWebTool(access, "selection");
        EXPECT_EQ(selection.status, 200) << selection.head;
        EXPECT_EQ(selection.Header("Content-Type"), "application/json");
        Host().CloseProject();
        Host().Shutdown();
        m_host.reset();
        ASSERT_EQ(LoadedAddonObjects(), std::vector<std::string>()) << "still mapped after the unload";
        ASSERT_EQ(ListeningPortsOfThisProcess(), std::vector<int>()) << "a server of the add-on still listens";
    }
}

} // namespace
} // namespace korvex::test
