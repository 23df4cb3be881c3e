/*
 * Runs the metadata extraction over small STEP models held as text and compares the XML it writes
 * with complete expected documents. The fixture reads one model per test, and Extract sends it to
 * a path in a temporary folder where a file may already stand. The elements nested in that file's
 * decomposition decide which property sets and quantities are taken over, while the sets of
 * materials come in without it. Since the output of a run is valid input for the next, some tests
 * run the extraction twice on one path. The last test leaves files out and runs the extraction on
 * a document in memory.
 */
#include "Ifc/IfcMetadataExtraction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Diagnostics/exceptions.h"
#include "Ifc/IfcStepFile.h"
#include "support/IfcFixtures.h"
#include "support/ScopedEnvironment.h"
#include "support/StepFiles.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using korvex::test::IfcText;
using korvex::test::OwnerHistoryRecords;
using korvex::test::ReadFile;
using korvex::test::WidePath;
using korvex::test::WriteFile;

// A wall with a door in its opening and a slab stand in the tree; one more wall
// does not. The wall has a property set, an element quantity with a complex
// quantity and a type whose material is a layer set; the door a property set and
// a type whose material is a plain material; the slab its own material besides a
// typed one; the concrete a property set of its own.
const std::string Model = OwnerHistoryRecords
    + "#10=IFCPROJECT('0Project0000000000001',#5,'Project',$,$,$,$,$,$);\n"
      "#20=IFCWALLSTANDARDCASE('2Wall00000000000000001',#5,'Wall',$,$,$,$,$);\n"
      "#21=IFCDOOR('3Door00000000000000001',#5,'Door',$,$,$,$,$,$,$);\n"
      "#22=IFCOPENINGELEMENT('4Opening000000000001',#5,'Opening',$,$,$,$,$);\n"
      "#23=IFCSLAB('5Slab00000000000000001',#5,'Slab',$,$,$,$,$,$);\n"
      "#24=IFCWALLSTANDARDCASE('6Elsewhere0000000001',#5,'Elsewhere',$,$,$,$,$);\n"
      "#30=IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.F.),$);\n"
      "#31=IFCPROPERTYSINGLEVALUE('ThermalTransmittance','U value',IFCREAL(0.5),$);\n"
      "#32=IFCPROPERTYSINGLEVALUE('Reference',$,IFCIDENTIFIER('St\\X2\\011B\\X0\\na & <1>'),$);\n"
      "#33=IFCPROPERTYSINGLEVALUE('Layers',$,IFCINTEGER(12),$);\n"
      "#34=IFCPROPERTYENUMERATEDVALUE('Kind',$,(IFCLABEL('A')),$);\n"
      "#35=IFCPROPERTYSINGLEVALUE('Unset',$,$,$);\n"
      "#36=IFCPROPERTYSINGLEVALUE('FireExit',$,IFCBOOLEAN(.T.),$);\n"
      "#40=IFCPROPERTYSET('1PsetWall000000000001',#5,'Pset_WallCommon',$,(#30,#31,#32,#33,#34,#35,#99));\n"
      "#41=IFCRELDEFINESBYPROPERTIES('7RelWall000000000001',#5,$,$,(#20,#24,#98),#40);\n"
      "#42=IFCPROPERTYSET('1PsetDoor000000000001',#5,'Pset_DoorCommon',$,(#36));\n"
      "#43=IFCRELDEFINESBYPROPERTIES('7RelDoor000000000001',#5,$,$,(#21),#42);\n"
      "#50=IFCQUANTITYLENGTH('Width',$,$,2500.);\n"
      "#51=IFCQUANTITYAREA('GrossArea','',$,12.5);\n"
      "#52=IFCQUANTITYAREA('NetArea',$,$,1234567.);\n"
      "#53=IFCQUANTITYVOLUME('Volume',$,$,3);\n"
      "#54=IFCPHYSICALCOMPLEXQUANTITY('Faces',$,(#51,#52),'surface',$,$);\n"
      "#55=IFCQUANTITYWEIGHT('Mass',$,$,1.E-05);\n"
      "#56=IFCQUANTITYCOUNT('Pieces',$,$,$);\n"
      "#57=IFCQUANTITYTIME('Time',$,$,0.25);\n"
      "#60=IFCELEMENTQUANTITY('8QtoWall000000000001',#5,'BaseQuantities',$,'ArchiCAD BIM',(#50,#53,#54,#55,#56,#57));\n"
      "#61=IFCRELDEFINESBYPROPERTIES('7RelQto0000000000001',#5,$,$,(#20),#60);\n"
      "#62=IFCELEMENTQUANTITY('8QtoElsewhere0000001',#5,'Elsewhere',$,$,(#50));\n"
      "#63=IFCRELDEFINESBYPROPERTIES('7RelElsewhere0000001',#5,$,$,(#24),#62);\n"
      "#70=IFCMATERIAL('Beton C25/30');\n"
      "#71=IFCPROPERTYSET('APsetMaterial0000001',#5,'Pset_MaterialConcrete',$,(#31));\n"
      "#72=IFCRELDEFINESBYPROPERTIES('7RelMaterial00000001',#5,$,$,(#70),#71);\n"
      "#80=IFCMATERIALLAYER(#70,200.,$);\n"
      "#81=IFCMATERIALLAYERSET((#80),'Wall layers');\n"
      "#82=IFCWALLTYPE('BWallType00000000001',#5,'Wall type',$,$,$,$,$,$,.STANDARD.);\n"
      "#83=IFCRELDEFINESBYTYPE('CRelType000000000001',#5,$,$,(#20,#23,#24),#82);\n"
      "#84=IFCRELASSOCIATESMATERIAL('DRelMat0000000000001',#5,$,$,(#82),#81);\n"
      "#85=IFCRELASSOCIATESMATERIAL('DRelMat0000000000002',#5,$,$,(#23),#70);\n"
      "#86=IFCDOORTYPE('BDoorType00000000001',#5,'Door type',$,$,$,$,$,$,.DOOR.,.SINGLE_SWING_LEFT.,$,$);\n"
      "#87=IFCRELDEFINESBYTYPE('CRelType000000000002',#5,$,$,(#21),#86);\n"
      "#88=IFCRELASSOCIATESMATERIAL('DRelMat0000000000003',#5,$,$,(#86),#70);\n";

// Shared by the input and the expected texts. It and Root come before the strings built from them,
// because strings at namespace scope are initialised in the order of their definitions.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
// Expected in the output even when the input's root has no attribute: the namespace is needed for
// the xlink:href references below.
const std::string Root = "<ifc xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n";

// The input tree. It nests the door in the opening and the opening in the wall, and the slab
// beside the wall. The wall #24 of the model is left out on purpose, so what belongs to it alone
// must not be extracted.
const std::string Decomposition = Declaration + Root
    + "    <properties />\n"
      "    <quantities />\n"
      "    <materials />\n"
      "    <decomposition>\n"
      "        <IfcProject id=\"0Project0000000000001\">\n"
      "            <IfcSite id=\"0Site000000000000001\">\n"
      "                <IfcBuilding id=\"0Building00000000001\">\n"
      "                    <IfcBuildingStorey id=\"0Storey0000000000001\">\n"
      "                        <IfcWallStandardCase id=\"2Wall00000000000000001\">\n"
      "                            <IfcOpeningElement id=\"4Opening000000000001\">\n"
      "                                <IfcDoor id=\"3Door00000000000000001\" />\n"
      "                            </IfcOpeningElement>\n"
      "                        </IfcWallStandardCase>\n"
      "                        <IfcSlab id=\"5Slab00000000000000001\" />\n"
      "                    </IfcBuildingStorey>\n"
      "                </IfcBuilding>\n"
      "            </IfcSite>\n"
      "        </IfcProject>\n"
      "    </decomposition>\n"
      "</ifc>\n";

// The set #71 of the concrete. Its property #31 is also listed by the wall's set, so the same
// property is written out under both. This piece is part of both Extracted and Fresh, because a
// material's sets do not depend on the tree.
const std::string MaterialSet = "        <IfcPropertySet id=\"APsetMaterial0000001\" Name=\"Pset_MaterialConcrete\">\n"
                                "            <IfcPropertySingleValue Name=\"ThermalTransmittance\" Description=\"U value\" "
                                "NominalValue=\"0.5\" />\n"
                                "        </IfcPropertySet>\n";
// Kept apart because it is also the line that a second run is expected to repeat.
const std::string MaterialReference = "            <IfcPropertySet xlink:href=\"#APsetMaterial0000001\" />\n";

const std::string Extracted = Declaration + Root
    + "    <properties>\n"
      "        <IfcPropertySet id=\"1PsetWall000000000001\" Name=\"Pset_WallCommon\">\n"
      "            <IfcPropertySingleValue Name=\"IsExternal\" NominalValue=\"false\" />\n"
      "            <IfcPropertySingleValue Name=\"ThermalTransmittance\" Description=\"U value\" NominalValue=\"0.5\" />\n"
      "            <IfcPropertySingleValue Name=\"Reference\" NominalValue=\"St\xC4\x9Bna &amp; &lt;1&gt;\" />\n"
      "            <IfcPropertySingleValue Name=\"Layers\" NominalValue=\"12\" />\n"
      "            <IfcPropertySingleValue Name=\"Unset\" />\n"
      "        </IfcPropertySet>\n"
      "        <IfcPropertySet id=\"1PsetDoor000000000001\" Name=\"Pset_DoorCommon\">\n"
      "            <IfcPropertySingleValue Name=\"FireExit\" NominalValue=\"true\" />\n"
      "        </IfcPropertySet>\n"
    + MaterialSet
    + "    </properties>\n"
      "    <quantities>\n"
      "        <IfcElementQuantity id=\"8QtoWall000000000001\" Name=\"BaseQuantities\" "
      "MethodOfMeasurement=\"ArchiCAD BIM\">\n"
      "            <IfcQuantityLength Name=\"Width\" LengthValue=\"2500\" />\n"
      "            <IfcQuantityVolume Name=\"Volume\" VolumeValue=\"3\" />\n"
      "            <IfcPhysicalComplexQuantity Name=\"Faces\" Discrimination=\"surface\">\n"
      "                <IfcQuantityArea Name=\"GrossArea\" AreaValue=\"12.5\" />\n"
      "                <IfcQuantityArea Name=\"NetArea\" AreaValue=\"1.23457e+06\" />\n"
      "            </IfcPhysicalComplexQuantity>\n"
      "            <IfcQuantityWeight Name=\"Mass\" WeightValue=\"1e-05\" />\n"
      "            <IfcQuantityCount Name=\"Pieces\" CountValue=\"0\" />\n"
      "            <IfcQuantityTime Name=\"Time\" TimeValue=\"0.25\" />\n"
      "        </IfcElementQuantity>\n"
      "    </quantities>\n"
      "    <materials>\n"
      "        <IfcMaterial Name=\"Beton C25/30\">\n"
    + MaterialReference
    + "        </IfcMaterial>\n"
      "    </materials>\n"
      "    <decomposition>\n"
      "        <IfcProject id=\"0Project0000000000001\">\n"
      "            <IfcSite id=\"0Site000000000000001\">\n"
      "                <IfcBuilding id=\"0Building00000000001\">\n"
      "                    <IfcBuildingStorey id=\"0Storey0000000000001\">\n"
      "                        <IfcWallStandardCase id=\"2Wall00000000000000001\">\n"
      "                            <IfcOpeningElement id=\"4Opening000000000001\">\n"
      "                                <IfcDoor id=\"3Door00000000000000001\">\n"
      "                                    <IfcPropertySet xlink:href=\"#1PsetDoor000000000001\" />\n"
      "                                    <IfcMaterialLayerSetUsage xlink:href=\"#IfcMaterialLayerSetUsage_70\" />\n"
      "                                </IfcDoor>\n"
      "                            </IfcOpeningElement>\n"
      "                            <IfcPropertySet xlink:href=\"#1PsetWall000000000001\" />\n"
      "                            <IfcElementQuantity xlink:href=\"#8QtoWall000000000001\" />\n"
      "                            <IfcMaterialLayerSet xlink:href=\"#IfcMaterialLayerSet_81\" />\n"
      "                        </IfcWallStandardCase>\n"
      "                        <IfcSlab id=\"5Slab00000000000000001\" />\n"
      "                    </IfcBuildingStorey>\n"
      "                </IfcBuilding>\n"
      "            </IfcSite>\n"
      "        </IfcProject>\n"
      "    </decomposition>\n"
      "</ifc>\n";

// What a missing file becomes: the sections, and only the sets of materials.
const std::string Fresh = Declaration + Root + "    <properties>\n" + MaterialSet
    + "    </properties>\n"
      "    <quantities />\n"
      "    <materials>\n"
      "        <IfcMaterial Name=\"Beton C25/30\">\n"
    + MaterialReference
    + "        </IfcMaterial>\n"
      "    </materials>\n"
      "    <decomposition>\n"
      "        <IfcProject />\n"
      "    </decomposition>\n"
      "</ifc>\n";

// The text with a second copy of the line after its first occurrence.
std::string WithRepeatedLine(const std::string& text, const std::string& line)
{
    // The line comes with its own newline, so the copy lands as a complete line: a\n repeated in
    // a\nb\n is found at 0 and inserted at 2, giving a\na\nb\n. The line has to occur in the text,
    // as the result of find is used without a check.
    std::string repeated = text;
    return repeated.insert(repeated.find(line) + line.size(), line);
}

// googletest makes a new object of this class for each test, so tests share neither folder nor
// model. Within one test, repeated calls of Extract work on the same m_model, as a program that
// extracts several times would.
class IfcMetadataExtractionTest : public testing::Test {
protected:
    IfcMetadataExtractionTest() : m_model(korvex::test::ReadIfcText(IfcText(Model))) {}

    fs::path Metadata() const { return m_folder / "model.xml"; }
    // Uses the overload for wide paths. The one for narrow paths has a test of its own, since it
    // depends on the code page.
    void Extract(const fs::path& path) { m_model.ExtractMetadataFromFile(WidePath(path)); }
    // Lists the folder itself without going into subfolders. The order of a directory iterator is
    // unspecified, so a test that expects more than one entry would have to sort the names first.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder.Path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    korvex::test::TempDir m_folder{"korvex-ifc-metadata"};
    IfcStepFile m_model;
};

// The wall and the door get their references from the relations and, by way of their types, their
// materials. The slab has two materials, one of its own and one from the type it shares with the
// wall, and stays without a reference.
TEST_F(IfcMetadataExtractionTest, SetsQuantitiesAndMaterialsJoinTheDecomposition)
{
    WriteFile(Metadata(), Decomposition);
    Extract(Metadata());
    EXPECT_EQ(ReadFile(Metadata()), Extracted);
}

TEST_F(IfcMetadataExtractionTest, AMissingFileIsCreatedWithItsSections)
{
    // Without a file there is no tree, so the model's wall and door are not found in it and their
    // sets and quantities are left out. What remains are the empty sections, a bare project
    // element and the material with its set.
    Extract(Metadata());
    EXPECT_EQ(ReadFile(Metadata()), Fresh);
}

// Sets, quantities and the references under elements are recognised from the first run and not
// added again. The reference under a material is the exception, so the second run yields one line
// more.
TEST_F(IfcMetadataExtractionTest, ASecondRunAddsOnlyAnotherMaterialReference)
{
    WriteFile(Metadata(), Decomposition);
    Extract(Metadata());
    Extract(Metadata());
    EXPECT_EQ(ReadFile(Metadata()), WithRepeatedLine(Extracted, MaterialReference));
    // The file does not exist before this call, so the next one starts from the output of the
    // first. The same rule has to hold without a decomposition.
    Extract(m_folder / "fresh.xml");
    Extract(m_folder / "fresh.xml");
    EXPECT_EQ(ReadFile(m_folder / "fresh.xml"), WithRepeatedLine(Fresh, MaterialReference));
}

TEST_F(IfcMetadataExtractionTest, AFileThatDoesNotLoadIsRefusedAndKept)
{
    // Two elements left open, an empty file, plain text, and a root followed by 1500 opening
    // brackets. The empty file shows that an existing file without content is refused, although a
    // missing one is created.
    const std::vector<std::string> unreadable{"<ifc><properties>", "", "not xml at all",
        std::string(1500, '<').insert(0, "<ifc>")};
    for (const std::string& content : unreadable) {
        WriteFile(Metadata(), content);
        EXPECT_THROW(Extract(Metadata()), KXException) << content;
        EXPECT_EQ(ReadFile(Metadata()), content);
        // The file is alone in its folder, so a refused run leaves no temporary file either.
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"model.xml"});
    }
    // A folder under the given name is an error as well and must not be replaced by a file.
    fs::create_directory(m_folder / "folder.xml");
    EXPECT_THROW(Extract(m_folder / "folder.xml"), KXException);
    EXPECT_TRUE(fs::is_directory(m_folder / "folder.xml"));
}

TEST_F(IfcMetadataExtractionTest, AFailedSaveNamesTinyXmlsError)
{
    try {
        // A missing file by itself is no error, as it would be created. Here its folder is missing
        // too, so the document can be built but not saved.
        Extract(m_folder / "no such folder" / "model.xml");
        FAIL() << "saved into a missing folder";
    } catch (const KXException& error) {
        // Text and code are TinyXML's own and are passed on in the KXException, so a caller can
        // tell a file that could not be opened from other errors.
        EXPECT_STREQ(error.what(), "Failed to open file");
        EXPECT_EQ(error.GetErrorCode(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    }
}

TEST_F(IfcMetadataExtractionTest, TheNarrowPathIsInTheAnsiCodePage)
{
    // Set before the call, because the narrow path is converted with this code page. The byte E8
    // is U+010D in Windows-1250, which is C4 8D in the UTF-8 name that the file is then read by.
    korvex::test::ScopedEnvironment codePage("KORVEX_ANSI_CODEPAGE", "WINDOWS-1250");
    m_model.ExtractMetadataFromFile((m_folder.Path().string() + "/model-\xE8.xml"));
    EXPECT_EQ(ReadFile(m_folder / "model-\xC4\x8D.xml"), Fresh);
}

TEST_F(IfcMetadataExtractionTest, SectionsAreAddedToTheFirstIfcRootAndTheRestIsKept)
{
    // The document has a foreign element and a comment before its ifc element, so the extraction
    // must look for the root by name and not take the first element. The ifc element has no
    // namespace attribute and already has a child.
    WriteFile(Metadata(), Declaration + "<other />\n<!-- made by hand -->\n<ifc><note>kept</note></ifc>\n");
    Extract(Metadata());
    std::string expected = Fresh;
    // The old child stays first and the new sections follow it. The foreign element and the
    // comment keep their place between the declaration and the root, which itself gains the
    // namespace attribute that Root contains.
    expected.insert(expected.find(Root) + Root.size(), "    <note>kept</note>\n");
    expected.insert(Declaration.size(), "<other />\n<!-- made by hand -->\n");
    EXPECT_EQ(ReadFile(Metadata()), expected);
}

// An XML file cannot hold a NUL: a GUID or name with one is written up to it,
// and the next run finds what it wrote instead of adding it again.
TEST_F(IfcMetadataExtractionTest, ANulInAGuidOrNameEndsItOnEveryRun)
{
    // Built by count because a string made from a literal would end at its first NUL. Joined as a
    // std::string, the NUL stays inside the model text.
    const std::string nul(1, '\0');
    const std::string model = OwnerHistoryRecords + "#10=IFCMATERIAL('Steel" + nul
        + "hidden');\n"
          "#30=IFCELEMENTQUANTITY('8Qto"
        + nul
        + "0000000000000001',#5,'Q',$,$,());\n"
          "#31=IFCRELDEFINESBYPROPERTIES('7Rel0000000000000001',#5,$,$,(#10),#30);\n";
    IfcStepFile file = korvex::test::ReadIfcText(IfcText(model));
    file.ExtractMetadataFromFile(WidePath(Metadata()));
    // The second run has to look for the shortened id and name. Searching with the full GUID, it
    // would miss the 8Qto written before and add the quantity again. The doubled reference in the
    // expected text is the one that a second run adds under a material in any case.
    file.ExtractMetadataFromFile(WidePath(Metadata()));
    EXPECT_EQ(ReadFile(Metadata()),
        Declaration + Root
            + "    <properties />\n"
              "    <quantities>\n"
              "        <IfcElementQuantity id=\"8Qto\" Name=\"Q\" MethodOfMeasurement=\"\" />\n"
              "    </quantities>\n"
              "    <materials>\n"
              "        <IfcMaterial Name=\"Steel\">\n"
              "            <IfcElementQuantity xlink:href=\"#8Qto\" />\n"
              "            <IfcElementQuantity xlink:href=\"#8Qto\" />\n"
              "        </IfcMaterial>\n"
              "    </materials>\n"
              "    <decomposition>\n"
              "        <IfcProject />\n"
              "    </decomposition>\n"
              "</ifc>\n");
}

// Complex quantities that list themselves, directly or through another.
TEST(IfcMetadataComplexQuantities, ACycleEndsWhereItCloses)
{
    // #21 lists itself, while #22 and #23 list each other. The nested entry that would close a
    // loop is dropped, and its neighbours are kept: Pong loses #22 but still has the area that
    // follows it. The area #20 belongs to both groups and is written in each, so being listed
    // twice is no reason to leave a quantity out.
    const std::string model = OwnerHistoryRecords
        + "#10=IFCMATERIAL('M');\n"
          "#20=IFCQUANTITYAREA('Area',$,$,2.);\n"
          "#21=IFCPHYSICALCOMPLEXQUANTITY('Self',$,(#20,#21),'a',$,$);\n"
          "#22=IFCPHYSICALCOMPLEXQUANTITY('Ping',$,(#23),'b',$,$);\n"
          "#23=IFCPHYSICALCOMPLEXQUANTITY('Pong',$,(#22,#20),'c',$,$);\n"
          "#30=IFCELEMENTQUANTITY('8Qto0000000000000001',#5,'Loops',$,$,(#21,#22));\n"
          "#31=IFCRELDEFINESBYPROPERTIES('7Rel0000000000000001',#5,$,$,(#10),#30);\n";
    IfcStepFile file = korvex::test::ReadIfcText(IfcText(model));
    // The document starts empty, and Run adds the ifc root with its sections, which is why the
    // chain of FirstChildElement calls below finds them.
    TiXmlDocument document;
    IfcMetadataExtraction(file, document).Run();
    TiXmlPrinter printer;
    // Visiting this one element prints it as the top level, so the expected text starts without
    // indentation. The unset method of measurement comes out as an empty attribute and is not
    // omitted.
    document.FirstChildElement("ifc")->FirstChildElement("quantities")->Accept(&printer);
    EXPECT_EQ(printer.Str(),
        "<quantities>\n"
        "    <IfcElementQuantity id=\"8Qto0000000000000001\" Name=\"Loops\" MethodOfMeasurement=\"\">\n"
        "        <IfcPhysicalComplexQuantity Name=\"Self\" Discrimination=\"a\">\n"
        "            <IfcQuantityArea Name=\"Area\" AreaValue=\"2\" />\n"
        "        </IfcPhysicalComplexQuantity>\n"
        "        <IfcPhysicalComplexQuantity Name=\"Ping\" Discrimination=\"b\">\n"
        "            <IfcPhysicalComplexQuantity Name=\"Pong\" Discrimination=\"c\">\n"
        "                <IfcQuantityArea Name=\"Area\" AreaValue=\"2\" />\n"
        "            </IfcPhysicalComplexQuantity>\n"
        "        </IfcPhysicalComplexQuantity>\n"
        "    </IfcElementQuantity>\n"
        "</quantities>\n");
}

} // namespace
