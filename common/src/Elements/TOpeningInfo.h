#pragma once
// The record of an opening: its attributes (the opening members, no parameters),
// placement (the door's members, whether it is vertical, its shape) and the door's
// quantities.
#include <cstdint>

#include "Elements/IJsonDeSerializable.h"
#include "Elements/TDoorInfo.h"
#include "Elements/TElementInfo.h"
#include "Elements/TOpeningAttributes.h"
#include "Library/DLLExport.h"

struct TOpeningPlacement : public TDoorPlacement {
    enum ShapeType : int32_t { ERectangular = 0, ECircular = 1, EPolygon = 2 };

    int32_t shape_type = ERectangular;
    bool vertical = false;
};

class DLLExport TOpeningAttributesHolder : public TOpeningAttributes, public IJsonDeSerializable {
public:
    void ToJson(Json::Value& out) const override { WriteOpeningMembers(out); }
    void FromJson(const Json::Value& in) override { ReadOpeningMembers(in); }
};

class DLLExport TOpeningPlacementHolder : public TOpeningPlacement, public IJsonDeSerializable {
public:
    // The door members, "vertical" and "shape_type" ("polygon" for every type but
    // rectangular and circular).
    void ToJson(Json::Value& out) const override;
    // The door members, "vertical", and a known "shape_type" text; any other text or
    // none leaves the shape.
    void FromJson(const Json::Value& in) override;
};

class DLLExport TOpeningInfo
    : public TElementInfoOf<TOpeningAttributesHolder, TOpeningPlacementHolder, TDoorQuantitiesHolder> {
public:
    explicit TOpeningInfo(const TStringId& id);
};
