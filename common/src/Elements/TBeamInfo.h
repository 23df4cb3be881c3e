#pragma once
// The record of a beam: its attributes (pens, lines and the segments with their
// structures and building materials), placement (relations only) and quantities
// (the whole beam's, per segment, per layer). The holders own the segment lists;
// the plain structures reach them through their links.
#include <cstdint>
#include <vector>

#include "Elements/IJsonDeSerializable.h"
#include "Elements/TCompositeQuantities.h"
#include "Elements/TElementInfo.h"
#include "Elements/TElementPlacement.h"
#include "Elements/TGrossNet.h"
#include "Elements/TRange.h"
#include "Elements/TStructureRef.h"
#include "Formats/TStringId.h"
#include "Library/DLLExport.h"

struct TBeamSegmentAttributes {
    enum BeamType : int32_t { ERectangle = 0, ECircle = 1, EProfile = 2 };

    TStringId id;
    TStructureRef structure;
    int32_t beam_type = ERectangle;
    TStringId left_building_material;
    TStringId right_building_material;
    TStringId top_building_material;
    TStringId bottom_building_material;
    TStringId ends_building_material;
};

struct TBeamAttributes {
    TStringId pen;
    TStringId line;
    TStringId ref_pen;
    TStringId ref_line;
    std::vector<TBeamSegmentAttributes>* segments_link = nullptr;
};

struct TBeamPlacement {
    TElementPlacement* placement_link = nullptr;
};

struct TBeamSegmentQuantity {
    TGrossNet volume;
    TRange length;
    double top_surface = 0.0;
    double bottom_surface = 0.0;
    double left_surface = 0.0;
    double right_surface = 0.0;
    double ends_surface = 0.0;
};

// The whole beam's values, then the links.
struct TBeamQuantities : public TBeamSegmentQuantity {
    std::vector<TBeamSegmentQuantity>* segments_link = nullptr;
    TCompositeQuantities* layers_link = nullptr;
};

class DLLExport TBeamAttributesHolder : public TBeamAttributes, public IJsonDeSerializable {
public:
    // "segments" is written even when empty.
    void ToJson(Json::Value& out) const override;
    // A present "segments" appends one segment per element; segments already
    // present stay.
    void FromJson(const Json::Value& in) override;
    // Appends a segment with every field empty or 0 and returns it.
    TBeamSegmentAttributes& AddSegment();

    std::vector<TBeamSegmentAttributes> segments;
};

class DLLExport TBeamPlacementHolder : public TBeamPlacement, public TElementPlacement {};

class DLLExport TBeamQuantitiesHolder : public TBeamQuantities, public TCompositeQuantities {
public:
    // The whole beam as a segment, then "segments" (even when empty) and "layers".
    void ToJson(Json::Value& out) const override;
    TBeamSegmentQuantity& AddSegment();

    std::vector<TBeamSegmentQuantity> segments;
};

class DLLExport TBeamInfo : public TElementInfoOf<TBeamAttributesHolder, TBeamPlacementHolder, TBeamQuantitiesHolder> {
public:
    explicit TBeamInfo(const TStringId& id);
};
