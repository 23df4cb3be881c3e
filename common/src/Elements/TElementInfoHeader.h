#pragma once
// The header of an element record: the element's identity, kind, storey, layer,
// renovation status, teamwork and design-option data, and its JSON form.
#include <cstdint>
#include <limits>

#include "Elements/TElementType.h"
#include "Formats/TLongStringId.h"
#include "Formats/TStringId.h"
#include "Library/DLLExport.h"

namespace Json {
class Value;
}

struct DLLExport TElementInfoHeader {
    enum Renovation : int32_t { EUndefined = -1, ENew = 0, EExisting = 1, EDemolished = 2 };
    // The floor of a header that was never given one.
    static constexpr int32_t kFloorNotSet = std::numeric_limits<int32_t>::min();

    // "id" and "type" always, "group" and "hotlink" when set, "floor", "layer" and
    // "renovation" (as text) always, the renovation filter, teamwork owner and lock
    // and the design option when set.
    void ToJson(Json::Value& out) const;
    // Reads the members that ToJson writes; the type from its name (unknown names
    // give 0), the renovation from its text (unknown texts give -1).
    void FromJson(const Json::Value& in);

    // The host element's GUID text.
    TStringId id;
    TElementType type = EElementUnknown;
    TStringId group;
    TStringId hotlink;
    int32_t floor = kFloorNotSet;
    int32_t layer = 0;
    int32_t renovation = EExisting;
    TStringId renovation_filter;
    TStringId team_owner;
    TStringId team_lock;
    TLongStringId design_option;
};
