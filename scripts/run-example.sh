#!/usr/bin/env bash
# Builds the demo with the default preset and plays a scenario against the
# test kit's simulated account service (default: a sign-in that needs a login
# first). Arguments go to the demo: --list, --scenario NAME, --trace.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

cmake --preset default
cmake --build --preset default --target nxaccount-example nxaccount-demo
build/default/bin/nxaccount-example
build/default/bin/nxaccount-demo "$@"
