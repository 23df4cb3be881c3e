#pragma once
// The tools add-on loaded from a folder of the test's own, with links to the built
// add-on and to the bridge stand-in beside it, where the test puts the
// localisation database the add-on reads. A library copy still loaded from an
// earlier add-on (one whose unloading failed) keeps the localisation it read
// then: the fixture points it at the test's folder before the add-on loads, as a
// first load would.
#include <filesystem>
#include <string>
#include <vector>

#include "support/HostFixture.h"
#include "support/LocalizationTestDb.h"
#include "support/LoopbackHttp.h"

namespace korvex::test {

class LocalizedToolsFixture : public HostFixture {
protected:
    static constexpr const char* Tools = "KorvexTools";

    LocalizedToolsFixture();
    ~LocalizedToolsFixture() override;
    void SetUp() override;

    // Writes the database into the folder, then loads and initialises the fake
    // base add-on (which the menus' commands expect) and the add-on from there.
    void StartFromFolder(const std::vector<TestLanguage>& languages, const std::vector<TestString>& strings);
    // The add-on's menu of that resource; throws when it has none.
    const HostRuntime::Menu& MenuOf(Int16 menuResId);

    // Where the bridge stand-in writes its record, when the test names this file
    // in KORVEX_BRIDGE_STANDIN_RECORD before the bridge starts.
    std::filesystem::path BridgeRecordFile() const { return m_folder / "bridge.record"; }
    // What the bridge stand-in recorded: its launch arguments and the commands it got.
    std::string BridgeRecord() const;
    // The value of the bridge's launch argument key=[value]; empty before the launch.
    std::string LaunchArgument(const std::string& key) const;
    // The access token the bridge was handed (in its environment); empty before the launch.
    std::string LaunchToken() const;

    // The add-on's web API as the bridge reaches it.
    struct WebAccess {
        int port = 0;
        std::string token;
    };
    // Opens the web tool of the first menu, which starts the bridge, and waits
    // (pumping the host loop) for the port and access token it was given; a
    // port of 0 when the bridge did not start.
    WebAccess OpenWebTool();
    // A POST of the body to the web API's route with the access token, on a
    // connection of its own, the host loop served meanwhile; `headers` are whole
    // header lines to add.
    HttpResponse PostToWebTool(const WebAccess& access, const std::string& route, const std::string& body,
        const std::string& headers = "", int timeoutMs = kResponseBoundMs);
    // A GET of the route (with its query) in the same way.
    HttpResponse GetFromWebTool(const WebAccess& access, const std::string& route, int timeoutMs = kResponseBoundMs);

    std::filesystem::path m_folder;

private:
    // When an earlier test left the common library loaded: its localisation is
    // read again, from the test's folder, at its next use.
    void ForgetEarlierLocalisation();
};

} // namespace korvex::test
