/*
 * Ties the host's answer record to this object's own members at construction, so that a later
 * Request has the host fill them in place and readers take the results straight from them.
 */
#include "Handlers/ElementQuantityData.h"

#include <algorithm>
#include <cstring>

#include "Api/HostFunctionList.h"

ElementHandler::TQuantityData::TQuantityData(double minimum) : minOpeningSize(minimum)
{
    request.elements = &quantities;
    request.composites = &composites;
    request.elemPartQuantities = &parts;
    request.elemPartComposites = &partComposites;
}

GSErrCode ElementHandler::TQuantityData::Request(const API_Guid& guid)
{
    Host::QuantityParameters parameters;
    parameters.minOpeningSize = minOpeningSize;
    Host::QuantityMask mask;
    std::memset(mask.bytes, 0xFF, sizeof mask.bytes);
    return ACAPI_Element_GetQuantities(guid, &parameters, &request, &mask);
}

int ElementHandler::TQuantityData::PartPosition(const API_Guid& part) const
{
    const auto found = std::find(partGuids.begin(), partGuids.end(), part);
    // The first match counts, so a repeated GUID gives its lowest position; while partGuids is
    // empty the answer is -1.
    return found == partGuids.end() ? -1 : static_cast<int>(found - partGuids.begin());
}
