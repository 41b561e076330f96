#!/usr/bin/env python3
"""Writes the generated textures under data/textures (run from anywhere; output is committed).

grid.png  the floor: asphalt-grey tiles with lighter seams every metre-tile, so motion and
          distance read at a glance.
"""
import os

from pngfile import write_png

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "textures")


def grid(x, y):
    size, seam = 128, 3
    # A little deterministic grain keeps the tiles from looking like flat plastic.
    grain = ((x * 73856093) ^ (y * 19349663)) % 17 - 8
    checker = 8 if ((x // 64) + (y // 64)) % 2 else 0
    v = 92 + checker + grain
    if x % size < seam or y % size < seam:
        v = 170
    return (v, v, v + 4, 255)


if __name__ == "__main__":
    os.makedirs(ROOT, exist_ok=True)
    write_png(os.path.join(ROOT, "grid.png"), 256, 256, grid)
    print("wrote", os.path.join(ROOT, "grid.png"))
