"""The one PNG writer every picture tool uses: 8-bit RGBA, rows unfiltered, zlib level 9, so the
committed pictures come out byte for byte the same on every run. Standard library only."""
import struct
import zlib


def png_bytes(w, h, rgba):
    """rgba: w * h * 4 bytes, rows top to bottom."""
    stride = w * 4
    raw = bytearray()
    for y in range(h):
        raw.append(0)  # filter: none
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def write_png(path, w, h, pixel):
    """pixel(x, y) -> (r, g, b, a) in 0..255, y down from the top row."""
    rgba = bytearray()
    for y in range(h):
        for x in range(w):
            rgba.extend(bytes(pixel(x, y)))
    write_rgba(path, w, h, rgba)


def write_rgba(path, w, h, rgba):
    with open(path, "wb") as f:
        f.write(png_bytes(w, h, rgba))
