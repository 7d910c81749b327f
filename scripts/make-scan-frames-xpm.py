#!/usr/bin/env python3
"""Draws the four 128 x 48 frames of the scan animation (a drive, three folders and a
magnifying glass that moves from the drive over the folders) and writes them as XPM files
res/scan114.xpm .. res/scan117.xpm, and the same drawing at twice the resolution for screens of
double density as res/scan114-2x.xpm .. res/scan117-2x.xpm (lines twice as thick, curves
sampled on the finer pixels). Run it from anywhere; it writes into res/.

Greys 128/192/223 become the desktop's 3-D colours when the program loads the pictures, and the
top-left colour (the magenta backdrop) becomes the dialog background, so keep those colours for
exactly these roles."""

import math
import os

W, H = 128, 48

PALETTE = {
    ".": "#FF00FF",  # backdrop, replaced by the dialog background
    "K": "#000000",  # outlines
    "D": "#808080",  # 3-D shadow
    "G": "#C0C0C0",  # 3-D face
    "L": "#DFDFDF",  # 3-D light
    "W": "#FFFFFF",
    "Y": "#FFD040",  # folder
    "y": "#FFE890",  # folder highlight
    "O": "#B08000",  # folder edge
    "B": "#C8E6FF",  # glass
    "b": "#9CCBF0",  # glass rim shade
    "R": "#303040",  # glass ring
    "H": "#6A3C10",  # handle
    "h": "#9A6428",  # handle highlight
    "g": "#20D020",  # drive light on
    "d": "#1E5A1E",  # drive light off
    "S": "#404040",  # drive slot
}


class Canvas:
    """Drawing in the coordinates of the 128 x 48 picture on `scale` device pixels per unit."""

    def __init__(self, scale=1):
        self.scale = scale
        self.px = [["."] * (W * scale) for _ in range(H * scale)]

    def dot(self, px, py, c):  # one device pixel
        if 0 <= px < W * self.scale and 0 <= py < H * self.scale:
            self.px[py][px] = c

    def put(self, x, y, c):
        self.fill(x, y, x, y, c)

    def fill(self, x0, y0, x1, y1, c):  # inclusive corners
        s = self.scale
        for py in range(y0 * s, (y1 + 1) * s):
            for px in range(x0 * s, (x1 + 1) * s):
                self.dot(px, py, c)

    def covered(self, cx, cy, r, test):
        """Device pixels whose centres, in picture units, pass `test(squared distance)`."""
        s = self.scale
        for py in range((int(cy - r) - 1) * s, (int(cy + r) + 2) * s):
            for px in range((int(cx - r) - 1) * s, (int(cx + r) + 2) * s):
                x, y = (px + 0.5) / s - 0.5, (py + 0.5) / s - 0.5
                if test((x - cx) ** 2 + (y - cy) ** 2):
                    yield px, py

    def frame(self, x0, y0, x1, y1, c):
        self.fill(x0, y0, x1, y0, c)
        self.fill(x0, y1, x1, y1, c)
        self.fill(x0, y0, x0, y1, c)
        self.fill(x1, y0, x1, y1, c)

    def disc(self, cx, cy, r, c):
        for px, py in list(self.covered(cx, cy, r, lambda d: d <= r * r)):
            self.dot(px, py, c)

    def ring(self, cx, cy, r_out, r_in, c):
        for px, py in list(self.covered(cx, cy, r_out,
                                        lambda d: r_in * r_in < d <= r_out * r_out)):
            self.dot(px, py, c)

    def thick_line(self, x0, y0, x1, y1, width, c):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c)


def drive(cv, light_on):
    # A hard-disk box seen slightly from above: a slanted top face, the front with its slot,
    # light and vents.
    x0, x1, top, front, bottom = 3, 43, 13, 18, 36
    for y in range(top, front):  # top face, its left edge slanting down to the front
        left = x0 + (front - y)
        cv.fill(left, y, x1, y, "L")
        cv.put(left, y, "K")
    cv.fill(x0 + (front - top), top, x1, top, "K")
    cv.fill(x1, top, x1, front, "K")
    cv.fill(x0, front, x1, bottom, "G")  # front face
    cv.fill(x0 + 1, bottom - 2, x1 - 1, bottom - 1, "D")
    cv.fill(x1 - 1, front + 1, x1 - 1, bottom - 1, "D")
    cv.frame(x0, front, x1, bottom, "K")
    cv.fill(x0 + 5, 22, x1 - 12, 24, "S")  # slot
    cv.fill(x0 + 5, 25, x1 - 12, 25, "L")
    cv.frame(x1 - 9, 21, x1 - 4, 25, "K")  # light
    cv.fill(x1 - 8, 22, x1 - 5, 24, "g" if light_on else "d")
    for x in range(x0 + 5, x1 - 3, 3):  # vents
        cv.fill(x, 29, x, 31, "D")


def folder(cv, x0, y0):
    # A closed folder, 22 x 18, with its tab on the left and a sheet sticking out.
    x1, y1 = x0 + 21, y0 + 17
    cv.fill(x0, y0, x0 + 8, y0 + 3, "Y")  # tab
    cv.frame(x0, y0, x0 + 8, y0 + 3, "O")
    cv.fill(x0 + 3, y0 + 2, x1 - 3, y0 + 5, "W")  # sheet
    cv.frame(x0 + 3, y0 + 2, x1 - 3, y0 + 5, "D")
    cv.fill(x0, y0 + 4, x1, y1, "Y")  # body
    cv.fill(x0 + 1, y0 + 5, x1 - 1, y0 + 6, "y")
    cv.frame(x0, y0 + 4, x1, y1, "O")
    cv.fill(x0 + 1, y1 + 1, x1 + 1, y1 + 1, "D")  # shadow
    cv.fill(x1 + 1, y0 + 5, x1 + 1, y1 + 1, "D")


def glass(cv, cx, cy):
    # A magnifying glass: lens of radius 9 with a highlight, handle to the lower right.
    cv.thick_line(cx + 7, cy + 7, cx + 13, cy + 13, 4, "H")
    cv.thick_line(cx + 8, cy + 7, cx + 13, cy + 12, 1.2, "h")
    cv.disc(cx, cy, 7.5, "B")
    cv.ring(cx, cy, 7.6, 6.3, "b")
    for a in range(200, 260, 4):  # highlight in the upper left
        r = 4.5
        cv.put(round(cx + r * math.cos(math.radians(a))), round(cy + r * math.sin(math.radians(a))), "W")
    cv.ring(cx, cy, 9.6, 7.6, "R")


FOLDERS = [(52, 20), (77, 20), (102, 20)]
# Frame n: the glass over the drive, then over each folder in turn.
GLASS = [(22, 19), (63, 22), (88, 22), (112, 22)]


def make_frame(n, scale=1):
    cv = Canvas(scale)
    drive(cv, light_on=(n % 2 == 0))
    for x, y in FOLDERS:
        folder(cv, x, y)
    glass(cv, *GLASS[n])
    return cv


def write_xpm(cv, name, path):
    used = sorted({c for row in cv.px for c in row} | {"."}, key=lambda c: (c != ".", c))
    w, h = len(cv.px[0]), len(cv.px)
    lines = ["/* XPM */", f"static const char* const {name}[] = {{", f'"{w} {h} {len(used)} 1",']
    lines += [f'"{c} c {PALETTE[c]}",' for c in used]
    rows = ['"' + "".join(row) + '"' for row in cv.px]
    lines += [r + "," for r in rows[:-1]] + [rows[-1], "};"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")
    for n in range(4):
        rid = 114 + n
        write_xpm(make_frame(n), f"scan{rid}_xpm", os.path.join(here, f"scan{rid}.xpm"))
        write_xpm(make_frame(n, 2), f"scan{rid}_2x_xpm", os.path.join(here, f"scan{rid}-2x.xpm"))


if __name__ == "__main__":
    main()
