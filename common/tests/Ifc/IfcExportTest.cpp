// The IFC export decoration over a model written by the test, with element and
// attribute handlers fed from JSON fixtures (tests/data/Ifc/decoration*.json).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Ifc/IfcExport.h"
#include "Ifc/IfcStepFile.h"
#include "Ifc/StepCodes.h"
#include "Streams/StringOutputStream.h"
#include "Text/TextConversions.h"
#include "support/AttributeHandlerDouble.h"
#include "support/ElementRecordFixture.h"
#include "support/GoldenJson.h"
#include "support/IfcFixtures.h"
#include "support/StepFiles.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/UserDataText.h"
#include "support/WebIfcPeer.h"

namespace korvex::test {
namespace {

// Lengths in millimetres, areas in square millimetres, volumes in cubic millimetres.
const std::string Units = "#10=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n"
                          "#11=IFCSIUNIT(*,.AREAUNIT.,.MILLI.,.SQUARE_METRE.);\n"
                          "#12=IFCSIUNIT(*,.VOLUMEUNIT.,.MILLI.,.CUBIC_METRE.);\n"
                          "#13=IFCUNITASSIGNMENT((#10,#11,#12));\n";

// Two materials share a name, so their sets go to both records.
const std::string Materials = "#40=IFCMATERIAL('Brick');\n#41=IFCMATERIAL('Concrete');\n#42=IFCMATERIAL('Brick');\n";
// The model's own records end at #42, so a record with an id of 43 or more was added by the
// decoration. If the model itself grows past #42 this bound must move with it, or the tests would
// take a record of the model for exported output.
constexpr int64_t FirstAdded = 43;

// The element records of the model: #20 onwards, named by these names and tagged
// with the ids of the fixture (TagOf).
struct TaggedEntity {
    // Stands as the Name in the element's record and, in fixtures and expected texts, as the
    // placeholder that Ids replaces by the host's id.
    const char* tag;
    const char* ifc2x3;
    // The whole argument count of the entity in this schema, including the eight that ElementLines
    // writes itself. The remainder is filled with $, so IFCWINDOW gets two of them with 10
    // arguments and five with 13.
    int arguments2x3;
    const char* ifc4;
    int arguments4;
};
// The position in this table is part of the data: entry n becomes record #20+n and gives the id
// its last two digits. W-1 is #20, S-1 is #25 and OBJ-1 is #31, and the golden report and several
// tests hold these numbers as literals, so an entry inserted in the middle shifts all that follow
// it. The order is also the one in which the export is expected to go through the kinds. Ids from
// #40 on belong to the materials.
constexpr TaggedEntity Entities[] = {
    {"W-1", "IFCWALLSTANDARDCASE", 8, "IFCWALL", 9},
    {"WIN-1", "IFCWINDOW", 10, "IFCWINDOW", 13},
    {"D-1", "IFCDOOR", 10, "IFCDOOR", 13},
    {"O-1", "IFCOPENINGELEMENT", 8, "IFCOPENINGELEMENT", 9},
    {"SKY-1", "IFCWINDOW", 10, "IFCWINDOW", 13},
    {"S-1", "IFCSLAB", 9, "IFCSLAB", 9},
    {"B-1", "IFCBEAM", 8, "IFCBEAM", 9},
    {"C-1", "IFCCOLUMN", 8, "IFCCOLUMN", 9},
    {"R-1", "IFCROOF", 9, "IFCROOF", 9},
    {"SH-1", "IFCCOVERING", 9, "IFCCOVERING", 9},
    {"L-1", "IFCFLOWTERMINAL", 8, "IFCLIGHTFIXTURE", 9},
    {"OBJ-1", "IFCFURNISHINGELEMENT", 8, "IFCFURNITURE", 9},
};

// The host's id of an element: the GUID text that the record's Tag holds.
std::string TagOf(size_t position)
{
    // The ten zeros that end the prefix and a two-digit number make up the twelve digits of a
    // GUID's last group, which holds for numbers from 20 to 99. Position 5 gives 25, so the id of
    // S-1 ends in 000000000025.
    const std::string number = std::to_string(20 + position);
    return "10000000-0000-4000-8000-0000000000" + number;
}

// The text with each element name of Entities (between quotes or semicolons)
// replaced by its id.
std::string Ids(std::string text)
{
    for (size_t position = 0; position < std::size(Entities); ++position) {
        const std::string name = Entities[position].tag;
        // A name may occur several times, so the search continues until find reports no further
        // match. The position is moved on inside the body, not in the loop header, because the
        // step depends on whether the match was replaced.
        for (size_t at = 0; (at = text.find(name, at)) != std::string::npos;) {
            const size_t end = at + name.size();
            // The characters on both sides decide, so a name inside a longer text, such as a
            // description, is left alone. JSON strings supply the quotes and report rows the
            // semicolons: in 25;S-1;5.5 the name has a semicolon on either side. A name at the
            // very start or end of the text lacks a neighbour and is not replaced.
            const bool delimited = at > 0 && (text[at - 1] == '"' || text[at - 1] == ';') && end < text.size() &&
                (text[end] == '"' || text[end] == ';');
            if (delimited)
                text.replace(at, name.size(), TagOf(position));
            // After a replacement the search goes on behind the inserted id, otherwise behind the
            // name. Inserted text is therefore not searched again for the same name, and the
            // position grows with each pass.
            at = delimited ? at + TagOf(position).size() : end;
        }
    }
    return text;
}

// Writes one record per table entry with no placement or shape, which are among the four $ in the
// middle. The GlobalId is generated anew on each call, so it cannot link a record to a host
// element; the Tag in the eighth argument does that.
std::string ElementLines(bool ifc4)
{
    std::string lines;
    for (size_t position = 0; position < std::size(Entities); ++position) {
        const TaggedEntity& entity = Entities[position];
        const int arguments = ifc4 ? entity.arguments4 : entity.arguments2x3;
        lines += "#" + std::to_string(20 + position) + "=" + (ifc4 ? entity.ifc4 : entity.ifc2x3) + "('" +
            IfcStepFile::GenerateGuid() + "',#5,'" + entity.tag + "',$,$,$,$,'" + TagOf(position) + "'";
        // Eight arguments are already written at this point, so an IFCSLAB with 9 gets one more $
        // and an IFCBEAM with 8 gets none.
        for (int argument = 8; argument < arguments; ++argument)
            lines += ",$";
        lines += ");\n";
    }
    return lines;
}

// Without the owner history the element lines still refer to #5, but the records that would supply
// it are left out. A schema name other than IFC4 selects the IFC2X3 entity names and argument
// counts.
std::string ModelText(const std::string& schema, bool ownerHistory = true)
{
    return IfcText((ownerHistory ? OwnerHistoryRecords : std::string()) + Units + ElementLines(schema == "IFC4") +
            Materials,
        schema);
}

Json::Value Fixture(const std::string& name)
{
    return AttributeHandlerDouble::Fixture("Ifc/" + name);
}

std::string Report(const IfcExport& exporter)
{
    std::string text;
    StringOutputStream out(text);
    exporter.WriteQuantitiesReport(out);
    return text;
}

// Splits the added lines so that a golden comparison works line by line. An empty text gives an
// empty array.
Json::Value LinesJson(const std::string& lines)
{
    Json::Value array(Json::arrayValue);
    for (size_t at = 0; at < lines.size();) {
        // The next line starts one past the newline found here, so the text has to end each line,
        // the last one included, with a newline. For a\nb\n the newlines are at 1 and 3, which
        // gives the entries a and b.
        const size_t end = lines.find('\n', at);
        array.append(lines.substr(at, end - at));
        at = end + 1;
    }
    return array;
}

// Has no line end, because the material columns of a test follow directly; a report without
// materials continues with just the \r\n. It has to stay above GoldenReport, since the strings of
// a source file at namespace scope are initialised from top to bottom and that one is built from
// this one.
const std::string ReportHeader = "\"ifc element id\";\"element guid\"";

// The report of the whole fixture: Brick, Concrete, Plaster and the unreadable 99.
const std::string GoldenReport = Ids(
    ReportHeader +
    ";\"vol Brick\";\"sur Brick\";\"vol Concrete\";\"sur Concrete\";\"vol Plaster\";\"sur Plaster\";"
    "\"vol Unknown\";\"sur Unknown\"\r\n"
    "20;W-1;1.500000;12.500000;;;;;;\r\n"
    "20;W-1;;;0.500000;12.500000;;;;\r\n"
    "20;W-1;1.250000;12.500000;;;;;;\r\n"
    "21;WIN-1;;;;;0.050000;1.750000;;\r\n"
    "24;SKY-1;;;;;0.025000;0.937500;;\r\n"
    "25;S-1;;;5.500000;24.500000;;;;\r\n"
    "26;B-1;;;0.375000;5.250000;;;;\r\n"
    "31;OBJ-1;;;;;;;0.250000;3.500000\r\n");

// Handlers over the fixtures; kinds listed in `withoutInterface` have no handler.
class Host {
public:
    // The fixture may still hold elements of a kind listed in withoutInterface. That lets a test
    // run the full fixture and take away a single handler, instead of keeping a second fixture
    // without the kind.
    explicit Host(const Json::Value& elementFixture, std::set<TElementType> withoutInterface = {},
        const Json::Value& attributeFixture = Fixture("decoration-attributes.json"))
        : elements(std::move(withoutInterface)), attributes(attributeFixture)
    {
        // The fixture goes through its printed form because Ids works on text: printing puts the
        // string values between quotes, which is the delimiter Ids looks for. The result is parsed
        // again before it is loaded, so the handlers know the elements by the ids that the model's
        // Tags hold.
        LoadFixture(elements, JsonOf(Ids(PrintJson(elementFixture))));
        elements.Bind(nullptr);
    }

    // The exporter is built over these two doubles, and after a run the tests read from them which
    // calls it made. In each test the Host is declared before the exporter and is therefore
    // destroyed after it.
    ElementHandlerDouble elements;
    AttributeHandlerDouble attributes;
};

TEST(IfcExport, DecoratesEveryKindAsTheGoldenListsSay)
{
    // Both schemas start with a new host, file and exporter, so the recorded calls and the report
    // rows of one do not show up in the other. The report is expected to be the same for both,
    // while the added lines have a golden file per schema.
    for (const std::string schema : {"IFC2X3", "IFC4"}) {
        SCOPED_TRACE(schema);
        Host host(Fixture("decoration.json"));
        IfcStepFile file = ReadIfcText(ModelText(schema));
        IfcExport exporter(host.elements, host.attributes);
        EXPECT_EQ(exporter.DecorateStepFile(file, nullptr), 0);
        EXPECT_TRUE(MatchesGolden(
            LinesJson(AddedLines(file, FirstAdded)), "Ifc/decorated-" + std::string(schema == "IFC4" ? "ifc4" : "ifc2x3") + ".json"));
        // The three rows of W-1 are its three layers, in their own order: volumes 1.5, 0.5 and
        // 1.25 with Brick, Concrete and Brick. The door, opening, column, roof, shell and lamp
        // have no row.
        EXPECT_EQ(Report(exporter), GoldenReport);
        // Every element is read once, with attributes, quantities, user data and IFC data;
        // lamps through the object handler.
        std::vector<std::string> read;
        for (const ElementCall& call : host.elements.CallsOf("get")) {
            // 60 is 4 + 8 + 16 + 32, four flags in one call, so an element's data is not fetched
            // piece by piece.
            EXPECT_EQ(call.flags, 60) << call.id;
            read.push_back(call.id + ":" + ElementTypeToString(call.type));
        }
        // Comparing the whole vector checks the order as well as the number of reads, so a second
        // read of an element fails the test too. The lamp at position 10 appears with the type
        // object.
        EXPECT_EQ(read, (std::vector<std::string>{TagOf(0) + ":wall", TagOf(1) + ":window", TagOf(2) + ":door",
                            TagOf(3) + ":opening", TagOf(4) + ":skylight", TagOf(5) + ":slab", TagOf(6) + ":beam",
                            TagOf(7) + ":column", TagOf(8) + ":roof", TagOf(9) + ":shell", TagOf(10) + ":object",
                            TagOf(11) + ":object"}));
    }
}

// One small model decorated; what the added lines must and must not hold.
struct DecorationCase {
    // Shown through SCOPED_TRACE when a check fails, so it says what the case expects.
    const char* name;
    const char* elements; // the element fixture
    // Texts searched for anywhere in the added lines. Neither their order nor their number of
    // occurrences is checked.
    std::vector<std::string> present;
    std::vector<std::string> absent;
    // The expected return value of DecorateStepFile, which counts the elements whose decoration
    // failed. The default lets a case without failures end after its text lists.
    int failed = 0;
    // Begins right behind ReportHeader, so it starts either with the \r\n of a header without
    // materials or with the semicolon before the first material column. Null leaves the report
    // unchecked.
    const char* report = nullptr; // the report after the header line, when checked
};

// An IFC property of the given type inside a wall's IFC data.
std::string WallWithIfcData(const std::string& properties)
{
    // The properties are pasted unescaped into a JSON string, so they must hold no double quote
    // and no backslash. This is why the XML built by Property and ValueType has its attributes in
    // single quotes.
    return R"({"wall": [{"id": "W-1", "ifc": "<IFC><IFCPropertySet><Name>Pset_Test</Name>)" + properties +
        R"(</IFCPropertySet></IFC>"}]})";
}

// Name and children go in as raw XML. Children can therefore be several elements in a row, such as
// a value type followed by its values, but a plain text with an ampersand would need escaping by
// the caller.
std::string Property(const std::string& type, const std::string& name, const std::string& children)
{
    return "<IFCProperty Type='" + type + "'><Name>" + name + "</Name>" + children + "</IFCProperty>";
}

// The element name is a parameter because a table property needs two types, one for its defining
// and one for its defined values, where the other kinds have a single IFCValueType.
std::string ValueType(const char* element, const char* primitive, const char* ifcType)
{
    return std::string("<") + element + " PrimitiveType='" + primitive + "'>" + ifcType + "</" + element + ">";
}

// One property per type, with the details that decide the output. Code has a DisplayName, which is
// expected in place of its name. Of the two values of Fire, the one marked Referenced is expected
// as the chosen value and both as the enumeration. The pairs of Curve come out as two parallel
// lists, 0.5 and 1.5 beside low and high. Link, a reference value, is expected to add nothing.
const std::string EveryPropertyType = WallWithIfcData(
    Property("SingleValue", "Count", ValueType("IFCValueType", "integer", "IfcInteger") + "<NominalValue>7</NominalValue>") +
    Property("SingleValue", "Ratio", ValueType("IFCValueType", "real", "IfcRatioMeasure") + "<NominalValue>0.5</NominalValue>") +
    Property("SingleValue", "Load", ValueType("IFCValueType", "boolean", "IfcBoolean") + "<NominalValue>true</NominalValue>") +
    Property("SingleValue", "Code", ValueType("IFCValueType", "string", "IfcLabel") +
            "<DisplayName>Shown code</DisplayName><NominalValue>A-1</NominalValue>") +
    Property("ListValue", "Grades", ValueType("IFCValueType", "string", "IfcLabel") +
            "<ListValue>S235</ListValue><ListValue>S355</ListValue>") +
    Property("BoundedValue", "Span", ValueType("IFCValueType", "integer", "IfcInteger") +
            "<LowerBoundValue>2</LowerBoundValue><UpperBoundValue>9</UpperBoundValue>") +
    Property("BoundedValue", "Depth", ValueType("IFCValueType", "real", "IfcLengthMeasure") +
            "<LowerBoundValue>0.25</LowerBoundValue><UpperBoundValue>1.5</UpperBoundValue>") +
    Property("EnumeratedValue", "Fire", ValueType("IFCValueType", "string", "IfcLabel") +
            "<EnumerationValue>EI30</EnumerationValue><EnumerationValue Referenced='1'>EI60</EnumerationValue>") +
    Property("TableValue", "Curve", ValueType("IFCDefiningValueType", "real", "IfcReal") +
            ValueType("IFCDefinedValueType", "string", "IfcLabel") +
            "<TableValue><DefiningValue>0.5</DefiningValue><DefinedValue>low</DefinedValue></TableValue>"
            "<TableValue><DefiningValue>1.5</DefiningValue><DefinedValue>high</DefinedValue></TableValue>") +
    Property("ReferenceValue", "Link", "<ReferenceValue>x</ReferenceValue>"));

// Bounds given as the strings a and b cannot be turned into numbers. The case that uses this
// expects one failed element: its base quantities are already in the file by then, while the set
// with Span and the custom properties are missing.
const std::string NonNumericBounds = WallWithIfcData(
    Property("BoundedValue", "Span", ValueType("IFCValueType", "string", "IfcLabel") +
            "<LowerBoundValue>a</LowerBoundValue><UpperBoundValue>b</UpperBoundValue>"));

TEST(IfcExport, DecorationCases)
{
    // Three sets cover the naming rules: Bare has no properties, the second has no name, and in
    // Titled one property has a Title that wins over its Name while the other has neither and is
    // written with an empty name and value.
    const std::string psets =
        R"({"wall": [{"id": "W-1", "user_data": "<KorvexUserData version='1.0'><Properties /><CustomProperties><Psets>)"
        R"(<Pset Name='Bare' /><Pset><Property Name='Note'>n</Property></Pset>)"
        R"(<Pset Name='Titled'><Property Title='Shown' Name='Hidden'>v</Property><Property /></Pset>)"
        R"(</Psets></CustomProperties></KorvexUserData>"}]})";
    // The cases keep plain pointers from c_str(), so psets and the fixture strings at namespace
    // scope must outlive the loop below and stay unchanged. Expected quantities are scaled to the
    // millimetre model: an area of 1.5 becomes 1500000. and a volume of 1 becomes 1000000000.,
    // while the report keeps the host's numbers, 1.000000 and 2.000000 for the beam's layer.
    const DecorationCase cases[] = {
        {"an empty model gives the header line only", "{}", {}, {"'BaseQuantities'"}, 0, "\r\n"},
        {"a wall's two footprint areas are equal",
            R"({"wall": [{"id": "W-1", "quantities": {"area": 1.5}}]})",
            {"IFCQUANTITYAREA('GrossFootprintArea',$,$,1500000.);", "IFCQUANTITYAREA('NetFootprintArea',$,$,1500000.);"},
            {}},
        {"an element without layers has no component quantities and no row",
            R"({"column": [{"id": "C-1", "quantities": {"area": 0.0625}}]})", {"'BaseQuantities'"},
            {"'Component Quantities'"}, 0, "\r\n"},
        {"an unreadable material is named Unknown",
            R"({"beam": [{"id": "B-1", "quantities": {"layers": [{"volume": 1, "surface": 2, "building_material": "42"}]}}]})",
            {"IFCPHYSICALCOMPLEXQUANTITY('Unknown',$,(", "IFCQUANTITYAREA('Projected Component/Skin Area',$,$,2000000.);",
                "IFCQUANTITYVOLUME('Skin/Component Volume',$,$,1000000000.);"},
            {}, 0, ";\"vol Unknown\";\"sur Unknown\"\r\n26;B-1;1.000000;2.000000\r\n"},
        {"layers of A, B, A give two material columns, the third row in the first",
            R"({"slab": [{"id": "S-1", "quantities": {"layers": [{"volume": 1, "surface": 2, "building_material": "3"},)"
            R"({"volume": 3, "surface": 4, "building_material": "7"}, {"volume": 5, "surface": 6, "building_material": "3"}]}}]})",
            {"IFCPHYSICALCOMPLEXQUANTITY('Brick',", "IFCPHYSICALCOMPLEXQUANTITY('Concrete',"}, {}, 0,
            ";\"vol Brick\";\"sur Brick\";\"vol Concrete\";\"sur Concrete\"\r\n25;S-1;1.000000;2.000000;;\r\n"
            "25;S-1;;;3.000000;4.000000\r\n25;S-1;5.000000;6.000000;;\r\n"},
        {"a Pset without children adds no set, one without a name is Korvex Properties", psets.c_str(),
            {"IFCPROPERTYSET('GUID',#5,'Korvex Properties',$,(", "IFCPROPERTYSINGLEVALUE('Note',$,IFCTEXT('n'),$);",
                "IFCPROPERTYSET('GUID',#5,'Titled',$,(", "IFCPROPERTYSINGLEVALUE('Shown',$,IFCTEXT('v'),$);",
                "IFCPROPERTYSINGLEVALUE('',$,IFCTEXT(''),$);"},
            {"'Bare'", "'Hidden'", "'Korvex Custom properties'"}},
        {"object parameters: booleans and numbers as reals, strings as labels, arrays as lists",
            R"({"object": [{"id": "OBJ-1", "attributes": {"par": {"On": true, "Off": false, "Name": "x",)"
            R"( "Row": [1.5, 2.5], "Grid": [["a", "b"], ["c", "d"]]}}}]})",
            {"IFCPROPERTYSINGLEVALUE('On',$,IFCREAL(1.),$);", "IFCPROPERTYSINGLEVALUE('Off',$,IFCREAL(0.),$);",
                "IFCPROPERTYSINGLEVALUE('Name',$,IFCLABEL('x'),$);",
                "IFCPROPERTYLISTVALUE('Row',$,(IFCREAL(1.5),IFCREAL(2.5)),$);",
                "IFCPROPERTYLISTVALUE('Grid','cols 2',(IFCLABEL('a'),IFCLABEL('b'),IFCLABEL('c'),IFCLABEL('d')),$);",
                "IFCPROPERTYSET('GUID',#5,'Object instance',$,("},
            {}},
        {"every IFC property type", EveryPropertyType.c_str(),
            {"IFCPROPERTYSET('GUID',#5,'Pset_Test',$,(", "IFCPROPERTYSINGLEVALUE('Count',$,IFCINTEGER(7),$);",
                "IFCPROPERTYSINGLEVALUE('Ratio',$,IFCRATIOMEASURE(0.5),$);",
                "IFCPROPERTYSINGLEVALUE('Load',$,IFCBOOLEAN(.T.),$);",
                "IFCPROPERTYSINGLEVALUE('Shown code',$,IFCLABEL('A-1'),$);",
                "IFCPROPERTYLISTVALUE('Grades',$,(IFCLABEL('S235'),IFCLABEL('S355')),$);",
                "IFCPROPERTYBOUNDEDVALUE('Span',$,IfcInteger(9),IfcInteger(2),$);",
                "IFCPROPERTYBOUNDEDVALUE('Depth',$,IfcLengthMeasure(1.5),IfcLengthMeasure(0.25),$);",
                "IFCPROPERTYENUMERATION('',(IFCLABEL('EI30'),IFCLABEL('EI60')),$);",
                "IFCPROPERTYENUMERATEDVALUE('Fire','',(IFCLABEL('EI60')),#",
                "IFCPROPERTYTABLEVALUE('Curve',$,(IFCREAL(0.5),IFCREAL(1.5)),(IFCLABEL('low'),IFCLABEL('high')),$,$,$);"},
            {"'Link'"}},
        {"a bounded value that is no number ends the element's decoration", NonNumericBounds.c_str(),
            {"'BaseQuantities'"}, {"'Span'", "'Korvex Custom properties'"}, 1},
    };
    for (const DecorationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host and exporter per case keep material columns and rows of one case out of the
        // next one's report.
        Host host(JsonOf(c.elements));
        IfcStepFile file = ReadIfcText(ModelText("IFC2X3"));
        IfcExport exporter(host.elements, host.attributes);
        EXPECT_EQ(exporter.DecorateStepFile(file, nullptr), c.failed);
        // This text is not empty even for a model without elements, because the property sets of
        // the materials are added too. The cases therefore look for single texts and do not
        // compare the whole.
        const std::string added = AddedLines(file, FirstAdded);
        for (const std::string& text : c.present)
            EXPECT_NE(added.find(text), std::string::npos) << text << " in\n" << added;
        for (const std::string& text : c.absent)
            EXPECT_EQ(added.find(text), std::string::npos) << text << " in\n" << added;
        // In the slab case the layers are Brick, Concrete, Brick. The first and third row fill the
        // first pair of columns and leave the second empty, and the Concrete row starts with two
        // empty cells, as in 25;S-1;;;3.000000;4.000000.
        if (c.report != nullptr) {
            EXPECT_EQ(Report(exporter), Ids(ReportHeader + c.report));
        }
    }
}

// The progress values of twelve phases with the elements of each listed kind.
std::vector<std::vector<double>> PhaseReports(const std::vector<int>& elementsPerPhase)
{
    // Builds what ProgressLog should have recorded. A phase h with n elements gives n reports that
    // run from just above h/12 to (h+1)/12, and then one more for the end of the phase. A phase
    // without elements gives that last report alone, so the twelfth phase ends at 1 in any case.
    std::vector<std::vector<double>> reports;
    for (size_t h = 0; h < elementsPerPhase.size(); ++h) {
        const int n = elementsPerPhase[h];
        // With two elements in the first phase this gives 1/24 and 2/24, followed by the 1/12 of
        // the phase end. The tests compare the doubles for exact equality, so the order of the
        // operations matters: another arrangement of the same formula could round differently.
        for (int i = 1; i <= n; ++i)
            reports.push_back({(static_cast<double>(i) / n + static_cast<double>(h)) / 12, 1.0, 0.0});
        reports.push_back({static_cast<double>(h + 1) / 12, 1.0, 0.0});
    }
    return reports;
}

// A missing handler is not a failure: the return value stays 0. The progress must still reach the
// same phase ends as in a full run, or the bar would lag behind by the phases left out.
TEST(IfcExport, AKindWithoutHandlerIsSkippedButItsPhaseStillCounts)
{
    Host host(Fixture("decoration.json"), {EElementWall, EElementBeam});
    IfcStepFile file = ReadIfcText(ModelText("IFC4"));
    IfcExport exporter(host.elements, host.attributes);
    ProgressLog progress;
    EXPECT_EQ(exporter.DecorateStepFile(file, &progress), 0);
    // The zeros are at positions 0 and 6, wall and beam. Those two phases report just their ends,
    // 1/12 and 7/12.
    EXPECT_EQ(progress.reports, PhaseReports({0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
    // Looks at calls of all operations, so a kind without a handler must not even be listed.
    for (const ElementCall& call : host.elements.Calls())
        EXPECT_TRUE(call.type != EElementWall && call.type != EElementBeam) << call.operation << " " << call.id;
    EXPECT_EQ(Report(exporter).find(TagOf(0)), std::string::npos);
}

// Lamps are read through the object handler, so taking that handler away empties two phases and
// not one.
TEST(IfcExport, LampsWithoutAnObjectHandlerOnlyAdvanceTheProgress)
{
    Host host(Fixture("decoration.json"), {EElementObject});
    IfcStepFile file = ReadIfcText(ModelText("IFC2X3"));
    IfcExport exporter(host.elements, host.attributes);
    ProgressLog progress;
    EXPECT_EQ(exporter.DecorateStepFile(file, &progress), 0);
    // The last two phases, lamps and objects, report 11/12 and 1 and nothing in between.
    EXPECT_EQ(progress.reports, PhaseReports({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
    for (const ElementCall& call : host.elements.Calls())
        EXPECT_TRUE(call.id != TagOf(10) && call.type != EElementLamp) << call.operation << " " << call.id;
}

TEST(IfcExport, ElementsWithoutARecordAreSkippedSilently)
{
    // W-9 is not in Entities, so Ids leaves it as it is and no record has it as its Tag. It stands
    // before W-1 to show that the search for a record does not stop at the first miss.
    Host host(JsonOf(R"({"wall": [{"id": "W-9"}, {"id": "W-1"}], "object": [{"id": "OBJ-1"}]})"));
    IfcStepFile file = ReadIfcText(ModelText("IFC2X3"));
    IfcExport exporter(host.elements, host.attributes);
    ProgressLog progress;
    EXPECT_EQ(exporter.DecorateStepFile(file, &progress), 0);
    std::vector<std::string> read;
    for (const ElementCall& call : host.elements.CallsOf("get"))
        read.push_back(call.id);
    // W-9 is missing here because its record is looked up before its data is asked for. The skip
    // is no failure either, as the return value of 0 shows.
    EXPECT_EQ(read, (std::vector<std::string>{TagOf(0), TagOf(11)}));
    // W-1 reports 2 of 2, which is the progress of a phase of one element.
    EXPECT_EQ(progress.reports, PhaseReports({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(IfcExport, AFailingElementIsLoggedAndCountedAndTheOthersAreDecorated)
{
    Host host(Fixture("decoration.json"));
    // Position 5 is S-1, the slab with record #25. It stands in the middle of the order, so
    // elements before and after it have to survive the failure.
    host.elements.FailOn(TagOf(5));
    IfcStepFile file = ReadIfcText(ModelText("IFC2X3"));
    IfcExport exporter(host.elements, host.attributes);
    EXPECT_EQ(exporter.DecorateStepFile(file, nullptr), 1);
    // The failed element leaves no row, while the beam, whose phase comes next, still has one
    // beginning with 26.
    EXPECT_EQ(Report(exporter).find(TagOf(5)), std::string::npos);
    EXPECT_NE(Report(exporter).find("26;" + TagOf(6) + ";"), std::string::npos);
    // The log is reached through a static function of the logger and not through this exporter, so
    // the test searches the text for its own message instead of comparing all of it.
    const std::string log = CTextConversions::WstringToStringUTF8(CKXLogger::GetConsoleText());
    EXPECT_NE(log.find("IFC decoration of slab " + TagOf(5) + " (#25) failed: Failed to get element data"),
        std::string::npos)
        << log;
}

TEST(IfcExport, CancelInTheMiddleOfAPhaseAborts)
{
    // With three ids in the list, W-1 is a third of the first phase. Its report is (1/3)/12 and
    // not a phase end, so the abort has to come from inside the loop over the elements.
    Host host(JsonOf(R"({"wall": [{"id": "W-1"}, {"id": "W-2"}, {"id": "W-3"}]})"));
    IfcStepFile file = ReadIfcText(ModelText("IFC2X3"));
    IfcExport exporter(host.elements, host.attributes);
    ProgressLog progress(1);
    try {
        exporter.DecorateStepFile(file, &progress);
        ADD_FAILURE() << "no exception";
    } catch (const KXException& error) {
        // Cancelling leaves DecorateStepFile as an exception with its own code. It must not be
        // caught like the error of a single element, which would be counted and followed by the
        // next element.
        EXPECT_EQ(error.GetErrorCode(), StepCodes::Aborted);
        EXPECT_STREQ(error.what(), "Aborted");
    }
    EXPECT_EQ(host.elements.CallsOf("get").size(), 1u);
    // No attribute listing has been made by the time of the abort, so the materials have their
    // turn after the elements and the cancel reaches them too.
    EXPECT_EQ(host.attributes.CallsOf("list").size(), 0u);
}

TEST(IfcExport, EachMaterialNameAndEachAttributeUserDataIsAskedForOnce)
{
    Host host(Fixture("decoration.json"));
    // One exporter serves both runs, because the names and user data it has read are kept in it.
    // The file is read anew each time, so the second run decorates the same undecorated model.
    IfcExport exporter(host.elements, host.attributes);
    for (int run = 0; run < 2; ++run) {
        IfcStepFile file = ReadIfcText(ModelText("IFC2X3"));
        exporter.DecorateStepFile(file, nullptr);
    }
    // A multiset keeps repeated requests visible, where a set would hide a name that was asked for
    // twice, and it leaves the order of the calls open.
    std::multiset<std::string> names;
    for (const AttributeCall& call : host.attributes.CallsOf("get"))
        names.insert(std::string(AttributeTypeToString(call.type)) + " " + call.id);
    // Material 99 is the unreadable one. It is asked for once as well, so a failed name is
    // remembered as Unknown and not tried again in the second run.
    EXPECT_EQ(names, (std::multiset<std::string>{
                         "building_material 3", "building_material 7", "building_material 8", "building_material 99"}));
    std::multiset<std::string> userData;
    for (const AttributeCall& call : host.attributes.CallsOf("get_user_data"))
        userData.insert(std::string(AttributeTypeToString(call.type)) + " " + call.id);
    // The missing profile is asked again: only documents read are kept.
    EXPECT_EQ(userData, (std::multiset<std::string>{
                            "sandwich 5", "building_material 3", "profile 11", "profile 11", "building_material 7"}));
    // Both runs' rows are reported.
    EXPECT_EQ(exporter.GetReportRows().size(), 16u);
}

TEST(IfcExport, MaterialsOfOneNameShareTheirSetsAndAFailedListingAddsNone)
{
    // Without elements, the added lines come from the materials alone.
    Host host(JsonOf("{}"));
    IfcStepFile file = ReadIfcText(ModelText("IFC2X3"));
    IfcExport exporter(host.elements, host.attributes);
    exporter.DecorateStepFile(file, nullptr);
    const std::string added = AddedLines(file, FirstAdded);
    EXPECT_NE(added.find("IFCPROPERTYSET('GUID',#5,'Korvex Attribute properties',$,("), std::string::npos) << added;
    EXPECT_NE(added.find("IFCPROPERTYSINGLEVALUE('Manufacturer',$,IFCLABEL('Kiln & Co'),$);"), std::string::npos);
    EXPECT_NE(added.find("IFCPROPERTYSINGLEVALUE('Lambda',$,IFCTEXT('0.8'),$);"), std::string::npos) << added;
    EXPECT_NE(added.find(",.HARD.,'EN 1745',"), std::string::npos) << added;
    // The two Brick materials, #40 and #42, stand together in one relation and so refer to the
    // same set. Concrete, #41, gets none and must not appear at all.
    EXPECT_NE(added.find(",$,$,(#40,#42),#"), std::string::npos) << added;
    EXPECT_EQ(added.find("#41"), std::string::npos) << added;

    // A listing that fails ends the step: nothing is added.
    class FailingList : public AttributeHandlerDouble {
    public:
        using AttributeHandlerDouble::AttributeHandlerDouble;
        // Reports failure for the listing alone and leaves the result untouched. The other calls
        // still work on the full fixture, so the empty result below is due to the listing.
        int GetAttributes(TAttributeType, int, Json::Value&) override { return kFailureCode; }
    } failing(Fixture("decoration-attributes.json"));
    IfcStepFile other = ReadIfcText(ModelText("IFC2X3"));
    IfcExport quiet(host.elements, failing);
    // The call returns normally: a failed listing is not thrown to the caller.
    quiet.DecorateStepFile(other, nullptr);
    EXPECT_EQ(AddedLines(other, FirstAdded), "");
}

TEST(IfcExport, ATruncatedFileIsRefusedAndLeftAsItWas)
{
    TempDir dir;
    std::string text = ModelText("IFC2X3");
    // The header section has an ENDSEC; of its own, so the search starts at DATA;. Cutting there
    // leaves the records whole and takes away the end of the section and of the file, which a
    // check of the records alone would not notice.
    text.resize(text.find("ENDSEC;", text.find("DATA;")));
    WriteFile(dir / "cut.ifc", text);
    Host host(Fixture("decoration.json"));
    IfcExport exporter(host.elements, host.attributes);
    try {
        // This overload takes a path and writes the result back to the same file, so the refusal
        // has to come before the file is touched.
        exporter.DecorateStepFile(WidePath(dir / "cut.ifc"));
        ADD_FAILURE() << "no exception";
    } catch (const KXException& error) {
        EXPECT_STREQ(error.what(), "The IFC file is truncated: it ends before END-ISO-10303-21;");
    }
    EXPECT_EQ(ReadFile(dir / "cut.ifc"), text);
    // The file is refused before an element is listed or read from the host.
    EXPECT_TRUE(host.elements.Calls().empty());
}

TEST(IfcExport, TheOwnerHistoryIsCheckedBeforeAnythingIsAdded)
{
    Host host(Fixture("decoration.json"));
    IfcStepFile plain = ReadIfcText(ModelText("IFC2X3", false));
    // Counted before the call so that the exception can be shown to leave the model as it was. A
    // check made later, at the first set, could already have added quantities.
    const size_t records = plain.GetRecordCount();
    IfcExport exporter(host.elements, host.attributes);
    try {
        exporter.DecorateStepFile(plain, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const KXException& error) {
        EXPECT_STREQ(error.what(), "IFCOWNERHISTORY record MUST be added to the file prior to guid element");
    }
    EXPECT_EQ(plain.GetRecordCount(), records);
    EXPECT_TRUE(host.elements.Calls().empty());

    // IFC4 makes the owner history optional: the sets get $ in its place.
    IfcStepFile ifc4 = ReadIfcText(ModelText("IFC4", false));
    // The exporter that has just thrown is used again, so a refused file must not leave it in a
    // state that spoils the next one.
    EXPECT_EQ(exporter.DecorateStepFile(ifc4, nullptr), 0);
    const std::string added = AddedLines(ifc4, FirstAdded);
    EXPECT_NE(added.find("=IFCELEMENTQUANTITY('GUID',$,'BaseQuantities',$,'Korvex BIM Base Quantities',("),
        std::string::npos)
        << added;
}

TEST(IfcExport, TheReportFileReadsBackInPythonsCsvModule)
{
    Json::Value attributes = Fixture("decoration-attributes.json");
    // The new name holds a quote and a semicolon, the two characters that break a CSV field if it
    // is not quoted with its inner quotes doubled.
    attributes["building_material"][0]["name"] = "Concrete \"C30\"; cast";
    Host host(Fixture("decoration.json"), {}, attributes);
    IfcStepFile file = ReadIfcText(ModelText("IFC2X3"));
    IfcExport exporter(host.elements, host.attributes);
    exporter.DecorateStepFile(file, nullptr);
    TempDir dir;
    exporter.WriteQuantitiesReportFile(WidePath(dir / "mat_report.csv"));
    // The file has to hold the same bytes as the report written to a stream.
    EXPECT_EQ(ReadFile(dir / "mat_report.csv"), Report(exporter));

    // newline='' hands the \r\n line ends to the csv module unchanged, as its reader expects. The
    // rows come back as JSON so that the test can look at single cells.
    const char* const script = "import csv, json, sys\n"
                               "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                               "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n";
    std::string output;
    ASSERT_EQ(RunTool({"python3", "-c", script, (dir / "mat_report.csv").string()}, &output), 0) << output;
    const Json::Value rows = JsonOf(output);
    // The header and the eight rows of the fixture's layers.
    ASSERT_EQ(rows.size(), 9u) << output;
    EXPECT_EQ(rows[0][2].asString(), "vol Concrete \"C30\"; cast");
    EXPECT_EQ(rows[0][3].asString(), "sur Concrete \"C30\"; cast");
    // Empty cells are written out, so a row has as many fields as the header. For GoldenReport
    // that is 2 + 4 * 2 = 10, a volume and a surface for each of four materials.
    for (const Json::Value& row : rows)
        EXPECT_EQ(row.size(), rows[0].size()) << output;
    EXPECT_EQ(rows[1][0].asString(), "20");
    EXPECT_EQ(rows[1][2].asString(), "1.500000");
}

TEST(IfcExport, AReportFileThatCannotBeWrittenFailsAndLeavesNothing)
{
    Host host(JsonOf("{}"));
    IfcExport exporter(host.elements, host.attributes);
    TempDir dir;
    // The folder missing does not exist and must not be created for the report, nor may a
    // temporary file stay behind in its parent.
    EXPECT_THROW(exporter.WriteQuantitiesReportFile(WidePath(dir / "missing" / "mat_report.csv")), KXException);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// The decorated file's sets as web-ifc reads them: element record id, set name,
// quantity or property name, the value web-ifc gives.
using SetView = std::map<int64_t, std::map<std::string, std::map<std::string, Json::Value>>>;

// Quantities have one of the first three members and single values the last. Other members, such
// as lists or enumerated values, give a null value, so they can be found by name in the view but
// have no value to compare.
Json::Value MemberValue(const Json::Value& line)
{
    for (const char* member : {"LengthValue", "AreaValue", "VolumeValue", "NominalValue"})
        if (line.isMember(member))
            return line[member];
    return Json::Value();
}

// Turns the relations around: in the file a relation points at a set and at its objects, while the
// tests want to start from an element. Lines without RelatingPropertyDefinition are no such
// relation and are passed over.
SetView SetsOf(const Json::Value& lines)
{
    SetView view;
    for (const std::string& id : lines.getMemberNames()) {
        const Json::Value& relation = lines[id];
        if (!relation.isMember("RelatingPropertyDefinition"))
            continue;
        const Json::Value& set = lines[std::to_string(relation["RelatingPropertyDefinition"]["value"].asInt64())];
        // Element quantities list their members under Quantities, property sets under
        // HasProperties.
        const Json::Value& members = set.isMember("Quantities") ? set["Quantities"] : set["HasProperties"];
        for (const Json::Value& object : relation["RelatedObjects"])
            for (const Json::Value& member : members) {
                const Json::Value& line = lines[std::to_string(member["value"].asInt64())];
                // Sets of the same name on one object fall together here, and a member read later
                // replaces an earlier one of the same name.
                view[object["value"].asInt64()][set["Name"]["value"].asString()][line["Name"]["value"].asString()] =
                    MemberValue(line);
            }
    }
    return view;
}

// Prefers _representationValue where web-ifc supplies it and falls back to value, so callers need
// not know which form a number has.
double Number(const Json::Value& value)
{
    return value.isMember("_representationValue") ? value["_representationValue"].asDouble() : value["value"].asDouble();
}

TEST(IfcExportPeer, WebIfcReadsTheDecoratedFilesBack)
{
    KORVEX_SKIP_WITHOUT_WEB_IFC();
    for (const std::string schema : {"IFC2X3", "IFC4"}) {
        SCOPED_TRACE(schema);
        TempDir dir;
        WriteFile(dir / "model.ifc", ModelText(schema));
        Host host(Fixture("decoration.json"));
        IfcExport exporter(host.elements, host.attributes);
        EXPECT_EQ(exporter.DecorateStepFile(WidePath(dir / "model.ifc")), 0);
        Json::Value report;
        std::string error;
        ASSERT_TRUE(ReadWithWebIfc(dir / "model.ifc", report, error)) << error;
        EXPECT_EQ(report["schema"].asString(), schema);
        // Reads the decorated file a second time with the project's own reader, because web-ifc
        // names its errors by id and the check below needs the record's entity.
        IfcStepFile file(WidePath(dir / "model.ifc"));
        for (const Json::Value& id : report["errors"]) {
            // IFC2X3 relates constraints to properties with another entity.
            const StepRecord* record = file.FindRecordByRef(id.asInt64());
            ASSERT_NE(record, nullptr);
            // An error is accepted for this one entity and in IFC2X3 alone. In IFC4 a single
            // reported id fails the test.
            EXPECT_TRUE(schema == "IFC2X3" && record->name == "IFCRESOURCECONSTRAINTRELATIONSHIP") << record->name;
        }
        const SetView sets = SetsOf(report["lines"]);
        // Lengths in millimetres, areas in square and volumes in cubic millimetres.
        EXPECT_DOUBLE_EQ(Number(sets.at(20).at("BaseQuantities").at("Length")), 5000);
        EXPECT_DOUBLE_EQ(Number(sets.at(20).at("BaseQuantities").at("GrossFootprintArea")), 1.5e6);
        // 3.25 cubic metres times 10^9. The three factors differ, 10^3, 10^6 and 10^9, so a volume
        // scaled like an area would show here.
        EXPECT_DOUBLE_EQ(Number(sets.at(20).at("BaseQuantities").at("NetVolume")), 3.25e9);
        EXPECT_EQ(sets.at(20).at("Pset_WallCommon").at("Reference")["value"].asString(), "W-300");
        EXPECT_EQ(sets.at(20).at("Korvex Custom properties").at("Manufacturer")["value"].asString(), "Kiln");
        EXPECT_EQ(sets.at(20).at("Korvex Attribute properties").at("guid")["value"].asString(), "c0mp-05");
        EXPECT_EQ(sets.at(20).at("Acoustics").at("Rating")["value"].asString(), "52 dB");
        EXPECT_DOUBLE_EQ(
            Number(sets.at(21).at("BaseQuantities").at("W/D Opening Height on the Side Opposite to the Reveal Side")),
            1550);
        EXPECT_EQ(sets.at(21).at("Object instance").at("Object Type Id")["value"].asString(), "Casement");
        // Object parameters are written as given, without conversion: 1.2 stays 1.2, although the
        // opening height above is in millimetres.
        EXPECT_DOUBLE_EQ(Number(sets.at(21).at("Object parameters").at("Width")), 1.2);
        EXPECT_DOUBLE_EQ(Number(sets.at(24).at("BaseQuantities").at("W/D Nominal Head Height")), 6750);
        EXPECT_DOUBLE_EQ(Number(sets.at(25).at("BaseQuantities").at("Top Surface Area")), 24.5e6);
        EXPECT_EQ(sets.at(25).at("Korvex Attribute properties").at("Manufacturer")["value"].asString(), "Kiln & Co");
        EXPECT_DOUBLE_EQ(Number(sets.at(26).at("BaseQuantities").at("Surface Area")), 5.25e6);
        EXPECT_DOUBLE_EQ(Number(sets.at(27).at("BaseQuantities").at("Height")), 3000);
        EXPECT_DOUBLE_EQ(Number(sets.at(30).at("BaseQuantities").at("Net Volume")), 1.25e8);
        EXPECT_EQ(sets.at(31).at("Object instance").at("Object Id")["value"].asString(), "Table");
        // The sets of a material hang on the material's record and not on the elements. Both Brick
        // records have them and the Concrete record #41 has no set.
        EXPECT_EQ(sets.at(40).at("Thermal").at("Lambda")["value"].asString(), "0.8");
        EXPECT_EQ(sets.at(42).at("Thermal").at("Lambda")["value"].asString(), "0.8");
        EXPECT_EQ(sets.count(41), 0u);
    }
}

} // namespace
} // namespace korvex::test
