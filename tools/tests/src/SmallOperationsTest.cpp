// The host utilities' small operations: polygon and point JSON, time stamps, XML
// to JSON, the pen index, the surface-material conversion, menu item flags,
// worksheets by name and their reference ids, the identity test and the element
// type table.
#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <json/json.h>
#include <tinyxml.h>

#include "ACUtils.h"
#include "Api/HostFunctionList.h"
#include "HostUtils/HostElementTypes.h"
#include "HostUtilsFixture.h"
#include "Project/ProjectBuilder.h"
#include "Runtime/UtilityState.h"

namespace korvex::test {
namespace {

Json::Value ParsedJson(const std::string& text)
{
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

TEST(PolygonJson, WritesContoursWithoutClosingPointsAndArcsOnlyWhereThereAreSome)
{
    // Points are 1-based; contour 1 is 1..4 (4 closes it), contour 2 is 5..8.
    const std::vector<Host::Coord> points = {{}, {0, 0}, {4, 0}, {4, 3}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 1}};
    // The leading 0 lets contour i start at ends[i - 1] + 1 with no special case for the first:
    // contour 2 starts at 4 + 1 = 5.
    const std::vector<Int32> ends = {0, 4, 8};
    // Points 6 and 7 fall within 5..8, so only the second contour gets an "arc" member. The
    // numbers are written as given, counted over the whole polygon and not from the start of the
    // contour.
    const std::vector<Host::PolyArc> arcs = {{6, 7, 0.5}};
    Json::Value out;
    // The count is 8 although the vector holds 9 entries, because the entry at index 0 is only
    // there to make the points 1-based.
    CACUtils::PolygonToJson(points.data(), 8, arcs.data(), 1, ends.data(), 2, out);
    EXPECT_EQ(out, ParsedJson(R"({"sub_polygons": [
        {"verices": [{"x": 0.0, "y": 0.0}, {"x": 4.0, "y": 0.0}, {"x": 4.0, "y": 3.0}]},
        {"verices": [{"x": 1.0, "y": 1.0}, {"x": 2.0, "y": 1.0}, {"x": 2.0, "y": 2.0}],
         "arc": [{"beg": 6, "end": 7, "angle": 0.5}]}]})"));

    Json::Value none;
    // With counts of zero the arc pointer may be null. No "sub_polygons" member is written at all,
    // not even an empty array, so readers have to check for it.
    CACUtils::PolygonToJson(points.data(), 0, nullptr, 0, ends.data(), 0, none);
    EXPECT_FALSE(none.isMember("sub_polygons"));
}

TEST(PointJson, WritesXAndYAsReals)
{
    Json::Value out;
    // The -2 becomes a double on the way in. An integer in the output would not equal -2.0, since
    // jsoncpp compares number types as well.
    CACUtils::PointToJson({1.5, -2}, out);
    EXPECT_EQ(out, ParsedJson(R"({"x": 1.5, "y": -2.0})"));
}

// FormatTimeStamp answers in local time, so the expected texts hold only under a fixed zone. The
// fixture sets one for the whole process and puts the former state back after each test.
class TimeStamp : public testing::Test {
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        // Copied at once, because the pointer from getenv may no longer be valid after the setenv
        // below.
        m_zone = zone == nullptr ? std::string() : zone;
        // Kept apart from the text, since a variable that is unset and one that is set but empty
        // both give an empty m_zone.
        m_hadZone = zone != nullptr;
        setenv("TZ", "Europe/Prague", 1);
        // Makes the C library read the changed variable, which a call such as localtime_r need not
        // do by itself.
        tzset();
    }
    void TearDown() override
    {
        // A variable that was not there is removed and not set to an empty text, since an empty TZ
        // means UTC and not the system's own zone.
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string m_zone;
    bool m_hadZone = false;
};

TEST_F(TimeStamp, IsLocalTimeWithMillisecondsOrTheHostsErrorNumber)
{
    // 2021-03-04 05:06:07.007 UTC is 06:06:07.007 in Prague (winter time).
    const GSTime time = 1614834367007;
    EXPECT_EQ(CACUtils::FormatTimeStamp(time), "2021-03-04 06:06:07.007");
    // Zero is an ordinary time, the epoch, and not a mark for a missing one.
    EXPECT_EQ(CACUtils::FormatTimeStamp(0), "1970-01-01 01:00:00.000");
    // A time that cannot be split gives the error number as decimal text in place of a date. The
    // leading minus, checked next, tells it from a time stamp, which starts with a digit of the
    // year.
    EXPECT_EQ(CACUtils::FormatTimeStamp(-1), std::to_string(GS::TimeNotSplit));
    EXPECT_EQ(CACUtils::FormatTimeStamp(-1).front(), '-');
}

TEST(XmlToJson, WritesTextsOfLeavesUnderTheirParentsNames)
{
    struct Case {
        const char* name;
        const char* xml;
        const char* json;
    };
    // Members are keyed by element name, which explains the last case: the second <b> overwrites
    // the first, so 2 remains. An element with children becomes an object, which has no place for
    // its own text.
    const std::vector<Case> cases = {
        {"a leaf", "<name>KX Map layout</name>", R"({"name": "KX Map layout"})"},
        {"an empty leaf", "<name/>", R"({"name": ""})"},
        {"nested children", "<a><b>1</b><c><d>x</d></c></a>", R"({"a": {"b": "1", "c": {"d": "x"}}})"},
        {"text beside children is not written", "<a>lost<b>kept</b></a>", R"({"a": {"b": "kept"}})"},
        {"a repeated child keeps the last text", "<a><b>1</b><b>2</b></a>", R"({"a": {"b": "2"}})"},
    };
    for (const Case& c : cases) {
        TiXmlDocument document;
        document.Parse(c.xml);
        // An ASSERT, because the root element is dereferenced below.
        ASSERT_NE(document.RootElement(), nullptr) << c.name;
        // A new value for each case, so members written for one document cannot turn up in the
        // next.
        Json::Value out;
        CACUtils::XmlElementToJson(*document.RootElement(), out);
        EXPECT_EQ(out, ParsedJson(c.json)) << c.name;
    }
}

TEST(IdentityTransformation, IsExactlyOneZeroZeroOneZeroZero)
{
    struct Case {
        std::vector<double> values;
        bool identity;
    };
    // The comparison is exact and has no tolerance: an offset of 1e-12 already makes it false.
    // Negative zero passes because -0.0 == 0.0 in floating point.
    const std::vector<Case> cases = {
        {{1, 0, 0, 1, 0, 0}, true},
        {{1, 0, 0, 1, 0, 1e-12}, false},
        {{-1, 0, 0, 1, 0, 0}, false},
        {{1, 0.5, 0, 1, 0, 0}, false},
        {{1, 0, -0.0, 1, 0, 0}, true},
    };
    for (const Case& c : cases) {
        const std::vector<double>& v = c.values;
        // The cases have no names, so a failure prints the six values instead.
        EXPECT_EQ(IsIdentity2DTransformation(v[0], v[1], v[2], v[3], v[4], v[5]), c.identity) << testing::PrintToString(v);
    }
}

TEST(HostElementTypes, MapKindsToHostTypesAndBack)
{
    // Relies on the kinds being consecutive numbers from EElementUnknown to EElementZone. A kind
    // added after EElementZone is not covered until this bound is moved.
    for (int kind = EElementUnknown; kind <= EElementZone; ++kind) {
        const Int32 host = HostElementTypeOf(static_cast<TElementType>(kind));
        // These two kinds have no host type: they map to NoElement, which maps back to
        // EElementUnknown. For the others the way there and back must give the same kind, so no
        // two of them can share a host type.
        const bool served = kind != EElementUnknown && kind != EElementOpening;
        EXPECT_EQ(host != Host::NoElement, served) << kind;
        EXPECT_EQ(ElementTypeOfHost(host), served ? kind : EElementUnknown) << kind;
    }
    // The round trip above would also pass if two kinds were swapped in both directions, so some
    // are pinned to their host constants.
    EXPECT_EQ(HostElementTypeOf(EElementSlab), Host::SlabElement);
    EXPECT_EQ(HostElementTypeOf(EElementShell), Host::ShellElement);
    // A type the host knows but the table does not serve must come back as unknown.
    EXPECT_EQ(ElementTypeOfHost(Host::TextElement), EElementUnknown);
}

// A predicate for each row lets numbers, colours and texts share one table, and the name tells
// which field went wrong.
struct MaterialField {
    const char* name;
    std::function<bool(const MaterialStruct&)> matches;
};

TEST(SurfaceMaterial, EveryFieldGoesToItsMaterialMember)
{
    Host::SurfaceMaterial material;
    // The numeric fields all get different values, so two members exchanged by mistake show up:
    // ambient 11 and diffuse 22 could not pass for each other.
    material.index = 12;
    material.type = 5;
    material.ambientReflection = 11;
    material.diffuseReflection = 22;
    material.specularReflection = 33;
    material.transparency = 44;
    material.shine = 5500;
    material.transparencyAttenuation = 66;
    // Negative on purpose: taken for an unsigned 16-bit number on the way, -7 would arrive as
    // 65529.
    material.emissionAttenuation = -7;
    material.surfaceColor = {0.1, 0.2, 0.3};
    material.specularColor = {0.4, 0.5, 0.6};
    material.emissionColor = {0.7, 0.8, 0.9};
    material.fill = 8;
    material.fillPen = 9;
    material.textureStatus = 3;
    material.textureSizeX = 1.25;
    material.textureSizeY = 2.5;
    material.textureRotation = 45;
    const std::u16string name = u"Cihla plná";
    // copy writes no terminating zero, so the rest of the array has to be zero already for the
    // text to end here. The same goes for the path below.
    name.copy(material.name, name.size());
    const std::u16string path = u"/textures/cihla.png";
    path.copy(material.texturePath, path.size());

    MaterialStruct out;
    // Planted to show that the record is reset before it is filled. The last row of the table
    // expects it to be empty again.
    out.category = "left over from an earlier use";
    CACUtils::FillMaterialStruct(out, material);
    // The rows that capture by reference look at this part of out and ignore their argument, so
    // the table can only be used on this one record.
    const auto& image = out.imageAttributes;
    const std::vector<MaterialField> fields = {
        {"index", [](const MaterialStruct& m) { return m.index == 12; }},
        {"type", [&](const MaterialStruct&) { return image.type == 5; }},
        {"ambient", [&](const MaterialStruct&) { return image.ambientReflection == 11; }},
        {"diffuse", [&](const MaterialStruct&) { return image.diffuseReflection == 22; }},
        {"specular", [&](const MaterialStruct&) { return image.specularReflection == 33; }},
        {"transparency", [&](const MaterialStruct&) { return image.transparency == 44; }},
        {"shine", [&](const MaterialStruct&) { return image.shine == 5500; }},
        {"transparency attenuation", [&](const MaterialStruct&) { return image.transparencyAttenuation == 66; }},
        {"emission attenuation, negative 16-bit", [&](const MaterialStruct&) { return image.emissionAttenuation == -7; }},
        {"surface colour", [&](const MaterialStruct&) {
             // Comparing doubles with == works because the components are carried over unchanged.
             // A detour through float would alter 0.1 and fail here.
             return image.surfaceColor.red == 0.1 && image.surfaceColor.green == 0.2 && image.surfaceColor.blue == 0.3;
         }},
        {"specular colour", [&](const MaterialStruct&) {
             return image.specularColor.red == 0.4 && image.specularColor.green == 0.5 && image.specularColor.blue == 0.6;
         }},
        {"emission colour", [&](const MaterialStruct&) {
             return image.emissionColor.red == 0.7 && image.emissionColor.green == 0.8 && image.emissionColor.blue == 0.9;
         }},
        {"fill", [](const MaterialStruct& m) { return m.fillIndex == 8; }},
        {"fill pen", [](const MaterialStruct& m) { return m.fillColor == 9; }},
        {"texture status", [](const MaterialStruct& m) { return m.textureStatus == 3; }},
        {"texture size", [](const MaterialStruct& m) { return m.textureXSize == 1.25 && m.textureYSize == 2.5; }},
        {"texture rotation", [](const MaterialStruct& m) { return m.textureRotation == 45; }},
        {"name as UTF-8", [](const MaterialStruct& m) { return m.name == "Cihla plná"; }},
        {"texture location as UTF-8", [](const MaterialStruct& m) { return m.textureLocation == "/textures/cihla.png"; }},
        {"starts from a default record", [](const MaterialStruct& m) { return m.category.empty(); }},
    };
    for (const MaterialField& field : fields)
        EXPECT_TRUE(field.matches(out)) << field.name;

    // A zero in first place makes the path empty. The same record is filled again, so this also
    // shows that the earlier location does not survive, and it reads the result through the
    // function's return value.
    material.texturePath[0] = u'\0';
    EXPECT_EQ(CACUtils::FillMaterialStruct(out, material).textureLocation, "");
}

class SmallOperations : public HostUtilsFixture {};

TEST_F(SmallOperations, ThePenIndexSkipsDeletedPensAndStopsAtAnotherFailure)
{
    HostProject::ProjectBuilder builder;
    builder.AddPen("one", {1, 0, 0}, 0.1);
    builder.AddPen("two", {0, 1, 0}, 0.2);
    builder.AddPen("three", {0, 0, 1}, 0.3);
    builder.AddPen("four", {0.5, 0.5, 0.5}, 0.4);
    // Deleting leaves a gap: the later pens keep their indexes 3 and 4 and do not move up.
    builder.DeleteAttribute(Host::PenAttribute, 2);
    Host().OpenProject(builder.Build());
    // Each entry maps a pen's index to its width followed by red, green and blue.
    EXPECT_EQ(CACUtils::BuildPenIndex(),
        (TACPenIndex{{1, {0.1, 1, 0, 0}}, {3, {0.3, 0, 0, 1}}, {4, {0.4, 0.5, 0.5, 0.5}}}));

    // Any error other than that of a deleted pen ends the walk. Pen 4 is missing although it could
    // be read, pen 1 found earlier is kept, and the caller is given no error.
    Project().FindAttribute(Host::PenAttribute, 3)->failingCalls["ACAPI_Attribute_Get"] = APIERR_BADINDEX;
    EXPECT_EQ(CACUtils::BuildPenIndex(), (TACPenIndex{{1, {0.1, 1, 0, 0}}}));
}

TEST_F(SmallOperations, MenuItemsAreEnabledAndDisabledByBitZero)
{
    constexpr Int16 kMenu = 32700;
    auto& flags = HostRuntime::Utilities().menuItemFlags;
    // The flags live in the runtime's shared state, so entries left from elsewhere are dropped
    // first.
    flags.clear();
    // Flags are stored per add-on name, menu and item number.
    const auto key = std::make_tuple(std::string("KorvexTestAddon"), kMenu, Int32{2});
    // A bit other than bit 0 is set beforehand to show that it survives: disabling gives 0x11 and
    // enabling gives 0x10 again. A set bit 0 means disabled.
    flags[key] = 0x10;
    EXPECT_EQ(CACUtils::EnableMenuItem(kMenu, 2, false), NoError);
    EXPECT_EQ(flags[key], 0x11u);
    EXPECT_EQ(CACUtils::EnableMenuItem(kMenu, 2, true), NoError);
    EXPECT_EQ(flags[key], 0x10u);

    // An unknown item in a known menu and an unknown menu give different errors.
    EXPECT_EQ(CACUtils::EnableMenuItem(kMenu, 3, false), APIERR_BADINDEX);
    EXPECT_EQ(CACUtils::EnableMenuItem(31000, 1, false), APIERR_BADID);
    Environment().failingCalls = {"GMIF"};
    EXPECT_EQ(CACUtils::EnableMenuItem(kMenu, 2, false), APIERR_GENERAL);
    EXPECT_EQ(flags[key], 0x10u);
    // The assignment replaces the set, so only this call fails now and the one before works again.
    // In both cases the stored flags must stay at 0x10.
    Environment().failingCalls = {"SMIF"};
    EXPECT_EQ(CACUtils::EnableMenuItem(kMenu, 2, false), APIERR_GENERAL);
    EXPECT_EQ(flags[key], 0x10u);
}

TEST_F(SmallOperations, AWorksheetIsFoundByItsExactName)
{
    // A worksheet with another name comes first, so the search has to go past a mismatch.
    AddWorksheet("Plans");
    const Host::DatabaseInfo layout = AddWorksheet("KX Map layout");
    const Host::DatabaseInfo second = AddWorksheet("KX Map layout");
    Host::DatabaseInfo found{};
    // The caller states the type of database before the search. On success the record also carries
    // the id.
    found.type = Host::WorksheetDatabase;
    EXPECT_EQ(CACUtils::FindDatabaseByName(GS::UniString::FromUtf8("KX Map layout"), found), NoError);
    EXPECT_EQ(found.databaseId, layout.databaseId);
    // Names need not be unique: of two equal ones the worksheet made first is found.
    EXPECT_NE(found.databaseId, second.databaseId);

    Host::DatabaseInfo untouched{};
    untouched.type = Host::WorksheetDatabase;
    // The comparison heeds letter case, and a failed search leaves the caller's id as it was.
    EXPECT_EQ(CACUtils::FindDatabaseByName(GS::UniString::FromUtf8("kx map layout"), untouched),
        CACUtils::kDatabaseNotFound);
    EXPECT_EQ(untouched.databaseId, API_Guid{});
    // "Plans" exists, but a failing host call is answered with the same "not found" code. Callers
    // cannot tell the two apart from the result.
    Environment().failingCalls = {"GWDI"};
    EXPECT_EQ(CACUtils::FindDatabaseByName(GS::UniString::FromUtf8("Plans"), untouched), CACUtils::kDatabaseNotFound);
    Environment().failingCalls = {"GDBI"};
    EXPECT_EQ(CACUtils::FindDatabaseByName(GS::UniString::FromUtf8("Plans"), untouched), CACUtils::kDatabaseNotFound);
}

TEST_F(SmallOperations, ANewWorksheetKeepsItsReferenceIdInTheRecordsTheHostAnswers)
{
    Host::DatabaseInfo made{};
    made.type = Host::WorksheetDatabase;
    // The record was made with {}, so the zeros after the three copied characters end the text.
    std::u16string(u"Map").copy(made.name, 3);
    std::u16string(u"W-7").copy(made.referenceId, 3);
    ASSERT_EQ(ACAPI_Database(FourCharCode("NDAT"), &made, nullptr, nullptr), NoError);

    Host::DatabaseInfo listed{};
    listed.type = Host::WorksheetDatabase;
    // The id was filled in by the creating call above. Only type and id are passed on, so the name
    // and reference id checked below must come from the host.
    listed.databaseId = made.databaseId;
    ASSERT_EQ(ACAPI_Database(FourCharCode("GDBI"), &listed, nullptr, nullptr), NoError);
    EXPECT_EQ(std::u16string(listed.name), u"Map");
    EXPECT_EQ(std::u16string(listed.referenceId), u"W-7");

    // Makes the new worksheet the current database, so the query below can start from an empty
    // record and still has to answer with the same id and reference id.
    ASSERT_EQ(ACAPI_Automate(FourCharCode("CHWD"), &made, nullptr, nullptr), NoError);
    Host::DatabaseInfo current{};
    ASSERT_EQ(ACAPI_Database(FourCharCode("GDAT"), &current, nullptr, nullptr), NoError);
    EXPECT_EQ(current.databaseId, made.databaseId);
    EXPECT_EQ(std::u16string(current.referenceId), u"W-7");
}

} // namespace
} // namespace korvex::test
