#pragma once
// The attributes that roofs and shells share: pens, lines and structure, with the
// JSON form of these members.
#include "Elements/TStructureRef.h"
#include "Formats/TStringId.h"

namespace Json {
class Value;
}

struct TShellBaseAttributes {
    TStringId pen;
    TStringId line;
    TStringId contour_pen;
    TStringId contour_line;
    TStructureRef structure;

    // The four ids when set, then the structure.
    void WriteShellBase(Json::Value& out) const;
    void ReadShellBase(const Json::Value& in);
};
