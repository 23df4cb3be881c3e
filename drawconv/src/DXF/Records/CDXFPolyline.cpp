/*
 * Builds a polyline from a run of entities; the head is read first because each vertex's
 * constructor is given this polyline.
 */
#include "DXF/Records/CDXFPolyline.h"

#include "DXF/DXFNumbers.h"

namespace {

constexpr int32_t kSplineFrameVertex = 16;

} // namespace

CDXFPolyline::CDXFPolyline(std::span<const TDXFObject> run)
{
    // An empty run has no front, and size() - 1 below would wrap round.
    if (run.empty())
        return;
    const TDXFGroups head = run.front();
    ReadCommonGroups(*this, head);
    for (const TDXFPair& pair : head) {
        switch (pair.code) {
        case 40: startWidth = DxfDouble(pair.value); break;
        case 41: endWidth = DxfDouble(pair.value); break;
        case 70: flags = DxfInt(pair.value); break;
        default: break;
        }
    }
    vertices.reserve(run.size() - 1);
    for (const TDXFObject& vertexGroups : run.subspan(1)) {
        CDXFCoord vertex(vertexGroups, *this);
        // The comparison is exact: flags of 17 keep the vertex.
        if (vertex.vertexFlags != kSplineFrameVertex)
            vertices.push_back(std::move(vertex));
    }
}
