"""Writes the DXF reader's peer fixtures with ezdxf and what ezdxf reads back from them.

    dxf_fixtures.py <folder>

For every DXF version from R12 to R2018 one drawing holds every table and entity kind
the reader keeps (kinds that a version lacks are left out), its texts in UTF-8 or in
Windows-1250; a binary copy of one of them, and one small drawing per kind that GDAL
reads. The coordinates come from a fixed seed. Beside each drawing <name>.json holds
ezdxf's reading: raw tags per section, entities per kind, layers, line types and the
values of every model-space entity. fixtures.json lists the drawings.
"""
import json
import os
import random
import sys

import ezdxf
from ezdxf.lldxf.tagger import ascii_tags_loader
from ezdxf.math import Vec2
from ezdxf.render.mleader import ConnectionSide

VERSIONS = ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]
# Texts with the letters of the Czech alphabet that Windows-1250 and UTF-8 write apart.
TEXTS = ["\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148", "P\u0159\u00edli\u0161 \u010dern\u00fd", "Okno 1"]
LAYERS = [("Zdi\u0161", 1, 1), ("Okna", 5, 1), ("Skryt\u00e1", 3, 0)]


def point(rng):
    return (round(rng.uniform(-1000, 1000), 6), round(rng.uniform(-1000, 1000), 6), 0.0)


def build(version, codepage, rng):
    doc = ezdxf.new(version, setup=True)
    # Versions before R2007 write their code page; UTF-8 is written there too, as
    # programs that ignore the code page do.
    if codepage == "cp1250":
        doc.header["$DWGCODEPAGE"] = "ANSI_1250"
    doc.encoding = codepage
    modern = version != "R12"
    for name, color, plot in LAYERS:
        layer = doc.layers.add(name, color=color, linetype="DASHED")
        if modern:
            layer.dxf.plot = plot
    msp = doc.modelspace()
    layer = LAYERS[0][0]
    block = doc.blocks.new("Dve\u0159e")
    block.add_line((0, 0), (1, 1))
    for _ in range(3):
        msp.add_line(point(rng), point(rng), dxfattribs={"layer": layer})
        msp.add_arc(point(rng), rng.uniform(1, 50), rng.uniform(0, 360), rng.uniform(0, 360), dxfattribs={"layer": "Okna"})
        msp.add_circle(point(rng), rng.uniform(1, 50))
        msp.add_text(rng.choice(TEXTS), dxfattribs={"insert": point(rng), "height": 2.5, "layer": layer})
        msp.add_blockref(block.name, point(rng), dxfattribs={"xscale": 2.0, "rotation": rng.uniform(0, 90)})
        points = [(p[0], p[1], rng.choice([0.0, 0.5, -1.0])) for p in (point(rng) for _ in range(5))]
        msp.add_polyline2d([(x, y) for x, y, _ in points], dxfattribs={"closed": rng.random() < 0.5})
    if modern:
        for _ in range(3):
            vertices = [(p[0], p[1], 0.1, 0.2, rng.choice([0.0, 0.5, -1.0])) for p in (point(rng) for _ in range(6))]
            msp.add_lwpolyline(vertices, format="xyseb", close=rng.random() < 0.5)
            msp.add_open_spline([point(rng) for _ in range(5)])
            msp.add_mtext(rng.choice(TEXTS) * 30, dxfattribs={"insert": point(rng), "char_height": 1.5})
            base = point(rng)
            msp.add_linear_dim(base=(base[0], base[1] + 5), p1=base[:2], p2=(base[0] + 10, base[1])).render()
            msp.add_leader([point(rng)[:2] for _ in range(3)])
            add_multileader(msp, rng)
    return doc


def add_multileader(msp, rng):
    """A multileader with a text and one to three leader lines of one to three vertices."""
    builder = msp.add_multileader_mtext("Standard", dxfattribs={"layer": "Okna"})
    builder.set_content(rng.choice(TEXTS), char_height=rng.uniform(1, 5))
    for _ in range(rng.randint(1, 3)):
        side = rng.choice([ConnectionSide.left, ConnectionSide.right])
        builder.add_leader_line(side, [Vec2(point(rng)[:2]) for _ in range(rng.randint(1, 3))])
    builder.build(insert=Vec2(point(rng)[:2]))


def section_tags(path, encoding):
    counts = {}
    with open(path, encoding=encoding, errors="surrogateescape") as stream:
        section = None
        expect_name = False
        for tag in ascii_tags_loader(stream):
            if expect_name:
                section = tag.value if tag.code == 2 else None
                expect_name = False
                if section is not None:
                    counts.setdefault(section, 0)
                continue
            if section is None:
                expect_name = tag.code == 0 and tag.value == "SECTION"
                continue
            if tag.code == 0 and tag.value == "ENDSEC":
                section = None
                continue
            counts[section] += 1
    return counts


def xyz(vector):
    return [vector[0], vector[1], vector[2]]


def describe(entity):
    kind = entity.dxftype()
    dxf = entity.dxf
    if kind == "LINE":
        return xyz(dxf.start) + xyz(dxf.end)
    if kind == "ARC":
        return xyz(dxf.center) + [dxf.radius, dxf.start_angle, dxf.end_angle]
    if kind == "CIRCLE":
        return xyz(dxf.center) + [dxf.radius]
    if kind == "LWPOLYLINE":
        values = [1.0 if entity.closed else 0.0]
        first = entity.get_points("se")[0]
        values += [first[0], first[1]]
        for x, y, bulge in entity.get_points("xyb"):
            values += [x, y, bulge]
        return values
    if kind == "POLYLINE":
        values = [1.0 if entity.is_closed else 0.0, dxf.default_start_width, dxf.default_end_width]
        for vertex in entity.vertices:
            values += [vertex.dxf.location[0], vertex.dxf.location[1], vertex.dxf.bulge]
        return values
    if kind == "SPLINE":
        values = [float(len(entity.knots))] + list(entity.knots)
        for control in entity.control_points:
            values += xyz(control)
        return values
    if kind == "TEXT":
        return xyz(dxf.insert) + [dxf.height]
    if kind == "MTEXT":
        return xyz(dxf.insert) + [dxf.char_height]
    if kind == "INSERT":
        return xyz(dxf.insert) + [dxf.xscale, dxf.yscale, dxf.zscale, dxf.rotation]
    if kind == "DIMENSION":
        return xyz(dxf.defpoint) + xyz(dxf.defpoint2) + xyz(dxf.defpoint3) + [float(dxf.dimtype & 15)]
    if kind == "LEADER":
        values = []
        for vertex in entity.vertices:
            values += [vertex[0], vertex[1]]
        return values
    if kind == "MULTILEADER":
        # The text location and height, then per leader its last point (where it
        # meets the text) followed by the vertices of its lines.
        context = entity.context
        values = xyz(context.mtext.insert) + [context.char_height]
        for leader in context.leaders:
            values += xyz(leader.last_leader_point)
            for line in leader.lines:
                for vertex in line.vertices:
                    values += xyz(vertex)
        return values
    return []


def text_of(entity):
    kind = entity.dxftype()
    if kind in ("TEXT", "MTEXT"):
        return entity.dxf.text if kind == "TEXT" else entity.text
    if kind == "INSERT":
        return entity.dxf.name
    if kind == "MULTILEADER":
        return entity.context.mtext.default_content
    return ""


def reading(path, encoding):
    doc = ezdxf.readfile(path, encoding=encoding)
    msp = doc.modelspace()
    counts = {}
    entities = []
    for entity in msp:
        kind = entity.dxftype()
        counts[kind] = counts.get(kind, 0) + 1
        entities.append({"kind": kind, "layer": entity.dxf.layer, "text": text_of(entity), "values": describe(entity)})
    layers = [[layer.dxf.name, layer.dxf.color, layer.dxf.get("plot", 1)] for layer in doc.layers]
    linetypes = []
    for linetype in doc.linetypes:
        tags = linetype.pattern_tags.tags if linetype.pattern_tags else []
        linetypes.append([linetype.dxf.name, linetype.dxf.get("description", ""),
                          [tag.value for tag in tags if tag.code == 49]])
    return {"tags": section_tags(path, encoding), "counts": counts, "layers": layers, "linetypes": linetypes,
            "entities": entities}


def single_kind_drawings(folder, rng, names):
    makers = {
        "LINE": lambda msp: msp.add_line(point(rng), point(rng)),
        "ARC": lambda msp: msp.add_arc(point(rng), 5, 10, 80),
        "CIRCLE": lambda msp: msp.add_circle(point(rng), 5),
        "LWPOLYLINE": lambda msp: msp.add_lwpolyline([point(rng)[:2] for _ in range(4)]),
        "POLYLINE": lambda msp: msp.add_polyline2d([point(rng)[:2] for _ in range(4)]),
        "SPLINE": lambda msp: msp.add_open_spline([point(rng) for _ in range(4)]),
        "TEXT": lambda msp: msp.add_text("t", dxfattribs={"insert": point(rng)}),
        "MTEXT": lambda msp: msp.add_mtext("m", dxfattribs={"insert": point(rng)}),
    }
    for kind, make in makers.items():
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        for _ in range(rng.randint(1, 20)):
            make(msp)
        name = "kind-" + kind
        doc.saveas(os.path.join(folder, name + ".dxf"))
        names["single"].append(name)


def main():
    folder = sys.argv[1]
    rng = random.Random(20261213)
    names = {"drawings": [], "binary": [], "single": []}
    for version in VERSIONS:
        for codepage in (["utf8", "cp1250"] if version in ("R12", "R2000", "R2004") else ["utf8"]):
            name = version + "-" + codepage
            path = os.path.join(folder, name + ".dxf")
            build(version, codepage, rng).saveas(path)
            with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as out:
                json.dump(reading(path, codepage), out, ensure_ascii=False)
            names["drawings"].append(name)
    build("R2018", "utf8", rng).saveas(os.path.join(folder, "R2018-binary.dxf"), fmt="bin")
    names["binary"].append("R2018-binary")
    single_kind_drawings(folder, rng, names)
    with open(os.path.join(folder, "fixtures.json"), "w", encoding="utf-8") as out:
        json.dump(names, out)


if __name__ == "__main__":
    main()
