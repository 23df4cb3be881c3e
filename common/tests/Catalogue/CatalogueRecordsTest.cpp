/*
 * Pins down the default values of the catalogue records, what their copies share, and the JSON
 * written for a surface material. The defaults sit in a table of named checks that one loop runs.
 * The copy tests show that a composite's layers and anchors are separate in each copy, while
 * copies of a profile share one image through a shared pointer. The JSON tests start from a filled
 * or a default material, change single fields and call ToJson, which adds to or overwrites members
 * of the value it is given.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

#include <json/value.h>

#include "Catalogue/BuildingMaterialStruct.h"
#include "Catalogue/BuildingMaterialStructDefinition.h"
#include "Catalogue/CompositeStruct.h"
#include "Catalogue/CompositeStructDefinition.h"
#include "Catalogue/CompositeStructWrapper.h"
#include "Catalogue/FillStruct.h"
#include "Catalogue/FreeAttributeValue.h"
#include "Catalogue/MaterialStruct.h"
#include "Catalogue/ProfileStruct.h"
#include "Catalogue/SymbolFillArc.h"
#include "Catalogue/SymbolFillLine.h"
#include "Drawing/CACLine.h"
#include "support/GoldenJson.h"

namespace {

using korvex::test::MatchesGolden;

// Exact comparison with 0 is enough, because the helper is used on stored defaults and not on
// calculated colours.
bool IsBlack(const ColorRGB& color)
{
    return color.red == 0 && color.green == 0 && color.blue == 0;
}

bool IsOrigin(const Point2D& point)
{
    return point.x == 0 && point.y == 0;
}

// Each row checks every member of one record after default construction.
TEST(CatalogueRecords, Defaults)
{
    // The name serves only the failure message. std::function gives the lambdas, each of which has
    // a type of its own, one common type for the array. A member added to a record needs a
    // condition in its row, or its default goes unchecked.
    const struct {
        const char* record;
        std::function<bool()> defaults;
    } records[] = {
        {"BuildingMaterialStruct",
            [] {
                // Declaring the object const without an initializer also guards the record: if it
                // has no constructor of its own, a plain member without a default value stops the
                // compilation. Not every default is zero here: index, id, cutFillPenLineType and
                // collisionDetection start at 1, and the line thickness at 0.25.
                const BuildingMaterialStruct m;
                return m.freeAttributes.empty() && m.propertySetsXml.empty() && m.name == "BuildMaterial" &&
                    m.category.empty() && m.description.empty() && m.manufacturer.empty() && m.index == 1 &&
                    m.replaceId == 0 && m.flags == 0 && m.id == 1 && m.korvexId.empty() && m.version.empty() &&
                    m.connPriority == 0 && m.cutFillPen == 0 && m.cutFillPenLineType == 1 &&
                    m.cutFillPenLineThickness == 0.25 && IsBlack(m.cutFillPenColor) && m.cutFill == 0 &&
                    m.cutFillBackgroundPen == 0 && m.cutMaterial == 0 && m.cutFillOrientation.empty() &&
                    m.thermalConductivity == 0 && m.density == 0 && m.heatCapacity == 0 && m.embodiedEnergy == 0 &&
                    m.embodiedCarbon == 0 && m.showUncutLines == 0 && m.collisionDetection == 1 &&
                    m.allplanCutFillType == 0 && m.allplanCutFillPattern == 0 && m.allplanCutFillStyle == 0 &&
                    !m.stored;
            }},
        {"MaterialStruct",
            [] {
                const MaterialStruct m;
                const MaterialStruct::ImageAttributes& a = m.imageAttributes;
                return m.index == 0 && m.category.empty() && m.fillIndex == 0 && m.textureStatus == 0 &&
                    m.fillColor == 0 && m.textureXSize == 0 && m.textureYSize == 0 && m.textureRotation == 0 &&
                    m.name.empty() && m.textureLocation.empty() && a.type == 0 && IsBlack(a.surfaceColor) &&
                    a.ambientReflection == 0 && a.diffuseReflection == 0 && a.specularReflection == 0 &&
                    a.transparency == 0 && a.shine == 0 && a.transparencyAttenuation == 0 &&
                    a.emissionAttenuation == 0 && IsBlack(a.specularColor) && IsBlack(a.emissionColor);
            }},
        {"CompositeStruct",
            [] {
                // The index starts at -1, unlike that of MaterialStruct or FillStruct, which
                // starts at 0. The nested ETICS texts start empty; the "A" defaults come from
                // reading an element, not from construction.
                const CompositeStruct c;
                const EticsStruct& e = c.etics;
                return c.freeAttributes.empty() && c.index == -1 && c.replaceId == 0 && c.flags == 0 &&
                    c.totalThickness == 0 && c.korvexId.empty() && c.version.empty() && !c.applyOnSelection &&
                    !c.windLoad && !c.addToFavorites && c.favoriteAttributes.empty() && c.name.empty() &&
                    c.category.empty() && c.layers.empty() && c.lines.empty() &&
                    c.thermalProperties.attributes.empty() && c.thermalProperties.interior.values.empty() &&
                    c.thermalProperties.exterior.safetyRhMargin == 0 && c.thermalProperties.exterior.rhsicr == 0 &&
                    e.usageCategory.empty() && e.insulationType.empty() && e.montageType.empty() &&
                    e.panelWidth == 0 && e.panelHeight == 0 && e.anchors.empty() && e.selectedAnchor == 0 &&
                    c.ifcPropertiesXml.empty();
            }},
        {"CompositeLayerStruct",
            [] {
                // References, thickness and flag bits start at -1 while layerId and the trade and
                // unit ids start at 0, so a zeroed layer is not the same as a default one.
                const CompositeLayerStruct l;
                return l.layerId == 0 && l.buildingMaterial == -1 && l.endFacePen == -1 && l.thickness == -1.0f &&
                    l.flagBits == -1 && l.allplanTradeId == 0 && l.allplanUnitId == 0 && l.allplanLayerId == 3879;
            }},
        {"CompositeLineStruct",
            [] {
                const CompositeLineStruct l;
                return l.lineType == 0 && l.pen == 0 && IsBlack(l.color);
            }},
        {"SandwichAnchor",
            [] {
                const SandwichAnchor a;
                return a.name.empty() && a.montage.empty() && a.guid.empty() && a.rpanel == 0 && a.rjoint == 0 &&
                    a.inSituForce == 0 && a.otherAttributes.empty();
            }},
        {"FillStruct",
            [] {
                // The kind is set from the start, so a new fill already counts as a symbol fill
                // although its symbolItems list is empty.
                const FillStruct f;
                return f.index == 0 && f.flags == 0 && IsOrigin(f.c1) && IsOrigin(f.c2) && f.xSpacing == 0 &&
                    f.ySpacing == 0 && f.angle == 0 && f.percent == 0 && f.textureRotation == 0 &&
                    f.textureYSize == 0 && f.textureXSize == 0 && f.textureStatus == 0 && f.vectorLines.empty() &&
                    f.symbolItems.empty() && f.bitPattern.empty() && f.name.empty() && f.textureName.empty() &&
                    f.category.empty() && f.kind == FillStruct::kSymbolFill;
            }},
        {"FillLineStruct",
            [] {
                const FillLineStruct l;
                return l.frequency == 0 && l.angle == 0 && l.offsetLine == 0 && IsOrigin(l.offset) &&
                    l.partLengths.empty();
            }},
        {"SymbolFillLine",
            [] {
                // The kind is set by construction, 1 for a line and 0 for an arc, so an item can
                // be told apart when it is held through the common SymbolFillItem type.
                const SymbolFillLine l;
                return l.kind == 1 && IsOrigin(l.begin) && IsOrigin(l.end);
            }},
        {"SymbolFillArc",
            [] {
                const SymbolFillArc a;
                return a.kind == 0 && IsOrigin(a.begin) && IsOrigin(a.origin) && a.angle == 0;
            }},
        {"ProfileStruct",
            [] {
                // The image is a null pointer until one is assigned, so code that draws a profile
                // has to expect a record without an image.
                const ProfileStruct p;
                return p.name.empty() && p.index == 0 && p.flags == 0 && !p.typeBit0 && !p.typeBit2 &&
                    !p.typeBit1 && p.imageAttributes.empty() && p.image == nullptr;
            }},
        {"FreeAttributeValue",
            [] {
                // The two ids differ on purpose: with "-1" and "7" a swap of the last two
                // arguments would be noticed. The guid and the value are not arguments and start
                // empty.
                const FreeAttributeValue v(L"Colour", 2, "-1", "7");
                return v.name == L"Colour" && v.type == 2 && v.guid.empty() && v.archicadId == "-1" &&
                    v.allplanId == "7" && v.value.empty();
            }},
        {"BuildingMaterialStructDefinition",
            [] {
                // The name matches the default of BuildingMaterialStruct, and the nested surface
                // starts with index 0.
                const BuildingMaterialStructDefinition d;
                return d.name == "BuildMaterial" && d.surface.index == 0 && d.surfaceFile.empty() && !d.reserved;
            }},
        {"CompositeStructDefinition",
            [] {
                // The index starts at -1, as in CompositeStruct.
                const CompositeStructDefinition d;
                return d.index == -1 && d.layerMaterials.empty();
            }},
        {"CompositeStructWrapper",
            [] {
                const CompositeStructWrapper w;
                return w.id == 0 && w.korvexId.empty() && w.name.empty();
            }},
    };
    // EXPECT_TRUE lets the loop go on after a failure, so one run names every record with a wrong
    // default. It does not tell which member differs.
    for (const auto& r : records)
        EXPECT_TRUE(r.defaults()) << r.record;
}

TEST(CatalogueRecords, CopiesAreDeepAndFillsAreNotCopyable)
{
    CompositeStruct original;
    original.layers.emplace_back();
    // The anchor carries a map inside a list inside the etics member, so the copy is tested
    // several levels down and not just at the top.
    original.etics.anchors.push_back(SandwichAnchor{L"A1", "mech", "{g}", 1, 2, 3, {{"k", L"v"}}});
    original.freeAttributes.emplace_back(L"n", 2, "-1", "-1");
    CompositeStruct copy = original;
    // Both changes are made in the copy only. If the lists were shared, the original would show
    // 0.2 and "changed" instead of -1 and "v".
    copy.layers[0].thickness = 0.2f;
    copy.etics.anchors[0].otherAttributes["k"] = L"changed";
    EXPECT_EQ(-1.0f, original.layers[0].thickness);
    EXPECT_EQ(L"v", original.etics.anchors[0].otherAttributes["k"]);

    BuildingMaterialStruct material;
    material.SetName("Brick");
    material.SetDescription("Fired clay");
    EXPECT_EQ("Brick", material.name);
    EXPECT_EQ("Fired clay", material.description);

    // These are checked while compiling. The symbol items are held by unique pointers, which
    // cannot be copied, and moving is ruled out too, so a fill has to stay where it is created or
    // be held through a pointer.
    static_assert(!std::is_copy_constructible_v<FillStruct>);
    static_assert(!std::is_move_constructible_v<FillStruct>);
    FillStruct fill;
    fill.symbolItems.push_back(std::make_unique<SymbolFillLine>());
    fill.symbolItems.push_back(std::make_unique<SymbolFillArc>());
    // The list holds pointers to the base type, so kind is what identifies the second item as an
    // arc.
    EXPECT_EQ(SymbolFillItem::kArc, fill.symbolItems[1]->kind);
}

TEST(ProfileStruct, ACopyKeepsTheImageUsableAfterItsSourceIsGone)
{
    // The source lives on the heap so that the test can destroy it while the copy is still in
    // scope.
    auto source = std::make_unique<ProfileStruct>();
    source->image = std::make_shared<CACDocument>(L"VectorImage");
    // Passing the document to the constructor does not add the line to it. The push_back below
    // does that, which is why exactly one element is counted later.
    auto* line = new CACLine(*source->image);
    line->end = {1, 2, 0};
    source->image->elements.push_back(line);

    const ProfileStruct copy = *source;
    // Equal addresses prove that the copy refers to the same document. A change made to the image
    // through one record is therefore seen through the other.
    EXPECT_EQ(source->image.get(), copy.image.get()) << "copies share the image";
    // The shared count drops from two to one here, so the document outlives the record that
    // created it.
    source.reset();
    ASSERT_EQ(1u, copy.image->elements.size());
    EXPECT_EQ(L"VectorImage", copy.image->name);
    // The cast is not checked at run time; it holds because the only element is the CACLine added
    // above, whose end was set to {1, 2, 0}.
    EXPECT_EQ(2.0, static_cast<CACLine*>(copy.image->elements[0])->end.y);

    // Deleting a copy leaves the first record's image usable.
    ProfileStruct first;
    first.image = std::make_shared<CACDocument>(L"VectorImage");
    // The copy is made and destroyed within one statement, so the count goes from one to two and
    // back, and the document must still be there afterwards.
    delete new ProfileStruct(first);
    EXPECT_EQ(L"VectorImage", first.image->name);
}

// The base for the JSON tests. The golden file is compared with the output for these values, so
// the other test adjusts its own copy instead of changing them here.
MaterialStruct SampleMaterial()
{
    MaterialStruct material;
    material.index = 0;
    material.name = "Oak";
    material.textureLocation = "textures/oak.jpg";
    material.fillIndex = 12;
    material.fillColor = 33;
    material.textureXSize = 1.5;
    material.textureYSize = 0.75;
    material.textureRotation = 90;
    MaterialStruct::ImageAttributes& image = material.imageAttributes;
    // Type 9 lies beyond the eight types that have a name, so the fallback text is what this
    // sample exercises.
    image.type = 9;
    image.surfaceColor = {1, 0.5, 0};
    // Colour components are fractions from 0 to 1. Values close to either end and in the middle
    // make the way they are rounded to integers visible in the golden file.
    image.specularColor = {0.999, 0.001, 0.5};
    image.emissionColor = {0, 0, 1};
    image.ambientReflection = 50;
    image.diffuseReflection = 80;
    image.specularReflection = 25;
    image.transparency = 10;
    image.shine = 5000;
    image.transparencyAttenuation = 200;
    image.emissionAttenuation = 65535;
    return material;
}

TEST(MaterialStructJson, WritesTheSurfaceMaterialAsTheGoldenFile)
{
    // The value starts as JSON null and becomes an object once members are assigned to it.
    Json::Value out;
    SampleMaterial().ToJson(out);
    EXPECT_TRUE(MatchesGolden(out, "Catalogue/material.json"));
}

TEST(MaterialStructJson, IdOnlyWithAnIndexAndOtherMembersStay)
{
    MaterialStruct material = SampleMaterial();
    // A negative index is written as the id as well.
    material.index = -3;
    material.imageAttributes.type = 5;
    Json::Value out(Json::objectValue);
    // One member is unknown to ToJson and must survive. The other has the name of a written member
    // but holds a text, so it must be replaced by the number.
    out["kept"] = "yes";
    out["shine"] = "overwritten";
    material.ToJson(out);
    EXPECT_EQ(-3, out["id"].asInt());
    EXPECT_EQ("glass", out["material_type"].asString());
    EXPECT_EQ("yes", out["kept"].asString());
    // The stored shine of 5000 is written as 0.5, so the JSON value is the stored one divided by
    // 10000.
    EXPECT_EQ(0.5, out["shine"].asDouble());

    // The position in this list is the type number: type 5 is "glass", as expected above.
    const char* const types[] = {"general", "simple", "matte", "metal", "plastic", "glass", "glowing", "constant"};
    // Runs one step past either end, from -1 to 8, to cover the fallback on both sides. The same
    // output value is used in each pass, so material_type has to be overwritten every time.
    for (int type = -1; type <= 8; ++type) {
        material.imageAttributes.type = type;
        material.ToJson(out);
        // The range is tested before the list is indexed, so -1 and 8 never reach the array.
        EXPECT_EQ(type >= 0 && type < 8 ? types[type] : "unkwnown", out["material_type"].asString()) << type;
    }
}

TEST(MaterialStructJson, ColourComponentsThatNoIntegerHoldsStayDefined)
{
    MaterialStruct material;
    // In C++ the conversion of NaN or of an out-of-range double to int is undefined, so ToJson has
    // to deal with these before it converts. NaN gives 0, 1e300 gives the largest int and -1e300
    // the smallest.
    material.imageAttributes.surfaceColor = {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300};
    Json::Value out;
    material.ToJson(out);
    EXPECT_EQ(0, out["surface_color"]["r"].asInt());
    EXPECT_EQ(std::numeric_limits<int>::max(), out["surface_color"]["g"].asInt());
    EXPECT_EQ(std::numeric_limits<int>::min(), out["surface_color"]["b"].asInt());
}

} // namespace
