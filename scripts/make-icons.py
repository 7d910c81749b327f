#!/usr/bin/env python3
"""The program's icon for the desktop, drawn from the design of icon 100 (res/icon100.xpm):
a red folder with a title strip holding a yellow folder with an orange file, a green and a
blue file, each a bevelled box as the map draws them.

    make-icons.py --svg OUT.svg            the scalable icon (the drawing of 128 units square)
    make-icons.py --png SIZE OUT.png       the icon at SIZE pixels, sharp at every size
    make-icons.py --check res/icon100.xpm  exits 1 unless the 32-pixel icon is that picture
    make-icons.py --check-drawn SVG PNG    exits 1 unless the PNG (128 pixels or more) is the
                                           SVG's drawing at its size, not a smaller icon scaled

The design is a list of boxes on a 32-unit grid. At SIZE pixels each one-unit band of the grid
(a frame or a bevel line) stays whole pixels wide and the wider bands share the rest, so lines
never blur or vanish; below 32 pixels the bevels are left out, as there is no room for them.
Up to 64 pixels a line is SIZE/32 pixels wide, as in the 32-pixel picture. The scalable icon is
the drawing at 128 units, where a line is 2 units wide (half as thick as the 32-pixel picture
scaled up would make it); the icons from 128 pixels up are that drawing at their size.
Only the standard library is used.
"""
import argparse
import struct
import sys
import zlib

COLOURS = {
    "k": "#000000", "r": "#FF7F7F", "R": "#FF9F9F", "d": "#BF7F7F",
    "y": "#FFFF00", "Y": "#FFFFBF", "e": "#BFBF3F", "g": "#7FFF7F",
    "G": "#BFFFBF", "h": "#7FBF7F", "b": "#BFBFFF", "B": "#DFDFFF",
    "n": "#9F9FFF", "o": "#FFBF7F", "O": "#FFDFBF", "p": "#BF9F9F",
}

# (kind, x0, y0, x1, y1, colours): "fill" paints one colour, "box" a bevelled box in
# (fill, light, dark). Right and bottom edges are excluded; later boxes paint over earlier ones.
DESIGN = [
    ("fill", 1, 3, 31, 30, "k"),    # outline
    ("box", 2, 4, 30, 29, "rRd"),   # the red folder; its top is the title strip
    ("fill", 3, 8, 29, 28, "k"),    # the frame of its contents
    ("box", 4, 9, 17, 27, "yYe"),   # the yellow folder
    ("fill", 5, 10, 16, 18, "k"),
    ("box", 6, 11, 15, 17, "oOp"),  # its orange file
    ("box", 18, 9, 28, 18, "gGh"),  # green file
    ("box", 18, 19, 28, 27, "bBn"), # blue file
]


def rectangles(bevels):
    """The design as plain (x0, y0, x1, y1, colour key) fills in grid units."""
    out = []
    for kind, x0, y0, x1, y1, c in DESIGN:
        if kind == "fill" or not bevels:
            out.append((x0, y0, x1, y1, c[0]))
            continue
        fill, light, dark = c
        out += [(x0, y0, x1, y1, dark), (x0, y0, x1 - 1, y0 + 1, light),
                (x0, y0, x0 + 1, y1, light), (x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)]
    return out


# The size of the scalable drawing; bitmaps of this size and larger are drawn from it.
DRAWING = 128


def line_width(size):
    """Pixels of a one-unit band (a frame or bevel line) at `size` pixels."""
    if size >= DRAWING:
        return size * 2 // DRAWING
    return max(1, size // 32)


def axis_map(edges, size):
    """Pixel position of every grid edge 0..32 along one axis at `size` pixels."""
    cuts = sorted(set(edges) | {0, 32})
    bands = list(zip(cuts, cuts[1:]))
    line = line_width(size)
    # One-unit bands inside the outline are lines; the margins and wider bands share the rest.
    is_line = [b - a == 1 and 0 < a and b < 32 for a, b in bands]
    rest = size - line * sum(is_line)
    wide_units = sum(b - a for (a, b), l in zip(bands, is_line) if not l)
    widths, shares = [], []
    for (a, b), l in zip(bands, is_line):
        if l:
            widths.append(line)
            shares.append(None)
        else:
            exact = rest * (b - a) / wide_units
            widths.append(int(exact))
            shares.append(exact - int(exact))
    # Largest remainders first, so the widths add up to the size.
    left = size - sum(widths)
    for i in sorted((i for i, s in enumerate(shares) if s is not None),
                    key=lambda i: -shares[i])[:left]:
        widths[i] += 1
    pos, at = {}, 0
    for (a, _), w in zip(bands, widths):
        pos[a] = at
        at += w
    pos[32] = at
    return pos


def placed(size):
    """The design's boxes in pixels at `size`: (x0, y0, x1, y1, colour key)."""
    rects = rectangles(bevels=size >= 32)
    xs = axis_map([e for r in rects for e in (r[0], r[2])], size)
    ys = axis_map([e for r in rects for e in (r[1], r[3])], size)
    return [(xs[x0], ys[y0], xs[x1], ys[y1], c) for x0, y0, x1, y1, c in rects]


def paint(rects, size, scale=1):
    """Rows of colour keys ("." transparent) of boxes whose corners are multiplied by `scale`."""
    rows = [["."] * size for _ in range(size)]
    for x0, y0, x1, y1, c in rects:
        for y in range(y0 * scale, y1 * scale):
            for x in range(x0 * scale, x1 * scale):
                rows[y][x] = c
    return ["".join(r) for r in rows]


def render(size):
    """The icon at `size` pixels: from 128 pixels up the scalable drawing at that size."""
    if size >= DRAWING and size % DRAWING == 0:
        return paint(placed(DRAWING), size, size // DRAWING)
    return paint(placed(size), size)


def write_png(path, rows):
    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for c in row:
            if c == ".":
                raw += b"\0\0\0\0"
            else:
                raw += bytes.fromhex(COLOURS[c][1:]) + b"\xff"

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def write_svg(path):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
             f'viewBox="0 0 {DRAWING} {DRAWING}" shape-rendering="crispEdges">',
             "  <title>Quiltmapper</title>"]
    for x0, y0, x1, y1, c in placed(DRAWING):
        lines.append(f'  <rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" '
                     f'fill="{COLOURS[c]}"/>')
    lines.append("</svg>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def xpm_rows(path):
    """The picture rows of an XPM file whose colours are the keys above."""
    with open(path, encoding="ascii") as f:
        strings = [line.strip().rstrip(",").strip('"') for line in f if line.strip().startswith('"')]
    width, height, ncolours, _ = (int(v) for v in strings[0].split())
    return strings[1 + ncolours:1 + ncolours + height]


def svg_rects(path):
    """The boxes of a scalable icon this script wrote, with its drawing size."""
    import re
    text = open(path, encoding="utf-8").read()
    size = int(re.search(r'viewBox="0 0 (\d+) \d+"', text).group(1))
    keys = {v: k for k, v in COLOURS.items()}
    rects = []
    for m in re.finditer(r'<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" '
                         r'fill="(#[0-9A-F]{6})"/>', text):
        x, y, w, h = (int(v) for v in m.groups()[:4])
        rects.append((x, y, x + w, y + h, keys[m.group(5)]))
    return size, rects


def png_rows(path):
    """The rows of colour keys of a PNG this script wrote."""
    data = open(path, "rb").read()
    size = struct.unpack(">I", data[16:20])[0]
    at, idat = 8, b""
    while at < len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        if data[at + 4:at + 8] == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    keys = {bytes.fromhex(v[1:]) + b"\xff": k for k, v in COLOURS.items()}
    keys[b"\0\0\0\0"] = "."
    rows, stride = [], 1 + 4 * size
    for y in range(size):
        line = raw[y * stride + 1:(y + 1) * stride]
        rows.append("".join(keys.get(line[i:i + 4], "?") for i in range(0, len(line), 4)))
    return rows


def check_drawn(svg, png):
    drawing, rects = svg_rects(svg)
    rows = png_rows(png)
    size = len(rows)
    if size < drawing or size % drawing != 0:
        print(f"{png}: {size} pixels is no multiple of the drawing's {drawing}", file=sys.stderr)
        return 1
    if rows != paint(rects, size, size // drawing):
        print(f"{png} is not the drawing of {svg} at {size} pixels", file=sys.stderr)
        return 1
    small = render(32)
    scaled = ["".join(c * (size // 32) for c in r) for r in small for _ in range(size // 32)]
    if rows == scaled:
        print(f"{png} is the 32-pixel icon scaled up", file=sys.stderr)
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--svg")
    parser.add_argument("--png", nargs=2, metavar=("SIZE", "PATH"))
    parser.add_argument("--check")
    parser.add_argument("--check-drawn", nargs=2, metavar=("SVG", "PNG"))
    args = parser.parse_args()
    if args.check_drawn:
        return check_drawn(*args.check_drawn)
    if args.svg:
        write_svg(args.svg)
    if args.png:
        write_png(args.png[1], render(int(args.png[0])))
    if args.check:
        if render(32) != xpm_rows(args.check):
            print("the 32-pixel icon differs from " + args.check, file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
