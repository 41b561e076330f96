#!/usr/bin/env python3
"""Draws the front end's pictures: backgrounds of the splash, menus, garage, map choice and
loading screen, the image buttons, map tiles, arrows, dialog frames and the spinner.
Python standard library only (PNG via zlib). Run from the repository root; the output under
data/textures/frontend/ is committed."""
import math
import os

from pngfile import write_rgba

OUT = os.path.join("data", "textures", "frontend")


class Canvas:
    """RGBA pixels, y down from the top row; shapes are drawn with 4x4 supersampled coverage
    at their edges so scaled-up buttons stay smooth."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def blend(self, x, y, c, cover=1.0):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        p = self.px[y * self.w + x]
        a = c[3] / 255.0 * cover
        out_a = a + p[3] / 255.0 * (1 - a)
        if out_a <= 0:
            return
        for i in range(3):
            p[i] = int((c[i] * a + p[i] * (p[3] / 255.0) * (1 - a)) / out_a + 0.5)
        p[3] = int(out_a * 255 + 0.5)

    def shape(self, inside, bbox, colour):
        """inside(x, y) -> bool in pixel coordinates; colour is a tuple or colour(x, y)."""
        x0, y0, x1, y1 = [int(v) for v in bbox]
        for y in range(max(0, y0 - 1), min(self.h, y1 + 2)):
            for x in range(max(0, x0 - 1), min(self.w, x1 + 2)):
                n = 0
                for sy in range(4):
                    for sx in range(4):
                        if inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4):
                            n += 1
                if n:
                    c = colour(x, y) if callable(colour) else colour
                    self.blend(x, y, c, n / 16.0)

    def rect(self, x, y, w, h, c):
        self.shape(lambda px, py: x <= px < x + w and y <= py < y + h, (x, y, x + w, y + h), c)

    def rounded(self, x, y, w, h, r, c):
        def inside(px, py):
            qx = min(max(px, x + r), x + w - r)
            qy = min(max(py, y + r), y + h - r)
            return x <= px < x + w and y <= py < y + h and (px - qx) ** 2 + (py - qy) ** 2 <= r * r
        self.shape(inside, (x, y, x + w, y + h), c)

    def disc(self, cx, cy, r, c, inner=0.0):
        self.shape(lambda px, py: inner * inner <= (px - cx) ** 2 + (py - cy) ** 2 <= r * r,
                   (cx - r, cy - r, cx + r, cy + r), c)

    def poly(self, pts, c):
        def inside(px, py):
            odd = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    odd = not odd
                j = i
            return odd
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        self.shape(inside, (min(xs), min(ys), max(xs), max(ys)), c)

    def line(self, x0, y0, x1, y1, width, c):
        dx, dy = x1 - x0, y1 - y0
        ln = math.hypot(dx, dy) or 1
        nx, ny = -dy / ln * width / 2, dx / ln * width / 2
        self.poly([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], c)
        self.disc(x0, y0, width / 2, c)
        self.disc(x1, y1, width / 2, c)

    def gradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = [int(top[i] + (bottom[i] - top[i]) * t) for i in range(4)]
            for x in range(self.w):
                self.px[y * self.w + x] = list(c)

    def save(self, name):
        rgba = bytearray()
        for p in self.px:
            rgba.extend(bytes(p))
        write_rgba(os.path.join(OUT, name), self.w, self.h, rgba)


# A 5x7 pixel font for the few words baked into pictures (the game's name only: every caption
# a player reads in a language comes from data/texts).
FONT = {
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
}


def word(cv, text, x, y, cell, colour, shadow=None):
    for i, ch in enumerate(text):
        glyph = FONT[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == "1":
                    px, py = x + (i * 6 + gx) * cell, y + gy * cell
                    if shadow:
                        cv.rounded(px + cell * 0.25, py + cell * 0.25, cell, cell, cell * 0.2, shadow)
                    cv.rounded(px, py, cell * 0.92, cell * 0.92, cell * 0.2, colour)


def car_silhouette(cv, x, y, s, body, glass, dent=True):
    """A side view of a boxy jeep, s pixels long, with a dent in its door when asked."""
    k = s / 100.0
    pts = [(0, 30), (4, 18), (22, 16), (34, 2), (70, 2), (82, 16), (98, 20), (100, 32), (0, 32)]
    if dent:
        pts = [(0, 30), (4, 18), (22, 16), (34, 2), (50, 5), (58, 2), (70, 2), (82, 16), (98, 20), (100, 32),
               (62, 32), (56, 27), (48, 32), (0, 32)]
    cv.poly([(x + px * k, y + py * k) for px, py in pts], body)
    cv.poly([(x + px * k, y + py * k) for px, py in [(36, 5), (50, 5), (50, 15), (26, 15)]], glass)
    cv.poly([(x + px * k, y + py * k) for px, py in [(54, 5), (68, 5), (78, 15), (54, 15)]], glass)
    for wx in (20, 78):
        cv.disc(x + wx * k, y + 32 * k, 10 * k, (20, 20, 24, 255))
        cv.disc(x + wx * k, y + 32 * k, 5 * k, (150, 150, 160, 255))


def round_button(name, face, rim, icon):
    cv = Canvas(256, 256)
    cv.disc(128, 134, 118, (0, 0, 0, 90))
    cv.disc(128, 128, 118, rim)
    cv.disc(128, 128, 104, face)
    cv.disc(128, 100, 80, (255, 255, 255, 28))
    icon(cv)
    cv.save(name)


WHITE = (255, 255, 255, 255)


def icon_play(cv):
    cv.poly([(100, 70), (190, 128), (100, 186)], WHITE)


def icon_gear(cv):
    for i in range(8):
        a = i * math.pi / 4
        cx, cy = 128 + math.cos(a) * 62, 128 + math.sin(a) * 62
        cv.disc(cx, cy, 17, WHITE)
    cv.disc(128, 128, 62, WHITE)
    cv.disc(128, 128, 24, (70, 80, 95, 255))


def icon_cross(cv):
    cv.line(88, 88, 168, 168, 26, WHITE)
    cv.line(168, 88, 88, 168, 26, WHITE)


def icon_check(cv):
    cv.line(80, 132, 116, 168, 26, WHITE)
    cv.line(116, 168, 180, 92, 26, WHITE)


def icon_back(cv):
    cv.poly([(70, 128), (128, 76), (128, 108), (186, 108), (186, 148), (128, 148), (128, 180)], WHITE)


def icon_forward2(cv):
    cv.poly([(72, 76), (132, 128), (72, 180)], WHITE)
    cv.poly([(128, 76), (188, 128), (128, 180)], WHITE)


def trophy(cv, cx, cy, s, c):
    cv.poly([(cx - 40 * s, cy - 50 * s), (cx + 40 * s, cy - 50 * s), (cx + 30 * s, cy + 5 * s), (cx - 30 * s, cy + 5 * s)], c)
    cv.disc(cx, cy + 2 * s, 30 * s, c)
    cv.disc(cx - 42 * s, cy - 28 * s, 16 * s, c, inner=9 * s)
    cv.disc(cx + 42 * s, cy - 28 * s, 16 * s, c, inner=9 * s)
    cv.rect(cx - 8 * s, cy + 28 * s, 16 * s, 22 * s, c)
    cv.rounded(cx - 34 * s, cy + 48 * s, 68 * s, 14 * s, 4 * s, c)


def wide_button(name, face, rim, icon):
    """A wide plate (3:1) for the championship menu, icon on the left third."""
    cv = Canvas(384, 128)
    cv.rounded(4, 10, 376, 114, 28, (0, 0, 0, 90))
    cv.rounded(0, 0, 376, 114, 28, rim)
    cv.rounded(8, 8, 360, 98, 22, face)
    cv.rounded(8, 8, 360, 44, 22, (255, 255, 255, 30))
    icon(cv)
    cv.save(name)


def arena_tile(name, ground, wall, shape, seed):
    """A map tile: an arena seen from above with its wall, a few tyres and two cars."""
    cv = Canvas(256, 256)
    cv.rounded(0, 0, 256, 256, 26, (25, 28, 34, 255))
    cv.rounded(8, 8, 240, 240, 20, wall)
    if shape == "round":
        cv.disc(128, 128, 104, ground)
    elif shape == "oval":
        cv.shape(lambda x, y: ((x - 128) / 112) ** 2 + ((y - 128) / 80) ** 2 <= 1, (16, 48, 240, 208), ground)
    elif shape == "square":
        cv.rounded(24, 24, 208, 208, 10, ground)
    else:
        cv.poly([(128, 20), (236, 128), (128, 236), (20, 128)], ground)
    rnd = seed
    for i in range(7):
        rnd = (rnd * 1103515245 + 12345) & 0x7FFFFFFF
        a = (rnd % 628) / 100.0
        r = 40 + (rnd >> 8) % 50
        cv.disc(128 + math.cos(a) * r, 128 + math.sin(a) * r, 8, (30, 30, 30, 255), inner=3)
    cv.rounded(70, 110, 40, 22, 6, (200, 40, 30, 255))
    cv.rounded(150, 140, 22, 40, 6, (40, 110, 210, 255))
    cv.save(name)


def props_tile(name):
    """The props arena's tile: a square yard with the catapult's arm and ramp, three blue push
    pads along one side, red barrels and the skittles' triangle."""
    cv = Canvas(256, 256)
    cv.rounded(0, 0, 256, 256, 26, (25, 28, 34, 255))
    cv.rounded(8, 8, 240, 240, 20, (150, 120, 80, 255))
    cv.rounded(24, 24, 208, 208, 10, (128, 134, 118, 255))
    cv.rounded(70, 44, 70, 16, 4, (115, 120, 128, 255))
    cv.rounded(140, 46, 40, 12, 3, (90, 94, 100, 255))
    for y in (80, 122, 164):
        cv.rounded(190, y, 26, 26, 4, (25, 190, 240, 255))
    for x, y in ((70, 120), (96, 96), (128, 170), (150, 100), (60, 70)):
        cv.disc(x, y, 9, (205, 30, 20, 255))
    for row in range(4):
        for j in range(row + 1):
            cv.disc(64 + (j - row / 2) * 12, 196 + row * 10, 4, (245, 245, 238, 255))
    cv.save(name)


def main():
    os.makedirs(OUT, exist_ok=True)

    # Splash: the name over a dark workshop wall with a dented jeep.
    cv = Canvas(640, 400)
    cv.gradient((24, 28, 40, 255), (8, 9, 14, 255))
    for i in range(0, 640, 40):
        cv.rect(i, 300, 2, 100, (40, 44, 58, 255))
    cv.rect(0, 300, 640, 3, (70, 74, 90, 255))
    word(cv, "DENTWORKS", 50, 90, 10, (250, 170, 40, 255), shadow=(0, 0, 0, 160))
    car_silhouette(cv, 200, 200, 240, (200, 50, 35, 255), (120, 170, 210, 255))
    cv.save("splash.png")

    # Main menu: dusk over an arena wall, lights on poles.
    cv = Canvas(640, 400)
    cv.gradient((40, 60, 110, 255), (230, 120, 60, 255))
    cv.rect(0, 290, 640, 110, (40, 34, 30, 255))
    for x in range(0, 640, 32):
        cv.rect(x, 270, 28, 24, (180, 60, 40, 255) if (x // 32) % 2 else (230, 230, 230, 255))
    for x in (80, 320, 560):
        cv.rect(x - 3, 120, 6, 160, (30, 30, 34, 255))
        cv.disc(x, 118, 16, (255, 240, 190, 255))
    word(cv, "DENTWORKS", 176, 30, 5, (255, 255, 255, 255), shadow=(0, 0, 0, 120))
    car_silhouette(cv, 380, 230, 160, (40, 110, 200, 255), (170, 210, 240, 255))
    cv.save("menu_bg.png")

    round_button("btn_play.png", (50, 170, 80, 255), (20, 90, 40, 255), icon_play)
    round_button("btn_options.png", (70, 80, 95, 255), (35, 40, 50, 255), icon_gear)
    round_button("btn_exit.png", (200, 60, 50, 255), (110, 25, 20, 255), icon_cross)
    round_button("btn_yes.png", (50, 170, 80, 255), (20, 90, 40, 255), icon_check)
    round_button("btn_no.png", (200, 60, 50, 255), (110, 25, 20, 255), icon_cross)
    round_button("btn_back.png", (70, 80, 95, 255), (35, 40, 50, 255), icon_back)

    gold = (250, 200, 60, 255)
    wide_button("btn_new_champ.png", (210, 130, 30, 255), (120, 70, 10, 255),
                lambda cv: (trophy(cv, 120, 52, 0.62, WHITE), cv.rect(220, 50, 70, 14, WHITE), cv.rect(248, 22, 14, 70, WHITE)))
    wide_button("btn_continue.png", (50, 140, 200, 255), (20, 70, 110, 255),
                lambda cv: (cv.poly([(150, 22), (210, 57), (150, 92)], WHITE), cv.poly([(200, 22), (260, 57), (200, 92)], WHITE)))
    wide_button("btn_prev.png", (70, 80, 95, 255), (35, 40, 50, 255),
                lambda cv: cv.poly([(130, 57), (180, 20), (180, 42), (250, 42), (250, 72), (180, 72), (180, 94)], WHITE))

    # Championship: a podium under spotlights, and the new-championship dialog.
    cv = Canvas(640, 400)
    cv.gradient((20, 20, 45, 255), (60, 30, 70, 255))
    for cx in (200, 440):
        cv.poly([(cx, 0), (cx - 120, 400), (cx + 120, 400)], (255, 255, 220, 22))
    cv.rect(420, 250, 80, 150, (200, 200, 210, 255))
    cv.rect(500, 290, 80, 110, (170, 170, 180, 255))
    cv.rect(340, 310, 80, 90, (150, 110, 80, 255))
    trophy(cv, 460, 190, 0.9, gold)
    cv.save("champ_bg.png")
    cv = Canvas(480, 320)
    cv.rounded(0, 0, 480, 320, 30, (15, 18, 28, 235))
    cv.rounded(10, 10, 460, 300, 24, (45, 50, 70, 240))
    # The top fifth stays plain: the menu writes its warning there in the player's language.
    trophy(cv, 240, 160, 0.9, gold)
    cv.disc(240, 165, 95, (250, 200, 60, 60), inner=87)
    cv.save("champ_dialog.png")

    # Map choice and loading.
    cv = Canvas(640, 400)
    cv.gradient((50, 70, 50, 255), (25, 35, 25, 255))
    for y in range(0, 400, 20):
        for x in range((y // 20) % 2 * 20, 640, 40):
            cv.rect(x, y, 20, 20, (255, 255, 255, 10))
    cv.save("map_bg.png")
    cv = Canvas(512, 137)
    cv.poly([(40, 0), (512, 0), (512, 137), (0, 137)], (20, 20, 26, 220))
    cv.rect(40, 118, 472, 6, (250, 170, 40, 255))
    cv.save("footer_up.png")
    cv = Canvas(512, 97)
    cv.rect(0, 0, 512, 97, (20, 20, 26, 220))
    cv.rect(0, 8, 512, 6, (250, 170, 40, 255))
    cv.save("footer_bottom.png")
    arena_tile("map1.png", (170, 140, 100, 255), (120, 120, 130, 255), "round", 1)
    arena_tile("map2.png", (120, 150, 90, 255), (140, 90, 60, 255), "oval", 2)
    arena_tile("map3.png", (150, 150, 155, 255), (200, 60, 40, 255), "square", 3)
    arena_tile("map4.png", (200, 180, 130, 255), (60, 90, 150, 255), "diamond", 4)
    props_tile("map5.png")
    cv = Canvas(640, 400)
    cv.gradient((30, 30, 40, 255), (10, 10, 14, 255))
    car_silhouette(cv, 60, 250, 200, (60, 60, 70, 255), (90, 90, 100, 255))
    cv.save("loading_bg.png")
    cv = Canvas(64, 64)
    for y in range(64):
        for x in range(64):
            d = max(abs(x - 31.5), abs(y - 31.5)) / 32
            cv.px[y * 64 + x] = [0, 0, 0, int(max(0, d - 0.6) / 0.4 * 150)]
    cv.save("loading_vignette.png")
    cv = Canvas(128, 128)
    for i in range(12):
        a = i / 12 * 2 * math.pi
        alpha = int(40 + 215 * i / 11)
        cv.line(64 + math.cos(a) * 30, 64 + math.sin(a) * 30, 64 + math.cos(a) * 54, 64 + math.sin(a) * 54, 10,
                (250, 170, 40, alpha))
    cv.save("spinner.png")

    # Garage: a workshop with a roller door (behind the main panel), GUI parts.
    cv = Canvas(640, 400)
    cv.gradient((70, 74, 84, 255), (36, 38, 44, 255))
    cv.rect(120, 40, 400, 250, (90, 94, 104, 255))
    for y in range(44, 290, 14):
        cv.rect(124, y, 392, 10, (110, 114, 126, 255))
    cv.rect(0, 290, 640, 110, (50, 50, 54, 255))
    for x in range(0, 640, 64):
        cv.poly([(x, 300), (x + 32, 300), (x + 2, 330), (x - 30, 330)], (230, 180, 40, 255))
    cv.save("garage_bg.png")
    cv = Canvas(256, 128)
    cv.rounded(0, 0, 256, 128, 18, (12, 14, 20, 235))
    cv.rounded(4, 4, 248, 120, 15, (38, 42, 56, 240))
    cv.rect(16, 10, 224, 3, (250, 170, 40, 255))
    cv.save("dialog.png")
    cv = Canvas(128, 48)
    cv.rounded(0, 0, 128, 48, 12, (20, 22, 28, 255))
    cv.rounded(2, 2, 124, 44, 10, (210, 120, 30, 255))
    cv.rounded(2, 2, 124, 20, 10, (255, 255, 255, 40))
    cv.save("button.png")
    cv = Canvas(128, 48)
    cv.rounded(0, 0, 128, 48, 12, (20, 22, 28, 255))
    cv.rounded(2, 2, 124, 44, 10, (240, 160, 50, 255))
    cv.save("button_hover.png")
    cv = Canvas(128, 48)
    cv.rounded(0, 0, 128, 48, 12, (20, 22, 28, 255))
    cv.rounded(2, 2, 124, 44, 10, (70, 76, 90, 255))
    cv.save("toggle_off.png")
    cv = Canvas(128, 48)
    cv.rounded(0, 0, 128, 48, 12, (250, 220, 120, 255))
    cv.rounded(3, 3, 122, 42, 10, (50, 160, 80, 255))
    cv.save("toggle_on.png")
    for name, flip in (("arrow_left.png", True), ("arrow_right.png", False)):
        cv = Canvas(128, 128)
        cv.disc(64, 64, 60, (20, 22, 28, 230))
        cv.disc(64, 64, 54, (210, 120, 30, 255))
        pts = [(48, 30), (94, 64), (48, 98)]
        if flip:
            pts = [(128 - x, y) for x, y in pts]
        cv.poly(pts, WHITE)
        cv.save(name)


if __name__ == "__main__":
    main()
