#!/usr/bin/env bash
# The one test command: installs what is missing (as root), then configures,
# builds and tests each preset, the quickest first; then builds a consumer
# project against the installed package of the default and mingw builds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

for preset in default asan tsan mingw; do
    echo "==== $preset ===="
    cmake --workflow --preset "$preset"
done
bash scripts/test-consumer.sh default mingw
echo "==== all presets passed ===="
