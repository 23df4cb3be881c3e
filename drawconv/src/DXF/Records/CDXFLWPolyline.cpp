/*
 * Builds a polyline in two stages: SplitVertices sorts the groups into a header and one list per
 * vertex, then the constructor reads the header fields and turns each list into a CDXFCoord. The
 * vertices come last because their constructor is given this polyline, whose common fields and
 * widths are set by then.
 */
#include "DXF/Records/CDXFLWPolyline.h"

#include "DXF/DXFNumbers.h"

namespace {

// The bit of a vertex code in the set of codes a vertex holds; 0 for other codes.
unsigned VertexCodeBit(int32_t code)
{
    switch (code) {
    case 10: return 1u;
    case 20: return 2u;
    case 30: return 4u;
    case 40: return 8u;
    case 41: return 16u;
    case 42: return 32u;
    default: return 0u;
    }
}

struct SplitGroups {
    std::vector<TDXFPair> header;
    std::vector<std::vector<TDXFPair>> vertices;
};

SplitGroups SplitVertices(TDXFGroups groups)
{
    SplitGroups split;
    std::vector<TDXFPair> current;
    unsigned held = 0;
    for (const TDXFPair& pair : groups) {
        const unsigned bit = VertexCodeBit(pair.code);
        if (bit == 0) {
            split.header.push_back(pair);
            continue;
        }
        // For the codes 10, 20, 42, 10, 20 the second 10 is already held, so {10, 20, 42} is
        // closed and a new vertex begins. A header code in between does not end a vertex.
        if ((held & bit) != 0) {
            split.vertices.push_back(std::move(current));
            current.clear();
            held = 0;
        }
        current.push_back(pair);
        held |= bit;
    }
    // No repeated code follows the last vertex to close it, so it is stored here.
    if (!current.empty())
        split.vertices.push_back(std::move(current));
    return split;
}

} // namespace

CDXFLWPolyline::CDXFLWPolyline(TDXFGroups groups)
{
    const SplitGroups split = SplitVertices(groups);
    ReadCommonGroups(*this, split.header);
    for (const TDXFPair& pair : split.header) {
        switch (pair.code) {
        case 39: thickness = DxfDouble(pair.value); break;
        case 40: startWidth = DxfDouble(pair.value); break;
        case 41: endWidth = DxfDouble(pair.value); break;
        case 43: constantWidth = DxfDouble(pair.value); break;
        case 70: flags = DxfInt(pair.value); break;
        default: break;
        }
    }
    if (!split.vertices.empty()) {
        for (const TDXFPair& pair : split.vertices.front()) {
            if (pair.code == 40)
                startWidth = DxfDouble(pair.value);
            else if (pair.code == 41)
                endWidth = DxfDouble(pair.value);
        }
    }
    vertices.reserve(split.vertices.size());
    for (const std::vector<TDXFPair>& vertex : split.vertices)
        vertices.emplace_back(vertex, *this);
}
