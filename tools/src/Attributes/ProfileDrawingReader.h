#pragma once
// A profile's drawing (the host vector image of its extended definition) as the
// catalogue reads it: every hatch in "hatches" (its building material and core
// switch, with `definitions` also its contours), and with `definitions` the
// lines, arcs, hotspots and splines in their own arrays, in the drawing's order.
// A drawing the host libraries cannot read ends the read with DrawingUnreadable.
#include "GS/GSTypes.h"

namespace Json {
class Value;
}

GSErrCode ReadProfileDrawing(GSConstHandle drawing, bool definitions, Json::Value& details);
