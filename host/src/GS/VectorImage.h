#pragma once
// The host's vector image: an ordered list of line, arc, hotspot and spline
// records and profile hatches, as a profile attribute keeps its cross-section. Export writes it into a handle
// and Import reads such bytes back; two images are equal when their records are.
//
// Every list keeps its own size. A hatch stores the counts its caller gave (its
// contour and coordinate counts) beside its lists, and nothing is ever read past a
// list's end whatever a count says: a path whose loops lack closing segments
// hands over fewer contour ends than contours, which the image keeps as given.
// Bad input (negative counts, a profile block too short for its edges, damaged
// export bytes) throws VectorImageException, the host libraries' error.
#include <stdexcept>
#include <string>
#include <vector>

#include "Api/ApiGuid.h"
#include "Api/Geometry.h"
#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"

class KXHostLibsExport VectorImageException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A pen with the flag that says whether it overrides the one of its attribute.
struct ExtendedPen {
    Int16 index = 0;
    bool overridden = false;
    bool operator==(const ExtendedPen& other) const = default;
};

// A line record of a vector image.
struct Sy_LinType {
    static constexpr UInt8 LineRecord = 3;

    Int32 recordLength = 64;
    UInt8 recordType = LineRecord;
    UInt8 drawIndex = 0;
    Int16 lineType = 1;
    Int32 inIndex = 0;
    Host::Coord begin;
    Host::Coord end;
    Int16 determination = 0;
    Int16 profileSpecification = 0;
    UInt8 renovation2D = 0;
    UInt8 specification3D = 0;
    ExtendedPen pen;
    Int16 layer = 0; // the drawing layer (fragment) the line is on
    bool operator==(const Sy_LinType& other) const = default;
};

// An arc record of a vector image: centre, radius and its two end points.
struct Sy_ArcType {
    Int16 layer = 0;
    ExtendedPen pen;
    Host::Coord origin;
    Host::Coord begin;
    Host::Coord end;
    double radius = 0.0;
    bool operator==(const Sy_ArcType& other) const = default;
};

// A hotspot record of a vector image.
struct Sy_HotType {
    Host::Coord position;
    UInt32 id = 0;
    bool operator==(const Sy_HotType& other) const = default;
};

// One control point of a spline with the lengths and angle of its tangents.
struct SplineControlPoint {
    Host::Coord position;
    double previousLength = 0.0;
    double nextLength = 0.0;
    double angle = 0.0;
    bool operator==(const SplineControlPoint& other) const = default;
};

// A spline record of a vector image.
struct Sy_SplineType {
    std::vector<SplineControlPoint> points;
    bool operator==(const Sy_SplineType& other) const = default;
};

// One item of an image in its order: its kind and its place in the kind's list.
struct VectorImageItem {
    enum Kind : UInt8 { Line = 'L', Hatch = 'H', Arc = 'A', Hotspot = 'P', Spline = 'S' };
    Kind kind = Line;
    std::size_t index = 0;
};

// The head of a profile hatch's profile block (80 bytes); ProfileEdgeData
// entries follow it, one per coordinate of the hatch.
struct KXHostLibsExport ProfileItem {
    ProfileItem() = default;
    ProfileItem(Int16 cutPen, Int16 cutLineType, Int32 flags);

    Int32 version = 1;
    Int16 cutPen = 1;
    Int16 cutLineType = 1;
    Int32 flags = 0;
    char reserved[68] = {};
    bool operator==(const ProfileItem& other) const;
};
static_assert(sizeof(ProfileItem) == 80, "a profile item is 80 bytes");

// What one edge of a profile hatch shows (12 bytes).
struct ProfileEdgeData {
    void SetPen(Int16 value) { pen = value; }
    void SetLineType(Int16 value) { lineType = value; }
    void SetMaterial(Int16 value) { material = value; }
    void SetFlags(UInt16 value) { flags = value; }

    Int16 pen = 0;
    Int16 lineType = 0;
    Int16 material = 0;
    UInt16 flags = 0;
    Int32 reserved = 0;
    bool operator==(const ProfileEdgeData& other) const = default;
};
static_assert(sizeof(ProfileEdgeData) == 12, "a profile edge is 12 bytes");

struct HatchTransformation {
    double matrix[4] = {1.0, 0.0, 0.0, 1.0};
    Host::Coord offset;
    bool global = false;
    bool operator==(const HatchTransformation& other) const = default;
};

struct PlaneEquation {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
    bool operator==(const PlaneEquation& other) const = default;
};

// A profile hatch as AddHatchWhole receives it.
struct ProfileHatch {
    bool contourVisible = true;
    ExtendedPen contourPen;
    Int16 contourLineType = 1;
    Int16 buildingMaterial = 0;
    Int16 fill = 0;
    ExtendedPen fillForegroundPen;
    ExtendedPen fillBackgroundPen;
    Int16 hatchFlags = 0;
    Int16 hatchKind = 0;
    API_Guid guid;
    HatchTransformation transformation;
    Int32 contourCount = 0;
    std::vector<UInt32> contourEnds;
    std::vector<Host::Coord> coordinates;
    std::vector<double> arcs;
    Int32 coordinateCount = 0;
    PlaneEquation plane;
    Int32 displayOrder = 0;
    Int32 drawIndex = 0;
    ProfileItem profile;
    std::vector<ProfileEdgeData> edges;
    Int32 reserved1 = 0;
    Int32 reserved2 = 0;
    bool operator==(const ProfileHatch& other) const = default;
};

class KXHostLibsExport VectorImage {
public:
    void AddLineRec(const Sy_LinType& line);
    void AddArcRec(const Sy_ArcType& arc);
    void AddHotspotRec(const Sy_HotType& hotspot);
    void AddSplineRec(const Sy_SplineType& spline);
    // The lists are copied with their own sizes; the counts are kept as values.
    // The profile block must hold a ProfileItem and one ProfileEdgeData per
    // coordinate (the coordinates' own list, not the count).
    void AddHatchWhole(bool contourVisible, const ExtendedPen& contourPen, Int16 contourLineType, Int16 buildingMaterial,
        Int16 fill, const ExtendedPen& fillForegroundPen, const ExtendedPen& fillBackgroundPen, Int16 hatchFlags,
        Int16 hatchKind, const API_Guid& guid, const HatchTransformation& transformation, Int32 contourCount,
        const std::vector<UInt32>& contourEnds, const std::vector<Host::Coord>& coordinates,
        const std::vector<double>* arcs, Int32 coordinateCount, const PlaneEquation& plane, Int32 displayOrder,
        Int32 drawIndex, GSConstHandle profile, Int32 reserved1, Int32 reserved2);

    // A new handle with the image's bytes (null when memory is exhausted).
    GSHandle Export() const;
    // Replaces the image by the one the bytes hold.
    void Import(GSConstHandle handle);

    const std::vector<Sy_LinType>& Lines() const { return m_lines; }
    const std::vector<ProfileHatch>& Hatches() const { return m_hatches; }
    const std::vector<Sy_ArcType>& Arcs() const { return m_arcs; }
    const std::vector<Sy_HotType>& Hotspots() const { return m_hotspots; }
    const std::vector<Sy_SplineType>& Splines() const { return m_splines; }
    // Every record in the order it was added.
    std::vector<VectorImageItem> Items() const;
    bool IsEmpty() const { return m_order.empty(); }
    bool operator==(const VectorImage& other) const;

private:
    std::vector<Sy_LinType> m_lines;
    std::vector<ProfileHatch> m_hatches;
    std::vector<Sy_ArcType> m_arcs;
    std::vector<Sy_HotType> m_hotspots;
    std::vector<Sy_SplineType> m_splines;
    // Record order: the kind of each record.
    std::vector<VectorImageItem::Kind> m_order;
};
