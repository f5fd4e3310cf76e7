#!/usr/bin/env python3
"""Writes the small DXF import fixtures beside this script (python3-ezdxf)."""
import os
import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
VERTICES = [(0, 0, 0.5), (10, 0, -1), (10, 10, 0), (0, 10, 0)]


def every_kind():
    doc = ezdxf.new("R2000")
    doc.layers.add("SURVEYLINES", color=1)
    doc.layers.add("A_VERY_LONG_LAYER_NAME_OF_30CH", color=5)
    mark = doc.blocks.new("MARK")
    mark.add_line((0, 0), (1, 1))
    msp = doc.modelspace()
    msp.add_point((1, 2, 3), dxfattribs={"layer": "SURVEYLINES"})
    msp.add_line((0, 0, 0), (5, 5, 0), dxfattribs={"layer": "SURVEYLINES", "color": 3})
    msp.add_lwpolyline([(x, y, 0, 0, b) for x, y, b in VERTICES], format="xyseb",
                       dxfattribs={"layer": "SURVEYLINES"})
    msp.add_arc((20, 20), 5, 0, 90, dxfattribs={"layer": "A_VERY_LONG_LAYER_NAME_OF_30CH"})
    msp.add_circle((30, 30), 2)
    msp.add_text("Hello", dxfattribs={"insert": (1, 1), "height": 2})
    msp.add_mtext("Line one\\PLine two", dxfattribs={"insert": (2, 2)})
    msp.add_blockref("MARK", (7, 8))
    msp.add_spline([(0, 0), (1, 2), (3, 1), (4, 4)])
    doc.saveas(os.path.join(HERE, "every_kind_r2000.dxf"))


def r12_polyline():
    doc = ezdxf.new("R12")
    doc.layers.add("SURVEYLINES")
    msp = doc.modelspace()
    pl = msp.add_polyline2d([(x, y) for x, y, _ in VERTICES], dxfattribs={"layer": "SURVEYLINES"})
    for vertex, (_, _, b) in zip(pl.vertices, VERTICES):
        vertex.dxf.bulge = b
    doc.saveas(os.path.join(HERE, "polyline_r12.dxf"))


every_kind()
r12_polyline()
