#!/usr/bin/env bash
# Fills the package's prebuilds/ before npm pack, from the repository's builds:
#   bash bindings/node/scripts/prebuild.sh LINUX_BUILD [MINGW_BUILD]
# - prebuilds/linux-x64/: the addon built here, and libNxAccountSdk.so.1 of
#   LINUX_BUILD (the default preset's build/default);
# - prebuilds/win32-x64/ (with MINGW_BUILD, the mingw preset's build/mingw):
#   the addon cross-built with MinGW-w64, its Node-API functions delay-loaded
#   from node.exe through an import library that dlltool makes from
#   node-api-headers' .def (the hook in src/win_delay_load_hook.cc gives them
#   Electron's program instead), and NxAccountSdk.dll of MINGW_BUILD;
# - include/NxAccountSdk.h, for a build from source where no prebuild fits.
# Never the base library or the test kit: the application's machine has the
# base library, and the kit is for tests.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 LINUX_BUILD [MINGW_BUILD]" >&2
    exit 2
fi
linux_build=$(realpath "$1")
mingw_build=${2:+$(realpath "$2")}
package=$(cd "$(dirname "$0")/.." && pwd)
repo=$(cd "$package/../.." && pwd)
work=$package/build-prebuild

fail() {
    echo "prebuild: $*" >&2
    exit 1
}

need() {
    [ -e "$1" ] || fail "$1 is missing: $2"
}

need "$linux_build/bin/libNxAccountSdk.so.1" "build the default preset first (cmake --workflow --preset default)"
[ -z "$mingw_build" ] || need "$mingw_build/bin/NxAccountSdk.dll" "build the mingw preset first (cmake --workflow --preset mingw)"
if [ ! -d "$package/node_modules/node-api-headers" ] || [ ! -d "$package/node_modules/node-addon-api" ]; then
    (cd "$package" && npm ci --ignore-scripts --no-audit --no-fund)
fi
headers=$package/node_modules/node-api-headers

# build_addon PLATFORM [CMAKE ARGUMENT...]: $work/PLATFORM/nxaccount.node
build_addon() {
    local platform=$1
    shift
    cmake --fresh -S "$package" -B "$work/$platform" -DCMAKE_BUILD_TYPE=Release \
        -DNODE_API_HEADERS_DIR="$headers/include" -DNODE_ADDON_API_DIR="$package/node_modules/node-addon-api" \
        -DNXACCOUNT_INCLUDE_DIR="$repo/include" -G Ninja "$@"
    cmake --build "$work/$platform" --target nxaccount
}

rm -rf "$package/prebuilds"
mkdir -p "$package/include"
cp "$repo/include/NxAccountSdk.h" "$package/include/"

native=$(node -p 'process.platform + "-" + process.arch')
build_addon "$native"
mkdir -p "$package/prebuilds/$native"
cp "$work/$native/nxaccount.node" "$package/prebuilds/$native/"
cp -L "$linux_build/bin/libNxAccountSdk.so.1" "$package/prebuilds/$native/"
echo "prebuild: prebuilds/$native: nxaccount.node, libNxAccountSdk.so.1 from $linux_build"

if [ -n "$mingw_build" ]; then
    mkdir -p "$work/win32-x64"
    x86_64-w64-mingw32-dlltool -d "$headers/def/node_api.def" -D node.exe -y "$work/win32-x64/libnode_api_delay.a"
    build_addon win32-x64 -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
        -DNODE_API_LIBRARY="$work/win32-x64/libnode_api_delay.a"
    # The hook is ours, not the runtime's default (a null one in .bss).
    x86_64-w64-mingw32-nm "$work/win32-x64/nxaccount.node" | grep ' D __pfnDliNotifyHook2$' >/dev/null ||
        fail "the win32 addon does not link the delay-load hook of src/win_delay_load_hook.cc"
    mkdir -p "$package/prebuilds/win32-x64"
    # The statically linked MinGW-w64 runtime brings its debug sections.
    x86_64-w64-mingw32-strip -o "$package/prebuilds/win32-x64/nxaccount.node" "$work/win32-x64/nxaccount.node"
    cp "$mingw_build/bin/NxAccountSdk.dll" "$package/prebuilds/win32-x64/"
    echo "prebuild: prebuilds/win32-x64: nxaccount.node (MinGW-w64), NxAccountSdk.dll from $mingw_build"
fi
