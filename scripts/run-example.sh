#!/usr/bin/env bash
# Builds the default preset's examples and plays a scenario against the test
# kit's simulated account service (default: a sign-in that needs a login
# first). Without arguments it first runs the small C example; arguments go
# to the demo alone (--list, --scenario NAME, --trace), which is then the
# only program built and run.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
source scripts/steps.sh

step "packages: build" bash scripts/install-deps.sh build
mapfile -t fresh < <(fresh_flag default)
step "configure: preset default" cmake --preset default "${fresh[@]}"
if [ $# -eq 0 ]; then
    step "build: nxaccount-example, nxaccount-demo" cmake --build --preset default --target nxaccount-example nxaccount-demo
    build/default/bin/nxaccount-example
else
    step "build: nxaccount-demo" cmake --build --preset default --target nxaccount-demo
fi
build/default/bin/nxaccount-demo "$@"
