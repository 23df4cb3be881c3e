#pragma once
// A wall's relations (ACAPI_Element_GetRelations): the walls joined at its begin
// and at its end. The project keeps them as relations of kind
// Host::ConnectedAtBegin and Host::ConnectedAtEnd (Api/Model3DTypes.h).
#include "Api/ApiGuid.h"
#include "GS/Array.h"

namespace Host {

struct WallRelations {
    GS::Array<API_Guid> connectedAtBegin;
    GS::Array<API_Guid> connectedAtEnd;
};

} // namespace Host
