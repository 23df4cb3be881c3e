#pragma once
// Terrain meshes made by the document creator in a host stand-in with the fake
// base add-on (which keeps element user data), the tools add-on's project
// settings (so the project offset is the host's) and a temporary folder for
// point files, textures and the textures library.
#include <string>

#include "DocumentCreatorFixture.h"
#include "Drawing/TTextureImageInfo.h"
#include "Ifc/GeoMesh.h"
#include "ModuleState.h"
#include "ProjectSettings/ProjectSettingsAC.h"
#include "UserData/ProjectSettingsImpl.h"
#include "support/TempDir.h"

namespace korvex::test {

class MeshTest : public DocumentCreatorTest {
protected:
    void SetUp() override
    {
        StartHost({"KorvexFakeBase", "KorvexTestAddon"});
        HostProject::Project project = BuildProject();
        API_Element defaults{};
        defaults.mesh.skirtLevel = kDefaultSkirtLevel;
        project.Catalogue().elementDefaults[Host::MeshElement] = defaults;
        Host().OpenProject(std::move(project));
        m_table = HostRuntime::BuildFunctionTable(Host().Find("KorvexTestAddon")->Token(), {});
        Binding::HostTable::Receive(m_table.data());
        Host().Record().Clear();
        ProjectSettingsImpl::RegisterFactory(&CreateProjectSettingsAC);
        ToolsModule::Module().projectOpen = true;
    }
    void TearDown() override
    {
        ToolsModule::Module().projectOpen = false;
        ProjectSettingsImpl::RegisterFactory(nullptr);
        DocumentCreatorTest::TearDown();
    }

    static constexpr double kDefaultSkirtLevel = 2.5;

    // The point file with these lines, loaded (unsorted).
    GeoMesh& Loaded(GeoMesh& mesh, const std::string& lines)
    {
        WriteFile(m_dir / "points.txt", lines);
        EXPECT_EQ(mesh.LoadFromFile(WidePath(m_dir / "points.txt"), false), GeoMesh::kLoaded);
        return mesh;
    }
    int Create(GeoMesh& mesh, const TTextureImageInfo* texture = nullptr, const TACTransformation& placed = {})
    {
        CKXDummyProgressListener listener;
        return m_creator.CreateMesh(mesh, texture, TexturesFolder(), listener, placed);
    }
    std::wstring TexturesFolder() const { return WidePath(m_dir / "textures"); }
    std::vector<const HostProject::ProjectElement*> Meshes() { return Elements(Host::MeshElement); }
    std::vector<std::string> UndoSteps() { return Host().Undo().StepNames(); }

    TempDir m_dir{"korvex-mesh"};
};

} // namespace korvex::test
