#!/usr/bin/env bash
# Installs a built preset into a temporary prefix, checks the installed
# layout, and builds and runs the consumer project (tests/consumer) against
# it: once through the CMake package, once through pkg-config.
#   test-consumer.sh [preset or build folder...]     (default: default mingw)
# Each preset must have been built before (cmake --workflow --preset <name>);
# it is found in build/<preset>.
# Windows programs run under Wine, with the installed DLLs copied beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh pkgconf

fail() {
    echo "test-consumer: $*" >&2
    exit 1
}

cache_value() {  # cache_value <build folder> <variable>
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# The compiler (C or CXX) that CMake chose for the consumer's build.
consumer_compiler() {
    sed -n "s/^set(CMAKE_$1_COMPILER \"\(.*\)\")\$/\1/p" "$work"/cmake/CMakeFiles/*/CMake"$1"Compiler.cmake
}

# Runs a built consumer program; Windows programs under Wine.
run_program() {
    echo "-- running $(basename "$1")"
    if [ "$windows" = 1 ]; then
        scripts/wine-run.sh "$build/wineprefix" "$@"
    else
        "$@"
    fi
}

# Copies the compiler's runtime DLLs that a program imports (the threads
# library) beside it.
copy_toolchain_dlls() {  # copy_toolchain_dlls <compiler> <program>
    local dll path
    for dll in $("$objdump" -p "$2" | awk '/DLL Name:/ { print $3 }'); do
        path=$("$1" -print-file-name="$dll")
        if [ -f "$path" ]; then cp "$path" "$(dirname "$2")/"; fi
    done
}

check_layout() {
    local expected=(
        include/NxAccountSdk.h
        include/NxAccountSdk/testkit/nx_testkit.h
        include/NxAccountSdk/testkit/qvscore_base.h
        "$libdir/cmake/NxAccountSdk/NxAccountSdkConfig.cmake"
        "$libdir/cmake/NxAccountSdk/NxAccountSdkConfigVersion.cmake"
        "$libdir/cmake/NxAccountSdk/NxAccountSdkTargets.cmake"
        "$libdir/cmake/NxAccountSdk/NxAccountSdkTestKitTargets.cmake"
        "$libdir/pkgconfig/nxaccountsdk.pc"
        "$libdir/pkgconfig/nxaccountsdk-testkit.pc"
    )
    [ -f include/NxAccountSdk.hpp ] && expected+=(include/NxAccountSdk.hpp)
    [ -d testkit/scenarios ] && expected+=(share/NxAccountSdk/testkit/scenarios)
    if [ "$windows" = 1 ]; then
        expected+=(bin/NxAccountSdk.dll bin/qvscore_base.dll
                   "$libdir/libNxAccountSdk.dll.a" "$libdir/libqvscore_base.dll.a")
    else
        expected+=("$libdir/libNxAccountSdk.so" "$libdir/libNxAccountSdk.so.${version%%.*}"
                   "$libdir/libNxAccountSdk.so.$version" "$libdir/libqvscore_base.so")
    fi
    for path in "${expected[@]}"; do
        [ -e "$prefix/$path" ] || fail "$preset: $path is not installed"
    done
    if [ "$windows" = 0 ]; then
        local soname
        soname=$("$objdump" -p "$prefix/$libdir/libNxAccountSdk.so" | awk '$1 == "SONAME" { print $2 }')
        [ "$soname" = "libNxAccountSdk.so.${version%%.*}" ] || fail "$preset: SONAME is '$soname'"
    fi
    echo "-- layout: ${#expected[@]} paths in place"
}

test_cmake_package() {
    local args=(-S tests/consumer -B "$work/cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo
                "-DNxAccountSdk_DIR=$prefix/$libdir/cmake/NxAccountSdk")
    [ -n "$toolchain" ] && args+=("-DCMAKE_TOOLCHAIN_FILE=$toolchain")
    cmake "${args[@]}" >"$work/cmake.log" || { cat "$work/cmake.log"; fail "$preset: consumer configure failed"; }
    cmake --build "$work/cmake" >>"$work/cmake.log" || { cat "$work/cmake.log"; fail "$preset: consumer build failed"; }
    echo "-- CMake package: consumer built"
    run_program "$work/cmake/nxaccount-consumer$exe"
    run_program "$work/cmake/nxaccount-consumer-c$exe"
}

# Every installed header compiles on its own, from the installed tree alone;
# the C header also as C.
check_headers_alone() {  # check_headers_alone <cc> <cxx> <cflags>
    local header count=0
    for header in "$prefix"/include/*.h "$prefix"/include/*.hpp "$prefix"/include/NxAccountSdk/testkit/*.h; do
        [ -f "$header" ] || continue
        # shellcheck disable=SC2086  # the flags are meant to be split
        echo "#include \"$(basename "$header")\"" |
            "$2" -std=c++17 -Wall -Wextra -Werror $3 -fsyntax-only -x c++ - ||
            fail "$preset: ${header#"$prefix/"} does not compile on its own"
        count=$((count + 1))
    done
    # shellcheck disable=SC2086
    echo '#include "NxAccountSdk.h"' | "$1" -std=c99 -pedantic-errors -Wall -Wextra -Werror $3 -fsyntax-only -x c - ||
        fail "$preset: include/NxAccountSdk.h does not compile as C"
    echo "-- headers: $count compile on their own"
}

test_pkg_config() {
    local pc=(env PKG_CONFIG_LIBDIR="$prefix/$libdir/pkgconfig" PKG_CONFIG_PATH= pkg-config)
    local pc_version
    pc_version=$("${pc[@]}" --modversion nxaccountsdk)
    [ "$pc_version" = "$version" ] || fail "$preset: nxaccountsdk.pc says $pc_version, the package $version"
    local cc cxx extra=()
    cc=$(consumer_compiler C)
    cxx=$(consumer_compiler CXX)
    # A static link (as the toolchain file does) would refuse the import
    # libraries that pkg-config names; the C++ runtime is linked in instead.
    [ "$windows" = 1 ] && extra=(-static-libgcc -static-libstdc++)
    mkdir -p "$work/pc"
    # shellcheck disable=SC2046  # pkg-config's output is meant to be split
    "$cc" -std=c99 -Wall -Wextra -Werror tests/consumer/consumer.c \
        $("${pc[@]}" --cflags --libs nxaccountsdk) "${extra[@]}" -o "$work/pc/nxaccount-consumer-c$exe"
    [ "$windows" = 1 ] && extra+=(-lversion)
    # shellcheck disable=SC2046
    "$cxx" -std=c++17 -Wall -Wextra -Werror "-DNX_PACKAGE_VERSION=\"$version\"" tests/consumer/consumer.cpp \
        $("${pc[@]}" --cflags --libs nxaccountsdk-testkit) "${extra[@]}" -o "$work/pc/nxaccount-consumer$exe"
    echo "-- pkg-config: consumer built"
    check_headers_alone "$cc" "$cxx" "$("${pc[@]}" --cflags nxaccountsdk-testkit)"
    if [ "$windows" = 1 ]; then
        cp "$prefix"/bin/*.dll "$work/pc/"
        copy_toolchain_dlls "$cxx" "$work/pc/nxaccount-consumer$exe"
        run_program "$work/pc/nxaccount-consumer$exe"
        run_program "$work/pc/nxaccount-consumer-c$exe"
    else
        LD_LIBRARY_PATH="$prefix/$libdir" run_program "$work/pc/nxaccount-consumer"
        LD_LIBRARY_PATH="$prefix/$libdir" run_program "$work/pc/nxaccount-consumer-c"
    fi
}

work=""
trap '[ -z "$work" ] || rm -rf "$work"' EXIT

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default mingw)
for preset in "${presets[@]}"; do
    echo "==== consumer: $preset ===="
    build=$root/build/$preset
    [ -f "$preset/CMakeCache.txt" ] && build=$(cd "$preset" && pwd)
    [ -f "$build/CMakeCache.txt" ] || fail "$build is not configured; build the preset $preset first"
    toolchain=$(cache_value "$build" CMAKE_TOOLCHAIN_FILE)
    objdump=$(cache_value "$build" CMAKE_OBJDUMP)

    [ -z "$work" ] || rm -rf "$work"
    work=$(mktemp -d "${TMPDIR:-/tmp}/nxaccount-consumer.XXXXXX")
    prefix=$work/prefix
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
        { cat "$work/install.log"; fail "$preset: install failed"; }

    config=$(find "$prefix" -name NxAccountSdkConfig.cmake -print -quit)
    [ -n "$config" ] || fail "$preset: no NxAccountSdkConfig.cmake installed"
    libdir=${config#"$prefix/"}
    libdir=${libdir%/cmake/NxAccountSdk/NxAccountSdkConfig.cmake}
    version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$prefix/$libdir/cmake/NxAccountSdk/NxAccountSdkConfigVersion.cmake")
    if [ -f "$prefix/bin/NxAccountSdk.dll" ]; then windows=1 exe=.exe; else windows=0 exe=; fi

    check_layout
    test_cmake_package
    test_pkg_config
done
echo "==== consumer: all passed ===="
