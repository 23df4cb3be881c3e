/*
 * Splits a roof into plain structures and holder classes that add the JSON conversion, then joins
 * the holders in one record through TElementInfoOf.
 */
#pragma once
// The record of a roof: its attributes (roof type, pens, lines, structure),
// placement (relations only) and quantities.
#include <cstdint>

#include "Elements/IJsonDeSerializable.h"
#include "Elements/TElementInfo.h"
#include "Elements/TElementPlacement.h"
#include "Elements/THorizontalStructureQuantities.h"
#include "Elements/TShellBaseAttributes.h"
#include "Library/DLLExport.h"

struct TRoofAttributes : public TShellBaseAttributes {
    enum RoofType : int32_t { EPlane = 0, EPoly = 1 };

    int32_t roof_type = EPlane;
};

struct TRoofPlacement {
    // Null until the TRoofInfo constructor points it at the holder's own TElementPlacement base. A
    // copy of this structure keeps that address, so the record must outlive any use of the copied
    // link.
    TElementPlacement* placement_link = nullptr;
};

class DLLExport TRoofAttributesHolder : public TRoofAttributes, public IJsonDeSerializable {
public:
    void ToJson(Json::Value& out) const override;
    void FromJson(const Json::Value& in) override;
};

class DLLExport TRoofPlacementHolder : public TRoofPlacement, public TElementPlacement {};

class DLLExport TRoofInfo
    : public TElementInfoOf<TRoofAttributesHolder, TRoofPlacementHolder, THorizontalStructureQuantitiesHolder> {
public:
    explicit TRoofInfo(const TStringId& id);
};
