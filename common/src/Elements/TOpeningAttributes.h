#pragma once
// The attributes that doors, windows, openings and skylights share: pen, material,
// size, library object, parent and label, with the JSON form of these members.
#include "Elements/TParametersStorage.h"
#include "Formats/TLongStringId.h"
#include "Formats/TStringId.h"

namespace Json {
class Value;
}

struct TOpeningAttributes {
    TStringId pen;
    TStringId material;
    double width = 0.0;
    double height = 0.0;
    TLongStringId object;
    TLongStringId object_type;
    TStringId parent;
    TStringId label;
    TLongStringId name;
    // The holder's parameters; null for openings, which have none.
    TParametersStorage* parameters_link = nullptr;

    // "pen", "material" and "parent" when set, "width", "height", then "object",
    // "object_type", "label" and "name" when set.
    void WriteOpeningMembers(Json::Value& out) const;
    // The members written, except "name".
    void ReadOpeningMembers(const Json::Value& in);
};
