// The user data written for composite records and for the free attributes of
// catalogue records.
#include <gtest/gtest.h>

#include "Catalogue/CMaterialXMLParser.h"
#include "Catalogue/CompositeStruct.h"
#include "UserData/KorvexUserData.h"
#include "support/GoldenText.h"
#include "support/UserDataText.h"

namespace {

using korvex::test::ExpectReadsBack;
using korvex::test::MatchesGoldenText;
using korvex::test::Printed;

// The constructor takes only the name, the type and two ids, so value and guid are assigned
// afterwards. An empty value is meaningful here: it asks the writer to remove the property of that
// name.
FreeAttributeValue Attribute(const std::wstring& name, const std::wstring& value, int type = 2,
    const std::string& guid = "")
{
    FreeAttributeValue attribute(name, type, "-1", "-1");
    attribute.value = value;
    attribute.guid = guid;
    return attribute;
}

// Gives data to each block the writer produces. The golden text is compared with what this record
// yields, so a value changed here has to be changed there as well.
CompositeStruct FullComposite()
{
    CompositeStruct composite;
    composite.korvexId = "kx-42";
    composite.version = "3.1";
    composite.windLoad = true;
    // One attribute has a value to set. The other is empty and shares its name with a property in
    // EarlierData, so the removal path runs too.
    composite.freeAttributes = {Attribute(L"Colour", L"Šedá", 2, "g1"), Attribute(L"obsolete", L"", 3)};
    // Two Properties elements stand side by side without a common root, so this string is not a
    // single well-formed XML document.
    composite.propertySetsXml = "<Properties><Pset Guid=\"p1\" Name=\"Set\"><Property Guid=\"q1\">5</Property>"
                                "</Pset></Properties><Properties><Pset Guid=\"ignored\"/></Properties>";
    composite.ifcPropertiesXml = "<IFC><IFCProperties Class=\"IfcWall\"><Item Name=\"a\">1</Item></IFCProperties>"
                                 "<IFCProperties Class=\"IfcSlab\"/></IFC>";
    composite.thermalProperties.attributes = {{"Uvalue", L"0.18"}, {"Method", L"ČSN"}};
    composite.thermalProperties.interior.safetyRhMargin = 5;
    composite.thermalProperties.interior.rhsicr = 80;
    // The outer key becomes a child element and the inner map its attributes, so this entry stands
    // for Temperature with Value 21.
    composite.thermalProperties.interior.values["Temperature"] = {{"Value", 21}};
    composite.thermalProperties.exterior.values["Temperature"] = {{"Value", -15}};
    SandwichAnchor anchor;
    anchor.name = L"A1";
    anchor.guid = "an-1";
    anchor.rpanel = 0.5;
    composite.etics.usageCategory = L"C";
    composite.etics.panelWidth = 0.6;
    // At least one anchor is needed for the Etics block to be written at all; with an empty list
    // the block is removed.
    composite.etics.anchors = {anchor};
    return composite;
}

// A document that already holds what the writers must replace or remove.
KorvexUserData EarlierData()
{
    KorvexUserData data;
    // A result of 0 means the text was read. EXPECT_EQ is used because the ASSERT macros return
    // without a value and would not compile in a function that returns data.
    EXPECT_EQ(data.ReadFromMemory(
                  "<KorvexUserData version=\"1.0\"><Properties><Unique><obsolete>x</obsolete>"
                  "<checked_version>2</checked_version><kept>k</kept></Unique></Properties><CustomProperties>"
                  "<IFC old=\"1\"><Old/></IFC><Etics><Stale/></Etics><ThermalProperties a=\"b\"><Stale/>"
                  "</ThermalProperties></CustomProperties></KorvexUserData>"),
        0);
    return data;
}

TEST(CatalogueCompositeUserData, WritesEveryBlockAsTheGoldenText)
{
    // Starting from filled data makes leftovers visible: a Stale element or an old attribute that
    // survived the writer would show up in the printed text.
    KorvexUserData data = EarlierData();
    CMaterialXMLParser::FillCompositeStructUserData(FullComposite(), data);
    EXPECT_TRUE(MatchesGoldenText(Printed(data), "Catalogue/composite-userdata.xml"));
    ExpectReadsBack(data);
}

TEST(CatalogueCompositeUserData, TheEticsBlockReadsBackIntoTheComposite)
{
    KorvexUserData data;
    const CompositeStruct composite = FullComposite();
    CMaterialXMLParser::FillCompositeStructUserData(composite, data);
    EticsStruct read;
    // ProcessEtics reads the very element that the writer has just created, so both sides must
    // agree on element and attribute names.
    CMaterialXMLParser::ProcessEtics(&data.GetData("Etics"), read);
    EXPECT_EQ(read.usageCategory, L"C");
    EXPECT_EQ(read.panelWidth, 0.6);
    ASSERT_EQ(read.anchors.size(), 1u);
    EXPECT_EQ(read.anchors[0].guid, "an-1");
    EXPECT_EQ(read.anchors[0].rpanel, 0.5);
}

TEST(CatalogueCompositeUserData, WithoutAnchorsTheEticsBlockGoesAndEmptyThermalDataIsWritten)
{
    KorvexUserData data = EarlierData();
    CompositeStruct composite;
    composite.etics.usageCategory = L"B"; // set, but no anchors
    CMaterialXMLParser::FillCompositeStructUserData(composite, data);
    // checked_version is gone although nothing asked for it, while obsolete stays because this
    // composite has no attribute of that name. IFC and ThermalProperties lose their old attributes
    // and children, and an empty Psets is added.
    EXPECT_EQ(Printed(data),
        "<KorvexUserData version=\"1.0\"><Properties><Unique><obsolete>x</obsolete><kept>k</kept>"
        "<guid /><version /><wind_load>0</wind_load></Unique></Properties><CustomProperties>"
        "<IFC /><ThermalProperties><InteriorCondition safetyRhMargin=\"0\" Rhsicr=\"0\" />"
        "<ExteriorCondition safetyRhMargin=\"0\" Rhsicr=\"0\" /></ThermalProperties><Psets />"
        "</CustomProperties></KorvexUserData>");
    EXPECT_FALSE(data.HasData("Etics"));
}

TEST(CatalogueCompositeUserData, FreeAttributesSetOrRemovePropertiesWithoutGuids)
{
    KorvexUserData data = EarlierData();
    KXFreeAttributeHolder holder;
    // The four entries cover a new property, an existing one removed by an empty value, an
    // existing one overwritten, and an empty value for a property that was not there.
    holder.freeAttributes = {Attribute(L"Colour", L"Grey", 2, "g1"), Attribute(L"obsolete", L"", 3),
        Attribute(L"kept", L"new"), Attribute(L"missing", L"", 3)};
    holder.propertySetsXml = "<Properties><Pset Guid=\"p1\"/></Properties>";
    CMaterialXMLParser::SetPropertiesUserData(holder, data);
    KorvexXMLProperties properties = data.GetProperties();
    EXPECT_EQ(properties.GetUniquePropertyValue("Colour", std::string()), "Grey");
    EXPECT_FALSE(properties.HasUniquePropertyValue("obsolete"));
    EXPECT_EQ(properties.GetUniquePropertyValue("kept", std::string()), "new");
    EXPECT_EQ(Printed(data).find("Guid=\"g1\""), std::string::npos) << Printed(data);
    // The Pset is placed directly under Psets; the Properties element around it in the source
    // string is dropped.
    EXPECT_NE(Printed(data).find("<Psets><Pset Guid=\"p1\" /></Psets>"), std::string::npos) << Printed(data);
}

} // namespace
