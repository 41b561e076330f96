#!/usr/bin/env python3
"""Listens to a windowed derby without a sound card: runs the game under Xvfb with OpenAL
Soft's "wave" output, which writes the final mix to a WAV file, then reads that file back and
says how the game sounds: levels over time, how long the start stays quiet, whether the
engines run on without gaps, the loud moments (crashes) above the engines, and whether
anything clips, goes silent for long or blows up (NaN, infinities, denormals).

    python3 tools/listen_derby.py                      # derbytrack2, 30 s, build/test/dentworks
    python3 tools/listen_derby.py --scene derbytrack1 --seconds 20 --keep /tmp/derby.wav
    python3 tools/listen_derby.py --wav /tmp/derby.wav # only analyse a file made before

The wave output mixes at wall-clock pace, so the file is as long as the run took, whatever the
game's clock did; the game is driven by touches on the gas and steering buttons. Only the
Python standard library is used. Exit status 1 when the mix clips, holds NaN or denormals, or
is silent for more than --max-silence seconds after the scene has started.
"""
import argparse
import array
import json
import math
import os
import struct
import subprocess
import sqlite3
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SILENT_DB = -60.0   # dBFS: quieter than this over a window is silence
CLIP = 0.999        # |sample| at or above this is clipped
WINDOW = 0.05       # s, level windows
PREFS_SCHEMA = ("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL "
                "CHECK (type IN (0, 1, 2)), value) WITHOUT ROWID; "
                "PRAGMA application_id = 1146581106; PRAGMA user_version = 1;")


def db(x):
    return 20 * math.log10(x) if x > 0 else -240.0


def run_game(args, wav):
    work = tempfile.mkdtemp(prefix="listen_derby_")
    conf = os.path.join(work, "alsoft.conf")
    with open(conf, "w") as f:
        f.write("[general]\ndrivers=wave\n[wave]\nfile=%s\n" % wav)
    prefs = os.path.join(work, "prefs.db")
    with sqlite3.connect(prefs) as c:
        c.executescript(PREFS_SCHEMA)
    # Gas from the first second, a right turn for a while, straight on again: the jeep drives
    # into the others, so there are crashes to hear.
    touch = lambda frame, tid, x, y, phase: {"frame": frame, "touches": [{"id": tid, "x": x, "y": y, "phase": phase}]}
    script = {"frames": [touch(30, 1, 880, 130, "began"), touch(300, 2, 250, 95, "began"),
                         touch(500, 2, 250, 95, "ended"), touch(900, 3, 90, 95, "began"),
                         touch(1000, 3, 90, 95, "ended")]}
    inputs = os.path.join(work, "input.json")
    with open(inputs, "w") as f:
        json.dump(script, f)
    env = dict(os.environ, ALSOFT_CONF=conf, ALSOFT_DRIVERS="wave")
    cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", args.game, "--prefs", prefs,
           "--scene", args.scene, "--input", inputs, "--seconds", str(args.seconds), "--seed", str(args.seed)]
    out = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=args.seconds * 10 + 120)
    return out.stdout + out.stderr


def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit("%s: not a WAV file" % path)
    i, fmt, samples = 12, None, None
    while i + 8 <= len(data):
        cid, size = data[i:i + 4], struct.unpack("<I", data[i + 4:i + 8])[0]
        body = data[i + 8:i + 8 + size]
        if cid == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE:  # extensible: the real format is the sub-format's first two bytes
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif cid == b"data":
            samples = body
            break
        i += 8 + size + (size & 1)
    if not fmt or samples is None:
        sys.exit("%s: no format or data chunk" % path)
    tag, channels, rate, bits = fmt
    if tag == 3 and bits == 32:
        a = array.array("f")
        a.frombytes(samples[:len(samples) // 4 * 4])
        return list(a), channels, rate
    if tag == 1 and bits == 16:
        a = array.array("h")
        a.frombytes(samples[:len(samples) // 2 * 2])
        return [x / 32768.0 for x in a], channels, rate
    sys.exit("%s: format %d with %d bits is not read here (float 32 or PCM 16 are)" % (path, tag, bits))


def fundamental(mono, rate):
    """The strongest period between 30 and 200 Hz (the engines' firing rhythm), by
    autocorrelation of the signal averaged down to about 2 kHz; 0 when nothing repeats."""
    k = max(1, rate // 2000)
    low = [sum(mono[i:i + k]) / k for i in range(0, len(mono) - k + 1, k)]
    r = rate / k
    energy = sum(x * x for x in low)
    if energy <= 0:
        return 0.0
    best, best_lag = 0.0, 0
    for lag in range(int(r / 200), int(r / 30) + 1):
        c = sum(a * b for a, b in zip(low, low[lag:])) / energy
        if c > best:
            best, best_lag = c, lag
    return r / best_lag if best_lag and best > 0.3 else 0.0


def analyse(samples, channels, rate, max_silence):
    frames = len(samples) // channels
    bad = sum(1 for x in samples if x != x or math.isinf(x))
    denormal = sum(1 for x in samples if x != 0 and abs(x) < 1.1754944e-38)
    clipped = sum(1 for x in samples if abs(x) >= CLIP)
    peak = max((abs(x) for x in samples if x == x), default=0.0)
    step = int(rate * WINDOW) * channels
    levels = []  # (rms dB, peak dB, zero crossings per second of the first channel)
    for w in range(0, len(samples) - step + 1, step):
        seg = samples[w:w + step]
        rms = math.sqrt(sum(x * x for x in seg) / len(seg))
        first = seg[::channels]
        crossings = sum(1 for a, b in zip(first, first[1:]) if (a < 0) != (b < 0))
        levels.append((db(rms), db(max(abs(x) for x in seg)), crossings / WINDOW))
    loud = [i for i, (r, _, _) in enumerate(levels) if r > SILENT_DB]
    start = loud[0] if loud else len(levels)
    longest = run = 0
    for r, _, _ in levels[start:]:
        run = run + 1 if r <= SILENT_DB else 0
        longest = max(longest, run)
    playing = levels[start:]
    rms_sorted = sorted(r for r, _, _ in playing) or [-240.0]
    floor = rms_sorted[len(rms_sorted) // 2]
    # A crash: a window whose peak stands 6 dB over the engines' typical peak (their own crest
    # factor is some 12 dB, so the level alone would count every engine cycle), once a second.
    peaks = sorted(p for _, p, _ in playing) or [-240.0]
    engine_peak = peaks[len(peaks) // 2]
    crashes, last = [], -1e9
    for i, (_, p, _) in enumerate(playing):
        t = (start + i) * WINDOW
        if p > engine_peak + 6 and t - last > 1.0:
            crashes.append((t, p))
            last = t
    print("mix: %.1f s, %d channels at %d Hz" % (frames / rate, channels, rate))
    print("quiet lead-in (loading): %.2f s" % (start * WINDOW))
    print("peak %.1f dBFS, clipped samples %d, NaN/inf %d, denormals %d" % (db(peak), clipped, bad, denormal))
    print("after the start: median level %.1f dBFS, quietest %.1f, loudest %.1f; longest silence %.2f s"
          % (floor, rms_sorted[0], rms_sorted[-1], longest * WINDOW))
    print("loud moments (crash candidates, peak dBFS): " +
          (", ".join("%.1f s %.1f" % c for c in crashes) or "none"))
    print("second  level dBFS  peak dBFS  zero crossings/s  engine rhythm Hz (0: none found)")
    per = int(round(1 / WINDOW))
    for s in range(0, len(levels), per):
        chunk = levels[s:s + per]
        mono = samples[s * step:(s + per) * step:channels]
        print("%5d   %9.1f  %9.1f  %16.0f  %8.0f" % (s // per, sum(r for r, _, _ in chunk) / len(chunk),
                                                      max(p for _, p, _ in chunk),
                                                      sum(z for _, _, z in chunk) / len(chunk), fundamental(mono, rate)))
    problems = []
    if clipped:
        problems.append("clips")
    if bad or denormal:
        problems.append("NaN, infinities or denormals")
    if not loud:
        problems.append("silent throughout")
    elif longest * WINDOW > max_silence:
        problems.append("silent for %.2f s after the start" % (longest * WINDOW))
    print("verdict: " + ("; ".join(problems) if problems else "sounds like a derby: continuous, no clipping, no blow-ups"))
    return not problems


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--game", default=os.path.join(ROOT, "build", "test", "dentworks"))
    p.add_argument("--scene", default="derbytrack2")
    p.add_argument("--seconds", type=int, default=30, help="game seconds to run")
    p.add_argument("--seed", type=int, default=3)
    p.add_argument("--wav", help="analyse this file instead of running the game")
    p.add_argument("--keep", help="where to keep the mix (default: a temporary file)")
    p.add_argument("--max-silence", type=float, default=1.0, help="s of silence allowed after the start")
    args = p.parse_args()
    wav = args.wav
    if not wav:
        wav = args.keep or os.path.join(tempfile.mkdtemp(prefix="listen_derby_"), "derby.wav")
        log = run_game(args, wav)
        for line in log.splitlines():
            if "died" in line or "hit points at the end" in line:
                print("game: " + line.strip())
        if not os.path.exists(wav):
            sys.exit("the wave output wrote nothing (is libopenal1 installed?)\n" + log[-2000:])
    ok = analyse(*read_wav(wav), args.max_silence)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
