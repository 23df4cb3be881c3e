// Each kind's attributes and placement read from the host's element: index texts
// (0 is no member), structures, the kind's own codes, library parts with their
// parameters (ids, kinds, arrays), document names cut at a character boundary,
// an object's level above its story, and a wall's relations.
#include <gmock/gmock.h>

#include <cstring>

#include "Api/ErrorCodes.h"
#include "Diagnostics/exceptions.h"
#include "GS/Blocks.h"
#include "Handlers/ElementHandler.h"
#include "GS/UniString.h"
#include "src/Handlers/ElementRouteFixture.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

// Plants elements through the builder, opens the project, reads them through the route and
// compares members of the JSON answer. Records, stories and library parts go in before Open;
// parameters, relations, zone parts and failing calls are set afterwards on the element that
// Element(guid) finds in the opened project. The last test goes round the route and hands a record
// and a memo straight to ElementHandler, as a favourite has no read of its own.
class ElementReaders : public ElementRouteTest {
protected:
    Json::Value Attributes(const std::string& kind, const API_Guid& guid)
    {
        return GetElement(kind, guid, "user_data=0")["attributes"];
    }
    // The placement has to be asked for with placement=1, whereas attributes come unless
    // attributes=0 turns them off.
    Json::Value Placement(const std::string& kind, const API_Guid& guid)
    {
        return GetElement(kind, guid, "placement=1&attributes=0&user_data=0")["placement"];
    }
    static Host::LibraryParameter Parameter(const std::string& name, Int32 type, double value = 0.0)
    {
        Host::LibraryParameter parameter;
        // A name too long for the field is cut to one byte less than its size.
        std::strncpy(parameter.name, name.c_str(), sizeof parameter.name - 1);
        parameter.type = type;
        parameter.value = value;
        return parameter;
    }
};

TEST_F(ElementReaders, WallAttributesAndPlacement)
{
    struct Case {
        const char* name;
        Host::WallData wall;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    Host::WallData straight;
    // Equal thicknesses at both ends: the end thickness is answered only where it differs from the
    // first one.
    straight.thickness = straight.endThickness = 0.3;
    // Pen 0 stands for no pen, so contour_pen must be missing, while the line type 2 still answers
    // contour_line.
    straight.contourPen = 0;
    straight.contourLineType = 2;
    // Each wall is a copy of the one before with a few fields changed, so a field set on an
    // earlier wall holds for the later ones unless it is set again, as the pen is here.
    Host::WallData slanted = straight;
    slanted.profileType = 3;
    slanted.slant = 1.2;
    slanted.contourPen = 5;
    Host::WallData doubleSlanted = slanted;
    doubleSlanted.profileType = 5;
    doubleSlanted.slantBeta = 1.4;
    // 0.3 at one end and 0.2 at the other answers thicknes_end; the slanted wall, with 0.3 at both
    // ends, does not.
    doubleSlanted.endThickness = 0.2;
    const Case cases[] = {
        {"straight, pen 0", straight, {"contour_line"}, {"contour_pen", "slant_alpha", "slant_beta", "thicknes_end"}},
        {"slanted", slanted, {"contour_pen", "slant_alpha"}, {"slant_beta", "thicknes_end"}},
        {"double slanted, trapezoid ends", doubleSlanted, {"slant_alpha", "slant_beta", "thicknes_end"}, {}},
    };
    std::vector<API_Guid> guids;
    for (const Case& c : cases)
        guids.push_back(builder.AddWall(c.wall));
    Open();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Json::Value answer = GetElement("wall", guids[i], "placement=1&user_data=0");
        // Attributes and placement are merged, so the lists of a case need not say which of the
        // two a member belongs to. This works as long as both do not use the same name, as the
        // placement's value would then replace the other.
        Json::Value both = answer["attributes"];
        for (const std::string& member : answer["placement"].getMemberNames())
            both[member] = answer["placement"][member];
        for (const std::string& member : cases[i].present)
            EXPECT_TRUE(both.isMember(member)) << cases[i].name << " " << member;
        for (const std::string& member : cases[i].absent)
            EXPECT_FALSE(both.isMember(member)) << cases[i].name << " " << member;
    }
    const Json::Value slantedAnswer = GetElement("wall", guids[1], "placement=1&user_data=0");
    // An index is answered as text, an angle as a number.
    EXPECT_EQ(slantedAnswer["attributes"]["contour_pen"].asString(), "5");
    EXPECT_DOUBLE_EQ(slantedAnswer["placement"]["slant_alpha"].asDouble(), 1.2);
}

TEST_F(ElementReaders, WallStructureTypeFlagsAndRelationsInTheirOrder)
{
    Host::WallData wall;
    // Both a composite and a building material are set; the structure field decides that the wall
    // answers as composite.
    wall.structure = Host::CompositeStructure;
    wall.composite = 4;
    wall.buildingMaterial = 9;
    wall.shape = 2;
    // Only the door flag is set, so has_windows must answer false by itself and not follow
    // has_doors.
    wall.hasDoors = true;
    wall.flipped = true;
    wall.begin = {1, 2};
    wall.end = {4, 6};
    const API_Guid guid = builder.AddWall(wall);
    const API_Guid atEnd = builder.AddWall({});
    const API_Guid atBegin = builder.AddWall({});
    const API_Guid crossing = builder.AddWall({});
    Open();
    // Planted as intersection, end, begin and expected as begin, end, intersection: the answer is
    // ordered by the kind of relation and not by the host's list.
    Element(guid).relations = {{Host::Intersecting, crossing}, {Host::ConnectedAtEnd, atEnd},
        {Host::ConnectedAtBegin, atBegin}};
    const Json::Value answer = GetElement("wall", guid, "placement=1&user_data=0");
    const Json::Value& attributes = answer["attributes"];
    EXPECT_EQ(attributes["wall_type"].asString(), "poly");
    EXPECT_EQ(attributes["has_doors"], true);
    EXPECT_EQ(attributes["has_windows"], false);
    EXPECT_EQ(attributes["structure_type"].asString(), "composite") << attributes.toStyledString();
    const Json::Value& placement = answer["placement"];
    // The wall's flipped flag is answered under the name mirrored.
    EXPECT_EQ(placement["mirrored"], true);
    EXPECT_EQ(placement["ref_line"]["end"]["y"].asDouble(), 6.0);
    std::vector<std::string> relations;
    for (const Json::Value& relation : placement["relations"])
        relations.push_back(relation["type"].asString() + " " + relation["id"].asString());
    EXPECT_THAT(relations, ElementsAre("begin " + GuidString(atBegin), "end " + GuidString(atEnd),
                               "intersection " + GuidString(crossing)));
}

TEST_F(ElementReaders, DoorFixPointsAndDirection)
{
    const API_Guid owner = builder.AddWall({});
    // Read as a signed 16-bit number 0xFFFF is -1, so the cases are a negative, a zero and a
    // positive fix point, answered as begin, center and end. Compared as unsigned, the first would
    // be positive and answer as end.
    const std::tuple<UInt16, bool, const char*, const char*> cases[] = {
        {0xFFFF, false, "begin", "as wall"}, {0, true, "center", "vertical"}, {3, false, "end", "as wall"}};
    std::vector<API_Guid> doors;
    for (const auto& [fixPoint, vertical, text, direction] : cases) {
        Host::OpeningData data;
        data.fixPoint = fixPoint;
        data.verticalDirection = vertical;
        // All three doors have the same direction vector, so the text in direction_z can follow
        // only from the vertical flag.
        data.direction = {0.6, 0.8};
        doors.push_back(builder.AddOpening(Host::DoorElement, owner, data));
    }
    Open();
    for (std::size_t i = 0; i < doors.size(); ++i) {
        const Json::Value placement = Placement("door", doors[i]);
        EXPECT_EQ(placement["fix_point"].asString(), std::get<2>(cases[i])) << i;
        EXPECT_EQ(placement["direction_z"].asString(), std::get<3>(cases[i])) << i;
    }
    // A door's parent is the wall it was put into.
    EXPECT_EQ(Attributes("door", doors[0])["parent"].asString(), GuidString(owner));
}

TEST_F(ElementReaders, AnObjectOnStoryTwoStandsAtThatStorysLevelPlusItsElevation)
{
    builder.AddStory("First", 3.0);
    // The returned index is what ties the object to its story when it is added below.
    const Int16 second = builder.AddStory("Second", 6.5);
    API_Element record {};
    record.object.position = {2, 3, 0.5};
    // The offset is given in x and y only; the answer still has a z, which is 0.
    record.object.offset = {0.1, 0.2};
    record.object.mirrored = 1;
    const API_Guid guid = builder.AddElement(Host::ObjectElement, record, 1, second);
    Open();
    const Json::Value placement = Placement("object", guid);
    // The level of story Second and the object's own elevation give 6.5 + 0.5 = 7.0; with the
    // level of First it would be 3.5.
    EXPECT_DOUBLE_EQ(placement["position"]["z"].asDouble(), 7.0);
    EXPECT_DOUBLE_EQ(placement["position"]["x"].asDouble(), 2.0);
    EXPECT_DOUBLE_EQ(placement["offset"]["z"].asDouble(), 0.0);
    EXPECT_EQ(placement["reflected"], true);
}

TEST_F(ElementReaders, StoryLevelsAreReadOnlyAsFarAsTheHostsAnswerReaches)
{
    const Int16 first = builder.AddStory("First", 3.0);
    API_Element record {};
    record.object.position = {2, 3, 0.5};
    const API_Guid guid = builder.AddElement(Host::ObjectElement, record, 1, first);
    Open();
    // A story numbered far beyond the others: the answer's range then claims
    // more stories than it holds.
    Host::Story far;
    // No stories were added between First and index 9, so a reader that steps through the whole
    // range from the lowest to the highest index would run past the end of the list.
    far.index = 9;
    far.level = 30.0;
    // Added to the opened project directly, after the object was placed, so the object's own story
    // is not touched.
    Project().Stories().push_back(far);
    const Json::Value placement = Placement("object", guid);
    // The object's story lies within what the host really returned, so its level still counts: 3.0
    // + 0.5.
    EXPECT_DOUBLE_EQ(placement["position"]["z"].asDouble(), 3.5);
}

TEST_F(ElementReaders, LibraryPartParametersKeepTheirKindsIdsAndArrays)
{
    HostProject::LibraryPart part;
    part.uniqueId = "{AAAAAAAA-0000-0000-0000-000000000001}-{BBBBBBBB-0000-0000-0000-000000000002}";
    part.parentId = "{CCCCCCCC-0000-0000-0000-000000000003}-{DDDDDDDD-0000-0000-0000-000000000004}";
    part.documentName = GS::UniString::FromUtf8("Chair");
    const Int32 index = builder.AddLibraryPart(part);
    API_Element record {};
    // The record refers to its library part by the index the builder returned; the unique id, the
    // parent's id and the document name in the answer all come from that part.
    record.object.libraryPart = index;
    const API_Guid guid = builder.AddElement(Host::ObjectElement, record);
    Open();
    HostProject::ProjectElement& element = Element(guid);
    Host::LibraryParameter texts = Parameter("labels", 12);
    texts.arrayFlag = Host::ArrayParameter;
    // The dimensions say how many entries of the shared lists below belong to the parameter: 2 * 3
    // = 6 texts here, and 1 * 2 = 2 numbers for widths.
    texts.dimension1 = 2;
    texts.dimension2 = 3;
    Host::LibraryParameter numbers = Parameter("widths", 3);
    numbers.arrayFlag = Host::ArrayParameter;
    numbers.dimension1 = 1;
    numbers.dimension2 = 2;
    // Marked as an array but given no dimensions; it must be left out of the answer without
    // failing the read.
    Host::LibraryParameter emptyArray = Parameter("nothing", 3);
    emptyArray.arrayFlag = Host::ArrayParameter;
    Host::LibraryParameter text = Parameter("title", 15);
    // The host's text is UTF-16 and the answer UTF-8, so a letter outside ASCII shows whether it
    // was converted.
    std::u16string title = u"Stůl";
    std::copy(title.begin(), title.end(), text.text);
    element.parameters = {Parameter("{}", 1, 2.5), texts, numbers, emptyArray, text, Parameter("flag", 13, 1.0),
        Parameter("skipped", 14, 3.0)};
    element.arrayValues = {0.6, 0.9};
    // Each of the six texts ends with a zero, which makes 12 characters. The length has to be
    // given, because the string would otherwise end at the first zero and hold only "a".
    element.arrayTexts = std::u16string(u"a\0b\0c\0d\0e\0f\0", 12);
    const Json::Value attributes = Attributes("object", guid);
    EXPECT_EQ(attributes["object"].asString(), part.uniqueId);
    EXPECT_EQ(attributes["object_type"].asString(), part.parentId);
    EXPECT_EQ(attributes["document_name"].asString(), "Chair");
    EXPECT_EQ(attributes["is_placeable"], true);
    const Json::Value& parameters = attributes["par"];
    // Missing here are "nothing", the array without dimensions, and "skipped", whose type 14 is
    // not answered; neither stops the parameters after or before it.
    EXPECT_THAT(parameters.getMemberNames(), testing::UnorderedElementsAre("", "labels", "widths", "title", "flag"));
    EXPECT_EQ(parameters[""].asDouble(), 2.5);
    std::vector<std::string> labels;
    // The rows are laid end to end, so the texts must come out in the order in which they were
    // planted, across both dimensions.
    for (const Json::Value& row : parameters["labels"])
        for (const Json::Value& label : row)
            labels.push_back(label.asString());
    EXPECT_THAT(labels, ElementsAre("a", "b", "c", "d", "e", "f"));
    EXPECT_EQ(parameters["title"].asString(), "Stůl");
    // The host gives the flag as the number 1.0; its type turns it into a JSON boolean.
    EXPECT_EQ(parameters["flag"], true);
}

TEST_F(ElementReaders, AParameterNameOfFortyCharactersFailsTheRead)
{
    API_Element record {};
    const API_Guid guid = builder.AddElement(Host::ObjectElement, record);
    Open();
    // One name that is too long fails the whole read with status 500; the parameter is neither cut
    // nor passed over.
    Element(guid).parameters = {Parameter(std::string(40, 'n'), 1, 1.0)};
    const Json::Value answer = GetElement("object", guid, "user_data=0", 500);
    EXPECT_THAT(answer["exception"].asString(), testing::HasSubstr("Too long string ID"));
}

TEST_F(ElementReaders, ADocumentNameIsCutTo255BytesAtACharacterBoundary)
{
    // 150 two-byte characters: 300 bytes, of which 255 would split the 128th.
    std::string name;
    for (int i = 0; i < 150; ++i)
        name += "č";
    HostProject::LibraryPart part;
    part.uniqueId = "{A}";
    part.documentName = GS::UniString::FromUtf8(name);
    API_Element record {};
    record.object.libraryPart = builder.AddLibraryPart(part);
    const API_Guid guid = builder.AddElement(Host::ObjectElement, record);
    Open();
    const std::string answered = Attributes("object", guid)["document_name"].asString();
    // 254 bytes are 127 whole characters; a plain cut at 255 would leave the first byte of the
    // 128th at the end and the text would not be valid UTF-8.
    EXPECT_EQ(answered, name.substr(0, 254));
}

TEST_F(ElementReaders, AFailedMemoReadFailsTheReadWithTheHostsCode)
{
    API_Element record {};
    const API_Guid guid = builder.AddElement(Host::LampElement, record);
    Open();
    // The memo holds the element's parts, so a failure to get it ends the read, and the host's own
    // code is passed on in the error member.
    Element(guid).failingCalls["ACAPI_Element_GetMemo"] = APIERR_MEMFULL;
    const Json::Value answer = GetElement("lamp", guid, "user_data=0", 500);
    EXPECT_EQ(answer["error"].asInt(), APIERR_MEMFULL);
    EXPECT_THAT(answer["exception"].asString(), testing::HasSubstr("Failed to get element parts"));
}

TEST_F(ElementReaders, ColumnAndBeamSegmentsAndOverrides)
{
    API_Element column {};
    column.column.corePen = 3;
    column.column.buildingMaterial = 7;
    column.column.veneerBuildingMaterial = 8;
    // An override is a material and a flag that says whether it applies: 12 is answered as
    // ends_material because its flag is set.
    column.column.endsMaterial = {12, true};
    API_Element beam {};
    beam.beam.structure = Host::ProfileStructure;
    beam.beam.profile = 2;
    beam.beam.leftMaterial = {5, true};
    // The material 6 is set but its flag is not, so the right side must be missing from the answer
    // while the left one, 5, is there.
    beam.beam.rightMaterial = {6, false};
    const API_Guid columnGuid = builder.AddElement(Host::ColumnElement, column);
    const API_Guid beamGuid = builder.AddElement(Host::BeamElement, beam);
    Open();
    const Json::Value columnAttributes = Attributes("column", columnGuid);
    EXPECT_EQ(columnAttributes["core_pen"].asString(), "3");
    // Only the record was filled, yet the answer has one segment, built from the record's own
    // fields. The size is asserted first because the next line reads segment 0.
    ASSERT_EQ(columnAttributes["segments"].size(), 1u) << columnAttributes.toStyledString();
    const Json::Value& columnSegment = columnAttributes["segments"][0];
    EXPECT_EQ(columnSegment["veneer_building_material"].asString(), "8");
    EXPECT_EQ(columnSegment["ends_material"].asString(), "12");
    const Json::Value beamAttributes = Attributes("beam", beamGuid);
    ASSERT_EQ(beamAttributes["segments"].size(), 1u) << beamAttributes.toStyledString();
    const Json::Value& beamSegment = beamAttributes["segments"][0];
    EXPECT_EQ(beamSegment["left_building_material"].asString(), "5");
    EXPECT_FALSE(beamSegment.isMember("right_building_material"));
    // The structure is answered within the segment, not beside the segments as it is for a wall.
    EXPECT_EQ(beamSegment["structure_type"].asString(), "profile");
}

TEST_F(ElementReaders, ZoneAttributesPlacementAndRelatedElements)
{
    const API_Guid zone = builder.AddZone({{0, 0}, {4, 0}, {4, 3}}, "Kuchyně", "1.02", 0);
    const API_Guid column = builder.AddElement(Host::ColumnElement, {});
    const API_Guid part = builder.AddWall({});
    Open();
    HostProject::ProjectElement& element = Element(zone);
    // The percentage keeps its sign through the read: -20 is answered as -20.
    element.record.zone.reducePercent = -20;
    element.record.zone.pen = 4;
    // The wall appears here and again among the wall parts, the column only here, so finding the
    // column's id shows that the related elements themselves are read.
    element.zoneRelated = {{0, column}, {30, part}};
    element.zoneWallParts = {{part, 2, 0.5, 1.5}};
    Host::ZoneNiche niche;
    niche.height = 2.1;
    // Coordinates count from 1, so index 0 is an unused entry. Points 1 to 4 are a triangle whose
    // first point is repeated to close it, and the contour ends, 0 and 4, name the index of that
    // last point.
    niche.coords = {{}, {0, 0}, {1, 0}, {1, 1}, {0, 0}};
    niche.contourEnds = {0, 4};
    element.zoneNiches = {niche};
    const Json::Value answer = GetElement("zone", zone, "placement=1&user_data=0");
    EXPECT_EQ(answer["attributes"]["name"].asString(), "Kuchyně");
    EXPECT_EQ(answer["attributes"]["room_nr"].asString(), "1.02");
    EXPECT_EQ(answer["attributes"]["reduce_percent"].asDouble(), -20.0);
    EXPECT_EQ(answer["attributes"]["pen"].asString(), "4");
    // The placement is searched as text, so the test holds the ids and the niche's outline to be
    // present but not where they stand.
    const std::string placement = answer["placement"].toStyledString();
    EXPECT_THAT(placement, testing::HasSubstr(GuidString(column)));
    EXPECT_THAT(placement, testing::HasSubstr(GuidString(part)));
    EXPECT_THAT(placement, testing::HasSubstr("verices"));
}

TEST_F(ElementReaders, NamesLongerThanTheirIdsAreCutAtACharacterBoundary)
{
    std::string name;
    for (int i = 0; i < 100; ++i)
        name += "é";
    std::string number;
    for (int i = 0; i < 20; ++i)
        number += "č";
    const API_Guid zone = builder.AddZone({{0, 0}, {4, 0}, {4, 3}}, name, number, 0);
    HostProject::LibraryPart part;
    part.uniqueId = "{B}";
    part.documentName = GS::UniString::FromUtf8(name);
    Host::OpeningData opening;
    opening.libraryPart = builder.AddLibraryPart(part);
    const API_Guid window = builder.AddOpening(Host::WindowElement, builder.AddWall({}), opening);
    Open();
    const Json::Value zoneAttributes = Attributes("zone", zone);
    // The 100 letters take 200 bytes, of which 78 are kept: 39 whole characters, as a 79th byte
    // would split the 40th. The number's 40 bytes are cut to 38 in the same way, which is 19
    // characters.
    EXPECT_EQ(zoneAttributes["name"].asString(), name.substr(0, 78));
    EXPECT_EQ(zoneAttributes["room_nr"].asString(), number.substr(0, 38));
    // A window takes its name from its library part's document name and cuts it as short as a
    // zone's name, whereas the document_name of an object keeps up to 255 bytes.
    EXPECT_EQ(Attributes("window", window)["name"].asString(), name.substr(0, 78));
}

TEST_F(ElementReaders, AFavouriteIsWrittenFromItsRecordAndMemoWithoutRelations)
{
    const API_Guid other = builder.AddWall({});
    Open();
    ElementHandler handler;
    API_Element wall {};
    wall.header.type = Host::WallElement;
    // The record carries the id of a wall that is in the project, and that wall gets a relation
    // below. Reading relations by this id would therefore find one, so their absence from the
    // answer shows that they were not asked for.
    wall.header.guid = other;
    wall.wall.contourPen = 3;
    Element(other).relations = {{Host::ConnectedAtBegin, other}};
    // All handles of the memo start as null, so the wall is written without any memo data.
    API_ElementMemo memo {};
    Json::Value out;
    handler.WriteFavoriteElement(wall, memo, out);
    EXPECT_EQ(out["header"]["id"].asString(), GuidString(other));
    EXPECT_EQ(out["attributes"]["contour_pen"].asString(), "3");
    EXPECT_FALSE(out["placement"].isMember("relations"));

    API_Element object {};
    object.header.type = Host::ObjectElement;
    const Host::LibraryParameter parameter = Parameter("depth", 1, 0.7);
    // The memo expects a handle to an array of parameters; its size is that of one parameter, so
    // the array has exactly one entry.
    memo.parameters = reinterpret_cast<Host::LibraryParameter**>(GS::NewHandleFrom(&parameter, sizeof parameter));
    Json::Value objectOut;
    handler.WriteFavoriteElement(object, memo, objectOut);
    // The test made this handle and frees it itself, after the write that reads it.
    GS::DisposeHandle(reinterpret_cast<GSHandle>(memo.parameters));
    EXPECT_EQ(objectOut["attributes"]["par"]["depth"].asDouble(), 0.7);

    API_Element zone {};
    zone.header.type = Host::ZoneElement;
    Json::Value zoneOut;
    // Walls and objects can be written as favourites; a zone is refused with an exception.
    EXPECT_THROW(handler.WriteFavoriteElement(zone, memo, zoneOut), KXException);
}

} // namespace
