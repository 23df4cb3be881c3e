/*
 * Turns one project element into a JSON object and builds an element from one. Pairs of helpers
 * write and read one part each, such as nested lists, array texts or the body, and the two
 * functions at the end put the parts together. The element's kind steers both directions: its
 * entry in ElementKinds() gives the name and converts the data block, so reading looks up the kind
 * before any other member. Apart from the field tables, which serve both directions, member names
 * are repeated in writer and reader, so a change to one side needs the same change on the other.
 */
#include "Project/ElementJson.h"

#include <algorithm>

#include "GS/UniString.h"

#include "Project/JsonReading.h"
#include "Project/RecordFields.h"
#include "Project/RecordKinds.h"
#include "Project/StoredDataJson.h"

namespace HostProject {

namespace {

// Lists of lists: contours of points, their heights, level lines.
template <typename Item>
Json::Value NestedToJson(const std::vector<std::vector<Item>>& lists)
{
    Json::Value json(Json::arrayValue);
    for (const std::vector<Item>& list : lists) {
        Json::Value items(Json::arrayValue);
        // The overload of ToJson is picked by the item type: points, plain heights and 3D points
        // all pass through here.
        for (const Item& item : list)
            items.append(ToJson(item));
        json.append(items);
    }
    return json;
}

// The item type cannot be deduced from the JSON, so callers name it, as in
// NestedFromJson<double>(v).
template <typename Item>
std::vector<std::vector<Item>> NestedFromJson(const Json::Value& json)
{
    std::vector<std::vector<Item>> lists;
    Items(json, [&](const Json::Value& list, Json::ArrayIndex) {
        // The inner list is added before its items are read, so an empty one stays in place as an
        // empty list and the lists after it keep their positions.
        lists.emplace_back();
        Items(list, [&](const Json::Value& item, Json::ArrayIndex) { FromJson(item, lists.back().emplace_back()); });
    });
    return lists;
}


// Library-part array texts, each ended by a NUL, as a list of texts.
Json::Value ArrayTextsToJson(const std::u16string& texts)
{
    Json::Value json(Json::arrayValue);
    // "ab", "" and "c" are kept as the six units a b NUL NUL c NUL. The loop finds the ends 2, 3
    // and 5 and begins again at 3, 4 and 6, where it stops: the empty text is kept, and the last
    // NUL does not yield one text more.
    for (std::size_t begin = 0; begin < texts.size();) {
        // find() gives npos when the last text has no NUL; min() turns that into the end of the
        // units, so the rest still comes out as a text.
        const std::size_t end = std::min(texts.find(u'\0', begin), texts.size());
        json.append(GS::UniString(texts.substr(begin, end - begin)).ToUtf8());
        begin = end + 1;
    }
    return json;
}

// The reverse of ArrayTextsToJson: every text gets its NUL, the last and the empty ones too, since
// the NUL alone separates one text from the next.
std::u16string ArrayTextsFromJson(const Json::Value& json)
{
    std::u16string texts;
    Items(json, [&](const Json::Value& text, Json::ArrayIndex) {
        texts += GS::UniString::FromUtf8(Text(text)).Units();
        texts += u'\0';
    });
    return texts;
}

// One table for both directions: ElementToJson passes it to FieldsToJson and ElementFromJson to
// FieldsFromJson, so a field added here is written and read alike.
std::vector<Field<Host::PolyArc>> ArcFields()
{
    return {MakeField("begin", &Host::PolyArc::begin), MakeField("end", &Host::PolyArc::end),
        MakeField("angle", &Host::PolyArc::angle)};
}

// The type decides whether "text" or "value" is written, never both. The array flag has no member
// of its own: "dimensions" is there only for an array, and ParameterFromJson sets the flag when it
// finds it.
Json::Value ParameterToJson(const Host::LibraryParameter& parameter)
{
    Json::Value json(Json::objectValue);
    json["name"] = parameter.name;
    json["type"] = parameter.type;
    if (parameter.type == Host::TextParameter)
        json["text"] = TextToJson(parameter.text, std::size(parameter.text));
    else
        json["value"] = parameter.value;
    if (parameter.arrayFlag == Host::ArrayParameter) {
        // The two whole numbers travel as a point to reuse its JSON form; a double holds every
        // Int32 exactly, so nothing is lost on the way.
        json["dimensions"] = ToJson(Host::Coord{double(parameter.dimension1), double(parameter.dimension2)});
        json["arrayStart"] = parameter.arrayStart;
    }
    return json;
}

Host::LibraryParameter ParameterFromJson(const Json::Value& json)
{
    OnlyMembers(json, {"name", "type", "value", "text", "dimensions", "arrayStart"});
    Host::LibraryParameter parameter;
    const std::string name = Text(json["name"]);
    // The name is kept as a C string: a NUL would cut it, and the project would
    // dump to a text that no longer loads.
    if (name.empty() || name.size() >= sizeof(parameter.name) || name.find('\0') != std::string::npos)
        throw FieldError("a parameter name has 1 to 31 characters, none of them NUL");
    // Copies the characters without an ending NUL. The check above leaves at least one place free
    // for it, but the NUL itself has to come from the state the record starts in.
    std::copy(name.begin(), name.end(), parameter.name);
    Member(json, "type", [&](const Json::Value& v) { FromJson(v, parameter.type); });
    // "value" and "text" are both read as they come, without a look at the type; the type matters
    // again when the parameter is written.
    Member(json, "value", [&](const Json::Value& v) { FromJson(v, parameter.value); });
    Member(json, "text", [&](const Json::Value& v) { TextFromJson(v, parameter.text, std::size(parameter.text)); });
    Member(json, "dimensions", [&](const Json::Value& v) {
        Host::Coord dimensions;
        FromJson(v, dimensions);
        // The presence of "dimensions" makes the parameter an array. The casts drop a fraction:
        // 3.9 becomes 3.
        parameter.arrayFlag = Host::ArrayParameter;
        parameter.dimension1 = static_cast<Int32>(dimensions.x);
        parameter.dimension2 = static_cast<Int32>(dimensions.y);
    });
    Member(json, "arrayStart", [&](const Json::Value& v) { FromJson(v, parameter.arrayStart); });
    return parameter;
}

// Shared by writing and reading, like ArcFields.
std::vector<Field<Relation>> RelationFields()
{
    return {MakeField("kind", &Relation::kind), MakeField("element", &Relation::element)};
}

// An object of values by name: the quantities, the failing calls.
template <typename Value>
std::map<std::string, Value> NamedValuesFromJson(const Json::Value& json)
{
    // Tested first because getMemberNames() is meant for objects; an array or a number is to end
    // in a FieldError, not in a failure within the JSON library.
    if (!json.isObject())
        throw FieldError("not an object");
    std::map<std::string, Value> values;
    for (const std::string& name : json.getMemberNames())
        Member(json, name.c_str(), [&](const Json::Value& value) { FromJson(value, values[name]); });
    return values;
}

// Value has to be a type that Json::Value can be made from, as the quantities' double and the
// failing calls' error codes are.
template <typename Value>
Json::Value NamedValuesToJson(const std::map<std::string, Value>& values)
{
    Json::Value json(Json::objectValue);
    for (const auto& [name, value] : values)
        json[name] = value;
    return json;
}

// Polygons are lists of positions in "vertices", so a corner shared by several faces is written
// once. The order of the vertices must therefore stay as it is.
Json::Value BodyToJson(const Body& body)
{
    Json::Value json(Json::objectValue);
    // Set before the loop so that a body without vertices still writes an empty list instead of
    // leaving the member out.
    json["vertices"] = Json::Value(Json::arrayValue);
    for (const Host::Coord3& vertex : body.vertices)
        json["vertices"].append(ToJson(vertex));
    json["polygons"] = Json::Value(Json::arrayValue);
    for (const std::vector<Int32>& polygon : body.polygons) {
        Json::Value indices(Json::arrayValue);
        for (const Int32 index : polygon)
            indices.append(index);
        json["polygons"].append(indices);
    }
    return json;
}

// Polygons name vertices that exist.
Body BodyFromJson(const Json::Value& json)
{
    OnlyMembers(json, {"vertices", "polygons"});
    Body body;
    // Vertices come before polygons here, whatever their order in the JSON, because each index
    // below is checked against the number of vertices already read.
    Member(json, "vertices", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& vertex, Json::ArrayIndex) { FromJson(vertex, body.vertices.emplace_back()); });
    });
    Member(json, "polygons", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& polygon, Json::ArrayIndex) {
            std::vector<Int32>& indices = body.polygons.emplace_back();
            Items(polygon, [&](const Json::Value& index, Json::ArrayIndex) {
                FromJson(index, indices.emplace_back());
                // With four vertices the indices 0 to 3 pass, while -1 and 4 throw. Without
                // vertices any index throws.
                if (indices.back() < 0 || static_cast<std::size_t>(indices.back()) >= body.vertices.size())
                    throw FieldError("no such vertex");
            });
        });
    });
    return body;
}

// The values are written as texts whatever the two type members say; the reader takes them back as
// texts too.
Json::Value IfcPropertyToJson(const IfcProperty& property)
{
    Json::Value json(Json::objectValue);
    json["set"] = property.propertySet;
    json["name"] = property.name;
    json["type"] = property.type;
    json["primitiveType"] = property.primitiveType;
    json["values"] = Json::Value(Json::arrayValue);
    for (const std::string& value : property.values)
        json["values"].append(value);
    return json;
}

IfcProperty IfcPropertyFromJson(const Json::Value& json)
{
    OnlyMembers(json, {"set", "name", "type", "primitiveType", "values"});
    IfcProperty property;
    Member(json, "set", [&](const Json::Value& v) { property.propertySet = Text(v); });
    Member(json, "name", [&](const Json::Value& v) { property.name = Text(v); });
    Member(json, "type", [&](const Json::Value& v) { FromJson(v, property.type); });
    Member(json, "primitiveType", [&](const Json::Value& v) { FromJson(v, property.primitiveType); });
    Member(json, "values", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& value, Json::ArrayIndex) { property.values.push_back(Text(value)); });
    });
    return property;
}

} // namespace

Json::Value ElementToJson(const ProjectElement& element)
{
    const Host::ElementHeader& header = element.record.header;
    const ElementKind* kind = FindKind(ElementKinds(), header.type);
    Json::Value json(Json::objectValue);
    // A type that ElementKinds() does not list still gives a dump: its number as text stands for
    // the name, and "data" is an empty object.
    json["kind"] = kind != nullptr ? kind->name : std::to_string(header.type);
    json["guid"] = ToJson(header.guid);
    json["layer"] = header.layer;
    json["story"] = header.story;
    json["group"] = ToJson(header.group);
    json["hotlink"] = ToJson(header.hotlink);
    json["renovation"] = header.renovation;
    json["renovationFilter"] = ToJson(header.renovationFilter);
    json["data"] = kind != nullptr ? kind->dataToJson(element.record) : Json::Value(Json::objectValue);
    json["polygon"] = NestedToJson(element.contours);
    // Meshes: the heights of the polygon's points and the level lines.
    if (!element.heights.empty())
        json["heights"] = NestedToJson(element.heights);
    if (!element.levelLines.empty())
        json["levelLines"] = NestedToJson(element.levelLines);
    json["arcs"] = Json::Value(Json::arrayValue);
    for (const Host::PolyArc& arc : element.arcs)
        json["arcs"].append(FieldsToJson(ArcFields(), arc));
    json["parameters"] = Json::Value(Json::arrayValue);
    for (const Host::LibraryParameter& parameter : element.parameters)
        json["parameters"].append(ParameterToJson(parameter));
    // The values keep their order, since a parameter's "arrayStart" refers to a place in the
    // element's arrays.
    json["arrayValues"] = Json::Value(Json::arrayValue);
    for (double value : element.arrayValues)
        json["arrayValues"].append(value);
    json["arrayTexts"] = ArrayTextsToJson(element.arrayTexts);
    json["relations"] = Json::Value(Json::arrayValue);
    for (const Relation& relation : element.relations)
        json["relations"].append(FieldsToJson(RelationFields(), relation));
    json["quantities"] = NamedValuesToJson(element.quantities);
    json["body"] = BodyToJson(element.body);
    json["ifcProperties"] = Json::Value(Json::arrayValue);
    for (const IfcProperty& property : element.ifcProperties)
        json["ifcProperties"].append(IfcPropertyToJson(property));
    json["ifcAttributes"] = Json::Value(Json::arrayValue);
    for (const IfcAttribute& attribute : element.ifcAttributes) {
        Json::Value item(Json::objectValue);
        item["name"] = attribute.name;
        item["value"] = attribute.value;
        // Left out when empty; ElementFromJson gives an attribute without "type" an empty text, so
        // both forms mean the same.
        if (!attribute.type.empty())
            item["type"] = attribute.type;
        json["ifcAttributes"].append(item);
    }
    json["userData"] = UserDataToJson(element.userData);
    // Only a test's project makes calls fail: other dumps stay as they were.
    if (!element.failingCalls.empty())
        json["failingCalls"] = NamedValuesToJson(element.failingCalls);
    return json;
}

ProjectElement ElementFromJson(const Json::Value& json)
{
    // The names that ElementToJson can write, the optional ones included. A new member belongs in
    // this list, in the writer and in a Member call below.
    OnlyMembers(json, {"kind", "guid", "layer", "story", "group", "hotlink", "renovation", "renovationFilter", "data",
                          "polygon", "heights", "levelLines", "arcs", "parameters", "arrayValues", "arrayTexts", "relations", "quantities", "body", "ifcProperties", "ifcAttributes", "userData",
                          "failingCalls"});
    const ElementKind* kind = FindKind(ElementKinds(), Text(json["kind"]));
    if (kind == nullptr)
        throw JsonError("kind: unknown element kind \"" + json["kind"].asString() + "\"");
    // Filled locally and returned only when complete, so an exception midway leaves the caller
    // with no half-read element.
    ProjectElement element;
    Host::ElementHeader& header = element.record.header;
    // The record's type comes from the kind found by name, and the same kind's dataFromJson fills
    // the data block below, so type and data agree.
    header.type = kind->type;
    Member(json, "guid", [&](const Json::Value& v) { FromJson(v, header.guid); });
    Member(json, "layer", [&](const Json::Value& v) { FromJson(v, header.layer); });
    Member(json, "story", [&](const Json::Value& v) { FromJson(v, header.story); });
    Member(json, "group", [&](const Json::Value& v) { FromJson(v, header.group); });
    Member(json, "hotlink", [&](const Json::Value& v) { FromJson(v, header.hotlink); });
    Member(json, "renovation", [&](const Json::Value& v) { FromJson(v, header.renovation); });
    Member(json, "renovationFilter", [&](const Json::Value& v) { FromJson(v, header.renovationFilter); });
    Member(json, "data", [&](const Json::Value& v) { kind->dataFromJson(element.record, v); });
    Member(json, "polygon", [&](const Json::Value& v) { element.contours = NestedFromJson<Host::Coord>(v); });
    // The writer leaves out empty heights, level lines and failing calls; without the member the
    // list here stays empty, which gives the same element.
    Member(json, "heights", [&](const Json::Value& v) { element.heights = NestedFromJson<double>(v); });
    Member(json, "levelLines", [&](const Json::Value& v) { element.levelLines = NestedFromJson<Host::Coord3>(v); });
    Member(json, "arcs", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& arc, Json::ArrayIndex) { FieldsFromJson(ArcFields(), arc, element.arcs.emplace_back()); });
    });
    Member(json, "parameters", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& parameter, Json::ArrayIndex) { element.parameters.push_back(ParameterFromJson(parameter)); });
    });
    Member(json, "arrayValues", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& value, Json::ArrayIndex) { FromJson(value, element.arrayValues.emplace_back()); });
    });
    Member(json, "arrayTexts", [&](const Json::Value& v) { element.arrayTexts = ArrayTextsFromJson(v); });
    Member(json, "relations", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& item, Json::ArrayIndex) { FieldsFromJson(RelationFields(), item, element.relations.emplace_back()); });
    });
    Member(json, "quantities", [&](const Json::Value& v) { element.quantities = NamedValuesFromJson<double>(v); });
    Member(json, "body", [&](const Json::Value& v) { element.body = BodyFromJson(v); });
    Member(json, "ifcProperties", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& item, Json::ArrayIndex) { element.ifcProperties.push_back(IfcPropertyFromJson(item)); });
    });
    Member(json, "ifcAttributes", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& item, Json::ArrayIndex) {
            OnlyMembers(item, {"name", "value", "type"});
            // Braces fill the attribute by position: name, value, type. The order must match the
            // declaration of IfcAttribute.
            element.ifcAttributes.push_back({Text(item["name"]), Text(item["value"]),
                item.isMember("type") ? Text(item["type"]) : std::string()});
        });
    });
    Member(json, "userData", [&](const Json::Value& v) { element.userData = UserDataFromJson(v); });
    Member(json, "failingCalls", [&](const Json::Value& v) { element.failingCalls = NamedValuesFromJson<GSErrCode>(v); });
    return element;
}

} // namespace HostProject
