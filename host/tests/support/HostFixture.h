#pragma once
// A fixture for tests that run a host: it starts one with the named add-ons of the
// build, calls the test add-on's probes, and at the end fails the test on any
// host-thread violation, dialog-script failure or unexpected dialog, and on
// scripted answers nobody asked for. Then it forgets what the host and the test
// left in the process (the main thread, the dialog scripts and file-dialog
// choices, the records of the host's user-interface and utility services), so
// that the next test in the same process starts as in a fresh one.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/AddonHost.h"

namespace korvex::test {

// The add-on of the build by its name (the fake base add-on lives in a folder of
// its own, which korvex-host does not load).
std::filesystem::path AddonFile(const std::string& name);

struct ProbeAnswer {
    GSErrCode code = 0;
    std::string text;
};

class HostFixture : public testing::Test {
protected:
    HostFixture();
    void TearDown() override;

    // Loads the add-ons in order and initialises them.
    HostRuntime::AddonHost& StartHost(const std::vector<std::string>& addons, HostRuntime::HostOptions options = {});
    HostRuntime::AddonHost& Host() { return *m_host; }

    // Calls the test add-on's command with the probe and its text and integer entries.
    ProbeAnswer Probe(const std::string& probe, const std::vector<std::pair<std::string, std::string>>& texts = {},
        const std::vector<std::pair<std::string, Int32>>& integers = {});
    // Calls a command as the host with these entries; the text answer when the code is a length.
    ProbeAnswer Call(const Host::ModuleId& target, GSType command, Int32 version,
        const std::vector<std::pair<std::string, std::string>>& texts,
        const std::vector<std::pair<std::string, Int32>>& integers, std::size_t bufferSize = 0x10000);

    // The debug-output lines that start with the prefix.
    std::vector<std::string> DebugLines(const std::string& prefix) const;

    std::unique_ptr<HostRuntime::AddonHost> m_host;
};

} // namespace korvex::test
