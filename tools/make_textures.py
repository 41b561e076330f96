#!/usr/bin/env python3
"""Writes the generated textures under data/textures (run from anywhere; output is committed).

grid.png  the floor: asphalt-grey tiles with lighter seams every metre-tile, so motion and
          distance read at a glance.
"""
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "textures")


def write_png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)  # no filter
        for x in range(w):
            rows.extend(pixel(x, y))
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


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
