#pragma once
// The record of a column: its attributes (pens and the segments with their core
// structures and veneers), placement (relations only) and quantities (the whole
// column's core and veneer, per segment, per layer). The holders own the segment
// lists; the plain structures reach them through their links.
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

struct TColumnSegmentAttributes {
    enum ColumnType : int32_t { ERectangle = 0, ECircle = 1, EProfile = 2 };

    TStringId id;
    // The core.
    TStructureRef structure;
    int32_t column_type = ERectangle;
    TStringId ends_material;
    TStringId veneer_building_material;
};

struct TColumnAttributes {
    TStringId core_pen;
    TStringId veneer_line_pen;
    std::vector<TColumnSegmentAttributes>* segments_link = nullptr;
};

struct TColumnPlacement {
    TElementPlacement* placement_link = nullptr;
};

struct TColumnSegmentQuantity {
    TGrossNet core_volume;
    TGrossNet core_surface;
    TGrossNet core_top_surface;
    TGrossNet core_bottom_surface;
    TGrossNet veneer_volume;
    TGrossNet veneer_surface;
    TGrossNet veneer_top_surface;
    TGrossNet veneer_bottom_surface;
    double area = 0.0;
    TRange extent;
};

// The whole column's values, then its perimeter and the links.
struct TColumnQuantities : public TColumnSegmentQuantity {
    double perimeter = 0.0;
    std::vector<TColumnSegmentQuantity>* segments_link = nullptr;
    TCompositeQuantities* layers_link = nullptr;
};

class DLLExport TColumnAttributesHolder : public TColumnAttributes, public IJsonDeSerializable {
public:
    // The two pens always; "segments" even when empty. A segment writes its
    // "veneer_building_material" only when its core is basic, then even when empty.
    void ToJson(Json::Value& out) const override;
    // A present "segments" appends one segment per element; segments already
    // present stay.
    void FromJson(const Json::Value& in) override;
    // Appends a segment with every field empty or 0 and returns it.
    TColumnSegmentAttributes& AddSegment();

    std::vector<TColumnSegmentAttributes> segments;
};

class DLLExport TColumnPlacementHolder : public TColumnPlacement, public TElementPlacement {};

class DLLExport TColumnQuantitiesHolder : public TColumnQuantities, public TCompositeQuantities {
public:
    // "veneer" only where the veneer's gross volume is above 0; a segment's area
    // and extent are not written.
    void ToJson(Json::Value& out) const override;
    TColumnSegmentQuantity& AddSegment();

    std::vector<TColumnSegmentQuantity> segments;
};

class DLLExport TColumnInfo
    : public TElementInfoOf<TColumnAttributesHolder, TColumnPlacementHolder, TColumnQuantitiesHolder> {
public:
    explicit TColumnInfo(const TStringId& id);
};
