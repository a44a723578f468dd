#!/usr/bin/env bash
# Runs the README's first command (bash scripts/run-example.sh), or with
# --full its second (bash scripts/test-all.sh), as root on a fresh Debian 12:
# a root made by mmdebstrap (--variant=apt bookworm) from this machine's apt
# sources, with a clean clone of the committed HEAD in /root/NxAccountSdk
# (where the tree is no git repository, as unpacked from an archive, a copy
# of it without build/). test-all.sh runs this check too, so with --full it
# runs again inside that root, in a root of its own.
#   check-fresh-machine.sh [--full]
# The root gets this machine's /etc/hosts (localhost for chromedriver),
# resolver and trust store (npm behind a proxy that re-signs TLS), and
# /proc and /dev mounted. The first command must end with the demo's access
# code. Each step of the command ("==== " lines) is shown as it comes, with
# the time since the check began. On a failure the check prints the first
# error of the command inside; the whole output stays in
# build/fresh-machine-<mode>.log. The root is
# unmounted and removed afterwards, a failure or Ctrl-C included.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=example command="bash scripts/run-example.sh"
if [ "${1:-}" = --full ]; then
    mode=full command="bash scripts/test-all.sh"
elif [ $# -gt 0 ]; then
    echo "usage: check-fresh-machine.sh [--full]" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "check-fresh-machine: needs root (mmdebstrap, chroot, mount)" >&2
    exit 1
fi
bash scripts/install-deps.sh fresh

mkdir -p build
log=$root/build/fresh-machine-$mode.log
work=$(mktemp -d "${NX_FRESH_TMPDIR:-/var/tmp}/nxaccount-fresh.XXXXXX")
target=$work/root
mounts=()

cleanup() {
    local pid mount i
    # Whatever the command left running in the root or in a root inside it
    # (a browser, a wineserver, the check of test-all.sh inside).
    for pid in /proc/[0-9]*; do
        case $(readlink "$pid/root" 2>/dev/null) in
            "$target" | "$target"/*) kill -KILL "${pid#/proc/}" 2>/dev/null || true ;;
        esac
    done
    # A check inside the root unmounts its own; whatever it left, first.
    while read -r mount; do
        umount "$mount" 2>/dev/null || umount --lazy "$mount" 2>/dev/null || true
    done < <(awk -v inner="$target/var/" 'index($2, inner) == 1 { print $2 }' /proc/mounts | sort -r)
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        mount=${mounts[$i]}
        umount "$mount" 2>/dev/null || umount --lazy "$mount" || echo "check-fresh-machine: $mount stays mounted" >&2
    done
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mount_in() {  # mount_in <mount arguments...> <target path>
    mount "$@"
    mounts+=("${!#}")
}

sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$file" ] && sources+=("$file")
done
start=$SECONDS
# Where the check is, with the time since it began.
say() {
    printf -- '-- [%4d s] %s\n' $((SECONDS - start)) "$*"
}
echo "==== fresh machine ($mode): a Debian 12 root in $target ===="
say "making the root with mmdebstrap (Debian's essential packages and apt)"
mmdebstrap --quiet --variant=apt bookworm "$target" "${sources[@]}" >"$log" 2>&1 ||
    { cat "$log"; echo "check-fresh-machine: mmdebstrap failed" >&2; exit 1; }
say "root made"

cp /etc/hosts /etc/resolv.conf "$target/etc/"
mkdir -p "$target/etc/ssl/certs" "$target/usr/local/share/ca-certificates"
cp /etc/ssl/certs/ca-certificates.crt "$target/etc/ssl/certs/"
cp -r /usr/local/share/ca-certificates/. "$target/usr/local/share/ca-certificates/"
if git -C "$root" rev-parse --verify --quiet HEAD >/dev/null 2>&1; then
    git clone --quiet --no-hardlinks "$root" "$target/root/NxAccountSdk"
    say "cloned the committed tree into /root/NxAccountSdk: $(git -C "$target/root/NxAccountSdk" log -1 --format='%h %s')"
else
    # A tree unpacked from an archive: as it is, without what builds made.
    mkdir -p "$target/root/NxAccountSdk"
    tar -C "$root" --exclude=./build --exclude=node_modules -cf - . | tar -C "$target/root/NxAccountSdk" -xf -
    say "copied the tree (no git repository here) into /root/NxAccountSdk"
fi

mount_in -t proc proc "$target/proc"
mount_in --bind /dev "$target/dev"
mount_in --bind /dev/pts "$target/dev/pts"
mount_in -t tmpfs -o mode=1777 tmpfs "$target/dev/shm"

say "as root inside: $command (its output in $log; its steps follow)"
# A clean environment, as a login on that machine would have; the job count
# and the fuzzing time carry over.
env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TERM=dumb)
for name in CMAKE_BUILD_PARALLEL_LEVEL NX_FUZZ_SECONDS; do
    [ -n "${!name:-}" ] && env+=("$name=${!name}")
done
# The command's step lines ("==== ...") shown as they come, with the time.
{
    inside=0
    chroot "$target" /usr/bin/env -i "${env[@]}" /bin/bash -c "cd /root/NxAccountSdk && $command" 2>&1 || inside=$?
    echo "$inside" >"$work/status"
} | tee -a "$log" | { grep --line-buffered '^==== ' || true; } | while IFS= read -r line; do say "$line"; done
status=$(cat "$work/status")
elapsed=$((SECONDS - start))

# The demo's access code, masked but for its first four characters, and its verdict.
if [ "$status" -eq 0 ] && [ "$mode" = example ] &&
    ! { grep -Eq 'notify 1 NOTIFY_SIGNED_IN +data: [^*]{4}\*+ ' "$log" &&
        tail -n 1 "$log" | grep -q 'every expectation met'; }; then
    status=1
    echo "check-fresh-machine: the demo did not end with the access code:" >&2
    tail -n 15 "$log" >&2
fi
if [ "$status" -ne 0 ]; then
    # The first line that reports a failure (CMake, apt, a compiler, make,
    # npm, a test runner, a script of the project, the loader), with what
    # follows it.
    first=$(grep -n -m 1 -E 'CMake Error|^E: |(^|[^A-Za-z])(error|Error|ERROR):|\*\*\* |npm ERR!|^not ok |FAILED|Traceback|cannot open shared object|^[a-z-]+: .*(failed|missing)' \
        "$log" | cut -d: -f1 || true)
    if [ -n "$first" ]; then
        echo "check-fresh-machine: first error (line $first of $log):" >&2
        sed -n "$first,$((first + 12))p" "$log" >&2
    else
        tail -n 20 "$log" >&2
    fi
    echo "check-fresh-machine: '$command' failed (status $status) after $elapsed s on a fresh Debian 12" >&2
    exit 1
fi
# The times of the steps inside, as test-all.sh lists them at its end.
sed -n '/^==== all passed; the steps took: ====$/,$p' "$log" | tail -n +2
echo "==== fresh machine ($mode): '$command' passed in $elapsed s on $(nproc) cores ===="
