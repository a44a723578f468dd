# shellcheck shell=bash
# Sourced by the scripts: a line per step with its time, and the configure
# of a build folder made before the presets named Ninja.

# step <name> <command...>: runs one step between a line that names it and
# one that says how long it took; a failing step ends the script, saying so.
# The command is a program or a script, not a function of the caller (whose
# errors set -e would not stop inside the test of its status).
step() {
    local name=$1 start=$SECONDS status=0
    shift
    echo "==== $name ===="
    "$@" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "==== $name: FAILED (status $status) after $((SECONDS - start)) s ====" >&2
        [ ${#nx_step_times[@]} -eq 0 ] || { echo "the steps before it took:"; step_times; } >&2
        exit "$status"
    fi
    echo "==== $name: done in $((SECONDS - start)) s ===="
    nx_step_times+=("$(printf '%6d s  %s' $((SECONDS - start)) "$name")")
}
nx_step_times=()

# The time of every step so far, one line each.
step_times() {
    printf '%s\n' "${nx_step_times[@]}"
}

# fresh_flag <preset>: prints --fresh where the preset's build folder was
# configured by another generator (before the presets named Ninja), which
# CMake would refuse to reuse.
fresh_flag() {
    local cache=build/$1/CMakeCache.txt
    if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
        echo "-- build/$1 was configured by another generator: configuring it afresh for Ninja" >&2
        echo --fresh
    fi
}
