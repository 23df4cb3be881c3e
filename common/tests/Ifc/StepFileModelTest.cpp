#include "Ifc/StepFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/StepFiles.h"
#include "support/TempDir.h"
#include "support/WebIfcPeer.h"

using korvex::test::DataLines;
using korvex::test::IfcText;
using korvex::test::ReadStepText;
using korvex::test::Written;

namespace {

// A small IFC model with the forms that occur in exported files.
const std::string kStepFileText = IfcText(
    "#1=IFCPERSON($,$,'',$,$,$,$,$);\n"
    "#2=IFCORGANIZATION($,'Korvex',$,$,$);\n"
    "#3=IFCPERSONANDORGANIZATION(#1,#2,$);\n"
    "#4=IFCAPPLICATION(#2,'21','ArchiCAD','IFC add-on');\n"
    "#5=IFCOWNERHISTORY(#3,#4,$,.ADDED.,$,$,$,1700000000);\n"
    "#6=IFCCARTESIANPOINT((0.,0.,0.));\n"
    "#7=IFCWALLSTANDARDCASE('2O2Fr$t4X7Zf8NOew3FLOH',#5,'W\\X2\\00E4\\X0\\nd',$,$,#6,$,"
    "'3a1c5f2e-7b9d-4c1a-8e2f-000000000007');\n"
    "#8=IFCSLAB('1O2Fr$t4X7Zf8NOew3FLOH',#5,'Slab',$,$,#6,$,'-42',.FLOOR.);\n"
    "#9=IFCQUANTITYLENGTH('Length',$,$,2500.);\n"
    "#10=IFCELEMENTQUANTITY('0O2Fr$t4X7Zf8NOew3FLOH',#5,'BaseQuantities',$,$,(#9));\n"
    "#11=IFCRELDEFINESBYPROPERTIES('3O2Fr$t4X7Zf8NOew3FLOH',#5,$,$,(#7,#8),#10);\n"
    "#12=IFCPROPERTYSINGLEVALUE('Fire ''rating''',$,IFCLABEL('REI 60'),$);\n"
    "#13=IFCPROPERTYSET('0a2Fr$t4X7Zf8NOew3FLOH',#5,'Pset_WallCommon',$,(#12));\n"
    "#14=(IFCCONVERSIONBASEDUNIT(*,.PLANEANGLEUNIT.,'DEGREE',#15)IFCNAMEDUNIT(*,.PLANEANGLEUNIT.));\n"
    "#15=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.01745329251994),#16);\n"
    "#16=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n");

std::vector<StepRecord> AllRecords(StepFile& file)
{
    std::vector<StepRecord> records;
    for (size_t position = 0; position < file.GetRecordCount(); ++position)
        records.push_back(file.GetRecordAt(position));
    for (StepRecord& record : records)
        record.line = 0;
    return records;
}

// Reals are written with 13 significant digits: the model's reals have no more, so
// they read back as themselves.
TEST(StepModel, ParseWriteParseGivesEqualRecords)
{
    StepFile first = ReadStepText(kStepFileText);
    const std::string written = Written(first);
    StepFile second = ReadStepText(written);
    EXPECT_EQ(AllRecords(first), AllRecords(second));
    EXPECT_EQ(first.GetHeaderRecords().size(), second.GetHeaderRecords().size());
    EXPECT_EQ(Written(second), written);
}

TEST(StepModel, RecordsAskedForAreWrittenAsTheCompactOnes)
{
    StepFile compact = ReadStepText(kStepFileText);
    StepFile asked = ReadStepText(kStepFileText);
    AllRecords(asked);
    EXPECT_EQ(Written(asked), Written(compact));
}

TEST(StepModel, IdsThatDoNotAscend)
{
    StepFile file = ReadStepText(IfcText("#5=IFCWALL('five');\n#2=IFCWALL('two');\n#9=IFCWALL('nine');\n"
                                         "#2=IFCWALL('two again');\n#3=IFCWALL('three');\n"));
    EXPECT_EQ(file.FindRecordByRef(5)->arguments[0].text, "five");
    EXPECT_EQ(file.FindRecordByRef(2)->arguments[0].text, "two again"); // the later record wins
    EXPECT_EQ(file.FindRecordByRef(3)->arguments[0].text, "three");
    EXPECT_EQ(file.FindRecordByRef(4), nullptr);
    // New ids continue from the largest id read, not from the last record's.
    EXPECT_EQ(file.GetLastId(), 9);
    StepRecord& added = file.AddRecord("IFCWALL");
    EXPECT_EQ(added.id, 10);
    EXPECT_EQ(file.FindRecordByRef(10), &added);
    EXPECT_EQ(DataLines(Written(file)),
        "#5=IFCWALL('five');\n#2=IFCWALL('two');\n#9=IFCWALL('nine');\n#2=IFCWALL('two again');\n"
        "#3=IFCWALL('three');\n#10=IFCWALL();\n");
}

TEST(StepModel, IdsAbove2To31)
{
    StepFile file = ReadStepText(IfcText("#2147483648=IFCWALL(#4294967296);\n#4294967296=IFCSLAB(1);\n"));
    EXPECT_EQ(file.FindRecordByRef(2147483648)->arguments[0].integer, 4294967296);
    EXPECT_EQ(file.FindRecordByRef(4294967296)->name, "IFCSLAB");
    EXPECT_EQ(file.AddRecord("IFCWALL").id, 4294967297);
    StepFile again = ReadStepText(Written(file));
    EXPECT_EQ(again.FindRecordByRef(4294967297)->name, "IFCWALL");
}

TEST(StepModel, ComplexInstancesRoundTrip)
{
    StepFile file = ReadStepText(kStepFileText);
    const StepRecord* unit = file.FindRecordByRef(14);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->name, "");
    ASSERT_EQ(unit->arguments.size(), 2u);
    EXPECT_EQ(unit->arguments[0].text, "IFCCONVERSIONBASEDUNIT");
    EXPECT_EQ(unit->arguments[1].text, "IFCNAMEDUNIT");
    const std::string written = Written(file);
    EXPECT_NE(written.find("#14=(IFCCONVERSIONBASEDUNIT(*,.PLANEANGLEUNIT.,'DEGREE',#15)"
                           "IFCNAMEDUNIT(*,.PLANEANGLEUNIT.));\r\n"),
        std::string::npos);
    EXPECT_EQ(*ReadStepText(written).FindRecordByRef(14), *unit);
}

TEST(StepModel, FindsRecordsByTag)
{
    StepFile file = ReadStepText(kStepFileText);
    EXPECT_EQ(file.FindRecordByTag("3a1c5f2e-7b9d-4c1a-8e2f-000000000007"), file.FindRecordByRef(7));
    EXPECT_EQ(file.FindRecordByTag("-42"), file.FindRecordByRef(8)); // a signed integer counts
    EXPECT_EQ(file.FindRecordByTag("Slab"), nullptr);
    StepRecord& added = file.AddRecord("IFCWALL");
    added.AddUndefinedArgument(7);
    added.arguments.emplace_back("3a1c5f2e-7b9d-4c1a-8e2f-000000000099");
    EXPECT_EQ(file.FindRecordByTag("3a1c5f2e-7b9d-4c1a-8e2f-000000000099"), nullptr); // added later
}

TEST(StepModel, NextRecordWalksByName)
{
    StepFile file = ReadStepText(kStepFileText);
    const StepRecord* first = file.NextRecord("IFCWALLSTANDARDCASE", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 7);
    EXPECT_EQ(file.NextRecord("IFCWALLSTANDARDCASE", first), nullptr);
    EXPECT_EQ(file.NextRecord("IFCWALL", nullptr), nullptr); // the name must match exactly
    StepRecord& added = file.AddRecord("IFCWALLSTANDARDCASE");
    EXPECT_EQ(file.NextRecord("IFCWALLSTANDARDCASE", first), &added);
    const StepRecord copy = *first; // not one of the data records: the search starts at the first
    EXPECT_EQ(file.NextRecord("IFCWALLSTANDARDCASE", &copy), first);
    EXPECT_EQ(file.NextRecord("IFCNEWNAME", nullptr), nullptr);
    added.name = "IFCNEWNAME";
    EXPECT_EQ(file.NextRecord("IFCNEWNAME", nullptr), &added);
}

TEST(StepModel, RecordsStayWhereTheyAreAndKeepChanges)
{
    StepFile file = ReadStepText(kStepFileText);
    StepRecord* wall = file.FindRecordByRef(7);
    StepRecord& first = file.AddRecord("IFCWALL");
    for (int index = 0; index < 10000; ++index)
        file.AddRecord("IFCWALL");
    EXPECT_EQ(file.FindRecordByRef(7), wall);
    EXPECT_EQ(file.FindRecordByRef(first.id), &first);
    wall->arguments[2].SetStringValue(L"Renamed");
    EXPECT_NE(Written(file).find("#7=IFCWALLSTANDARDCASE('2O2Fr$t4X7Zf8NOew3FLOH',#5,'Renamed',"), std::string::npos);
}

TEST(StepModel, WrittenFilesOpenInWebIfc)
{
    KORVEX_SKIP_WITHOUT_WEB_IFC();
    korvex::test::TempDir dir;
    StepFile model = ReadStepText(kStepFileText);
    korvex::test::CheckWithWebIfc(model, dir / "model.ifc");
    // The forms the reader accepts, written back (inf and ids above 2^31 are left
    // out: inf is no STEP, and web-ifc keeps ids in 32 bits).
    StepFile forms = ReadStepText("/* exported */ ISO-10303-21;\n"
                                  "HEADER;FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');ENDSEC;\n"
                                  "HEADER;\nFILE_NAME('f.ifc','',(''),(''),'','','');\nFILE_SCHEMA(('IFC2X3'));\nENDSEC;\n"
                                  "DATA;\n"
                                  "# 1 = IFCPERSON ( $ , $ , 'a' , $,$,$,$,$ , );\n"
                                  "#2=IFCORGANIZATION($ 'b' /* no commas */ $ $ $);\n"
                                  "#3=IFCPERSONANDORGANIZATION(#1,#abc,$);\n"
                                  "#4=IFCCARTESIANPOINT((1.5E-05,2.,1e3));\n"
                                  "#5=IFCAPPLICATION(#2,'it''s','\\X2\\00E4\\X0\\ \\\\','x\ny');\n"
                                  "#6=(IFCNAMEDUNIT(*,.LENGTHUNIT.)IFCSIUNIT(.MILLI.,.METRE.));\n"
                                  "#7=IFCPROPERTYLISTVALUE('L',$,((1,2),(3)),$);\n"
                                  "#8=IFCCARTESIANPOINT((0.,0.,0.))");
    EXPECT_EQ(forms.GetRecordCount(), 8u);
    korvex::test::CheckWithWebIfc(forms, dir / "forms.ifc");
}

} // namespace
