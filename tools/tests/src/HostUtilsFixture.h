#pragma once
// A host stand-in with an open project, the fake base add-on and the test
// add-on's function table, for the host utilities called directly: the project
// to set up and look at, worksheets to add, module data stored through the base
// add-on, and the error lines the library logged since the test began. The
// tools add-on's project settings are registered and its project counts as open,
// as after its Initialize and project events.
#include <string>
#include <vector>

#include "Api/KorvexModuleIds.h"
#include "Api/ProjectTypes.h"
#include "Binding/HostTable.h"
#include "Config/KXLogger.h"
#include "GS/Guid.h"
#include "ModuleState.h"
#include "ProjectSettings/ProjectSettingsAC.h"
#include "Runtime/FunctionTable.h"
#include "support/HostFixture.h"

namespace korvex::test {

class HostUtilsFixture : public HostFixture {
protected:
    void SetUp() override
    {
        StartHost(Addons());
        Host().NewProject();
        m_table = HostRuntime::BuildFunctionTable(Host().Find("KorvexTestAddon")->Token(), {});
        Binding::HostTable::Receive(m_table.data());
        ProjectSettingsImpl::RegisterFactory(&CreateProjectSettingsAC);
        ToolsModule::Module().projectOpen = true;
        CKXLogger::ReinitializeForTests();
    }
    void TearDown() override
    {
        ToolsModule::Module().projectOpen = false;
        ProjectSettingsImpl::RegisterFactory(nullptr);
        Binding::HostTable::Forget();
        HostFixture::TearDown();
    }
    virtual std::vector<std::string> Addons() const { return {"KorvexFakeBase", "KorvexTestAddon"}; }

    HostProject::Project& Project() { return Host().GetProject(); }
    HostProject::ProjectEnvironment& Environment() { return Project().Environment(); }

    Host::DatabaseInfo AddWorksheet(const std::string& name)
    {
        Host::DatabaseInfo info;
        info.type = Host::WorksheetDatabase;
        info.databaseId = GS::Guid::Generate().ToAPIGuid();
        const std::u16string units = GS::UniString::FromUtf8(name).Units();
        units.copy(info.name, units.size());
        Project().Worksheets().push_back({info});
        return info;
    }

    // Stores the text as the base add-on's module data, as any add-on would.
    void StoreModuleText(const std::string& name, const std::string& text)
    {
        EXPECT_EQ(Call(KorvexIds::Base, FourCharCode("KXC4"), 2, {{"operation", "set"}, {"modul", name}, {"data", text}}, {})
                      .code,
            NoError);
    }

    // What the library's console received since the test began, as UTF-8.
    static std::string Logged() { return GS::UniString::FromWide(CKXLogger::GetConsoleText()).ToUtf8(); }

    HostRuntime::FunctionTable m_table{};
};

} // namespace korvex::test
