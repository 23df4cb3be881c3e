#pragma once
// The record of a skylight: its attributes (the opening members and two angles),
// an empty placement and its quantities.
#include "Elements/IJsonDeSerializable.h"
#include "Elements/TCompositeQuantities.h"
#include "Elements/TElementInfo.h"
#include "Elements/TOpeningAttributes.h"
#include "Elements/TParametersStorage.h"
#include "Library/DLLExport.h"

struct TSkylightAttributes : public TOpeningAttributes {
    double azimuth_angle = 0.0;
    double elevation_angle = 0.0;
};

struct TSkylightPlacement {};

struct TSkylightQuantities {
    double width = 0.0;
    double height = 0.0;
    double surface = 0.0;
    double volume = 0.0;
    double sill_height = 0.0;
    double header_height = 0.0;
    TCompositeQuantities* layers_link = nullptr;
};

class DLLExport TSkylightAttributesHolder : public TSkylightAttributes, public IJsonDeSerializable {
public:
    // The opening members and the two angles; the parameters are not written.
    void ToJson(Json::Value& out) const override;
    void FromJson(const Json::Value& in) override;

    TParametersStorage parameters;
};

// Writes and reads nothing.
class DLLExport TSkylightPlacementHolder : public TSkylightPlacement, public IJsonDeSerializable {
public:
    void ToJson(Json::Value&) const override {}
    void FromJson(const Json::Value&) override {}
};

class DLLExport TSkylightQuantitiesHolder : public TSkylightQuantities, public TCompositeQuantities {
public:
    void ToJson(Json::Value& out) const override;
};

class DLLExport TSkylightInfo
    : public TElementInfoOf<TSkylightAttributesHolder, TSkylightPlacementHolder, TSkylightQuantitiesHolder> {
public:
    explicit TSkylightInfo(const TStringId& id);
};
