#pragma once
// The element and attribute kinds of the project's JSON form: each kind's name,
// its host type code and the fields of its data block (RecordFields.h).
#include <functional>
#include <string>
#include <vector>

#include <json/value.h>

#include "Api/AttributeTypes.h"
#include "Api/ElementTypes.h"

namespace HostProject {

template <typename Record>
struct RecordKind {
    std::string name;
    Int32 type = 0;
    std::function<Json::Value(const Record&)> dataToJson;
    // Throws FieldError for data that does not fit the kind.
    std::function<void(Record&, const Json::Value&)> dataFromJson;
};

using ElementKind = RecordKind<API_Element>;
using AttributeKind = RecordKind<API_Attribute>;

// Wall, column, beam, window, door, object, lamp, slab, roof, mesh, zone, shell, skylight.
const std::vector<ElementKind>& ElementKinds();
const std::vector<AttributeKind>& AttributeKinds();

// Null when no kind has the name or the type.
template <typename Record>
const RecordKind<Record>* FindKind(const std::vector<RecordKind<Record>>& kinds, const std::string& name)
{
    for (const RecordKind<Record>& kind : kinds)
        if (kind.name == name)
            return &kind;
    return nullptr;
}

template <typename Record>
const RecordKind<Record>* FindKind(const std::vector<RecordKind<Record>>& kinds, Int32 type)
{
    for (const RecordKind<Record>& kind : kinds)
        if (kind.type == type)
            return &kind;
    return nullptr;
}

} // namespace HostProject
