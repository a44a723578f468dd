#!/usr/bin/env bash
# The one test command: installs what is missing (as root), then configures,
# builds and tests each preset, the quickest first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

for preset in default asan mingw; do
    echo "==== $preset ===="
    cmake --workflow --preset "$preset"
done
echo "==== all presets passed ===="
