/*
 * Builds the model that the element write tests send requests against and reads back what those
 * requests left in it. Plant fills the builder in an order set by dependencies: library parts
 * before the elements that hold their indexes, the wall before the window placed in it, and guids
 * before the user data that quotes them. It keeps the resulting guids and indexes in planted and
 * finishes with Open. After that a test sends requests through Post, takes the answer apart with
 * BodyOf, and looks at the model through StoredUserData or Dump.
 */
#include "src/Handlers/ElementWriteFixture.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include <json/reader.h>

#include "Api/KorvexModuleIds.h"
#include "Project/ProjectJson.h"
#include "UserData/KorvexUserData.h"

namespace korvex::test {

Host::LibraryParameter Parameter(const char* name, Int32 type, double value, const char16_t* text)
{
    Host::LibraryParameter parameter;
    // At most size - 1 characters are copied, so a longer name is cut and the last byte keeps what
    // the new parameter held.
    std::strncpy(parameter.name, name, sizeof parameter.name - 1);
    parameter.type = type;
    parameter.value = value;
    // The length excludes the terminator and is not compared with the field, so the text has to
    // fit parameter.text. The default argument, an empty text, copies nothing.
    std::copy_n(text, std::char_traits<char16_t>::length(text), parameter.text);
    return parameter;
}

// Describes the shape of an array but holds none of its values; those go into separate number and
// text stores, with start as the array's first position there.
Host::LibraryParameter ArrayParameter(const char* name, Int32 type, Int32 rows, Int32 columns, Int32 start)
{
    Host::LibraryParameter parameter = Parameter(name, type, 0.0);
    parameter.arrayFlag = Host::ArrayParameter;
    parameter.dimension1 = rows;
    parameter.dimension2 = columns;
    parameter.arrayStart = start;
    return parameter;
}

namespace {

// The object part's parameters in the part's order, the values being the ones
// given: a number, a text, a 2 x 2 number array, a 1 x 3 text array, a boolean.
std::vector<Host::LibraryParameter> ObjectParameters(double number, const char16_t* text, double flag)
{
    // Both arrays start at 0 because numbers and texts are stored apart: the four Widths fill the
    // number store and the three Names the text store.
    return {Parameter("A", Host::NumberParameter, number), Parameter("Label", Host::TextParameter, 0.0, text),
        ArrayParameter("Widths", Host::NumberParameter, 2, 2, 0), ArrayParameter("Names", Host::TextParameter, 1, 3, 0),
        Parameter("Flag", Host::BooleanParameter, flag)};
}

} // namespace

void ElementWriteTest::PlantDefaults()
{
    // Defaults on story 2, so that a written header shows where its story comes from.
    for (const Int32 type : {Host::WallElement, Host::ObjectElement, Host::WindowElement, Host::ZoneElement}) {
        API_Element defaults;
        defaults.header.type = type;
        defaults.header.story = 2;
        defaults.header.layer = 1;
        // Pen 9 differs from the planted wall's pen 3, so a pen read back shows which of the two a
        // written wall took it from.
        defaults.wall.contourPen = 9;
        defaults.wall.thickness = 0.25;
        defaults.object.xRatio = 1.0;
        builder.Get().Catalogue().elementDefaults[type] = defaults;
    }
}

void ElementWriteTest::Plant()
{
    builder.AddStory("First", 3.0);
    builder.AddStory("Second", 6.0);
    // Layer 1, which elements take unless given another, is an ordinary one.
    if (builder.Get().AttributeCount(Host::LayerAttribute) == 0)
        builder.AddLayer("Elements");
    planted.locked = builder.AddLayer("Locked", Host::LayerLocked);
    planted.hidden = builder.AddLayer("Hidden", Host::LayerHidden);
    // One record serves for three walls, which therefore coincide and are told apart by guid.
    // Tests compare untouched fields with these values, so changing one here changes what they
    // must expect.
    Host::WallData wall;
    wall.begin = {0, 0};
    wall.end = {5, 0};
    wall.thickness = 0.3;
    wall.endThickness = 0.3;
    wall.height = 3.0;
    wall.buildingMaterial = 2;
    wall.contourPen = 3;
    wall.contourLineType = 1;
    planted.wall = builder.AddWall(wall);
    planted.left = builder.AddWall(wall);
    planted.right = builder.AddWall(wall);

    HostProject::LibraryPart chair;
    // The document name is what a request uses to pick this part, as in "document_name": "Chair".
    chair.uniqueId = "{0A000000-0000-0000-0000-00000000000A}-{0B000000-0000-0000-0000-00000000000B}";
    chair.parentId = "{0C000000-0000-0000-0000-00000000000C}-{0D000000-0000-0000-0000-00000000000D}";
    chair.documentName = GS::UniString::FromUtf8("Chair");
    chair.fileName = "Chair.gsm";
    planted.objectPart = builder.AddLibraryPart(chair);
    HostProject::LibraryPart sash;
    sash.uniqueId = "{1A000000-0000-0000-0000-00000000001A}-{1B000000-0000-0000-0000-00000000001B}";
    sash.parentId = "{1C000000-0000-0000-0000-00000000001C}-{1D000000-0000-0000-0000-00000000001D}";
    sash.documentName = GS::UniString::FromUtf8("Sash window");
    planted.windowPart = builder.AddLibraryPart(sash);
    HostProject::EditState& edits = builder.Get().Edits();
    // Parameters, array numbers and array texts of a part are held in three maps under the same
    // part index, so a part with arrays needs an entry in each.
    edits.partParameters[planted.objectPart] = ObjectParameters(1.0, u"Pine", 0.0);
    edits.partArrayValues[planted.objectPart] = {0, 0, 0, 0};
    // The explicit length keeps the embedded nulls, since construction from the bare literal would
    // stop after "x". Three texts of one unit, each with its null, make 6.
    edits.partArrayTexts[planted.objectPart] = std::u16string(u"x\0y\0z\0", 6);
    edits.partParameters[planted.windowPart] = {Parameter("Sash", Host::NumberParameter, 1.0)};

    API_Element object;
    object.object.position = {1.0, 2.0, 0.5};
    object.object.libraryPart = planted.objectPart;
    object.object.pen = 4;
    object.object.material = 3;
    object.object.lineType = 2;
    object.object.angle = 0.25;
    planted.object = builder.AddElement(Host::ObjectElement, object, 1, 1);
    HostProject::ProjectElement& placed = *builder.Get().FindElement(planted.object);
    placed.parameters = ObjectParameters(2.5, u"Oak", 1.0);
    placed.arrayValues = {1, 2, 3, 4};
    // Seven units: "a" and its null are 2, "bb" and its null 3, "c" and its null 2.
    placed.arrayTexts = std::u16string(u"a\0bb\0c\0", 7);

    Host::OpeningData window;
    // The window lies within its 5 by 3 wall: 0.9 plus the height of 1.5 reaches 2.4.
    window.libraryPart = planted.windowPart;
    window.width = 1.2;
    window.height = 1.5;
    window.location = 2.0;
    window.lower = 0.9;
    window.revealOffset = 0.05;
    window.direction = {1, 0};
    window.hasReveal = true;
    window.pen = 5;
    window.material = 6;
    window.placementSetting1 = 1;
    window.placementSetting2 = 1;
    planted.window = builder.AddOpening(Host::WindowElement, planted.wall, window);
    builder.Get().FindElement(planted.window)->parameters = {Parameter("Sash", Host::NumberParameter, 3.0)};

    planted.zone = builder.AddZone({{0, 0}, {5, 0}, {5, 4}}, "Kitchen", "1", 0);
    PlantDefaults();
    // User data as the base add-on keeps it, in the form the document writes, so
    // that it reads and writes back to the same text.
    KorvexUserData note;
    note.ReadFromMemory("<KorvexUserData version=\"1.0\"><Properties /><CustomProperties><Note text=\"kept\" />"
                        "</CustomProperties></KorvexUserData>");
    std::string noteText;
    note.Serialize(noteText);
    for (const API_Guid& guid : {planted.wall, planted.object, planted.window})
        builder.Get().FindElement(guid)->userData[KorvexIds::Base] = {1, 0x5757, 12, noteText};
    // The left wall's user data: a synchronisation block copied from the wall.
    builder.Get().FindElement(planted.left)->userData[KorvexIds::Base] = {1, 0x5757, 12,
        "<KorvexUserData version=\"1.0\"><Properties /><CustomProperties><ElementSynchronisation><Target>" +
            GuidString(planted.wall) + "</Target><Parent>" + GuidString(planted.right) +
            "</Parent><SyncHeading>1</SyncHeading></ElementSynchronisation></CustomProperties></KorvexUserData>"};
    // Everything above goes into the builder, so the project is opened last, once the model is
    // complete.
    Open();
}

HttpResponse ElementWriteTest::Post(const std::string& path, const std::string& body)
{
    return Request("POST", path, body);
}

Json::Value ElementWriteTest::BodyOf(const HttpResponse& response)
{
    // An empty body leaves this value null, and looking up a key in it gives null again. Text that
    // is not valid JSON makes the extraction throw.
    Json::Value body;
    if (!response.body.empty())
        std::istringstream(response.body) >> body;
    return body;
}

std::string ElementWriteTest::Dump()
{
    // The text is made anew at each call, so one taken before a request can be compared with one
    // taken after it.
    return HostProject::DumpProjectText(Project());
}

std::string ElementWriteTest::StoredUserData(const API_Guid& guid)
{
    const auto& userData = Element(guid).userData;
    const auto found = userData.find(KorvexIds::Base);
    // An element without a record for the base add-on and a record without bytes both give an
    // empty string, so a caller cannot tell them apart.
    return found == userData.end() || !found->second.bytes ? std::string() : *found->second.bytes;
}

} // namespace korvex::test
