/*
 * Moves plain values and 3D geometry between jsoncpp documents and C++ types, and parses text into
 * such documents. The GetMember functions look a member up through FindMember and are forgiving:
 * text is converted, and what does not fit gives the caller's default. The ReadMember functions
 * leave the output alone when the member is absent, but let jsoncpp throw on a type it cannot
 * convert.
 */
#include "JsonUtils.h"

#include <algorithm>
#include <exception>
#include <memory>

#include <json/reader.h>
#include <json/value.h>

#include "CLocaleNumbers.h"
#include "Path3D.h"
#include "Point3DKX.h"

namespace {

// The member, or null when the value is not an object or has no such member.
const Json::Value* FindMember(const Json::Value& object, const std::string& name)
{
    // Json::Value::find throws on an array or a plain value, so those are answered here as having
    // no member.
    if (!object.isObject())
        return nullptr;
    return object.find(name.data(), name.data() + name.size());
}

} // namespace

bool JsonUtils::GetMemberBoolValue(const Json::Value& object, const std::string& name, bool defaultValue)
{
    const Json::Value* member = FindMember(object, name);
    if (member == nullptr)
        return defaultValue;
    // A JSON null counts as convertible, so it gives false and not the default; a number gives
    // true unless it is zero.
    if (member->isConvertibleTo(Json::booleanValue))
        return member->asBool();
    if (!member->isString())
        return defaultValue;
    const std::string text = member->asString();
    if (text == "true" || text == "on" || text == "1")
        return true;
    if (text == "false" || text == "off" || text == "0")
        return false;
    return defaultValue;
}

int JsonUtils::GetMemberIntValue(const Json::Value& object, const std::string& name, int defaultValue)
{
    const Json::Value* member = FindMember(object, name);
    if (member == nullptr)
        return defaultValue;
    // A real such as 2.7 is cut to 2, while 3000000000 is outside the range of int and ends at the
    // default.
    if (member->isConvertibleTo(Json::intValue))
        return member->asInt();
    if (member->isString())
        return LeadingIntC(member->asString()).value_or(defaultValue);
    return defaultValue;
}

double JsonUtils::GetMemberDoubleValue(const Json::Value& object, const std::string& name, double defaultValue)
{
    const Json::Value* member = FindMember(object, name);
    if (member == nullptr)
        return defaultValue;
    if (member->isConvertibleTo(Json::realValue))
        return member->asDouble();
    if (!member->isString())
        return defaultValue;
    std::string text = member->asString();
    // A decimal comma is accepted in text: "2,5" is read as 2.5.
    std::replace(text.begin(), text.end(), ',', '.');
    return LeadingDoubleC(text).value_or(defaultValue);
}

void JsonUtils::ReadMember(const Json::Value& object, const char* name, int& out)
{
    // A member that is present but null passes this test and sets the output to 0.
    if (object.isMember(name))
        out = object[name].asInt();
}

void JsonUtils::ReadMember(const Json::Value& object, const char* name, double& out)
{
    if (object.isMember(name))
        out = object[name].asDouble();
}

void JsonUtils::ReadMember(const Json::Value& object, const char* name, bool& out)
{
    if (object.isMember(name))
        out = object[name].asBool();
}

void JsonUtils::DumpPoint3D(const Point3DKX& point, Json::Value& out)
{
    out["x"] = point.x;
    out["y"] = point.y;
    out["z"] = point.z;
}

void JsonUtils::DumpVector3D(const Point3DKX& vector, Json::Value& out)
{
    out["dx"] = vector.x;
    out["dy"] = vector.y;
    out["dz"] = vector.z;
}

void JsonUtils::DumpPath3DVertices(const Path3D& path, Json::Value& out)
{
    // An empty path leaves the output as it was, so a null value does not become an empty array.
    for (const Point3DKX& vertex : path) {
        Json::Value point(Json::objectValue);
        DumpPoint3D(vertex, point);
        out.append(std::move(point));
    }
}

Point3DKX JsonUtils::ReadPoint3D(const Json::Value& object)
{
    // An absent member reads as null and so as 0: an object holding only "x" with 1 gives the
    // point (1, 0, 0).
    return Point3DKX{object["x"].asDouble(), object["y"].asDouble(), object["z"].asDouble()};
}

Point3DKX JsonUtils::ReadVector3D(const Json::Value& object)
{
    return Point3DKX{object["dx"].asDouble(), object["dy"].asDouble(), object["dz"].asDouble()};
}

bool JsonUtils::Parse(const std::string& text, Json::Value& root, std::string& errors, int maxDepth)
{
    errors.clear();
    Json::CharReaderBuilder builder;
    // The reader refuses (by throwing) a value at a level deeper than stackLimit,
    // so its recursion stays that shallow.
    builder["stackLimit"] = std::max(maxDepth, 0);
    try {
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        // Parsed into a value of its own, so that root keeps its content when the parse fails or
        // throws.
        Json::Value parsed;
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors))
            return false;
        root = std::move(parsed);
        return true;
    } catch (const std::exception& error) {
        errors = error.what();
        return false;
    }
}
