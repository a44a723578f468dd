#!/usr/bin/env bash
# Builds the bench preset, runs nxaccount_bench REPETITIONS times (five unless
# set) and takes the medians, then the size series again with the allocator
# keeping freed memory; from its JSON output prints the tables of
# docs/performance.md and draws docs/performance-body-size.png, then counts
# instructions per call with callgrind. Arguments go to the benchmark, e.g.
#   scripts/run-bench.sh --benchmark_filter='BM_Request/|BM_RequestFloor/'
# Speed targets are checked here, never in the unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
source scripts/steps.sh

step "packages: build bench" bash scripts/install-deps.sh build bench
mapfile -t fresh < <(fresh_flag bench)
step "preset bench" cmake --workflow --preset bench "${fresh[@]}"

results=build/bench/results.json
kept=build/bench/results-kept-memory.json
# Repetitions interleaved at random, so that a library benchmark and its floors
# meet the same spells of load on a shared machine.
run() {
    build/bench/bin/nxaccount_bench --benchmark_repetitions="${REPETITIONS:-5}" \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
        --benchmark_out_format=json "$@"
}
run --benchmark_out="$results" "$@"
# The size series again with the allocator keeping what is freed: glibc hands
# a block of 16 MiB back to the kernel or takes it from mmap as the sizes of a
# call's blocks happen to fall, and the fresh pages of the next call then cost
# more than its work. With the thresholds raised, the series times the work.
GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=1073741824 \
    run --benchmark_out="$kept" --benchmark_filter='^BM_(SignInExtendedParams|BroadcastBody)(Hand|Limit)?/'

# The plot needs matplotlib; Debian's python3 has it once python3-matplotlib is in.
export PYTHONDONTWRITEBYTECODE=1  # no __pycache__ beside the scripts
python=""
for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import matplotlib' 2>/dev/null; then
        python=$candidate
        break
    fi
done
if [ -z "$python" ]; then
    bash scripts/install-deps.sh plot
    python=/usr/bin/python3
fi
"$python" bench/table.py "$results" "$kept"
"$python" bench/plot.py "$results" docs/performance-body-size.png
# Instructions per call, which load does not disturb (callgrind, about a minute).
if command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null; then
    "$python" bench/instructions.py build/bench/bin/nxaccount_bench
fi
echo "results: $results, plot: docs/performance-body-size.png"
