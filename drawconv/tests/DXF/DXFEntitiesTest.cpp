/*
 * Checks how DXF entities are recognised, decoded and turned into drawing elements, using
 * hand-written code/value pairs in place of files. The fixture's Walk cuts the pairs into entities
 * and runs the conversion over them with the layer tables, the document and a recording converter.
 * Tests fill m_tables before calling it, then compare what the converter was asked for, what
 * m_entities collected and what was printed. The tests outside the fixture call name lookup, text
 * decoding, group reading and block search directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DXF/DXFEntities.h"
#include "DXF/DXFReader.h"
#include "DXF/DXFTables.h"
#include "DXF/DXFText.h"
#include "DXF/Records/CDXFBlock.h"
#include "DXF/Records/CDXFLWPolyline.h"
#include "DXF/Records/CDXFArc.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACText.h"
#include "Platform/CodePage.h"
#include "support/DxfGroups.h"
#include "support/RecordingConverter.h"

namespace {

using korvex::test::DxfPairs;
using korvex::test::GroupList;
using korvex::test::RecordingConverter;

TEST(DXFEntityKinds, EveryRowAndTheOddNames)
{
    // Names match by prefix, and ARCALIGNEDTEXT itself begins with ARC, so the longer name has to
    // win: ARCALIGNEDTEXTX gives 14, while ARCX gives 1. A name shorter than its row, such as LIN,
    // matches nothing and gives -1. MULTILEADER and LTYPE share kind 36, so the number alone does
    // not tell them apart.
    const std::vector<std::pair<const char*, int>> cases = {{"POLYLINE", 0}, {"ARC", 1}, {"CIRCLE", 2}, {"LINE", 3},
        {"SPLINE", 4}, {"XLINE", 5}, {"RAY", 6}, {"DIMENSION", 7}, {"ELLIPSE", 8}, {"INSERT", 9}, {"VERTEX", 10},
        {"TEXT", 11}, {"3DSOLID", 12}, {"ACAD_PROXY_ENTITY", 13}, {"ARCALIGNEDTEXT", 14}, {"ATTDEF", 15},
        {"ATTRIB", 16}, {"BODY", 17}, {"HATCH", 18}, {"IMAGE", 19}, {"LEADER", 20}, {"LWPOLYLINE", 21},
        {"MLINE", 22}, {"MTEXT", 23}, {"OLEFRAME", 24}, {"POINT", 25}, {"REGION", 26}, {"RTEXT", 27},
        {"SEQEND", 28}, {"SHAPE", 29}, {"SOLID", 30}, {"3DFACE", 31}, {"TOLERANCE", 32}, {"TRACE", 33},
        {"VIEWPORT", 34}, {"WIPEOUT", 35}, {"MULTILEADER", 36}, {"LTYPE", 36},
        // Characters after a row's name do not matter; a leading blank does.
        {"LINE  ", 3}, {"LINEX", 3}, {" LINE", -1}, {"ARCALIGNEDTEXTX", 14}, {"ARCX", 1}, {"line", -1}, {"", -1},
        {"MLEADER", -1}, {"OLE2FRAME", -1}, {"3DSOLIDS", 12}, {"LIN", -1}};
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(kind, EntityKindFromName(name)) << name;
}

TEST(DXFTexts, Utf8AndWindows1250)
{
    EXPECT_EQ(L"", DecodeDxfText(""));
    EXPECT_EQ(L"Walls", DecodeDxfText("Walls"));
    EXPECT_EQ(L"Zdi\u0161\u010d", DecodeDxfText("Zdi\xc5\xa1\xc4\x8d"));     // UTF-8
    // Byte 9A cannot begin a UTF-8 sequence, so the whole text is read as Windows-1250, where 9A
    // is U+0161 and E8 is U+010D.
    EXPECT_EQ(L"Zdi\u0161\u010d", DecodeDxfText("Zdi\x9a\xe8"));             // Windows-1250
    // Both bytes would also be letters or signs in Windows-1250; valid UTF-8 takes precedence. D8
    // gives 0x18, shifted left by six bits is 0x600, and 80 adds nothing.
    EXPECT_EQ(L"\u0600", DecodeDxfText("\xd8\x80"));                         // valid UTF-8
    // C0 80 would spell U+0000 in two bytes, which UTF-8 forbids, so each byte is decoded on its
    // own.
    EXPECT_EQ(L"\u0154\u20ac", DecodeDxfText("\xc0\x80"));                  // overlong form
    EXPECT_EQ(L"\u00ed\u00a0\u20ac", DecodeDxfText("\xed\xa0\x80"));        // a surrogate
    EXPECT_EQ(L"\u00f4\u0090\u20ac\u20ac", DecodeDxfText("\xf4\x90\x80\x80")); // beyond U+10FFFF
    // E8 announces a three-byte sequence, but the text ends there, so it falls back as well.
    EXPECT_EQ(L"\u010d", DecodeDxfText("\xe8"));                               // cut short
}

// The walk over hand-built entity lists, with tables and a recording converter.
class DXFWalkTest : public testing::Test {
protected:
    // Cuts the pairs into entities and walks them.
    void Walk(const DxfPairs& pairs)
    {
        // Held in a member, not a local, so the groups outlive this call and stay alive while a
        // test examines the results. A second Walk replaces them.
        m_groups = std::make_unique<GroupList>(pairs);
        TDXFObjectList objects;
        CDXFReader::SplitIntoObjects(*m_groups, objects, nullptr);
        // Names of entities that are not handled go to standard output, so the capture must span
        // the whole conversion and be ended by GetCapturedStdout.
        testing::internal::CaptureStdout();
        ConvertDxfEntities(m_entities, std::move(objects), m_tables, m_document, m_converter);
        m_reported = testing::internal::GetCapturedStdout();
    }

    TDXFTables m_tables;
    CACDocument m_document{L"plan.dxf"};
    RecordingConverter m_converter;
    CDXFEntities m_entities;
    std::string m_reported;

private:
    std::unique_ptr<GroupList> m_groups;
};

TEST_F(DXFWalkTest, EmptyListChangesNothing)
{
    Walk({});
    EXPECT_TRUE(m_entities.GetCreatedElements().empty());
    EXPECT_TRUE(m_entities.GetInserts().empty());
    EXPECT_TRUE(m_document.ownedElements.empty());
    EXPECT_EQ("", m_reported);
}

TEST_F(DXFWalkTest, KindsAreConvertedCollectedDiscardedOrReported)
{
    // Four outcomes are mixed here: INSERT is collected apart, VIEWPORT vanishes silently, six
    // names are reported, and the other eleven reach the converter. ELLIPSE has a kind of its own
    // yet is reported, just like MLEADER, which has none.
    Walk({{0, "LINE"}, {0, "ARC"}, {0, "CIRCLE"}, {0, "SPLINE"}, {0, "LWPOLYLINE"}, {0, "LEADER"}, {0, "MULTILEADER"},
        {0, "LTYPE"}, {0, "DIMENSION"}, {0, "ARCALIGNEDTEXT"}, {0, "POINT"}, {0, "VERTEX"}, {0, "SEQEND"},
        {0, "INSERT"}, {2, "B"}, {0, "VIEWPORT"}, {0, "HATCH"}, {0, "MLEADER"}, {0, "ELLIPSE"}, {0, "LINE  "}});
    EXPECT_EQ((std::vector<int>{3, 1, 2, 4, 21, 20, 36, 36, 7, 18, 3}), m_converter.Kinds());
    EXPECT_EQ(11u, m_entities.GetCreatedElements().size());
    ASSERT_EQ(1u, m_entities.GetInserts().size());
    EXPECT_EQ(L"B", m_entities.GetInserts()[0].GetBlockName());
    EXPECT_EQ("ARCALIGNEDTEXT\nPOINT\nVERTEX\nSEQEND\nMLEADER\nELLIPSE\n", m_reported);
    // Elements are placed at the line of their entity's first pair.
    EXPECT_EQ(2, m_entities.GetCreatedElements()[0]->GetParsedPositionRow());
    EXPECT_EQ(4, m_entities.GetCreatedElements()[1]->GetParsedPositionRow());
}

TEST_F(DXFWalkTest, LayersWithPlotFlagZeroBuildNothing)
{
    // This record has no group 290 and still counts as plotted; only an explicit zero hides a
    // layer.
    m_tables.layers.emplace_back(GroupList{{2, "0"}});
    m_tables.layers.emplace_back(GroupList{{2, "Hidden"}, {290, "0"}});
    Walk({{0, "LINE"}, {8, "Hidden"}, {0, "LINE"}, {8, "0"}, {0, "LINE"}, {8, "NoRecord"}, {0, "INSERT"},
        {8, "Hidden"}, {0, "TEXT"}, {8, "Hidden"}, {1, "x"}, {0, "HATCH"}, {8, "Hidden"}});
    ASSERT_EQ(3u, m_converter.calls.size());
    EXPECT_EQ(L"0", m_converter.calls[0].layerName);
    EXPECT_EQ(L"NoRecord", m_converter.calls[1].layerName); // follows the first layer
    EXPECT_EQ(L"Hidden", m_converter.calls[2].layerName);   // hatches whatever their layer
    EXPECT_TRUE(m_entities.GetInserts().empty());

    // The first layer record, which others follow, is not plotted.
    m_tables.layers.front().plotFlag = 0;
    // The converter keeps its calls from one walk to the next, so the three above would otherwise
    // still be there.
    m_converter.calls.clear();
    Walk({{0, "LINE"}, {8, "NoRecord"}, {0, "INSERT"}, {8, "NoRecord"}});
    EXPECT_TRUE(m_converter.calls.empty());
    EXPECT_TRUE(m_entities.GetInserts().empty());
}

TEST_F(DXFWalkTest, WithoutLayerRecordsEveryEntityPasses)
{
    // As drawings without TABLES hold them: an INSERT and DIMENSIONs on layers
    // that no record describes.
    Walk({{0, "LINE"}, {8, "A"}, {0, "INSERT"}, {8, "B"}, {2, "Door"}, {0, "DIMENSION"}, {8, "Dims"}, {70, "1"},
        {0, "DIMENSION"}, {8, "Dims"}, {70, "2"}});
    // With no first record to follow, an unknown layer hides nothing.
    EXPECT_EQ((std::vector<int>{3, 7, 7}), m_converter.Kinds());
    ASSERT_EQ(1u, m_entities.GetInserts().size());
    EXPECT_EQ(L"Door", m_entities.GetInserts()[0].GetBlockName());
}

TEST_F(DXFWalkTest, PolylineRuns)
{
    Walk({{0, "POLYLINE"}, {70, "1"}, {0, "VERTEX"}, {10, "1"}, {0, "VERTEX"}, {10, "2"}, {0, "SEQEND"}, {0, "LINE"},
        {0, "POLYLINE"}, {0, "VERTEX"}, {0, "LINE"}});
    // The first run ends at its SEQEND (not reported); the second at the list's end,
    // taking the LINE after it as a vertex.
    EXPECT_EQ((std::vector<int>{0, 3, 0}), m_converter.Kinds());
    EXPECT_EQ("", m_reported);
    // A polyline's position counts entities from zero, not file lines: in the first run POLYLINE
    // is 0, the vertices 1 and 2, and SEQEND 3.
    const auto& created = m_entities.GetCreatedElements();
    ASSERT_EQ(3u, created.size());
    EXPECT_EQ(3, created[0]->GetParsedPositionRow()); // the SEQEND's position in the list
    EXPECT_EQ(8, created[2]->GetParsedPositionRow()); // the list's size: no SEQEND
}

TEST_F(DXFWalkTest, TextsNeedATextAndAreTrimmed)
{
    // The check for a text comes before the trimming: an empty TEXT and an MTEXT without text
    // groups make no element, but three blanks make one whose text is then empty. MTEXT pieces are
    // joined first and trimmed afterwards, so " \tab" and "cd\r\n" become "abcd".
    Walk({{0, "TEXT"}, {1, ""}, {0, "TEXT"}, {1, "   "}, {0, "MTEXT"}, {3, " \tab"}, {1, "cd\r\n"}, {0, "MTEXT"},
        {0, "MULTILEADER"}, {304, "  lead  "}, {0, "MULTILEADER"}});
    const auto& created = m_entities.GetCreatedElements();
    ASSERT_EQ(4u, created.size());
    EXPECT_EQ(L"", dynamic_cast<CACText&>(*created[0]).text);
    EXPECT_EQ(L"abcd", dynamic_cast<CACText&>(*created[1]).text);
    EXPECT_EQ(L"lead", dynamic_cast<CACText&>(*created[2]).text);
    EXPECT_EQ(L"", dynamic_cast<CACText&>(*created[3]).text); // a multileader needs no text
}

TEST_F(DXFWalkTest, DeclinedElementsAreNotListed)
{
    // The converter refuses kind 7, the DIMENSION: the call is still recorded, but no element is
    // listed for it.
    m_converter.declined = {7};
    Walk({{0, "DIMENSION"}, {0, "LINE"}});
    EXPECT_EQ(2u, m_converter.calls.size());
    EXPECT_EQ(1u, m_entities.GetCreatedElements().size());
}

TEST_F(DXFWalkTest, NamesFindTheirLayerInEitherEncodingWhateverTheAnsiCodePage)
{
    Platform::SetAnsiCodePage("WINDOWS-1252");
    m_tables.layers.emplace_back(GroupList{{2, "0"}});
    m_tables.layers.emplace_back(GroupList{{2, "Zdi\x9a"}, {290, "0"}}); // Windows-1250 in the table
    m_tables.layers.emplace_back(GroupList{{2, "Okna\xc5\xa1"}, {290, "0"}}); // UTF-8 in the table
    // Names are compared after decoding, so C5 A1 and 9A both end as U+0161 and find the same
    // record. Four lines thus fall on hidden layers; "Zdi" matches no record and follows layer
    // "0", which is plotted.
    Walk({{0, "LINE"}, {8, "Zdi\xc5\xa1"}, {0, "LINE"}, {8, "Zdi\x9a"}, {0, "LINE"}, {8, "Okna\x9a"}, {0, "LINE"},
        {8, "Okna\xc5\xa1"}, {0, "LINE"}, {8, "Zdi"}});
    // Comes before the assertions because a failing ASSERT_EQ leaves the test at once and would
    // skip it.
    Platform::SetAnsiCodePage("");
    EXPECT_EQ(L"Zdi\u0161", m_tables.layers[1].name);
    ASSERT_EQ(1u, m_converter.calls.size());
    EXPECT_EQ(L"Zdi", m_converter.calls[0].layerName);
}

TEST(DXFCommonGroups, ReadInOrderWithTheExtrusionRule)
{
    CDXFEntity record;
    ReadCommonGroups(record, GroupList{{0, "ARC"}, {10, "2"}, {20, "3"}, {30, "4"}, {210, "0"}, {220, "0"},
        {230, "-1"}, {62, "5"}, {420, "16711935.7"}, {8, "L"}, {6, "DASHED"}, {48, "0.5"}});
    EXPECT_EQ(2.0, record.x); // the extrusion came after the centre
    EXPECT_EQ(3.0, record.y);
    EXPECT_EQ(4.0, record.z);
    EXPECT_EQ(2, record.lineNumber);
    EXPECT_EQ(5, record.colorNumber);
    // The fraction is dropped, not rounded: 16711935 is 0xFF00FF, whereas rounding up would give
    // 0xFF0100 and spoil two channels.
    EXPECT_EQ(0xFF00FF, record.trueColor);
    EXPECT_EQ(L"L", record.layerName);
    EXPECT_EQ(L"DASHED", record.lineTypeName);
    EXPECT_EQ(0.5, record.lineTypeScale);
    EXPECT_EQ(-1.0, record.extrusionZ);

    // With the extrusion read first, later coordinates are converted as they arrive. An extrusion
    // of -1 along Z turns the X axis round and leaves Y alone, so (2, 3, 4) becomes (-2, 3, -4).
    // Group order therefore changes the result.
    CDXFEntity mirrored;
    ReadCommonGroups(mirrored, GroupList{{230, "-1"}, {10, "2"}, {20, "3"}, {30, "4"}});
    EXPECT_EQ(-2.0, mirrored.x);
    EXPECT_EQ(3.0, mirrored.y);
    EXPECT_EQ(-4.0, mirrored.z);

    // The -1 defaults mean that no colour was read; 0 could not serve for trueColor, being black.
    const CDXFEntity defaults;
    EXPECT_EQ(-1, defaults.colorNumber);
    EXPECT_EQ(-1, defaults.trueColor);
    EXPECT_EQ(1.0, defaults.lineTypeScale);
    EXPECT_EQ(0.0, defaults.extrusionZ);
}

TEST(DXFCommonGroups, LWPolylineVerticesAreMirroredByTheExtrusion)
{
    // Each group 10 opens a new vertex and the 20 after it completes it. The extrusion precedes
    // both, so x changes sign: 1 becomes -1 and -3 becomes 3.
    const CDXFLWPolyline polyline(GroupList{{0, "LWPOLYLINE"}, {210, "0"}, {220, "0"}, {230, "-1"}, {10, "1"},
        {20, "2"}, {10, "-3"}, {20, "4"}});
    ASSERT_EQ(2u, polyline.vertices.size());
    EXPECT_EQ(-1.0, polyline.vertices[0].x);
    EXPECT_EQ(2.0, polyline.vertices[0].y);
    EXPECT_EQ(3.0, polyline.vertices[1].x);
    EXPECT_EQ(4.0, polyline.vertices[1].y);
}

TEST(DXFBlocks, FindBlockByName)
{
    CDXFBlock first(L"A");
    CDXFBlock second(L"B");
    const std::vector<CDXFBlock*> blocks{&first, &second};
    EXPECT_EQ(&second, FindBlockByName(blocks, L"B"));
    // The comparison is case-sensitive, so "b" is not found and yields the first block, not the
    // second. A null result means only that the list is empty; callers cannot tell a miss from a
    // match on the first block.
    EXPECT_EQ(&first, FindBlockByName(blocks, L"b"));
    EXPECT_EQ(&first, FindBlockByName(blocks, L"missing"));
    EXPECT_EQ(nullptr, FindBlockByName({}, L"A"));
}

} // namespace
