#!/usr/bin/env bash
# The Win32 sample as a user meets it, under Wine in a virtual X display:
# against the kit's scenario a click on Sign in shows the pending result and
# then the access code in the window, and closing the window (WM_CLOSE, so
# that Uninit runs on WM_DESTROY) ends the process within a few seconds.
#   window_test.sh <wine-run.sh> <wine prefix> <win32-sample.exe> <window-probe.exe> <scenario.json> <output folder>
# The output folder keeps the window's text and a screenshot of the display
# (win32-sample.xwd, X window dump: `display` or GIMP open it).
set -euo pipefail
wine_run=$1 prefix=$2 sample=$3 probe=$4 scenario=$5 out=$6

fail() {
    echo "win32-sample: $*" >&2
    exit 1
}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing: install xvfb and xdotool (bash scripts/install-deps.sh mingw)"
done

work=$(mktemp -d)
xvfb="" app=""
cleanup() {
    [ -z "$app" ] || kill -KILL "$app" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of its own; Xvfb picks a free number and writes it to fd 5. The
# screen's frame buffer is a file in the folder (-fbdir), the screenshot.
Xvfb -displayfd 5 -screen 0 800x600x24 -nolisten tcp -fbdir "$work" 5>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display"
DISPLAY=:$(cat "$work/display")
export DISPLAY

probe() {  # probe <command>: the probe under Wine, in the sample's display
    "$wine_run" "$prefix" "$probe" "$1" | tr -d '\r'
}
# Waits up to <seconds> for the window's text to hold <pattern>.
wait_for_text() {  # wait_for_text <seconds> <pattern> <what>
    local deadline=$((SECONDS + $1)) text=""
    while [ $SECONDS -lt $deadline ]; do
        text=$(probe text 2>/dev/null || true)
        if grep -Eq "$2" <<<"$text"; then
            printf '%s\n' "$text" >"$out/win32-sample.txt"
            return 0
        fi
        kill -0 "$app" 2>/dev/null || break
        sleep 0.5
    done
    printf '%s\n' "$text" >"$out/win32-sample.txt"
    echo "the window shows:" >&2
    printf '%s\n' "$text" >&2
    fail "$3"
}

mkdir -p "$out"
NXTESTKIT_SCENARIO=$scenario "$wine_run" "$prefix" "$sample" >"$work/sample.log" 2>&1 &
app=$!
xdotool search --sync --onlyvisible --name '^NxAccountSdk Win32 sample$' >/dev/null &
search=$!
for _ in $(seq 1200); do  # a first run makes the Wine prefix
    kill -0 "$search" 2>/dev/null || break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$search" 2>/dev/null; then
    kill "$search"
    fail "no window within 120 s"
fi
wait "$search" || { cat "$work/sample.log" >&2; fail "the sample ended before its window showed"; }
wait_for_text 30 '^Init: 0 SDK_OK: ' "Init did not show 0"

read -r x y < <(probe button) || fail "no Sign in button"
xdotool mousemove "$x" "$y" click 1
wait_for_text 30 '^SignIn: 6 SDK_PENDING: ' "the click on Sign in did not show the pending result"
wait_for_text 30 '^access code received \([0-9]+ characters\)$' "the access code did not arrive"
grep -q '^notification 1 NOTIFY_SIGNED_IN: ' "$out/win32-sample.txt" || fail "no NOTIFY_SIGNED_IN line before the code"
cp "$work/Xvfb_screen0" "$out/win32-sample.xwd"

probe close || fail "WM_CLOSE could not be posted"
start=$SECONDS
for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app" 2>/dev/null && fail "the process still runs 10 s after WM_CLOSE"
status=0
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || { cat "$work/sample.log" >&2; fail "the sample exited with $status"; }
echo "win32-sample: Init 0, SignIn 6, the access code in the window, ended $((SECONDS - start)) s after WM_CLOSE"
cat "$out/win32-sample.txt"
