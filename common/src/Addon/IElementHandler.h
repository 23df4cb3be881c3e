#pragma once
// The host side of the element routes, one interface per element kind
// (IWallHandler and its twelve sisters), each with the common GetFeatures: which
// operations the route of a kind offers. Every failure is a KXException; the list
// and delete operations a kind does not override throw "Operation is not
// supported".
#include "Elements/TElementType.h"
#include "Library/DLLExport.h"

class DLLExport IElementHandler {
public:
    // Operation bits of GetFeatures, in the order of the route's operation list.
    static constexpr int FeatureList = 1;
    static constexpr int FeatureGet = 2;
    static constexpr int FeatureModify = 4;
    static constexpr int FeatureCreate = 8;
    static constexpr int FeatureDelete = 16;
    static constexpr int FeatureSyncPosition = 32;

    virtual ~IElementHandler();
    // The operations the kind's route offers (Feature bits).
    virtual int GetFeatures(TElementType type) = 0;

protected:
    // Throws KXException "Operation is not supported" (code 0).
    [[noreturn]] static void ThrowNotSupported();
};
