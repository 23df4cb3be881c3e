#pragma once
// Meshes created from a record and its memo: the polygon (one or more contours,
// no arcs), a height per point, the level lines, and the record's level values
// and top surface material as given.
#include "Api/ElementTypes.h"
#include "Project/Project.h"

namespace HostRuntime {

// The memo's mesh content into the element; APIERR_BADPARS for a memo whose
// counts go beyond its handles (heights included), whose level lines do not add
// up or with a contour of fewer than 3 points, APIERR_IRREGULARPOLY for a self-crossing contour or while the drawing
// switch forces it.
GSErrCode TakeMesh(HostProject::Project& project, const API_Element& record, const API_ElementMemo* memo,
    HostProject::ProjectElement& element);

} // namespace HostRuntime
