/*
 * Checks how synchronisation settings and terrain positions are read from XML elements, changed
 * through JSON and written back. Most tests parse a small XML text into a Block, build an
 * ElementSynchronisationInfo from its element together with the id of the element being read, and
 * then look at the fields. The write tests call ToXml on the same element and either compare the
 * printed text or read the element again. That id decides whether the settings apply at all, so
 * the same XML can give different answers for different ids.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <json/value.h>
#include <tinyxml.h>

#include "Diagnostics/exceptions.h"
#include "Formats/KXTinyXml.h"
#include "UserData/ElementSynchronisationInfo.h"
#include "UserData/KorvexUserData.h"
#include "UserData/TerrainPosition.h"
#include "support/UserDataText.h"

namespace {

using korvex::test::JsonOf;
using korvex::test::Printed;

// A block parsed from text.
class Block {
public:
    // A failed parse is reported with EXPECT, since the ASSERT macros return from the function and
    // can't be used in a constructor. The text is streamed into the message to show which children
    // were malformed.
    explicit Block(const std::string& children)
    {
        const std::string text = "<ElementSynchronisation>" + children + "</ElementSynchronisation>";
        EXPECT_TRUE(KXTinyXml::ParseText(m_document, text, TIXML_ENCODING_UTF8)) << text;
    }
    // The reference points into m_document, so it is good only while the Block lives. A temporary
    // such as Block("").Element() lasts until the end of the full expression, long enough for a
    // constructor call.
    TiXmlElement& Element() { return *m_document.RootElement(); }
    // Prints the element as part of a whole user-data document and cuts out the piece from its
    // opening tag up to the end of CustomProperties. If the opening tag were not found, substr
    // would throw out_of_range instead of returning a misleading text.
    std::string Text()
    {
        KorvexUserData data;
        data.GetData("ElementSynchronisation") = Element();
        const std::string printed = Printed(data);
        const size_t start = printed.find("<ElementSynchronisation");
        return printed.substr(start, printed.find("</CustomProperties>") - start);
    }

private:
    TiXmlDocument m_document;
};

TEST(ElementSynchronisationInfo, ReadsEveryField)
{
    // The values mix forms that must be told apart: a decimal comma and a decimal point, a leading
    // space before a number, and text that isn't a number, which reads as 0. 4294967296 is 2 to
    // the power of 32, whose low 32 bits are all zero, so a flag read through a 32-bit integer
    // would come out false.
    Block block("<Target>E1</Target><Parent>P1</Parent><PositionOrigin>1,5</PositionOrigin>"
                "<HeadingOffset>2.25</HeadingOffset><InclinationOffset>-1</InclinationOffset>"
                "<PositionOffset x='0.5' y='1,5' z='bad'/><SyncPosition>cartesian</SyncPosition>"
                "<SyncHeading>1</SyncHeading><SyncInclination>true</SyncInclination><SyncFloor> 2</SyncFloor>"
                "<SyncParentMirror>1</SyncParentMirror><FlippedMirror>0</FlippedMirror>"
                "<PositionReference>50</PositionReference><SyncExistence>4294967296</SyncExistence>"
                "<SyncLength>0</SyncLength><SyncHeight>1</SyncHeight><PositionOriginZ>3</PositionOriginZ>"
                "<PreserveType>1</PreserveType><PreservedType>Wall type</PreservedType>"
                "<SyncLengthParam>A</SyncLengthParam><SyncHeightParam>B</SyncHeightParam>"
                "<SyncTopTexture>1</SyncTopTexture>");
    const ElementSynchronisationInfo info(block.Element(), "E1");
    EXPECT_STREQ(info.elementId, "E1");
    EXPECT_STREQ(info.parent, "P1");
    EXPECT_EQ(info.positionOrigin, 1.5);
    EXPECT_EQ(info.headingOffset, 2.25);
    EXPECT_EQ(info.inclinationOffset, -1.0);
    EXPECT_EQ(info.positionOffset.x, 0.5);
    EXPECT_EQ(info.positionOffset.y, 1.5);
    EXPECT_EQ(info.positionOffset.z, 0.0);
    EXPECT_EQ(info.positionMode, ElementSynchronisationInfo::EPositionCartesian);
    EXPECT_TRUE(info.syncHeading);
    EXPECT_FALSE(info.syncInclination) << "\"true\" is no non-zero integer";
    EXPECT_TRUE(info.syncFloor);
    EXPECT_TRUE(info.syncParentMirror);
    EXPECT_FALSE(info.flippedMirror);
    EXPECT_EQ(info.positionReference, 50);
    EXPECT_TRUE(info.syncExistence) << "a non-zero integer beyond 32 bits";
    EXPECT_FALSE(info.syncLength);
    EXPECT_TRUE(info.syncHeight);
    EXPECT_EQ(info.positionOriginZ, 3.0);
    EXPECT_TRUE(info.preserveType);
    EXPECT_STREQ(info.preservedType, "Wall type");
    EXPECT_STREQ(info.syncLengthParam, "A");
    EXPECT_STREQ(info.syncHeightParam, "B");
    EXPECT_TRUE(info.syncTopTexture);
    EXPECT_TRUE(info.applies);
    EXPECT_TRUE(info.IsEnabled());
}

TEST(ElementSynchronisationInfo, AppliesAndIsEnabled)
{
    struct Case {
        const char* name;
        const char* children;
        const char* elementId;
        bool applies;
        bool enabled;
    };
    // A block applies when its target is missing, empty or equal to the id, but a null GUID never
    // counts as a match, even with itself. To be enabled it must apply and also synchronise
    // something: a position mode, a flag other than the two mirror flags, or the preserved type.
    // The position text is case-sensitive, so Cartesian with a capital enables nothing.
    const Case cases[] = {
        {"made for A, read for B", "<Target>A</Target><SyncHeading>1</SyncHeading>", "B", false, false},
        {"made for A, read for A", "<Target>A</Target><SyncHeading>1</SyncHeading>", "A", true, true},
        {"no target applies anywhere", "<SyncFloor>1</SyncFloor>", "B", true, true},
        {"an empty target applies anywhere", "<Target/><SyncPosition>plane</SyncPosition>", "B", true, true},
        {"nothing synchronised", "<Target>A</Target>", "A", true, false},
        {"mirrors alone do not enable", "<SyncParentMirror>1</SyncParentMirror><FlippedMirror>1</FlippedMirror>", "A",
            true, false},
        {"unknown position text", "<SyncPosition>Cartesian</SyncPosition>", "A", true, false},
        {"each other flag enables", "<SyncInclination>1</SyncInclination>", "A", true, true},
        {"existence", "<SyncExistence>1</SyncExistence>", "A", true, true},
        {"length", "<SyncLength>1</SyncLength>", "A", true, true},
        {"height", "<SyncHeight>1</SyncHeight>", "A", true, true},
        {"type", "<PreserveType>1</PreserveType>", "A", true, true},
        {"top texture", "<SyncTopTexture>1</SyncTopTexture>", "A", true, true},
        {"a null GUID as id", "<Target>{00000000-0000-0000-0000-000000000000}</Target><SyncFloor>1</SyncFloor>",
            "{00000000-0000-0000-0000-000000000000}", false, false},
    };
    for (const Case& c : cases) {
        Block block(c.children);
        const ElementSynchronisationInfo info(block.Element(), c.elementId);
        EXPECT_EQ(info.applies, c.applies) << c.name;
        EXPECT_EQ(info.IsEnabled(), c.enabled) << c.name;
    }
}

TEST(ElementSynchronisationInfo, IdsThatAreTooLongThrow)
{
    // The limits are tested from both sides: ids of 39 characters and a preserved type of 79 are
    // accepted, while 40 and 80 throw. The limit covers the id passed in as well as texts from the
    // XML.
    const std::string tooLong(40, 'x');
    EXPECT_THROW(ElementSynchronisationInfo(Block("").Element(), tooLong), KXException);
    Block longParent("<Parent>" + tooLong + "</Parent>");
    EXPECT_THROW(ElementSynchronisationInfo(longParent.Element(), "A"), KXException);
    Block longType("<PreservedType>" + std::string(80, 't') + "</PreservedType>");
    EXPECT_THROW(ElementSynchronisationInfo(longType.Element(), "A"), KXException);
    Block fits("<PreservedType>" + std::string(79, 't') + "</PreservedType>");
    EXPECT_NO_THROW(ElementSynchronisationInfo(fits.Element(), std::string(39, 'x')));

    Block empty("");
    ElementSynchronisationInfo info(empty.Element(), "A");
    // The same limit holds on the JSON path, so an over-long parent can't get in through a later
    // change either.
    EXPECT_THROW(info.SetFromJson(JsonOf("{\"parent\": \"" + tooLong + "\"}")), KXException);
}

TEST(ElementSynchronisationInfo, ToXmlKeepsExistingElementsInPlaceAndAppendsTheRest)
{
    // Custom is an element the class doesn't know, and Target occurs twice. Writing with an empty
    // id must keep the first and remove both targets, not just the first one found.
    Block block("<Custom>c</Custom><SyncFloor>1</SyncFloor><Target>OLD</Target><Target>OLD2</Target>");
    ElementSynchronisationInfo info(block.Element(), "");
    // The three offsets show that six significant digits are written: 0.1234567 becomes 0.123457,
    // and 1234567 becomes 1.23457e+06. Reading such a block back therefore doesn't restore every
    // value exactly.
    info.positionOffset = {0.1234567, 1e-7, 1234567};
    info.positionReference = -9999;
    info.headingOffset = 0.1;
    info.preservedType = "T";
    info.ToXml(block.Element());
    // SyncFloor keeps its place after Custom, and the elements that were missing follow in a fixed
    // order. Empty texts still get an element, unlike the empty target.
    EXPECT_EQ(block.Text(),
        "<ElementSynchronisation><Custom>c</Custom><SyncFloor>1</SyncFloor><Parent /><SyncHeading>0</SyncHeading>"
        "<SyncInclination>0</SyncInclination><SyncParentMirror>0</SyncParentMirror><SyncExistence>0</SyncExistence>"
        "<SyncLength>0</SyncLength><SyncHeight>0</SyncHeight><PositionReference>-9999</PositionReference>"
        "<SyncPosition>no</SyncPosition><HeadingOffset>0.1</HeadingOffset><InclinationOffset>0</InclinationOffset>"
        "<PositionOrigin>0</PositionOrigin><PositionOriginZ>0</PositionOriginZ><FlippedMirror>0</FlippedMirror>"
        "<PreserveType>0</PreserveType><PreservedType>T</PreservedType>"
        "<PositionOffset x=\"0.123457\" y=\"1e-07\" z=\"1.23457e+06\" /><SyncLengthParam /><SyncHeightParam />"
        "<SyncTopTexture>0</SyncTopTexture></ElementSynchronisation>");

    // With an id set, ToXml writes a target again, so the block applies to E2 and no longer to E3.
    info.elementId = "E2";
    info.ToXml(block.Element());
    const ElementSynchronisationInfo reread(block.Element(), "E2");
    EXPECT_TRUE(reread.applies);
    EXPECT_EQ(reread.positionReference, -9999);
    EXPECT_STREQ(reread.preservedType, "T");
    EXPECT_FALSE(ElementSynchronisationInfo(block.Element(), "E3").applies);
}

TEST(ElementSynchronisationInfo, SetFromJsonChangesOnlyWhatIsPresent)
{
    // Parent and SyncHeight have no key in the JSON below and must survive it, while HeadingOffset
    // starts at 4 so that its change to 1.25 can be seen.
    Block block("<Parent>P</Parent><HeadingOffset>4</HeadingOffset><SyncHeight>1</SyncHeight>");
    ElementSynchronisationInfo info(block.Element(), "A");
    // Numbers serve as flags here: 5 is true and 0 is false. The unknown position text "other"
    // ends as EPositionNo, and "exterior" stands for the position reference 100. The keys applies
    // and element_id are ignored, since both follow from the constructor's arguments.
    info.SetFromJson(JsonOf(R"({"heading_offset": 1.25, "inclination_offset": 3, "position_origin": -2,
        "position_origin_z": 0.5, "preserve_type": 1, "preserved_type": "Type", "sync_length_param": "L",
        "sync_height_param": "H", "sync_top_texture": true, "sync_existence": 0, "sync_inclination": 5,
        "sync_parent_mirror": 1, "sync_length": 1, "sync_position": "other", "position_reference": "exterior",
        "applies": false, "element_id": "X"})"));
    EXPECT_STREQ(info.parent, "P");
    EXPECT_EQ(info.headingOffset, 1.25);
    EXPECT_EQ(info.inclinationOffset, 3.0);
    EXPECT_EQ(info.positionOrigin, -2.0);
    EXPECT_EQ(info.positionOriginZ, 0.5);
    EXPECT_TRUE(info.preserveType);
    EXPECT_STREQ(info.preservedType, "Type");
    EXPECT_STREQ(info.syncLengthParam, "L");
    EXPECT_STREQ(info.syncHeightParam, "H");
    EXPECT_TRUE(info.syncTopTexture);
    EXPECT_FALSE(info.syncExistence);
    EXPECT_TRUE(info.syncInclination);
    EXPECT_TRUE(info.syncParentMirror);
    EXPECT_TRUE(info.syncLength);
    EXPECT_TRUE(info.syncHeight);
    EXPECT_EQ(info.positionMode, ElementSynchronisationInfo::EPositionNo);
    EXPECT_EQ(info.positionReference, 100);
    EXPECT_TRUE(info.applies);
    EXPECT_STREQ(info.elementId, "A");

    // A text where a number is expected stops the reading; what came before stays.
    EXPECT_THROW(info.SetFromJson(JsonOf(R"({"parent": "Q", "heading_offset": "wide"})")), std::exception);
    // Q is kept because SetFromJson takes parent before heading_offset; swapping those reads would
    // fail here.
    EXPECT_STREQ(info.parent, "Q");
    EXPECT_EQ(info.headingOffset, 1.25);
}

TEST(TerrainPosition, ReadsAndWritesTheFourNumbers)
{
    TiXmlElement block("TerrainPosition");
    const TerrainPosition empty(block);
    EXPECT_EQ(empty.offsetX, 0.0);
    EXPECT_EQ(empty.rotationZ, 0.0);

    TerrainPosition position(block);
    // Fifteen significant digits, far more than a float or a six-digit text could carry, so the
    // round trip fails if either is used on the way.
    position.offsetX = -734512.123456789;
    position.offsetY = -1045678.5;
    position.offsetZ = 250.75;
    position.rotationZ = 0.1;
    position.ToXml(block);
    // Replaces the text node that ToXml wrote, so the reader meets a decimal comma the writer
    // doesn't produce itself.
    block.FirstChildElement("OffsetY")->FirstChild()->SetValue("-1045678,5");
    const TerrainPosition reread(block);
    EXPECT_DOUBLE_EQ(reread.offsetX, -734512.123456789);
    EXPECT_EQ(reread.offsetY, -1045678.5) << "a decimal comma is read";
    EXPECT_EQ(reread.offsetZ, 250.75);
    EXPECT_EQ(reread.rotationZ, 0.1);

    // Text that isn't a number gives 0, not an exception and not the earlier 250.75.
    block.FirstChildElement("OffsetZ")->FirstChild()->SetValue("high");
    EXPECT_EQ(TerrainPosition(block).offsetZ, 0.0);
}

} // namespace
