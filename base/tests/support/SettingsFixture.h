#pragma once
// A host with KorvexBase.apx loaded (no action recorder: its actions run for
// real) and the project of a builder open; reaches the add-on's project settings
// and map layout through its test hooks, and its module data through the project.
#include <optional>
#include <string>

#include "Project/ProjectBuilder.h"
#include "support/BaseFixture.h"

namespace korvex::test {

class SettingsFixture : public HostFixture {
protected:
    void SetUp() override;

    // Opens the builder's project (open and libraries-loaded events).
    void Open(HostProject::ProjectBuilder& builder);
    HostProject::Project& Project() { return Host().GetProject(); }
    HostProject::ProjectEnvironment& Environment() { return Project().Environment(); }

    // One settings handle: sets the key to the value when one is given, answers the
    // key's value then ("!error" when the hook failed).
    std::string Setting(const std::string& key, const char* newValue = nullptr);
    // The base add-on's module data of that name, as stored.
    std::optional<HostProject::StoredData> ModuleData(const std::string& name);
    static void StoreModuleData(HostProject::Project& project, const std::string& name, const std::string& text,
        Int32 version = 1);

    struct Placement {
        double x = 0.0;
        double y = 0.0;
        double angle = 0.0;
        double fourth = 0.0;
    };
    GSErrCode ReadMapLayout(Placement& placement);
    GSErrCode WriteMapLayout(const Placement& placement);
};

} // namespace korvex::test
