#pragma once
// A VIEWPORT entity: read for its common fields and discarded by the entity walk.
#include "DXF/Records/CDXFEntity.h"

class CDXFViewPort : public CDXFEntity {
public:
    CDXFViewPort() = default;
    explicit CDXFViewPort(TDXFGroups groups) { ReadCommonGroups(*this, groups); }
};
