#pragma once
// The exports run as the host runs the menus: the tools add-on's object started
// in a host stand-in with the fake base add-on, a sample project of the building
// shell (walls of each structure, a slab, a beam, a column, composites and
// building materials with catalogue data), a localisation database with the
// exports' texts, a configuration file of the test's own, and the records of
// the bridge stand-in and the desktop opener.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Addon.h"
#include "src/HostUtilsFixture.h"
#include "src/CommandRecords.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"

namespace korvex::test {

// The sample's attribute indices.
struct SampleIndices {
    Int16 concrete = 0, insulation = 0, brick = 0, plaster = 0;
    Int16 wallComposite = 0, slabComposite = 0;
};

class ExportFixture : public HostUtilsFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the configuration file's extra lines (after the logging lines).
    void Configure(const std::string& lines);
    // Builds and opens the sample project: walls (basic, composite, profile), a
    // slab, a beam and a column, the cut planes given.
    void OpenSample();
    // Plants (or removes) the program "Thermiq" in the registry stand-in.
    void InstallThermiq(bool installed);
    static GSErrCode Menu(Int16 menuResId);

    std::vector<std::string> Reports() const;
    static std::string ReadBytes(const std::filesystem::path& file);

    TempDir m_dir{"korvex-exports"};
    std::optional<ScopedConfigFile> m_config;
    CommandRecords m_records;
    std::unique_ptr<Addon> m_addon;
    SampleIndices m_sample;
};

} // namespace korvex::test
