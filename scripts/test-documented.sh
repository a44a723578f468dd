#!/usr/bin/env bash
# Documented commands that need the built tree (build/default, and
# build/mingw for a Windows folder to ship), run as the guides write them
# (the programs against the kit run as ctest docs-commands-run-as-written,
# the install and link commands in test-consumer.sh):
# - docs/emulator.md: `bash scripts/run-emulator.sh --port PORT --scenario FILE`
#   starts the emulator, which prints the two lines the guide shows and
#   serves its page.
# - Every line of a sh block of README.md and docs/*.md that runs
#   run-example.sh, nxaccount-doctor or pkg-config (a line continued by "\"
#   is one), and each sh block that is a script (#!) and runs one of them:
#   run-example.sh from the source folder, exit status 0; the doctor with the
#   installed package's bin/ on PATH, in a folder that holds dist/ (the
#   mingw build's library with the kit beside it, and a program app.exe) and
#   build/ (this tree's), where it must check the folder (status 0 or 1, and
#   a result), with the verdicts that an example of a plain block shows; the
#   pkg-config lines in that folder against the installed package, with
#   QVSCORE_BASE_DIR naming a stand-in vendor library: each must build its
#   program (-o NAME), which runs against the kit where it links the kit, and
#   otherwise does not start for want of a base library.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh build

fail() {
    echo "test-documented: $*" >&2
    exit 1
}

work=$(mktemp -d)
emulator=""
trap '[ -z "$emulator" ] || kill "$emulator" 2>/dev/null || true; rm -rf "$work"' EXIT

# The lines of the guides' sh blocks, continuations joined, as
# "<file>:<block number>:<line>".
doc_lines() {
    awk 'FNR == 1 { inside = 0; block = 0 }
        $0 == "```sh" { inside = 1; block++; next }
        inside && $0 == "```" { inside = 0; next }
        inside { if (sub(/\\$/, "")) { held = held $0; next } print FILENAME ":" block ":" held $0; held = "" }' \
        README.md docs/*.md
}

# The sh block of a file, by its number.
doc_block() {  # doc_block <file> <block number>
    awk -v want="$2" '$0 == "```sh" { inside = 1; block++; next }
        inside && $0 == "```" { inside = 0; next }
        inside && block == want' "$1"
}

# The lines that run a command: doc_commands <pattern>; a script block once,
# as "<file>:<block>:#!".
doc_commands() {
    local file block line
    doc_lines | while IFS=: read -r file block line; do
        grep -Eq "$1" <<<"$line" || continue
        if doc_block "$file" "$block" | head -n 1 | grep -q '^#!'; then
            echo "$file:$block:#!"
        else
            echo "$file:$block:$line"
        fi
    done | uniq
}

echo "==== documented: run-example.sh ===="
count=0
while IFS=: read -r file _ line; do
    count=$((count + 1))
    echo "-- $file: $line"
    bash -c "$line" </dev/null >"$work/example.out" 2>&1 ||
        { tail -n 20 "$work/example.out" >&2; fail "$file: '$line' failed"; }
    # Arguments go to the demo alone: the C example is neither built nor run.
    if [[ $line == *run-example.sh\ -* ]] && grep -Eq '^RegisterNotifyFunction:|build: nxaccount-example' "$work/example.out"; then
        fail "$file: '$line' built or ran the C example"
    fi
done < <(doc_commands '^bash scripts/run-example\.sh( |$)')
[ "$count" -gt 0 ] || fail "no run-example.sh line found in the guides"
if bash scripts/run-example.sh --scenario no-such-scenario >"$work/example.out" 2>&1; then
    fail "run-example.sh played a scenario that does not exist"
fi
grep -q -- '--list shows the scenarios' "$work/example.out" ||
    { cat "$work/example.out" >&2; fail "an unknown scenario does not point at --list"; }
echo "-- $count run-example.sh lines ran as written; an unknown scenario points at --list"

echo "==== documented: nxaccount-doctor and pkg-config ===="
[ -f build/mingw/bin/NxAccountSdk.dll ] || fail "build/mingw/bin/NxAccountSdk.dll is missing: build the preset mingw first"
prefix=$work/prefix here=$work/docs
cmake --install build/default --prefix "$prefix" >"$work/install.log"
cmake --install build/default --prefix "$prefix" --component TestKit >>"$work/install.log"
mkdir -p "$here/dist"
ln -s "$root/build" "$here/build"
cp build/mingw/bin/NxAccountSdk.dll build/mingw/bin/qvscore_base.dll "$here/dist/"
cp build/mingw/bin/getting-started.exe "$here/dist/app.exe"
if ! { cmake -S tests/consumer/vendor -B "$work/vendor" -G Ninja "-DNX_BASE_LINK_DIR=$root/src/base_link" &&
        cmake --build "$work/vendor"; } >"$work/vendor.log" 2>&1; then
    cat "$work/vendor.log" >&2
    fail "the stand-in vendor library did not build"
fi
export PATH=$prefix/bin:$PATH PKG_CONFIG_PATH=$prefix/lib/pkgconfig QVSCORE_BASE_DIR=$work/vendor/out

# The program a guide's line compiles, by its file name.
declare -A sources=(
    [app.c]=tests/consumer/consumer.c [my_app.c]=tests/consumer/consumer.c
    [app_test.cpp]=tests/consumer/consumer.cpp [my_tests.cpp]=tests/consumer/consumer.cpp
    [sign_in_flow_test.cpp]=examples/kit-test/sign_in_flow_test.cpp
)
run_doctor() {  # run_doctor <file> <block> <line>
    local status=0
    if [ "$3" = "#!" ]; then
        doc_block "$1" "$2" >"$work/block.sh"
        (cd "$here" && bash "$work/block.sh") >"$work/doctor.out" 2>&1 || status=$?
    else
        (cd "$here" && bash -c "$3") >"$work/doctor.out" 2>&1 || status=$?
    fi
    # Checked: a verdict, whether the folder passes or not (2: not checked).
    if [ "$status" -gt 1 ] || ! grep -Eq '^result: |"result": |not fit to ship' "$work/doctor.out"; then
        cat "$work/doctor.out" >&2
        fail "$1: '$3' did not check the folder (status $status)"
    fi
}
count=0
while IFS=: read -r file block line; do
    count=$((count + 1))
    echo "-- $file: $line"
    run_doctor "$file" "$block" "$line"
done < <(doc_commands '(^|\$\()nxaccount-doctor ')
# The examples of plain blocks: "$ nxaccount-doctor ..." and what it prints,
# down to each check's verdict.
while IFS= read -r file; do
    awk -v out="$work" '/^```/ { if (inside) { inside = 0; capturing = 0 } else { inside = 1; plain = $0 == "```" } next }
        inside && plain && /^\$ nxaccount-doctor / { n++; example = out "/example" n ".txt"; capturing = 1 }
        capturing { print > example }' "$file"
    for example in "$work"/example*.txt; do
        [ -f "$example" ] || continue
        line=$(head -n 1 "$example" | sed 's/^\$ //')
        count=$((count + 1))
        echo "-- $file: $line (and what it prints)"
        (cd "$here" && bash -c "$line") >"$work/doctor.out" 2>&1 || true
        shown=$(tail -n +2 "$example" | awk '/^[a-z]+ +[a-z-]+ / { print $1, $2 } /^result: / { print }')
        printed=$(awk '/^[a-z]+ +[a-z-]+ / { print $1, $2 } /^result: / { print }' "$work/doctor.out")
        [ "$shown" = "$printed" ] ||
            { printf 'printed:\n%s\nthe guide shows:\n%s\n' "$(cat "$work/doctor.out")" "$(tail -n +2 "$example")" >&2
              fail "$file: '$line' does not give the verdicts the guide shows"; }
        rm "$example"
    done
done < <(grep -l '^\$ nxaccount-doctor ' README.md docs/*.md)
[ "$count" -gt 0 ] || fail "no nxaccount-doctor line found in the guides"
echo "-- $count nxaccount-doctor commands checked their folders as written"

count=0
while IFS=: read -r file _ line; do
    count=$((count + 1))
    echo "-- $file: $line"
    program=$(grep -Eo -- ' -o [^ ]+' <<<"$line" | head -n 1 | cut -c5-)
    [ -n "$program" ] || fail "$file: '$line' names no program (-o)"
    mapfile -t names < <(grep -Eo '[A-Za-z_]+\.(cpp|c)\b' <<<"$line")
    for name in "${names[@]}"; do
        [ -n "${sources[$name]+set}" ] || fail "$file: no program stands for $name (sources in test-documented.sh)"
        cp "$(dirname "${sources[$name]}")"/* "$here/" 2>/dev/null || true
        cp "${sources[$name]}" "$here/$name"
    done
    (cd "$here" && bash -c "$line") >"$work/pc.out" 2>&1 || { cat "$work/pc.out" >&2; fail "$file: '$line' failed"; }
    if [[ $line == *nxaccountsdk-testkit* ]]; then
        (cd "$here" && "./$program") >"$work/pc.out" 2>&1 || { cat "$work/pc.out" >&2; fail "$file: $program failed against the kit"; }
    elif (cd "$here" && "./$program") >"$work/pc.out" 2>&1 || ! grep -q 'libqvscore_base.so.*cannot open shared object file' "$work/pc.out"; then
        cat "$work/pc.out" >&2
        fail "$file: $program did not stop for want of a base library"
    fi
done < <(doc_commands '\$\(pkg-config ')
[ "$count" -gt 0 ] || fail "no pkg-config line found in the guides"
echo "-- $count pkg-config lines built their programs as written"

echo "==== documented: run-emulator.sh ===="
# Starts the emulator as the guide does on port $1: 0 once it has printed its
# two lines, 1 when the port was taken (another program may have bound it
# since it was picked), and a failure for anything else.
start_emulator() {
    # Standard output only: the build's progress goes to standard error.
    bash scripts/run-emulator.sh --port "$1" --scenario testkit/scenarios/sign-in-after-login.json >"$work/out" 2>"$work/err" &
    emulator=$!  # run-emulator.sh ends in exec: this is the emulator
    for _ in $(seq 1200); do
        [ "$(wc -l <"$work/out")" -ge 2 ] && return 0
        if ! kill -0 "$emulator" 2>/dev/null; then
            grep -q 'cannot listen on' "$work/err" && return 1
            cat "$work/err" "$work/out" >&2
            fail "run-emulator.sh ended"
        fi
        sleep 0.1
    done
    fail "run-emulator.sh printed nothing within 120 s"
}
# Below Linux's range of ephemeral ports, so that no outgoing connection holds it.
for attempt in 1 2 3 4 5; do
    port=$(shuf -i 20000-32767 -n 1)
    start_emulator "$port" && break
    [ "$attempt" -lt 5 ] || { cat "$work/err" >&2; fail "run-emulator.sh found no free port in 5 tries"; }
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
