#!/usr/bin/env bash
# Tests the installed package as its users meet it, for each built preset or
# build folder given:
#   test-consumer.sh [preset or build folder...]     (default: default mingw)
# 1. A plain install holds the library and what building against it needs,
#    and nothing of the test kit. An application built against it (the
#    consumer project, tests/consumer, found through CMAKE_PREFIX_PATH; and
#    with pkg-config) does not start: the loader finds no base library.
# 2. The TestKit component adds the kit, in a folder of its own: a test
#    program that links the package's kit target (or nxaccountsdk-testkit.pc)
#    runs against it, whether it calls a function of the kit or none, with the
#    toolchain's default link flags and with --as-needed forced (Linux); the
#    application still finds no base library.
# 3. The DebugSymbols component adds the library's debug information, which
#    turns an address in the installed library into a source line.
# 4. The library built against a stand-in for the vendor's base library
#    (tests/consumer/vendor) imports that library and nothing of the kit.
# 5. (Linux) README.md's CMake lines and pkg-config commands, taken from it
#    as they are written, build an application and a test program; the
#    test program runs against the kit, the application finds no base library.
# Each preset must have been built before (cmake --workflow --preset <name>).
# Programs of the MinGW-w64 build run under Wine; an MSVC build (on Windows,
# in Git Bash) runs them directly and has no pkg-config step.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if command -v dpkg-query >/dev/null; then bash scripts/install-deps.sh build; fi

fail() {
    echo "test-consumer: $flavour: $*" >&2
    exit 1
}

cache_value() {  # cache_value <variable>
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}

# A value that CMake found for the build: cmake_file_value <file> <variable>.
cmake_file_value() {
    sed -n "s/^set($2 \"\(.*\)\")\$/\1/p" "$build"/CMakeFiles/*/"$1" | head -n 1
}

# Configures and builds a CMake project with the build's generator and
# toolchain: cmake_project <source> <build folder> [cache arguments...] [-- build arguments...]
cmake_project() {
    local source=$1 dir=$2 log=$2.log
    shift 2
    local args=(-S "$source" -B "$dir" -G "$generator" "-DCMAKE_BUILD_TYPE=$config") build_args=()
    [ -n "$platform" ] && args+=(-A "$platform")
    [ -n "$toolchain" ] && args+=("-DCMAKE_TOOLCHAIN_FILE=$toolchain")
    while [ $# -gt 0 ] && [ "$1" != -- ]; do args+=("$1"); shift; done
    [ $# -gt 0 ] && shift && build_args=("$@")
    { cmake "${args[@]}" && cmake --build "$dir" --config "$config" "${build_args[@]}"; } >"$log" 2>&1 ||
        { cat "$log"; fail "$(basename "$dir"): configure or build failed"; }
}

# Runs a built program; Windows programs of the MinGW-w64 build under Wine.
run_program() {
    if [ "$flavour" = mingw ]; then
        scripts/wine-run.sh "$build/wineprefix" "$@"
    else
        "$@"
    fi
}

expect_runs() {  # expect_runs <program>
    echo "-- running $(basename "$1")"
    run_program "$1" || fail "$(basename "$1") failed"
}

# The program must not start, and the loader must say that it did not find
# the base library.
expect_no_base_library() {  # expect_no_base_library <program>
    local output pattern
    case $flavour in
        linux) pattern='libqvscore_base\.so[^:]*: cannot open shared object file' ;;
        mingw) pattern='qvscore_base\.dll.* not found' ;;
        msvc) pattern='' ;;  # Windows tells it by the exit status alone
    esac
    if output=$(WINEDEBUG=err+module run_program "$1" 2>&1); then
        echo "$output"
        fail "$(basename "$1") ran without a base library"
    fi
    if grep -q 'Init:' <<<"$output" || { [ -n "$pattern" ] && ! grep -Eq "$pattern" <<<"$output"; }; then
        echo "$output"
        fail "$(basename "$1") did not stop for the missing base library"
    fi
    echo "-- $(basename "$1") does not start: no base library"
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

expect_files() {  # expect_files <what> <path relative to the prefix>...
    local what=$1 path
    shift
    for path in "$@"; do
        [ -e "$prefix/$path" ] || fail "$what: $path is not installed"
    done
    echo "-- $what: ${#@} paths in place"
}

expect_none() {  # expect_none <what> <find arguments...>
    local what=$1 found
    shift
    found=$(find "$prefix" "$@" -print)
    [ -z "$found" ] || fail "$what: $(echo "$found" | sed "s|^$prefix/||" | tr '\n' ' ')"
}

# --- 1. the plain install ---
check_plain_layout() {
    local files=(
        include/NxAccountSdk.h
        "$libdir/cmake/NxAccountSdk/NxAccountSdkConfig.cmake"
        "$libdir/cmake/NxAccountSdk/NxAccountSdkConfigVersion.cmake"
        "$libdir/cmake/NxAccountSdk/NxAccountSdkTargets.cmake"
        "$libdir/pkgconfig/nxaccountsdk.pc"
    )
    [ -f include/NxAccountSdk.hpp ] && files+=(include/NxAccountSdk.hpp)
    case $flavour in
        linux) files+=("$libdir/libNxAccountSdk.so" "$libdir/libNxAccountSdk.so.$major" "$libdir/libNxAccountSdk.so.$version") ;;
        mingw) files+=(bin/NxAccountSdk.dll "$libdir/libNxAccountSdk.dll.a") ;;
        msvc) files+=(bin/NxAccountSdk.dll "$libdir/NxAccountSdk.lib") ;;
    esac
    expect_files "plain install" "${files[@]}"
    expect_none "the plain install holds the test kit" \( -iname '*qvscore_base*' -o -iname '*testkit*' \)
    expect_none "the plain install holds debug information" \( -name '*.debug' -o -name '*.pdb' \)
    if [ "$flavour" = linux ]; then
        local soname
        soname=$("$objdump" -p "$prefix/$libdir/libNxAccountSdk.so" | awk '$1 == "SONAME" { print $2 }')
        [ "$soname" = "libNxAccountSdk.so.$major" ] || fail "SONAME is '$soname'"
    fi
}

# Builds the consumer project against the installed CMake package:
# build_consumer <build folder> [cache arguments...]. On Linux the linker
# checks the library's references against a base library: it finds the
# vendor's stand-in, which the programs do not load.
build_consumer() {
    local dir=$1 args=("-DCMAKE_PREFIX_PATH=$prefix")
    shift
    # Only when forced: the toolchain file has flags of its own (-static).
    [ -n "$link_flags" ] && args+=("-DCMAKE_EXE_LINKER_FLAGS=$link_flags")
    [ "$flavour" = linux ] && args+=("-DNX_BASE_LIBRARY_DIR=$stand_in_dir")
    cmake_project tests/consumer "$dir" "${args[@]}" "$@"
}

# The application: the C program with the library alone, through the CMake
# package (without the TestKit component, which the package must refuse).
build_application() {
    build_consumer "$work/application" -DNX_CONSUMER_TESTKIT=OFF
    echo "-- CMake package, without the kit: application built"
}

# --- 2. the TestKit component ---
check_kit_layout() {
    local files=(
        "$libdir/cmake/NxAccountSdk/NxAccountSdkTestKitTargets.cmake"
        "$libdir/pkgconfig/nxaccountsdk-testkit.pc"
    ) header
    for header in testkit/include/*.h; do
        files+=("include/NxAccountSdk/testkit/$(basename "$header")")
    done
    [ -d testkit/scenarios ] && files+=(share/NxAccountSdk/testkit/scenarios)
    case $flavour in
        linux) files+=("$libdir/nxaccount-testkit/libqvscore_base.so") ;;
        mingw) files+=(bin/nxaccount-testkit/qvscore_base.dll "$libdir/nxaccount-testkit/libqvscore_base.dll.a") ;;
        msvc) files+=(bin/nxaccount-testkit/qvscore_base.dll "$libdir/nxaccount-testkit/qvscore_base.lib") ;;
    esac
    expect_files "TestKit" "${files[@]}"
    expect_none "the kit lies beside the library" -mindepth 2 -maxdepth 2 -iname '*qvscore_base*' \
        \( -path "$prefix/bin/*" -o -path "$prefix/$libdir/*" \)
    expect_none "the kit installs a declaration of the base library" -path "$prefix/include/*" -name qvscore_base.h
}

# The link table, one row per set of link flags: {CMake, pkg-config} x
# {calls a function of the kit, calls none}.
link_rows() {
    local flags
    for flags in "${link_flag_rows[@]}"; do
        link_flags=$flags
        echo "-- linked with the toolchain's default flags${flags:+ and $flags}"
        test_cmake_package
        [ "$flavour" = msvc ] || test_pkg_config
    done
    link_flags=""
}

test_cmake_package() {
    local dir=$work/kit${link_flags:+-forced}
    build_consumer "$dir"
    echo "-- CMake package, with the kit: consumer built"
    expect_runs "$dir/nxaccount-consumer$exe"
    expect_runs "$dir/nxaccount-consumer-kit-c$exe"
    expect_no_base_library "$dir/app/nxaccount-consumer-c$exe"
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
            fail "${header#"$prefix/"} does not compile on its own"
        count=$((count + 1))
    done
    # shellcheck disable=SC2086
    echo '#include "NxAccountSdk.h"' | "$1" -std=c99 -pedantic-errors -Wall -Wextra -Werror $3 -fsyntax-only -x c - ||
        fail "include/NxAccountSdk.h does not compile as C"
    echo "-- headers: $count compile on their own"
}

# pkg-config as the documentation shows it: on Linux with an rpath to each
# folder that pkg-config names; for Windows with the C++ runtime linked in
# (a full -static would refuse the import libraries) and the DLLs copied
# beside the program.
test_pkg_config() {
    local pc=(env PKG_CONFIG_LIBDIR="$prefix/$libdir/pkgconfig" PKG_CONFIG_PATH= pkg-config)
    local pc_version cc cxx app=() kit=() dir=$work/pc${link_flags:+-forced}
    pc_version=$("${pc[@]}" --modversion nxaccountsdk)
    [ "$pc_version" = "$version" ] || fail "nxaccountsdk.pc says $pc_version, the package $version"
    cc=$(cmake_file_value CMakeCCompiler.cmake CMAKE_C_COMPILER)
    cxx=$(cmake_file_value CMakeCXXCompiler.cmake CMAKE_CXX_COMPILER)
    if [ "$flavour" = linux ]; then
        app=("-Wl,-rpath,$("${pc[@]}" --variable=libdir nxaccountsdk)" "-Wl,-rpath-link,$stand_in_dir")
        kit=("-Wl,-rpath,$("${pc[@]}" --variable=libdir nxaccountsdk)"
             "-Wl,-rpath,$("${pc[@]}" --variable=libdir nxaccountsdk-testkit)")
    else
        app=(-static-libgcc)
        kit=(-static-libgcc -static-libstdc++ -lversion)
    fi
    local forced=()  # before the libraries, which it is about
    [ -z "$link_flags" ] || forced=("$link_flags")
    mkdir -p "$dir"
    # shellcheck disable=SC2046  # pkg-config's output is meant to be split
    "$cc" "${forced[@]}" -std=c99 -Wall -Wextra -Werror tests/consumer/consumer.c \
        $("${pc[@]}" --cflags --libs nxaccountsdk) "${app[@]}" -o "$dir/nxaccount-consumer-c$exe"
    # shellcheck disable=SC2046
    "$cxx" "${forced[@]}" -std=c++17 -Wall -Wextra -Werror "-DNX_PACKAGE_VERSION=\"$version\"" tests/consumer/consumer.cpp \
        $("${pc[@]}" --cflags --libs nxaccountsdk-testkit) "${kit[@]}" -o "$dir/nxaccount-consumer$exe"
    # shellcheck disable=SC2046
    "$cc" "${forced[@]}" -std=c99 -Wall -Wextra -Werror tests/consumer/consumer.c \
        $("${pc[@]}" --cflags --libs nxaccountsdk-testkit) "${kit[@]}" -o "$dir/nxaccount-consumer-kit-c$exe"
    echo "-- pkg-config: consumer built"
    check_headers_alone "$cc" "$cxx" "$("${pc[@]}" --cflags nxaccountsdk-testkit)"
    if [ "$flavour" = mingw ]; then
        cp "$prefix/bin/NxAccountSdk.dll" "$prefix/bin/nxaccount-testkit/qvscore_base.dll" "$dir/"
        copy_toolchain_dlls "$cxx" "$dir/nxaccount-consumer$exe"
    fi
    expect_runs "$dir/nxaccount-consumer$exe"
    expect_runs "$dir/nxaccount-consumer-kit-c$exe"
    [ "$flavour" = mingw ] && rm "$dir/qvscore_base.dll"
    expect_no_base_library "$dir/nxaccount-consumer-c$exe"
}

# --- 5. the README's lines as written ---
# The fenced block of README.md in <language> that holds <text>.
readme_block() {  # readme_block <language> <text>
    awk -v fence='```'"$1" -v text="$2" '
        $0 == fence { inside = 1; block = ""; next }
        inside && $0 == "```" { inside = 0; if (index(block, text)) { printf "%s", block; found = 1; exit } next }
        inside { block = block $0 "\n" }
        END { exit !found }' "$root/README.md" || fail "README.md has no $1 block with '$2'"
}

test_readme() {
    local dir=$work/readme
    mkdir -p "$dir/cmake" "$dir/pc"
    cp tests/consumer/consumer.c "$dir/cmake/app.c"
    cp tests/consumer/consumer.cpp "$dir/cmake/app_test.cpp"
    {
        echo 'cmake_minimum_required(VERSION 3.25)'
        echo 'project(ReadmeApplication C CXX)'
        echo 'add_executable(app app.c)'
        echo 'add_executable(app_tests app_test.cpp)'
        readme_block cmake 'find_package(NxAccountSdk'
    } >"$dir/cmake/CMakeLists.txt"
    cmake_project "$dir/cmake" "$dir/cmake/build" "-DCMAKE_PREFIX_PATH=$prefix" "-DQVSCORE_BASE_DIR=$stand_in_dir"
    expect_runs "$dir/cmake/build/app_tests"
    expect_no_base_library "$dir/cmake/build/app"
    echo "-- README: its CMake lines build the application and its test program"

    cp tests/consumer/consumer.c "$dir/pc/app.c"
    cp tests/consumer/consumer.cpp "$dir/pc/app_test.cpp"
    readme_block sh 'pkg-config --cflags --libs nxaccountsdk-testkit' >"$dir/pc/commands.sh"
    (cd "$dir/pc" && PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig QVSCORE_BASE_DIR=$stand_in_dir bash -e commands.sh) ||
        fail "README's pkg-config commands failed"
    expect_runs "$dir/pc/app_test"
    expect_no_base_library "$dir/pc/app"
    echo "-- README: its pkg-config commands build the application and its test program"
}

# --- 3. the DebugSymbols component ---
check_debug_symbols() {
    if [ "$flavour" = msvc ]; then
        expect_files DebugSymbols bin/NxAccountSdk.pdb
        return
    fi
    local library debug_file link address line
    if [ "$flavour" = linux ]; then
        library=$prefix/$libdir/libNxAccountSdk.so.$version
    else
        library=$prefix/bin/NxAccountSdk.dll
    fi
    debug_file=$library.debug
    expect_files DebugSymbols "${debug_file#"$prefix/"}"
    # grep reads all of objdump's output: with -q it would stop at the first
    # match, and objdump's broken pipe would fail the pipeline (pipefail).
    "$objdump" -h "$library" | grep ' \.debug_info ' >/dev/null && fail "the installed library holds debug information"
    "$objdump" -h "$debug_file" | grep ' \.debug_info ' >/dev/null || fail "$(basename "$debug_file") holds none"
    # The section holds the file name, a zero byte, padding and a checksum.
    "${tools}objcopy" --dump-section ".gnu_debuglink=$work/debuglink" "$library" "$work/library.copy" ||
        fail "the installed library has no debug link"
    link=$(tr '\0' '\n' <"$work/debuglink" | head -n 1)
    [ "$link" = "$(basename "$debug_file")" ] || fail "the library's debug link names '$link'"
    address=$("${tools}nm" "$library" | awk '$3 == "Init" && $2 == "T" { print $1 }')
    [ -n "$address" ] || fail "no symbol Init in the installed library"
    line=$("${tools}addr2line" -e "$library" "0x$address")
    [[ $line == "$root"/src/*.cpp:[0-9]* ]] || fail "Init at 0x$address resolves to '$line'"
    echo "-- DebugSymbols: Init is at ${line#"$root/"}"
}

# --- 4. built against the vendor's base library ---
build_stand_in() {
    cmake_project tests/consumer/vendor "$work/vendor" "-DNX_BASE_LINK_DIR=$root/src/base_link"
    stand_in_dir=$work/vendor/out
    case $flavour in
        linux) stand_in=$stand_in_dir/libqvscore_base.so ;;
        mingw) stand_in=$stand_in_dir/libqvscore_base.dll.a ;;
        msvc) stand_in=$stand_in_dir/qvscore_base.lib ;;
    esac
    [ -f "$stand_in" ] || fail "the stand-in built no $(basename "$stand_in")"
}

# The library only: the build must not need the kit. What the library
# imports, and that nothing of the kit is inside it.
build_against_stand_in() {  # build_against_stand_in <base library file>
    local dir=$work/vendor-build
    cmake_project . "$dir" -DNXACCOUNT_BUILD_TESTS=OFF "-DNXACCOUNT_BASE_LIBRARY=$1" -- --target NxAccountSdk
    vendor_library=$(find "$dir/bin" -name "libNxAccountSdk.so.$version" -o -name NxAccountSdk.dll | head -n 1)
    [ -n "$vendor_library" ] || fail "the build against the stand-in made no library"
    [ -z "$(find "$dir" \( -type f -o -type l \) \( -name 'libqvscore_base.so*' -o -name 'qvscore_base.dll' \) -print)" ] ||
        fail "the build against the stand-in built the kit"
    if grep -aq -e nxtestkit -e 'not the real account service' "$vendor_library"; then
        fail "the library built against the stand-in holds code of the kit"
    fi
}

test_vendor_build() {
    local needed tool=$objdump
    build_against_stand_in "$stand_in"
    if [ "$flavour" = linux ]; then
        needed=$("$objdump" -p "$vendor_library" | awk '$1 == "NEEDED" { print $2 }' | tr '\n' ' ')
        [[ " $needed" == *" libqvscore_base.so.7 "* ]] || fail "the library needs $needed, not the stand-in"
        tool=$(cache_value CMAKE_NM)
        # A base library without a SONAME is recorded by its name, not by its path.
        build_against_stand_in "$stand_in_dir/no-soname/libqvscore_base.so"
        needed=$("$objdump" -p "$vendor_library" | awk '$1 == "NEEDED" { print $2 }' | tr '\n' ' ')
        [[ " $needed" == *" libqvscore_base.so "* && $needed != */* ]] ||
            fail "against a base library without a SONAME, the library needs $needed"
    fi
    [ "$flavour" = msvc ] && tool=$dumpbin
    cmake "-DLIBRARY=$vendor_library" "-DEXPORTS_FILE=$root/src/base_link/export_list.h" "-DTOOL=$tool" \
        -P cmake/check_exports.cmake >"$work/imports.log" ||
        { cat "$work/imports.log"; fail "the library built against the stand-in exports or imports wrongly"; }
    if [ -n "$windows_imports" ]; then
        grep -q 'imports:.* qvscore_base\.dll' "$work/imports.log" || { cat "$work/imports.log"; fail "qvscore_base.dll is not imported"; }
    fi
    echo "-- against the stand-in: the library imports its base library, and nothing of the kit is inside"
}

work="" link_flags=""
trap '[ -z "$work" ] || rm -rf "$work"' EXIT

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default mingw)
for preset in "${presets[@]}"; do
    flavour=$preset
    echo "==== consumer: $preset ===="
    build=$root/build/$preset
    [ -f "$preset/CMakeCache.txt" ] && build=$(cd "$preset" && pwd)
    [ -f "$build/CMakeCache.txt" ] || fail "$build is not configured; build the preset $preset first"
    generator=$(cache_value CMAKE_GENERATOR)
    platform=$(cache_value CMAKE_GENERATOR_PLATFORM)
    toolchain=$(cache_value CMAKE_TOOLCHAIN_FILE)
    config=$(cache_value CMAKE_BUILD_TYPE)
    [ -n "$config" ] || config=RelWithDebInfo
    objdump=$(cache_value CMAKE_OBJDUMP)
    tools=${objdump%objdump}
    if [ "$(cmake_file_value CMakeCXXCompiler.cmake CMAKE_CXX_COMPILER_ID)" = MSVC ]; then
        flavour=msvc exe=.exe windows_imports=1
        dumpbin=$(cache_value NX_DUMPBIN)  # found by tests/exports
    elif [ "$(cmake_file_value CMakeSystem.cmake CMAKE_SYSTEM_NAME)" = Windows ]; then
        flavour=mingw exe=.exe windows_imports=1
    else
        flavour=linux exe='' windows_imports=''
    fi

    [ -z "$work" ] || rm -rf "$work"
    work=$(mktemp -d "${TMPDIR:-/tmp}/nxaccount-consumer.XXXXXX")
    # Git Bash on Windows: paths in Windows' own spelling, which both bash
    # and the Windows programs (cmake, the compiler) take as they are.
    if [ "$flavour" = msvc ]; then
        work=$(cd "$work" && pwd -W)
        root=$(pwd -W)
        build=$(cd "$build" && pwd -W)
    fi
    prefix=$work/prefix
    install_component() {  # install_component [--component <name>]
        cmake --install "$build" --prefix "$prefix" --config "$config" "$@" >>"$work/install.log" ||
            { cat "$work/install.log"; fail "install $* failed"; }
    }

    build_stand_in
    install_component
    config_file=$(find "$prefix" -name NxAccountSdkConfig.cmake -print -quit)
    [ -n "$config_file" ] || fail "no NxAccountSdkConfig.cmake installed"
    libdir=${config_file#"$prefix/"}
    libdir=${libdir%/cmake/NxAccountSdk/NxAccountSdkConfig.cmake}
    version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$prefix/$libdir/cmake/NxAccountSdk/NxAccountSdkConfigVersion.cmake")
    major=${version%%.*}

    check_plain_layout
    build_application
    expect_no_base_library "$work/application/app/nxaccount-consumer-c$exe"

    install_component --component TestKit
    check_kit_layout
    link_flag_rows=("")
    [ "$flavour" = linux ] && link_flag_rows+=("-Wl,--as-needed")
    link_rows
    [ "$flavour" = linux ] && test_readme

    install_component --component DebugSymbols
    check_debug_symbols

    test_vendor_build
done
echo "==== consumer: all passed ===="
