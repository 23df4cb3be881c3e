// A third reading of a DXF drawing for the reader's tests: dxflib reads the file
// and this adapter prints the model-space LINEs, ARCs, CIRCLEs and polylines it is
// given, one per line, numbers as "%.17g":
//   LINE x1 y1 z1 x2 y2 z2 | ARC cx cy cz r angle1 angle2 | CIRCLE cx cy cz r
//   POLY closed, then V x y bulge for each vertex
// Entities inside blocks are left out. dxflib is GPL: this program belongs to the
// test harness only and is never linked into the product.
#include <cstdio>
#include <string>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

namespace {

class Printer : public DL_CreationAdapter {
public:
    void addBlock(const DL_BlockData&) override { m_inBlock = true; }
    void endBlock() override { m_inBlock = false; }
    void addLine(const DL_LineData& d) override
    {
        if (!m_inBlock)
            std::printf("LINE %.17g %.17g %.17g %.17g %.17g %.17g\n", d.x1, d.y1, d.z1, d.x2, d.y2, d.z2);
    }
    void addArc(const DL_ArcData& d) override
    {
        if (!m_inBlock)
            std::printf("ARC %.17g %.17g %.17g %.17g %.17g %.17g\n", d.cx, d.cy, d.cz, d.radius, d.angle1, d.angle2);
    }
    void addCircle(const DL_CircleData& d) override
    {
        if (!m_inBlock)
            std::printf("CIRCLE %.17g %.17g %.17g %.17g\n", d.cx, d.cy, d.cz, d.radius);
    }
    void addPolyline(const DL_PolylineData& d) override
    {
        if (!m_inBlock)
            std::printf("POLY %d\n", d.flags & 1);
    }
    void addVertex(const DL_VertexData& d) override
    {
        if (!m_inBlock)
            std::printf("V %.17g %.17g %.17g\n", d.x, d.y, d.bulge);
    }

private:
    bool m_inBlock = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dxflib_dump <file.dxf>\n");
        return 2;
    }
    Printer printer;
    DL_Dxf dxf;
    return dxf.in(argv[1], &printer) ? 0 : 1;
}
