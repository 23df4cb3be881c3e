"""Writes, with ezdxf, the drawings whose document geometry is compared with GDAL and ezdxf.

    dxf_geometry.py <folder>

From a fixed seed, in R2000:
- polylines.dxf: LWPOLYLINEs and 2D POLYLINEs, open and closed, with bulges of
  both signs, under and over a half circle; polylines.json holds ezdxf's arc of
  each bulged segment (centre x, y, radius, counter-clockwise sweep in radians;
  null for a straight one), a polyline's segments in order, the closing one last;
- hatches.dxf: HATCHes whose boundaries are polyline paths with and without bulges,
  edge paths of lines and counter-clockwise or clockwise arcs, and islands;
- blocks.dxf: blocks of LINEs inserted three levels deep, rotated, scaled (also
  unevenly and mirrored), with base points, and LINEs of the model space;
- dimensions.dxf: linear DIMENSIONs at several rotations, aligned, angular and
  radial ones; dimensions.json holds ezdxf's reading of each: [type, rotation,
  definition point, its points 2 to 3, text point, its points 4 and 5 (null when
  absent)], points as [x, y].
"""
import json
import math
import os
import random
import sys

import ezdxf
from ezdxf.math import bulge_to_arc


def coordinate(rng, limit=1000.0):
    return round(rng.uniform(-limit, limit), 6)


def polylines(rng):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    bulges = [0.0, 0.0, 0.5, -0.5, 1.0, -1.0, 0.25, -2.5, 3.0]
    for i in range(24):
        points = [(coordinate(rng), coordinate(rng), rng.choice(bulges)) for _ in range(rng.randint(2, 8))]
        closed = i % 2 == 0
        if i % 3 == 2:
            msp.add_polyline2d(points, format="xyb", close=closed)
        else:
            msp.add_lwpolyline(points, format="xyb", close=closed)
    return doc


def rounded_rectangle(path, x0, y0, x1, y1, r, ccw):
    """A rectangle with rounded corners as line and arc edges, walked counter-clockwise
    or clockwise."""
    corners = [((x1 - r, y0 + r), 270), ((x1 - r, y1 - r), 0), ((x0 + r, y1 - r), 90), ((x0 + r, y0 + r), 180)]
    if ccw:
        for k, (centre, start) in enumerate(corners):
            previous_centre, previous_start = corners[k - 1]
            begin = arc_point(previous_centre, r, previous_start + 90)
            path.add_line(begin, arc_point(centre, r, start))
            path.add_arc(centre, r, start, start + 90, ccw=True)
        return
    for k in range(len(corners) - 1, -1, -1):
        centre, start = corners[k]
        next_centre, next_start = corners[(k + 1) % len(corners)]
        path.add_line(arc_point(next_centre, r, next_start), arc_point(centre, r, start + 90))
        # ezdxf takes the arc's angles counter-clockwise and writes them mirrored.
        path.add_arc(centre, r, start, start + 90, ccw=False)


def arc_point(centre, r, degrees):
    a = math.radians(degrees)
    return (centre[0] + r * math.cos(a), centre[1] + r * math.sin(a))


def hatches(rng):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for i in range(12):
        x0, y0 = coordinate(rng), coordinate(rng)
        w, h = rng.uniform(50, 200), rng.uniform(50, 200)
        x1, y1 = x0 + w, y0 + h
        hatch = msp.add_hatch(color=rng.randint(1, 255))
        kind = i % 4
        if kind == 0:
            # A polyline path with a bulged side and an island of two half circles.
            hatch.paths.add_polyline_path([(x0, y0, 0), (x1, y0, 0), (x1, y1, 0.3), (x0, y1, 0)], is_closed=True)
            cx, cy, r = x0 + w / 2, y0 + h / 2, min(w, h) / 5
            hatch.paths.add_polyline_path([(cx - r, cy, 1.0), (cx + r, cy, 1.0)], is_closed=True, flags=16)
        elif kind == 1:
            hatch.paths.add_polyline_path([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], is_closed=True)
        elif kind == 2:
            rounded_rectangle(hatch.paths.add_edge_path(), x0, y0, x1, y1, min(w, h) / 4, ccw=True)
        else:
            rounded_rectangle(hatch.paths.add_edge_path(), x0, y0, x1, y1, min(w, h) / 4, ccw=False)
            inner = hatch.paths.add_edge_path(flags=16)
            m = min(w, h) / 3
            rounded_rectangle(inner, x0 + m, y0 + m, x1 - m, y1 - m, m / 4, ccw=True)
    return doc


def blocks(rng):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    leaf = doc.blocks.new("Leaf")
    for _ in range(4):
        leaf.add_line((rng.uniform(-5, 5), rng.uniform(-5, 5)), (rng.uniform(-5, 5), rng.uniform(-5, 5)))
    based = doc.blocks.new("Based", base_point=(3.5, -2.25))
    based.add_line((3.5, -2.25), (8, -2.25))
    based.add_line((3.5, -2.25), (3.5, 4))
    middle = doc.blocks.new("Middle", base_point=(1, 1))
    middle.add_line((0, 0), (10, 0))
    middle.add_blockref("Leaf", (2, 3), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 0.5})
    middle.add_blockref("Based", (-4, 1), dxfattribs={"xscale": -1})
    middle.add_blockref("Leaf", (6, -2), dxfattribs={"zscale": 3})
    top = doc.blocks.new("Top")
    top.add_line((-1, -1), (1, 1))
    top.add_blockref("Middle", (20, 0), dxfattribs={"rotation": 90})
    top.add_blockref("Middle", (-20, 5), dxfattribs={"xscale": 1.5, "yscale": 1.5, "rotation": 210})
    for _ in range(3):
        msp.add_line((coordinate(rng), coordinate(rng)), (coordinate(rng), coordinate(rng)))
    placements = [
        ("Top", {"rotation": 17.5, "xscale": 3, "yscale": 2}),
        ("Top", {}),
        ("Middle", {"yscale": -1, "rotation": 300}),
        ("Based", {"rotation": 45, "xscale": 0.25, "yscale": 0.25}),
        ("Leaf", {"xscale": 7}),
    ]
    for name, attributes in placements:
        msp.add_blockref(name, (coordinate(rng, 500), coordinate(rng, 500)), dxfattribs=attributes)
    return doc


def dimensions(rng):
    doc = ezdxf.new("R2000", setup=True)
    msp = doc.modelspace()
    for angle in (0, 90, 30, 180, 270, -45):
        x, y = coordinate(rng, 500), coordinate(rng, 500)
        p2 = (x + rng.uniform(5, 50), y + rng.uniform(-20, 20))
        msp.add_linear_dim(base=(x, y + 15), p1=(x, y), p2=p2, angle=angle).render()
    for aligned in (False, True):
        x, y = coordinate(rng, 500), coordinate(rng, 500)
        dimension = msp.add_aligned_dim(p1=(x, y), p2=(x + rng.uniform(5, 50), y + rng.uniform(5, 50)), distance=5)
        dimension.render()
        # ezdxf writes its aligned dimensions as rotated ones; the other type is written by hand.
        if aligned:
            dimension.dimension.dxf.dimtype = (dimension.dimension.dxf.dimtype & ~15) | 1
    x, y = coordinate(rng, 500), coordinate(rng, 500)
    msp.add_angular_dim_2l(base=(x + 30, y + 10), line1=((x, y), (x + 20, y + 2)),
                           line2=((x, y + 5), (x + 15, y + 25))).render()
    msp.add_radius_dim(center=(coordinate(rng, 500), coordinate(rng, 500)), radius=12, angle=60).render()
    return doc


def xy(vector):
    return None if vector is None else [vector[0], vector[1]]


def polyline_arcs(path):
    result = []
    for entity in ezdxf.readfile(path).modelspace():
        if entity.dxftype() == "LWPOLYLINE":
            vertices, closed = list(entity.get_points("xyb")), entity.closed
        else:
            vertices = [(v.dxf.location[0], v.dxf.location[1], v.dxf.bulge) for v in entity.vertices]
            closed = entity.is_closed
        ends = list(zip(vertices, vertices[1:] + (vertices[:1] if closed else [])))
        arcs = []
        for (x, y, bulge), (x2, y2, _) in ends:
            if bulge == 0:
                arcs.append(None)
                continue
            centre, start, end, radius = bulge_to_arc((x, y), (x2, y2), bulge)
            arcs.append([centre[0], centre[1], radius, (end - start) % (2 * math.pi)])
        result.append(arcs)
    return result


def dimension_reading(path):
    rows = []
    for dimension in ezdxf.readfile(path).modelspace().query("DIMENSION"):
        dxf = dimension.dxf
        rows.append([dxf.dimtype & 15, dxf.get("angle", 0.0), xy(dxf.defpoint), xy(dxf.defpoint2), xy(dxf.defpoint3),
                     xy(dxf.text_midpoint), xy(dxf.get("defpoint4")), xy(dxf.get("defpoint5"))])
    return rows


def main():
    folder = sys.argv[1]
    rng = random.Random(20261213)
    for name, build in (("polylines", polylines), ("hatches", hatches), ("blocks", blocks),
                        ("dimensions", dimensions)):
        build(rng).saveas(os.path.join(folder, name + ".dxf"))
    with open(os.path.join(folder, "polylines.json"), "w", encoding="utf-8") as out:
        json.dump(polyline_arcs(os.path.join(folder, "polylines.dxf")), out)
    with open(os.path.join(folder, "dimensions.json"), "w", encoding="utf-8") as out:
        json.dump(dimension_reading(os.path.join(folder, "dimensions.dxf")), out)


if __name__ == "__main__":
    main()
