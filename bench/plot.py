#!/usr/bin/env python3
"""Plots time against body size from nxaccount_bench's JSON output.

usage: plot.py RESULTS.json OUT.png

Left: time per call of BM_SignInExtendedParams and BM_BroadcastBody beside
their naive floors, hand paths and limits, log-log. Right: the same as time per byte, which stays flat
while the cost grows linearly with the size.
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import results  # noqa: E402

SERIES = [
    ("BM_SignInExtendedParams", "SignIn, extendedParams", "tab:blue", "-"),
    ("BM_SignInExtendedParamsFloor", "SignIn naive floor", "tab:blue", ":"),
    ("BM_SignInExtendedParamsHand", "SignIn hand path", "tab:blue", "--"),
    ("BM_SignInExtendedParamsLimit", "SignIn limit (memcpy)", "tab:cyan", "-."),
    ("BM_BroadcastBody", "password-check broadcast, body", "tab:red", "-"),
    ("BM_BroadcastBodyFloor", "broadcast naive floor", "tab:red", ":"),
    ("BM_BroadcastBodyHand", "broadcast hand path", "tab:red", "--"),
    ("BM_BroadcastBodyLimit", "broadcast limit (memcpy)", "tab:orange", "-."),
]


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    by_name, _ = results.load(argv[1])
    figure, (total, per_byte) = plt.subplots(1, 2, figsize=(12, 4.8))
    for prefix, label, colour, style in SERIES:
        pairs = results.sized(by_name, prefix)
        if not pairs:
            continue
        sizes = [size for size, _ in pairs]
        times = [result.time_ns for _, result in pairs]
        total.plot(sizes, [t / 1e3 for t in times], style, color=colour, marker="o", markersize=3, label=label)
        per_byte.plot(sizes, [t / s for t, s in zip(times, sizes)], style, color=colour, marker="o",
                      markersize=3, label=label)
    for axes in (total, per_byte):
        axes.set_xscale("log", base=2)
        axes.set_xlabel("body size (bytes)")
        axes.grid(True, which="both", linewidth=0.3)
        axes.legend(fontsize=8)
    total.set_yscale("log")
    total.set_ylabel("median CPU time per call (µs)")
    total.set_title("Time per call")
    per_byte.set_ylabel("median CPU time per byte (ns)")
    per_byte.set_title("Time per byte")
    per_byte.set_yscale("log")
    figure.tight_layout()
    figure.savefig(argv[2], dpi=110)


if __name__ == "__main__":
    main(sys.argv)
