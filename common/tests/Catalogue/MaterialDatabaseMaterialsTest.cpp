/*
 * Checks how building materials are inserted, read, updated and listed through CDBAccess, working
 * on an SQLite file that the fixture's Database() opens. The helpers build a material and a
 * surface with distinct, awkward values; an insert takes the material, a list of surfaces to pick
 * from and the surface file. The tests then look at the definition read back, at the raw rows
 * fetched with Scalar and Rows, or at both, so that a mistake shared by writing and reading can
 * still show. Errors reported on the way collect in m_listener.results.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <limits>

#include "Library/utils.h"
#include "support/MaterialDatabaseFixture.h"

namespace korvex::test {
namespace {

using MaterialDatabaseMaterialsTest = MaterialDatabaseTest;

// Builds an attribute of the default type with two fixed id strings; the round trip expects them
// back as archicadId "17" and allplanId "-1".
FreeAttributeValue FreeAttribute(const std::wstring& name, const std::wstring& value)
{
    FreeAttributeValue attribute(name, FreeAttributeDef::kTypeDefault, "17", "-1");
    attribute.value = value;
    return attribute;
}

// Gives a fresh material on each call, so a test can change its copy and still compare with an
// untouched one. Several numbers have more digits than a float can hold, so a loss of precision on
// the way through the table is noticed.
BuildingMaterialStruct FullMaterial()
{
    BuildingMaterialStruct material;
    material.name = "Cihla plná";
    material.description = "Pálená";
    material.manufacturer = "Wienerberger";
    material.cutFill = -3;
    material.cutFillBackgroundPen = 70000; // 16-bit: stored in full, read back cut
    // Components are stored as whole bytes with the fraction cut off: 0.5 * 255 = 127.5 becomes
    // 127, so green reads back as 127 / 255 and not as 0.5.
    material.cutFillPenColor = {1.0, 0.5, 0.0};
    material.cutFillPenLineType = 100000;
    material.cutFillPenLineThickness = 0.0345678912;
    material.heatCapacity = 1234.5678;
    material.cutFillOrientation = "Global";
    material.connPriority = 12;
    material.thermalConductivity = 0.1234567;
    // Selects the surface by its index, not by its place in the list; FullSurface carries the
    // matching index 4.
    material.cutMaterial = 4;
    material.density = 1899.123456789;
    material.flags = 5;
    material.embodiedEnergy = 1.0e-9;
    material.showUncutLines = 1;
    material.embodiedCarbon = 2.5;
    material.collisionDetection = 0;
    material.allplanCutFillType = 2;
    material.allplanCutFillPattern = 300;
    material.allplanCutFillStyle = 4;
    material.korvexId = "not stored on insert";
    // One plain value and one with accents and double quotes, which must come through both the
    // text conversion and the SQL statement unchanged.
    material.freeAttributes = {FreeAttribute(L"Pevnost", L"P15"), FreeAttribute(L"Poznámka", L"řez \"A\"")};
    return material;
}

// The surface that FullMaterial refers to. If the list given to the insert does not hold it, the
// material is refused.
MaterialStruct FullSurface()
{
    MaterialStruct surface;
    surface.index = 4;
    surface.textureLocation = "Textury/cihla.jpg";
    surface.fillIndex = 9;
    surface.textureStatus = 3;
    surface.fillColor = 11;
    surface.textureXSize = 0.123456789;
    surface.textureYSize = 2.0;
    surface.textureRotation = 45.5;
    MaterialStruct::ImageAttributes& image = surface.imageAttributes;
    image.type = 3;
    // These are multiples of 1/255 and so come back as 51, 102 and 153 over 255 without loss,
    // unlike the 0.5 in emissionColor, which is cut to 127 / 255.
    image.surfaceColor = {0.2, 0.4, 0.6};
    image.specularColor = {1.0, 1.0, 1.0};
    image.emissionColor = {0.0, 0.0, 0.5};
    image.ambientReflection = 80;
    image.diffuseReflection = 70;
    image.specularReflection = 60;
    image.transparency = 10;
    image.shine = 5000;
    image.transparencyAttenuation = 400;
    image.emissionAttenuation = 65535; // 16-bit: read back as -1
    return surface;
}

// Writes every field once and reads it back. Most values must return exactly; the exceptions are
// colours, which are held as bytes, two values that are read as 16 bits, and korvexId, which an
// insert does not store.
TEST_F(MaterialDatabaseMaterialsTest, MaterialRoundTripsWithItsSurfaceAndAttributes)
{
    std::wstring surfaceFile = L"C:/Povrchy/cihla.xml";
    const MaterialStruct other = SampleSurface(2);
    // The wanted surface stands second, so taking the first entry instead of the one with index 4
    // would bring back the wrong texture.
    ASSERT_EQ(Database().InsertBuildingMaterial(FullMaterial(), {other, FullSurface()}, surfaceFile), 0);
    EXPECT_TRUE(m_listener.results.empty());
    // The column stays NULL although FullMaterial sets an identifier; reading turns that NULL into
    // an empty string.
    EXPECT_EQ(Scalar("SELECT korvex_id IS NULL FROM building_material"), "1");
    // Red sits in the high byte: 1.0, 0.5 and 0.0 give FF, 7F and 00.
    EXPECT_EQ(Scalar("SELECT cutfillpen_rgb FROM building_material"), std::to_string(0xFF7F00));

    const std::vector<int> ids = Database().GetBuildingMaterialIds();
    ASSERT_EQ(ids.size(), 1u);
    const BuildingMaterialStructDefinition read = Database().GetBuildingMaterial(ids[0]);
    const BuildingMaterialStruct expected = FullMaterial();
    EXPECT_EQ(read.index, ids[0]);
    EXPECT_EQ(read.name, expected.name);
    EXPECT_EQ(read.description, expected.description);
    EXPECT_EQ(read.manufacturer, expected.manufacturer);
    EXPECT_EQ(read.korvexId, "");
    EXPECT_EQ(read.cutFill, -3);
    // 70000 needs more than 16 bits, so 4464 is read. The line type 100000, checked below, is read
    // in full.
    EXPECT_EQ(read.cutFillBackgroundPen, 70000 - 65536);
    EXPECT_EQ(read.cutFillPenColor.red, 1.0);
    EXPECT_EQ(read.cutFillPenColor.green, 127 / 255.0);
    EXPECT_EQ(read.cutFillPenColor.blue, 0.0);
    EXPECT_EQ(read.cutFillPenLineType, 100000);
    EXPECT_EQ(read.cutFillPenLineThickness, 0.0345678912);
    EXPECT_EQ(read.heatCapacity, 1234.5678);
    EXPECT_EQ(read.cutFillOrientation, "Global");
    EXPECT_EQ(read.connPriority, 12);
    EXPECT_EQ(read.thermalConductivity, 0.1234567);
    EXPECT_EQ(read.cutMaterial, 4);
    EXPECT_EQ(read.density, 1899.123456789);
    EXPECT_EQ(read.flags, 5);
    EXPECT_EQ(read.embodiedEnergy, 1.0e-9);
    EXPECT_EQ(read.showUncutLines, 1);
    EXPECT_EQ(read.embodiedCarbon, 2.5);
    EXPECT_EQ(read.collisionDetection, 0);
    EXPECT_EQ(read.allplanCutFillType, 2);
    EXPECT_EQ(read.allplanCutFillPattern, 300);
    EXPECT_EQ(read.allplanCutFillStyle, 4);
    EXPECT_FALSE(read.stored);

    const MaterialStruct& surface = read.surface;
    EXPECT_EQ(surface.textureLocation, "Textury/cihla.jpg");
    EXPECT_EQ(surface.fillIndex, 9);
    EXPECT_EQ(surface.textureStatus, 3);
    EXPECT_EQ(surface.fillColor, 11);
    EXPECT_EQ(surface.textureXSize, 0.123456789);
    EXPECT_EQ(surface.textureYSize, 2.0);
    EXPECT_EQ(surface.textureRotation, 45.5);
    EXPECT_EQ(surface.imageAttributes.type, 3);
    EXPECT_EQ(surface.imageAttributes.surfaceColor.red, 51 / 255.0);
    EXPECT_EQ(surface.imageAttributes.surfaceColor.green, 102 / 255.0);
    EXPECT_EQ(surface.imageAttributes.surfaceColor.blue, 153 / 255.0);
    EXPECT_EQ(surface.imageAttributes.specularColor.green, 1.0);
    EXPECT_EQ(surface.imageAttributes.emissionColor.blue, 127 / 255.0);
    EXPECT_EQ(surface.imageAttributes.ambientReflection, 80);
    EXPECT_EQ(surface.imageAttributes.diffuseReflection, 70);
    EXPECT_EQ(surface.imageAttributes.specularReflection, 60);
    EXPECT_EQ(surface.imageAttributes.transparency, 10);
    EXPECT_EQ(surface.imageAttributes.shine, 5000);
    EXPECT_EQ(surface.imageAttributes.transparencyAttenuation, 400);
    EXPECT_EQ(surface.imageAttributes.emissionAttenuation, -1);
    EXPECT_EQ(read.surfaceFile, L"C:/Povrchy/cihla.xml");

    ASSERT_EQ(read.freeAttributes.size(), 2u);
    EXPECT_EQ(read.freeAttributes[0].name, L"Pevnost");
    EXPECT_EQ(read.freeAttributes[0].value, L"P15");
    EXPECT_EQ(read.freeAttributes[0].type, FreeAttributeDef::kTypeDefault);
    EXPECT_EQ(read.freeAttributes[0].archicadId, "17");
    EXPECT_EQ(read.freeAttributes[0].allplanId, "-1");
    EXPECT_EQ(read.freeAttributes[1].value, L"řez \"A\"");

    // Attribute definitions form a list of their own, shared by the materials, while the values
    // belong to one material each.
    const std::vector<FreeAttributeDef> attributes = Database().GetFreeAttributes();
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[1].name, L"Poznámka");
    EXPECT_EQ(attributes[1].type, 2);
    // The attributes table has no column for a guid, so it comes back empty.
    EXPECT_EQ(attributes[1].guid, "");
}

// A component is limited to the range 0 to 1 before it is scaled to a byte, and NaN ends up as 0.
// The limit must come first, because converting a double that is too large, or NaN, to an integer
// is undefined in C++.
TEST_F(MaterialDatabaseMaterialsTest, ColourComponentsOutsideZeroToOneAreStoredAtTheNearestEnd)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    BuildingMaterialStruct material = FullMaterial();
    material.cutFillPenColor = {1e300, -1e300, nan};
    MaterialStruct surface = FullSurface();
    // Infinity gives FF, minus infinity 00 and 1.5 gives FF, which packs to FF00FF.
    surface.imageAttributes.surfaceColor = {inf, -inf, 1.5};
    // -0.5 gives 00, 2.0 gives FF, and 0.999 * 255 = 254.745 is cut to FE, so the packed value is
    // 00FFFE.
    surface.imageAttributes.specularColor = {-0.5, 2.0, 0.999};
    std::wstring surfaceFile;
    ASSERT_EQ(Database().InsertBuildingMaterial(material, {surface}, surfaceFile), 0);
    EXPECT_EQ(Scalar("SELECT cutfillpen_rgb FROM building_material"), std::to_string(0xFF0000));
    EXPECT_EQ(Scalar("SELECT img_surfacecolor FROM building_material"), std::to_string(0xFF00FF));
    EXPECT_EQ(Scalar("SELECT img_specularcolor FROM building_material"), std::to_string(0x00FFFE));
    const BuildingMaterialStructDefinition read = Database().GetBuildingMaterial(Database().GetBuildingMaterialIds()[0]);
    EXPECT_EQ(read.cutFillPenColor.red, 1.0);
    EXPECT_EQ(read.cutFillPenColor.green, 0.0);
    EXPECT_EQ(read.cutFillPenColor.blue, 0.0);
}

// A miss is not reported as an error: the caller gets a default definition and the listener stays
// silent. Its index 1 can also be the id of a real row, so the index alone does not tell a miss
// from a hit.
TEST_F(MaterialDatabaseMaterialsTest, UnknownIdGivesTheDefaultDefinition)
{
    const BuildingMaterialStructDefinition read = Database().GetBuildingMaterial(99);
    EXPECT_EQ(read.index, 1);
    EXPECT_EQ(read.name, "BuildMaterial");
    EXPECT_TRUE(read.freeAttributes.empty());
    EXPECT_TRUE(m_listener.results.empty());
}

// FullMaterial asks for surface 4 and the list offers index 2, so the insert is refused before any
// table gains a row.
TEST_F(MaterialDatabaseMaterialsTest, SurfaceMissingFromTheListWritesNothing)
{
    std::wstring surfaceFile;
    EXPECT_EQ(Database().InsertBuildingMaterial(FullMaterial(), {SampleSurface(2)}, surfaceFile), CDBAccess::kRefused);
    EXPECT_EQ(RowCounts(), "building_material=0 attributes=0 b_m_attr_values=0 sandwich=0 layer=0 line_layer=0 "
                           "dialogs=0 user_data=0 ");
}

// Inserting a name that is already stored succeeds with 0 but keeps the existing row. The flag on
// the passed material is how the caller learns this, and attributes the stored material lacks are
// still added.
TEST_F(MaterialDatabaseMaterialsTest, StoredNameSetsTheFlagAndAddsOnlyMissingAttributes)
{
    std::wstring surfaceFile;
    BuildingMaterialStruct first = FullMaterial();
    // Leaves "Pevnost" alone in the first insert, so that "Poznámka" is the missing attribute in
    // the second.
    first.freeAttributes.pop_back();
    ASSERT_EQ(Database().InsertBuildingMaterial(first, {FullSurface()}, surfaceFile), 0);
    EXPECT_FALSE(first.stored);

    BuildingMaterialStruct again = FullMaterial();
    // Differs from the stored name in the case of ASCII letters alone, which still counts as the
    // same material.
    again.name = "CIHLA plná";
    again.density = 1.0;
    again.freeAttributes[0].value = L"changed";
    EXPECT_EQ(Database().InsertBuildingMaterial(again, {FullSurface()}, surfaceFile), 0);
    EXPECT_TRUE(again.stored);
    // The first spelling and the first density stay, and so does "P15" below: the second insert
    // overwrites neither the row nor an existing value.
    EXPECT_EQ(Rows("SELECT name, density FROM building_material"), (std::vector<std::string> {"Cihla plná|1899.123456789"}));
    EXPECT_EQ(Rows("SELECT value FROM b_m_attr_values ORDER BY id"),
        (std::vector<std::string> {"P15", "řez \"A\""}));

    // With the stored flag set and false as second argument the update returns 1; with the flag
    // cleared and true it returns 0.
    BuildingMaterialStructDefinition definition = Database().GetBuildingMaterial(1);
    definition.stored = true;
    EXPECT_EQ(Database().UpdateBuildingMaterial(definition, false), 1);
    definition.stored = false;
    EXPECT_EQ(Database().UpdateBuildingMaterial(definition, true), 0);
}

// An update writes the fields of the definition to the row with its index, including korvexId,
// which an insert leaves NULL.
TEST_F(MaterialDatabaseMaterialsTest, UpdateRewritesTheRowAndTheAttributeValues)
{
    std::wstring surfaceFile = L"a.xml";
    ASSERT_EQ(Database().InsertBuildingMaterial(FullMaterial(), {FullSurface()}, surfaceFile), 0);
    BuildingMaterialStructDefinition definition = Database().GetBuildingMaterial(1);
    definition.name = "Beton";
    definition.korvexId = "KX-7";
    definition.density = 2400.25;
    definition.surface.textureXSize = 3.75;
    definition.surfaceFile = L"b.xml";
    definition.freeAttributes[0].value = L"C30/37";
    // An attribute the material did not have before gets a new value row, and its name is readable
    // afterwards.
    definition.freeAttributes.push_back(FreeAttribute(L"Nový", L"n"));
    EXPECT_EQ(Database().UpdateBuildingMaterial(definition, false), 0);

    const BuildingMaterialStructDefinition read = Database().GetBuildingMaterial(1);
    EXPECT_EQ(read.name, "Beton");
    EXPECT_EQ(read.korvexId, "KX-7");
    EXPECT_EQ(read.density, 2400.25);
    EXPECT_EQ(read.surface.textureXSize, 3.75);
    EXPECT_EQ(read.surfaceFile, L"b.xml");
    ASSERT_EQ(read.freeAttributes.size(), 3u);
    EXPECT_EQ(read.freeAttributes[0].value, L"C30/37");
    EXPECT_EQ(read.freeAttributes[2].name, L"Nový");
    EXPECT_EQ(Scalar("SELECT count(*) FROM building_material"), "1");
    // Two old values plus one new. A larger count would mean that the update added copies instead
    // of replacing.
    EXPECT_EQ(Scalar("SELECT count(*) FROM b_m_attr_values"), "3");

    // No row has id 5. The update still returns 0 and creates no row, so 0 does not prove that
    // something was changed.
    definition.index = 5;
    EXPECT_EQ(Database().UpdateBuildingMaterial(definition, false), 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM building_material"), "1");
}

// Guards the width of row ids: cut to a signed 16-bit number, 40000 would turn into -25536 and the
// later read and update would miss the row.
TEST_F(MaterialDatabaseMaterialsTest, RowIdsAboveSixteenBitsAreReadInFull)
{
    // Opening creates the tables. SQLite makes sqlite_sequence along with the first AUTOINCREMENT
    // table, so the statement below would fail without this call.
    Database();
    // The next id is one above seq, here 40000. A row has to be inserted because SQLite adds the
    // entry for a table with its first insert, which has not happened yet.
    Exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('building_material', 39999)");
    const int id = StoreMaterial("Brick", 1);
    ASSERT_EQ(id, 40000);
    EXPECT_EQ(Database().GetBuildingMaterialIds(), std::vector<int> {40000});

    BuildingMaterialStructDefinition definition = Database().GetBuildingMaterial(40000);
    EXPECT_EQ(definition.index, 40000);
    definition.name = "Brick 2";
    EXPECT_EQ(Database().UpdateBuildingMaterial(definition, false), 0);
    EXPECT_EQ(Rows("SELECT id, name FROM building_material"), std::vector<std::string> {"40000|Brick 2"});
}

// Two definitions may share a name. Reading a material then returns one attribute with the first
// value, while the list of definitions still shows both.
TEST_F(MaterialDatabaseMaterialsTest, FirstValueOfAnAttributeNameWins)
{
    StoreMaterial("Brick", 1);
    Exec("INSERT INTO attributes (name, type) VALUES ('Colour', '2'), ('Colour', '2');"
         "INSERT INTO b_m_attr_values (building_material_id, attr_id, value) VALUES (1, 1, 'red'), (1, 2, 'blue');");
    const BuildingMaterialStructDefinition read = Database().GetBuildingMaterial(1);
    ASSERT_EQ(read.freeAttributes.size(), 1u);
    EXPECT_EQ(read.freeAttributes[0].value, L"red");
    EXPECT_EQ(Database().GetFreeAttributes().size(), 2u);
}

// Upper case sorts before lower case, as 'C' is 0x43 and 'a' is 0x61, so "Cihla" leads although
// "azbest" comes first in a dictionary.
TEST_F(MaterialDatabaseMaterialsTest, MaterialsAreListedByteWiseByName)
{
    std::wstring surfaceFile;
    for (const char* name : {"beton", "Cihla", "Beton", "azbest"})
        Database().InsertBuildingMaterial(SampleMaterial(name, 1, 1), {SampleSurface(1)}, surfaceFile);
    const std::vector<BuildingMaterialStructDefinition> definitions = Database().GetBuildingMaterialStructDefs();
    std::vector<std::string> names;
    for (const BuildingMaterialStructDefinition& definition : definitions)
        names.push_back(definition.name);
    // "beton" and "Beton" differ in case only, so the second is the first one's again.
    EXPECT_EQ(names, (std::vector<std::string> {"Cihla", "azbest", "beton"}));
}

// The lookups return a pointer into the vector they are given, or null when nothing matches. The
// pointer is not owned and ends with the vector's elements.
TEST_F(MaterialDatabaseMaterialsTest, StaticLookupsTakeTheFirstMatch)
{
    std::vector<BuildingMaterialStruct> materials {SampleMaterial("a", 3, 0), SampleMaterial("b", 3, 0)};
    EXPECT_EQ(CDBAccess::GetBuildingMaterial(materials, 3), &materials[0]);
    EXPECT_EQ(CDBAccess::GetBuildingMaterial(materials, 4), nullptr);
    std::vector<BuildingMaterialStructDefinition> definitions(2);
    definitions[1].index = 8;
    EXPECT_EQ(CDBAccess::GetBuildingMaterialStructDef(definitions, 8), &definitions[1]);
    EXPECT_EQ(CDBAccess::GetBuildingMaterialStructDef(definitions, 9), nullptr);
    std::vector<MaterialStruct> surfaces {SampleSurface(5), SampleSurface(-2)};
    EXPECT_EQ(CDBAccess::GetMaterial(surfaces, -2), &surfaces[1]);
    // As a signed 16-bit number 65534 equals -2, so this would find the second surface if indexes
    // were compared in a cut form.
    EXPECT_EQ(CDBAccess::GetMaterial(surfaces, 65534), nullptr);
}

// Names and values that would end or change a statement written with them.
const char* const kHostileTexts[] = {
    "double \" quote",
    "single ' quote",
    "x\"); DROP TABLE \"building_material\"; --",
    "x'); DROP TABLE user_data; --",
    "%",
    "_",
    "A_B",
    "name",
    "id",
    "\"name\"",
};

// Each text serves as name, description, attribute name and attribute value. The plain words
// "name" and "id" matter too: SQLite reads a double-quoted word as a column when one has that
// name, so text quoted that way would compare the column with itself.
TEST_F(MaterialDatabaseMaterialsTest, HostileNamesAndValuesAreStoredAndFoundExactly)
{
    // Bait for pattern matching: with LIKE, "A_B" would also match "AxB" and "%" would match both
    // rows, and those texts would wrongly count as stored.
    StoreMaterial("AxB", 1);
    StoreMaterial("anything", 1);
    std::wstring surfaceFile;
    for (const char* text : kHostileTexts) {
        SCOPED_TRACE(text);
        BuildingMaterialStruct material = SampleMaterial(text, 1, 1);
        material.description = text;
        material.freeAttributes = {FreeAttribute(CUtils::StringUTF8ToWstring(text), CUtils::StringUTF8ToWstring(text))};
        ASSERT_EQ(Database().InsertBuildingMaterial(material, {SampleSurface(1)}, surfaceFile), 0);
        EXPECT_FALSE(material.stored);
    }
    EXPECT_TRUE(m_listener.results.empty());
    // The two bait rows plus one for each text, 12 with the present list.
    EXPECT_EQ(Scalar("SELECT count(*) FROM building_material"), std::to_string(2 + std::size(kHostileTexts)));

    for (const BuildingMaterialStructDefinition& read : Database().GetBuildingMaterialStructDefs()) {
        // The list is sorted by name, so the bait rows are recognised by name and not by position.
        // Neither may have picked up an attribute meant for another material.
        if (read.name == "AxB" || read.name == "anything") {
            EXPECT_TRUE(read.freeAttributes.empty()) << read.name;
            continue;
        }
        EXPECT_EQ(read.description, read.name);
        ASSERT_EQ(read.freeAttributes.size(), 1u) << read.name;
        EXPECT_EQ(CUtils::WstringToStringUTF8(read.freeAttributes[0].name), read.name);
        EXPECT_EQ(CUtils::WstringToStringUTF8(read.freeAttributes[0].value), read.name);
    }
    EXPECT_EQ(Database().GetFreeAttributes().size(), std::size(kHostileTexts));
}

TEST_F(MaterialDatabaseMaterialsTest, QuotesOfBothKindsAreKeptByInsertAndUpdate)
{
    // Values are stored as given: a double quote is not turned into an apostrophe.
    std::wstring surfaceFile;
    BuildingMaterialStruct material = SampleMaterial("Cihla \"P+D\" 44 o'Neil", 1, 1);
    material.freeAttributes = {FreeAttribute(L"Poznámka", L"řez \"A\" a 'B'")};
    ASSERT_EQ(Database().InsertBuildingMaterial(material, {SampleSurface(1)}, surfaceFile), 0);
    BuildingMaterialStructDefinition read = Database().GetBuildingMaterial(1);
    EXPECT_EQ(read.name, "Cihla \"P+D\" 44 o'Neil");
    ASSERT_EQ(read.freeAttributes.size(), 1u);
    EXPECT_EQ(read.freeAttributes[0].value, L"řez \"A\" a 'B'");

    read.name = "Beton \"C25/30\" l'été";
    // Consists of nothing but quotes, so any doubling, trimming or replacing would show.
    read.freeAttributes[0].value = L"'\"\"'";
    read.freeAttributes.push_back(FreeAttribute(L"Výrobce \"X\"", L"d'\"Y\""));
    ASSERT_EQ(Database().UpdateBuildingMaterial(read, false), 0);
    const BuildingMaterialStructDefinition updated = Database().GetBuildingMaterial(1);
    EXPECT_EQ(updated.name, "Beton \"C25/30\" l'été");
    ASSERT_EQ(updated.freeAttributes.size(), 2u);
    EXPECT_EQ(updated.freeAttributes[0].value, L"'\"\"'");
    EXPECT_EQ(updated.freeAttributes[1].name, L"Výrobce \"X\"");
    EXPECT_EQ(updated.freeAttributes[1].value, L"d'\"Y\"");
    // Exactly two rows: the changed value took the place of the old one, and the new attribute was
    // added after it.
    EXPECT_EQ(Rows("SELECT value FROM b_m_attr_values ORDER BY id"), (std::vector<std::string> {"'\"\"'", "d'\"Y\""}));
    EXPECT_TRUE(m_listener.results.empty());
}

// An insert spans several tables and must be all or nothing. The error of the failing statement is
// returned, and the listener gets code 1 with SQLite's own text.
TEST_F(MaterialDatabaseMaterialsTest, StatementFailingHalfWayLeavesNothing)
{
    Database();
    // ABORT takes back just the statement that failed, so empty tables afterwards show that the
    // earlier statements of the same insert were rolled back as well.
    Exec("CREATE TRIGGER refuse BEFORE INSERT ON b_m_attr_values BEGIN SELECT RAISE(ABORT, 'refused'); END");
    std::wstring surfaceFile;
    EXPECT_EQ(Database().InsertBuildingMaterial(FullMaterial(), {FullSurface()}, surfaceFile), SQLITE_CONSTRAINT);
    ASSERT_EQ(m_listener.results.size(), 1u);
    EXPECT_EQ(m_listener.results[0], std::make_pair(1, std::string("refused")));
    EXPECT_EQ(RowCounts(), "building_material=0 attributes=0 b_m_attr_values=0 sandwich=0 layer=0 line_layer=0 "
                           "dialogs=0 user_data=0 ");

    // The same connection must work again once the cause is gone, which would fail if the broken
    // insert had left its transaction open.
    Exec("DROP TRIGGER refuse");
    EXPECT_EQ(Database().InsertBuildingMaterial(FullMaterial(), {FullSurface()}, surfaceFile), 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM b_m_attr_values"), "2");
}

} // namespace
} // namespace korvex::test
