#!/usr/bin/env bash
# The one test command: installs what is missing (as root), then configures,
# builds and tests each preset, the quickest first (fuzz replays the seed
# corpora); then builds a consumer project against the installed package of
# the default and mingw builds; then fuzzes the fuzz targets for
# NX_FUZZ_SECONDS (180) seconds in all, shared equally among them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

for preset in default asan tsan mingw fuzz; do
    echo "==== $preset ===="
    cmake --workflow --preset "$preset"
done
bash scripts/test-consumer.sh default mingw
# The Node and Python bindings, against build/default's library and test kit.
bash scripts/test-bindings.sh build/default
echo "==== fuzz: ${NX_FUZZ_SECONDS:-180} s in all, shared among the targets ===="
bash fuzz/run.sh build/fuzz "${NX_FUZZ_SECONDS:-180}"
echo "==== all presets passed ===="
