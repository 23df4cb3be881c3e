#pragma once
// The record of a zone: its attributes (pens, names, category, levels, heights,
// fills, stamp), placement (position, reference position, related elements, wall
// and beam parts, niches) and quantities (areas, perimeters, corners, doors, walls,
// windows, volume). Every field starts at zero, empty or false.
#include <cstdint>
#include <map>
#include <vector>

#include <json/value.h>

#include "Elements/IJsonDeSerializable.h"
#include "Elements/IJsonSerializable.h"
#include "Elements/TElementInfo.h"
#include "Elements/TElementType.h"
#include "Formats/TLongStringId.h"
#include "Formats/TStringId.h"
#include "Library/DLLExport.h"

struct TZoneAttributes {
    TStringId pen;
    TLongStringId name;
    TStringId room_nr;
    TStringId zone_category;
    double room_base_level = 0.0;
    double room_height = 0.0;
    double room_top_offset = 0.0;
    double room_floor_thickness = 0.0;
    double reduce_percent = 0.0;
    TStringId material;
    TStringId floor_pen;
    TStringId floor_bg_pen;
    TStringId floor_fill;
    TStringId floor_contour_pen;
    TStringId floor_contour_line;
    TStringId stamp;
    bool is_manual = false;
};

struct TZoneWallPart {
    TStringId guid;
    int32_t edge = 0;
    double a = 0.0;
    double b = 0.0;
};

struct TZoneBeamPart {
    TStringId guid;
    double a = 0.0;
    double b = 0.0;
};

struct TZoneNiche {
    double height = 0.0;
    // Held unchanged.
    Json::Value polygons;
};

// Copies (construction and assignment) copy every field, self_link included: a copy
// still reaches the lists of the structure it was copied from, as the links of the
// other kinds' structures do, and the flat exported interface relies on that.
struct TZonePlacement {
    TZonePlacement() : self_link(this) {}

    TZonePlacement* self_link;
    double pos_x = 0.0;
    double pos_y = 0.0;
    double refPos_x = 0.0;
    double refPos_y = 0.0;
    std::vector<TZoneWallPart> wall_parts;
    std::vector<TZoneBeamPart> beam_parts;
    std::vector<TZoneNiche> niches;
    // The related elements by kind.
    std::map<TElementType, std::vector<TStringId>> related;
};

struct TZoneQuantities {
    double gross_area = 0.0;
    double gross_perimeter = 0.0;
    double holes_perimeter = 0.0;
    double walls_perimeter = 0.0;
    int32_t total_corners = 0;
    int32_t concave_corners = 0;
    double walls_surface = 0.0;
    double doors_width = 0.0;
    double doors_surface = 0.0;
    double windows_width = 0.0;
    double windows_surface = 0.0;
    double net_area = 0.0;
    double net_perimeter = 0.0;
    double volume = 0.0;
    double calculated_area = 0.0;
};

class DLLExport TZoneAttributesHolder : public TZoneAttributes, public IJsonDeSerializable {
public:
    // Every member, always.
    void ToJson(Json::Value& out) const override;
    // Every member but "is_manual".
    void FromJson(const Json::Value& in) override;
};

class DLLExport TZonePlacementHolder : public TZonePlacement, public IJsonDeSerializable {
public:
    // "pos", "refPos", one array of ids per related kind (named by the kind's plural
    // JSON name), then "beam_parts", "wall_parts" and "niches" when not empty.
    void ToJson(Json::Value& out) const override;
    // The two positions only.
    void FromJson(const Json::Value& in) override;
};

class DLLExport TZoneQuantitiesHolder : public TZoneQuantities, public IJsonSerializable {
public:
    void ToJson(Json::Value& out) const override;
};

class DLLExport TZoneInfo : public TElementInfoOf<TZoneAttributesHolder, TZonePlacementHolder, TZoneQuantitiesHolder> {
public:
    explicit TZoneInfo(const TStringId& id) : TElementInfoOf(id, EElementZone) {}
};
