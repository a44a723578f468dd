#!/usr/bin/env bash
# Every command that a script of the project runs comes from a package that a
# fresh Debian 12 has, or that the script's own purposes install (its line
# `bash scripts/install-deps.sh PURPOSE...`; a helper that has none runs
# under the purposes of whatever runs it, named below).
# - the commands: scripts/script_commands.py reads each script;
# - the package of each: dpkg -S on this machine, which has them installed;
# - what a fresh machine has: a root made by mmdebstrap (--variant=apt
#   bookworm, as check-fresh-machine.sh makes it), and what the purposes add
#   to it: apt-get --simulate install in that root.
# A command that this machine lacks fails the check too: its package cannot
# be told. Needs root (mmdebstrap, chroot).
#   check-script-packages.sh [SCRIPT...]     (default: every script of the project)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh fresh python

# Helpers without an install-deps line, and the purposes of what runs them.
declare -A run_under=(
    [scripts/install-deps.sh]=""        # installs the purposes; needs only apt
    [scripts/packages.sh]=""
    [scripts/steps.sh]=""               # functions of the scripts that source it
    [.ci/run]=""                        # runs test-all.sh, which installs its own
    [scripts/wine-run.sh]="mingw"       # the mingw preset's tests
    [examples/win32/window_test.sh]="mingw"
    [fuzz/run.sh]="fuzz"                # test-all.sh after the fuzz preset
    [bindings/dotnet/scripts/build.sh]="dotnet"  # test-bindings.sh
    [bindings/node/scripts/prebuild.sh]="build node mingw"  # test-bindings.sh, after the mingw preset
)

scripts=("$@")
if [ ${#scripts[@]} -eq 0 ]; then
    mapfile -t scripts < <(git ls-files '*.sh' .ci/run 2>/dev/null ||
        find scripts fuzz bindings examples .ci -path '*/node_modules' -prune -o \( -name '*.sh' -o -path .ci/run \) -type f -print)
fi

# The reader of the scripts first, on its cases.
export PYTHONDONTWRITEBYTECODE=1  # no __pycache__ beside the scripts
python3 scripts/test_script_commands.py 2>&1 | tail -n 1 | grep -qx OK ||
    { python3 scripts/test_script_commands.py; echo "check-script-packages: scripts/script_commands.py fails its cases" >&2; exit 1; }

work=$(mktemp -d "${NX_FRESH_TMPDIR:-/var/tmp}/nxaccount-packages.XXXXXX")
trap 'rm -rf --one-file-system "$work"' EXIT
target=$work/root
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$file" ] && sources+=("$file")
done
start=$SECONDS
echo "==== script packages: a fresh Debian 12 root, to know what it has ===="
# Its package lists kept, so that apt inside can say what a purpose adds.
mmdebstrap --quiet --variant=apt --skip=cleanup/apt/lists bookworm "$target" "${sources[@]}" >"$work/mmdebstrap.log" 2>&1 ||
    { cat "$work/mmdebstrap.log" >&2; echo "check-script-packages: mmdebstrap failed" >&2; exit 1; }
echo "-- made in $((SECONDS - start)) s"
fresh=" $(dpkg-query --admindir="$target/var/lib/dpkg" -W -f='${Package} ') "

# The purposes as packages.sh gives them on the fresh machine (its node line
# looks for an npm there).
packages_of() {  # packages_of <purpose>...
    PATH=$target/usr/bin:$target/bin bash -c 'source scripts/packages.sh; for p in "$@"; do echo "${nx_packages[$p]}"; done' \
        packages "$@"
}

# The package that gives a command here: its path, the path it links to, and
# the other spelling of a merged /usr (dpkg's database keeps the one the
# package ships).
package_of() {  # package_of <command>
    local path found candidate
    # The system's folders only: a command of /usr/local or of a user's tool
    # manager is not what a package gives.
    path=$(PATH=/usr/sbin:/usr/bin:/sbin:/bin command -v "$1") || return 1
    for found in "$path" "$(readlink -f "$path")"; do
        for candidate in "$found" "${found#/usr}" "/usr$found"; do
            dpkg-query -S "$candidate" 2>/dev/null | sed -n 's/^\([^:,]*\)\(:[a-z0-9]*\)\?: .*/\1/p' | head -n 1 | grep . &&
                return 0
        done
    done
    return 1
}

failures=0
for script in "${scripts[@]}"; do
    line=$(grep -v '^ *#' "$script" | grep -m 1 -o 'bash scripts/install-deps\.sh\( [a-z][a-z0-9]*\)*' || true)
    if [ "$line" = "bash scripts/install-deps.sh" ]; then
        read -r -a purposes <<<"$(bash -c 'source scripts/packages.sh; echo "${!nx_packages[@]}"')"
    elif [ -n "$line" ]; then
        read -r -a purposes <<<"${line#bash scripts/install-deps.sh}"
    elif [ -n "${run_under[$script]+set}" ]; then
        read -r -a purposes <<<"${run_under[$script]}"
    else
        echo "check-script-packages: $script installs no purposes and is not named in run_under" >&2
        failures=$((failures + 1))
        continue
    fi
    wanted=()
    if [ ${#purposes[@]} -gt 0 ]; then
        read -r -a wanted <<<"$(packages_of "${purposes[@]}" | tr '\n' ' ')"
    fi
    added=" "
    if [ ${#wanted[@]} -gt 0 ]; then
        added=" $(chroot "$target" apt-get --simulate --no-install-recommends install "${wanted[@]}" 2>&1 |
            awk '/^Inst / { printf "%s ", $2 }') "
        [ "$added" != "  " ] || { echo "check-script-packages: apt in the fresh root installs nothing for ${purposes[*]}" >&2; exit 1; }
    fi
    checked=0
    while read -r _ command; do
        checked=$((checked + 1))
        if ! package=$(package_of "$command"); then
            echo "$script: runs $command, which this machine does not have (no package gives it)" >&2
            failures=$((failures + 1))
        elif [[ $fresh != *" $package "* && $added != *" $package "* ]]; then
            echo "$script: runs $command, from the package $package, which neither a fresh Debian 12 nor its purposes (${purposes[*]:-none}) install" >&2
            failures=$((failures + 1))
        fi
    done < <(python3 scripts/script_commands.py "$script")
    echo "-- $script: $checked commands, purposes: ${purposes[*]:-none}"
done
if [ "$failures" -gt 0 ]; then
    echo "check-script-packages: $failures commands come from no package of their scripts' purposes (scripts/packages.sh)" >&2
    exit 1
fi
echo "==== script packages: every command of ${#scripts[@]} scripts comes with its purposes ($((SECONDS - start)) s) ===="
