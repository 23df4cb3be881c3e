// The ETICS and boundary-condition data of composites: read from catalogue
// elements, written back in the form that is read, and read back again.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include "Catalogue/CMaterialXMLParser.h"
#include "support/TinyXmlText.h"

namespace {

using korvex::test::TinyXmlPrinted;

// The first element of the text, owned by the document it lives in.
class XmlFixture {
public:
    // UTF-8 is named explicitly so that accented text is not left to encoding detection. Malformed
    // text is reported together with the input, and the test goes on.
    explicit XmlFixture(const std::string& text)
    {
        m_document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        EXPECT_FALSE(m_document.Error()) << text;
    }
    // The pointer is valid only as long as this fixture lives, so callers keep the fixture in a
    // named variable while they use the element.
    TiXmlElement* Root() { return m_document.RootElement(); }

private:
    TiXmlDocument m_document;
};

// The fixture ends with this function, so the result may hold nothing that points into the XML;
// the fields checked here are strings, numbers and containers of them.
EticsStruct Read(const std::string& text)
{
    XmlFixture xml(text);
    EticsStruct etics;
    CMaterialXMLParser::ProcessEtics(xml.Root(), etics);
    return etics;
}

// Writes into a fresh element, so the text holds only what DumpEtics adds. The caller picks the
// element name, because DumpEtics fills an element that already exists.
std::string Dumped(const EticsStruct& etics)
{
    TiXmlElement element("Etics");
    CMaterialXMLParser::DumpEtics(etics, element);
    return TinyXmlPrinted(element);
}

// The fractions are sums of powers of two and all numbers fit in six significant digits, so they
// survive the trip through text unchanged and can be compared exactly.
EticsStruct FullEtics()
{
    EticsStruct etics;
    etics.usageCategory = L"B";
    etics.insulationType = L"Minerální vata";
    etics.montageType = L"C";
    etics.selectedAnchor = 2;
    etics.panelWidth = 0.5;
    etics.panelHeight = 1.25;
    SandwichAnchor first;
    first.name = L"Hmoždinka č. 1";
    first.guid = "a-1";
    first.montage = "flush";
    first.rpanel = 0.25;
    first.rjoint = 0.125;
    first.inSituForce = 1500;
    first.otherAttributes = {{"Depth", L"60"}, {"Maker", L"Ejot"}};
    // The second anchor keeps its defaults apart from name and guid, which shows how empty texts
    // and zeros are written.
    SandwichAnchor second;
    second.name = L"Second";
    second.guid = "a-2";
    etics.anchors = {first, second};
    return etics;
}

void ExpectSameAnchor(const SandwichAnchor& read, const SandwichAnchor& written)
{
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.guid, written.guid);
    EXPECT_EQ(read.montage, written.montage);
    EXPECT_EQ(read.rpanel, written.rpanel);
    EXPECT_EQ(read.rjoint, written.rjoint);
    EXPECT_EQ(read.inSituForce, written.inSituForce);
    EXPECT_EQ(read.otherAttributes, written.otherAttributes);
}

void ExpectSameEtics(const EticsStruct& read, const EticsStruct& written)
{
    EXPECT_EQ(read.usageCategory, written.usageCategory);
    EXPECT_EQ(read.insulationType, written.insulationType);
    EXPECT_EQ(read.montageType, written.montageType);
    EXPECT_EQ(read.selectedAnchor, written.selectedAnchor);
    EXPECT_EQ(read.panelWidth, written.panelWidth);
    EXPECT_EQ(read.panelHeight, written.panelHeight);
    // Stops before the loop when the counts differ, since the loop indexes both lists. The
    // assertion leaves only this helper, not the test that called it.
    ASSERT_EQ(read.anchors.size(), written.anchors.size());
    for (size_t i = 0; i < read.anchors.size(); ++i)
        ExpectSameAnchor(read.anchors[i], written.anchors[i]);
}

TEST(CatalogueEtics, MissingChildrenGiveTheDefaultsAndEarlierAnchorsGo)
{
    XmlFixture xml("<Etics/>");
    // Every field starts with another value, so the test passes only if ProcessEtics assigns the
    // defaults and clears the list instead of skipping absent children.
    EticsStruct etics = FullEtics();
    CMaterialXMLParser::ProcessEtics(xml.Root(), etics);
    // The reader's default is "A", whereas a newly constructed EticsStruct holds an empty text
    // here.
    EXPECT_EQ(etics.usageCategory, L"A");
    EXPECT_EQ(etics.insulationType, L"");
    EXPECT_EQ(etics.montageType, L"A");
    EXPECT_EQ(etics.selectedAnchor, 0);
    EXPECT_EQ(etics.panelWidth, 0);
    EXPECT_EQ(etics.panelHeight, 0);
    EXPECT_TRUE(etics.anchors.empty());
}

TEST(CatalogueEtics, ANullElementGivesTheDefaults)
{
    EticsStruct etics = FullEtics();
    // A null element is accepted and handled like one without children: the earlier values and
    // anchors go.
    CMaterialXMLParser::ProcessEtics(nullptr, etics);
    EXPECT_EQ(etics.usageCategory, L"A");
    EXPECT_EQ(etics.montageType, L"A");
    EXPECT_TRUE(etics.anchors.empty());
}

TEST(CatalogueEtics, ReadsTextsNumbersAndAnchors)
{
    // The input mixes forms the reader has to cope with: a child without text, a decimal comma,
    // numbers with trailing text, a character reference, and attributes in both spellings.
    const EticsStruct etics = Read("<Etics><UsageCategory/><InsulationType>EPS</InsulationType>"
                                   "<MontageType>D</MontageType><SelectedAnchor> 3 of 4</SelectedAnchor>"
                                   "<PanelWidth>1,25</PanelWidth><PanelHeight>0.5 m</PanelHeight>"
                                   "<Anchors><Anchor Guid=\"g1\" Name=\"K&#269;\" Montage=\"sunk\" Rpanel=\"0.35kN\""
                                   " Rjoint=\"x\" InSituForce=\"-2e1\" guid=\"g2\" Colour=\"red\"/>"
                                   "<Other Name=\"skipped\"/><Anchor/></Anchors></Etics>");
    EXPECT_EQ(etics.usageCategory, L""); // present without text
    EXPECT_EQ(etics.insulationType, L"EPS");
    EXPECT_EQ(etics.montageType, L"D");
    // The integer is read from the front of the text: the leading blank is skipped and reading
    // ends after 3, so " 3 of 4" gives 3.
    EXPECT_EQ(etics.selectedAnchor, 3);
    // A comma counts as the decimal point, so "1,25" gives 1.25.
    EXPECT_EQ(etics.panelWidth, 1.25);
    EXPECT_EQ(etics.panelHeight, 0); // not wholly a number
    // Only Anchor children count. Other is passed over, while the empty Anchor still yields an
    // entry with defaults.
    ASSERT_EQ(etics.anchors.size(), 2u);
    const SandwichAnchor& anchor = etics.anchors[0];
    EXPECT_EQ(anchor.guid, "g2"); // the later of "Guid" and "guid"
    EXPECT_EQ(anchor.name, L"K\u010d");
    EXPECT_EQ(anchor.montage, "sunk");
    // Anchor numbers are read more leniently than panel sizes: "0.35kN" gives 0.35, though "0.5 m"
    // gave 0 above. Text without a leading number, such as "x", gives 0.
    EXPECT_EQ(anchor.rpanel, 0.35);
    EXPECT_EQ(anchor.rjoint, 0);
    EXPECT_EQ(anchor.inSituForce, -20);
    // Only attributes without a field of their own land in this map; both spellings of the guid
    // are recognised and kept out of it.
    EXPECT_EQ(anchor.otherAttributes, (std::map<std::string, std::wstring>{{"Colour", L"red"}}));
    EXPECT_EQ(etics.anchors[1].name, L"");
}

TEST(CatalogueEtics, DumpWritesTheFormThatIsRead)
{
    // The fixed attributes come first, with guid in lower case, and the extra ones follow in key
    // order. Empty texts and zeros of an anchor are written out.
    EXPECT_EQ(Dumped(FullEtics()),
        "<Etics><UsageCategory>B</UsageCategory><InsulationType>Minerální vata</InsulationType>"
        "<MontageType>C</MontageType><SelectedAnchor>2</SelectedAnchor><PanelWidth>0.5</PanelWidth>"
        "<PanelHeight>1.25</PanelHeight><Anchors>"
        "<Anchor Name=\"Hmoždinka č. 1\" guid=\"a-1\" Montage=\"flush\" Rpanel=\"0.25\" Rjoint=\"0.125\""
        " InSituForce=\"1500\" Depth=\"60\" Maker=\"Ejot\" />"
        "<Anchor Name=\"Second\" guid=\"a-2\" Montage=\"\" Rpanel=\"0\" Rjoint=\"0\" InSituForce=\"0\" />"
        "</Anchors></Etics>");
}

TEST(CatalogueEtics, DumpedDataReadsBack)
{
    const EticsStruct written = FullEtics();
    ExpectSameEtics(Read(Dumped(written)), written);
}

TEST(CatalogueEtics, AZeroPanelSizeIsNotWrittenAndReadsBackAsZero)
{
    EticsStruct written = FullEtics();
    written.panelWidth = 0;
    const std::string text = Dumped(written);
    // The element is left out for a width of 0, and a missing element is read as 0, so the round
    // trip still gives an equal record.
    EXPECT_EQ(text.find("PanelWidth"), std::string::npos) << text;
    EXPECT_NE(text.find("<PanelHeight>"), std::string::npos) << text;
    ExpectSameEtics(Read(text), written);
}

TEST(CatalogueEtics, AnchorNumbersPassThroughSixDigitsAndExtraNamesReplaceEarlierOnes)
{
    SandwichAnchor anchor;
    // Six significant digits are kept, so 0.123456789 becomes 0.123457 and 1234567 becomes
    // 1.23457e+06, which reads back as 1234570.
    anchor.rpanel = 0.123456789;
    anchor.rjoint = 1e-7;
    anchor.inSituForce = 1234567;
    // The extra attributes are set after the fixed ones, so "Name" overwrites the anchor's own
    // name in its place, and "a" is appended at the end.
    anchor.otherAttributes = {{"Name", L"Replaced"}, {"a", L"1"}};
    TiXmlElement anchors("Anchors");
    CMaterialXMLParser::AddAnchor(anchors, anchor);
    EXPECT_EQ(TinyXmlPrinted(anchors),
        "<Anchors><Anchor Name=\"Replaced\" guid=\"\" Montage=\"\" Rpanel=\"0.123457\" Rjoint=\"1e-07\""
        " InSituForce=\"1.23457e+06\" a=\"1\" /></Anchors>");
}

TEST(CatalogueEtics, DumpAppendsToAnchorsThatAreThere)
{
    // The one anchor already present is kept in front and the two from FullEtics follow, which
    // makes three. Dumping twice into the same element would therefore repeat the anchors.
    XmlFixture xml("<Etics><Anchors><Anchor Name=\"old\"/></Anchors></Etics>");
    CMaterialXMLParser::DumpEtics(FullEtics(), *xml.Root());
    EticsStruct read;
    CMaterialXMLParser::ProcessEtics(xml.Root(), read);
    ASSERT_EQ(read.anchors.size(), 3u);
    EXPECT_EQ(read.anchors[0].name, L"old");
}

TEST(CatalogueBoundaryConditions, DumpReplacesChildrenKeepsAttributesAndPrintsSixDigits)
{
    // Rhsicr exists already, so its value changes in place and it stays ahead of safetyRhMargin,
    // which is appended. The unknown attribute stays, while the child element and the loose text
    // go.
    XmlFixture xml("<InteriorCondition keep=\"yes\" Rhsicr=\"9\"><Old/>text</InteriorCondition>");
    BoundaryCondition condition;
    condition.safetyRhMargin = 0.05;
    condition.rhsicr = 2.0 / 3.0;
    // Entries are printed in key order and not in the order they are added: Air comes before
    // Temperature, and Delta before Value.
    condition.values["Temperature"] = {{"Value", 20}, {"Delta", -0.5}};
    condition.values["Air"] = {{"Rh", 55.5}};
    CMaterialXMLParser::DumpBoundaryConditions(condition, *xml.Root());
    EXPECT_EQ(TinyXmlPrinted(*xml.Root()),
        "<InteriorCondition keep=\"yes\" Rhsicr=\"0.666667\" safetyRhMargin=\"0.05\">"
        "<Air Rh=\"55.5\" /><Temperature Delta=\"-0.5\" Value=\"20\" /></InteriorCondition>");
}

} // namespace
