/*
 * Checks a JSON value before its content is used, refusing it with a FieldError, which Member and
 * Items turn into a JsonError naming the place.
 */
#include "Project/JsonReading.h"

#include <algorithm>

#include <utf8.h>

namespace HostProject {

void OnlyMembers(const Json::Value& json, std::initializer_list<const char*> allowed)
{
    if (!json.isObject())
        throw FieldError("not an object");
    for (const std::string& member : json.getMemberNames())
        if (std::none_of(allowed.begin(), allowed.end(), [&member](const char* name) { return member == name; }))
            throw FieldError("unknown member \"" + member + "\"");
}

std::string Text(const Json::Value& json)
{
    // jsoncpp's asString also converts numbers, so without this check 5 would pass as "5".
    if (!json.isString())
        throw FieldError("not a text");
    std::string text = json.asString();
    if (!utf8::is_valid(text.begin(), text.end()))
        throw FieldError("not valid UTF-8");
    return text;
}

} // namespace HostProject
