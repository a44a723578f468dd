"""Reading the JSON output of nxaccount_bench (--benchmark_out=FILE).

With repetitions, the median of each benchmark is used; a run without
repetitions is used as it is. Single-threaded figures are the CPU time of
the benchmark thread, which other processes on a shared machine disturb
less than the wall-clock time; the thread series counts requests per second
of wall-clock time.
"""

import json

_UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


class Result:
    def __init__(self, entry):
        scale = _UNIT_NS[entry.get("time_unit", "ns")]
        self.name = entry["run_name"]
        self.time_ns = entry["cpu_time"] * scale
        self.real_time_ns = entry["real_time"] * scale
        self.allocs = entry.get("allocs")
        self.floor_allocs = entry.get("floor_allocs")
        self.log_lines = entry.get("log_lines")
        self.log_allocs = entry.get("log_allocs")
        self.kit_allocs = entry.get("kit_allocs")
        self.items_per_second = entry.get("items_per_second")
        self.threads = entry.get("threads", 1)


def load(path):
    """Returns the results by name, and the context of the run."""
    with open(path, encoding="utf-8") as stream:
        data = json.load(stream)
    medians, singles = {}, {}
    for entry in data["benchmarks"]:
        if entry.get("error_occurred"):
            continue
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                medians[entry["run_name"]] = Result(entry)
        else:
            singles.setdefault(entry["run_name"], Result(entry))
    singles.update(medians)
    return singles, data.get("context", {})


def threaded(results, prefix):
    """(threads, result) pairs of prefix/real_time/threads:N, by threads."""
    pairs = [(r.threads, r) for n, r in results.items() if n.split("/real_time")[0] == prefix]
    return sorted(pairs, key=lambda pair: pair[0])


def sized(results, prefix):
    """(bytes, result) pairs of prefix/<bytes>, by size."""
    pairs = []
    for name, result in results.items():
        head, _, size = name.rpartition("/")
        if head == prefix and size.isdigit():
            pairs.append((int(size), result))
    return sorted(pairs, key=lambda pair: pair[0])
