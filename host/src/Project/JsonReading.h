#pragma once
// Reading the project's JSON form member by member: each step names where it is,
// so that a refusal says where the fault lies ("elements.[2].data: ..."). Reading
// stops at the first fault with a JsonError (or a FieldError of a field), and
// between two items of an array once the process's stop has begun, with
// JsonReadStopped: a large project is read at the start, which a stop cuts short.
#include <initializer_list>
#include <stdexcept>
#include <string>

#include <json/value.h>

#include "Platform/ProcessStop.h"
#include "Project/RecordFields.h"

namespace HostProject {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process's stop ended the reading: no fault of the text's.
class JsonReadStopped : public std::runtime_error {
public:
    JsonReadStopped() : std::runtime_error("stopped while the project was read") {}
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
        throw JsonError(std::string(key) + ": " + error.what());
    } catch (const JsonError& error) {
        throw JsonError(std::string(key) + "." + error.what());
    }
}

// Calls read(item, position) for each item of an array; failures name the position.
template <typename Read>
void Items(const Json::Value& json, Read read)
{
    if (!json.isArray())
        throw FieldError("not an array");
    for (Json::ArrayIndex i = 0; i < json.size(); ++i) {
        if (Platform::ProcessStop::HasBegun())
            throw JsonReadStopped();
        try {
            read(json[i], i);
        } catch (const FieldError& error) {
            throw JsonError("[" + std::to_string(i) + "]: " + error.what());
        } catch (const JsonError& error) {
            throw JsonError("[" + std::to_string(i) + "]." + error.what());
        }
    }
}

// An object with no members but the allowed ones.
void OnlyMembers(const Json::Value& json, std::initializer_list<const char*> allowed);
// A text that is valid UTF-8.
std::string Text(const Json::Value& json);

} // namespace HostProject
