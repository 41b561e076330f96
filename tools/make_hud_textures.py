#!/usr/bin/env python3
"""Draws the play scene's HUD textures into data/textures/hud: the four driving buttons
(throttle, brake, steer left, steer right), the health bar's frame and its damage fill, the
pause button, the camera button and the police chase's wanted stars. Run from anywhere; the output is committed.

Each image has the aspect of the rectangle the scene script lays it out in, so nothing is
stretched: throttle W/10 x W/6, brake W/10 x W/8, steering W/7 x W/10, health frame W/3 x W/20,
fill W/3.2 x W/30. The shapes are white-on-dark with a light rim so they read at a glance at the
half alpha the input component gives a released button.
"""
import math
import os

import pngfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "textures", "hud")
SS = 4  # supersamples per axis, for smooth edges


def write_png(path, w, h, pixel):
    """pixel(x, y) -> (r, g, b, a) floats 0..1, y down from the top row."""
    pngfile.write_png(path, w, h, lambda x, y: [max(0, min(255, int(round(c * 255)))) for c in pixel(x, y)])


def coverage(inside, x, y):
    n = 0
    for j in range(SS):
        for i in range(SS):
            if inside(x + (i + 0.5) / SS, y + (j + 0.5) / SS):
                n += 1
    return n / (SS * SS)


def over(dst, src, a):
    """src (rgb) with alpha a over dst (rgba)."""
    r, g, b, da = dst
    oa = a + da * (1 - a)
    if oa <= 0:
        return (0, 0, 0, 0)
    mix = lambda s, d: (s * a + d * da * (1 - a)) / oa
    return (mix(src[0], r), mix(src[1], g), mix(src[2], b), oa)


def rounded_rect(w, h, radius, inset=0.0):
    def inside(px, py):
        x0, y0, x1, y1 = inset, inset, w - inset, h - inset
        r = max(0.0, radius - inset)
        cx = min(max(px, x0 + r), x1 - r)
        cy = min(max(py, y0 + r), y1 - r)
        return x0 <= px <= x1 and y0 <= py <= y1 and (px - cx) ** 2 + (py - cy) ** 2 <= r * r
    return inside


def polygon(points):
    """Even-odd point-in-polygon test for a list of (x, y)."""
    def inside(px, py):
        hit = False
        n = len(points)
        for i in range(n):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
            if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit
    return inside


def arrow_up(w, h, cx, cy, size):
    """An arrow pointing up (image y down), centred on (cx, cy), `size` tall."""
    head_h, head_w, shaft_w = size * 0.5, size * 0.8, size * 0.32
    top = cy - size / 2
    return [(cx, top), (cx + head_w / 2, top + head_h), (cx + shaft_w / 2, top + head_h),
            (cx + shaft_w / 2, top + size), (cx - shaft_w / 2, top + size), (cx - shaft_w / 2, top + head_h),
            (cx - head_w / 2, top + head_h)]


def turn(points, cx, cy, quarter_turns):
    out = []
    for x, y in points:
        dx, dy = x - cx, y - cy
        for _ in range(quarter_turns % 4):
            dx, dy = -dy, dx
        out.append((cx + dx, cy + dy))
    return out


def button(w, h, symbol, accent):
    """A dark rounded plate with a light rim and a white symbol edged in the accent colour."""
    plate = rounded_rect(w, h, min(w, h) * 0.22)
    face = rounded_rect(w, h, min(w, h) * 0.22, inset=max(3.0, min(w, h) * 0.05))
    sym = polygon(symbol)
    # The symbol's edge: the same shape tested a little off in eight directions.
    e = max(2.0, min(w, h) * 0.035)
    offsets = [(math.cos(a) * e, math.sin(a) * e) for a in [k * math.pi / 4 for k in range(8)]]

    def edge(px, py):
        return any(sym(px + dx, py + dy) for dx, dy in offsets)

    def pixel(x, y):
        c = (0, 0, 0, 0)
        a = coverage(plate, x, y)
        if a:
            c = over(c, (0.92, 0.92, 0.92), a)
        a = coverage(face, x, y)
        if a:
            shade = 0.16 + 0.1 * (1 - y / h)
            c = over(c, (shade * 0.8, shade * 0.85, shade), a * 0.9)
        a = coverage(edge, x, y)
        if a:
            c = over(c, accent, a)
        a = coverage(sym, x, y)
        if a:
            c = over(c, (1, 1, 1), a)
        return c
    return pixel


def health_frame(w, h):
    # A light rim 1/6 of the height thick round a green well: the red damage fill, drawn on top
    # from the left, eats into the green as the car loses hit points.
    rim = h / 6.0
    outer = rounded_rect(w, h, h * 0.25)
    inner = rounded_rect(w, h, h * 0.25, inset=rim)

    def pixel(x, y):
        c = (0, 0, 0, 0)
        a = coverage(outer, x, y)
        if a:
            c = over(c, (0.9, 0.9, 0.88), a)
        a = coverage(inner, x, y)
        if a:
            t = y / h
            c = over(c, (0.1 + 0.1 * (1 - t), 0.55 + 0.25 * (1 - t), 0.15), a)
        return c
    return pixel


def health_fill(w, h):
    def pixel(x, y):
        t = y / h
        return (0.95 - 0.25 * t, 0.12 + 0.12 * (1 - t), 0.08, 1.0)
    return pixel


def pause(w, h):
    disc = lambda px, py: (px - w / 2) ** 2 + (py - h / 2) ** 2 <= (w * 0.48) ** 2
    face = lambda px, py: (px - w / 2) ** 2 + (py - h / 2) ** 2 <= (w * 0.43) ** 2
    bw, bh = w * 0.12, h * 0.4

    def bars(px, py):
        if abs(py - h / 2) > bh / 2:
            return False
        return abs(px - (w / 2 - w * 0.12)) <= bw / 2 or abs(px - (w / 2 + w * 0.12)) <= bw / 2

    def pixel(x, y):
        c = (0, 0, 0, 0)
        for shape, col, alpha in ((disc, (0.92, 0.92, 0.92), 1.0), (face, (0.12, 0.14, 0.18), 0.92), (bars, (1, 1, 1), 1.0)):
            a = coverage(shape, x, y)
            if a:
                c = over(c, col, a * alpha)
        return c
    return pixel


def camera(w, h):
    """The camera button: the pause button's disc with a white camera body, lens and viewfinder."""
    disc = lambda px, py: (px - w / 2) ** 2 + (py - h / 2) ** 2 <= (w * 0.48) ** 2
    face = lambda px, py: (px - w / 2) ** 2 + (py - h / 2) ** 2 <= (w * 0.43) ** 2
    bx0, by0, bx1, by1 = w * 0.24, h * 0.38, w * 0.76, h * 0.7
    body = rounded_rect(bx1 - bx0, by1 - by0, w * 0.06)
    hump_x0, hump_x1, hump_y0 = w * 0.38, w * 0.56, h * 0.3
    lens_r, lens_ring = w * 0.11, w * 0.065
    cx, cy = w / 2, (by0 + by1) / 2

    def shell(px, py):
        # rounded_rect works from the origin: test the body in its own frame.
        in_body = body(px - bx0, py - by0)
        in_hump = hump_x0 <= px <= hump_x1 and hump_y0 <= py <= by0 + 1
        return in_body or in_hump

    lens = lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= lens_r ** 2
    glass = lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= lens_ring ** 2

    def pixel(x, y):
        c = (0, 0, 0, 0)
        for shape, col, alpha in ((disc, (0.92, 0.92, 0.92), 1.0), (face, (0.12, 0.14, 0.18), 0.92),
                                  (shell, (1, 1, 1), 1.0), (lens, (0.12, 0.14, 0.18), 1.0),
                                  (glass, (0.55, 0.7, 0.9), 1.0)):
            a = coverage(shape, x, y)
            if a:
                c = over(c, col, a * alpha)
        return c
    return pixel


def star(w, h, fill):
    """A five-pointed wanted star: `fill` inside a dark rim, transparent around it."""
    def points(r_out):
        r_in = r_out * 0.42
        return [(w / 2 + (r_out if k % 2 == 0 else r_in) * math.sin(k * math.pi / 5),
                 h / 2 - (r_out if k % 2 == 0 else r_in) * math.cos(k * math.pi / 5) + h * 0.04) for k in range(10)]
    rim, face = polygon(points(w * 0.49)), polygon(points(w * 0.40))

    def pixel(x, y):
        c = (0, 0, 0, 0)
        c = over(c, (0.08, 0.06, 0.02), coverage(rim, x, y) * 0.9)
        return over(c, fill, coverage(face, x, y))
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    # Throttle: tall, green-edged up arrow. Brake: red-edged down arrow.
    w, h = 96, 160
    write_png(os.path.join(OUT, "throttle.png"), w, h, button(w, h, arrow_up(w, h, w / 2, h / 2, 72), (0.1, 0.75, 0.2)))
    w, h = 96, 120
    write_png(os.path.join(OUT, "brake.png"), w, h,
              button(w, h, turn(arrow_up(w, h, w / 2, h / 2, 64), w / 2, h / 2, 2), (0.85, 0.12, 0.08)))
    w, h = 136, 96
    up = arrow_up(w, h, w / 2, h / 2, 64)
    write_png(os.path.join(OUT, "left.png"), w, h, button(w, h, turn(up, w / 2, h / 2, 3), (0.95, 0.6, 0.1)))
    write_png(os.path.join(OUT, "right.png"), w, h, button(w, h, turn(up, w / 2, h / 2, 1), (0.95, 0.6, 0.1)))
    write_png(os.path.join(OUT, "health_frame.png"), 320, 48, health_frame(320, 48))
    write_png(os.path.join(OUT, "health_fill.png"), 64, 32, health_fill(64, 32))
    write_png(os.path.join(OUT, "pause.png"), 64, 64, pause(64, 64))
    write_png(os.path.join(OUT, "camera.png"), 64, 64, camera(64, 64))
    # The police chase's wanted stars: lit gold, and the dimmed one the scene shows beneath.
    write_png(os.path.join(OUT, "star.png"), 64, 64, star(64, 64, (1.0, 0.82, 0.15)))
    write_png(os.path.join(OUT, "star_dim.png"), 64, 64, star(64, 64, (0.35, 0.35, 0.38)))


if __name__ == "__main__":
    main()
