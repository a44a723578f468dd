#!/usr/bin/env bash
# Installs the Debian packages the build needs (all of them, or those named
# as arguments) when some are missing. Installing needs root.
set -euo pipefail

packages=("$@")
if [ ${#packages[@]} -eq 0 ]; then
    packages=(cmake make g++ nlohmann-json3-dev libgtest-dev googletest libbenchmark-dev g++-mingw-w64-x86-64 wine64
              clang libclang-rt-14-dev python3)
    # The bindings' tests: pytest and setuptools for Python; Node.js with npm
    # (Debian's, unless a Node.js that brings its own npm is installed).
    packages+=(python3-pytest python3-setuptools)
    command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
    # nxaccount-emulator and its tests: its HTTP server, the kit's HTTP client,
    # and a real browser for its page.
    packages+=(pkg-config libcpp-httplib-dev libboost-dev chromium chromium-driver python3-selenium)
    # nxaccount-doctor's tests: 32-bit files for the cases of another architecture, lld for PDB files.
    packages+=(g++-mingw-w64-i686 lld-14)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
fi
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
