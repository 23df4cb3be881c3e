#pragma once
// Names the fields of the host's plain records for the project's JSON form: each
// field reads its value into JSON and writes it back from JSON. A kind's field
// list is the one place where a new record field becomes part of the JSON form.
// Values: numbers, booleans, points as [x, y] or [x, y, z], colours as [r, g, b],
// trace colours as [r, g, b, a], GUIDs and UTF-16 text fields as texts.
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <json/value.h>

#include "Api/ApiGuid.h"
#include "Api/AttributeTypes.h"
#include "Api/Geometry.h"
#include "Api/WorksheetTypes.h"

namespace HostProject {

// Thrown for a JSON value that does not fit the field.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Json::Value ToJson(double value);
Json::Value ToJson(Int32 value);
Json::Value ToJson(Int16 value);
Json::Value ToJson(UInt16 value);
Json::Value ToJson(UInt8 value);
Json::Value ToJson(char value);
Json::Value ToJson(bool value);
Json::Value ToJson(const Host::Coord& value);
Json::Value ToJson(const Host::Coord3& value);
Json::Value ToJson(const API_Guid& value);
Json::Value ToJson(const Host::Color& value);
Json::Value ToJson(const Host::TraceColour& value);
Json::Value TextToJson(const char16_t* text, std::size_t capacity);

void FromJson(const Json::Value& json, double& value);
void FromJson(const Json::Value& json, Int32& value);
void FromJson(const Json::Value& json, Int16& value);
void FromJson(const Json::Value& json, UInt16& value);
void FromJson(const Json::Value& json, UInt8& value);
void FromJson(const Json::Value& json, char& value);
void FromJson(const Json::Value& json, bool& value);
void FromJson(const Json::Value& json, Host::Coord& value);
void FromJson(const Json::Value& json, Host::Coord3& value);
void FromJson(const Json::Value& json, API_Guid& value);
void FromJson(const Json::Value& json, Host::Color& value);
void FromJson(const Json::Value& json, Host::TraceColour& value);
// A text that does not fit (with its terminating NUL) is refused.
void TextFromJson(const Json::Value& json, char16_t* text, std::size_t capacity);

template <typename Record>
struct Field {
    std::string name;
    std::function<Json::Value(const Record&)> read;
    std::function<void(Record&, const Json::Value&)> write;
};

template <typename Record, typename Value>
Field<Record> MakeField(const char* name, Value Record::*member)
{
    return {name, [member](const Record& record) { return ToJson(record.*member); },
        [member](Record& record, const Json::Value& json) { FromJson(json, record.*member); }};
}

template <typename Record, std::size_t Capacity>
Field<Record> MakeField(const char* name, char16_t (Record::*member)[Capacity])
{
    return {name, [member](const Record& record) { return TextToJson(record.*member, Capacity); },
        [member](Record& record, const Json::Value& json) { TextFromJson(json, record.*member, Capacity); }};
}

// Every field of the record as one JSON object.
template <typename Record>
Json::Value FieldsToJson(const std::vector<Field<Record>>& fields, const Record& record)
{
    Json::Value object(Json::objectValue);
    for (const Field<Record>& field : fields)
        object[field.name] = field.read(record);
    return object;
}

// The members of the object that name fields; another member is refused.
template <typename Record>
void FieldsFromJson(const std::vector<Field<Record>>& fields, const Json::Value& object, Record& record)
{
    if (!object.isObject())
        throw FieldError("not an object");
    for (const std::string& member : object.getMemberNames()) {
        auto field = std::find_if(fields.begin(), fields.end(), [&member](const Field<Record>& f) { return f.name == member; });
        if (field == fields.end())
            throw FieldError("unknown field \"" + member + "\"");
        try {
            field->write(record, object[member]);
        } catch (const FieldError& error) {
            throw FieldError("field \"" + member + "\": " + error.what());
        }
    }
}

} // namespace HostProject
