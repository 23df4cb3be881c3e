#pragma once
// How the converter's records read and write their lists. Internal to the library.
#include <string>
#include <utility>

#include <json/value.h>

namespace Thermal {

// Calls read for every element of the member: the elements of an array, or the
// member values of an object in key order. A missing member, or one of another
// type, gives nothing.
template <typename Read>
void ForEachListElement(const Json::Value& in, const char* name, Read read)
{
    if (!in.isObject())
        return;
    const Json::Value* member = in.find(name, name + std::char_traits<char>::length(name));
    if (member == nullptr || !(member->isArray() || member->isObject()))
        return;
    for (const Json::Value& element : *member)
        read(element);
}

// Appends one default record per element of the member, each then read from it.
template <typename List>
void ReadList(const Json::Value& in, const char* name, List& list)
{
    ForEachListElement(in, name, [&](const Json::Value& element) {
        list.emplace_back();
        list.back().FromJson(element);
    });
}

// Appends every record's object at the end of the array out[name]; an empty list
// writes no member.
template <typename List, typename Write>
void WriteList(const List& list, const char* name, Json::Value& out, Write write)
{
    for (const auto& record : list) {
        Json::Value written(Json::objectValue);
        write(record, written);
        out[name].append(std::move(written));
    }
}

template <typename List>
void WriteList(const List& list, const char* name, Json::Value& out)
{
    WriteList(list, name, out, [](const auto& record, Json::Value& written) { record.ToJson(written); });
}

} // namespace Thermal
