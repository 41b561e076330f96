#!/usr/bin/env python3
"""The README's table of dent, derby and Bullet-baseline figures, made from dentworks_bench output.

Run the benchmarks a few times, each run's output in a file of its own, then:

    tools/bench_table.py run1.txt run2.txt run3.txt              # prints the table
    tools/bench_table.py run*.txt --readme README.md              # and writes it into the README

Each row shows the least and the most of the runs (min-max) and, for a goal, whether every run
met it, none did, or how many did. A figure a run could not measure ("not measured") is shown as
such. The README's table sits between the lines <!-- bench-table:derby --> and
<!-- /bench-table:derby -->.
"""
import argparse
import re
import sys

# (the README's words, [labels the program prints], how many decimals, unit)
ROWS = [
    ("one impact on a 20,662-vertex body / one copy of its vertex buffer (stepped in turn)",
     ["dent: one impact on a 20k-vertex shell / one copy of its vertices"], 1, ""),
    ("the same impact with its normals redone, as the next drawn frame does",
     ["dent: the same with its normals redone (a drawn frame) / one copy"], 1, ""),
    ("one impact on a shipped derby car, its collision hull rebuilt, / 1 ms (5 % of a 20 ms step)",
     ["dent: one impact on a derby car with its hull / 1 ms (5 % of a fixed step)"], 2, ""),
    ("the same impact / the same car's impact with its hull left alone",
     ["dent: one impact on a derby car with its hull / the same without"], 0, ""),
    ("headless 5-car derby while all five are alive (at most the first 20 s), simulated s per wall s",
     ["derby, 5 cars, all alive: simulated s per wall s"], 0, ""),
    ("headless 10-car derby while all are alive", ["derby, 10 cars, all alive: simulated s per wall s"], 0, ""),
    ("headless 20-car derby while all are alive", ["derby, 20 cars, all alive: simulated s per wall s"], 0, ""),
    ("how long all stayed alive, 5 / 10 / 20 cars (at most 20 s)",
     ["derby, 5 cars: all alive for (s)", "derby, 10 cars: all alive for (s)", "derby, 20 cars: all alive for (s)"], 1,
     " s"),
    ("whole 600 s derby, 5 / 10 / 20 cars",
     ["derby, 5 cars, whole 600 s: simulated s per wall s", "derby, 10 cars, whole 600 s: simulated s per wall s",
      "derby, 20 cars, whole 600 s: simulated s per wall s"], 0, ""),
    ("cost per live car per step, 20 cars / 5 cars", ["derby: cost per live car per step, 20 cars / 5 cars"], 2, ""),
    ("a wrecked car per step / a live car (wrecks at rest, asleep)",
     ["derby: a wrecked car per step / a live car"], 3, ""),
    ("headless 5-car 600 s derby, peak memory", ["derby: headless peak memory, 5 cars, 600 s (MB)"], 1, " MB"),
    ("wheel colliders / `btRaycastVehicle`, 5 and 50 cars, Bullet's rays skipping its own body",
     ["physics step, 5 cars: wheel colliders / btRaycastVehicle",
      "physics step, 50 cars: wheel colliders / btRaycastVehicle"], 2, ""),
    ("AI-driven package cars / `btRaycastVehicle` with the same driver, 5 and 50 cars",
     ["vehicle package, 5 AI cars / btRaycastVehicle, same driver",
      "vehicle package, 50 AI cars / btRaycastVehicle, same driver"], 2, ""),
]

RATIO = re.compile(r"^(?P<label>.+?)\s+(?P<value>-?[0-9.]+|-)\s+(?P<dir><=|>=)\s+(?P<goal>[0-9.]+)\s+"
                   r"(?P<verdict>met|MISSED|not measured.*)$")
FIGURE = re.compile(r"^(?P<label>.+?)\s{2,}(?P<value>-?[0-9.]+)\s+(?P<unit>\S+)(\s.*)?$")
BEGIN, END = "<!-- bench-table:derby -->", "<!-- /bench-table:derby -->"


def read_run(path):
    """label -> (value or None, goal text or None, met or None) for one run's output."""
    out = {}
    section = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = re.sub(r"\x1b\[[0-9;]*m", "", line.rstrip("\n"))
            if re.match(r"^ratio\s+measured\s+goal", line):
                section = "ratio"
                continue
            if re.match(r"^figure\s+value", line):
                section = "figure"
                continue
            if section == "ratio":
                m = RATIO.match(line)
                if m:
                    value = None if m["value"] == "-" else float(m["value"])
                    goal = ("≤ " if m["dir"] == "<=" else "≥ ") + m["goal"].rstrip("0").rstrip(".")
                    met = None if value is None else m["verdict"] == "met"
                    out[m["label"]] = (value, goal, met)
            elif section == "figure":
                m = FIGURE.match(line)
                if m:
                    out[m["label"]] = (float(m["value"]), None, None)
    return out


def span(values, decimals):
    if not values:
        return "not measured"
    lo, hi = min(values), max(values)
    a, b = f"{lo:.{decimals}f}", f"{hi:.{decimals}f}"
    return a if a == b else f"{a}–{b}"


def table(runs):
    lines = ["| figure | measured | goal |", "|---|---|---|"]
    for words, labels, decimals, unit in ROWS:
        spans, goals, verdicts = [], [], []
        for label in labels:
            seen = [run[label] for run in runs if label in run]
            values = [v for v, _, _ in seen if v is not None]
            spans.append(span(values, decimals) + (unit if values else ""))
            goal = next((g for _, g, _ in seen if g), None)
            if goal:
                goals.append(goal)
                mets = [m for _, _, m in seen if m is not None]
                if not mets:
                    verdicts.append("not measured")
                elif all(mets):
                    verdicts.append("met")
                elif not any(mets):
                    verdicts.append("missed")
                else:
                    verdicts.append(f"met in {sum(mets)} of {len(mets)} runs")
        goal_text = "—"
        if goals:
            goal_text = goals[0] + unit + " — " + " / ".join(verdicts)
        lines.append(f"| {words} | {' / '.join(spans)} | {goal_text} |")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("runs", nargs="+", help="dentworks_bench output, one file a run")
    parser.add_argument("--readme", help="write the table into this README between its markers")
    args = parser.parse_args()
    runs = [read_run(p) for p in args.runs]
    text = table(runs)
    if not args.readme:
        sys.stdout.write(text)
        return 0
    with open(args.readme, encoding="utf-8") as f:
        readme = f.read()
    if BEGIN not in readme or END not in readme:
        sys.stderr.write(f"{args.readme}: no {BEGIN} ... {END} lines to put the table between\n")
        return 1
    head, rest = readme.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(args.readme, "w", encoding="utf-8") as f:
        f.write(head + BEGIN + "\n" + text + END + tail)
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
