"""The DXF reading benchmark's drawings, written with ezdxf, and ezdxf as a reader of them.

    dxf_drawings.py write <kind> <count> <path>    writes the drawing (fixed seed)
    dxf_drawings.py read <path>                    reads it, walks the model space,
                                                   prints the seconds that took
                                                   ("read-seconds <s>") and, last,
                                                   the number of entities
    dxf_drawings.py expand <path>                  reads it and expands its INSERTs:
                                                   every INSERT of the model space and,
                                                   through its block, every nested one
                                                   gets its placement (ezdxf's matrix44
                                                   after its parent's); the block's
                                                   entities are not copied, as our reader
                                                   does not copy them per use; prints the
                                                   seconds of the read and the expansion
                                                   ("read-seconds <s>") and, last, the
                                                   number of uses

Kinds:
    lines       <count> LINEs, DXF R12
    polylines   <count> closed LWPOLYLINEs of 8 vertices with bulges, R2000
    hatches     <count> HATCHes, each an outer polyline path with bulges and two
                islands, one of lines and one of lines and arcs, R2000
    blocks      <count> INSERTs of a block three levels deep (10 INSERTs per level,
                10 LINEs per leaf), R2000
"""
import math
import random
import sys
import time

import ezdxf

SEED = 20261213


def coordinate(rng):
    return rng.uniform(-100000.0, 100000.0)


def point(rng):
    return (coordinate(rng), coordinate(rng))


def write_lines(msp, rng, count):
    for _ in range(count):
        msp.add_line(point(rng), point(rng))


def ring(rng, centre, radius, vertices):
    """Vertices of a star-free ring around `centre`, in counter-clockwise order."""
    step = 2 * math.pi / vertices
    return [(centre[0] + radius * rng.uniform(0.8, 1.0) * math.cos(i * step),
             centre[1] + radius * rng.uniform(0.8, 1.0) * math.sin(i * step)) for i in range(vertices)]


def write_polylines(msp, rng, count):
    for _ in range(count):
        vertices = [(x, y, rng.uniform(-0.5, 0.5)) for x, y in ring(rng, point(rng), rng.uniform(1, 500), 8)]
        msp.add_lwpolyline(vertices, format="xyb", close=True)


def write_hatches(msp, rng, count):
    for i in range(count):
        hatch = msp.add_hatch(color=rng.randint(1, 7))
        if i % 2 == 0:
            hatch.set_pattern_fill("ANSI31", scale=rng.uniform(0.5, 2.0))
        cx, cy = point(rng)
        outer = [(x, y, rng.uniform(-0.3, 0.3)) for x, y in ring(rng, (cx, cy), 100.0, 12)]
        hatch.paths.add_polyline_path(outer, is_closed=True, flags=1)
        # An island of four lines, left of the centre.
        square = hatch.paths.add_edge_path(flags=16)
        corners = [(cx - 60, cy - 20), (cx - 20, cy - 20), (cx - 20, cy + 20), (cx - 60, cy + 20)]
        for a, b in zip(corners, corners[1:] + corners[:1]):
            square.add_line(a, b)
        # An island of a line and an arc (a half disc), right of the centre.
        half = hatch.paths.add_edge_path(flags=16)
        radius = rng.uniform(10, 30)
        half.add_line((cx + 40 + radius, cy), (cx + 40 - radius, cy))
        half.add_arc((cx + 40, cy), radius, 180.0, 360.0)


def write_blocks(doc, msp, rng, count):
    leaf = doc.blocks.new("LEAF")
    for _ in range(10):
        leaf.add_line((rng.uniform(0, 10), rng.uniform(0, 10)), (rng.uniform(0, 10), rng.uniform(0, 10)))
    below = leaf
    for name in ("MIDDLE", "TOP"):
        block = doc.blocks.new(name)
        for _ in range(10):
            block.add_blockref(below.name, (rng.uniform(0, 100), rng.uniform(0, 100)),
                               dxfattribs={"rotation": rng.uniform(0, 360)})
        below = block
    for _ in range(count):
        msp.add_blockref(below.name, point(rng), dxfattribs={"rotation": rng.uniform(0, 360)})


def write(kind, count, path):
    rng = random.Random(SEED)
    doc = ezdxf.new("R12" if kind == "lines" else "R2000")
    msp = doc.modelspace()
    if kind == "lines":
        write_lines(msp, rng, count)
    elif kind == "polylines":
        write_polylines(msp, rng, count)
    elif kind == "hatches":
        write_hatches(msp, rng, count)
    elif kind == "blocks":
        write_blocks(doc, msp, rng, count)
    else:
        raise SystemExit("unknown kind: " + kind)
    doc.saveas(path)


def read(path):
    start = time.perf_counter()
    doc = ezdxf.readfile(path)
    count = sum(1 for _ in doc.modelspace())
    print("read-seconds %.6f" % (time.perf_counter() - start))
    print(count)


def expand_inserts(doc, entities, parent, depth):
    """The uses that the INSERTs among `entities` make, nested ones included."""
    uses = 0
    for entity in entities:
        if entity.dxftype() != "INSERT" or depth >= 32:
            continue
        block = doc.blocks.get(entity.dxf.name)
        if block is None:
            continue
        matrix = entity.matrix44()
        if parent is not None:
            matrix = matrix * parent
        uses += 1 + expand_inserts(doc, block, matrix, depth + 1)
    return uses


def expand(path):
    start = time.perf_counter()
    doc = ezdxf.readfile(path)
    uses = expand_inserts(doc, doc.modelspace(), None, 0)
    print("read-seconds %.6f" % (time.perf_counter() - start))
    print(uses)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "write":
        write(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    elif len(sys.argv) == 3 and sys.argv[1] == "read":
        read(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "expand":
        expand(sys.argv[2])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
