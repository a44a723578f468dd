#!/usr/bin/env bash
# Installs the Debian packages of the purposes named (scripts/packages.sh; all
# of them without an argument) when some are missing. Installing needs root.
#   install-deps.sh [purpose...]
set -euo pipefail
# shellcheck source=packages.sh
source "$(dirname "$0")/packages.sh"

purposes=("$@")
[ ${#purposes[@]} -gt 0 ] || purposes=("${!nx_packages[@]}")
packages=()
for purpose in "${purposes[@]}"; do
    if [ -z "${nx_packages[$purpose]+set}" ]; then
        echo "install-deps: no purpose '$purpose' in scripts/packages.sh (there are: ${!nx_packages[*]})" >&2
        exit 2
    fi
    # shellcheck disable=SC2206  # a list of names, split on spaces
    packages+=(${nx_packages[$purpose]})
done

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
