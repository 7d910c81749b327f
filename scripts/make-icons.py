#!/usr/bin/env python3
"""The program's icon for the desktop, drawn from the design of icon 100 (res/icon100.xpm):
a red folder with a title strip holding a yellow folder with an orange file, a green and a
blue file, each a bevelled box as the map draws them.

    make-icons.py --svg OUT.svg            the scalable icon (32 units square)
    make-icons.py --png SIZE OUT.png       the icon at SIZE pixels, sharp at every size
    make-icons.py --check res/icon100.xpm  exits 1 unless the 32-pixel icon is that picture

The design is a list of boxes on a 32-unit grid. At SIZE pixels each one-unit band of the grid
(a frame or a bevel line) stays whole pixels wide and the wider bands share the rest, so lines
never blur or vanish; below 32 pixels the bevels are left out, as there is no room for them.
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


def axis_map(edges, size):
    """Pixel position of every grid edge 0..32 along one axis at `size` pixels."""
    cuts = sorted(set(edges) | {0, 32})
    bands = list(zip(cuts, cuts[1:]))
    line = max(1, size // 32)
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


def render(size):
    """The icon at `size` pixels as rows of colour keys ("." transparent)."""
    rects = rectangles(bevels=size >= 32)
    xs = axis_map([e for r in rects for e in (r[0], r[2])], size)
    ys = axis_map([e for r in rects for e in (r[1], r[3])], size)
    rows = [["."] * size for _ in range(size)]
    for x0, y0, x1, y1, c in rects:
        for y in range(ys[y0], ys[y1]):
            for x in range(xs[x0], xs[x1]):
                rows[y][x] = c
    return ["".join(r) for r in rows]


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
             'viewBox="0 0 32 32" shape-rendering="crispEdges">',
             "  <title>Quiltmapper</title>"]
    for x0, y0, x1, y1, c in rectangles(bevels=True):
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--svg")
    parser.add_argument("--png", nargs=2, metavar=("SIZE", "PATH"))
    parser.add_argument("--check")
    args = parser.parse_args()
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
