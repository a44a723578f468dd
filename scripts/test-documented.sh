#!/usr/bin/env bash
# Documented commands that need the built tree, run as the guides write them
# (the programs against the kit run as ctest docs-commands-run-as-written,
# the install and link commands in test-consumer.sh):
# - docs/emulator.md: `bash scripts/run-emulator.sh --port PORT --scenario FILE`
#   starts the emulator, which prints the two lines the guide shows and
#   serves its page.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build

fail() {
    echo "test-documented: $*" >&2
    exit 1
}

echo "==== documented: run-emulator.sh ===="
work=$(mktemp -d)
emulator=""
trap '[ -z "$emulator" ] || kill "$emulator" 2>/dev/null || true; rm -rf "$work"' EXIT
port=$(shuf -i 20000-60000 -n 1)
bash scripts/run-emulator.sh --port "$port" --scenario testkit/scenarios/sign-in-after-login.json >"$work/out" 2>&1 &
emulator=$!  # run-emulator.sh ends in exec: this is the emulator
for _ in $(seq 1200); do
    [ "$(wc -l <"$work/out")" -ge 2 ] && break
    kill -0 "$emulator" 2>/dev/null || { cat "$work/out" >&2; fail "run-emulator.sh ended"; }
    sleep 0.1
done
# The lines the guide shows, with its port 8377 standing for this one.
expected=$(awk '/^It prints:$/ { found = 1 } found && /^```$/ { if (inside) exit; inside = 1; next } inside' docs/emulator.md |
    sed "s/8377/$port/g")
[ -n "$expected" ] || fail "docs/emulator.md shows no output after 'It prints:'"
[ "$(head -n 2 "$work/out")" = "$expected" ] ||
    { printf 'printed:\n%s\nthe guide shows:\n%s\n' "$(cat "$work/out")" "$expected" >&2; fail "run-emulator.sh does not print what docs/emulator.md shows"; }
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET / HTTP/1.0\r\nHost: 127.0.0.1:%s\r\n\r\n' "$port" >&3
head -n 1 <&3 | grep -q '^HTTP/1\.[01] 200' || fail "the page at http://127.0.0.1:$port/ is not served"
exec 3<&-
echo "-- run-emulator.sh printed what docs/emulator.md shows and served its page on port $port"
