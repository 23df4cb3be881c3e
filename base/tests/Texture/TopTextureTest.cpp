// The top texture of a follower mesh is re-cut to its parent: the master
// picture beside the texture is tiled and the window that the parent's turned
// position falls on replaces the texture; the material takes the parent's
// heading as its rotation.
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "Api/ErrorCodes.h"
#include "Formats/PNGImage.h"
#include "support/SyncFixture.h"
#include "support/TempDir.h"

using namespace korvex::test;

namespace {

constexpr int kSide = 4;

// A master picture whose every pixel is unique: red = x, green = y.
PNGImage::Image Master()
{
    PNGImage::Image image;
    image.width = image.height = kSide;
    image.channels = 4;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            image.pixels.insert(image.pixels.end(), {static_cast<unsigned char>(x), static_cast<unsigned char>(y), 0, 255});
    return image;
}

// The master tiled 2 × 2 and cut at (cx, cy).
PNGImage::Image CutAt(int cx, int cy)
{
    PNGImage::Image image = Master();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            image.pixels[(y * kSide + x) * 4] = static_cast<unsigned char>((x + cx) % kSide);
            image.pixels[(y * kSide + x) * 4 + 1] = static_cast<unsigned char>((y + cy) % kSide);
        }
    return image;
}

// A mesh that wears a textured material on its top.
struct Wearer {
    std::filesystem::path texture;
    Int16 material = 0;
    API_Guid mesh;
};

class TopTexture : public SyncFixture {
protected:
    // The parent: an object at (0.3, 0.2) turned by the heading.
    void AddParent(double heading)
    {
        API_Element object;
        object.object.position = {0.3, 0.2, 0.0};
        object.object.angle = heading;
        m_parent = Add(Host::ObjectElement, object);
    }

    // A mesh following the top texture of the parent (the test's parent when
    // none is given), its texture in a folder of its own with or without a
    // master beside it.
    Wearer AddWearer(const std::string& name, double sx, double sy, bool withMaster = true, UInt8 flags = 0,
        std::optional<API_Guid> parent = std::nullopt)
    {
        Wearer wearer;
        std::filesystem::create_directories(m_folder / name);
        wearer.texture = m_folder / name / "ground.png";
        PNGImage::Write(WidePath(wearer.texture), Master());
        if (withMaster)
            PNGImage::Write(WidePath(wearer.texture.string() + ".texture"), Master());
        API_Attribute material;
        const std::u16string path = wearer.texture.u16string();
        std::copy(path.begin(), path.end(), material.material.texturePath);
        material.material.textureSizeX = sx;
        material.material.textureSizeY = sy;
        material.material.textureFlags = flags;
        material.material.textureRotation = 7.0;
        wearer.material = m_builder.AddAttribute(Host::MaterialAttribute, name, material);
        API_Element mesh;
        mesh.mesh.topMaterial = wearer.material;
        wearer.mesh = Add(Host::MeshElement, mesh, 0, {{{0, 0}, {1, 0}, {1, 1}}});
        Follow(wearer.mesh, parent.value_or(m_parent), "<SyncTopTexture>1</SyncTopTexture>");
        return wearer;
    }

    PNGImage::Image Texture(const Wearer& wearer) { return PNGImage::Read(WidePath(wearer.texture)); }
    double Rotation(const Wearer& wearer)
    {
        return Model().FindAttribute(Host::MaterialAttribute, wearer.material)->record.material.textureRotation;
    }

    TempDir m_folder{"korvex-texture"};
    API_Guid m_parent;
};

} // namespace

TEST_F(TopTexture, ATurnedAndMovedParentCutsTheTiledMaster)
{
    AddParent(std::numbers::pi / 2);
    const Wearer wearer = AddWearer("turned", 2.0, 2.0);
    Open();
    // The position turned back by the heading is (0.2, -0.3): u = 0.8, v = 0.7, half a unit a pixel.
    EXPECT_EQ(SendOne(12, m_parent), NoError);
    EXPECT_EQ(Texture(wearer).pixels, CutAt(1, 1).pixels);
    EXPECT_NEAR(Rotation(wearer), -90.0, 1e-9);
    bool connected = false;
    for (const HostProject::Library& library : Model().Libraries())
        connected = connected ||
            (library.name.ToUtf8() == "Korvex_textures" && library.location == wearer.texture.parent_path().string());
    EXPECT_TRUE(connected) << "the texture's folder is connected as the textures library";
}

TEST_F(TopTexture, EachRecutConnectsTheTexturesFolderOnceAndThenReloadsIt)
{
    AddParent(std::numbers::pi / 2);
    const Wearer wearer = AddWearer("repeated", 2.0, 2.0);
    Open();
    EXPECT_EQ(SendOne(12, m_parent), NoError);
    const int reloads = Model().LibraryReloads();
    for (int recut = 1; recut < 3; ++recut)
        EXPECT_EQ(SendOne(12, m_parent), NoError) << recut;
    int connections = 0;
    for (const HostProject::Library& library : Model().Libraries())
        connections += library.location == wearer.texture.parent_path().string() ? 1 : 0;
    EXPECT_EQ(connections, 1) << "the folder is in the library list once";
    EXPECT_GE(Model().LibraryReloads(), reloads + 2) << "each later re-cut reloads the libraries";
}

TEST_F(TopTexture, SizesBelowOneUnitAndFractionalSizes)
{
    struct Case {
        const char* name;
        double sx;
        double sy;
        int cx;
        int cy;
        Wearer wearer;
    };
    // Heading 0, position (0.3, 0.2): u = (sx/2 - 0.3) mod sx, v = (sy/2 + 0.2) mod sy, sx/4 a pixel.
    Case cases[] = {
        {"below-one-unit", 0.5, 0.5, 3, 3, {}}, // u = 0.45, v = 0.45 at 0.125
        {"fractional", 1.5, 2.5, 1, 2, {}},     // u = 0.45 at 0.375, v = 1.45 at 0.625
        {"whole", 2.0, 2.0, 1, 2, {}},          // u = 0.7, v = 1.2 at 0.5: not whole units
    };
    AddParent(0.0);
    for (Case& c : cases)
        c.wearer = AddWearer(c.name, c.sx, c.sy);
    Open();
    EXPECT_EQ(SendOne(12, m_parent), NoError);
    for (const Case& c : cases) {
        EXPECT_EQ(Texture(c.wearer).pixels, CutAt(c.cx, c.cy).pixels) << c.name;
        EXPECT_EQ(Rotation(c.wearer), 0.0) << c.name;
    }
}

TEST_F(TopTexture, WithoutASizeOrAMasterOnlyTheRotationChanges)
{
    AddParent(0.5);
    const Wearer zero = AddWearer("zero", 0.0, 2.0);
    const Wearer negative = AddWearer("negative", 2.0, -1.0);
    const Wearer noMaster = AddWearer("no-master", 2.0, 2.0, false);
    Open();
    const std::vector<Wearer> wearers{zero, negative, noMaster};
    std::vector<std::string> before;
    for (const Wearer& wearer : wearers)
        before.push_back(ReadFile(wearer.texture));
    EXPECT_EQ(SendOne(Host::ElementEdited, m_parent), NoError);
    for (std::size_t i = 0; i < wearers.size(); ++i) {
        EXPECT_EQ(ReadFile(wearers[i].texture), before[i]) << i;
        EXPECT_NEAR(Rotation(wearers[i]), 0.5 * -57.29577951308232, 1e-12) << i;
    }
}

TEST_F(TopTexture, AMaterialWithItsFlagSetIsLeftAlone)
{
    AddParent(0.5);
    const Wearer flagged = AddWearer("flagged", 2.0, 2.0, true, 1);
    Open();
    const std::string before = ReadFile(flagged.texture);
    EXPECT_EQ(SendOne(12, m_parent), NoError);
    EXPECT_EQ(ReadFile(flagged.texture), before);
    EXPECT_EQ(Rotation(flagged), 7.0);
}

TEST_F(TopTexture, ADamagedMasterLeavesTheTextureWhole)
{
    AddParent(0.5);
    const Wearer damaged = AddWearer("damaged", 2.0, 2.0, false);
    WriteFile(damaged.texture.string() + ".texture", "\x89PNG not really");
    Open();
    const std::string before = ReadFile(damaged.texture);
    EXPECT_EQ(SendOne(12, m_parent), NoError);
    EXPECT_EQ(ReadFile(damaged.texture), before);
    EXPECT_NEAR(Rotation(damaged), 0.5 * -57.29577951308232, 1e-12);
}

TEST_F(TopTexture, AWallBringsTheWearersOfItsOpeningsAlong)
{
    // A wall along the y axis (heading 90°) holding a window; each wears a mesh.
    API_Element wall;
    wall.wall.begin = {0.0, 0.0};
    wall.wall.end = {0.0, 4.0};
    wall.wall.thickness = 0.3;
    wall.wall.height = 3.0;
    m_parent = Add(Host::WallElement, wall);
    const API_Guid window = m_builder.AddOpening(Host::WindowElement, m_parent, Host::OpeningData());
    const Wearer ofWall = AddWearer("wall", 2.0, 2.0);
    const Wearer ofWindow = AddWearer("window", 2.0, 2.0, true, 0, window);
    Open();
    for (Int32 code : {12, 13, 14, 15}) {
        for (const Wearer* wearer : {&ofWall, &ofWindow})
            Model().FindAttribute(Host::MaterialAttribute, wearer->material)->record.material.textureRotation = 7.0;
        EXPECT_EQ(SendOne(code, m_parent), NoError) << code;
        EXPECT_NEAR(Rotation(ofWall), -90.0, 1e-9) << code;
        EXPECT_NEAR(Rotation(ofWindow), -90.0, 1e-9) << code << ": the window takes its wall's heading";
    }
}
