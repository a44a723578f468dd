#!/usr/bin/env bash
# Fuzzes the targets of the fuzz preset for a bounded time in all, each
# starting from its seed corpus (which it replays first), the total shared
# equally among them: fuzz/run.sh [build folder] [total seconds]. The targets
# are the ones the build made (fuzz/CMakeLists.txt lists them).
# libFuzzer's output goes to a log per target; one line each is printed, and
# the log's end when a target fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
targets=()
for binary in "$build"/bin/nxaccount_fuzz_*; do
    [ -x "$binary" ] && targets+=("${binary##*/nxaccount_fuzz_}")
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets in $build/bin: build the preset fuzz first" >&2
    exit 1
fi
total=${2:-180}
seconds=$(( total / ${#targets[@]} ))
[ "$seconds" -ge 1 ] || seconds=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

status=0
for target in "${targets[@]}"; do
    work=$build/fuzz-run/$target
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/artifacts"
    log=$work/libfuzzer.log
    if "$build/bin/nxaccount_fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=8192 \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
        "$work/corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
        found=$(find "$work/corpus" -type f | wc -l)
        echo "fuzz $target: passed, $runs executions in $seconds s, $coverage, $found inputs added to the corpus"
    else
        status=1
        echo "fuzz $target: FAILED (log: $log, input: $(ls "$work/artifacts" | head -n 1)); the log's end:"
        tail -n 60 "$log"
    fi
done
exit $status
