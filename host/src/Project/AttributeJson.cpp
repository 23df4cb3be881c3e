/*
 * Turns a project's attributes into JSON and back: an object with one array per attribute kind,
 * named by the kind. An entry's place in its array carries its index, which is not written out, so
 * a deleted index keeps an entry of its own, {"deleted": true}. Writing walks the indexes from 1
 * up; reading adds the entries in the same order, which gives them their indexes again. What
 * differs between kinds lies in the AttributeKinds table, whose functions convert the "data" part.
 */
#include "Project/AttributeJson.h"

#include "Project/JsonReading.h"
#include "Project/RecordFields.h"
#include "Project/RecordKinds.h"
#include "Project/StoredDataJson.h"

namespace HostProject {

namespace {

// One table serves both writing and reading, so a field added here appears in both directions
// under the same name.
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
        // Both {"deleted": false} and {"deleted": true, "name": "x"} are refused, so an entry is
        // either wholly deleted or a whole attribute.
        if (json.size() != 1 || !json["deleted"].isBool() || !json["deleted"].asBool())
            throw FieldError("a deleted entry is {\"deleted\": true} alone");
        return std::nullopt;
    }
    ProjectAttribute attribute;
    // The type is not part of the entry's JSON: it comes from the kind whose array holds the
    // entry.
    attribute.record.header.type = kind.type;
    Member(json, "name", [&](const Json::Value& v) { attribute.name = GS::UniString::FromUtf8(Text(v)); });
    Member(json, "flags", [&](const Json::Value& v) { FromJson(v, attribute.record.header.flags); });
    Member(json, "guid", [&](const Json::Value& v) { FromJson(v, attribute.record.header.guid); });
    Member(json, "data", [&](const Json::Value& v) { kind.dataFromJson(attribute.record, v); });
    Member(json, "skins", [&](const Json::Value& v) {
        Items(v, [&](const Json::Value& skin, Json::ArrayIndex) { FieldsFromJson(SkinFields(), skin, attribute.skins.emplace_back()); });
    });
    Member(json, "userData", [&](const Json::Value& v) { attribute.userData = UserDataFromJson(v); });
    // Done only after "data" and "skins" have both been read, so that it works on the full list of
    // skins.
    if (kind.type == Host::CompositeAttribute)
        attribute.MatchCompositeToSkins();
    return attribute;
}

} // namespace

// Entries go into the project as they are read: when a later one throws, those before it have
// already been added.
void AttributesFromJson(const Json::Value& json, Project& project)
{
    if (!json.isObject())
        throw FieldError("not an object");
    for (const std::string& name : json.getMemberNames()) {
        const AttributeKind* kind = FindKind(AttributeKinds(), name);
        if (kind == nullptr)
            throw JsonError("unknown attribute kind \"" + name + "\"");
        Member(json, name.c_str(), [&](const Json::Value& list) {
            Items(list, [&](const Json::Value& item, Json::ArrayIndex) {
                std::optional<ProjectAttribute> attribute = AttributeFromJson(*kind, item);
                ProjectAttribute placeholder;
                placeholder.record.header.type = kind->type;
                // A deleted entry is added as an empty attribute and then deleted, which uses up
                // its index. For [A, deleted, C] in a project with none of this kind, C thus gets
                // index 3; skipping the entry would move it to 2, and references to it by index
                // would miss.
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
        // A kind without any index is left out; one whose attributes are all deleted still has a
        // count and is written.
        if (count == 0)
            continue;
        Json::Value list(Json::arrayValue);
        for (Int32 index = 1; index <= count; ++index) {
            // Null marks a deleted index within the count.
            const ProjectAttribute* attribute = project.FindAttribute(kind.type, index);
            Json::Value deleted(Json::objectValue);
            deleted["deleted"] = true;
            list.append(attribute != nullptr ? AttributeToJson(kind, *attribute) : deleted);
        }
        json[kind.name] = list;
    }
    return json;
}

} // namespace HostProject
