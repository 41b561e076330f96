#!/usr/bin/env python3
"""Writes the game's sounds (data/sounds/*.wav): the engine loop, three crash clips by impact
strength, the tyre squeal, the siren, the hitch clunk, the explosion and the UI click.

Everything is synthesised here: additive tones, filtered noise and envelopes; no recorded
samples. The loops (engine, squeal, siren) hold a whole number of cycles of every partial, so
they repeat without a click. Noise comes from a seeded generator, so running this twice gives
the same bytes. 16-bit mono at 22050 Hz: the whole set is a few hundred kilobytes, small enough
that a compressed format would buy nothing.
"""
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "sounds")


def write(name, samples, peak=0.8):
    """Normalises to `peak` of full scale and writes a mono 16-bit WAV."""
    top = max(1e-9, max(abs(s) for s in samples))
    k = peak / top
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s * k)) * 32767))) for s in samples)
    os.makedirs(OUT, exist_ok=True)
    with wave.open(os.path.join(OUT, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def lowpass(xs, cutoff):
    """One-pole low-pass at `cutoff` Hz."""
    a = 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)
    y, out = 0.0, []
    for x in xs:
        y += a * (x - y)
        out.append(y)
    return out


def highpass(xs, cutoff):
    lp = lowpass(xs, cutoff)
    return [x - l for x, l in zip(xs, lp)]


def noise(n, seed):
    r = random.Random(seed)
    return [r.uniform(-1.0, 1.0) for _ in range(n)]


def fade_edges(xs, attack=0.003, release=0.02):
    """No clicks at the start and end of a one-shot."""
    n = len(xs)
    a, r = max(1, int(attack * RATE)), max(1, int(release * RATE))
    return [x * min(1.0, i / a) * min(1.0, (n - 1 - i) / r) for i, x in enumerate(xs)]


def engine_loop():
    # 0.5 s holding 30 cycles of a 60 Hz firing rhythm: a low, rough fundamental that the
    # rpm-driven pitch raises to a howl. The harmonics give the growl; a per-cycle pulse of noise (the same noise every cycle, so the
    # loop stays periodic) gives the exhaust its rasp.
    n = RATE // 2
    f0 = 60.0
    harmonics = [(1, 1.0), (2, 0.6), (3, 0.45), (4, 0.3), (6, 0.18), (8, 0.1), (11, 0.05)]
    period = n // 30  # samples per cycle (735)
    rasp = lowpass(noise(period, 11), 2500)
    out = []
    for i in range(n):
        t = i / RATE
        s = sum(a * math.sin(2 * math.pi * f0 * h * t + h * 0.7) for h, a in harmonics)
        ph = (i % period) / period
        pulse = math.exp(-ph * 9.0)  # each firing kicks, then dies away
        s = s * (0.55 + 0.45 * pulse) + 0.9 * rasp[i % period] * pulse
        out.append(s)
    return out


def crash(seconds, seed, body, ring, thump):
    """A hit: a noise burst (crumpling sheet metal), inharmonic partials that ring on (panels),
    and a low thump (the chassis). `body` low-passes the burst: heavier hits sound darker."""
    n = int(seconds * RATE)
    burst = lowpass(noise(n, seed), body)
    r = random.Random(seed + 1)
    partials = [(r.uniform(300, 1900), r.uniform(0.2, 0.5), r.uniform(5, 12)) for _ in range(ring)]
    out = []
    for i in range(n):
        t = i / RATE
        s = burst[i] * math.exp(-t * 9.0) * 1.4
        # Crumple: a few later bursts, as the panels fold.
        for k, at in enumerate((0.05, 0.11, 0.2)):
            if t > at:
                s += burst[(i * 7 + k * 997) % n] * 0.5 * math.exp(-(t - at) * 25.0)
        for f, a, d in partials:
            s += a * math.sin(2 * math.pi * f * t) * math.exp(-t * d)
        s += thump * math.sin(2 * math.pi * (55 + 40 * math.exp(-t * 20)) * t) * math.exp(-t * 7.0)
        out.append(s)
    return fade_edges(out)


def squeal_loop():
    # 1 s: a tyre's scream near 1 kHz, wobbling 6 times a second, over hiss. Carrier, wobble and
    # its sidebands hold whole cycles in the second, so the loop is seamless.
    n = RATE
    hiss = highpass(noise(n, 21), 1500)
    # The hiss's ends are blended so its loop point does not click.
    blend = RATE // 20
    for i in range(blend):
        w = i / blend
        hiss[i] = hiss[i] * w + hiss[n - blend + i] * (1 - w)
    out = []
    for i in range(n):
        t = i / RATE
        phase = 2 * math.pi * 1020 * t + 25.0 * math.sin(2 * math.pi * 6 * t) / 6.0
        s = math.sin(phase) + 0.35 * math.sin(2 * phase) + 0.15 * math.sin(3 * phase)
        s *= 0.8 + 0.2 * math.sin(2 * math.pi * 11 * t)
        out.append(s + 0.35 * hiss[i])
    return out


def siren_loop():
    # Two tones, 0.5 s each (hi-lo), whole cycles in each half; odd harmonics make it brassy.
    n = RATE
    out, phase = [], 0.0
    for i in range(n):
        f = 960.0 if i < n // 2 else 720.0
        phase += 2 * math.pi * f / RATE
        s = math.sin(phase) + 0.3 * math.sin(3 * phase) + 0.12 * math.sin(5 * phase)
        out.append(s)
    return out


def hitch_clunk():
    # The coupling closing: a sharp metal knock, a short ring and a second, softer knock.
    n = int(0.45 * RATE)
    click = highpass(noise(n, 31), 800)
    out = []
    for i in range(n):
        t = i / RATE
        s = click[i] * math.exp(-t * 80) * 1.5
        s += 0.6 * math.sin(2 * math.pi * 1450 * t) * math.exp(-t * 30)
        s += 0.4 * math.sin(2 * math.pi * 2230 * t) * math.exp(-t * 45)
        s += 0.8 * math.sin(2 * math.pi * 90 * t) * math.exp(-t * 25)
        if t > 0.12:
            u = t - 0.12
            s += click[(i * 3) % n] * math.exp(-u * 90) * 0.7 + 0.5 * math.sin(2 * math.pi * 70 * u) * math.exp(-u * 30)
        out.append(s)
    return fade_edges(out)


def explosion():
    # A blast: broadband crack, then a long dark rumble whose low-pass closes as it dies.
    n = int(2.2 * RATE)
    raw = noise(n, 41)
    dark = lowpass(lowpass(raw, 300), 300)
    bright = lowpass(raw, 4000)
    out = []
    for i in range(n):
        t = i / RATE
        s = bright[i] * math.exp(-t * 14) * 1.2
        s += dark[i] * 6.0 * math.exp(-t * 1.8)
        s += 0.9 * math.sin(2 * math.pi * (38 + 30 * math.exp(-t * 6)) * t) * math.exp(-t * 2.5)
        out.append(s)
    return fade_edges(out, attack=0.001, release=0.2)


def ui_click():
    # A short, soft tick: a decaying 2.2 kHz blip over a breath of noise.
    n = int(0.05 * RATE)
    hiss = highpass(noise(n, 51), 2000)
    out = []
    for i in range(n):
        t = i / RATE
        out.append((math.sin(2 * math.pi * 2200 * t) + 0.4 * hiss[i]) * math.exp(-t * 120))
    return fade_edges(out, attack=0.0005, release=0.005)


def main():
    write("engine_loop.wav", engine_loop(), peak=0.7)
    write("crash_light.wav", crash(0.45, 1, body=5000, ring=3, thump=0.4), peak=0.55)
    write("crash_medium.wav", crash(0.8, 2, body=3000, ring=5, thump=0.8), peak=0.75)
    write("crash_heavy.wav", crash(1.3, 3, body=1600, ring=7, thump=1.4), peak=0.95)
    write("tyre_squeal.wav", squeal_loop(), peak=0.5)
    write("siren.wav", siren_loop(), peak=0.6)
    write("hitch_clunk.wav", hitch_clunk(), peak=0.8)
    write("explosion.wav", explosion(), peak=0.95)
    write("ui_click.wav", ui_click(), peak=0.6)


if __name__ == "__main__":
    main()
