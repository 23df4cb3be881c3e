#pragma once
// A terrain mesh as a host mesh polygon: its outline placed by a transformation
// with the project offset taken off, written as one closed contour (the closing
// point repeats the first with vertex id 1), a height per point, and its inner
// points as level lines of one point each. Regularised pieces take their
// heights from here: by the id of the outline vertex each point came from, else
// from the outline vertex nearest in plan.
#include <vector>

#include "Api/Geometry.h"
#include "Drawing/TACBoundingBox.h"
#include "Elements/Point3DKX.h"
#include "GS/GSTypes.h"

struct API_ElementMemo;
struct TACTransformation;
class GeoMesh;

class MeshPolygon {
public:
    MeshPolygon(const GeoMesh& mesh, const TACTransformation& transformation, const Point3DKX& projectOffset);

    // True when every outline and inner point of the mesh is a finite number.
    static bool IsFinite(const GeoMesh& mesh);

    Int32 OutlineCount() const { return static_cast<Int32>(m_outline.size()); }
    // The polygon into the memo: coordinates, contour ends, vertex ids and heights,
    // each n + 2 entries (entry 0 unused); APIERR_MEMFULL when a handle cannot be made.
    GSErrCode FillPolygon(API_ElementMemo& memo) const;
    // The level lines into the memo; none leaves its handles empty. APIERR_MEMFULL.
    GSErrCode FillLevelLines(API_ElementMemo& memo) const;
    // The height of a point whose ancestor is the vertex of that id; a point
    // without a known ancestor takes the nearest outline vertex's (the first on ties).
    double HeightOf(Int32 ancestor, const Host::Coord& point) const;
    // The box of the placed outline with its heights.
    TACBoundingBox OutlineBox() const;

private:
    std::vector<Host::Coord3> m_outline;
    std::vector<Host::Coord3> m_levelPoints;
};
