/*
 * Builds IFC property and quantity sets through the record-set builder and compares the STEP
 * lines, ids and record counts that result with expected ones. Members are written as they are
 * added, while the set record listing them comes later, through Store, AssignToRef or the
 * builder's destructor; that is why many tests close a block before they read the file. Ids run on
 * from the fixture's records, so the order of calls decides the expected numbers. The last part
 * hands a written file to web-ifc and checks what that reader got back.
 */
#include "Ifc/IfcRecordSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "support/IfcFixtures.h"
#include "support/StepFiles.h"
#include "support/TempDir.h"
#include "support/WebIfcPeer.h"

using korvex::test::DataLines;
using korvex::test::IfcText;
using korvex::test::OwnerHistoryRecords;
using korvex::test::ReadIfcText;
using korvex::test::Written;

namespace {

// Record #6 is the element the sets are related to. It refers to #5, the owner history, so a file
// read from this line alone leaves that reference without a target.
const std::string WallRecord = "#6=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',#5,'Wall',$,$,$,$,$);\n";

// The data lines after the fixture's six records, GUIDs shown as 'GUID'.
std::string AddedLines(IfcStepFile& file)
{
    // Id 7 is the first one free after the fixture's records, so output starts with what the test
    // itself wrote.
    return korvex::test::AddedLines(file, 7);
}

// GoogleTest constructs a new fixture for each test, so records added by one test do not shift the
// ids expected in another.
class IfcRecordSetTest : public testing::Test {
protected:
    IfcStepFile m_file = ReadIfcText(IfcText(OwnerHistoryRecords + WallRecord));
};

// Runs one set through the property kinds and pins the full text. The member list of #23 shows
// which records count as members: constraint records #9 and #10, the enumeration #18 and the
// nested #20 are absent, because other records refer to them or they refer to a member themselves.
TEST_F(IfcRecordSetTest, WritesAPropertySetWithEveryKindOfProperty)
{
    {
        const std::wstring description = L"Some values";
        IfcStepFile::IfcRecordSet set = m_file.AddRecordSet("IFCPROPERTYSET", L"Pset_Korvex", L"Made by tests");
        set.AddPropertySingleRecord(L"Label", std::wstring(L"a'b \u00e4"), L"IfcLabel", L"");
        set.AddPropertySingleRecord(L"Thickness", 0.25, L"IfcPositiveLengthMeasure", L"CSN 73 0540");
        set.AddPropertySingleRecord(L"Layers", int64_t{3}, L"IfcInteger", L"");
        set.AddPropertySingleBoolRecord(L"IsExternal", true, L"");
        set.AddPropertyBoundedRecord(L"Range", 1.5, 2.5, L"IFCLENGTHMEASURE", L"");
        set.AddPropertyBoundedRecord(L"Count", int64_t{1}, int64_t{4}, L"IFCCOUNTMEASURE", L"");
        // The list record is written with an empty value list, and the caller fills it through the
        // returned reference. Argument 2 is that list; a typed item holds the type name in its
        // text and the wrapped value in its own items, which gives (IFCLABEL('x')).
        StepRecord& list = set.AddPropertyListRecord(L"Values", &description, L"");
        list.arguments[2].items.emplace_back(StepArgument::ETyped).text = "IFCLABEL";
        list.arguments[2].items.back().items.emplace_back("x");
        set.AddPropertyListRecord(L"NoDescription", nullptr, L"");
        set.AddPropertyTableRecord(L"Table", L"");
        // The enumeration is a record of its own, not a member. The value record added next points
        // to it by id, as #18 in the last argument of #19.
        const StepRecord& enumeration = set.AddPropertyEnumerationRecord();
        set.AddPropertyEnumeratedValuesRecord(enumeration, L"Grade", L"Steel grade");
        // The handle's call operator gives the nested set. Its own record is not written here but
        // when the parent takes its next member: Material becomes #20, then adding After first
        // writes the complex property as #21 and itself as #22.
        IfcStepFile::IfcComplexRecord layer = set.AddComplexPropertyRefRecord(L"Layer 1");
        layer().AddPropertySingleRecord(L"Material", std::wstring(L"Beton"), L"IfcLabel", L"");
        set.AddPropertySingleBoolRecord(L"After", false, L"");
        // Relating the set needs its id, so this stores it first as #23 and then writes the
        // relationship #24. The destructor at the end of the block adds no second copy.
        set.AssignToRef(6);
    }
    EXPECT_EQ(AddedLines(m_file),
        "#7=IFCPROPERTYSINGLEVALUE('Label',$,IFCLABEL('a''b \\X2\\00E4\\X0\\'),$);\n"
        "#8=IFCPROPERTYSINGLEVALUE('Thickness',$,IFCPOSITIVELENGTHMEASURE(0.25),$);\n"
        "#9=IFCOBJECTIVE('Definice souvisejici normy',$,.HARD.,'CSN 73 0540',$,$,$,$,$,.SPECIFICATION.,$);\n"
        "#10=IFCRESOURCECONSTRAINTRELATIONSHIP($,$,#9,(#8));\n"
        "#11=IFCPROPERTYSINGLEVALUE('Layers',$,IFCINTEGER(3),$);\n"
        "#12=IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.T.),$);\n"
        "#13=IFCPROPERTYBOUNDEDVALUE('Range',$,IFCLENGTHMEASURE(1.5),IFCLENGTHMEASURE(2.5),$);\n"
        "#14=IFCPROPERTYBOUNDEDVALUE('Count',$,IFCCOUNTMEASURE(1),IFCCOUNTMEASURE(4),$);\n"
        "#15=IFCPROPERTYLISTVALUE('Values','Some values',(IFCLABEL('x')),$);\n"
        "#16=IFCPROPERTYLISTVALUE('NoDescription',$,(),$);\n"
        "#17=IFCPROPERTYTABLEVALUE('Table',$,(),(),$,$,$);\n"
        "#18=IFCPROPERTYENUMERATION('',(),$);\n"
        "#19=IFCPROPERTYENUMERATEDVALUE('Grade','Steel grade',(),#18);\n"
        "#20=IFCPROPERTYSINGLEVALUE('Material',$,IFCLABEL('Beton'),$);\n"
        "#21=IFCCOMPLEXPROPERTY('Layer 1',$,'',(#20));\n"
        "#22=IFCPROPERTYSINGLEVALUE('After',$,IFCBOOLEAN(.F.),$);\n"
        "#23=IFCPROPERTYSET('GUID',#5,'Pset_Korvex','Made by tests',(#7,#8,#11,#12,#13,#14,#15,#16,#17,#19,#21,#22));\n"
        "#24=IFCRELDEFINESBYPROPERTIES('GUID',#5,$,$,(#6),#23);\n");
}

// The third argument of AddRecordSet lands elsewhere than in a property set: Korvex is the fifth
// argument of #17, with $ before it, whereas a property set carries its description in the fourth.
TEST_F(IfcRecordSetTest, WritesAnElementQuantityWithANestedComplexQuantity)
{
    {
        IfcStepFile::IfcRecordSet set = m_file.AddRecordSet("IFCELEMENTQUANTITY", L"BaseQuantities", L"Korvex");
        set.AddQuantityLength(L"Length", 2.5);
        set.AddQuantityArea(L"Area", 1.25);
        set.AddQuantityVolume(L"Volume", 0.5);
        // Whole numbers passed to quantities are written as STEP reals, so 80 becomes "80." with
        // its decimal point.
        set.AddQuantityWeight(L"Weight", 80);
        set.AddQuantityTime(L"Time", 60);
        set.AddQuantityCount(L"Count", 3);
        IfcStepFile::IfcComplexRecord layer = set.AddComplexQuantityRefRecord(L"Layer");
        layer().AddQuantityLength(L"Width", 0.3);
        layer().AddQuantityVolume(L"Volume", 1.2);
        set.AddQuantityArea(L"Third", 4);
        // The vector overload writes one relationship naming both targets, (#6,#5), rather than
        // one relationship per target.
        set.AssignToRef(std::vector<int64_t>{6, 5});
        // AssignToRef has already stored the set, so Store just answers the existing id. Lines #7
        // to #16 are its members and their parts, which makes the set #17.
        EXPECT_EQ(set.Store(), 17);
    }
    { IfcStepFile::IfcRecordSet empty = m_file.AddRecordSet("IFCPROPERTYSET", L"Empty", nullptr); }
    // The second set has no members and no Store call: its destructor writes it as #19 with an
    // empty list. No relationship follows, since it was not assigned to anything.
    EXPECT_EQ(AddedLines(m_file),
        "#7=IFCQUANTITYLENGTH('Length',$,$,2.5);\n"
        "#8=IFCQUANTITYAREA('Area',$,$,1.25);\n"
        "#9=IFCQUANTITYVOLUME('Volume',$,$,0.5);\n"
        "#10=IFCQUANTITYWEIGHT('Weight',$,$,80.);\n"
        "#11=IFCQUANTITYTIME('Time',$,$,60.);\n"
        "#12=IFCQUANTITYCOUNT('Count',$,$,3.);\n"
        "#13=IFCQUANTITYLENGTH('Width',$,$,0.3);\n"
        "#14=IFCQUANTITYVOLUME('Volume',$,$,1.2);\n"
        "#15=IFCPHYSICALCOMPLEXQUANTITY('Layer',$,(#13,#14),'layer',$,$);\n"
        "#16=IFCQUANTITYAREA('Third',$,$,4.);\n"
        "#17=IFCELEMENTQUANTITY('GUID',#5,'BaseQuantities',$,'Korvex',(#7,#8,#9,#10,#11,#12,#15,#16));\n"
        "#18=IFCRELDEFINESBYPROPERTIES('GUID',#5,$,$,(#6,#5),#17);\n"
        "#19=IFCPROPERTYSET('GUID',#5,'Empty',$,());\n");
}

// Checks that nested sets are written children first, so a parent can list their ids. Adding
// Second stores First, which in turn stores Inner: B is #8, Inner #9, First #10. Second is still
// open until the outer Store writes it as #12, just before P as #13.
TEST_F(IfcRecordSetTest, ANestedSetIsStoredWhenItsParentIs)
{
    {
        IfcStepFile::IfcRecordSet set = m_file.AddRecordSet("IFCPROPERTYSET", L"P", nullptr);
        IfcStepFile::IfcComplexRecord first = set.AddComplexPropertyRefRecord(L"First");
        first().AddPropertySingleRecord(L"A", int64_t{1}, L"IfcInteger", L"");
        IfcStepFile::IfcComplexRecord inner = first().AddComplexPropertyRefRecord(L"Inner");
        inner().AddPropertySingleRecord(L"B", int64_t{2}, L"IfcInteger", L"");
        IfcStepFile::IfcComplexRecord second = set.AddComplexPropertyRefRecord(L"Second");
        second().AddPropertySingleRecord(L"C", int64_t{3}, L"IfcInteger", L"");
        EXPECT_EQ(set.Store(), 13);
        // The handles stay usable: their sets are stored and take no more members.
        EXPECT_EQ(first().Store(), 10);
        EXPECT_THROW(second().AddPropertySingleBoolRecord(L"D", true, L""), KXException);
    }
    EXPECT_EQ(AddedLines(m_file),
        "#7=IFCPROPERTYSINGLEVALUE('A',$,IFCINTEGER(1),$);\n"
        "#8=IFCPROPERTYSINGLEVALUE('B',$,IFCINTEGER(2),$);\n"
        "#9=IFCCOMPLEXPROPERTY('Inner',$,'',(#8));\n"
        "#10=IFCCOMPLEXPROPERTY('First',$,'',(#7,#9));\n"
        "#11=IFCPROPERTYSINGLEVALUE('C',$,IFCINTEGER(3),$);\n"
        "#12=IFCCOMPLEXPROPERTY('Second',$,'',(#11));\n"
        "#13=IFCPROPERTYSET('GUID',#5,'P',$,(#10,#12));\n");
}

using PropertyOperation = std::function<StepRecord&(IfcStepFile::IfcRecordSet&, const std::wstring&)>;

// For each property kind, a constraint must add exactly two records behind the property, an
// objective and the relationship joining it to the property. The same call without a constraint
// must add the property alone.
TEST_F(IfcRecordSetTest, AConstraintFollowsEveryPropertyKindThatTakesOne)
{
    const std::wstring none;
    // The explicit StepRecord& return type matters: a lambda with a deduced return type would
    // return a copy, and the later address comparison needs the record held by the file.
    const std::vector<std::pair<const char*, PropertyOperation>> operations{
        {"single text", [](auto& set, auto& c) -> StepRecord& { return set.AddPropertySingleRecord(L"P", std::wstring(L"v"), L"IfcLabel", c); }},
        {"single real", [](auto& set, auto& c) -> StepRecord& { return set.AddPropertySingleRecord(L"P", 1.5, L"IfcReal", c); }},
        {"single integer", [](auto& set, auto& c) -> StepRecord& { return set.AddPropertySingleRecord(L"P", int64_t{2}, L"IfcInteger", c); }},
        {"boolean", [](auto& set, auto& c) -> StepRecord& { return set.AddPropertySingleBoolRecord(L"P", true, c); }},
        {"bounded", [](auto& set, auto& c) -> StepRecord& { return set.AddPropertyBoundedRecord(L"P", 1.0, 2.0, L"IFCREAL", c); }},
        {"list", [](auto& set, auto& c) -> StepRecord& { return set.AddPropertyListRecord(L"P", nullptr, c); }},
        {"table", [](auto& set, auto& c) -> StepRecord& { return set.AddPropertyTableRecord(L"P", c); }},
    };
    IfcStepFile::IfcRecordSet set = m_file.AddRecordSet("IFCPROPERTYSET", L"P", nullptr);
    for (const auto& [kind, operation] : operations) {
        // The count before the call is also the zero-based index of the property about to be
        // written. With six fixture records it is 6: the property sits at 6, the objective at 7,
        // the relationship at 8, and the unconstrained property at 9 brings the count to 10.
        const size_t before = m_file.GetRecordCount();
        StepRecord& property = operation(set, L"EN 1992");
        // ASSERT ends the test on a mismatch, so the index lookups below do not ask for records
        // that were not written.
        ASSERT_EQ(m_file.GetRecordCount(), before + 3) << kind;
        const StepRecord& objective = m_file.GetRecordAt(before + 1);
        const StepRecord& relationship = m_file.GetRecordAt(before + 2);
        EXPECT_EQ(objective.name, "IFCOBJECTIVE") << kind;
        EXPECT_EQ(objective.arguments[3].text, "EN 1992") << kind;
        EXPECT_EQ(relationship.name, "IFCRESOURCECONSTRAINTRELATIONSHIP") << kind;
        // Argument 2 of the relationship is the constraint, argument 3 the list of constrained
        // resources, here the one property.
        EXPECT_EQ(relationship.arguments[2].integer, objective.id) << kind;
        EXPECT_EQ(relationship.arguments[3].items.at(0).integer, property.id) << kind;
        // The reference handed out is the property's, and stays usable after the constraint records.
        EXPECT_EQ(&property, &m_file.GetRecordAt(before)) << kind;
        operation(set, none);
        EXPECT_EQ(m_file.GetRecordCount(), before + 4) << kind << " without a constraint adds nothing more";
    }
    const int64_t setId = set.Store();
    EXPECT_EQ(setId, m_file.GetLastId());
    // Argument 4 is the member list. Seven kinds run twice give 14 members, although 28 records
    // were added; the 14 constraint records stay out of the list.
    EXPECT_EQ(m_file.GetRecordAt(m_file.GetRecordCount() - 1).arguments[4].items.size(), 2 * operations.size());
}

// Once stored, a set refuses new members but can still be related to elements.
TEST_F(IfcRecordSetTest, AStoredSetTakesNoMembers)
{
    IfcStepFile::IfcRecordSet set = m_file.AddRecordSet("IFCPROPERTYSET", L"P", nullptr);
    const int64_t id = set.Store();
    const size_t count = m_file.GetRecordCount();
    // One call for each way in: a plain record, a quantity, a property and a nested set. Each must
    // be refused with the same message.
    const std::vector<std::function<void()>> members{
        [&] { set.AddRefRecord("IFCPROPERTYSINGLEVALUE", L"N"); },
        [&] { set.AddQuantityLength(L"L", 1); },
        [&] { set.AddPropertySingleBoolRecord(L"B", true, L""); },
        [&] { set.AddComplexPropertyRefRecord(L"C"); },
    };
    for (const auto& member : members) {
        try {
            member();
            // ADD_FAILURE records the failure without throwing, so the catch below does not
            // swallow it and the loop goes on to the next call.
            ADD_FAILURE() << "added to a stored set";
        } catch (const KXException& error) {
            EXPECT_STREQ(error.what(), "IfcRecordSet is already stored and thus no longer editable");
        }
    }
    // An unchanged count shows the refusal comes before a record is written, so no orphaned
    // property is left in the file.
    EXPECT_EQ(m_file.GetRecordCount(), count);
    EXPECT_EQ(set.Store(), id);
    set.AssignToRef(6);
    set.AssignToRef(6); // each call relates it once more
    EXPECT_EQ(m_file.GetRecordCount(), count + 2);
}

TEST_F(IfcRecordSetTest, AFailureLeavesNoPartlyWrittenRecord)
{
    IfcStepFile::IfcRecordSet set = m_file.AddRecordSet("IFCELEMENTQUANTITY", L"Q", nullptr);
    // The count is taken after this nested set is added. A failing add must therefore write
    // neither its own record nor a nested set still waiting for the parent's next member.
    set.AddComplexQuantityRefRecord(L"pending");
    const size_t count = m_file.GetRecordCount();
    // Type names go into the file unquoted. Pasted as it stands, the second name would close its
    // own record and begin a new #99, so the whole name has to be rejected and is repeated in the
    // message.
    const std::vector<std::pair<std::function<void()>, const char*>> failures{
        {[&] { set.AddQuantityRefRecord("IFCQUANTITYSPEED", L"S", 1); }, "Unknown measure: IFCQUANTITYSPEED"},
        {[&] { set.AddPropertySingleRecord(L"T", std::wstring(L"v"), L"IfcLabel('x'),$);#99=IFCWALL(", L""); },
            "Invalid type name: IfcLabel('x'),$);#99=IFCWALL("},
        {[&] { set.AddPropertyBoundedRecord(L"T", 1.0, 2.0, L"", L""); }, "Invalid type name: "},
    };
    for (const auto& [operation, message] : failures) {
        try {
            operation();
            ADD_FAILURE() << "no failure";
        } catch (const KXException& error) {
            EXPECT_STREQ(error.what(), message);
        }
        EXPECT_EQ(m_file.GetRecordCount(), count) << message;
    }
}

// Uses no fixture because the file must lack an owner history, which a property set record refers
// to.
TEST(IfcRecordSetOwner, WithoutOwnerHistoryNothingIsHalfWrittenAndTheDestructorLogs)
{
    IfcStepFile file = ReadIfcText(IfcText(WallRecord));
    {
        IfcStepFile::IfcRecordSet set = file.AddRecordSet("IFCPROPERTYSET", L"Pset_Lost", nullptr);
        set.AddPropertySingleBoolRecord(L"B", true, L"");
        EXPECT_THROW(set.Store(), KXException);
        // Assigning fails like Store does, because it has to store the set before it can refer to
        // it. No relationship may be left behind.
        EXPECT_THROW(set.AssignToRef(6), KXException);
        // The two records are the wall and the boolean property, which was written when it was
        // added; the failed set adds nothing.
        EXPECT_EQ(file.GetRecordCount(), 2u);
    }
    EXPECT_EQ(file.GetRecordCount(), 2u);
    // The destructor tries to store once more. An exception leaving a destructor would normally
    // terminate the program, so the failure has to show up in the log, found here by the set's
    // name.
    EXPECT_NE(CKXLogger::GetConsoleText().find(L"Pset_Lost"), std::wstring::npos);
}

// Moving a builder hands over its set. Both builders are destroyed at the end of the block, yet
// the set must appear once, as #8.
TEST_F(IfcRecordSetTest, OneBuilderStandsForOneSet)
{
    {
        IfcStepFile::IfcRecordSet first = m_file.AddRecordSet("IFCPROPERTYSET", L"Moved", nullptr);
        first.AddPropertySingleBoolRecord(L"B", true, L"");
        IfcStepFile::IfcRecordSet second = std::move(first);
        EXPECT_THROW(first.Store(), KXError); // NOLINT(bugprone-use-after-move): the moved-from builder is empty
    }
    EXPECT_EQ(AddedLines(m_file),
        "#7=IFCPROPERTYSINGLEVALUE('B',$,IFCBOOLEAN(.T.),$);\n"
        "#8=IFCPROPERTYSET('GUID',#5,'Moved',$,(#7));\n");
}

// In IFC4 these records have one argument more than in the fixture's file: six instead of five for
// a bounded value, eight instead of seven for a table.
TEST(IfcRecordSetIfc4, CompletesTheRecordsOfTheSchema)
{
    IfcStepFile file = ReadIfcText(IfcText(OwnerHistoryRecords + WallRecord, "IFC4"));
    IfcStepFile::IfcRecordSet set = file.AddRecordSet("IFCPROPERTYSET", L"P", nullptr);
    EXPECT_EQ(set.AddPropertyBoundedRecord(L"B", 1.0, 2.0, L"IFCREAL", L"").arguments.size(), 6u);
    EXPECT_EQ(set.AddPropertyTableRecord(L"T", L"").arguments.size(), 8u);
}

// Builds property and quantity sets in a file of the schema, has web-ifc read the
// written file and checks what it read; answers the ids of the records web-ifc could
// not read.
std::vector<int64_t> CheckSetsWithWebIfc(const std::string& schema)
{
    IfcStepFile file = ReadIfcText(IfcText(OwnerHistoryRecords + WallRecord, schema));
    int64_t constraintRelationship = 0;
    {
        IfcStepFile::IfcRecordSet properties = file.AddRecordSet("IFCPROPERTYSET", L"Pset_Korvex", nullptr);
        properties.AddPropertySingleRecord(L"Label", std::wstring(L"W\u00e4nde 'A'"), L"IfcLabel", L"CSN");
        // Read straight after the constrained property, before later adds move the last id on.
        // Label is #7, its objective #8 and the relationship #9.
        constraintRelationship = file.GetLastId();
        properties.AddPropertySingleRecord(L"Thickness", 0.25, L"IfcPositiveLengthMeasure", L"");
        properties.AddPropertySingleBoolRecord(L"IsExternal", true, L"");
        properties.AddPropertyBoundedRecord(L"Range", 1.5, 2.5, L"IFCLENGTHMEASURE", L"");
        properties.AddPropertyTableRecord(L"Table", L"");
        IfcStepFile::IfcComplexRecord layer = properties.AddComplexPropertyRefRecord(L"Layer");
        layer().AddPropertySingleRecord(L"Material", std::wstring(L"Beton"), L"IfcLabel", L"");
        properties.AssignToRef(6);
        IfcStepFile::IfcRecordSet quantities = file.AddRecordSet("IFCELEMENTQUANTITY", L"BaseQuantities", nullptr);
        quantities.AddQuantityLength(L"Length", 2.5);
        quantities.AddQuantityVolume(L"NetVolume", 0.125);
        IfcStepFile::IfcComplexRecord part = quantities.AddComplexQuantityRefRecord(L"Part");
        part().AddQuantityArea(L"Area", 4);
        quantities.AssignToRef(6);
    }
    korvex::test::TempDir dir;
    const Json::Value report = korvex::test::CheckWithWebIfc(file, dir / "sets.ifc");
    if (report.isNull())
        return {};
    const Json::Value& lines = report["lines"];
    // Looks up the first record of a type in the file and takes web-ifc's reading of it by id. A
    // missing record gives a null value, whose fields read as empty defaults, so the expectations
    // fail without a null pointer being used.
    const auto recordNamed = [&](const char* name) {
        const StepRecord* record = file.NextRecord(name, nullptr);
        return record != nullptr ? lines[std::to_string(record->id)] : Json::Value();
    };
    EXPECT_EQ(lines["7"]["Name"]["value"].asString(), "Label");
    // The name comes back as UTF-8, with the STEP escape decoded and the doubled apostrophes
    // single again.
    EXPECT_EQ(lines["7"]["NominalValue"]["value"].asString(), "W\xC3\xA4nde 'A'");
    EXPECT_EQ(recordNamed("IFCOBJECTIVE")["ConstraintSource"]["value"].asString(), "CSN");
    // Thickness is #10 because the constraint on Label took #8 and #9.
    EXPECT_EQ(lines["10"]["NominalValue"]["_representationValue"].asDouble(), 0.25);
    EXPECT_EQ(lines["11"]["NominalValue"]["value"].asString(), "true");
    const Json::Value bounded = recordNamed("IFCPROPERTYBOUNDEDVALUE");
    EXPECT_EQ(bounded["UpperBoundValue"]["_representationValue"].asDouble(), 1.5);
    EXPECT_EQ(bounded["LowerBoundValue"]["_representationValue"].asDouble(), 2.5);
    const Json::Value set = recordNamed("IFCPROPERTYSET");
    EXPECT_EQ(set["Name"]["value"].asString(), "Pset_Korvex");
    // Five direct properties plus the complex one make six; Material counts in the complex
    // property instead.
    EXPECT_EQ(set["HasProperties"].size(), 6u);
    EXPECT_EQ(recordNamed("IFCCOMPLEXPROPERTY")["HasProperties"].size(), 1u);
    const Json::Value length = recordNamed("IFCQUANTITYLENGTH");
    EXPECT_EQ(length["Name"]["value"].asString(), "Length");
    EXPECT_EQ(length["LengthValue"]["_representationValue"].asDouble(), 2.5);
    EXPECT_EQ(recordNamed("IFCQUANTITYVOLUME")["VolumeValue"]["_representationValue"].asDouble(), 0.125);
    EXPECT_EQ(recordNamed("IFCELEMENTQUANTITY")["Quantities"].size(), 3u);
    EXPECT_EQ(recordNamed("IFCPHYSICALCOMPLEXQUANTITY")["HasQuantities"].size(), 1u);
    int relationships = 0;
    // Passing the previous record continues the search behind it, so the loop visits both
    // relationships, one per set, and expects the wall as first target.
    for (const StepRecord* relation = file.NextRecord("IFCRELDEFINESBYPROPERTIES", nullptr); relation != nullptr;
         relation = file.NextRecord("IFCRELDEFINESBYPROPERTIES", relation)) {
        EXPECT_EQ(lines[std::to_string(relation->id)]["RelatedObjects"][0]["value"].asInt(), 6);
        ++relationships;
    }
    EXPECT_EQ(relationships, 2);
    std::vector<int64_t> unread;
    for (const Json::Value& id : report["errors"])
        unread.push_back(id.asInt64());
    // Accepts either no unread record or just the constraint relationship; the caller decides
    // which of the two fits the schema.
    EXPECT_TRUE(unread.empty() || unread == std::vector<int64_t>{constraintRelationship}) << report["errors"];
    return unread;
}

TEST(IfcRecordSetPeer, WebIfcReadsTheSetsBack)
{
    KORVEX_SKIP_WITHOUT_WEB_IFC();
    EXPECT_EQ(CheckSetsWithWebIfc("IFC4"), std::vector<int64_t>{});
    // IFC2X3 has no IFCRESOURCECONSTRAINTRELATIONSHIP (it relates constraints to
    // properties with IFCPROPERTYCONSTRAINTRELATIONSHIP): web-ifc reads everything else.
    EXPECT_EQ(CheckSetsWithWebIfc("IFC2X3"), std::vector<int64_t>{9});
}

} // namespace
