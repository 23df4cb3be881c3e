/*
 * Checks the table records built from group pairs, the lookups over them, and the pass that gives
 * a document's elements their line types. Pairs are split into objects, the objects are sorted
 * into the lists of TDXFTables, and names or handles then lead from an element to an entry of
 * those lists. The order within a list matters, because a lookup that finds no match returns the
 * first entry, and null comes back only from an empty list. The assignment tests rely on these
 * fallbacks and on the record defaults checked first.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DXF/DXFReader.h"
#include "DXF/DXFTables.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACLine.h"
#include "support/DxfGroups.h"

namespace {

using korvex::test::GroupList;

TEST(DXFTableRecords, LayerGroupsAndDefaults)
{
    const TDXFLayer empty(GroupList{{0, "LAYER"}});
    EXPECT_EQ(L"", empty.name);
    EXPECT_EQ(L"", empty.lineTypeName);
    EXPECT_EQ(-1, empty.GetColor());
    // The flag starts at 1, so a layer without a 290 is plotted. The -1 in the colour and the
    // handles marks a value that was not read.
    EXPECT_EQ(1, empty.plotFlag);
    EXPECT_TRUE(empty.IsPlottable());
    EXPECT_EQ(-1, empty.handle);
    EXPECT_EQ(-1, empty.secondaryHandle);

    const TDXFLayer layer(GroupList{{0, "LAYER"}, {5, "1F"}, {105, "20"}, {2, "Walls"}, {6, "DASHED"}, {62, "-3"},
        {290, "0"}, {2, "Doors"}, {999, "ignored"}});
    // Handles are hexadecimal text: "1F" is 31.
    EXPECT_EQ(0x1F, layer.handle);
    EXPECT_EQ(0x20, layer.secondaryHandle);
    EXPECT_EQ(L"Doors", layer.name); // the last of two
    EXPECT_EQ(L"DASHED", layer.lineTypeName);
    // The sign is kept. In DXF a negative colour marks a layer that is switched off, so a user of
    // the number has to deal with the sign.
    EXPECT_EQ(-3, layer.GetColor());
    EXPECT_FALSE(layer.IsPlottable());
    // Not a plain test for non-zero: -1 is refused just as 0 is.
    EXPECT_FALSE(TDXFLayer(GroupList{{290, "-1"}}).IsPlottable());
}

TEST(DXFTableRecords, LineTypeGroupsAndDefaults)
{
    const TDXFLineType empty(GroupList{{0, "LTYPE"}});
    EXPECT_EQ(-1, empty.styleHandle);
    EXPECT_EQ(0, empty.elementCount);
    EXPECT_EQ(0.0, empty.patternLength);
    // 1 is the neutral factor: AssignLineTypes multiplies this scale into the element's own.
    EXPECT_EQ(1.0, empty.scale);
    EXPECT_EQ(0, empty.shapeNumber);
    EXPECT_EQ(0, empty.elementFlags);
    EXPECT_FALSE(empty.absoluteRotation);
    EXPECT_EQ(0.0, empty.rotation);
    EXPECT_TRUE(empty.dashLengths.empty());

    const TDXFLineType dashed(GroupList{{0, "LTYPE"}, {2, "DASHED"}, {3, "__ __"}, {73, "2"}, {40, "0.75"},
        {49, "0.5"}, {74, "0"}, {49, "-0.25"}, {74, "0"}});
    EXPECT_EQ(L"DASHED", dashed.name);
    EXPECT_EQ(L"__ __", dashed.description);
    EXPECT_EQ(2, dashed.elementCount);
    EXPECT_EQ(0.75, dashed.patternLength);
    // Each 49 appends one length with its sign, which in DXF tells a dash (positive) from a gap
    // (negative).
    EXPECT_EQ((std::vector<double>{0.5, -0.25}), dashed.dashLengths);

    // A shape element: 75 counts only once 74 has the shape flag; 50 is absolute
    // while 74 has flag 1; the last element's values stay.
    const TDXFLineType shape(GroupList{{0, "LTYPE"}, {75, "130"}, {49, "1"}, {74, "5"}, {75, "134"}, {340, "1A"},
        {46, "0.1"}, {50, "15"}, {49, "-0.5"}, {74, "0"}, {46, "0.2"}});
    // The 74 of 5 is 4 (shape) + 1 (absolute rotation), so the 134 after it is accepted, while the
    // 130 before it was not.
    EXPECT_EQ(134, shape.shapeNumber);
    EXPECT_EQ(0x1A, shape.styleHandle);
    EXPECT_TRUE(shape.absoluteRotation);
    EXPECT_EQ(15.0, shape.rotation);
    // The second element's 74 of 0 replaces the flags but does not undo the shape number, style
    // handle or absolute rotation already stored.
    EXPECT_EQ(0, shape.elementFlags);
    EXPECT_EQ(0.2, shape.scale);

    // 75 before any 74 is ignored, whatever flags come later.
    EXPECT_EQ(0, TDXFLineType(GroupList{{75, "134"}, {74, "4"}}).shapeNumber);
    // 50 before the flag 1 is read leaves the rotation relative.
    EXPECT_FALSE(TDXFLineType(GroupList{{50, "30"}, {74, "1"}}).absoluteRotation);
}

TEST(DXFTableRecords, TextStyleGroupsAndDefaults)
{
    const TDXFTextStyle empty(GroupList{{0, "STYLE"}});
    EXPECT_EQ(0, empty.flags);
    // In DXF a height of 0 means the style leaves the height to each text, so the default fixes
    // nothing.
    EXPECT_EQ(0.0, empty.fixedHeight);
    EXPECT_EQ(1.0, empty.widthFactor);
    EXPECT_EQ(0, empty.generationFlags);
    EXPECT_EQ(0.0, empty.lastHeight);
    EXPECT_EQ(L"", empty.fontFile);
    EXPECT_EQ(L"", empty.bigFontFile);

    const TDXFTextStyle style(GroupList{{0, "STYLE"}, {2, "Standard"}, {70, "4"}, {40, "2.5"}, {41, "0.8"},
        {71, "2"}, {42, "3.5"}, {3, "txt.shx"}, {4, "bigfont.shx"}});
    EXPECT_EQ(L"Standard", style.name);
    EXPECT_EQ(4, style.flags);
    EXPECT_EQ(2.5, style.fixedHeight);
    EXPECT_EQ(0.8, style.widthFactor);
    EXPECT_EQ(2, style.generationFlags);
    EXPECT_EQ(3.5, style.lastHeight);
    EXPECT_EQ(L"txt.shx", style.fontFile);
    EXPECT_EQ(L"bigfont.shx", style.bigFontFile);
}

TEST(DXFTableRecords, DimensionStylesAreScaled)
{
    const TDXFDimStyle empty(GroupList{{0, "DIMSTYLE"}});
    EXPECT_EQ(1.0, empty.scale);
    EXPECT_EQ(0.0, empty.textHeight);

    const TDXFDimStyle style(GroupList{{0, "DIMSTYLE"}, {105, "27"}, {2, "ISO-25"}, {70, "0"}, {40, "2.5"},
        {41, "1"}, {42, "2"}, {43, "3"}, {44, "4"}, {46, "0"}, {140, "2"}});
    EXPECT_EQ(0x27, style.secondaryHandle);
    EXPECT_EQ(L"ISO-25", style.name);
    // The sizes are stored already multiplied by the overall scale of 2.5 from group 40: 1, 2, 3
    // and 4 become 2.5, 5, 7.5 and 10, and the text height of 2 becomes 5. Scaling them again
    // later would count the factor twice.
    EXPECT_EQ(2.5, style.arrowSize);
    EXPECT_EQ(5.0, style.extensionLineOffset);
    EXPECT_EQ(7.5, style.baselineSpacing);
    EXPECT_EQ(10.0, style.extensionLineExtension);
    EXPECT_EQ(10.0, style.dimensionLineExtension); // 0 takes the scaled extension
    EXPECT_EQ(5.0, style.textHeight);
    // A non-zero 46 stands on its own: 1.5 * 2 = 3, not the 18 that group 44 would give.
    EXPECT_EQ(3.0, TDXFDimStyle(GroupList{{40, "2"}, {46, "1.5"}, {44, "9"}}).dimensionLineExtension);
}

TEST(DXFTables, TableNames)
{
    // The match is not by exact name: LAYERS gives the index of LAYER, while a trailing space or a
    // missing last letter on DIMSTYLE, or lower case, gives -1.
    const std::vector<std::pair<const char*, int>> cases = {{"LAYER", 0}, {"LTYPE", 1}, {"STYLE", 2}, {"UCS", 3},
        {"VIEW", 4}, {"VPORT", 5}, {"APPID", 6}, {"BLOCK_RECORD", 7}, {"DIMSTYLE", 8}, {"LAYERS", 0},
        {"DIMSTYLE ", -1}, {"DIMSTYL", -1}, {"TABLE", -1}, {"ENDTAB", -1}, {"", -1}, {"layer", -1}};
    for (const auto& [name, index] : cases)
        EXPECT_EQ(index, CDXFReader::GetTableIndex(name)) << name;
}

TEST(DXFTables, ReadTablesKeepsTheFourKindsInFileOrder)
{
    // STYLE and DIMSTYLE stand outside any TABLE here and are still stored, so an object's own 0
    // pair decides its kind. The table markers, VPORT, UCS and APPID have no list and must be
    // passed over without disturbing the rest.
    const GroupList pairs{{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "A"}, {0, "LAYER"}, {2, "B"}, {0, "ENDTAB"},
        {0, "TABLE"}, {2, "LTYPE"}, {0, "LTYPE"}, {2, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "STYLE"}, {2, "S"},
        {0, "DIMSTYLE"}, {2, "D"}, {0, "VPORT"}, {2, "*Active"}, {0, "UCS"}, {2, "U"}, {0, "APPID"}, {2, "ACAD"}};
    TDXFObjectList objects;
    CDXFReader::SplitIntoObjects(pairs, objects, nullptr);
    TDXFTables tables;
    // The objects are moved in, so the list is not to be used after this call.
    CDXFReader::ReadTables(tables, std::move(objects));
    ASSERT_EQ(2u, tables.layers.size());
    EXPECT_EQ(L"A", tables.layers[0].name);
    EXPECT_EQ(L"B", tables.layers[1].name);
    ASSERT_EQ(1u, tables.lineTypes.size());
    EXPECT_EQ(L"CONTINUOUS", tables.lineTypes[0].name);
    ASSERT_EQ(1u, tables.textStyles.size());
    ASSERT_EQ(1u, tables.dimStyles.size());
    EXPECT_EQ(L"D", tables.dimStyles[0].name);
}

// Tables of a small drawing, built from records' groups.
struct Fixture {
    TDXFTables tables;
    Fixture()
    {
        // The first entry of each list is what a failed lookup returns. Reordering these lines
        // changes the results expected below.
        tables.layers.emplace_back(GroupList{{2, "0"}});
        tables.layers.emplace_back(GroupList{{2, "L"}, {6, "DASHED"}});
        tables.lineTypes.emplace_back(GroupList{{2, "CONTINUOUS"}, {3, "Solid"}});
        tables.lineTypes.emplace_back(GroupList{{2, "DASHED"}, {3, "__ __"}, {40, "0.75"}, {49, "0.5"}, {49, "-0.25"},
            {46, "2"}});
        tables.textStyles.emplace_back(GroupList{{5, "11"}, {2, "Standard"}, {3, "txt.shx"}});
        // Has only a 105, so it can be found solely through its secondary handle.
        tables.textStyles.emplace_back(GroupList{{105, "1A"}, {2, "Shapes"}, {3, "ltypeshp.shx"}});
        tables.dimStyles.emplace_back(GroupList{{2, "Standard"}});
        tables.dimStyles.emplace_back(GroupList{{2, "ISO"}});
    }
};

TEST(DXFTables, LookupsMatchMissAndMeetEmptyLists)
{
    const Fixture fixture;
    const TDXFTables& tables = fixture.tables;
    // Addresses are compared, which shows the very entry that was chosen and that no copy was
    // returned.
    EXPECT_EQ(&tables.layers[1], tables.FindLayer(L"L"));
    EXPECT_EQ(&tables.layers[0], tables.FindLayer(L"missing"));
    EXPECT_EQ(&tables.layers[0], tables.FindLayer(L"l")); // case-sensitive
    EXPECT_EQ(&tables.dimStyles[1], tables.FindDimStyle(L"ISO"));
    EXPECT_EQ(&tables.dimStyles[0], tables.FindDimStyle(L"ISO "));
    EXPECT_EQ(&tables.textStyles[0], tables.FindTextStyleByHandle(0x11));
    EXPECT_EQ(&tables.textStyles[1], tables.FindTextStyleByHandle(0x1A)); // its secondary handle
    EXPECT_EQ(&tables.textStyles[0], tables.FindTextStyleByHandle(0x99));

    EXPECT_EQ(&tables.lineTypes[1], tables.FindLineType(L"DASHED", L""));
    // BYLAYER gets no special treatment: it is a name missing from the list and yields the first
    // entry, although layer L names DASHED. Only an empty name is resolved through the layer.
    EXPECT_EQ(&tables.lineTypes[0], tables.FindLineType(L"BYLAYER", L"L"));
    EXPECT_EQ(&tables.lineTypes[1], tables.FindLineType(L"", L"L"));      // through the layer
    EXPECT_EQ(&tables.lineTypes[0], tables.FindLineType(L"", L"0"));      // the layer names none
    EXPECT_EQ(&tables.lineTypes[0], tables.FindLineType(L"", L"nolayer")); // no such layer

    const TDXFTables none;
    EXPECT_EQ(nullptr, none.FindLayer(L"0"));
    EXPECT_EQ(nullptr, none.FindLineType(L"DASHED", L"0"));
    EXPECT_EQ(nullptr, none.FindLineType(L"", L"0"));
    EXPECT_EQ(nullptr, none.FindTextStyleByHandle(1));
    EXPECT_EQ(nullptr, none.FindDimStyle(L"Standard"));
}

// A line on a layer with a line-type name, its scale set as the converter sets it.
CACLine* AddLine(CACDocument& document, const std::wstring& lineType, const std::wstring& layer)
{
    auto* line = new CACLine(document);
    line->lineTypeName = lineType;
    line->layerName = layer;
    // Neither 1 nor the 2 of DASHED, so a multiplied scale (3) can be told from a replaced one (2)
    // and an untouched one (1.5).
    line->lineTypeScale = 1.5;
    document.elements.push_back(line);
    return line;
}

TEST(DXFTables, AssignLineTypes)
{
    Fixture fixture;
    CACDocument document(L"plan.dxf");
    CACLine* byLayerMiss = AddLine(document, L"BYLAYER", L"L");
    CACLine* throughLayer = AddLine(document, L"", L"L");
    CACLine* nothingNamed = AddLine(document, L"", L"");
    CACLine* alsoThroughLayer = AddLine(document, L"", L"L");
    CACLine* namedItself = AddLine(document, L"DASHED", L"0");
    // The pass must skip a null element instead of dereferencing it.
    document.elements.push_back(nullptr);
    CDXFReader::AssignLineTypes(document, fixture.tables, nullptr);

    // One stored text per distinct name, however the element came to it.
    EXPECT_TRUE(throughLayer->lineTypeName.SharesTextWith(alsoThroughLayer->lineTypeName));
    EXPECT_TRUE(throughLayer->lineTypeName.SharesTextWith(namedItself->lineTypeName));
    EXPECT_FALSE(throughLayer->lineTypeName.SharesTextWith(byLayerMiss->lineTypeName));

    EXPECT_EQ(L"CONTINUOUS", byLayerMiss->lineTypeName);
    EXPECT_EQ(nullptr, byLayerMiss->lineTypeDef); // continuous: renamed, no pattern
    EXPECT_EQ(1.5, byLayerMiss->lineTypeScale);

    EXPECT_EQ(L"DASHED", throughLayer->lineTypeName);
    // Stops the test here if no pattern was set, since the next lines dereference it.
    ASSERT_NE(nullptr, throughLayer->lineTypeDef);
    EXPECT_EQ(0.75, throughLayer->lineTypeDef->length);
    // The pattern's name is the record's description from group 3, not DASHED.
    EXPECT_EQ(L"__ __", throughLayer->lineTypeDef->name);
    EXPECT_EQ((std::vector<double>{0.5, -0.25}), throughLayer->lineTypeDef->dashes);
    // The element's 1.5 times the line type's 2 from group 46.
    EXPECT_EQ(3.0, throughLayer->lineTypeScale);

    // With neither a line type nor a layer named, the element is left alone and does not become
    // CONTINUOUS.
    EXPECT_EQ(L"", nothingNamed->lineTypeName);
    EXPECT_EQ(1.5, nothingNamed->lineTypeScale);
}

TEST(DXFTables, ShapeLineTypesOfTheShapeFile)
{
    // Shape numbers 130 to 134 rename the line type, but only if its text style uses ltypeshp.shx,
    // spelled in lower case. Otherwise it keeps its own name, SHAPED.
    const struct {
        const char* shape;
        const char* font;
        const char* handle;
        std::wstring name;
    } cases[] = {
        {"130", "ltypeshp.shx", "1A", L"TRACKS"},
        {"131", "ltypeshp.shx", "1A", L"ZIGZAG"},
        {"132", "ltypeshp.shx", "1A", L"FENCELINE2"},
        {"133", "ltypeshp.shx", "1A", L"FENCELINE1"},
        {"134", "ltypeshp.shx", "1A", L"BATTING"},
        {"135", "ltypeshp.shx", "1A", L"SHAPED"},
        {"134", "LTYPESHP.SHX", "1A", L"SHAPED"},
        // A handle of twelve digits neither matches nor is cut to the one of eight.
        {"134", "ltypeshp.shx", "10000000001A", L"SHAPED"},
    };
    for (const auto& c : cases) {
        TDXFTables tables;
        tables.textStyles.emplace_back(GroupList{{5, "5"}, {3, "txt.shx"}});
        // The font under test sits in the second style. A handle that matches nothing falls back
        // to the first, whose txt.shx is not the shape file, and so no renaming takes place.
        tables.textStyles.emplace_back(GroupList{{5, "1A"}, {3, c.font}});
        // 74 has to come before 75, or the shape number would be ignored.
        tables.lineTypes.emplace_back(GroupList{{2, "SHAPED"}, {49, "1"}, {74, "4"}, {75, c.shape}, {340, c.handle},
            {49, "-1"}});
        CACDocument document(L"plan.dxf");
        CACLine* line = AddLine(document, L"SHAPED", L"0");
        CDXFReader::AssignLineTypes(document, tables, nullptr);
        EXPECT_EQ(c.name, line->lineTypeName) << c.shape << " " << c.font << " " << c.handle;
    }
}

TEST(DXFTables, AssignLineTypesWithoutLineTypesChangesNothing)
{
    TDXFTables tables;
    tables.layers.emplace_back(GroupList{{2, "L"}, {6, "DASHED"}});
    CACDocument document(L"plan.dxf");
    CACLine* line = AddLine(document, L"", L"L");
    // Layer L names DASHED, but with an empty list the lookup has only null to give, so name and
    // scale must stay as they were.
    CDXFReader::AssignLineTypes(document, tables, nullptr);
    EXPECT_EQ(L"", line->lineTypeName);
    EXPECT_EQ(1.5, line->lineTypeScale);
}

} // namespace
