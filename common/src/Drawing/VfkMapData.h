#pragma once
// A cadastral map read from a land-register exchange file: map points, parcel
// and BPEJ (soil-quality) boundaries, parcels with their texts and arrows,
// buildings with outlines and types, other map texts, inner drawings and the
// bounds of all points. Positions are map coordinates (x = -Y, y = -X of the
// file). A map is filled by one parse, completed by Finish and then only read.
//
// Boundary and outline indices stay valid because the lists only grow during a
// parse. Records point back to the map that owns them: a map is neither copied
// nor moved.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Library/DLLExport.h"

class VfkMapData;

// Connection codes of a polyline vertex.
namespace VfkCode {
constexpr int32_t Straight = 3;
constexpr int32_t StraightOther = 4;
constexpr int32_t NotDrawn = 11;
constexpr int32_t CircleThroughThree = 15;
constexpr int32_t ArcVertex = 16;
constexpr int32_t Unknown = 17;
constexpr int32_t CircleWithRadius = 152;
} // namespace VfkCode

// One vertex of a polyline; point -1 stands for a vertex that never arrived.
struct VfkSegment {
    int32_t point = -1;
    int32_t code = VfkCode::Unknown;
    double radius = 0.0; // only for CircleWithRadius
};

using VfkSegments = std::vector<VfkSegment>;

struct VfkPoint {
    double x = 0.0;
    double y = 0.0;
};

// A text or symbol placement; the angle is in degrees.
struct VfkText {
    float angle = 0.0f;
    int32_t referencePoint = 1;
    std::string text;
    double x = 0.0;
    double y = 0.0;
    float size = 1.0f;
    int32_t typeCode = 0;
};

// The pointer of a parcel label.
struct VfkArrow {
    float angle = 0.0f;
    double x = 0.0;
    double y = 0.0;
};

// A boundary between two parcels (type code from the file) or two BPEJ areas
// (type code 0).
struct VfkBoundary {
    VfkSegments segments;
    const VfkMapData* owner = nullptr;
    std::string firstId;
    std::string secondId;
    int32_t typeCode = 0;
};

struct VfkOutline {
    VfkSegments segments;
};

struct VfkInnerLine {
    VfkSegments segments;
    const VfkMapData* owner = nullptr;
    int32_t typeCode = 0;
};

// Points collected from a record's ordered polylines, with one segment per point.
struct VfkCollected {
    std::vector<VfkPoint> points;
    VfkSegments segments;
    void Clear()
    {
        points.clear();
        segments.clear();
    }
};

struct DLLExport VfkParcel {
    std::string id;
    VfkText number;
    std::vector<VfkText> partNumbers;
    VfkText landType;
    std::vector<VfkArrow> arrows; // empty until the first arrow
    bool severalRings = false;
    std::vector<int32_t> boundaries; // into the map's parcel boundaries
    const VfkMapData* owner = nullptr;

    void AddArrow(double x, double y, float angle) { arrows.push_back(VfkArrow {angle, x, y}); }
    void SortBoundaries();
    void CollectPoints(VfkCollected& out) const;
};

struct DLLExport VfkBuilding {
    std::string id;
    VfkText numberLabel; // text: the house number; position: the definition point
    VfkText symbol;
    std::vector<int32_t> outlines; // into the map's building outlines
    bool severalRings = false;
    int32_t typeCode = 0;
    const VfkMapData* owner = nullptr;

    void SortBoundaries();
    void CollectPoints(VfkCollected& out) const;
};

struct DLLExport VfkBpej {
    std::string code;
    std::vector<VfkText> labels;
    std::vector<int32_t> boundaries; // into the map's BPEJ boundaries
    const VfkMapData* owner = nullptr;

    // The boundaries' segment lists in stored order.
    std::vector<const VfkSegments*> CollectBoundaries() const;
};

struct VfkBuildingType {
    int32_t code = 0;
    std::string name;
    std::string abbreviation;
};

struct VfkBounds {
    double minX;
    double minY;
    double maxX;
    double maxY;
    bool IsEmpty() const { return minX > maxX; }
};

class DLLExport VfkMapData {
public:
    VfkMapData();
    VfkMapData(const VfkMapData&) = delete;
    VfkMapData& operator=(const VfkMapData&) = delete;

    // Empties parcels, buildings, points, parcel boundaries, outlines and other
    // texts, resets the bounds and makes room for 2 parcel boundaries per 1000
    // bytes of the file. BPEJ data, building types and inner lines stay.
    void Clear(size_t fileLength);

    int32_t AddPoint(double x, double y);
    int32_t AddParcelBoundary(
        const VfkSegments& segments, const std::string& firstId, const std::string& secondId, int32_t typeCode);
    void RegisterParcelBoundary(const std::string& parcelId, int32_t index);
    int32_t AddBpejBoundary(const VfkSegments& segments, const std::string& firstCode, const std::string& secondCode);
    void RegisterBpejBoundary(const std::string& code, int32_t index);
    int32_t AddOutline(const VfkSegments& segments);
    void AddInnerLine(const VfkSegments& segments, int32_t typeCode);
    void AddOtherText(const VfkText& text) { m_otherTexts.push_back(text); }
    void AddBuildingType(int32_t code, const std::string& name, const std::string& abbreviation);

    VfkParcel* FindParcel(const std::string& id);
    VfkBpej* FindBpej(const std::string& code);
    VfkBuilding& FindOrAddBuilding(const std::string& id);

    // The end of a parse: removes placeholder vertices (one warning line each on
    // the standard output), orders the boundaries of parcels and buildings, adds
    // the default building types when the file gave none, and sets the bounds.
    void Finish();

    // Orders `list` (indices into `lines`) into chains that join end to end; true
    // when more than one chain was needed. The first match in list order wins.
    bool OrderBoundaries(std::vector<int32_t>& list, const std::vector<VfkBoundary>& lines) const;
    bool OrderBoundaries(std::vector<int32_t>& list, const std::vector<VfkOutline>& lines) const;

    const std::map<std::string, VfkParcel>& Parcels() const { return m_parcels; }
    const std::map<std::string, VfkBpej>& BpejAreas() const { return m_bpej; }
    const std::map<std::string, VfkBuilding>& Buildings() const { return m_buildings; }
    const std::map<int32_t, VfkBuildingType>& BuildingTypes() const { return m_buildingTypes; }
    const std::vector<VfkPoint>& Points() const { return m_points; }
    const std::vector<VfkBoundary>& ParcelBoundaries() const { return m_parcelBoundaries; }
    const std::vector<VfkBoundary>& BpejBoundaries() const { return m_bpejBoundaries; }
    const std::vector<VfkOutline>& Outlines() const { return m_outlines; }
    const std::vector<VfkText>& OtherTexts() const { return m_otherTexts; }
    const std::vector<VfkInnerLine>& InnerLines() const { return m_innerLines; }
    const VfkBounds& Bounds() const { return m_bounds; }
    // Whether the map holds anything the map writer draws: parcels, parcel
    // boundaries, BPEJ areas, buildings, other texts or inner lines.
    bool HasDrawing() const;

private:
    void RemovePlaceholders();
    void AddDefaultBuildingTypes();
    void ComputeBounds();
    static VfkBounds EmptyBounds();

    std::map<std::string, VfkParcel> m_parcels;
    std::map<std::string, VfkBpej> m_bpej;
    std::map<std::string, VfkBuilding> m_buildings;
    std::map<int32_t, VfkBuildingType> m_buildingTypes;
    std::vector<VfkPoint> m_points;
    std::vector<VfkBoundary> m_parcelBoundaries;
    std::vector<VfkBoundary> m_bpejBoundaries;
    std::vector<VfkOutline> m_outlines;
    std::vector<VfkText> m_otherTexts;
    std::vector<VfkInnerLine> m_innerLines;
    VfkBounds m_bounds;
};
