/*
 * Converts a project's worksheets and trace set-ups to JSON arrays and back, driven by field
 * tables that pair a JSON key with a member of the record. One table per record kind serves both
 * directions, so a key that is written is also the key that is read. Reading appends to the
 * project's lists without clearing them, so a caller that wants to replace their content must
 * start from empty lists.
 */
#include "Project/WorksheetJson.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "GS/Guid.h"
#include "Project/JsonReading.h"
#include "Project/RecordFields.h"

namespace HostProject {

namespace {

std::vector<Field<Host::DatabaseInfo>> WorksheetFields()
{
    using D = Host::DatabaseInfo;
    return {MakeField("name", &D::name), MakeField("referenceId", &D::referenceId), MakeField("guid", &D::databaseId)};
}

// The visibility flags as an array of exactly as many booleans.
Field<Host::TraceSetup> VisibilityField()
{
    using T = Host::TraceSetup;
    // The whole list is one field, so it needs its own pair of write and read functions instead of
    // MakeField.
    return {"visibility",
        [](const T& setup) {
            Json::Value flags(Json::arrayValue);
            for (const bool visible : setup.visibility)
                flags.append(visible);
            return flags;
        },
        [](T& setup, const Json::Value& json) {
            // The length is checked before a flag is stored, so an array of the wrong size (69
            // entries for 70 flags) changes nothing, and the index below cannot run past the
            // member.
            if (!json.isArray() || json.size() != std::size(setup.visibility))
                throw FieldError("not an array of " + std::to_string(std::size(setup.visibility)) + " booleans");
            for (Json::ArrayIndex i = 0; i < json.size(); ++i)
                FromJson(json[i], setup.visibility[i]);
        }};
}

std::vector<Field<Host::TraceSetup>> TraceSetupFields()
{
    using T = Host::TraceSetup;
    return {MakeField("referenceDatabase", &T::referenceDatabase), MakeField("targetDatabase", &T::targetDatabase),
        MakeField("targetType", &T::targetType), VisibilityField(), MakeField("show", &T::show),
        MakeField("activated", &T::activated), MakeField("ghostColour", &T::ghostColour),
        MakeField("viewColour", &T::viewColour), MakeField("ghostOriginalColour", &T::ghostOriginalColour),
        MakeField("ghostOriginalTone", &T::ghostOriginalTone), MakeField("viewOriginalColour", &T::viewOriginalColour),
        MakeField("viewOriginalTone", &T::viewOriginalTone), MakeField("offsetX", &T::offsetX),
        MakeField("offsetY", &T::offsetY), MakeField("offsetZ", &T::offsetZ), MakeField("scale", &T::scale),
        MakeField("floor", &T::floor)};
}

} // namespace

Json::Value WorksheetsToJson(const Project& project)
{
    Json::Value json(Json::arrayValue);
    for (const Worksheet& sheet : project.Worksheets())
        json.append(FieldsToJson(WorksheetFields(), sheet.info));
    return json;
}

void WorksheetsFromJson(const Json::Value& json, Project& project)
{
    Items(json, [&](const Json::Value& item, Json::ArrayIndex) {
        Worksheet& sheet = project.Worksheets().emplace_back();
        // The type is not in the field table, so it is set here. The GUID is generated before the
        // fields are read, so a "guid" in the item replaces it and an item without one keeps it.
        sheet.info.type = Host::WorksheetDatabase;
        sheet.info.databaseId = GS::Guid::Generate().ToAPIGuid();
        FieldsFromJson(WorksheetFields(), item, sheet.info);
    });
}

Json::Value TraceSetupsToJson(const Project& project)
{
    Json::Value json(Json::arrayValue);
    for (const Host::TraceSetup& setup : project.TraceSetups())
        json.append(FieldsToJson(TraceSetupFields(), setup));
    return json;
}

void TraceSetupsFromJson(const Json::Value& json, Project& project)
{
    Items(json, [&](const Json::Value& item, Json::ArrayIndex) {
        // Keys the item lacks leave the new entry's default values in place.
        FieldsFromJson(TraceSetupFields(), item, project.TraceSetups().emplace_back());
    });
}

} // namespace HostProject
