#!/usr/bin/env bash
# Builds nxaccount-emulator (preset default) and starts it; it prints the
# address of its page and how to point an application at it. Arguments go to
# the emulator: --port PORT, --scenario FILE.json. Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset default >/dev/null
cmake --build --preset default --target nxaccount-emulator >/dev/null
exec build/default/bin/nxaccount-emulator "$@"
