#pragma once
// The doors or windows of a wall as the selection report writes them: one object
// per opening, by its GUID text, with its width, height, sill height
// ("base_offset") and, unless the wall is polygonal, its position along the wall.
#include "Api/ElementTypes.h"
#include "GS/GSTypes.h"

namespace Json {
class Value;
}

// `hostType` is the host's door or window type. The host's code when the
// openings cannot be listed, else 0; an opening that cannot be read stays {}.
GSErrCode WriteOpeningGeometry(Json::Value& node, const API_Element& wall, Int32 hostType);
