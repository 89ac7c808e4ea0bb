#!/usr/bin/env python3
"""Line and branch coverage of src/ from a --coverage build's .gcda files.

    scripts/coverage_report.py BUILD_DIR SOURCE_DIR [--files] [--untaken PATH...]

Runs gcov on every .gcda file under BUILD_DIR and merges what each object
says about the sources under SOURCE_DIR/src: a header compiled into many
objects counts once, a line as run when any object ran it, a branch (by
line and index, as gcovr counts them) as taken when any object took it.
A function inlined everywhere
(always_inline) counts its branches once, not once per copy. Branches that
only an exception takes are left out: every call that may
throw has one, and they say nothing about the code's own decisions.

Prints lines and branches per folder of src/Script and in total; --files
adds one line per file; --untaken lists, for the files or folders named
(relative to src/Script), each line never run and each line run with a
branch never taken, with its source text.
"""

import argparse
import collections
import json
import os
import subprocess
import sys


def gcov_documents(build_dir):
    gcdas = []
    for root, _dirs, files in os.walk(build_dir):
        # The framework's copy with the C library's float conversion is a
        # second build of the same files; the report is about the library.
        if "ScriptFloatFallback.dir" in root:
            continue
        gcdas.extend(os.path.join(root, f) for f in files if f.endswith(".gcda"))
    for start in range(0, len(gcdas), 64):
        out = subprocess.run(["gcov", "--json-format", "--stdout", "--branch-probabilities"] + gcdas[start:start + 64],
                             cwd=build_dir, check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            if line.strip():
                yield json.loads(line)


def merge(build_dir, src_dir):
    lines = collections.defaultdict(dict)  # file -> line -> count
    taken = collections.defaultdict(list)  # (file, line) -> the branch counts of each entry
    for doc in gcov_documents(build_dir):
        for f in doc["files"]:
            path = os.path.normpath(os.path.join(doc["current_working_directory"], f["file"]))
            if not path.startswith(src_dir + os.sep):
                continue
            rel = os.path.relpath(path, src_dir)
            for ln in f["lines"]:
                n = ln["line_number"]
                lines[rel][n] = lines[rel].get(n, 0) + ln["count"]
                counts = [b["count"] for b in ln["branches"] if not b["throw"]]
                if counts:
                    taken[(rel, n)].append(counts)
    # A line's entry holds the branches of one function, or of every copy
    # that was inlined (always_inline) into one: the copies follow each
    # other, so the shortest entry of a line is one copy, and the others
    # fold onto it.
    branches = collections.defaultdict(dict)  # file -> (line, index) -> count
    for (rel, n), entries in taken.items():
        k = min(len(e) for e in entries)
        for counts in entries:
            for i, c in enumerate(counts):
                key = (n, i % k)
                branches[rel][key] = branches[rel].get(key, 0) + c
    return lines, branches


def figures(lines, branches, files):
    lt = sum(len(lines[f]) for f in files)
    lc = sum(sum(1 for c in lines[f].values() if c) for f in files)
    bt = sum(len(branches[f]) for f in files)
    bc = sum(sum(1 for c in branches[f].values() if c) for f in files)
    return lc, lt, bc, bt


def row(name, fig):
    lc, lt, bc, bt = fig
    pct = lambda a, b: f"{100.0 * a / b:5.1f}%" if b else "    -"
    return f"{name:<44} {lc:>6}/{lt:<6} {pct(lc, lt)}   {bc:>6}/{bt:<6} {pct(bc, bt)}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("source_dir")
    ap.add_argument("--files", action="store_true")
    ap.add_argument("--untaken", nargs="*", default=None)
    args = ap.parse_args()
    src_dir = os.path.join(os.path.abspath(args.source_dir), "src")
    lines, branches = merge(os.path.abspath(args.build_dir), src_dir)
    if not lines:
        sys.exit("coverage: no data; run the tests of a --coverage build first")

    folders = collections.defaultdict(list)
    for f in lines:
        folders[os.path.dirname(f)].append(f)
    print(f"{'':<44} {'lines':^21}   {'branches':^21}")
    for folder in sorted(folders):
        print(row(folder + "/", figures(lines, branches, folders[folder])))
        if args.files:
            for f in sorted(folders[folder]):
                print(row("  " + os.path.basename(f), figures(lines, branches, [f])))
    print(row("total", figures(lines, branches, list(lines))))

    if args.untaken is not None:
        wanted = [os.path.join("Script", p) for p in args.untaken] or ["Script"]
        for f in sorted(branches):
            if not any(f == w or f.startswith(w.rstrip("/") + "/") for w in wanted):
                continue
            untaken = {n for (n, _i), c in branches[f].items() if not c and lines[f].get(n, 0)}
            unrun = {n for n, c in lines[f].items() if not c}
            if not untaken and not unrun:
                continue
            with open(os.path.join(src_dir, f), encoding="utf-8", errors="replace") as fh:
                text = fh.read().splitlines()
            print(f"\n{f}: {len(unrun)} lines never run, {len(untaken)} run with a branch never taken")
            for n in sorted(untaken | unrun):
                mark = "never run" if n in unrun else "untaken  "
                print(f"  {n:>5} {mark}  {text[n - 1].strip()[:100]}")


if __name__ == "__main__":
    main()
