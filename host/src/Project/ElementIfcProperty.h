#pragma once
// An IFC property record the host keeps on an element: stored ones were set by
// add-ons (and can be removed), the others the host derives from the element.
#include "Api/IfcTypes.h"

namespace HostProject {

struct ElementIfcProperty {
    API_IFCProperty property;
    bool stored = true;
};

} // namespace HostProject
