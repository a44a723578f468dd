#!/usr/bin/env bash
# The one test command: installs what is missing (as root), then configures,
# builds and tests each preset, the quickest first (fuzz replays the seed
# corpora); then builds a consumer project against the installed package of
# the default and mingw builds; tests the bindings; runs the README's first
# command on a fresh Debian 12 root; then fuzzes the fuzz targets for
# NX_FUZZ_SECONDS (180) seconds in all, shared equally among them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# The browser tests' packages were installed above: missing, they fail here instead of being skipped.
export NXACCOUNT_REQUIRE_BROWSER=1

for preset in default asan tsan mingw fuzz; do
    echo "==== $preset ===="
    cmake --workflow --preset "$preset"
done
bash scripts/test-consumer.sh default mingw
# The Node, Python and .NET bindings, against build/default's library and test kit.
bash scripts/test-bindings.sh build/default
bash scripts/test-documented.sh
# The README's first command as root on a fresh Debian 12 (scripts/check-fresh-machine.sh
# --full, by hand before a release, runs this whole script there).
if [ -n "${NXACCOUNT_FRESH_ROOT:-}" ]; then
    echo "==== fresh machine: not checked again inside the fresh root that runs this ===="
else
    bash scripts/check-fresh-machine.sh
fi
echo "==== fuzz: ${NX_FUZZ_SECONDS:-180} s in all, shared among the targets ===="
bash fuzz/run.sh build/fuzz "${NX_FUZZ_SECONDS:-180}"
echo "==== all presets passed ===="
