// The texture of a terrain mesh (files moved and copied into the textures folder,
// the surface material on the mesh's top, the textures library connected on every
// import) and the user data that ties the mesh to its texture and place, sent to
// the base add-on with 'KXC1' only when there is something to tie.
#include <cmath>
#include <cstdlib>

#include "Api/KorvexModuleIds.h"
#include "GS/Guid.h"
#include "MeshFixture.h"
#include "UserData/ElementSynchronisationInfo.h"
#include "UserData/KorvexUserData.h"
#include "UserData/TerrainPosition.h"

using namespace korvex::test;

namespace {

// Creates textured, based or placed terrain meshes and reads back what reached the disk, the
// project and the base add-on. The helpers write a small image package and a two-point terrain;
// Create from the mesh fixture then moves and copies the files, makes the material, connects the
// library and stores the user data on the element. Texture() has to run before each new textured
// import, since an import moves the cut out of the package. Trouble with the library list or the
// store is expected as a report or log line, while Create still answers NoError.
class MeshTextureTest : public MeshTest {
protected:
    // "ortho.png" with its cut ".png.mesh" and, when asked, its master ".png.texture".
    TTextureImageInfo Texture(bool withMaster = true)
    {
        std::filesystem::create_directories(m_dir / "package");
        WriteFile(m_dir / "package" / "ortho.png", "image");
        WriteFile(m_dir / "package" / "ortho.png.mesh", "cut");
        // The cut alone is enough for a material; the library connection and the tie to the
        // texture also need the master.
        if (withMaster)
            WriteFile(m_dir / "package" / "ortho.png.texture", "master");
        TTextureImageInfo record;
        record.path = WidePath(m_dir / "package" / "ortho.png");
        return record;
    }
    // A 30 by 20 outline with its first edge along y (the box outline of the points).
    GeoMesh& Terrain(GeoMesh& mesh) { return Loaded(mesh, "0,0,2\n30,20,3\n"); }
    const HostProject::ProjectAttribute* Material(const char* name)
    {
        // Index 0 means that no material has this name, which the caller sees as nullptr.
        const Int16 index = Project().FindAttributeByName(Host::MaterialAttribute, GS::UniString::FromUtf8(name));
        return index == 0 ? nullptr : Project().FindAttribute(Host::MaterialAttribute, index);
    }
    // The user data the base add-on keeps on the mesh, read as a document.
    bool StoredData(const HostProject::ProjectElement& mesh, KorvexUserData& document)
    {
        // User data is kept per module, so the lookup uses the base add-on's id; an absent entry
        // means nothing was sent for this mesh.
        const auto stored = mesh.userData.find(KorvexIds::Base);
        if (stored == mesh.userData.end())
            return false;
        // An entry without bytes is read as an empty string, and 0 is the reader's answer for
        // success.
        return document.ReadFromMemory(stored->second.bytes.value_or("").c_str()) == 0;
    }
    std::vector<HostProject::Library> TextureLibraries()
    {
        std::vector<HostProject::Library> found;
        // Libraries of the same name are all collected, because repeated imports are expected to
        // add further entries.
        for (const HostProject::Library& library : Project().Libraries())
            if (library.name == GS::UniString::FromUtf8("Korvex_textures"))
                found.push_back(library);
        return found;
    }
};

TEST_F(MeshTextureTest, TheTextureFilesGoToTheTexturesFolderAndTheMaterialOnTop)
{
    const TTextureImageInfo texture = Texture();
    GeoMesh mesh;
    ASSERT_EQ(Create(Terrain(mesh), &texture), NoError);
    EXPECT_EQ(ReadFile(m_dir / "textures" / "ortho_mesh.png"), "cut");
    EXPECT_EQ(ReadFile(m_dir / "textures" / "ortho_mesh.png.texture"), "master");
    // The cut is renamed inside the package to ortho_mesh.png and then copied, so the new name
    // exists in both folders and ortho.png.mesh is gone.
    EXPECT_TRUE(std::filesystem::exists(m_dir / "package" / "ortho_mesh.png"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "package" / "ortho.png.mesh"));
    const HostProject::ProjectAttribute* material = Material("ortho_mesh.png");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->record.material.textureStatus, 4098);
    EXPECT_EQ(material->record.material.diffuseReflection, 80);
    // The texture is stretched over the terrain's extent, 30 by 20 from the points (0,0) and
    // (30,20), although the outline's first edge runs along y.
    EXPECT_EQ(material->record.material.textureSizeX, 30.0);
    EXPECT_EQ(material->record.material.textureSizeY, 20.0);
    ASSERT_EQ(Meshes().size(), 1u);
    EXPECT_EQ(Meshes()[0]->record.mesh.topMaterial, material->record.header.index);
}

TEST_F(MeshTextureTest, EveryImportConnectsTheTexturesFolderAgain)
{
    GeoMesh mesh;
    Terrain(mesh);
    for (int import = 1; import <= 2; ++import) {
        // The files are written anew in each round because the previous import moved the cut away.
        const TTextureImageInfo texture = Texture();
        ASSERT_EQ(Create(mesh, &texture), NoError);
        const std::vector<HostProject::Library> libraries = TextureLibraries();
        // The count follows the import number: a second import adds another entry for the same
        // folder instead of reusing the first.
        ASSERT_EQ(libraries.size(), static_cast<std::size_t>(import));
        EXPECT_EQ(libraries.back().location, (m_dir / "textures").string());
    }
    EXPECT_THAT(DebugLines("OK lib is connected."), testing::SizeIs(2));
    EXPECT_EQ(Project().LibraryReloads(), 0);
}

TEST_F(MeshTextureTest, AnUnreadableLibraryListIsReportedAndTheMeshStays)
{
    // The list of libraries cannot be read now, so nothing may be connected, but the mesh and its
    // NoError must not depend on that.
    Project().Environment().failingCalls.insert("GLIB");
    const TTextureImageInfo texture = Texture();
    GeoMesh mesh;
    ASSERT_EQ(Create(Terrain(mesh), &texture), NoError);
    EXPECT_EQ(Meshes().size(), 1u);
    EXPECT_TRUE(TextureLibraries().empty());
    ASSERT_EQ(Host().Record().Reports().size(), 1u);
    EXPECT_EQ(Host().Record().Reports()[0].text, "Error in APIEnv_GetLibrariesID");

    // Assigning replaces the whole set, so reading the list works again and just the connecting
    // step fails, which gives a different message.
    Project().Environment().failingCalls = {"SLIB"};
    const TTextureImageInfo again = Texture();
    ASSERT_EQ(Create(mesh, &again), NoError);
    // Reports add up over both imports, so the new one stands at index 1.
    ASSERT_EQ(Host().Record().Reports().size(), 2u);
    EXPECT_EQ(Host().Record().Reports()[1].text, "Cannot connect libraries.");
}

TEST_F(MeshTextureTest, AnImagePathWithoutAStemGivesAMeshWithoutTexture)
{
    Texture();
    // Neither an empty path nor a bare "png" has a name in front of an extension from which the
    // file names could be built.
    for (const std::wstring& path : {std::wstring(), std::wstring(L"png")}) {
        TTextureImageInfo texture;
        texture.path = path;
        GeoMesh mesh;
        ASSERT_EQ(Create(Terrain(mesh), &texture), NoError);
        EXPECT_EQ(Meshes().back()->record.mesh.topMaterial, 0);
    }
    EXPECT_EQ(Project().AttributeCount(Host::MaterialAttribute), 0);
    // The folder must not even be created, since the path is turned down before a file is copied.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "textures"));
    EXPECT_THAT(LogLines("names no image"), testing::SizeIs(2));
    EXPECT_THAT(DebugLines("FakeBase KXC1"), testing::IsEmpty());
}

TEST_F(MeshTextureTest, ACopiedTextureTiesTheMeshToItsTexture)
{
    const TTextureImageInfo texture = Texture();
    GeoMesh mesh;
    ASSERT_EQ(Create(Terrain(mesh), &texture), NoError);
    ASSERT_EQ(Meshes().size(), 1u);
    const HostProject::ProjectElement& made = *Meshes()[0];
    KorvexUserData document;
    ASSERT_TRUE(StoredData(made, document));
    const std::string id = GS::Guid(made.Guid()).ToString();
    // The entry is looked up by the mesh's own id, and its parent is that same id. The heading is
    // the negative of the first edge's direction: from (0,0) to (0,20) is a quarter turn, stored
    // as -π/2.
    const ElementSynchronisationInfo synchronisation = document.GetElementSynchronisation(id);
    EXPECT_EQ(std::string(static_cast<const char*>(synchronisation.parent)), id);
    // The first edge runs along y: the box is turned a quarter.
    EXPECT_NEAR(synchronisation.headingOffset, -M_PI / 2, 1e-12);
    EXPECT_TRUE(synchronisation.syncTopTexture);
    // No base was set on this mesh, so the texture tie is stored without a terrain position.
    EXPECT_FALSE(document.HasData("TerrainPosition"));
    EXPECT_THAT(DebugLines("FakeBase KXC1 answered 0"), testing::SizeIs(1));
}

TEST_F(MeshTextureTest, ARetriedMeshKeepsTheTextureTheFirstAttemptMoved)
{
    // The first attempt is irregular and gives no piece; the retry from the sorted file is made.
    Project().Drawing().forcedIrregular = 1;
    // One attempt is scripted, with an empty list of pieces, so the retry is not affected and
    // builds the mesh normally.
    Project().Drawing().scriptedPieces = {{}};
    const TTextureImageInfo texture = Texture();
    GeoMesh mesh;
    ASSERT_EQ(Create(Terrain(mesh), &texture), NoError);
    ASSERT_EQ(Meshes().size(), 1u);
    KorvexUserData document;
    ASSERT_TRUE(StoredData(*Meshes()[0], document));
    // When the retry runs, the cut has already left the package; the flag can be set just because
    // the first attempt's result is carried over.
    EXPECT_TRUE(document.GetElementSynchronisation(GS::Guid(Meshes()[0]->Guid()).ToString()).syncTopTexture);
    // Two attempts still make one import, so the folder is connected once.
    EXPECT_EQ(TextureLibraries().size(), 1u);
    const HostProject::ProjectAttribute* material = Material("ortho_mesh.png");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(Meshes()[0]->record.mesh.topMaterial, material->record.header.index);
    EXPECT_EQ(Project().AttributeCount(Host::MaterialAttribute), 1) << "the material was made once";
}

TEST_F(MeshTextureTest, WithoutMasterNothingIsTiedButTheMaterialIsMade)
{
    const TTextureImageInfo texture = Texture(false);
    GeoMesh mesh;
    ASSERT_EQ(Create(Terrain(mesh), &texture), NoError);
    EXPECT_NE(Material("ortho_mesh.png"), nullptr);
    // The material needs just the cut, but without a copied master there is no reason to connect
    // the folder or send user data.
    EXPECT_TRUE(TextureLibraries().empty());
    EXPECT_THAT(DebugLines("FakeBase KXC1"), testing::IsEmpty());
}

TEST_F(MeshTextureTest, ABaseOffsetAloneStoresTheTerrainPosition)
{
    GeoMesh mesh;
    // No texture is passed, so the base offset alone has to cause the store. The four values are
    // exact in binary, which lets the checks below compare with plain equality.
    Terrain(mesh).SetBase(1000.5, -200.25, 3.0, 0.5);
    ASSERT_EQ(Create(mesh), NoError);
    KorvexUserData document;
    ASSERT_TRUE(StoredData(*Meshes()[0], document));
    ASSERT_TRUE(document.HasData("TerrainPosition"));
    const TerrainPosition position(document.GetData("TerrainPosition"));
    EXPECT_EQ(position.offsetX, 1000.5);
    EXPECT_EQ(position.offsetY, -200.25);
    EXPECT_EQ(position.offsetZ, 3.0);
    EXPECT_EQ(position.rotationZ, 0.5);
    EXPECT_FALSE(document.HasElementSynchronisation());
}

TEST_F(MeshTextureTest, APlacedMeshIsSentEvenWithNothingToTieAndAnUntiedOneIsNot)
{
    GeoMesh mesh;
    // No texture, base or placement: nothing is sent, so the single line counted below must come
    // from the second mesh.
    ASSERT_EQ(Create(Terrain(mesh)), NoError);
    EXPECT_THAT(DebugLines("FakeBase KXC1"), testing::IsEmpty());
    // The matrix part is the identity and the mesh is merely shifted by 5 along x, which already
    // counts as placed.
    ASSERT_EQ(Create(mesh, nullptr, TACTransformation{1, 0, 0, 1, 5, 0}), NoError);
    EXPECT_THAT(DebugLines("FakeBase KXC1 answered 0"), testing::SizeIs(1));
}

TEST_F(MeshTextureTest, ARefusedStoreIsLoggedAndTheMeshStays)
{
    // Makes the fake base answer 7, the number that the log line has to repeat.
    setenv("KORVEX_FAKE_BASE", "error:7", 1);
    GeoMesh mesh;
    // The base gives the mesh something to store; without it no request would go out and the
    // refusal could not occur.
    Terrain(mesh).SetBase(1, 2, 0, 0);
    ASSERT_EQ(Create(mesh), NoError);
    ASSERT_EQ(Meshes().size(), 1u);
    const std::string id = GS::Guid(Meshes()[0]->Guid()).ToString();
    EXPECT_THAT(LogLines("the user data of mesh " + id + " was not stored: 7"), testing::SizeIs(1));
}

} // namespace
