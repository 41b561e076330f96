#!/usr/bin/env python3
"""Draws the house ads and the cross-promotion buttons: a banner for each banner size, the
interstitial, the video's backdrop and the car that crosses it, the "more games" and "remove
ads" link buttons and the bonus button of the promoted game. Python standard library only; it
borrows the canvas, the pixel font and the jeep of make_frontend_art.py. Run from the
repository root; the output under data/ads/ is committed."""
import os

import make_frontend_art as art
from make_frontend_art import Canvas, car_silhouette, word

OUT = os.path.join("data", "ads")

# The few extra letters and signs the ads spell (5x7 cells, like the front end's font).
art.FONT.update({
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "0": ["01110", "10011", "10101", "10101", "10101", "11001", "01110"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "+": ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    " ": ["00000"] * 7,
})

YELLOW = (250, 190, 40, 255)
WHITE = (255, 255, 255, 255)
SHADOW = (0, 0, 0, 140)
NIGHT = ((22, 26, 48, 255), (60, 24, 70, 255))


def save(cv, name):
    art.OUT = OUT
    cv.save(name)


def text_width(text, cell):
    return (len(text) * 6 - 1) * cell


def truck(cv, x, y, s, body, glass):
    """A side view of a box truck, s pixels long: the promoted game."""
    k = s / 100.0
    cv.rounded(x, y, 64 * k, 34 * k, 3 * k, (210, 210, 220, 255))
    cv.poly([(x + px * k, y + py * k) for px, py in [(66, 8), (86, 8), (98, 22), (100, 34), (66, 34)]], body)
    cv.poly([(x + px * k, y + py * k) for px, py in [(70, 12), (84, 12), (93, 22), (70, 22)]], glass)
    for wx in (16, 48, 84):
        cv.disc(x + wx * k, y + 36 * k, 9 * k, (20, 20, 24, 255))
        cv.disc(x + wx * k, y + 36 * k, 4 * k, (150, 150, 160, 255))


def banner(name, w, h):
    """A strip: the game's name, a dented jeep and a play badge, laid out for the strip's shape."""
    cv = Canvas(w, h)
    cv.gradient(*NIGHT)
    cv.rect(0, h - max(3, h // 25), w, max(3, h // 25), YELLOW)
    tall = h > w * 0.5
    if tall:  # the medium rectangle: jeep above, name and badge below
        car_silhouette(cv, w * 0.18, h * 0.12, w * 0.64, (200, 50, 35, 255), (120, 170, 210, 255))
        cell = w // 60
        word(cv, "DENTWORKS", (w - text_width("DENTWORKS", cell)) / 2, h * 0.52, cell, YELLOW, shadow=SHADOW)
        bw, bh = w * 0.5, h * 0.16
        cv.rounded((w - bw) / 2, h * 0.72, bw, bh, bh / 2, (40, 170, 70, 255))
        pc = int(bh / 11)
        word(cv, "PLAY", (w - text_width("PLAY", pc)) / 2, h * 0.72 + (bh - 7 * pc) / 2, pc, WHITE)
    else:
        car_silhouette(cv, h * 0.15, h * 0.22, h * 1.4, (200, 50, 35, 255), (120, 170, 210, 255))
        bh = h * 0.56
        bw = bh * 2.4
        bx = w - bw - h * 0.2
        # The name takes what the jeep and the badge leave, centred in it.
        left, room = h * 1.75, bx - h * 1.75 - h * 0.2
        cell = max(2, int(min(h * 0.07, room / text_width("DENTWORKS", 1))))
        word(cv, "DENTWORKS", left + (room - text_width("DENTWORKS", cell)) / 2, (h - 7 * cell) / 2 - h * 0.04, cell,
             YELLOW, shadow=SHADOW)
        cv.rounded(bx, (h - bh) / 2, bw, bh, bh / 2, (40, 170, 70, 255))
        pc = max(2, int(bh / 11))
        word(cv, "PLAY", bx + (bw - text_width("PLAY", pc)) / 2, (h - 7 * pc) / 2, pc, WHITE)
    save(cv, name)


def main():
    os.makedirs(OUT, exist_ok=True)
    # Twice the sizes' units, so they stay sharp at the usual densities.
    banner("banner_Banner.png", 640, 100)
    banner("banner_MediumRectangle.png", 600, 500)
    banner("banner_IABBanner.png", 936, 120)
    banner("banner_Leaderboard.png", 1456, 180)
    banner("banner_SmartBanner.png", 640, 100)

    # Interstitial: the promoted game over a night road.
    cv = Canvas(800, 500)
    cv.gradient(*NIGHT)
    cv.rect(0, 360, 800, 140, (34, 32, 38, 255))
    for x in range(0, 800, 80):
        cv.rect(x + 10, 425, 44, 8, YELLOW)
    word(cv, "DENTWORKS", (800 - text_width("DENTWORKS", 9)) / 2, 40, 9, YELLOW, shadow=SHADOW)
    word(cv, "TRUCKS", (800 - text_width("TRUCKS", 7)) / 2, 120, 7, WHITE, shadow=SHADOW)
    truck(cv, 200, 220, 400, (40, 120, 200, 255), (150, 200, 230, 255))
    cv.rounded(300, 436, 200, 50, 25, (40, 170, 70, 255))
    word(cv, "PLAY", 400 - text_width("PLAY", 4) / 2, 447, 4, WHITE)
    save(cv, "interstitial.png")

    # The video's backdrop: an arena at dusk the car drives across.
    cv = Canvas(800, 500)
    cv.gradient((40, 60, 110, 255), (230, 120, 60, 255))
    cv.rect(0, 330, 800, 170, (46, 40, 36, 255))
    for x in range(0, 800, 40):
        cv.rect(x, 306, 36, 26, (180, 60, 40, 255) if (x // 40) % 2 else (230, 230, 230, 255))
    word(cv, "DENTWORKS", (800 - text_width("DENTWORKS", 7)) / 2, 60, 7, WHITE, shadow=SHADOW)
    save(cv, "video.png")
    cv = Canvas(300, 130)
    car_silhouette(cv, 10, 10, 280, (40, 120, 200, 255), (150, 200, 230, 255))
    save(cv, "video_car.png")

    # Link buttons: "more games" (a grid of four tiles) and "remove ads" (AD struck through).
    cv = Canvas(230, 58)
    cv.rounded(0, 0, 230, 58, 14, (30, 30, 36, 220))
    cv.rounded(3, 3, 224, 52, 12, (60, 110, 200, 255))
    for gx in (0, 1):
        for gy in (0, 1):
            cv.rounded(16 + gx * 18, 11 + gy * 18, 15, 15, 3, WHITE)
    word(cv, "GAMES", 64, 15, 4, WHITE)
    save(cv, "more_games.png")
    cv = Canvas(140, 78)
    cv.rounded(0, 0, 140, 78, 16, (30, 30, 36, 220))
    cv.rounded(3, 3, 134, 72, 14, (200, 50, 40, 255))
    word(cv, "AD", 70 - text_width("AD", 6) / 2, 18, 6, WHITE)
    cv.line(28, 62, 112, 16, 7, (30, 30, 36, 255))
    save(cv, "remove_ads.png")

    # The bonus button: the promoted truck and what it pays.
    cv = Canvas(140, 140)
    cv.disc(70, 74, 66, (0, 0, 0, 90))
    cv.disc(70, 70, 66, (250, 170, 40, 255))
    cv.disc(70, 70, 58, (40, 120, 200, 255))
    truck(cv, 25, 32, 90, (250, 170, 40, 255), (150, 200, 230, 255))
    word(cv, "+500", 70 - text_width("+500", 3) / 2, 90, 3, WHITE, shadow=SHADOW)
    save(cv, "bonus_trucks.png")


if __name__ == "__main__":
    main()
