#!/usr/bin/env python3
"""Prints the tables of docs/performance.md from nxaccount_bench's JSON output.

usage: table.py RESULTS.json

Each library benchmark beside its floor (median CPU time, ratio, allocations
per call), the size series at 16 KiB and 1 MiB, the thread series beside the
floor's own (the same JSON work with nothing shared: what the machine allows),
and whether each target is met.
"""

import sys

import results

REQUEST_RATIO = 1.0
BROADCAST_RATIO = 1.2
LINEAR_RATIO = 1.3
THREAD_SPEEDUP = 5.0


def pair_table(by_name, kind, floor_kind, limit, verdicts):
    rows = ["| %s | median | floor | ratio | allocs | floor allocs |" % kind.split("_")[1],
            "|---|---:|---:|---:|---:|---:|"]
    for name, result in sorted(by_name.items()):
        head, _, what = name.partition("/")
        if head != kind:
            continue
        floor = by_name.get(floor_kind + "/" + what)
        if floor is None:
            continue
        ratio = result.time_ns / floor.time_ns
        rows.append("| %s | %.2f µs | %.2f µs | %.2f | %.0f | %.0f |" % (
            what, result.time_ns / 1e3, floor.time_ns / 1e3, ratio, result.allocs, floor.allocs))
        verdicts.append(("%s time ≤ %.1f× floor" % (name, limit), ratio <= limit, "%.2f" % ratio))
        verdicts.append(("%s allocs ≤ floor" % name, result.allocs <= floor.allocs,
                         "%.0f vs %.0f" % (result.allocs, floor.allocs)))
    return rows if len(rows) > 2 else []


def size_rows(by_name, verdicts):
    rows = ["| series | 16 KiB | 1 MiB | ratio |", "|---|---:|---:|---:|"]
    for prefix in ("BM_SignInExtendedParams", "BM_SignInExtendedParamsFloor", "BM_BroadcastBody",
                   "BM_BroadcastBodyFloor"):
        sizes = dict(results.sized(by_name, prefix))
        if 16384 not in sizes or 1048576 not in sizes:
            continue
        small = sizes[16384].time_ns / 16384
        large = sizes[1048576].time_ns / 1048576
        rows.append("| %s | %.2f ns/B | %.2f ns/B | %.2f |" % (prefix, small, large, large / small))
        if not prefix.endswith("Floor"):
            verdicts.append(("%s per byte at 1 MiB ≤ %.1f× 16 KiB" % (prefix, LINEAR_RATIO),
                             large / small <= LINEAR_RATIO, "%.2f" % (large / small)))
    return rows if len(rows) > 2 else []


def thread_rows(by_name, verdicts):
    rows = ["| threads | requests per second | speedup | floor's speedup |", "|---:|---:|---:|---:|"]
    series = results.threaded(by_name, "BM_RequestThreads")
    floors = dict(results.threaded(by_name, "BM_RequestFloorThreads"))
    if not series:
        return []
    one = series[0][1].items_per_second
    floor_one = floors[1].items_per_second if 1 in floors else None
    for threads, result in series:
        speedup = result.items_per_second / one
        floor = floors.get(threads)
        floor_speedup = "%.2f" % (floor.items_per_second / floor_one) if floor and floor_one else "-"
        rows.append("| %d | %.0f | %.2f | %s |" % (threads, result.items_per_second, speedup, floor_speedup))
        if threads == 8:
            verdicts.append(("BM_RequestThreads 8 threads ≥ %.0f× 1 thread" % THREAD_SPEEDUP,
                             speedup >= THREAD_SPEEDUP, "%.2f" % speedup))
    return rows


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    by_name, context = results.load(argv[1])
    verdicts = []
    print("Run of %s on %s CPUs at %s MHz.\n" % (context.get("date", "?"), context.get("num_cpus", "?"),
                                                context.get("mhz_per_cpu", "?")))
    for lines in (pair_table(by_name, "BM_Request", "BM_RequestFloor", REQUEST_RATIO, verdicts),
                  pair_table(by_name, "BM_Broadcast", "BM_BroadcastFloor", BROADCAST_RATIO, verdicts),
                  size_rows(by_name, verdicts), thread_rows(by_name, verdicts)):
        if lines:
            print("\n".join(lines) + "\n")
    missed = [v for v in verdicts if not v[1]]
    print("Targets: %d of %d met." % (len(verdicts) - len(missed), len(verdicts)))
    for what, _, value in missed:
        print("- missed: %s (%s)" % (what, value))


if __name__ == "__main__":
    main(sys.argv)
