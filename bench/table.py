#!/usr/bin/env python3
"""Prints the tables of docs/performance.md from nxaccount_bench's JSON output.

usage: table.py RESULTS.json [KEPT_MEMORY.json]

Each library benchmark beside its floors (median CPU time): the naive floor
(nlohmann/json, header rebuilt), the lean one (header built once), the
hand-written path (which also sends through the kit and writes the same log
lines) and the limit (a copy of the same bytes); then the size series at
16 KiB and 16 MiB beside the hand path's, the thread series beside the hand
path's own (what the machine and the kit allow), and whether each target is
met. KEPT_MEMORY.json, if given, holds the size series run again with the
allocator keeping freed memory (scripts/run-bench.sh), whose rows follow.

Allocations are all of the calling thread's; "own" leaves out the kit's
copies of the texts (kit_allocs) and the string of each log line that the
base library's log takes by value when the line is too long for a string to
hold in place (log_allocs; log_lines, every line, from an older run), which
every caller pays.
"""

import sys

import results

HAND_RATIO = 2.5
MAX_ALLOCS = 2
LINEAR_RATIO = 1.1
THREAD_SHARE = 0.9
SMALL, LARGE = 16 << 10, 16 << 20


def pair_table(by_name, kind, verdicts):
    prefix = "BM_" + kind
    rows = ["| %s | median | floor | lean | hand | limit | ÷ hand | allocs | hand allocs | own allocs |" % kind,
            "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for name, result in sorted(by_name.items()):
        head, _, what = name.partition("/")
        if head != prefix:
            continue
        floors = [by_name.get("%s%s/%s" % (prefix, f, what)) for f in ("Floor", "Lean", "Hand", "Limit")]
        hand = floors[2]
        if hand is None:
            continue
        cells = ["%.2f µs" % (f.time_ns / 1e3) if f else "-" for f in floors]
        if floors[3]:
            cells[3] = "%.0f ns" % floors[3].time_ns
        ratio = result.time_ns / hand.time_ns
        lines = result.log_allocs if result.log_allocs is not None else result.log_lines
        own = result.allocs - (lines or 0) - (result.kit_allocs or 0)
        rows.append("| %s | %.2f µs | %s | %.2f | %.0f | %.0f | %.0f |" % (
            what, result.time_ns / 1e3, " | ".join(cells), ratio, result.allocs, hand.allocs, own))
        verdicts.append(("%s time ≤ %.1f× hand" % (name, HAND_RATIO), ratio <= HAND_RATIO, "%.2f" % ratio))
        verdicts.append(("%s own allocs ≤ %d" % (name, MAX_ALLOCS), own <= MAX_ALLOCS, "%.0f" % own))
    return rows if len(rows) > 2 else []


def size_rows(by_name, verdicts, label=""):
    rows = ["| series%s | 16 KiB | 16 MiB | ratio |" % label, "|---|---:|---:|---:|"]
    for base in ("BM_SignInExtendedParams", "BM_BroadcastBody"):
        for suffix in ("", "Floor", "Hand", "Limit"):
            sizes = dict(results.sized(by_name, base + suffix))
            if SMALL not in sizes or LARGE not in sizes:
                continue
            small = sizes[SMALL].time_ns / SMALL
            large = sizes[LARGE].time_ns / LARGE
            rows.append("| %s | %.3f ns/B | %.3f ns/B | %.2f |" % (base + suffix, small, large, large / small))
            if not suffix:
                verdicts.append(("%s per byte at 16 MiB ≤ %.1f× 16 KiB%s" % (base, LINEAR_RATIO, label),
                                 large / small <= LINEAR_RATIO, "%.2f" % (large / small)))
                hand = dict(results.sized(by_name, base + "Hand")).get(LARGE)
                if hand:
                    ratio = sizes[LARGE].time_ns / hand.time_ns
                    verdicts.append(("%s at 16 MiB ≤ %.1f× hand%s" % (base, HAND_RATIO, label), ratio <= HAND_RATIO,
                                     "%.2f" % ratio))
    return rows if len(rows) > 2 else []


def thread_rows(by_name, verdicts):
    rows = ["| export | threads | calls per second | speedup | hand's speedup | naive floor's speedup |",
            "|---|---:|---:|---:|---:|---:|"]
    for export in ("IsSupportAccount", "SignIn"):
        series = results.threaded(by_name, "BM_RequestThreads/" + export)
        if not series:
            continue
        hands = dict(results.threaded(by_name, "BM_RequestHandThreads/" + export))
        floors = dict(results.threaded(by_name, "BM_RequestFloorThreads/" + export))

        def speedup(table, threads):
            if threads in table and 1 in table:
                return table[threads].items_per_second / table[1].items_per_second
            return None

        one = series[0][1].items_per_second
        for threads, result in series:
            own = result.items_per_second / one
            hand, floor = speedup(hands, threads), speedup(floors, threads)
            rows.append("| %s | %d | %.0f | %.2f | %s | %s |" % (
                export, threads, result.items_per_second, own, "%.2f" % hand if hand else "-",
                "%.2f" % floor if floor else "-"))
            if threads == 8 and hand:
                verdicts.append(("%s 8-thread speedup ≥ %.1f× the hand path's" % (export, THREAD_SHARE),
                                 own >= THREAD_SHARE * hand, "%.2f vs %.2f" % (own, hand)))
    return rows if len(rows) > 2 else []


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    by_name, context = results.load(argv[1])
    kept = results.load(argv[2])[0] if len(argv) == 3 else {}
    verdicts = []
    print("Run of %s on %s CPUs at %s MHz, load average %s.\n" % (
        context.get("date", "?"), context.get("num_cpus", "?"), context.get("mhz_per_cpu", "?"),
        ", ".join("%.1f" % x for x in context.get("load_avg", [])) or "?"))
    for lines in (pair_table(by_name, "Request", verdicts), pair_table(by_name, "Broadcast", verdicts),
                  size_rows(by_name, verdicts),
                  size_rows(kept, verdicts, " (allocator keeping memory)") if kept else [],
                  thread_rows(by_name, verdicts)):
        if lines:
            print("\n".join(lines) + "\n")
    missed = [v for v in verdicts if not v[1]]
    print("Targets: %d of %d met." % (len(verdicts) - len(missed), len(verdicts)))
    for what, _, value in missed:
        print("- missed: %s (%s)" % (what, value))


if __name__ == "__main__":
    main(sys.argv)
