/*
 * Describes a slab as plain structures with holders around them, which TElementInfoOf joins into
 * one record.
 */
#pragma once
// The record of a slab: its attributes (pens, lines, floor fill, structure),
// placement (relations only) and quantities.
#include "Elements/IJsonDeSerializable.h"
#include "Elements/TElementInfo.h"
#include "Elements/TElementPlacement.h"
#include "Elements/THorizontalStructureQuantities.h"
#include "Elements/TStructureRef.h"
#include "Formats/TStringId.h"
#include "Library/DLLExport.h"

struct TSlabAttributes {
    TStringId contour_pen;
    TStringId contour_line;
    TStringId contour_section_pen;
    TStringId floor_fill_pen;
    TStringId floor_fill_bg_pen;
    TStringId floor_fill;
    TStructureRef structure;
};

struct TSlabPlacement {
    // Set by the TSlabInfo constructor and null before that. It refers to the holder's data
    // without owning it, so a copied structure sees later changes there and must not be used after
    // the record is gone.
    TElementPlacement* placement_link = nullptr;
};

class DLLExport TSlabAttributesHolder : public TSlabAttributes, public IJsonDeSerializable {
public:
    void ToJson(Json::Value& out) const override;
    void FromJson(const Json::Value& in) override;
};

// Has no conversion of its own: the JSON form is the one inherited from TElementPlacement.
class DLLExport TSlabPlacementHolder : public TSlabPlacement, public TElementPlacement {};

class DLLExport TSlabInfo
    : public TElementInfoOf<TSlabAttributesHolder, TSlabPlacementHolder, THorizontalStructureQuantitiesHolder> {
public:
    explicit TSlabInfo(const TStringId& id);
};
