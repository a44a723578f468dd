#!/usr/bin/env bash
# The one test command: installs what is missing (as root), then configures,
# builds and tests each preset, the quickest first (fuzz replays the seed
# corpora); then builds a consumer project against the installed package of
# the default and mingw builds; tests the bindings and the documented
# commands; runs the README's first command on a fresh Debian 12 root and
# checks that every script's commands come with its purposes; then fuzzes the
# fuzz targets for NX_FUZZ_SECONDS (180) seconds in all, shared equally among
# them. A line per step says how long it took, and the end lists them all.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
source scripts/steps.sh

# The purposes of the steps below (run-bench.sh's bench and plot are not among them).
step "packages" bash scripts/install-deps.sh build browser fuzz mingw python node dotnet fresh
# The browser tests' packages were installed above: missing, they fail here instead of being skipped.
export NXACCOUNT_REQUIRE_BROWSER=1

for preset in default asan tsan mingw fuzz; do
    mapfile -t fresh < <(fresh_flag "$preset")
    step "preset $preset" cmake --workflow --preset "$preset" "${fresh[@]}"
done
step "consumer" bash scripts/test-consumer.sh default mingw
# The Node, Python and .NET bindings, against build/default's library and test kit.
step "bindings" bash scripts/test-bindings.sh build/default
step "documented commands" bash scripts/test-documented.sh
# The README's first command as root on a fresh Debian 12 (scripts/check-fresh-machine.sh
# --full, by hand before a release, runs this whole script there, this step
# included, in a root of its own inside that one).
step "fresh machine" bash scripts/check-fresh-machine.sh
step "script packages" bash scripts/check-script-packages.sh
step "fuzz: ${NX_FUZZ_SECONDS:-180} s in all, shared among the targets" bash fuzz/run.sh build/fuzz "${NX_FUZZ_SECONDS:-180}"
echo "==== all passed; the steps took: ===="
step_times
