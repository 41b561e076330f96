#!/usr/bin/env python3
"""Win rates of the single-player derby, printed like a benchmark.

Runs seven arenas x eight seeds (--seeds N for more), 600 s each, once per kind of player (idle, throttle held,
driving at the nearest bot), through `dentworks_bench --derby-outcome`, a few processes at a
time, and prints each kind's win rate and the stalls against the goals:

  idle player wins        <= 0.10
  driving player wins     >  0.50
  stalls (still undecided at the end) = 0
and how many derbies ended quiet (no car hit another for 60 s: places by hit points).

Usage, from the repository root after a build:
  python3 tools/derby_winrate.py [--jobs 4] [--bench build/test/dentworks_bench] [--seconds 600] [--seeds 8]
"""
import argparse
import collections
import concurrent.futures
import subprocess
import sys

ARENAS = ["derbytrack", "derbytrack1", "derbytrack2", "derbytrack3", "derbytrack4", "derbytrack5", "derbytrack6"]
PLAYERS = ["idle", "throttle", "drive"]


def run_one(bench, arena, seed, player, seconds):
    out = subprocess.run([bench, "--derby-outcome", arena, str(seed), player, str(seconds)],
                         capture_output=True, text=True, check=False)
    for line in out.stdout.splitlines():
        if line.startswith("outcome "):
            fields = dict(f.split("=", 1) for f in line.split()[4:])
            return arena, seed, player, fields
    raise RuntimeError(f"{arena} seed {seed} {player}: no outcome line\n{out.stdout}{out.stderr}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default="build/test/dentworks_bench")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--seeds", type=int, default=8, help="seeds 1 to N per arena")
    ap.add_argument("--detail", action="store_true", help="print every derby's outcome")
    a = ap.parse_args()
    jobs = [(arena, seed, player) for arena in ARENAS for seed in range(1, a.seeds + 1)
            for player in PLAYERS]
    results = []
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for r in pool.map(lambda j: run_one(a.bench, *j, a.seconds), jobs):
            results.append(r)
            if a.detail:
                arena, seed, player, f = r
                print(f"{arena:12s} seed {seed}  {player:8s}  place {f['place']}  {f['how']:9s} "
                      f"at {float(f['end']):6.1f} s  quietest {float(f['quietest']):5.1f} s")
    wins = collections.Counter()
    runs = collections.Counter()
    stalls = collections.Counter()
    quiet = collections.Counter()
    ends = collections.defaultdict(list)
    per_arena = collections.defaultdict(collections.Counter)
    for arena, seed, player, f in results:
        runs[player] += 1
        won = f["place"] == "1"
        wins[player] += won
        per_arena[arena][player] += won
        if f["how"] == "undecided":
            stalls[player] += 1
        if f["how"] == "quiet":
            quiet[player] += 1
        ends[player].append(float(f["end"]))

    print(f"\nderby win rates, {len(ARENAS)} arenas x {a.seeds} seeds, {a.seconds:.0f} s each")
    print(f"{'arena':14s}" + "".join(f"{p + ' wins':>16s}" for p in PLAYERS))
    for arena in ARENAS:
        print(f"{arena:14s}" + "".join(f"{per_arena[arena][p]:>13d}/{a.seeds}" for p in PLAYERS))
    print(f"\n{'ratio':46s} {'measured':>9s}   goal")
    def ratio(label, value, goal, higher):
        met = value > goal if higher else value <= goal
        print(f"{label:46s} {value:9.3f}   {'>' if higher else '<='} {goal:.2f}  {'met' if met else 'MISSED'}")
    ratio("idle player's win rate", wins["idle"] / runs["idle"], 0.10, False)
    ratio("throttle-only player's win rate (no goal)", wins["throttle"] / runs["throttle"], 1.0, False)
    ratio("driving player's win rate", wins["drive"] / runs["drive"], 0.50, True)
    total_stalls = sum(stalls.values())
    ratio("stalled derbies, every player (count)", total_stalls, 0, False)
    for p in PLAYERS:
        e = sorted(ends[p])
        print(f"{p:9s} derby length: median {e[len(e) // 2]:6.1f} s, longest {e[-1]:6.1f} s, "
              f"ended quiet {quiet[p]}, stalls {stalls[p]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
