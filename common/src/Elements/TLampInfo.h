#pragma once
// The record of a lamp: a library object's attributes with a light colour, a
// placement of relations only, and the object's quantities.
#include "Elements/IJsonDeSerializable.h"
#include "Elements/TElementInfo.h"
#include "Elements/TElementPlacement.h"
#include "Elements/TObjectInfo.h"
#include "Elements/TParametersStorage.h"
#include "Library/DLLExport.h"

struct TLampAttributes : public TObjectAttributes {
    // The light colour.
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

struct TLampPlacement {
    TElementPlacement* placement_link = nullptr;
};

class DLLExport TLampAttributesHolder : public TLampAttributes, public IJsonDeSerializable {
public:
    // The object members, "light_colour" and "par" (only with parameters).
    void ToJson(Json::Value& out) const override;
    // The object members, a present "light_colour" (missing components give 0),
    // then the parameters of a present "par".
    void FromJson(const Json::Value& in) override;

    TParametersStorage parameters;
};

class DLLExport TLampPlacementHolder : public TLampPlacement, public TElementPlacement {};

class DLLExport TLampInfo : public TElementInfoOf<TLampAttributesHolder, TLampPlacementHolder, TObjectQuantitiesHolder> {
public:
    explicit TLampInfo(const TStringId& id);
};
