// dxflib as a reader of the DXF reading benchmark's drawings: an adapter that keeps
// everything it is given (layers, blocks, entities, vertices, hatch loops and
// edges) until the file has been read, then prints the seconds the read took
// ("read-seconds <s>", from opening the file to its last entity kept) and, last,
// the number of entities.
// dxflib is GPL: this program belongs to the benchmark harness only and is never
// linked into the product.
//   dxflib_keeper <file.dxf>
#include <chrono>
#include <cstdio>
#include <vector>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

namespace {

class Keeper : public DL_CreationAdapter {
public:
    void addLayer(const DL_LayerData& d) override { layers.push_back(d); }
    void addBlock(const DL_BlockData& d) override { blocks.push_back(d); }
    void addLine(const DL_LineData& d) override { lines.push_back(d); }
    void addArc(const DL_ArcData& d) override { arcs.push_back(d); }
    void addCircle(const DL_CircleData& d) override { circles.push_back(d); }
    void addPolyline(const DL_PolylineData& d) override { polylines.push_back(d); }
    void addVertex(const DL_VertexData& d) override { vertices.push_back(d); }
    void addSpline(const DL_SplineData& d) override { splines.push_back(d); }
    void addControlPoint(const DL_ControlPointData& d) override { controlPoints.push_back(d); }
    void addKnot(const DL_KnotData& d) override { knots.push_back(d); }
    void addInsert(const DL_InsertData& d) override { inserts.push_back(d); }
    void addText(const DL_TextData& d) override { texts.push_back(d); }
    void addMText(const DL_MTextData& d) override { mtexts.push_back(d); }
    void addHatch(const DL_HatchData& d) override { hatches.push_back(d); }
    void addHatchLoop(const DL_HatchLoopData& d) override { hatchLoops.push_back(d); }
    void addHatchEdge(const DL_HatchEdgeData& d) override { hatchEdges.push_back(d); }

    size_t Entities() const
    {
        return lines.size() + arcs.size() + circles.size() + polylines.size() + splines.size() + inserts.size()
            + texts.size() + mtexts.size() + hatches.size();
    }

    std::vector<DL_LayerData> layers;
    std::vector<DL_BlockData> blocks;
    std::vector<DL_LineData> lines;
    std::vector<DL_ArcData> arcs;
    std::vector<DL_CircleData> circles;
    std::vector<DL_PolylineData> polylines;
    std::vector<DL_VertexData> vertices;
    std::vector<DL_SplineData> splines;
    std::vector<DL_ControlPointData> controlPoints;
    std::vector<DL_KnotData> knots;
    std::vector<DL_InsertData> inserts;
    std::vector<DL_TextData> texts;
    std::vector<DL_MTextData> mtexts;
    std::vector<DL_HatchData> hatches;
    std::vector<DL_HatchLoopData> hatchLoops;
    std::vector<DL_HatchEdgeData> hatchEdges;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dxflib_keeper <file.dxf>\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    Keeper keeper;
    DL_Dxf dxf;
    if (!dxf.in(argv[1], &keeper))
        return 1;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("read-seconds %.6f\n%zu\n", seconds.count(), keeper.Entities());
    return 0;
}
