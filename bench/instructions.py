#!/usr/bin/env python3
"""Instructions per call of the library and of its floor, counted by callgrind.

usage: instructions.py BENCH_BINARY [Request/<Export>|Broadcast/<Handler>...]

Without names, every request and broadcast benchmark is counted.

Runs each benchmark with its floors (BM_X/<name>, BM_XFloor/<name> and
BM_XHand/<name>) once under
valgrind --tool=callgrind and divides the instructions spent in the call
(CallExport or Deliver) and in the floor (RunFloor) inside the benchmark
loops by the number of calls; the hand path is RunHandCall or DeliverHand. Unlike time, the counts do not depend on what
else the machine runs; they do not show cache misses or waits.
"""

import os
import re
import subprocess
import sys
import tempfile

CALLS = {"Request": "CallExport(", "Broadcast": "Deliver("}
# The target: every call within this many times its hand path's instructions.
HAND_RATIO = 1.3
HANDS = {"Request": "RunHandCall(", "Broadcast": "DeliverHand("}
ENTRY = re.compile(r"\s*([\d,]+) \([^)]*\)\s+\*\s+(.*)")
CALLER = re.compile(r"\s*([\d,]+) \([^)]*\)\s+<\s+(.*)\((\d[\d,]*)x\)")


def number(text):
    return int(text.replace(",", ""))


def per_call(lines, symbol):
    """Inclusive instructions per call of symbol, over its calls from BM_ loops."""
    total = calls = 0
    for index, line in enumerate(lines):
        entry = ENTRY.match(line)
        if not entry or symbol not in entry.group(2):
            continue
        above = index - 1
        while above >= 0 and CALLER.match(lines[above]):
            caller = CALLER.match(lines[above])
            if "BM_" in caller.group(2):
                total += number(caller.group(1))
                calls += number(caller.group(3))
            above -= 1
    return total / calls if calls else float("nan")


def measure(binary, name):
    kind, _, what = name.partition("/")
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, binary,
                        "--benchmark_filter=^BM_%s(Floor|Hand)?/%s$" % (kind, what), "--benchmark_min_time=0.01"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        tree = subprocess.run(["callgrind_annotate", "--tree=caller", "--inclusive=yes", "--threshold=100", out], check=True,
                              capture_output=True, text=True).stdout.split("\n")
    return per_call(tree, CALLS[kind]), per_call(tree, "RunFloor("), per_call(tree, HANDS[kind])


def all_names(binary):
    listed = subprocess.run([binary, "--benchmark_list_tests=true", "--benchmark_filter=^BM_(Request|Broadcast)/"],
                            check=True, capture_output=True, text=True).stdout.split()
    return [name[len("BM_"):] for name in listed]


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    names = argv[2:] or all_names(argv[1])
    print("| call | instructions | naive floor | hand | ÷ floor | ÷ hand |\n|---|---:|---:|---:|---:|---:|")
    missed = []
    for name in names:
        library, floor, hand = measure(argv[1], name)
        print("| %s | %.0f | %.0f | %.0f | %.2f | %.2f |" % (name, library, floor, hand, library / floor,
                                                          library / hand))
        if not library <= HAND_RATIO * hand:
            missed.append("%s (%.2f)" % (name, library / hand))
    print("\nInstructions ≤ %.1f× hand: %d of %d met." % (HAND_RATIO, len(names) - len(missed), len(names)))
    for what in missed:
        print("- missed: " + what)


if __name__ == "__main__":
    main(sys.argv)
