// Fills and surface materials: bit patterns, the "same" checks with their
// tolerances, texture names at the host's buffer limits, and part lengths the
// host cannot count.
#include "CatalogueFixture.h"

#include <array>
#include <cmath>
#include <cstring>

#include "Api/AttributeTypes.h"
#include "Api/ErrorCodes.h"
#include "Catalogue/FillStruct.h"
#include "Catalogue/MaterialStruct.h"
#include "CatalogueAttributes/FillRecords.h"
#include "CatalogueAttributes/MaterialRecords.h"

using namespace korvex::test;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

namespace {

// Two hex digits make one byte, for up to eight bytes. A digit without a partner adds nothing, so
// "FFF" gives 255 and then 0. A pair is read up to its first character that is not a hex digit:
// "7G" gives 7 and "G1" gives 0.
TEST(FillBitPattern, PairsOfDigitsBecomeBytes)
{
    struct Case {
        const char* text;
        std::array<UInt8, 8> bytes;
    };
    const Case cases[] = {
        {"FF00FF00FF00FF00", {255, 0, 255, 0, 255, 0, 255, 0}},
        {"F", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"FFF", {255, 0, 0, 0, 0, 0, 0, 0}},
        {"0102030405060708090A", {1, 2, 3, 4, 5, 6, 7, 8}}, // digits beyond 16 are ignored
        {"G1zz", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"7G", {7, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A new attribute per case keeps the bytes of the previous pattern from showing up in a
        // shorter one.
        API_Attribute attribute;
        ParseFillBitPattern(attribute, c.text);
        EXPECT_THAT(attribute.fill.bitPattern, ElementsAreArray(c.bytes)) << c.text;
    }
}

// Fills from this helper differ in spacingX alone, so the result of a comparison depends on that
// one field.
API_Attribute Fill(double spacingX)
{
    API_Attribute fill;
    fill.header.type = Host::FillAttribute;
    std::strcpy(fill.header.name, "Brick");
    fill.fill.spacingX = spacingX;
    return fill;
}

// The tolerance lies between 0.00001 and 0.00003. The NaN cases guard the direction of the
// comparison: every ordering test with NaN is false, so a check asking whether the difference
// exceeds the tolerance would call NaN the same as anything.
TEST(FillSameness, SpacingsNearZeroCompareTheSame)
{
    struct Case {
        const char* why;
        double first;
        double second;
        bool same;
    };
    const Case cases[] = {
        {"0.00001 against 0", 0.00001, 0.0, true},
        {"0.00003 against 0", 0.00003, 0.0, false},
        {"equal", 0.5, 0.5, true},
        {"NaN is unequal even to itself", NAN, NAN, false},
        {"NaN against 0", NAN, 0.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSameFill(Fill(c.first), Fill(c.second)), c.same) << c.why;
    API_Attribute renamed = Fill(0.0);
    std::strcpy(renamed.header.name, "brick");
    EXPECT_FALSE(IsSameFill(Fill(0.0), renamed)) << "names compare exactly";
}

// Copies the units without a terminator. The name ends properly only because the rest of a new
// attribute's buffer is zero, and the texture must be shorter than that buffer.
API_Attribute Material(const std::u16string& texture)
{
    API_Attribute material;
    material.header.type = Host::MaterialAttribute;
    std::strcpy(material.header.name, "Wood");
    std::copy(texture.begin(), texture.end(), material.material.textureName);
    return material;
}

// The comparison is not symmetric, so the new material has to be the first argument. It ends
// without a difference as soon as either name ends: "wood.jpg" matches an existing "wood", and an
// empty new name matches everything.
TEST(MaterialSameness, TextureNamesCompareUnitByUnit)
{
    struct Case {
        const char* why;
        std::u16string newName;
        std::u16string existing;
        bool same;
    };
    const Case cases[] = {
        {"equal names", u"wood.jpg", u"wood.jpg", true},
        {"a difference", u"wood.jpg", u"wool.jpg", false},
        {"a difference at the new name's '.' ends the comparison as different", u"wood.jpg", u"woodXjpg", false},
        {"the existing name ends first", u"wood.jpg", u"wood", true},
        {"no texture on the new material", u"", u"wood.jpg", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaterialRecords::IsSameSurfaceMaterial(Material(c.newName), Material(c.existing)), c.same) << c.why;
}

class FillsAndMaterialsTest : public CatalogueTest {};

// The character after the 127 letters takes four bytes in UTF-8 but two UTF-16 units. The logged
// length is therefore 127 + 2 + 200 = 329 units, although the record holds 331 bytes.
TEST_F(FillsAndMaterialsTest, ALongTextureNameIsClampedWithoutSplittingACharacter)
{
    Start();
    MaterialStruct record;
    record.name = "Wood";
    record.textureStatus = MaterialRecords::kTextureNameBit;
    record.textureLocation = std::string(127, 'a') + "\xF0\x9F\x98\x80" + std::string(200, 'b');
    std::wstring name;
    EXPECT_EQ(ACAttributeCreator().CreateSurfaceMaterial(record, name), NoError);
    const std::u16string stored(Attribute(Host::MaterialAttribute, 1).record.material.textureName);
    // The string was read up to the first zero unit, so the exact size also shows that the clamped
    // name is still terminated.
    EXPECT_EQ(stored.size(), MaterialRecords::kTextureNameUnits);
    EXPECT_EQ(stored.back(), u'?') << "the astral character did not survive the host's code page whole";
    EXPECT_THAT(LogLines("TEXNAME_OOB3527"),
        ElementsAre(HasSubstr("TEXNAME_OOB3527: texture name char-len 329 >= buffer 256 - clamped")));
}

// The creator has made no fill, so its map has no entry for 17 and the index passes through
// unchanged instead of becoming 0.
TEST_F(FillsAndMaterialsTest, AMaterialKeepsItsCatalogueFillWhenNoFillWasMade)
{
    Start();
    MaterialStruct record;
    record.name = "Wood";
    record.fillIndex = 17;
    ACAttributeCreator creator;
    std::wstring name;
    EXPECT_EQ(creator.CreateSurfaceMaterial(record, name), NoError);
    EXPECT_EQ(Attribute(Host::MaterialAttribute, 1).record.material.fill, 17);
}

// A line's part count is a 16-bit number in the host's record. Stored there, 70000 would wrap to
// 70000 - 65536 = 4464 and give a fill that looks valid but is wrong, so the whole fill is
// refused.
TEST_F(FillsAndMaterialsTest, MoreThan65535PartLengthsFailTheFill)
{
    Start();
    FillStruct record;
    record.name = "Dense";
    record.kind = FillStruct::kVectorFill;
    record.vectorLines.emplace_back().partLengths.assign(70000, 0.001);
    std::wstring name;
    ACAttributeCreator creator;
    EXPECT_EQ(creator.CreateFill(record, name), APIERR_BADPARS);
    // The refusal leaves neither an attribute nor a map entry behind.
    EXPECT_EQ(Count(Host::FillAttribute), 0);
    EXPECT_TRUE(creator.fillIndexMap.empty());
    EXPECT_THAT(LogLines("failed to create"), ElementsAre(HasSubstr("AttributeCreator Error: fill Dense failed to create with APIERR_BADPARS")));
}

TEST_F(FillsAndMaterialsTest, FillKindsBecomeHostSubtypes)
{
    Start();
    std::wstring name;
    ACAttributeCreator creator;
    // The 5 is neither of the two named kinds and shows where other values end up: in host subtype
    // 2.
    for (const int32_t kind : {FillStruct::kVectorFill, FillStruct::kSymbolFill, 5}) {
        FillStruct record;
        record.name = "Kind " + std::to_string(kind);
        record.kind = kind;
        // Each kind needs an index of its own, or the later fills would overwrite the map entry of
        // the first.
        record.index = static_cast<int32_t>(10 + kind);
        EXPECT_EQ(creator.CreateFill(record, name), NoError);
    }
    EXPECT_EQ(Attribute(Host::FillAttribute, 1).record.fill.kind, 0);
    EXPECT_EQ(Attribute(Host::FillAttribute, 2).record.fill.kind, 1);
    EXPECT_EQ(Attribute(Host::FillAttribute, 3).record.fill.kind, 2);
    EXPECT_THAT(creator.fillIndexMap, ElementsAre(std::pair(10, 1), std::pair(11, 2), std::pair(15, 3)));
}

// The two fills differ in one part length, 0.2 against 0.3, so the check has to read the stored
// definition and not just the header. The last call shows that the first fill is still found under
// its plain name after "Brick (1)" was added.
TEST_F(FillsAndMaterialsTest, AFillThatDiffersGetsANumberedName)
{
    Start();
    FillStruct first;
    first.name = "Brick";
    first.kind = FillStruct::kVectorFill;
    first.vectorLines.emplace_back().partLengths = {0.1, 0.2};
    FillStruct second;
    second.name = "Brick";
    second.kind = FillStruct::kVectorFill;
    second.vectorLines.emplace_back().partLengths = {0.1, 0.3};
    std::wstring name;
    EXPECT_EQ(ACAttributeCreator().CreateFill(first, name), NoError);
    EXPECT_EQ(ACAttributeCreator().CreateFill(second, name), NoError);
    EXPECT_EQ(name, L"Brick (1)");
    EXPECT_EQ(ACAttributeCreator().CreateFill(first, name), APIERR_ATTREXIST);
    EXPECT_EQ(name, L"Brick");
}

} // namespace
