// A whole catalogue through the attribute creator: what the first run makes, that
// a second run re-uses everything and only reads user data, and that a changed
// building material is written once.
#include "CatalogueFixture.h"

#include "Api/ErrorCodes.h"
#include "Catalogue/BuildingMaterialStruct.h"

using namespace korvex::test;
using testing::ElementsAre;
using testing::Each;

namespace {

// Ten records: two fills, two materials, four building materials, a profile and a composite. Their
// indices differ from those the project assigns (fills 2 and 3 become 1 and 2, building materials
// 7 to 10 become 1 to 4), so a reference copied without translation shows up as a wrong number.
// The last building material spells its orientation in lower case on purpose, to reach the unknown
// value.
const char kCatalogue[] = R"(<Catalogue>
 <Fill Name="Hatch_Brick"><Index>2</Index><Flags>SectionFill DrawingFill</Flags><XSpace>0.1</XSpace><YSpace>0.2</YSpace>
  <Angle>0.5</Angle><Pattern>FF00FF00FF00FF00</Pattern>
  <VectorFillData><OffsetedFillLine><Frequency>0.3</Frequency><Angle>0</Angle><OffsetLine>0.1</OffsetLine>
   <Offset><X>0</X><Y>0.05</Y></Offset><LinePartLen>0.2</LinePartLen><LinePartLen>0.1</LinePartLen></OffsetedFillLine>
  </VectorFillData></Fill>
 <Fill Name="Hatch_Dots"><Index>3</Index><Flags>DrawingFill</Flags><SymbolFillData>
  <SFLine><BeginCoord><X>0</X><Y>0</Y></BeginCoord><EndCoord><X>1</X><Y>0</Y></EndCoord></SFLine>
  <SFArc><BeginCoord><X>1</X><Y>0</Y></BeginCoord><OrigoCoord><X>0</X><Y>0</Y></OrigoCoord><Angle>1.5</Angle></SFArc>
 </SymbolFillData></Fill>
 <Material Name="Cihla"><Index>5</Index><FillIndex>2</FillIndex><FillColor>3</FillColor><TextStatus>0</TextStatus>
  <Name>brick.jpg</Name><ImageAttributes><AmbientReflection>50</AmbientReflection>
  <SurfaceColor><Red>65535</Red><Green>0</Green><Blue>0</Blue></SurfaceColor></ImageAttributes></Material>
 <Material Name="Drevo"><Index>6</Index><TextStatus>4096</TextStatus><Name>wood.jpg</Name></Material>
 <BuildingMaterial><Name>Beton</Name><Index>7</Index><korvexID>bm-7</korvexID><Version>1.0</Version><CutFill>2</CutFill>
  <CutMaterial>5</CutMaterial><CutFillOrientation>BuildingMaterialFitToSkin</CutFillOrientation><Density>2400</Density>
  <Manufacturer>Betonárna</Manufacturer><Strength>C25</Strength></BuildingMaterial>
 <BuildingMaterial><Name>Izolace</Name><Index>8</Index><korvexID>bm-8</korvexID><Version>2.0</Version>
  <CutFillOrientation>BuildingMaterialElementOrigin</CutFillOrientation></BuildingMaterial>
 <BuildingMaterial><Name>Omitka</Name><Index>9</Index><CutFillOrientation>BuildingMaterialProjectOrigin</CutFillOrientation>
 </BuildingMaterial>
 <BuildingMaterial><Name>Sadrokarton</Name><Index>10</Index><CutFillOrientation>buildingmaterialfittoskin</CutFillOrientation>
 </BuildingMaterial>
 <Profile Name="Sloup"><Index>12</Index><ProfileType>5</ProfileType><VectorImage><path d="M0 0 L1 0 L1 1 Z"/></VectorImage>
 </Profile>
 <CompositeWall Name="Stena"><Index>11</Index><korvexID>cw-11</korvexID><Flags>CompositeWall</Flags>
  <TotalThickness>0.3</TotalThickness>
  <Skin><BuildingMaterialIndex>7</BuildingMaterialIndex><EndFacePen>1</EndFacePen><FillThickness>0.2</FillThickness>
   <FlagBits>SkinIsCore</FlagBits></Skin>
  <Skin><BuildingMaterialIndex>8</BuildingMaterialIndex><FillThickness>0.1</FillThickness></Skin>
  <SkinFaceLine><Pen>3</Pen><LineType>1</LineType></SkinFaceLine></CompositeWall>
</Catalogue>)";

// Keeps the order of the steps, so results can be matched by position.
std::vector<GSErrCode> Results(const std::vector<CatalogueRunStep>& steps)
{
    std::vector<GSErrCode> results;
    for (const CatalogueRunStep& step : steps)
        results.push_back(step.result);
    return results;
}

class CatalogueRunTest : public CatalogueTest {};

TEST_F(CatalogueRunTest, TheFirstRunMakesEveryRecordWithItsFields)
{
    Start();
    const std::vector<CatalogueRunStep> steps = Run(Read(kCatalogue));
    // One step for each catalogue record; the fatal check stops the test before the attribute
    // lookups if some are missing.
    ASSERT_EQ(steps.size(), 10u);
    EXPECT_THAT(Results(steps), Each(NoError));

    const HostProject::ProjectAttribute& brick = Attribute(Host::FillAttribute, 1);
    // The name is stored without its "Hatch_" prefix.
    EXPECT_EQ(brick.name.ToUtf8(), "Brick");
    // A fill with VectorFillData gets kind 0; the one with SymbolFillData below gets kind 1.
    EXPECT_EQ(brick.record.fill.kind, 0);
    // Both names in Flags are combined into one value, 2 + 4.
    EXPECT_EQ(brick.record.header.flags, 6);
    // The pattern text is read as hexadecimal pairs, one for each row: FF gives 255 and 00 gives
    // 0.
    EXPECT_THAT(brick.record.fill.bitPattern, ElementsAre(255, 0, 255, 0, 255, 0, 255, 0));
    ASSERT_EQ(brick.fillLines.size(), 1u);
    // The line holds only the number of its parts; the lengths themselves are in lineLengths, in
    // catalogue order.
    EXPECT_EQ(brick.fillLines[0].partCount, 2);
    EXPECT_THAT(brick.lineLengths, ElementsAre(0.2, 0.1));
    const HostProject::ProjectAttribute& dots = Attribute(Host::FillAttribute, 2);
    EXPECT_EQ(dots.record.fill.kind, 1);
    EXPECT_EQ(dots.symbolLines.size(), 1u);
    ASSERT_EQ(dots.symbolArcs.size(), 1u);
    EXPECT_EQ(dots.symbolArcs[0].angle, 1.5);

    // The material's fill is the host fill made of catalogue fill 2; only the
    // material whose texture status has 0x1000 carries its texture name.
    const HostProject::ProjectAttribute& cihla = Attribute(Host::MaterialAttribute, 1);
    EXPECT_EQ(cihla.record.material.fill, 1);
    // Colour components are scaled from 0..65535 to 0..1, so 65535 becomes 1.0.
    EXPECT_EQ(cihla.record.material.surface.red, 1.0);
    EXPECT_EQ(cihla.record.material.textureName[0], u'\0');
    // This material's TextStatus of 4096 is 0x1000, while the one above has 0.
    EXPECT_EQ(std::u16string(Attribute(Host::MaterialAttribute, 2).record.material.textureName), u"wood.jpg");

    const HostProject::ProjectAttribute& beton = Attribute(Host::BuildingMaterialAttribute, 1);
    // CutFill 2 and CutMaterial 5 are catalogue indices; both translate to host index 1, as each
    // names the first record of its kind.
    EXPECT_EQ(beton.record.buildingMaterial.fill, 1);
    EXPECT_EQ(beton.record.buildingMaterial.material, 1);
    EXPECT_EQ(beton.record.buildingMaterial.density, 2400.0);
    EXPECT_EQ(beton.manufacturer.ToUtf8(), "Betonárna");
    // The orientations map to 2 for fit to skin, 1 for element origin and 0 for project origin.
    EXPECT_EQ(beton.record.buildingMaterial.cutFillOrientation, 2);
    EXPECT_EQ(Attribute(Host::BuildingMaterialAttribute, 2).record.buildingMaterial.cutFillOrientation, 1);
    EXPECT_EQ(Attribute(Host::BuildingMaterialAttribute, 3).record.buildingMaterial.cutFillOrientation, 0);
    // Names are matched with their case, so the lower-case spelling is unknown and falls back to
    // 0. That equals project origin, and only the log line checked next tells the two apart.
    EXPECT_EQ(Attribute(Host::BuildingMaterialAttribute, 4).record.buildingMaterial.cutFillOrientation, 0);
    EXPECT_THAT(LogLines("Unknown cutFillOrientation"),
        ElementsAre(testing::HasSubstr("CreateBuildingMaterial Sadrokarton, as %s is Unknown cutFillOrientation")));

    const HostProject::ProjectAttribute& stena = Attribute(Host::CompositeAttribute, 1);
    // Exact equality holds because the value comes from TotalThickness: adding the skins' 0.2 and
    // 0.1 as doubles would give slightly more than 0.3.
    EXPECT_EQ(stena.record.composite.totalThickness, 0.3);
    ASSERT_EQ(stena.skins.size(), 2u);
    EXPECT_EQ(stena.skins[0].buildingMaterial, 1); // catalogue 7 became host 1
    EXPECT_EQ(stena.skins[1].buildingMaterial, 2);
    // Two skins have three lines, one on each outer face and one between them. The catalogue gives
    // only the first, so the last keeps pen 0.
    ASSERT_EQ(stena.skinLines.size(), 3u);
    EXPECT_EQ(stena.skinLines[0].linePen, 3);
    EXPECT_EQ(stena.skinLines[2].linePen, 0);

    EXPECT_EQ(Count(Host::ProfileAttribute), 1);
    EXPECT_FALSE(Attribute(Host::ProfileAttribute, 1).profileVectorImage.empty());
    // One line for each of the ten records.
    EXPECT_THAT(LogLines("successfully created"), testing::SizeIs(10));
    // Fresh building materials and the composite are written without a read.
    EXPECT_THAT(AttributeDataCalls(), ElementsAre("set", "set", "set", "set", "set"));
}

TEST_F(CatalogueRunTest, ASecondRunCreatesNothingAndOnlyReads)
{
    Start();
    // The fixture keeps the reader alive, so the reference stays valid for both runs. Each run
    // makes a new creator, so the second can recognise existing attributes only from the project.
    const CMaterialXMLParser& catalogue = Read(kCatalogue);
    Run(catalogue);
    // Drops the first run's writes, which would otherwise break the check for reads only.
    Host().Record().Clear();

    const std::vector<CatalogueRunStep> steps = Run(catalogue);
    // The ninth step answers NoError even when its attribute already exists, so the results alone
    // don't prove that nothing was made; the counts below do.
    EXPECT_THAT(Results(steps), ElementsAre(APIERR_ATTREXIST, APIERR_ATTREXIST, APIERR_ATTREXIST, APIERR_ATTREXIST,
                                    APIERR_ATTREXIST, APIERR_ATTREXIST, APIERR_ATTREXIST, APIERR_ATTREXIST, NoError,
                                    APIERR_ATTREXIST));
    // Two fills, two materials, four building materials, one composite and one profile: the same
    // ten as after one run.
    for (Int32 type : {Host::FillAttribute, Host::MaterialAttribute, Host::BuildingMaterialAttribute,
             Host::CompositeAttribute, Host::ProfileAttribute})
        EXPECT_EQ(Project().AttributeCount(type), type == Host::FillAttribute || type == Host::MaterialAttribute ? 2
                                                  : type == Host::BuildingMaterialAttribute                      ? 4
                                                                                                                  : 1)
            << type;
    EXPECT_THAT(AttributeDataCalls(), Each("get"));
    // Each also passes on an empty list, so the size is checked too: four building materials and
    // one composite are read once each.
    EXPECT_THAT(AttributeDataCalls(), testing::SizeIs(5));
}

TEST_F(CatalogueRunTest, AChangedBuildingMaterialIsWrittenOnce)
{
    Start();
    Run(Read(kCatalogue));
    Host().Record().Clear();
    std::string changed = kCatalogue;
    // The first match belongs to Beton, and 22 is the length of the replaced text: 9 for the
    // opening tag, 3 for the number and 10 for the closing tag.
    changed.replace(changed.find("<Version>1.0</Version>"), 22, "<Version>1.1</Version>");
    Run(Read(changed));
    // Beton is read, found different and written. The other three building materials and the
    // composite are read and left alone.
    EXPECT_THAT(AttributeDataCalls(), ElementsAre("get", "set", "get", "get", "get", "get"));
}

TEST_F(CatalogueRunTest, DebugBuildsLogEveryUserDataDecision)
{
    Start();
    // Forces the decision lines on whatever the build, so this test and the next can run in the
    // same program. The fixture's TearDown removes the override.
    AttributeUserData::SetDecisionLinesForTests(true);
    const CMaterialXMLParser& catalogue = Read(kCatalogue);
    Run(catalogue);
    Run(catalogue);
    // The first five lines come from the first run and the last five from the second. Within a run
    // the building materials precede the composite, whose skins refer to them.
    EXPECT_THAT(LogLines("USERDATA3527"),
        ElementsAre(testing::HasSubstr("USERDATA3527: BM idx=1 FRESH -> SetUserData (write)"),
            testing::HasSubstr("BM idx=2 FRESH"), testing::HasSubstr("BM idx=3 FRESH"), testing::HasSubstr("BM idx=4 FRESH"),
            testing::HasSubstr("USERDATA3527: composite idx=1 FRESH -> SetUserData (write)"),
            testing::HasSubstr("USERDATA3527: BM idx=1 EXISTING identical -> no write"),
            testing::HasSubstr("BM idx=2 EXISTING identical"), testing::HasSubstr("BM idx=3 EXISTING identical"),
            testing::HasSubstr("BM idx=4 EXISTING identical"),
            testing::HasSubstr("USERDATA3527: composite idx=1 EXISTING identical -> no write")));
}

TEST_F(CatalogueRunTest, ReleaseBuildsLogNoUserDataDecision)
{
    Start();
    AttributeUserData::SetDecisionLinesForTests(false);
    const CMaterialXMLParser& catalogue = Read(kCatalogue);
    Run(catalogue);
    Run(catalogue);
    EXPECT_THAT(LogLines("USERDATA3527"), testing::IsEmpty());
    // Five writes in the first run and five reads in the second: the switch silences the lines but
    // leaves the user data work unchanged.
    EXPECT_THAT(AttributeDataCalls(), testing::SizeIs(10));
}

} // namespace
