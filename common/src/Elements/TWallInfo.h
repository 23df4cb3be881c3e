#pragma once
// The record of a wall: its attributes (pens, lines, structure, wall type, whether
// it has doors and windows), placement (reference line, height, offsets, slants,
// thicknesses, relations) and quantities (volumes, surfaces, ranges, layers).
// The plain structures may be copied out and back whole; their links reach the
// holder's lists from a copy.
#include <cstdint>

#include "Elements/IJsonDeSerializable.h"
#include "Elements/TBool3.h"
#include "Elements/TCompositeQuantities.h"
#include "Elements/TElementInfo.h"
#include "Elements/TElementPlacement.h"
#include "Elements/TGrossNet.h"
#include "Elements/TRange.h"
#include "Elements/TStructureRef.h"
#include "Formats/TStringId.h"
#include "Library/DLLExport.h"

struct TWallAttributes {
    enum WallType : int32_t { ENormal = 0, EPoly = 1, ETrapezoid = 2 };

    TStringId contour_pen;
    TStringId contour_line;
    TStringId contour_pen_3d;
    TStringId below_view_line;
    TStructureRef structure;
    int32_t wall_type = ENormal;
    TBool3 has_doors = EBool3Unset;
    TBool3 has_windows = EBool3Unset;
};

struct TWallPlacement {
    TElementPlacement* placement_link = nullptr;
    // The reference line.
    double beg_x = 0.0;
    double beg_y = 0.0;
    double end_x = 0.0;
    double end_y = 0.0;
    double height = 0.0;
    double offset_from_outside = 0.0;
    double offset = 0.0;
    double bottom_offset = 0.0;
    double top_offset = 0.0;
    double slant_alpha = 0.0;
    double slant_beta = 0.0;
    double thickness = 0.0;
    // The thickness at the end.
    double thicknes_end = 0.0;
    bool mirrored = false;
};

struct TWallQuantities {
    TGrossNet volume;
    double perimeter = 0.0;
    double area = 0.0;
    TRange length;
    TRange height;
    TRange thickness;
    TGrossNet interior_surface;
    TGrossNet exterior_surface;
    double edge_surface = 0.0;
    // The smallest opening that the host side counts.
    double min_opening_size = 0.0;
    TCompositeQuantities* layers_link = nullptr;
};

class DLLExport TWallAttributesHolder : public TWallAttributes, public IJsonDeSerializable {
public:
    void ToJson(Json::Value& out) const override;
    // The four ids, the wall type and the structure; "has_doors" and "has_windows"
    // are not read.
    void FromJson(const Json::Value& in) override;
};

class DLLExport TWallPlacementHolder : public TWallPlacement, public TElementPlacement {
public:
    void ToJson(Json::Value& out) const override;
    // The reference line (corners of a present "ref_line" default to 0), the
    // heights, offsets, slants, thicknesses and "mirrored"; neither
    // "offset_from_outside" nor the relations.
    void FromJson(const Json::Value& in) override;
};

class DLLExport TWallQuantitiesHolder : public TWallQuantities, public TCompositeQuantities {
public:
    void ToJson(Json::Value& out) const override;
};

class DLLExport TWallInfo : public TElementInfoOf<TWallAttributesHolder, TWallPlacementHolder, TWallQuantitiesHolder> {
public:
    explicit TWallInfo(const TStringId& id);
};
