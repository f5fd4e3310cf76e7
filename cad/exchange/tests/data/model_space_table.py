# Drawings written by ezdxf, and what the import should make of their model
# space as ezdxf reads it.
#
#   model_space_table.py generate SEED COUNT FOLDER
#       drawing_<i>.dxf and drawing_<i>.want for the seeds SEED .. SEED + COUNT - 1
#   model_space_table.py expect FILE.dxf ...
#       FILE.want for each file
#
# A .want file: one line per record the import makes, in model-space order,
# then the skipped entities by kind. Fields are tab-separated; texts are
# UTF-8 in hex.
#   <kind> <layer> <name> <text> <numbers>
#   POINT   x y z
#   LINE    x1 y1 x2 y2 elevation        (a PLINE of two points)
#   CIRCLE  x y radius elevation         (a circle PLINE)
#   SET     c x y z ...                  (c 1: a radius point)
#   TEXT    x y z height rotation        (TEXT and MTEXT)
#   INSERT  x y z xscale yscale zscale rotation
#   skip <kind> <count>                  (as the log line names the kind)
import math
import os
import random
import re
import sys

import ezdxf
from ezdxf.math import bulge_center
from ezdxf.tools.text import plain_mtext

APP = "VYK"
LAYERS = ["SURVEY", "BM", "NOTES", "PITS", "Caf\u00e9"]
WORDS = ["Survey", "line", "A", "BM1", "H=12.5", "KP", "0+250", "pit", "Caf\u00e9", "\u00b0", "\u20ac5",
         "\u0141\u00f3d\u017a", "\u2013", "\u03a9", "50%", "x_y"]
# A TEXT keeps what MTEXT reads as codes.
TEXT_WORDS = WORDS + ["C:\\data\\Pits", "{brace}", "\\P"]
ASTRAL = ["\U0001F4CD", "\U00020BB7"]
NAMES = ["BM-12", "LINE A", "PT 7", "ROUTE", "Caf\u00e9 1", "\u0141\u00f3d\u017a-2"]
BLOCK_NAMES = ["TITLE", "MARK", "NORTH", "PIT-3"]

# MTEXT codes whose plain text is plain: each opens, formats or closes.
MTEXT_CODES = [r"\fArial|b1|i0|c0|p34;", r"\Fsimplex.shx;", r"\H2.5x;", r"\H3;", r"\C1;", r"\c255;", r"\W0.8;",
               r"\Q15;", r"\T1.2;", r"\A1;", r"\pxi-3,l3,t4;", r"\L", r"\l", r"\O", r"\o", r"\K", r"\k"]


def words(rng, count, astral, pool=WORDS):
    pool = pool + (ASTRAL if astral else [])
    return " ".join(rng.choice(pool) for _ in range(count))


def mtext(rng, length, astral):
    parts = []
    size = 0
    while size < length:
        roll = rng.random()
        if roll < 0.15:
            part = rng.choice(MTEXT_CODES)
        elif roll < 0.25:
            part = "{%s%s}" % (rng.choice(MTEXT_CODES), words(rng, 2, astral))
        elif roll < 0.35:
            part = rng.choice([r"\\", r"\{", r"\}", r"C:\\data\\Pits"])
        elif roll < 0.45 and parts:
            part = r"\P"
        else:
            part = words(rng, rng.randint(1, 4), astral)
        parts.append(part)
        size += len(part)
    while parts[-1] == r"\P":
        parts.pop()
    return " ".join(parts)


def xyz(rng, z=None):
    return (round(rng.uniform(-1000, 1000), 3), round(rng.uniform(-1000, 1000), 3),
            round(rng.uniform(-50, 50), 3) if z is None else z)


def our_xdata(rng, entity, vertices=0):
    data = []
    if rng.random() < 0.8:
        data.append((1000, rng.choice(NAMES)))
    if vertices:
        data += [(1040, round(rng.uniform(-100, 400), 3)) for _ in range(rng.randint(1, vertices + 1))]
    if data:
        entity.set_xdata(APP, data)
    if rng.random() < 0.1:
        entity.set_xdata("OTHER", [(1000, "not ours")])


def add_entity(rng, space, kind, context):
    """One entity of kind; context says "model", "block" or "paper"."""
    layer = rng.choice(["0"] + LAYERS)
    attribs = {"layer": layer}
    astral = context != "model" or space.doc.dxfversion >= "AC1021"
    with_xdata = rng.random() < (0.6 if context != "model" else 0.4)
    vertices = 0
    if kind == "POINT":
        e = space.add_point(xyz(rng), dxfattribs=attribs)
    elif kind == "LINE":
        start = xyz(rng)
        end = xyz(rng, start[2] if rng.random() < 0.8 else None)
        e = space.add_line(start, end, dxfattribs=attribs)
    elif kind in ("LWPOLYLINE", "POLYLINE2D", "POLYLINE3D"):
        count = rng.randint(2, 6)
        points = []
        while len(points) < count:
            p = xyz(rng)
            if not points or p[:2] != points[-1][:2]:
                points.append(p)
        bulges = [rng.choice([0, 0, 0, 0.3, -0.3, 0.5, -0.5, 1, -1, 1.5, -1.5, round(rng.uniform(-3, 3), 4)])
                  for _ in points]
        closed = rng.random() < 0.3
        vertices = count
        if kind == "LWPOLYLINE":
            attribs["elevation"] = round(rng.uniform(-50, 50), 3)
            e = space.add_lwpolyline([(x, y, 0, 0, b) for (x, y, _), b in zip(points, bulges)], format="xyseb",
                                     close=closed, dxfattribs=attribs)
        elif kind == "POLYLINE2D":
            attribs["elevation"] = (0, 0, round(rng.uniform(-50, 50), 3))
            e = space.add_polyline2d([(x, y) for x, y, _ in points], close=closed, dxfattribs=attribs)
            for vertex, b in zip(e.vertices, bulges):
                vertex.dxf.bulge = b
        else:
            e = space.add_polyline3d(points, close=closed, dxfattribs=attribs)
    elif kind == "ARC":
        start = rng.choice([0, 30, 90, 180, 270, 355, round(rng.uniform(-720, 720), 3)])
        end = rng.choice([start, start + 90, start + 180, start - 90, round(rng.uniform(-720, 720), 3)])
        e = space.add_arc(xyz(rng), round(rng.uniform(0.5, 100), 3), start, end, dxfattribs=attribs)
    elif kind == "CIRCLE":
        radius = 0 if rng.random() < 0.25 else round(rng.uniform(0.1, 100), 3)
        e = space.add_circle(xyz(rng), radius, dxfattribs=attribs)
    elif kind == "TEXT":
        attribs.update(insert=xyz(rng), height=rng.choice([0.5, 1, 2.5]), rotation=rng.choice([0, 45, 90, -30, 400]))
        e = space.add_text(words(rng, rng.randint(1, 6), astral, TEXT_WORDS), dxfattribs=attribs)
    elif kind == "MTEXT":
        long = rng.random() < (0.5 if context != "model" else 0.2)
        attribs.update(insert=xyz(rng), char_height=rng.choice([0.5, 1, 2.5]))
        if rng.random() < 0.5:
            attribs["rotation"] = rng.choice([0, 15, 90, 300])
        else:
            angle = math.radians(rng.choice([0, 60, 180, 270]))
            attribs["text_direction"] = (math.cos(angle), math.sin(angle), 0)
        e = space.add_mtext(mtext(rng, rng.randint(260, 900) if long else rng.randint(5, 120), astral),
                            dxfattribs=attribs)
    elif kind == "INSERT":
        attribs.update(xscale=rng.choice([1, 2, -1, 0.5]), yscale=rng.choice([1, 3, 0.25]),
                       zscale=rng.choice([1, 1, 4, -2, 0.5]), rotation=rng.choice([0, 30, 90, 370]))
        e = space.add_blockref(rng.choice(context_blocks(space.doc)), xyz(rng), dxfattribs=attribs)
    elif kind == "HATCH":
        e = space.add_hatch(color=rng.randint(1, 7), dxfattribs=attribs)
        e.paths.add_polyline_path([(0, 0), (10, 0), (10, 10)], is_closed=True)
    elif kind == "SPLINE":
        e = space.add_spline([xyz(rng) for _ in range(4)], dxfattribs=attribs)
    elif kind == "ELLIPSE":
        e = space.add_ellipse(xyz(rng), major_axis=(5, 0, 0), ratio=0.5, dxfattribs=attribs)
    elif kind == "MLINE":
        e = space.add_mline([xyz(rng, 0)[:2], xyz(rng, 0)[:2], xyz(rng, 0)[:2]], dxfattribs=attribs)
    else:
        raise ValueError(kind)
    if with_xdata:
        our_xdata(rng, e, vertices)
    return e


KEPT = ["POINT", "LINE", "LWPOLYLINE", "POLYLINE2D", "POLYLINE3D", "ARC", "CIRCLE", "TEXT", "MTEXT", "INSERT"]
SKIPPED = ["HATCH", "SPLINE", "ELLIPSE", "MLINE"]


def context_blocks(doc):
    return [b.name for b in doc.blocks if not b.name.startswith("*")]


def some_kind(rng):
    return rng.choice(KEPT + KEPT + SKIPPED)


def entity_chunks(lines):
    """The ENTITIES section's entities as lists of lines, a POLYLINE with its
    VERTEXes and SEQEND; the lines before and after them."""
    start = next(i for i in range(1, len(lines), 2) if lines[i] == "ENTITIES" and lines[i - 1].strip() == "2")
    end = next(i for i in range(start + 2, len(lines), 2) if lines[i] == "ENDSEC")
    chunks = []
    for i in range(start + 1, end - 1, 2):
        if lines[i].strip() == "0" and lines[i + 1] not in ("VERTEX", "SEQEND"):
            chunks.append([])
        chunks[-1] += lines[i:i + 2]
    return lines[:start + 1], chunks, lines[end - 1:]


def interleave(rng, path):
    """ezdxf writes the model space before the paper space: mixed here, each
    space in its own order, as other programs write them."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").split("\n")
    head, chunks, tail = entity_chunks(lines)
    paper = [c for c in chunks if any(c[i].strip() == "67" and c[i + 1].strip() == "1" for i in range(0, len(c), 2))]
    model = [c for c in chunks if c not in paper]
    mixed = []
    while model or paper:
        source = model if not paper or (model and rng.random() < 0.6) else paper
        mixed.append(source.pop(0))
    with open(path, "wb") as f:
        f.write("\n".join(head + [line for c in mixed for line in c] + tail).encode("latin-1"))


def generate(seed, path):
    rng = random.Random(seed)
    version = rng.choice(["R2000", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"])
    doc = ezdxf.new(version)
    doc.appids.add(APP)
    doc.appids.add("OTHER")
    for name in LAYERS:
        layer = doc.layers.add(name, color=rng.randint(1, 7))
        if rng.random() < 0.15:
            layer.set_xdata(APP, [(1000, "LAYER-" + name)])
    for name in rng.sample(BLOCK_NAMES, rng.randint(1, len(BLOCK_NAMES))):
        block = doc.blocks.new(name)
        for _ in range(rng.randint(1, 6)):
            kind = some_kind(rng)
            add_entity(rng, block, "MTEXT" if rng.random() < 0.25 else ("POINT" if kind == "INSERT" else kind),
                       "block")
    msp = doc.modelspace()
    paper = doc.layout()
    layouts = [paper] + [doc.layouts.new("Sheet %d" % k) for k in range(rng.randint(0, 2))]
    for _ in range(rng.randint(3, 16)):
        add_entity(rng, msp, some_kind(rng), "model")
    for layout in layouts:
        for _ in range(rng.randint(0, 4)):
            add_entity(rng, layout, "MTEXT" if rng.random() < 0.3 else some_kind(rng), "paper")
    doc.saveas(path)
    interleave(rng, path)


# ---- What the import makes of what ezdxf reads ------------------------------

def unescape(text):
    """DXF's "\\U+XXXX", a UTF-16 pair of them joined."""
    def one(m):
        return chr(int(m.group(1), 16))
    joined = re.sub(r"\\[Uu]\+([0-9A-Fa-f]{4})", one, text)
    return joined.encode("utf-16", "surrogatepass").decode("utf-16")


def mtext_plain(text):
    """The escapes first, each as the character itself (one that starts a
    code made literal), then the codes as ezdxf reads them."""
    def one(m):
        c = chr(int(m.group(1), 16))
        return "\\" + c if c in "\\{}" else c
    escaped = re.sub(r"\\[Uu]\+([0-9A-Fa-f]{4})", one, text)
    return plain_mtext(escaped.encode("utf-16", "surrogatepass").decode("utf-16"))


def ours(entity):
    """Our XDATA's name and heights."""
    name, heights = "", []
    if entity.has_xdata(APP):
        for code, value in entity.get_xdata(APP):
            if code == 1000:
                name = unescape(value)
            elif code == 1040:
                heights.append(value)
    return name, heights


def number(value):
    return repr(float(value))


def line(kind, entity, name, text, numbers):
    fields = [kind, unescape(entity.dxf.layer), name, text]
    return "\t".join([fields[0], fields[1].encode().hex(), fields[2].encode().hex(), fields[3].encode().hex(),
                      " ".join(number(v) for v in numbers)])


def one_turn(degrees):
    turn = math.fmod(degrees, 360.0)
    if turn < 0:
        turn += 360.0
    return turn if turn < 360.0 else 0.0


def arc_vertices(entity):
    c, r = entity.dxf.center, entity.dxf.radius
    start = math.radians(one_turn(entity.dxf.start_angle))
    sweep = one_turn(one_turn(entity.dxf.end_angle) - one_turn(entity.dxf.start_angle))
    sweep = math.radians(sweep if sweep else 360.0)
    on = [(0, c.x + r * math.cos(a), c.y + r * math.sin(a), c.z) for a in (start, start + sweep / 2, start + sweep)]
    centre = (1, c.x, c.y, c.z)
    if sweep >= math.pi - 1e-12:
        return [on[0], centre, on[1], centre, on[2]]
    return [on[0], centre, on[2]]


def polyline_vertices(points, closed, heights):
    """points: (x, y, z, bulge); a SET arc is the shorter one, clockwise for a
    half circle, so a longer one or a counter-clockwise half circle gets its
    middle point."""
    if closed:
        points = points + [(points[0][0], points[0][1], points[0][2], 0.0)]
    out = []
    for i, (x, y, z, b) in enumerate(points):
        z = heights[i] if i < len(heights) else z
        out.append((0, x, y, z))
        if i + 1 >= len(points) or b == 0:
            continue
        nx, ny = points[i + 1][0], points[i + 1][1]
        chord = math.hypot(nx - x, ny - y)
        if chord == 0:
            continue
        centre = bulge_center((x, y), (nx, ny), b)
        out.append((1, centre.x, centre.y, z))
        if b > 1 - 1e-12 or b < -1 - 1e-12:
            # The point of the arc half way: off the chord's middle by the sagitta.
            sx, sy = (ny - y) / chord, -(nx - x) / chord  # right of travel
            sagitta = b * chord / 2
            out.append((0, (x + nx) / 2 + sx * sagitta, (y + ny) / 2 + sy * sagitta, z))
            out.append((1, centre.x, centre.y, z))
    return out


def expect(path):
    doc = ezdxf.readfile(path)
    lines, skipped = [], {}

    def skip(kind):
        skipped[kind] = skipped.get(kind, 0) + 1

    for e in doc.modelspace():
        kind = e.dxftype()
        name, heights = ours(e)
        if kind == "POINT":
            p = e.dxf.location
            lines.append(line("POINT", e, name, "", [p.x, p.y, p.z]))
        elif kind == "LINE":
            s, t = e.dxf.start, e.dxf.end
            lines.append(line("LINE", e, name, "", [s.x, s.y, t.x, t.y, s.z]))
        elif kind == "CIRCLE":
            c = e.dxf.center
            if e.dxf.radius > 0:
                lines.append(line("CIRCLE", e, name, "", [c.x, c.y, e.dxf.radius, c.z]))
            else:
                skip("degenerate CIRCLE")
        elif kind == "ARC":
            lines.append(line("SET", e, name, "", [v for vertex in arc_vertices(e) for v in vertex]))
        elif kind == "LWPOLYLINE":
            z = e.dxf.elevation
            points = [(x, y, z, b) for x, y, b in e.get_points("xyb")]
            vertices = polyline_vertices(points, e.closed, heights)
            lines.append(line("SET", e, name, "", [v for vertex in vertices for v in vertex]))
        elif kind == "POLYLINE" and (e.is_2d_polyline or e.is_3d_polyline):
            z = e.dxf.elevation.z
            points = [(v.dxf.location.x, v.dxf.location.y,
                       v.dxf.location.z if e.is_3d_polyline or v.dxf.location.z else z, v.dxf.bulge)
                      for v in e.vertices]
            vertices = polyline_vertices(points, e.is_closed, heights)
            lines.append(line("SET", e, name, "", [v for vertex in vertices for v in vertex]))
        elif kind == "TEXT":
            p = e.dxf.insert
            lines.append(line("TEXT", e, name, unescape(e.dxf.text),
                              [p.x, p.y, p.z, e.dxf.height, one_turn(e.dxf.rotation)]))
        elif kind == "MTEXT":
            p = e.dxf.insert
            if e.dxf.hasattr("rotation"):
                rotation = e.dxf.rotation
            else:
                d = e.dxf.get("text_direction", (1, 0, 0))
                rotation = math.degrees(math.atan2(d[1], d[0]))
            lines.append(line("TEXT", e, name, mtext_plain(e.text),
                              [p.x, p.y, p.z, e.dxf.char_height, one_turn(rotation)]))
        elif kind == "INSERT":
            p = e.dxf.insert
            lines.append(line("INSERT", e, name, unescape(e.dxf.name),
                              [p.x, p.y, p.z, e.dxf.xscale, e.dxf.yscale, e.dxf.zscale, one_turn(e.dxf.rotation)]))
        else:
            skip(kind)
    paper = doc.layouts.active_layout()
    for e in paper:
        if e.dxftype() != "VIEWPORT":
            skip("paper-space")
    for kind in sorted(skipped):
        lines.append("skip\t%s\t%d" % (kind, skipped[kind]))
    with open(os.path.splitext(path)[0] + ".want", "w") as f:
        f.write("".join(l + "\n" for l in lines))


def main():
    if sys.argv[1] == "generate":
        seed, count, folder = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
        for s in range(seed, seed + count):
            path = os.path.join(folder, "drawing_%d.dxf" % s)
            generate(s, path)
            expect(path)
    else:
        for path in sys.argv[2:]:
            expect(path)


main()
