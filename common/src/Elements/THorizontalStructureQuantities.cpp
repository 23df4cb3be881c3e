/*
 * Writes the quantities of a horizontal structure as JSON, with the composite base adding its own
 * members last.
 */
#include "Elements/THorizontalStructureQuantities.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

void THorizontalStructureQuantitiesHolder::ToJson(Json::Value& out) const
{
    out["volume"] = ElementJson::ToJson(volume);
    // A value of 0 counts as not measured and leaves the member out, whereas a thickness of 0 is
    // still written.
    if (perimeter > 0.0)
        out["perimeter"] = perimeter;
    if (area > 0.0)
        out["area"] = area;
    out["thickness"] = thickness;
    out["interior_surface"] = ElementJson::ToJson(interior_surface);
    out["exterior_surface"] = ElementJson::ToJson(exterior_surface);
    out["edge_surface"] = ElementJson::ToJson(edge_surface);
    TCompositeQuantities::ToJson(out);
}
