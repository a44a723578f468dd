#!/usr/bin/env bash
# Builds the example with the default preset and runs it against the test
# kit's base service library.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh cmake make g++ nlohmann-json3-dev libgtest-dev googletest
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

cmake --preset default
cmake --build --preset default --target nxaccount-example
build/default/bin/nxaccount-example
