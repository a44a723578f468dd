#!/usr/bin/env bash
# Builds nxaccount-emulator (preset default) and starts it; it prints the
# address of its page and how to point an application at it. Arguments go to
# the emulator: --port PORT, --scenario FILE.json. Ctrl-C stops it. The
# build's progress goes to standard error, so that standard output holds
# what the emulator prints.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
source scripts/steps.sh

{
    step "packages: build" bash scripts/install-deps.sh build
    mapfile -t fresh < <(fresh_flag default)
    step "configure: preset default" cmake --preset default "${fresh[@]}"
    step "build: nxaccount-emulator" cmake --build --preset default --target nxaccount-emulator
} >&2
exec build/default/bin/nxaccount-emulator "$@"
