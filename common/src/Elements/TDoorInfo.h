#pragma once
// The records of doors and windows, which share their parts: attributes (the
// opening members, reveal, library parameters), placement (lower edge, fix point,
// location, direction, reveal offset) and quantities (surfaces, volumes, reveal
// sides, sill and head heights, layers). Openings use the same quantities and a
// placement derived from the door's.
#include <cstdint>

#include "Elements/IJsonDeSerializable.h"
#include "Elements/TCompositeQuantities.h"
#include "Elements/TElementInfo.h"
#include "Elements/TGrossNet.h"
#include "Elements/TOpeningAttributes.h"
#include "Elements/TOpeningLevels.h"
#include "Elements/TParametersStorage.h"
#include "Elements/TSizePair.h"
#include "Library/DLLExport.h"

struct TDoorAttributes : public TOpeningAttributes {
    bool has_reveal = false;
};

struct TDoorPlacement {
    enum FixPoint : int32_t { EBegin = 0, ECenter = 1, EEnd = 2 };

    double lower = 0.0;
    int32_t fix_point = ECenter;
    double location = 0.0;
    double direction_x = 0.0;
    double direction_y = 0.0;
    double reveal_offset = 0.0;
    // Set: the opening's z direction follows the wall ("as wall"); clear: it is
    // vertical.
    bool direction_z_as_wall = false;

    // "lower", "fix_point" (text), "location", "direction", "direction_z" (text)
    // and "reveal_offset".
    void WriteDoorMembers(Json::Value& out) const;
    // "lower", "reveal_offset", "location", the direction, "direction_z" ("as wall"
    // sets the flag, "vertical" clears it, anything else leaves it), and
    // "fix_point", which is read even when absent: a missing or unknown text gives
    // begin.
    void ReadDoorMembers(const Json::Value& in);
};

struct TDoorQuantities {
    TGrossNet surface;
    TGrossNet volume;
    TSizePair reveal;
    TSizePair opposite;
    TSizePair nominal_reveal;
    TSizePair nominal_opposite;
    TOpeningLevels sill_height;
    TOpeningLevels head_height;
    TCompositeQuantities* layers_link = nullptr;
};

class DLLExport TDoorAttributesHolder : public TDoorAttributes, public IJsonDeSerializable {
public:
    // The opening members, "has_reveal" and "par" (only with parameters).
    void ToJson(Json::Value& out) const override;
    // The opening members, "has_reveal", then the parameters of a present "par".
    void FromJson(const Json::Value& in) override;

    TParametersStorage parameters;
};

class DLLExport TDoorPlacementHolder : public TDoorPlacement, public IJsonDeSerializable {
public:
    void ToJson(Json::Value& out) const override { WriteDoorMembers(out); }
    void FromJson(const Json::Value& in) override { ReadDoorMembers(in); }
};

class DLLExport TDoorQuantitiesHolder : public TDoorQuantities, public TCompositeQuantities {
public:
    void ToJson(Json::Value& out) const override;
};

// Doors and windows: the record class of either kind.
class DLLExport TDoorWindowInfo
    : public TElementInfoOf<TDoorAttributesHolder, TDoorPlacementHolder, TDoorQuantitiesHolder> {
protected:
    TDoorWindowInfo(const TStringId& id, TElementType type);
};

class DLLExport TDoorInfo : public TDoorWindowInfo {
public:
    explicit TDoorInfo(const TStringId& id) : TDoorWindowInfo(id, EElementDoor) {}
};

class DLLExport TWindowInfo : public TDoorWindowInfo {
public:
    explicit TWindowInfo(const TStringId& id) : TDoorWindowInfo(id, EElementWindow) {}
};
