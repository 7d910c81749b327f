#!/usr/bin/env python3
"""Draws the toolbar bitmap res/toolbar103.xpm: eleven 44 x 15 button images side by side, each a
small icon followed by its caption in one or two lines of a tiny pixel font defined below; and
the same at twice the resolution for screens of double density, res/toolbar103-2x.xpm: the icons
sampled on the finer pixels, the captions' pixel font enlarged with Scale2x, which rounds its
diagonals instead of doubling the steps.

Run from the repository root: python3 scripts/make-toolbar-xpm.py
"""

import math
import os
import sys

IMAGE_W, IMAGE_H = 44, 15
ICON = 13  # icons fit a 13 x 13 square at (0, 1)
TEXT_X = 15

# Palette: one character per colour; '.' is transparent (the button face shows through).
COLOURS = {
    ".": "None",
    "k": "#000000",
    "s": "#808080",
    "l": "#C0C0C0",
    "w": "#FFFFFF",
    "y": "#FFE060",
    "o": "#C09020",
    "g": "#30B040",
    "G": "#106020",
    "b": "#4080E0",
    "B": "#103880",
    "r": "#E03030",
    "R": "#801010",
    "c": "#A0E0FF",
}

# Glyphs: rows from the top of the capitals (row 0) to the baseline (row 5); a seventh row
# is the descender. Lower-case letters use rows 2 to 5 and ascend to row 0.
GLYPHS = {
    "A": [".##.", "#..#", "#..#", "####", "#..#", "#..#"],
    "D": ["###.", "#..#", "#..#", "#..#", "#..#", "###."],
    "F": ["####", "#...", "###.", "#...", "#...", "#..."],
    "G": [".###", "#...", "#...", "#.##", "#..#", ".###"],
    "I": ["###", ".#.", ".#.", ".#.", ".#.", "###"],
    "O": [".##.", "#..#", "#..#", "#..#", "#..#", ".##."],
    "R": ["###.", "#..#", "#..#", "###.", "#.#.", "#..#"],
    "S": [".###", "#...", ".##.", "...#", "...#", "###."],
    "Z": ["####", "...#", "..#.", ".#..", "#...", "####"],
    "a": ["....", "....", ".###", "#..#", "#..#", ".###"],
    "b": ["#...", "#...", "###.", "#..#", "#..#", "###."],
    "c": ["...", "...", ".##", "#..", "#..", ".##"],
    "d": ["...#", "...#", ".###", "#..#", "#..#", ".###"],
    "e": ["....", "....", ".##.", "####", "#...", ".###"],
    "h": ["#...", "#...", "###.", "#..#", "#..#", "#..#"],
    "l": ["#", "#", "#", "#", "#", "#"],
    "m": [".....", ".....", "####.", "#.#.#", "#.#.#", "#.#.#"],
    "n": ["....", "....", "###.", "#..#", "#..#", "#..#"],
    "o": ["....", "....", ".##.", "#..#", "#..#", ".##."],
    "p": ["....", "....", "###.", "#..#", "#..#", "###.", "#..."],
    "r": ["...", "...", "#.#", "##.", "#..", "#.."],
    "t": ["...", ".#.", "###", ".#.", ".#.", "..#"],
    "u": ["....", "....", "#..#", "#..#", "#..#", ".###"],
    "w": [".....", ".....", "#...#", "#.#.#", "#.#.#", ".#.#."],
    " ": ["..", "..", "..", "..", "..", ".."],
}

# Button images in toolbar order: icon name and caption lines.
BUTTONS = [
    ("open", ["Open"]),
    ("reload", ["Reload"]),
    ("zoomfull", ["Zoom", "Full"]),
    ("zoomin", ["Zoom", "In"]),
    ("zoomout", ["Zoom", "Out"]),
    ("freespace", ["Free", "Space"]),
    ("growth", ["Growth"]),
    ("run", ["Run or", "Open"]),
    ("delete", ["Delete"]),
    ("setup", ["Setup"]),
    ("about", ["About"]),
]


class Image:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [["."] * w for _ in range(h)]

    def get(self, x, y):
        return self.px[min(max(y, 0), self.h - 1)][min(max(x, 0), self.w - 1)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                if other.px[y][x] != ".":
                    self.set(ox + x, oy + y, other.px[y][x])


def shape(icon, inside, fill, outline="k"):
    """Paints the pixels for which inside(x, y) holds, sampled at pixel centres, with `fill`,
    and those of them that touch an outside pixel with `outline`. The icon's coordinates are
    those of the 13 x 13 icon whatever its resolution."""
    n = icon.w
    s = n / ICON
    mask = [[inside((x + 0.5) / s, (y + 0.5) / s) for x in range(n)] for y in range(n)]

    def at(x, y):
        return 0 <= x < n and 0 <= y < n and mask[y][x]

    for y in range(n):
        for x in range(n):
            if not mask[y][x]:
                continue
            edge = not (at(x - 1, y) and at(x + 1, y) and at(x, y - 1) and at(x, y + 1))
            icon.set(x, y, outline if edge and outline else fill)


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                result = not result
        return result

    return inside


def segment(x1, y1, x2, y2, half_width):
    def inside(x, y):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)) <= half_width

    return inside


def angle_of(x, y, cx, cy):
    """Degrees counter-clockwise from the right, with y growing downwards on screen."""
    return math.degrees(math.atan2(cy - y, x - cx)) % 360


def draw_icon(name, scale=1):
    icon = Image(ICON * scale, ICON * scale)
    if name == "open":
        shape(icon, lambda x, y: rect(0, 2, 5, 4)(x, y) or rect(0, 3, 11, 11)(x, y), "o")
        shape(icon, polygon([(3, 6), (13, 6), (10.5, 11), (0, 11)]), "y")
    elif name == "reload":
        ring = lambda x, y: 2.3 <= math.hypot(x - 6.5, y - 6.5) <= 6.1 and not (
            5 <= angle_of(x, y, 6.5, 6.5) <= 75)
        shape(icon, ring, "g", "G")
        shape(icon, polygon([(6.6, -0.9), (12.4, 2.6), (6.6, 6.1)]), "g", "G")
    elif name in ("zoomfull", "zoomin", "zoomout"):
        shape(icon, segment(8.5, 8.5, 11.8, 11.8, 1.6), "s")
        lens = circle(5.5, 5.5, 5.2)
        shape(icon, lens, "c")
        if name == "zoomin":
            shape(icon, lambda x, y: rect(3, 5, 8, 6)(x, y) or rect(5, 3, 6, 8)(x, y), "k", None)
        elif name == "zoomout":
            shape(icon, rect(3, 5, 8, 6), "k", None)
        else:
            shape(icon, lambda x, y: (rect(2.5, 2.5, 8.5, 8.5)(x, y)
                                      and not rect(3.5, 3.5, 7.5, 7.5)(x, y)), "B", None)
    elif name == "freespace":
        disk = circle(6.5, 6.5, 6.2)
        shape(icon, disk, "b", "B")
        slice_ = lambda x, y: disk(x, y) and 10 <= angle_of(x, y, 6.5, 6.5) <= 100 and math.hypot(
            x - 6.5, y - 6.5) > 0.6
        shape(icon, slice_, "w", None)
        shape(icon, lambda x, y: disk(x, y) and not circle(6.5, 6.5, 5.4)(x, y), "B", None)
    elif name == "growth":
        # Three bars, each taller than the one before, the newest hatched as new tiles are.
        shape(icon, rect(0.5, 8, 4, 13), "b", "B")
        shape(icon, rect(4.8, 5, 8.3, 13), "b", "B")
        shape(icon, rect(9.1, 1, 12.6, 13), "g", "G")
        shape(icon, lambda x, y: rect(9.1, 1, 12.6, 13)(x, y) and int(x + y) % 3 == 0, "G", None)
    elif name == "run":
        shape(icon, polygon([(2, 0.5), (12.5, 6.5), (2, 12.5)]), "g", "G")
    elif name == "delete":
        shape(icon, rect(1, 2, 12, 4), "l", "s")
        shape(icon, rect(5, 0, 8, 3), "l", "s")
        shape(icon, polygon([(2, 4), (11, 4), (10, 13), (3, 13)]), "l", "s")
        for x in (5, 7):
            shape(icon, rect(x, 6, x + 1, 11), "s", None)
    elif name == "setup":
        def gear(x, y):
            r = math.hypot(x - 6.5, y - 6.5)
            tooth = (angle_of(x, y, 6.5, 6.5) + 22.5) % 45 < 22.5
            return 2.0 <= r <= (6.3 if tooth else 4.6)

        shape(icon, gear, "l", "s")
    elif name == "about":
        shape(icon, circle(6.5, 6.5, 6.2), "b", "B")
        shape(icon, lambda x, y: rect(6, 2, 8, 4)(x, y) or rect(6, 5, 8, 11)(x, y)
              or rect(5, 5, 6, 6)(x, y) or rect(5, 10, 9, 11)(x, y), "w", None)
    else:
        raise ValueError(name)
    return icon


def text_width(text):
    return sum(len(GLYPHS[ch][0]) for ch in text) + max(len(text) - 1, 0)


def draw_text(image, text, x, top):
    for ch in text:
        glyph = GLYPHS[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == "#":
                    image.set(x + gx, top + gy, "k")
        x += len(glyph[0]) + 1


def scale2x(image):
    """Scale2x (EPX): each pixel becomes four, a corner taking the colour of the two
    neighbours that meet there when they agree, so diagonal steps become smooth."""
    out = Image(image.w * 2, image.h * 2)
    for y in range(image.h):
        for x in range(image.w):
            p = image.px[y][x]
            a, b = image.get(x, y - 1), image.get(x + 1, y)
            c, d = image.get(x - 1, y), image.get(x, y + 1)
            corners = [p] * 4
            if c == a and c != d and a != b:
                corners[0] = a
            if a == b and a != c and b != d:
                corners[1] = b
            if d == c and d != b and c != a:
                corners[2] = c
            if b == d and b != a and d != c:
                corners[3] = d
            for i, colour in enumerate(corners):
                out.set(2 * x + i % 2, 2 * y + i // 2, colour)
    return out


def draw_button(icon_name, lines, scale=1):
    text = draw_text_image(lines)
    if scale == 2:
        image = scale2x(text)
        image.blit(draw_icon(icon_name, 2), 0, 2)
    else:
        image = text
        image.blit(draw_icon(icon_name), 0, 1)
    return image


def draw_text_image(lines):
    image = Image(IMAGE_W, IMAGE_H)
    tops = [4] if len(lines) == 1 else [1, 8]
    for line, top in zip(lines, tops):
        width = text_width(line)
        if TEXT_X + width > IMAGE_W:
            sys.exit("caption too wide: " + line)
        # Captions are centred in the space right of the icon.
        draw_text(image, line, TEXT_X + (IMAGE_W - TEXT_X - width) // 2, top)
    return image


def write_strip(scale, name, filename):
    strip = Image(IMAGE_W * scale * len(BUTTONS), IMAGE_H * scale)
    for i, (icon_name, lines) in enumerate(BUTTONS):
        strip.blit(draw_button(icon_name, lines, scale), i * IMAGE_W * scale, 0)
    used = sorted({c for row in strip.px for c in row}, key=lambda c: list(COLOURS).index(c))
    out = ["/* XPM */",
           "/* Drawn by scripts/make-toolbar-xpm.py; edit the script, not this file. */",
           "static const char* const %s[] = {" % name,
           '"%d %d %d 1",' % (strip.w, strip.h, len(used))]
    out += ['"%s c %s",' % (c, COLOURS[c]) for c in used]
    out += ['"%s",' % "".join(row) for row in strip.px]
    out[-1] = out[-1].rstrip(",")
    out.append("};")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", filename)
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    write_strip(1, "toolbar103_xpm", "toolbar103.xpm")
    write_strip(2, "toolbar103_2x_xpm", "toolbar103-2x.xpm")


if __name__ == "__main__":
    main()
