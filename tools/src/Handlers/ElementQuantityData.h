#pragma once
// One read's request of an element's quantities: where the host writes them
// (the kind's quantities, the composite layers, the element parts and their
// layers) and the request's minimum opening size. The host's answer record
// points into the object itself, so it can be neither copied nor moved.
#include <memory>
#include <vector>

#include "Api/ElementReadTypes.h"
#include "GS/Array.h"
#include "Handlers/ElementHandler.h"

class ElementHandler::TQuantityData {
public:
    explicit TQuantityData(double minOpeningSize);
    TQuantityData(const TQuantityData&) = delete;
    TQuantityData& operator=(const TQuantityData&) = delete;
    TQuantityData(TQuantityData&&) = delete;
    TQuantityData& operator=(TQuantityData&&) = delete;

    // Asks the host for the element's quantities, every one of them; the host's code.
    GSErrCode Request(const API_Guid& guid);

    // The position of an element part's GUID in the part list, -1 when absent.
    int PartPosition(const API_Guid& part) const;

    GS::Array<API_CompositeQuantity> composites;
    API_Quantities request;
    GS::Array<API_ElemPartCompositeQuantity> partComposites;
    GS::Array<API_ElemPartQuantity> parts;
    Host::ElementQuantity quantities {};
    double minOpeningSize = 0.0;
    // The element parts whose quantities the nested list would hold; the element
    // handler never fills either.
    std::vector<API_Guid> partGuids;
    std::vector<std::unique_ptr<TQuantityData>> partQuantities;
};
