/*
 * Converts a project to JSON and back. A load checks the size of the text, parses it, then fills a
 * new Project section by section, with elements before the sections that refer to them. The
 * section readers report bad input by throwing, and LoadProject turns their errors into a
 * ProjectLoad without a project, so a caller gets no half-filled one. A stop of the process takes
 * the same way out but is marked as stopped. The dump writes the sections under the names that the
 * load accepts, and stories and library parts use one field table for both directions.
 */
#include "Project/ProjectJson.h"

#include <algorithm>
#include <memory>

#include <json/json.h>

#include "GS/Guid.h"
#include "Platform/FileAccess.h"
#include "Platform/ProcessStop.h"
#include "Project/AttributeJson.h"
#include "Project/ElementJson.h"
#include "Project/JsonPieces.h"
#include "Project/JsonReading.h"
#include "Project/RecordFields.h"
#include "Project/StoredDataJson.h"
#include "Project/WorksheetJson.h"

namespace HostProject {

namespace {

// Serves both FieldsFromJson and FieldsToJson, so a field added or renamed here changes the load
// and the dump together.
std::vector<Field<Host::Story>> StoryFields()
{
    using S = Host::Story;
    return {MakeField("index", &S::index), MakeField("floorId", &S::floorId), MakeField("level", &S::level),
        MakeField("name", &S::name), MakeField("displayOnSections", &S::displayOnSections),
        MakeField("notMine", &S::notMine)};
}

std::vector<Field<LibraryPart>> LibraryPartFields()
{
    using L = LibraryPart;
    // Builds the getter and setter for a std::string member from its member pointer. The lambdas
    // capture the pointer by value, so they stay valid after this function has returned.
    auto text = [](const char* name, std::string L::*member) {
        return Field<L>{name, [member](const L& part) { return Json::Value(part.*member); },
            [member](L& part, const Json::Value& json) { part.*member = Text(json); }};
    };
    // The part's index is left out on purpose of position: LibraryPartsFromJson sets it from the
    // place in the array. documentName needs its own pair of lambdas because it is a GS::UniString
    // and has to pass through UTF-8.
    return {text("uniqueId", &L::uniqueId), text("parentId", &L::parentId),
        {"documentName", [](const L& part) { return Json::Value(part.documentName.ToUtf8()); },
            [](L& part, const Json::Value& json) { part.documentName = GS::UniString::FromUtf8(Text(json)); }},
        text("fileName", &L::fileName), text("location", &L::location), MakeField("isTemplate", &L::isTemplate),
        MakeField("isPlaceable", &L::isPlaceable), MakeField("missingDefinition", &L::missingDefinition),
        MakeField("version", &L::version)};
}

Json::Value ModuleDataToJson(const Project& project)
{
    // Starting from an array value makes a project without module data dump as [] and not as null.
    Json::Value json(Json::arrayValue);
    // The key is a pair of the owner and the name in UTF-16 units. Both are added to the object
    // that StoredToJson made for the data, so one flat item holds key and value.
    for (const auto& [key, data] : project.ModuleData()) {
        Json::Value item = StoredToJson(data);
        item["owner"] = OwnerToJson(key.first);
        item["name"] = GS::UniString(key.second).ToUtf8();
        json.append(item);
    }
    return json;
}

void ModuleDataFromJson(const Json::Value& json, Project& project)
{
    Items(json, [&](const Json::Value& item, Json::ArrayIndex) {
        OnlyMembers(item, {"owner", "name", "version", "platformSign", "flags", "text", "hex"});
        const std::u16string name = GS::UniString::FromUtf8(item.isMember("name") ? Text(item["name"]) : "").Units();
        // Assigning through the key means that a later item with the same owner and name replaces
        // the earlier one.
        project.ModuleData()[{OwnerFromJson(item["owner"]), name}] = StoredFromJson(item);
    });
}

// Throws unless the GUID names an element of the project.
void RequireElement(const Project& project, const API_Guid& guid, const std::string& what)
{
    if (project.FindElement(guid) == nullptr)
        throw FieldError(what + " " + GS::Guid(guid).ToString() + " is no element");
}

// Works in two passes: the first adds the elements, the second checks their references. A door may
// therefore stand before its wall in the array; checking while adding would refuse it.
void ElementsFromJson(const Json::Value& json, Project& project)
{
    Items(json, [&](const Json::Value& item, Json::ArrayIndex) {
        // A null GUID as the answer means that the project did not take the element, which is
        // reported here as a GUID already in use.
        if (project.AddElement(ElementFromJson(item)) == API_Guid{})
            throw JsonError("guid: another element has this GUID");
    });
    for (const API_Guid& guid : project.Elements()) {
        const ProjectElement& element = *project.FindElement(guid);
        const std::string name = GS::Guid(guid).ToString();
        const bool isOpening = element.Type() == Host::WindowElement || element.Type() == Host::DoorElement ||
                               element.Type() == Host::SkylightElement;
        // A null owner is let through, so an opening may be loaded without one; a non-null owner
        // has to name an element of the project.
        if (isOpening && !(element.record.opening.owner == API_Guid{}))
            RequireElement(project, element.record.opening.owner, name + ": its owner");
        for (const Relation& relation : element.relations)
            RequireElement(project, relation.element, name + ": its related element");
    }
}

// {"target", "operator", "operation": "SSUB", "SSUU", "SSUD", "SINT" or "SADD", "flags"}
void SolidLinksFromJson(const Json::Value& json, Project& project)
{
    static const std::string kOperations[] = {"SSUB", "SSUU", "SSUD", "SINT", "SADD"};
    Items(json, [&](const Json::Value& item, Json::ArrayIndex) {
        OnlyMembers(item, {"target", "operator", "operation", "flags"});
        SolidLink link;
        FromJson(item["target"], link.target);
        FromJson(item["operator"], link.operatorElement);
        const std::string operation = Text(item["operation"]);
        // The text is compared with the list before it is packed into a code, so a misspelt
        // operation is refused by name and does not become an unknown number in the link.
        if (std::find(std::begin(kOperations), std::end(kOperations), operation) == std::end(kOperations))
            throw FieldError("no solid operation \"" + operation + "\"");
        link.operation = FourCharCode(operation);
        Member(item, "flags", [&](const Json::Value& v) {
            // isUInt refuses negative numbers, fractions and values beyond 32 bits, such as -1,
            // 1.5 and 4294967296, before asUInt converts. Without the member, the link keeps the
            // flags it was constructed with.
            if (!v.isUInt())
                throw FieldError("not a whole number in range");
            link.flags = v.asUInt();
        });
        // Both ends are looked up at once, without a second pass, because ProjectFromJson has
        // loaded the elements by then.
        RequireElement(project, link.target, "the target");
        RequireElement(project, link.operatorElement, "the operator");
        project.SolidLinks().push_back(link);
    });
}

// The reverse of the reading above: FourCharText turns the packed code back into the four letters
// that SolidLinksFromJson compares with its list.
Json::Value SolidLinkToJson(const SolidLink& link)
{
    Json::Value json(Json::objectValue);
    json["target"] = ToJson(link.target);
    json["operator"] = ToJson(link.operatorElement);
    json["operation"] = FourCharText(link.operation);
    json["flags"] = link.flags;
    return json;
}

// {"name", "element": an element without GUID, user data or references}
void FavouritesFromJson(const Json::Value& json, Project& project)
{
    Items(json, [&](const Json::Value& item, Json::ArrayIndex) {
        OnlyMembers(item, {"name", "element"});
        // Its element's kind is what the favourite places: without one, the project
        // would be written with a kind that no longer loads.
        if (!item.isMember("element"))
            throw JsonError("element: missing");
        Favourite favourite;
        favourite.name = GS::UniString::FromUtf8(Text(item["name"]));
        // The element is read like one of the project's but stays inside the favourite: it is not
        // handed to AddElement and takes no place among the project's elements.
        Member(item, "element", [&](const Json::Value& v) { favourite.element = ElementFromJson(v); });
        project.Favourites().push_back(std::move(favourite));
    });
}

void LibrariesFromJson(const Json::Value& json, Project& project)
{
    Items(json, [&](const Json::Value& item, Json::ArrayIndex) {
        OnlyMembers(item, {"location", "name", "type", "readOnly", "builtIn"});
        // The library is appended first and filled through the reference, which holds because
        // nothing else is appended before the item is done. Members that are absent keep their
        // initial values.
        Library& library = project.Libraries().emplace_back();
        Member(item, "location", [&](const Json::Value& t) { library.location = Text(t); });
        Member(item, "name", [&](const Json::Value& t) { library.name = GS::UniString::FromUtf8(Text(t)); });
        Member(item, "type", [&](const Json::Value& t) { FromJson(t, library.type); });
        Member(item, "readOnly", [&](const Json::Value& t) { FromJson(t, library.readOnly); });
        Member(item, "builtIn", [&](const Json::Value& t) { FromJson(t, library.builtIn); });
    });
}

void LibraryPartsFromJson(const Json::Value& json, Project& project)
{
    Items(json, [&](const Json::Value& item, Json::ArrayIndex i) {
        LibraryPart& part = project.LibraryParts().emplace_back();
        FieldsFromJson(LibraryPartFields(), item, part);
        // Indices count from 1 in array order: the first part, at i = 0, gets index 1. Reordering
        // the array therefore renumbers the parts.
        part.index = static_cast<Int32>(i + 1);
    });
}

void SelectionFromJson(const Json::Value& json, Project& project)
{
    Items(json, [&](const Json::Value& item, Json::ArrayIndex) {
        API_Guid guid;
        FromJson(item, guid);
        // The selection holds bare GUIDs, so each is checked here; this needs the elements to be
        // loaded already.
        if (project.FindElement(guid) == nullptr)
            throw FieldError("no element has this GUID");
        project.Selection().push_back(guid);
    });
}

// A load that the process's stop ended: no fault of the text's.
ProjectLoad StoppedLoad(const std::string& what)
{
    return {std::nullopt, what, true};
}

// The order of the sections matters: solid links and the selection look up elements and would be
// refused if they were read before them. Unknown top-level members are refused before anything is
// built.
Project ProjectFromJson(const Json::Value& json)
{
    OnlyMembers(json, {"stories", "activeStory", "attributes", "elements", "solidLinks", "libraryParts", "libraries",
                          "favourites", "worksheets", "traceSetups", "selection", "moduleData"});
    Project project;
    Member(json, "stories", [&](const Json::Value& v) {
        // Clearing first makes the given stories replace those a new Project starts with. When the
        // member is absent, the lambda does not run and the initial stories stay.
        project.Stories().clear();
        Items(v, [&](const Json::Value& story, Json::ArrayIndex) { FieldsFromJson(StoryFields(), story, project.Stories().emplace_back()); });
    });
    Member(json, "activeStory", [&](const Json::Value& v) {
        // Read into an Int16 first, so that the value's type is checked before the setter is
        // called. The stories are in place by this time.
        Int16 story = 0;
        FromJson(v, story);
        project.SetActiveStory(story);
    });
    Member(json, "attributes", [&](const Json::Value& v) { AttributesFromJson(v, project); });
    Member(json, "elements", [&](const Json::Value& v) { ElementsFromJson(v, project); });
    Member(json, "solidLinks", [&](const Json::Value& v) { SolidLinksFromJson(v, project); });
    Member(json, "libraryParts", [&](const Json::Value& v) { LibraryPartsFromJson(v, project); });
    Member(json, "libraries", [&](const Json::Value& v) { LibrariesFromJson(v, project); });
    Member(json, "favourites", [&](const Json::Value& v) { FavouritesFromJson(v, project); });
    Member(json, "worksheets", [&](const Json::Value& v) { WorksheetsFromJson(v, project); });
    Member(json, "traceSetups", [&](const Json::Value& v) { TraceSetupsFromJson(v, project); });
    Member(json, "selection", [&](const Json::Value& v) { SelectionFromJson(v, project); });
    Member(json, "moduleData", [&](const Json::Value& v) { ModuleDataFromJson(v, project); });
    return project;
}

} // namespace

ProjectLoad LoadProject(const std::string& text)
{
    // Checked before any parsing, so an oversized text costs no memory for a JSON tree. A text of
    // exactly 67108864 bytes is still accepted.
    if (text.size() > kMaxProjectText)
        return {std::nullopt, "the project text is larger than " + std::to_string(kMaxProjectText) + " bytes"};
    Json::CharReaderBuilder builder;
    // Bounds the nesting the reader follows, since it recurses for nested values and very deep
    // input could use up the call stack.
    builder["stackLimit"] = 64;
    // Without this a repeated key would silently override the earlier value; with it the text is
    // refused.
    builder["rejectDupKeys"] = true;
    Json::Value json;
    // A large text is read in pieces, so that the process's stop reaches the read.
    const PiecesRead pieces = ReadInPieces(text, builder, &Platform::ProcessStop::HasBegun, json);
    if (pieces == PiecesRead::Stopped)
        return StoppedLoad(JsonReadStopped().what());
    // Here the text is parsed in one go. The reader comes from the same builder as the read in
    // pieces, so the nesting and duplicate-key rules are the same on both paths.
    if (pieces == PiecesRead::Whole) {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        try {
            if (!reader->parse(text.data(), text.data() + text.size(), &json, &errors))
                return {std::nullopt, "not JSON: " + errors};
        } catch (const std::exception& error) { // the reader throws when nesting is too deep
            return {std::nullopt, std::string("not JSON: ") + error.what()};
        }
    }
    // Building the model can also end in a stop, which has its own handler so that it is not
    // reported as a mistake in the text.
    try {
        return {ProjectFromJson(json), {}};
    } catch (const FieldError& error) {
        return {std::nullopt, error.what()};
    } catch (const JsonError& error) {
        return {std::nullopt, error.what()};
    } catch (const JsonReadStopped& stopped) {
        return StoppedLoad(stopped.what());
    }
}

ProjectLoad LoadProjectFile(const std::string& path)
{
    // Read on the main thread at start: a stop that comes meanwhile ends the read.
    std::string text;
    // The read gets the same bound as LoadProject, and the stop's descriptor so that it can be
    // interrupted.
    const Platform::FileRead read =
        Platform::ReadWholeFile(path, text, kMaxProjectText, Platform::ProcessStop::Descriptor());
    if (read == Platform::FileRead::OverBound)
        return {std::nullopt, path + " is larger than " + std::to_string(kMaxProjectText) + " bytes"};
    // Tested before the general failure below, which would otherwise report a stop as an
    // unreadable file.
    if (read == Platform::FileRead::Stopped)
        return StoppedLoad("stopped while " + path + " was read");
    if (read != Platform::FileRead::Read)
        return {std::nullopt, "cannot read " + path};
    ProjectLoad load = LoadProject(text);
    // Puts the path before the message, so "not JSON: ..." becomes "<path>: not JSON: ...". The
    // stopped flag passes through unchanged.
    if (!load.project)
        load.error = path + ": " + load.error;
    return load;
}

// Lists are created as empty arrays before they are filled, so an empty section is written as []
// and keeps the type it is loaded with.
Json::Value DumpProject(const Project& project)
{
    Json::Value json(Json::objectValue);
    json["stories"] = Json::Value(Json::arrayValue);
    for (const Host::Story& story : project.Stories())
        json["stories"].append(FieldsToJson(StoryFields(), story));
    json["activeStory"] = project.ActiveStory();
    json["attributes"] = AttributesToJson(project);
    json["elements"] = Json::Value(Json::arrayValue);
    // The lookup is dereferenced unchecked because the GUIDs come from the project's own element
    // list.
    for (const API_Guid& guid : project.Elements())
        json["elements"].append(ElementToJson(*project.FindElement(guid)));
    json["solidLinks"] = Json::Value(Json::arrayValue);
    for (const SolidLink& link : project.SolidLinks())
        json["solidLinks"].append(SolidLinkToJson(link));
    json["libraryParts"] = Json::Value(Json::arrayValue);
    for (const LibraryPart& part : project.LibraryParts())
        json["libraryParts"].append(FieldsToJson(LibraryPartFields(), part));
    json["libraries"] = Json::Value(Json::arrayValue);
    for (const Library& library : project.Libraries()) {
        Json::Value item(Json::objectValue);
        item["location"] = library.location;
        item["name"] = library.name.ToUtf8();
        item["type"] = library.type;
        item["readOnly"] = library.readOnly;
        item["builtIn"] = library.builtIn;
        json["libraries"].append(item);
    }
    json["favourites"] = Json::Value(Json::arrayValue);
    for (const Favourite& favourite : project.Favourites()) {
        Json::Value item(Json::objectValue);
        item["name"] = favourite.name.ToUtf8();
        item["element"] = ElementToJson(favourite.element);
        json["favourites"].append(item);
    }
    json["worksheets"] = WorksheetsToJson(project);
    json["traceSetups"] = TraceSetupsToJson(project);
    json["selection"] = Json::Value(Json::arrayValue);
    for (const API_Guid& guid : project.Selection())
        json["selection"].append(ToJson(guid));
    json["moduleData"] = ModuleDataToJson(project);
    return json;
}

std::string DumpProjectText(const Project& project)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    // Fifteen significant digits keep decimal values readable: 0.3 is written as 0.3, where
    // seventeen digits would give 0.29999999999999999.
    builder["precision"] = 15;
    return Json::writeString(builder, DumpProject(project));
}

} // namespace HostProject
