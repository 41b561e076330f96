#!/usr/bin/env python3
"""Fuzzes the data loaders: each case copies data/, damages one of its real JSON files with a
random mutator, and runs the game headless on it under AddressSanitizer and UBSan. A case
passes when the game loads the scene or refuses it with its error line and exit code; it fails
on a sanitizer report, a signal, an escaped exception or a hang. Not part of CI: it takes a
few minutes.

  python3 tools/fuzz_loaders.py --build            # configure and build build/asan first
  python3 tools/fuzz_loaders.py --cases 1000 --jobs 8 --seed 1

Failing cases are kept under build/fuzz/<case>/ (the damaged file, the command, its output)
and repeat with the same --seed. Python standard library only."""

import argparse
import concurrent.futures
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "data")

# Raw JSON text that Python's json module cannot write as a value: swapped in after dumping.
RAW_TOKENS = {
    "@@HUGE@@": "1e999",
    "@@TINY@@": "-1e999",
    "@@BIGINT@@": "123456789012345678901234567890",
    "@@FLOATMAX@@": "3.5e38",
}

INTERESTING = [
    None, True, False, 0, -1, 1, 2147483647, -2147483648, 2147483648, 4294967296, 99999999999,
    20000, 16384, 1000, 0.5, -0.0, 1e-45, "@@HUGE@@", "@@TINY@@", "@@BIGINT@@", "@@FLOATMAX@@",
    "", "x", "#nobody", "./missing", "..", "../../etc/passwd", "Default", "#zzzzzz",
    "y" * 100000, [], {}, [1, 2], [1, 2, 3], [1, 2, 3, 4], ["1", "0", "0"], {"a": 1},
]


def collect_nodes(value, out):
    """Every (container, key) pair in the document, so a mutation can replace any value."""
    if isinstance(value, dict):
        for k, v in value.items():
            out.append((value, k))
            collect_nodes(v, out)
    elif isinstance(value, list):
        for i, v in enumerate(value):
            out.append((value, i))
            collect_nodes(v, out)


def strings_in(value, out):
    if isinstance(value, str):
        out.append(value)
    elif isinstance(value, dict):
        for k, v in value.items():
            out.append(k)
            strings_in(v, out)
    elif isinstance(value, list):
        for v in value:
            strings_in(v, out)


def objects_in(value, out):
    if isinstance(value, dict):
        out.append(value)
        for v in value.values():
            objects_in(v, out)
    elif isinstance(value, list):
        for v in value:
            objects_in(v, out)


def mutate_tree(doc, rng, templates, raw):
    """Mutates doc in place; raw collects text to splice in after dumping (deep nesting, which
    Python itself could neither hold nor write)."""
    nodes = []
    collect_nodes(doc, nodes)
    if not nodes:
        return INTERESTING[rng.randrange(len(INTERESTING))]
    for _ in range(rng.randint(1, 3)):
        container, key = nodes[rng.randrange(len(nodes))]
        value = container[key]
        kind = rng.randrange(10)
        if kind <= 2:  # another value of any type
            container[key] = INTERESTING[rng.randrange(len(INTERESTING))]
        elif kind == 3 and isinstance(value, (int, float)) and not isinstance(value, bool):
            container[key] = rng.choice([value * 1000, -value, value + 1, value * 1e30, 0])
        elif kind == 4 and isinstance(container, dict):  # drop or add a field
            if rng.random() < 0.5:
                del container[key]
            else:
                container[key + "Typo"] = value
        elif kind == 5 and isinstance(container, list):  # drop, repeat or empty
            r = rng.random()
            if r < 0.4:
                del container[key]
            elif r < 0.8:
                container.extend([value] * rng.choice([1, 10, 1000]))
            else:
                container.clear()
        elif kind == 6:  # a string from elsewhere in the file: names, references, paths
            pool = []
            strings_in(doc, pool)
            if pool:
                container[key] = pool[rng.randrange(len(pool))]
        elif kind == 7:  # deep nesting, as arrays or as objects' children
            depth = rng.choice([10, 100, 130, 3000])
            token = "@@DEEP%d@@" % len(raw)
            inner = json.dumps(value)
            if rng.random() < 0.5:
                raw[token] = "[" * depth + inner + "]" * depth
            else:
                raw[token] = '{"name": "d", "children": [' * depth + '{"name": "leaf"}' + "]}" * depth
            container[key] = token
        elif kind == 8 and templates:  # an object that is a template, maybe of itself
            objs = []
            objects_in(doc, objs)
            if objs:
                objs[rng.randrange(len(objs))]["template"] = rng.choice(templates)
        else:  # a long string
            container[key] = "z" * rng.choice([100, 100000])
        nodes = []
        collect_nodes(doc, nodes)
        if not nodes:
            break
    return doc


def mutate_bytes(text, rng):
    b = bytearray(text.encode())
    for _ in range(rng.randint(1, 8)):
        if not b:
            break
        i = rng.randrange(len(b))
        r = rng.random()
        if r < 0.4:
            b[i] = rng.randrange(256)
        elif r < 0.7:
            del b[i:i + rng.randint(1, 50)]
        else:
            b[i:i] = bytes(rng.choice(b"[]{}\",:0123456789e-") for _ in range(rng.randint(1, 20)))
    if rng.random() < 0.2:
        b = b[:rng.randrange(len(b) + 1)]
    return bytes(b)


def json_files():
    out = []
    for folder, _, names in os.walk(DATA):
        for n in names:
            if n.endswith(".json"):
                out.append(os.path.relpath(os.path.join(folder, n), DATA))
    return sorted(out)


def run_case(args, index, files, scenes, templates):
    rng = random.Random(args.seed * 1000003 + index)
    rel = files[rng.randrange(len(files))]
    with open(os.path.join(DATA, rel), encoding="utf-8") as f:
        original = f.read()
    if rng.random() < 0.15:
        damaged = mutate_bytes(original, rng)
    else:
        raw = dict(RAW_TOKENS)
        doc = mutate_tree(json.loads(original), rng, templates, raw)
        text = json.dumps(doc, indent=1)
        for token, spliced in raw.items():
            text = text.replace('"' + token + '"', spliced)
        damaged = text.encode()
    if rel.startswith("scenes/") and rng.random() < 0.8:
        scene = os.path.basename(rel)[:-5]
    else:
        scene = rng.choice(scenes)

    work = tempfile.mkdtemp(prefix="dw-fuzz-")
    try:
        data = os.path.join(work, "data")
        # Hard links: the copy costs nothing and the damaged file is written as a new file.
        shutil.copytree(DATA, data, copy_function=os.link)
        target = os.path.join(data, rel)
        os.unlink(target)
        with open(target, "wb") as f:
            f.write(damaged)
        cmd = [args.binary, "--headless", "--data", data, "--scene", scene, "--frames", str(args.frames),
               "--seed", str(index)]
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1:handle_abort=1"
        env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
        start = time.monotonic()
        try:
            p = subprocess.run(cmd, capture_output=True, timeout=args.timeout, env=env)
            code, out = p.returncode, (p.stdout + p.stderr).decode(errors="replace")
        except subprocess.TimeoutExpired as e:
            code, out = "hang", ((e.stdout or b"") + (e.stderr or b"")).decode(errors="replace")
        seconds = time.monotonic() - start
        bad = code == "hang" or code not in (0, 2) or "Sanitizer" in out or "runtime error:" in out \
            or "terminate called" in out
        verdict = "hang" if code == "hang" else ("crash" if bad else ("refused" if code == 2 else "loaded"))
        if bad:
            keep = os.path.join(args.out, "case%05d" % index)
            os.makedirs(keep, exist_ok=True)
            with open(os.path.join(keep, os.path.basename(rel)), "wb") as f:
                f.write(damaged)
            with open(os.path.join(keep, "report.txt"), "w") as f:
                f.write("file: data/%s\nscene: %s\ncommand: %s\nexit: %s\n\n%s" % (rel, scene, " ".join(cmd), code, out[-20000:]))
        return index, rel, verdict, seconds, out.strip().splitlines()[-1:] if out.strip() else []
    finally:
        shutil.rmtree(work, ignore_errors=True)


def build():
    tree = os.path.join(ROOT, "build", "asan")
    flags = "-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    subprocess.check_call(["cmake", "-S", ROOT, "-B", tree, "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DDW_WARNINGS=OFF",
                           "-DCMAKE_CXX_FLAGS=" + flags, "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"])
    subprocess.check_call(["cmake", "--build", tree, "-j", str(os.cpu_count() or 2), "--target", "dentworks"])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cases", type=int, default=1000)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--frames", type=int, default=40, help="frames per run: enough for every Start to spawn")
    ap.add_argument("--timeout", type=float, default=60.0, help="seconds before a run counts as a hang")
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "asan", "dentworks"))
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "fuzz"))
    ap.add_argument("--build", action="store_true", help="configure and build the sanitizer tree first")
    args = ap.parse_args()
    if args.build:
        build()
    if not os.access(args.binary, os.X_OK):
        sys.exit("no %s: run with --build first" % args.binary)
    files = json_files()
    with open(os.path.join(DATA, "build.json"), encoding="utf-8") as f:
        scenes = json.load(f)["scenes"]
    templates = sorted(n[:-5] for n in os.listdir(os.path.join(DATA, "templates")) if n.endswith(".json"))

    counts = {"loaded": 0, "refused": 0, "crash": 0, "hang": 0}
    failures = []
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_case, args, i, files, scenes, templates) for i in range(args.cases)]
        for fut in concurrent.futures.as_completed(futures):
            index, rel, verdict, seconds, last = fut.result()
            counts[verdict] += 1
            if verdict in ("crash", "hang"):
                failures.append((index, rel, verdict, last))
                print("case %d (data/%s): %s %s" % (index, rel, verdict, last[0] if last else ""), flush=True)
    elapsed = time.monotonic() - start
    print("%d cases in %.0f s: %d loaded, %d refused with a message, %d crashed, %d hung" %
          (args.cases, elapsed, counts["loaded"], counts["refused"], counts["crash"], counts["hang"]))
    if failures:
        print("failing cases are kept under %s" % args.out)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
