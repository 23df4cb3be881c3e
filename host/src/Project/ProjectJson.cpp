#include "Project/ProjectJson.h"

#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <json/json.h>
#include <utf8.h>

#include "GS/Guid.h"
#include "Project/RecordFields.h"
#include "Project/RecordKinds.h"

namespace HostProject {

namespace {

// Loading stops at the first fault: the message names the member.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `read` on `json[key]` when present; failures name the key.
template <typename Read>
void Member(const Json::Value& json, const char* key, Read read)
{
    if (!json.isMember(key))
        return;
    try {
        read(json[key]);
    } catch (const FieldError& error) {
        throw LoadError(std::string(key) + ": " + error.what());
    } catch (const LoadError& error) {
        throw LoadError(std::string(key) + "." + error.what());
    }
}

void OnlyMembers(const Json::Value& json, std::initializer_list<const char*> allowed)
{
    if (!json.isObject())
        throw FieldError("not an object");
    for (const std::string& member : json.getMemberNames())
        if (std::none_of(allowed.begin(), allowed.end(), [&member](const char* name) { return member == name; }))
            throw FieldError("unknown member \"" + member + "\"");
}

// Calls read(item, position) for each item of an array.
template <typename Read>
void Items(const Json::Value& json, Read read)
{
    if (!json.isArray())
        throw FieldError("not an array");
    for (Json::ArrayIndex i = 0; i < json.size(); ++i) {
        try {
            read(json[i], i);
        } catch (const FieldError& error) {
            throw LoadError("[" + std::to_string(i) + "]: " + error.what());
        } catch (const LoadError& error) {
            throw LoadError("[" + std::to_string(i) + "]." + error.what());
        }
    }
}

std::string Text(const Json::Value& json)
{
    if (!json.isString())
        throw FieldError("not a text");
    std::string text = json.asString();
    if (!utf8::is_valid(text.begin(), text.end()))
        throw FieldError("not valid UTF-8");
    return text;
}

std::string ToHex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : bytes) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0xF]);
    }
    return hex;
}

std::string FromHex(const std::string& hex)
{
    auto digit = [](char c) {
        const std::string digits = "0123456789abcdef";
        const std::size_t value = digits.find(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        if (value == std::string::npos)
            throw FieldError("not hexadecimal");
        return static_cast<int>(value);
    };
    if (hex.size() % 2 != 0)
        throw FieldError("odd number of hexadecimal digits");
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1])));
    return bytes;
}

Json::Value OwnerToJson(const Host::ModuleId& owner)
{
    Json::Value json(Json::arrayValue);
    json.append(owner.developerId);
    json.append(owner.localId);
    return json;
}

Host::ModuleId OwnerFromJson(const Json::Value& json)
{
    if (!json.isArray() || json.size() != 2 || !json[0].isUInt() || !json[1].isUInt())
        throw FieldError("not a module id [developer id, local id]");
    return Host::ModuleId{json[0].asUInt(), json[1].asUInt()};
}

Json::Value StoredToJson(const StoredData& data)
{
    Json::Value json(Json::objectValue);
    json["version"] = data.version;
    json["platformSign"] = data.platformSign;
    json["flags"] = data.flags;
    if (data.bytes && utf8::is_valid(data.bytes->begin(), data.bytes->end()))
        json["text"] = *data.bytes;
    else if (data.bytes)
        json["hex"] = ToHex(*data.bytes);
    return json;
}

StoredData StoredFromJson(const Json::Value& json)
{
    StoredData data;
    Member(json, "version", [&](const Json::Value& v) { FromJson(v, data.version); });
    Member(json, "platformSign", [&](const Json::Value& v) { FromJson(v, data.platformSign); });
    Member(json, "flags", [&](const Json::Value& v) {
        if (!v.isUInt())
            throw FieldError("not a whole number in range");
        data.flags = v.asUInt();
    });
    Member(json, "text", [&](const Json::Value& v) { data.bytes = Text(v); });
    Member(json, "hex", [&](const Json::Value& v) { data.bytes = FromHex(Text(v)); });
    return data;
}

Json::Value UserDataToJson(const std::map<Host::ModuleId, StoredData>& userData)
{
    Json::Value json(Json::arrayValue);
    for (const auto& [owner, data] : userData) {
        Json::Value item = StoredToJson(data);
        item["owner"] = OwnerToJson(owner);
        json.append(item);
    }
    return json;
}

std::map<Host::ModuleId, StoredData> UserDataFromJson(const Json::Value& json)
{
    std::map<Host::ModuleId, StoredData> userData;
    Items(json, [&](const Json::Value& item, Json::ArrayIndex) {
        OnlyMembers(item, {"owner", "version", "platformSign", "flags", "text", "hex"});
        userData[OwnerFromJson(item["owner"])] = StoredFromJson(item);
    });
    return userData;
}

Json::Value PolygonToJson(const std::vector<std::vector<Host::Coord>>& contours)
{
    Json::Value json(Json::arrayValue);
    for (const std::vector<Host::Coord>& contour : contours) {
        Json::Value points(Json::arrayValue);
        for (const Host::Coord& point : contour)
            points.append(ToJson(point));
        json.append(points);
    }
    return json;
}

std::vector<std::vector<Host::Coord>> PolygonFromJson(const Json::Value& json)
{
    std::vector<std::vector<Host::Coord>> contours;
    Items(json, [&](const Json::Value& contour, Json::ArrayIndex) {
        contours.emplace_back();
        Items(contour, [&](const Json::Value& point, Json::ArrayIndex) { FromJson(point, contours.back().emplace_back()); });
    });
    return contours;
}

std::vector<Field<Host::PolyArc>> ArcFields()
{
    return {MakeField("begin", &Host::PolyArc::begin), MakeField("end", &Host::PolyArc::end),
        MakeField("angle", &Host::PolyArc::angle)};
}

Json::Value ParameterToJson(const Host::LibraryParameter& parameter)
{
    Json::Value json(Json::objectValue);
    json["name"] = parameter.name;
    json["type"] = parameter.type;
    if (parameter.type == Host::TextParameter)
        json["text"] = TextToJson(parameter.text, std::size(parameter.text));
    else
        json["value"] = parameter.value;
    return json;
}

Host::LibraryParameter ParameterFromJson(const Json::Value& json)
{
    OnlyMembers(json, {"name", "type", "value", "text"});
    Host::LibraryParameter parameter;
    const std::string name = Text(json["name"]);
    if (name.empty() || name.size() >= sizeof(parameter.name))
        throw FieldError("a parameter name has 1 to 31 characters");
    std::copy(name.begin(), name.end(), parameter.name);
    Member(json, "type", [&](const Json::Value& v) { FromJson(v, parameter.type); });
    Member(json, "value", [&](const Json::Value& v) { FromJson(v, parameter.value); });
    Member(json, "text", [&](const Json::Value& v) { TextFromJson(v, parameter.text, std::size(parameter.text)); });
    return parameter;
}

Json::Value ElementToJson(const ProjectElement& element)
{
    const Host::ElementHeader& header = element.record.header;
    const ElementKind* kind = FindKind(ElementKinds(), header.type);
    Json::Value json(Json::objectValue);
    json["kind"] = kind != nullptr ? kind->name : std::to_string(header.type);
    json["guid"] = ToJson(header.guid);
    json["layer"] = header.layer;
    json["story"] = header.story;
    json["group"] = ToJson(header.group);
    json["renovation"] = header.renovation;
    json["data"] = kind != nullptr ? kind->dataToJson(element.record) : Json::Value(Json::objectValue);
    json["polygon"] = PolygonToJson(element.contours);
    json["arcs"] = Json::Value(Json::arrayValue);
    for (const Host::PolyArc& arc : element.arcs)
        json["arcs"].append(FieldsToJson(ArcFields(), arc));
    json["parameters"] = Json::Value(Json::arrayValue);
    for (const Host::LibraryParameter& parameter : element.parameters)
        json["parameters"].append(ParameterToJson(parameter));
    json["userData"] = UserDataToJson(element.userData);
    return json;
}

ProjectElement ElementFromJson(const Json::Value& json)
{
    OnlyMembers(json, {"kind", "guid", "layer", "story", "group", "renovation", "data", "polygon", "arcs", "parameters", "userData"});
    const ElementKind* kind = FindKind(ElementKinds(), Text(json["kind"]));
    if (kind == nullptr)
        throw LoadError("kind: unknown element kind \"" + json["kind"].asString() + "\"");
    ProjectElement element;
    Host::ElementHeader& header = element.record.header;
    header.type = kind->type;
    Member(json, "guid", [&](const Json::Value& v) { FromJson(v, header.guid); });
    Member(json, "layer", [&](const Json::Value& v) { FromJson(v, header.layer); });
    Member(json, "story", [&](const Json::Value& v) { FromJson(v, header.story); });
    Member(json, "group", [&](const Json::Value& v) { FromJson(v, header.group); });
    Member(json, "renovation", [&](const Json::Value& v) { FromJson(v, header.renovation); });
    Member(json, "data", [&](const Json::Value& v) { kind->dataFromJson(element.record, v); });
    Member(json, "polygon", [&](const Json::Value& v) { element.contours = PolygonFromJson(v); });
    Member(json, "arcs", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& arc, Json::ArrayIndex) { FieldsFromJson(ArcFields(), arc, element.arcs.emplace_back()); });
    });
    Member(json, "parameters", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& parameter, Json::ArrayIndex) { element.parameters.push_back(ParameterFromJson(parameter)); });
    });
    Member(json, "userData", [&](const Json::Value& v) { element.userData = UserDataFromJson(v); });
    return element;
}

std::vector<Field<Host::CompositeSkin>> SkinFields()
{
    using S = Host::CompositeSkin;
    return {MakeField("buildingMaterial", &S::buildingMaterial), MakeField("thickness", &S::thickness),
        MakeField("flags", &S::flags), MakeField("framePen", &S::framePen)};
}

Json::Value AttributeToJson(const AttributeKind& kind, const ProjectAttribute& attribute)
{
    Json::Value json(Json::objectValue);
    json["name"] = attribute.name.ToUtf8();
    json["flags"] = attribute.record.header.flags;
    json["guid"] = ToJson(attribute.record.header.guid);
    json["data"] = kind.dataToJson(attribute.record);
    json["skins"] = Json::Value(Json::arrayValue);
    for (const Host::CompositeSkin& skin : attribute.skins)
        json["skins"].append(FieldsToJson(SkinFields(), skin));
    json["userData"] = UserDataToJson(attribute.userData);
    return json;
}

// The attribute, or nothing for an entry that stands for a deleted index.
std::optional<ProjectAttribute> AttributeFromJson(const AttributeKind& kind, const Json::Value& json)
{
    OnlyMembers(json, {"name", "flags", "guid", "data", "skins", "userData", "deleted"});
    if (json.isMember("deleted")) {
        if (json.size() != 1 || !json["deleted"].isBool() || !json["deleted"].asBool())
            throw FieldError("a deleted entry is {\"deleted\": true} alone");
        return std::nullopt;
    }
    ProjectAttribute attribute;
    attribute.record.header.type = kind.type;
    Member(json, "name", [&](const Json::Value& v) { attribute.name = GS::UniString::FromUtf8(Text(v)); });
    Member(json, "flags", [&](const Json::Value& v) { FromJson(v, attribute.record.header.flags); });
    Member(json, "guid", [&](const Json::Value& v) { FromJson(v, attribute.record.header.guid); });
    Member(json, "data", [&](const Json::Value& v) { kind.dataFromJson(attribute.record, v); });
    Member(json, "skins", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& skin, Json::ArrayIndex) { FieldsFromJson(SkinFields(), skin, attribute.skins.emplace_back()); });
    });
    Member(json, "userData", [&](const Json::Value& v) { attribute.userData = UserDataFromJson(v); });
    return attribute;
}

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
    auto text = [](const char* name, std::string L::*member) {
        return Field<L>{name, [member](const L& part) { return Json::Value(part.*member); },
            [member](L& part, const Json::Value& json) { part.*member = Text(json); }};
    };
    return {text("uniqueId", &L::uniqueId), text("parentId", &L::parentId),
        {"documentName", [](const L& part) { return Json::Value(part.documentName.ToUtf8()); },
            [](L& part, const Json::Value& json) { part.documentName = GS::UniString::FromUtf8(Text(json)); }},
        text("fileName", &L::fileName), text("location", &L::location), MakeField("isTemplate", &L::isTemplate),
        MakeField("isPlaceable", &L::isPlaceable), MakeField("missingDefinition", &L::missingDefinition),
        MakeField("version", &L::version)};
}

Json::Value ModuleDataToJson(const Project& project)
{
    Json::Value json(Json::arrayValue);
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
        project.ModuleData()[{OwnerFromJson(item["owner"]), name}] = StoredFromJson(item);
    });
}

void AttributesFromJson(const Json::Value& json, Project& project)
{
    if (!json.isObject())
        throw FieldError("not an object");
    for (const std::string& name : json.getMemberNames()) {
        const AttributeKind* kind = FindKind(AttributeKinds(), name);
        if (kind == nullptr)
            throw LoadError("unknown attribute kind \"" + name + "\"");
        Member(json, name.c_str(), [&](const Json::Value& list) {
            Items(list, [&](const Json::Value& item, Json::ArrayIndex) {
                std::optional<ProjectAttribute> attribute = AttributeFromJson(*kind, item);
                ProjectAttribute placeholder;
                placeholder.record.header.type = kind->type;
                const Int16 index = project.AddAttribute(attribute ? std::move(*attribute) : placeholder);
                if (!attribute)
                    project.DeleteAttribute(kind->type, index);
            });
        });
    }
}

Json::Value AttributesToJson(const Project& project)
{
    Json::Value json(Json::objectValue);
    for (const AttributeKind& kind : AttributeKinds()) {
        const Int32 count = project.AttributeCount(kind.type);
        if (count == 0)
            continue;
        Json::Value list(Json::arrayValue);
        for (Int32 index = 1; index <= count; ++index) {
            const ProjectAttribute* attribute = project.FindAttribute(kind.type, index);
            Json::Value deleted(Json::objectValue);
            deleted["deleted"] = true;
            list.append(attribute != nullptr ? AttributeToJson(kind, *attribute) : deleted);
        }
        json[kind.name] = list;
    }
    return json;
}

void ElementsFromJson(const Json::Value& json, Project& project)
{
    Items(json, [&](const Json::Value& item, Json::ArrayIndex) {
        if (project.AddElement(ElementFromJson(item)) == API_Guid{})
            throw LoadError("guid: another element has this GUID");
    });
    for (const API_Guid& guid : project.Elements()) {
        const ProjectElement& element = *project.FindElement(guid);
        const API_Guid& owner = element.record.opening.owner;
        const bool isOpening = element.Type() == Host::WindowElement || element.Type() == Host::DoorElement ||
                               element.Type() == Host::SkylightElement;
        if (isOpening && !(owner == API_Guid{}) && project.FindElement(owner) == nullptr)
            throw LoadError(GS::Guid(guid).ToString() + ": its owner " + GS::Guid(owner).ToString() + " is no element");
    }
}

void SelectionFromJson(const Json::Value& json, Project& project)
{
    Items(json, [&](const Json::Value& item, Json::ArrayIndex) {
        API_Guid guid;
        FromJson(item, guid);
        if (project.FindElement(guid) == nullptr)
            throw FieldError("no element has this GUID");
        project.Selection().push_back(guid);
    });
}

Project ProjectFromJson(const Json::Value& json)
{
    OnlyMembers(json, {"stories", "activeStory", "attributes", "elements", "libraryParts", "libraries", "worksheets",
                          "selection", "moduleData"});
    Project project;
    Member(json, "stories", [&](const Json::Value& v) {
        project.Stories().clear();
        Items(v, [&](const Json::Value& story, Json::ArrayIndex) { FieldsFromJson(StoryFields(), story, project.Stories().emplace_back()); });
    });
    Member(json, "activeStory", [&](const Json::Value& v) {
        Int16 story = 0;
        FromJson(v, story);
        project.SetActiveStory(story);
    });
    Member(json, "attributes", [&](const Json::Value& v) { AttributesFromJson(v, project); });
    Member(json, "elements", [&](const Json::Value& v) { ElementsFromJson(v, project); });
    Member(json, "libraryParts", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& item, Json::ArrayIndex i) {
            LibraryPart& part = project.LibraryParts().emplace_back();
            FieldsFromJson(LibraryPartFields(), item, part);
            part.index = static_cast<Int32>(i + 1);
        });
    });
    Member(json, "libraries", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& item, Json::ArrayIndex) {
            OnlyMembers(item, {"location", "name", "type", "readOnly", "builtIn"});
            Library& library = project.Libraries().emplace_back();
            Member(item, "location", [&](const Json::Value& t) { library.location = Text(t); });
            Member(item, "name", [&](const Json::Value& t) { library.name = GS::UniString::FromUtf8(Text(t)); });
            Member(item, "type", [&](const Json::Value& t) { FromJson(t, library.type); });
            Member(item, "readOnly", [&](const Json::Value& t) { FromJson(t, library.readOnly); });
            Member(item, "builtIn", [&](const Json::Value& t) { FromJson(t, library.builtIn); });
        });
    });
    Member(json, "worksheets", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& item, Json::ArrayIndex) {
            OnlyMembers(item, {"name", "guid"});
            Worksheet& sheet = project.Worksheets().emplace_back();
            sheet.info.type = Host::WorksheetDatabase;
            sheet.info.databaseId = GS::Guid::Generate().ToAPIGuid();
            Member(item, "name", [&](const Json::Value& t) { TextFromJson(t, sheet.info.name, std::size(sheet.info.name)); });
            Member(item, "guid", [&](const Json::Value& t) { FromJson(t, sheet.info.databaseId); });
        });
    });
    Member(json, "selection", [&](const Json::Value& v) { SelectionFromJson(v, project); });
    Member(json, "moduleData", [&](const Json::Value& v) { ModuleDataFromJson(v, project); });
    return project;
}

} // namespace

ProjectLoad LoadProject(const std::string& text)
{
    if (text.size() > kMaxProjectText)
        return {std::nullopt, "the project text is larger than " + std::to_string(kMaxProjectText) + " bytes"};
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 64;
    builder["rejectDupKeys"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value json;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &json, &errors))
            return {std::nullopt, "not JSON: " + errors};
    } catch (const std::exception& error) { // the reader throws when nesting is too deep
        return {std::nullopt, std::string("not JSON: ") + error.what()};
    }
    try {
        return {ProjectFromJson(json), {}};
    } catch (const FieldError& error) {
        return {std::nullopt, error.what()};
    } catch (const LoadError& error) {
        return {std::nullopt, error.what()};
    }
}

ProjectLoad LoadProjectFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {std::nullopt, "cannot read " + path};
    std::string text;
    char buffer[65536];
    while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxProjectText)
            return {std::nullopt, path + " is larger than " + std::to_string(kMaxProjectText) + " bytes"};
    }
    ProjectLoad load = LoadProject(text);
    if (!load.project)
        load.error = path + ": " + load.error;
    return load;
}

Json::Value DumpProject(const Project& project)
{
    Json::Value json(Json::objectValue);
    json["stories"] = Json::Value(Json::arrayValue);
    for (const Host::Story& story : project.Stories())
        json["stories"].append(FieldsToJson(StoryFields(), story));
    json["activeStory"] = project.ActiveStory();
    json["attributes"] = AttributesToJson(project);
    json["elements"] = Json::Value(Json::arrayValue);
    for (const API_Guid& guid : project.Elements())
        json["elements"].append(ElementToJson(*project.FindElement(guid)));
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
    json["worksheets"] = Json::Value(Json::arrayValue);
    for (const Worksheet& sheet : project.Worksheets()) {
        Json::Value item(Json::objectValue);
        item["name"] = TextToJson(sheet.info.name, std::size(sheet.info.name));
        item["guid"] = ToJson(sheet.info.databaseId);
        json["worksheets"].append(item);
    }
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
    builder["precision"] = 15;
    return Json::writeString(builder, DumpProject(project));
}

} // namespace HostProject
