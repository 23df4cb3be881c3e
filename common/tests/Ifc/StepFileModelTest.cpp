#include "Ifc/StepFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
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
const std::string kStepFileRecords =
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
    "#16=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n";
const std::string kStepFileText = IfcText(kStepFileRecords);

// Expects a look-up to have found the record with the id (0: none).
void ExpectFound(StepFile& file, const StepRecord* found, int64_t id, const char* why)
{
    if (id == 0)
        EXPECT_EQ(found, nullptr) << why;
    else
        EXPECT_EQ(found, file.FindRecordByRef(id)) << why;
}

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

// The tag is found past first arguments of every kind (lists within lists, typed
// values, reals, constants, omitted and undefined values). Each row: a tag asked
// for, and the id of the record found (0: none).
TEST(StepModel, FindsTagsPastArgumentsOfEveryKind)
{
    const std::string tag = "3a1c5f2e-7b9d-4c1a-8e2f-0000000000";
    StepFile file = ReadStepText(IfcText(
        "#30=IFCWALL('x',(#1,(2,'y'),()),IFCLABEL('a'),1.5E-3,.T.,*,-7,'" + tag + "30');\n"
        "#31=IFCWALL(IFCCOMPLEX((1.,2.)),$,$,$,$,$,$,'" + tag + "31',$);\n"
        "#32=IFCWALL($,$,$,$,$,$,$,'" + tag + "31');\n"
        "#33=IFCWALL($,$,$,$,$,$,'" + tag + "33',$);\n"
        "#34=IFCWALL($,$,$,$,$,$,$,IFCLABEL('" + tag + "34'));\n"
        "#35=(IFCA($,$,$,$,$,$,$,'" + tag + "35')IFCB());\n"
        "#36=IFCWALL($,$,$,$,$,$,$,'+17');\n"));
    const struct {
        const char* why;
        std::string tag;
        int64_t id;
    } cases[] = {
        {"after arguments of every kind", tag + "30", 30},
        {"shared by two records: the one read last", tag + "31", 32},
        {"the seventh argument is no tag", tag + "33", 0},
        {"inside a typed value", tag + "34", 0},
        {"inside a complex instance", tag + "35", 0},
        {"a signed integer", "+17", 36},
        {"differs in case only", "3A1C5F2E-7B9D-4C1A-8E2F-000000000030", 0},
        {"empty", "", 0},
    };
    for (const auto& row : cases)
        ExpectFound(file, file.FindRecordByTag(row.tag), row.id, row.why);
    EXPECT_EQ(StepFile().FindRecordByTag("+17"), nullptr); // an empty model
}

// A walk by name finds where it left off also when the record's id repeats in the
// file or was changed through the record.
TEST(StepModel, NextRecordContinuesAfterRepeatedAndChangedIds)
{
    StepFile file = ReadStepText(IfcText("#2=IFCWALL('a');\n#2=IFCWALL('b');\n#3=IFCWALL('c');\n"));
    StepRecord* first = file.NextRecord("IFCWALL", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->arguments[0].text, "a");
    StepRecord* second = file.NextRecord("IFCWALL", first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->arguments[0].text, "b");
    second->id = 99;
    StepRecord* third = file.NextRecord("IFCWALL", second);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->arguments[0].text, "c");
    EXPECT_EQ(file.NextRecord("IFCWALL", third), nullptr);
}

// Each row: a GlobalId asked for, and the id of the record found (0: none).
TEST(StepModel, FindsRecordsByGlobalId)
{
    StepFile file = ReadStepText(IfcText(kStepFileRecords + "#20=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',#5,'duplicate');\n"
                                         "#21=IFCPROPERTYSINGLEVALUE('A name of 22 character',$,$,$);\n"
                                         "#22=IFCPROPERTYSINGLEVALUE('Name with 22 chars ok.',$,$,$);\n"
                                         "#23=IFCWALL($,'3a2Fr$t4X7Zf8NOew3FLOH');\n"
                                         "#24=IFCWALL(IFCLABEL('4a2Fr$t4X7Zf8NOew3FLOH'));\n"));
    const struct {
        const char* why;
        const char* globalId;
        int64_t id;
    } cases[] = {
        {"a wall's", "1O2Fr$t4X7Zf8NOew3FLOH", 8},
        {"a relation's", "3O2Fr$t4X7Zf8NOew3FLOH", 11},
        {"a property set's", "0a2Fr$t4X7Zf8NOew3FLOH", 13},
        {"shared by two records: the one read last", "2O2Fr$t4X7Zf8NOew3FLOH", 20},
        {"differs in case only", "1o2Fr$t4X7Zf8NOew3FLOH", 0},
        {"absent", "5a2Fr$t4X7Zf8NOew3FLOH", 0},
        {"one character short", "1O2Fr$t4X7Zf8NOew3FLO", 0},
        {"a 22-character text with blanks is no GlobalId", "A name of 22 character", 0},
        {"a 22-character text with a full stop is no GlobalId", "Name with 22 chars ok.", 0},
        {"not the first argument", "3a2Fr$t4X7Zf8NOew3FLOH", 0},
        {"inside a typed value", "4a2Fr$t4X7Zf8NOew3FLOH", 0},
        {"a tag is no GlobalId", "3a1c5f2e-7b9d-4c1a-8e2f-000000000007", 0},
        {"empty", "", 0},
    };
    for (const auto& row : cases)
        ExpectFound(file, file.FindRecordByGlobalId(row.globalId), row.id, row.why);
    StepRecord& added = file.AddRecord("IFCWALL");
    added.arguments.emplace_back("6a2Fr$t4X7Zf8NOew3FLOH");
    EXPECT_EQ(file.FindRecordByGlobalId("6a2Fr$t4X7Zf8NOew3FLOH"), nullptr); // added later
    EXPECT_EQ(StepFile().FindRecordByGlobalId("1O2Fr$t4X7Zf8NOew3FLOH"), nullptr); // an empty model
}

// Enough records that the tables' probes wrap and collide: every one is found by
// its GlobalId and by its tag, also after its record was asked for and changed.
TEST(StepModel, FindsEveryGlobalIdOfALargeModel)
{
    static const char Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    const auto globalId = [](int n) {
        std::string text(22, '0');
        for (size_t i = 0; i < text.size(); ++i, n /= 64)
            text[text.size() - 1 - i] = Alphabet[n % 64];
        return text;
    };
    constexpr int Walls = 5000;
    std::string records;
    for (int n = 1; n <= Walls; ++n)
        records += "#" + std::to_string(n) + "=IFCWALL('" + globalId(n) + "',$,'Wall',$,$,$,$,'" + std::to_string(n)
            + "');\n";
    StepFile file = ReadStepText(IfcText(records));
    file.FindRecordByRef(17)->arguments[0].text = "changed";
    file.FindRecordByRef(18)->arguments[7].text = "changed";
    for (int n = 1; n <= Walls; ++n) {
        ASSERT_EQ(file.FindRecordByGlobalId(globalId(n)), file.FindRecordByRef(n)) << n;
        ASSERT_EQ(file.FindRecordByTag(std::to_string(n)), file.FindRecordByRef(n)) << n;
    }
    EXPECT_EQ(file.FindRecordByGlobalId(globalId(Walls + 1)), nullptr);
    EXPECT_EQ(file.FindRecordByTag(std::to_string(Walls + 1)), nullptr);
}

// Enough records to fill the largest blocks the model keeps read records in, and
// one larger than such a block (which gets a block of its own): every record
// reads back as it was in the file.
TEST(StepModel, KeepsRecordsOfLargeModelsWhole)
{
    constexpr int Records = 60000;
    constexpr int Huge = 30000;
    const std::string filler(100, 'f');
    const std::string huge(3 << 20, 'h');
    std::string records;
    for (int n = 1; n <= Records; ++n)
        records += "#" + std::to_string(n) + "=IFCLABEL('" + (n == Huge ? huge : filler + std::to_string(n)) + "');\n";
    StepFile file = ReadStepText(IfcText(records));
    ASSERT_EQ(file.GetRecordCount(), static_cast<size_t>(Records));
    for (const int n : {1, Huge - 1, Huge, Huge + 1, Records}) {
        const StepRecord* record = file.FindRecordByRef(n);
        ASSERT_NE(record, nullptr) << n;
        ASSERT_EQ(record->arguments.size(), 1u) << n;
        EXPECT_EQ(record->arguments[0].text, n == Huge ? huge : filler + std::to_string(n)) << n;
    }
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

// Records, their members and arguments are plain values: a caller binds them as
// strings and vectors, and what it copies or moves out of a model is its own and
// outlives the model.
TEST(StepModel, RecordsAndMembersTakenOutOfAModelOutliveIt)
{
    std::vector<StepRecord> records;
    std::optional<StepArgument> label;
    std::string copiedName;
    std::vector<StepArgument> copiedArguments;
    // Members moved out of a record (the record stays in the model).
    struct Taken {
        std::string name;
        std::string text;
        std::vector<StepArgument> items;
        std::vector<StepArgument> arguments;
    };
    std::optional<Taken> taken;
    {
        StepFile file = ReadStepText(kStepFileText);
        StepRecord* wall = file.FindRecordByRef(7);
        ASSERT_NE(wall, nullptr);
        const std::string& name = wall->name;
        std::vector<StepArgument>& arguments = wall->arguments;
        std::string& globalId = arguments[0].text;
        EXPECT_EQ(name, "IFCWALLSTANDARDCASE");
        EXPECT_EQ(globalId, "2O2Fr$t4X7Zf8NOew3FLOH");
        wall->AddRefArgumentList(std::vector<int64_t>{6, 8});
        EXPECT_EQ(arguments.size(), 9u);
        copiedName = name;
        copiedArguments = arguments;
        records.push_back(*wall);
        records.push_back(std::move(*file.FindRecordByRef(8)));
        StepRecord& added = file.AddRecord("IFCWALL");
        added.AddConstantArgument("ADDED");
        records.push_back(std::move(added));
        label.emplace(std::move(file.FindRecordByRef(12)->arguments[2]));

        StepRecord* quantities = file.FindRecordByRef(10);
        ASSERT_NE(quantities, nullptr);
        taken.emplace(Taken{std::move(quantities->name), std::move(quantities->arguments[2].text),
            std::move(quantities->arguments[5].items), std::move(quantities->arguments)});
    }
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name, "IFCWALLSTANDARDCASE");
    EXPECT_EQ(records[0].arguments[0].text, "2O2Fr$t4X7Zf8NOew3FLOH");
    ASSERT_EQ(records[0].arguments.back().items.size(), 2u);
    EXPECT_EQ(records[0].arguments.back().items[1].integer, 8);
    EXPECT_EQ(records[1].name, "IFCSLAB");
    EXPECT_EQ(records[1].arguments[7].text, "-42");
    EXPECT_EQ(records[2].arguments[0].text, "ADDED");
    EXPECT_EQ(label->text, "IFCLABEL");
    ASSERT_EQ(label->items.size(), 1u);
    EXPECT_EQ(label->items[0].text, "REI 60");

    EXPECT_EQ(copiedName, "IFCWALLSTANDARDCASE");
    EXPECT_EQ(copiedArguments, records[0].arguments);
    EXPECT_EQ(taken->name, "IFCELEMENTQUANTITY");
    EXPECT_EQ(taken->text, "BaseQuantities");
    ASSERT_EQ(taken->items.size(), 1u);
    EXPECT_EQ(taken->items[0].integer, 9);
    ASSERT_EQ(taken->arguments.size(), 6u);
    EXPECT_EQ(taken->arguments[0].text, "0O2Fr$t4X7Zf8NOew3FLOH");
    // They are values of their own: they grow and go like any other.
    taken->name += std::string(100, 'x');
    taken->arguments.resize(100, StepArgument(std::string(100, 'y')));
    EXPECT_EQ(taken->arguments.back().text, std::string(100, 'y'));
    taken.reset();
}

// This process's resident memory in kB.
long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// A value rewritten over and over inside a model that stays open gives back the
// memory of the values it replaced: the resident memory stays where it was once
// the allocator (and a sanitizer's quarantine of freed blocks, up to 256 MB) is
// warmed up. A model that kept replaced values until it closed grew by 100 KB on
// every rewrite (300 MB in the measured rewrites).
TEST(StepModel, RewrittenValuesGiveTheirMemoryBack)
{
    StepFile file = ReadStepText(kStepFileText);
    StepRecord* property = file.FindRecordByRef(12);
    ASSERT_NE(property, nullptr);
    const std::string value(100 * 1024, 'v');
    const auto rewrite = [&](int times) {
        for (int n = 0; n < times; ++n) {
            StepArgument& label = property->arguments[2];
            label.items.clear();
            label.items.emplace_back(StepArgument::EString).text = value;
        }
    };
    rewrite(4000);
    const long before = ResidentKb();
    rewrite(3000);
    EXPECT_LT(ResidentKb() - before, 64 * 1024) << "kB grown by 3000 rewrites of 100 KB";
    EXPECT_NE(Written(file).find("#12=IFCPROPERTYSINGLEVALUE('Fire ''rating''',$,IFCLABEL('" + value + "'),$);"),
        std::string::npos);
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
