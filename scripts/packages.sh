# shellcheck shell=bash
# The Debian packages of each purpose, one purpose a line. Every script names
# the purposes of its own commands (bash scripts/install-deps.sh build node),
# so a dependency of a build goes into the list of that build, and a new
# purpose is one more line here; install-deps.sh with no argument installs
# every list.
# shellcheck disable=SC2034  # read by the scripts that source this file
declare -A nx_packages=(
    # cmake --preset default: the library, the kit and nxaccount-emulator
    # (Boost.Beast: the kit's HTTP client, the emulator's server), the unit
    # tests, the demo; pkg-config for README's pkg-config commands; Ninja, the
    # presets' generator (make for projects configured without one); python3
    # runs the bindings' generators, whose tables of exports the tests check;
    # curl, the emulator guide's commands, which a test runs as printed.
    [build]="cmake ninja-build make g++ pkg-config nlohmann-json3-dev libgtest-dev googletest libboost-dev python3 curl"
    [fuzz]="clang libclang-rt-14-dev"
    # The mingw preset: the cross compiler, Wine for its tests, a virtual
    # display with xdotool for the Win32 sample's window, and for
    # nxaccount-doctor's cases the 32-bit cross compiler and lld (PDB files).
    [mingw]="g++-mingw-w64-x86-64 wine64 xvfb xdotool g++-mingw-w64-i686 lld"
    [bench]="libbenchmark-dev"
    [plot]="python3-matplotlib"
    # The Python package's tests, and its documented install into a venv.
    [python]="python3 python3-pytest python3-venv"
    # Node.js with npm: Debian's, unless a Node.js that brings its own npm is installed.
    [node]="$(command -v npm >/dev/null 2>&1 || echo nodejs npm)"
    # The .NET binding: Mono's C# compiler and runtime, NUnit 2.6's console
    # runner and framework, nuget, which packs the .nupkg and installs it
    # from a local folder, and python3 for the build script.
    [dotnet]="mono-mcs mono-runtime nunit-console libnunit-framework2.6.3-cil nuget python3"
    # The emulator's page in a real browser.
    [browser]="python3 chromium chromium-driver python3-selenium"
    # scripts/check-fresh-machine.sh: a fresh Debian root, git to clone the
    # tree into it and mount for its /proc and /dev (a machine that got the
    # project as an archive may have neither).
    [fresh]="mmdebstrap git mount"
)
