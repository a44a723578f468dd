#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh <prefix> <program> [args...]
# The prefix is created on first use, once, even when ctest starts many
# programs at the same time. Wine's own messages are off unless WINEDEBUG
# asks for some (WINEDEBUG=err+module names a DLL that cannot be found).
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
shift
wine=/usr/lib/wine/wine64

if [ ! -f "$WINEPREFIX/.ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.ready" ]; then
            "$wine" wineboot --init >"$WINEPREFIX.log" 2>&1
            /usr/lib/wine/wineserver -w
            touch "$WINEPREFIX/.ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
