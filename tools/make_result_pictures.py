#!/usr/bin/env python3
"""Draws the four derby result pictures (lost, third, second, first place) into
data/textures/result/. Standard library only: shapes are painted at twice the size and
averaged down, so edges come out smooth; letters are a 5x7 pixel font scaled up.

Each picture is a 3:2 card (the result screen shows it over the top of the screen): a dark band
across the top for the title, a big medal with the place number (a wrecked-car cross for a loss)
in the middle, the prize under it, and a band along the bottom for the way on, in colours that
tell the places apart at a glance. The two bands carry no letters: the result screen writes
the title and the way on there in the player's language.

    python3 tools/make_result_pictures.py
"""
import math
import os

from pngfile import write_rgba

W, H = 480, 320   # px, the card
SS = 2            # supersampling factor

FONT = {  # 5 columns x 7 rows, '#' = ink
    'A': [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'C': [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    'D': ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    'E': ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    'I': [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    'L': ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    'N': ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    'O': [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'P': ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    'R': ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    'S': [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    'T': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    'U': ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'W': ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    'Y': ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    'Z': ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    '!': ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "],
    '+': ["     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "],
    '$': ["  #  ", " ####", "# #  ", " ### ", "  # #", "#### ", "  #  "],
    '0': [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    '1': ["  #  ", " ##  ", "# #  ", "  #  ", "  #  ", "  #  ", "#####"],
    '2': [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    '3': ["#### ", "    #", "    #", " ### ", "    #", "    #", "#### "],
    '5': ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    ' ': ["     "] * 7,
}


class Canvas:
    """RGBA painter at SS times the card's size; alpha-blends every shape it paints."""

    def __init__(self):
        self.w, self.h = W * SS, H * SS
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(self.w * self.h)]

    def blend(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            p = self.px[y * self.w + x]
            a = c[3] if len(c) > 3 else 1.0
            out_a = a + p[3] * (1 - a)
            for k in range(3):
                p[k] = (c[k] * a + p[k] * p[3] * (1 - a)) / out_a if out_a > 0 else 0
            p[3] = out_a

    def fill(self, x0, y0, x1, y1, inside, colour):
        """Paints colour (or colour(x, y) in card pixels) where inside(x, y) holds, in a box."""
        for y in range(max(0, int(y0 * SS)), min(self.h, int(math.ceil(y1 * SS)))):
            for x in range(max(0, int(x0 * SS)), min(self.w, int(math.ceil(x1 * SS)))):
                fx, fy = (x + 0.5) / SS, (y + 0.5) / SS
                if inside(fx, fy):
                    self.blend(x, y, colour(fx, fy) if callable(colour) else colour)

    def rect(self, x, y, w, h, colour):
        self.fill(x, y, x + w, y + h, lambda fx, fy: True, colour)

    def round_rect(self, x, y, w, h, r, colour):
        def inside(fx, fy):
            cx = min(max(fx, x + r), x + w - r)
            cy = min(max(fy, y + r), y + h - r)
            return (fx - cx) ** 2 + (fy - cy) ** 2 <= r * r
        self.fill(x, y, x + w, y + h, inside, colour)

    def circle(self, cx, cy, r, colour):
        self.fill(cx - r, cy - r, cx + r, cy + r, lambda fx, fy: (fx - cx) ** 2 + (fy - cy) ** 2 <= r * r, colour)

    def polygon(self, pts, colour):
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]

        def inside(fx, fy):  # even-odd rule
            hit = False
            j = len(pts) - 1
            for i in range(len(pts)):
                (xi, yi), (xj, yj) = pts[i], pts[j]
                if (yi > fy) != (yj > fy) and fx < (xj - xi) * (fy - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self.fill(min(xs), min(ys), max(xs), max(ys), inside, colour)

    def thick_line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy)
        ox, oy = -dy / n * width / 2, dx / n * width / 2
        self.polygon([(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)], colour)

    def star(self, cx, cy, r, colour):
        pts = []
        for i in range(10):
            a = -math.pi / 2 + i * math.pi / 5
            rr = r if i % 2 == 0 else r * 0.45
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        self.polygon(pts, colour)

    def text(self, s, cx, y, scale, colour, shadow=None):
        """Centred on cx; each font pixel is scale card pixels, one blank column between letters."""
        width = len(s) * 6 * scale - scale
        x = cx - width / 2
        for layer, (off, col) in enumerate([(scale * 0.5, shadow), (0, colour)]):
            if col is None:
                continue
            for i, ch in enumerate(s):
                rows = FONT[ch]
                for ry, row in enumerate(rows):
                    for rx, cell in enumerate(row):
                        if cell == '#':
                            self.rect(x + (i * 6 + rx) * scale + off, y + ry * scale + off, scale, scale, col)

    def png(self, path):
        rgba = bytearray()
        for y in range(H):
            for x in range(W):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(SS):
                    for sx in range(SS):
                        p = self.px[(y * SS + sy) * self.w + x * SS + sx]
                        for k in range(3):
                            acc[k] += p[k] * p[3]
                        acc[3] += p[3]
                a = acc[3] / (SS * SS)
                rgb = [acc[k] / acc[3] if acc[3] > 0 else 0 for k in range(3)]
                rgba.extend(int(round(min(1, max(0, v)) * 255)) for v in rgb + [a])
        write_rgba(path, W, H, rgba)


def shade(c, k):
    return tuple(min(1.0, v * k) for v in c[:3]) + (1.0,)


def card(top, bottom, border):
    cv = Canvas()
    cv.round_rect(0, 0, W, H, 28, border)

    def gradient(fx, fy):
        t = fy / H
        return tuple(top[k] * (1 - t) + bottom[k] * t for k in range(3)) + (1.0,)
    cv.round_rect(10, 10, W - 20, H - 20, 20, gradient)
    # The word bands: the title's over the top eighth-and-a-bit, the way on's along the bottom.
    cv.rect(10, 14, W - 20, 52, (0, 0, 0, 0.35))
    cv.rect(10, H - 50, W - 20, 34, (0, 0, 0, 0.35))
    return cv


def medal(cv, number, metal, ribbon):
    cx, cy, r = W / 2, 152, 62
    # Ribbon tails behind the medal, a V hanging from the title.
    cv.polygon([(cx - 70, 62), (cx - 30, 62), (cx + 10, cy), (cx - 30, cy)], shade(ribbon, 0.8))
    cv.polygon([(cx + 70, 62), (cx + 30, 62), (cx - 10, cy), (cx + 30, cy)], ribbon)
    cv.circle(cx + 4, cy + 5, r, (0, 0, 0, 0.35))
    cv.circle(cx, cy, r, shade(metal, 0.7))
    cv.circle(cx, cy, r - 7, metal)
    cv.circle(cx - 14, cy - 16, r - 30, shade(metal, 1.15) [:3] + (0.5,))
    cv.text(number, cx, cy - 35, 10, shade(metal, 0.45), shadow=(1, 1, 1, 0.5))


def make_first():
    cv = card((1.0, 0.80, 0.20), (0.90, 0.45, 0.05), (0.45, 0.22, 0.0))
    for sx, sy, r in ((70, 140, 26), (410, 140, 26), (110, 215, 16), (370, 215, 16)):
        cv.star(sx, sy, r, (1.0, 1.0, 0.85, 1.0))
    medal(cv, "1", (1.0, 0.84, 0.15), (0.85, 0.10, 0.10))
    cv.text("+150$", W / 2, 228, 5, (0.15, 0.55, 0.10, 1), shadow=(1, 1, 0.8, 1))
    return cv


def make_second():
    cv = card((0.80, 0.86, 0.95), (0.45, 0.52, 0.65), (0.20, 0.24, 0.32))
    medal(cv, "2", (0.82, 0.84, 0.88), (0.15, 0.30, 0.80))
    cv.text("+100$", W / 2, 228, 5, (0.15, 0.55, 0.10, 1), shadow=(1, 1, 1, 1))
    return cv


def make_third():
    cv = card((0.88, 0.62, 0.40), (0.55, 0.30, 0.15), (0.30, 0.14, 0.05))
    medal(cv, "3", (0.80, 0.50, 0.25), (0.10, 0.50, 0.25))
    cv.text("+50$", W / 2, 228, 5, (0.10, 0.45, 0.08, 1), shadow=(1, 0.92, 0.8, 1))
    return cv


def make_lose():
    cv = card((0.35, 0.06, 0.06), (0.12, 0.02, 0.02), (0.05, 0.0, 0.0))
    cx, cy = W / 2, 152
    # A wrecked car side on: body, cab, flattened wheels, and a big cross over it.
    cv.round_rect(cx - 90, cy - 10, 180, 44, 10, (0.45, 0.45, 0.48, 1))
    cv.polygon([(cx - 50, cy - 10), (cx - 30, cy - 44), (cx + 30, cy - 38), (cx + 55, cy - 10)], (0.38, 0.38, 0.42, 1))
    cv.polygon([(cx - 40, cy - 12), (cx - 26, cy - 36), (cx + 24, cy - 32), (cx + 42, cy - 12)], (0.15, 0.18, 0.22, 1))
    for wx in (cx - 52, cx + 52):
        cv.circle(wx, cy + 36, 18, (0.08, 0.08, 0.08, 1))
        cv.circle(wx, cy + 36, 8, (0.5, 0.5, 0.5, 1))
    cv.thick_line(cx - 75, cy - 62, cx + 75, cy + 62, 20, (0.95, 0.15, 0.10, 0.95))
    cv.thick_line(cx + 75, cy - 62, cx - 75, cy + 62, 20, (0.95, 0.15, 0.10, 0.95))
    return cv


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'textures', 'result')
    os.makedirs(out, exist_ok=True)
    for name, make in (('lose', make_lose), ('third', make_third), ('second', make_second), ('first', make_first)):
        path = os.path.join(out, name + '.png')
        make().png(path)
        print(os.path.normpath(path))


if __name__ == '__main__':
    main()
