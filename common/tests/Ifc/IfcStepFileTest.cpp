/*
 * Checks how IfcStepFile adds IFC meaning to STEP text: unit factors, scaled quantities, the
 * schema test, GUIDs and links to the owner history. Most tests build a small model in memory from
 * record text and then ask the file for values or append records to it; the last one goes through
 * a file on disk. Expected ids and record counts follow from the records each test passes in, so
 * changing those records or the shared owner history text shifts the numbers.
 */
#include "Ifc/IfcStepFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Diagnostics/exceptions.h"
#include "support/IfcFixtures.h"
#include "support/StepFiles.h"
#include "support/TempDir.h"

using korvex::test::IfcText;
using korvex::test::OwnerHistoryRecords;
using korvex::test::ReadIfcText;

namespace {

// A character's position is its digit value, from 0 for '0' to 63 for '$', so the order matters as
// much as the set.
constexpr const char* GuidAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";

// Each factor is the number of file units in one base unit, so a value is multiplied by it on the
// way into the file: millimetres give 1000. Mass counts from the gram, which is why a file in
// kilograms expects 0.001. Fields a row does not name stay 1, so a row also checks that its units
// leave the other kinds alone.
struct Factors {
    double length = 1, area = 1, volume = 1, mass = 1, planeAngle = 1, time = 1;
};

struct UnitCase {
    const char* reason;
    std::string records; // ending with the unit assignment
    Factors factors;
    // Empty when the records must read without error, otherwise the exact text of the expected
    // exception.
    std::string failure;
};

// A std::string rather than a literal, so that rows can join further records to it with +.
const std::string Metre = "#20=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n";

TEST(IfcUnits, ReadsTheFactors)
{
    // A prefix is raised to the unit's dimension, so MILLI gives 1000 squared, 1e6, for areas. A
    // conversion factor already belongs to the area itself and is inverted just once: 1 /
    // 0.09290304 for square feet. The first row declares a millimetre that no assignment lists,
    // and the factor stays 1.
    const std::vector<UnitCase> table{UnitCase{"no unit assignment", "#20=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n", {}, ""},
        UnitCase{"an empty unit assignment", "#30=IFCUNITASSIGNMENT();\n", {}, ""},
        UnitCase{"MILLI METRE",
            "#20=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#30=IFCUNITASSIGNMENT((#20));\n", {.length = 1000}, ""},
        UnitCase{"MILLI SQUARE_METRE and CUBIC_METRE: the prefix squared and cubed",
            "#20=IFCSIUNIT(*,.AREAUNIT.,.MILLI.,.SQUARE_METRE.);\n#21=IFCSIUNIT(*,.VOLUMEUNIT.,.MILLI.,.CUBIC_METRE.);\n"
            "#30=IFCUNITASSIGNMENT((#20,#21));\n",
            {.area = 1e6, .volume = 1e9}, ""},
        UnitCase{"feet through a conversion of 0.3048",
            Metre + "#21=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(0.3048),#20);\n"
                    "#22=IFCCONVERSIONBASEDUNIT(#23,.LENGTHUNIT.,'FOOT',#21);\n#30=IFCUNITASSIGNMENT((#22));\n",
            {.length = 1 / 0.3048}, ""},
        UnitCase{"square feet: the conversion once",
            "#20=IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.);\n#21=IFCMEASUREWITHUNIT(IFCAREAMEASURE(0.09290304),#20);\n"
            "#22=IFCCONVERSIONBASEDUNIT(#23,.AREAUNIT.,'SQUARE FOOT',#21);\n#30=IFCUNITASSIGNMENT((#22));\n",
            {.area = 1 / 0.09290304}, ""},
        UnitCase{"degrees, kilograms and hours",
            "#20=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n"
            "#21=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925199433),#20);\n"
            "#22=IFCCONVERSIONBASEDUNIT(#23,.PLANEANGLEUNIT.,'DEGREE',#21);\n"
            "#24=IFCSIUNIT(*,.MASSUNIT.,.KILO.,.GRAM.);\n#25=IFCSIUNIT(*,.TIMEUNIT.,$,.SECOND.);\n"
            "#26=IFCMEASUREWITHUNIT(IFCTIMEMEASURE(3600),#25);\n#27=IFCCONVERSIONBASEDUNIT(#23,.TIMEUNIT.,'HOUR',#26);\n"
            "#30=IFCUNITASSIGNMENT((#22,#24,#27));\n",
            {.mass = 0.001, .planeAngle = 1 / 0.0174532925199433, .time = 1 / 3600.0}, ""},
        UnitCase{"a later unit of a kind replaces an earlier one",
            "#20=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#21=IFCSIUNIT(*,.LENGTHUNIT.,.CENTI.,.METRE.);\n"
            "#30=IFCUNITASSIGNMENT((#20,#21));\n",
            {.length = 100}, ""},
        UnitCase{"units naming no record or of another shape are passed over",
            "#20=IFCDERIVEDUNIT((),.USERDEFINED.,'x');\n#21=IFCSIUNIT(*,.LENGTHUNIT.,.DECI.,.METRE.);\n"
            "#30=IFCUNITASSIGNMENT((#99,#20,#21));\n",
            {.length = 10}, ""},
        UnitCase{"NANO is refused", "#20=IFCSIUNIT(*,.LENGTHUNIT.,.NANO.,.METRE.);\n#30=IFCUNITASSIGNMENT((#20));\n",
            {}, "Unsupported unit prefix multiplicator: NANO"},
        UnitCase{"a prefix that is not a constant",
            "#20=IFCSIUNIT(*,.LENGTHUNIT.,'MILLI',.METRE.);\n#30=IFCUNITASSIGNMENT((#20));\n", {},
            "Invalid unit prefix"},
        UnitCase{"a unit that is not an SI unit", "#20=IFCNAMEDUNIT(*,.LENGTHUNIT.,$,$);\n#30=IFCUNITASSIGNMENT((#20));\n",
            {}, "Unknown unit structure"},
        UnitCase{"a conversion factor that names no record",
            "#22=IFCCONVERSIONBASEDUNIT(*,.LENGTHUNIT.,'FOOT',#77);\n#30=IFCUNITASSIGNMENT((#22));\n", {},
            "Unknown unit structure"},
        UnitCase{"a conversion factor of zero",
            Metre + "#21=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(0.),#20);\n"
                    "#22=IFCCONVERSIONBASEDUNIT(*,.LENGTHUNIT.,'FOOT',#21);\n#30=IFCUNITASSIGNMENT((#22));\n",
            {}, "Unknown unit structure"}};
    for (const UnitCase& row : table) {
        SCOPED_TRACE(row.reason);
        // Rows that succeed and rows that fail share this path. An unexpected exception is
        // compared with the empty failure text, so the test output shows its message.
        try {
            IfcStepFile file = ReadIfcText(IfcText(row.records));
            EXPECT_EQ(row.failure, "") << "read although it should fail";
            // Compared within a few units in the last place, since inverted factors such as 1 /
            // 0.3048 have no exact binary form.
            EXPECT_DOUBLE_EQ(file.GetLengthFactor(), row.factors.length);
            EXPECT_DOUBLE_EQ(file.GetAreaFactor(), row.factors.area);
            EXPECT_DOUBLE_EQ(file.GetVolumeFactor(), row.factors.volume);
            EXPECT_DOUBLE_EQ(file.GetMassFactor(), row.factors.mass);
            EXPECT_DOUBLE_EQ(file.GetPlaneAngleFactor(), row.factors.planeAngle);
            EXPECT_DOUBLE_EQ(file.GetTimeFactor(), row.factors.time);
        } catch (const KXException& error) {
            EXPECT_EQ(error.what(), row.failure);
        }
    }
}

TEST(IfcQuantities, AreScaledToTheFileUnits)
{
    IfcStepFile file = ReadIfcText(IfcText(OwnerHistoryRecords
        + "#20=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#21=IFCSIUNIT(*,.AREAUNIT.,.MILLI.,.SQUARE_METRE.);\n"
          "#30=IFCUNITASSIGNMENT((#20,#21));\n"));
    IfcStepFile::IfcRecordSet set = file.AddRecordSet("IFCELEMENTQUANTITY", L"Q", nullptr);
    // Argument 3 holds the value: 2.5 becomes 2500 by the length factor and 2.5e6 by the area
    // factor, while a count has no unit and stays 3.
    EXPECT_EQ(set.AddQuantityLength(L"L", 2.5).arguments[3].real, 2500);
    EXPECT_EQ(set.AddQuantityArea(L"A", 2.5).arguments[3].real, 2.5e6);
    EXPECT_EQ(set.AddQuantityCount(L"C", 3).arguments[3].real, 3);
}

TEST(IfcQuantities, HaveFourArgumentsAndFiveInIfc4)
{
    for (const char* schema : {"IFC2X3", "IFC4"}) {
        IfcStepFile file = ReadIfcText(IfcText(OwnerHistoryRecords, schema));
        IfcStepFile::IfcRecordSet set = file.AddRecordSet("IFCELEMENTQUANTITY", L"Q", nullptr);
        const StepRecord& quantity = set.AddQuantityVolume(L"V", 1);
        // The additional IFC4 argument must not move the value from index 3, where the scaling
        // test reads it.
        EXPECT_EQ(quantity.arguments.size(), std::string(schema) == "IFC4" ? 5u : 4u) << schema;
    }
}

TEST(IfcSchema, IsIfc4OnlyForExactlyIfc4)
{
    // IFC4X3 guards against a prefix comparison and ifc4 against one that ignores case.
    for (const auto& [schema, expected] : std::vector<std::pair<std::string, bool>>{
             {"IFC4", true}, {"IFC4X3", false}, {"IFC2X3", false}, {"ifc4", false}, {"", false}})
        EXPECT_EQ(ReadIfcText(IfcText("", schema)).IsIFC4(), expected) << schema;
    // A file that has read nothing has no schema, which must count as not IFC4.
    EXPECT_FALSE(IfcStepFile().IsIFC4());
}

// The 16 bytes that a GUID stands for.
std::vector<int> GuidBytes(const std::string& guid)
{
    // Expects at least 22 characters, all from the alphabet; the caller asserts the length first
    // because the digits are read by index.
    const std::string alphabet = GuidAlphabet;
    const auto digit = [&](size_t index) { return static_cast<uint32_t>(alphabet.find(guid[index])); };
    // The first two characters carry one byte: "3$" is 3 * 64 + 63 = 255. A first digit above 3
    // would exceed a byte.
    std::vector<int> bytes{static_cast<int>(digit(0) * 64 + digit(1))};
    // Five groups of four characters follow, each 24 bits or three bytes, which makes 1 + 15 = 16
    // bytes.
    for (size_t at = 2; at < 22; at += 4) {
        const uint32_t group = ((digit(at) * 64 + digit(at + 1)) * 64 + digit(at + 2)) * 64 + digit(at + 3);
        // High byte first; the shift is signed so that the loop can end below zero.
        for (int shift = 16; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<int>((group >> shift) & 0xFF));
    }
    return bytes;
}

TEST(IfcGuid, HasTheIfcShape)
{
    std::set<std::string> seen;
    for (int index = 0; index < 1000; ++index) {
        const std::string guid = IfcStepFile::GenerateGuid();
        ASSERT_EQ(guid.size(), 22u);
        EXPECT_EQ(guid.find_first_not_of(GuidAlphabet), std::string::npos) << guid;
        // 22 characters of 6 bits hold 132 bits, four more than a GUID needs, so the first
        // character carries only two bits.
        EXPECT_TRUE(guid[0] >= '0' && guid[0] <= '3') << guid;
        EXPECT_EQ(GuidBytes(guid)[6] >> 4, 4) << guid; // the version nibble
        seen.insert(guid);
    }
    // The set drops duplicates, so a full count means no GUID came twice.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(IfcGuidRecords, ReferToTheOwnerHistory)
{
    IfcStepFile file = ReadIfcText(IfcText(OwnerHistoryRecords));
    const StepRecord& record = file.AddGuidRecord("IFCPROPERTYSET");
    // The owner history text ends at id 5, and a new record takes the next id.
    EXPECT_EQ(record.id, 6);
    ASSERT_EQ(record.arguments.size(), 2u);
    EXPECT_EQ(record.arguments[0].kind, StepArgument::EString);
    EXPECT_EQ(record.arguments[0].text.size(), 22u);
    EXPECT_EQ(record.arguments[1].kind, StepArgument::EReference);
    EXPECT_EQ(record.arguments[1].integer, 5);
}

TEST(IfcGuidRecords, WithoutOwnerHistoryFailBeforeAppending)
{
    IfcStepFile file = ReadIfcText(IfcText("#1=IFCWALL('x');\n"));
    try {
        file.AddGuidRecord("IFCPROPERTYSET");
        FAIL() << "appended";
    } catch (const KXException& error) {
        EXPECT_STREQ(error.what(), "IFCOWNERHISTORY record MUST be added to the file prior to guid element");
    }
    // The failed call must leave no half-built record behind; only the wall remains.
    EXPECT_EQ(file.GetRecordCount(), 1u);
    // An owner history added afterwards is found.
    const int64_t owner = file.AddRecord("IFCOWNERHISTORY").id;
    EXPECT_EQ(file.AddGuidRecord("IFCPROPERTYSET").arguments[1].integer, owner);
}

TEST(IfcGuidRecords, Ifc4WithoutOwnerHistoryTakesUndefined)
{
    IfcStepFile file = ReadIfcText(IfcText("#1=IFCWALL('x');\n", "IFC4"));
    const StepRecord& record = file.AddGuidRecord("IFCPROPERTYSET");
    // The argument is still present though undefined, so whatever is appended next keeps its
    // position.
    ASSERT_EQ(record.arguments.size(), 2u);
    EXPECT_EQ(record.arguments[1].kind, StepArgument::EUndefined);
}

TEST(IfcStepFileOpen, ReadsANarrowPath)
{
    // Declared before the file object, so the folder is destroyed after it.
    korvex::test::TempDir dir;
    korvex::test::WriteFile(dir / "model.ifc",
        IfcText("#20=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#30=IFCUNITASSIGNMENT((#20));\n"));
    IfcStepFile file((dir / "model.ifc").string(), nullptr);
    EXPECT_EQ(file.GetLengthFactor(), 1000);
    // Counts the unit and its assignment; header records are not included.
    EXPECT_EQ(file.GetRecordCount(), 2u);
}

} // namespace
