"""Prints, with ezdxf, what the DXF reader's elements are compared with.

    dxf_elements.py <drawing> <encoding>

One line per model-space LINE, ARC, CIRCLE, TEXT and MTEXT on a plotted layer, in
file order: kind, colour number, true colour (-1 when none), the colour number of
its layer (of the first layer when it has none) and ezdxf's plain text.
"""
import json
import sys

import ezdxf

KINDS = ("LINE", "ARC", "CIRCLE", "TEXT", "MTEXT")


def main():
    doc = ezdxf.readfile(sys.argv[1], encoding=sys.argv[2])
    layers = {layer.dxf.name: layer for layer in doc.layers}
    first = next(iter(doc.layers))
    rows = []
    for entity in doc.modelspace():
        kind = entity.dxftype()
        if kind not in KINDS:
            continue
        layer = layers.get(entity.dxf.layer, first)
        if layer.dxf.get("plot", 1) <= 0:
            continue
        text = ""
        if kind in ("TEXT", "MTEXT"):
            text = entity.plain_text()
            if not entity.dxf.text if kind == "TEXT" else not entity.text:
                continue
        true_color = entity.dxf.get("true_color", -1)
        rows.append([kind, entity.dxf.get("color", 256), true_color, layer.dxf.color, text.strip(" \r\n\t")])
    json.dump(rows, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
