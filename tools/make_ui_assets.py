#!/usr/bin/env python3
"""Makes the small interface assets the sandbox and menus use: a button face, a spinner ring
and a short beep. Run from the repository root; the output is committed under data/."""
import math
import os
import struct
import wave

from pngfile import write_png


def button_face(x, y, w=128, h=64, border=4):
    # A flat orange face with a darker rim: the flat middle is what screen tests look for.
    if x < border or y < border or x >= w - border or y >= h - border:
        return (150, 70, 10, 255)
    return (240, 130, 20, 255)


def spinner(x, y, size=64):
    # A ring that fades around its circumference, so its rotation is visible.
    cx = cy = (size - 1) / 2
    r = math.hypot(x - cx, y - cy)
    if r < size * 0.3 or r > size * 0.48:
        return (0, 0, 0, 0)
    a = (math.atan2(y - cy, x - cx) + math.pi) / (2 * math.pi)
    return (255, 255, 255, int(40 + 215 * a))


def beep(path, freq=880.0, seconds=0.15, rate=22050):
    n = int(seconds * rate)
    frames = bytearray()
    for i in range(n):
        t = i / rate
        env = min(1.0, i / (0.005 * rate)) * min(1.0, (n - i) / (0.03 * rate))  # no clicks
        frames += struct.pack("<h", int(0.5 * 32767 * env * math.sin(2 * math.pi * freq * t)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    os.makedirs("data/textures", exist_ok=True)
    os.makedirs("data/sounds", exist_ok=True)
    write_png("data/textures/ui_button.png", 128, 64, button_face)
    write_png("data/textures/ui_spinner.png", 64, 64, spinner)
    beep("data/sounds/ui_beep.wav")
