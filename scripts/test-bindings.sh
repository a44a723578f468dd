#!/usr/bin/env bash
# The bindings' tests, against the library and test kit of a build (default
# build/default, built already):
# - Node (bindings/node): npm ci from the lock file (its install step builds
#   the addon, here with the kit's test addon), the TypeScript check, node
#   --test; and, where MinGW-w64 is installed, a Windows build of the addon
#   (built only: no Windows Node.js runs here).
# - Python (bindings/python): installed as docs/binding-python.md says, with
#   pip into a fresh venv (offline: the build backend is in the package's
#   folder), then pytest (Debian's, seen through the venv's system site
#   packages) against the installed package.
# - .NET (bindings/dotnet): built with Mono's compiler, its NUnit tests, and a
#   new user's program built against the package's layout.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# build: cmake and g++ for the Node addon, which npm ci builds.
bash scripts/install-deps.sh build python node dotnet
build=${1:-build/default}
export NXACCOUNT_TEST_LIB_DIR=$root/$build/bin
if [ ! -e "$NXACCOUNT_TEST_LIB_DIR/libNxAccountSdk.so.1" ]; then
    echo "test-bindings: $NXACCOUNT_TEST_LIB_DIR/libNxAccountSdk.so.1 is missing: build $build first" >&2
    exit 1
fi

echo "==== bindings: Node ===="
(
    cd bindings/node
    NXACCOUNT_NODE_TEST_ADDON=1 npm ci --no-audit --no-fund
    npm run --silent typecheck
    # A hang (a sign-in that never settles keeps node's loop alive) fails
    # the run after five minutes instead of holding it.
    timeout --kill-after=10 300 npm test
    if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
        echo "---- the addon for Windows (MinGW-w64, built only) ----"
        mkdir -p build-mingw
        x86_64-w64-mingw32-dlltool -d node_modules/node-api-headers/def/node_api.def -D node.exe \
            -l build-mingw/libnode_api.a
        cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DNODE_API_LIBRARY="$PWD/build-mingw/libnode_api.a" \
            -DNODE_API_HEADERS_DIR="$PWD/node_modules/node-api-headers/include" \
            -DNODE_ADDON_API_DIR="$PWD/node_modules/node-addon-api" >/dev/null
        cmake --build build-mingw
    fi
)

echo "==== bindings: Python ===="
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both ways that docs/binding-python.md gives: the wheel by Debian's python3
# alone, and pip in a venv.
/usr/bin/python3 bindings/python/build_backend.py "$work/dist" >/dev/null
/usr/bin/python3 -m zipfile -l "$work/dist/nxaccount-1.0.0-py3-none-any.whl" | grep '^nxaccount/_header.py ' >/dev/null ||
    { echo "test-bindings: the wheel has no nxaccount/_header.py" >&2; exit 1; }
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-index --no-cache-dir bindings/python
# Outside the source tree, so that the tests import the installed package.
cd "$work"
timeout --kill-after=10 300 "$work/venv/bin/python" -m pytest -p no:cacheprovider "$root/bindings/python/tests"

echo "==== bindings: .NET ===="
# The package built with Mono's compiler (bindings/dotnet/scripts/build.sh),
# its NUnit tests against the library and the kit, then a new user's program
# built against the package's layout as docs/binding-dotnet.md shows and run
# against the kit's simulated service from NXTESTKIT_SCENARIO.
(
    cd "$root"
    dotnet=bindings/dotnet
    bash "$dotnet/scripts/build.sh" "$build"
    # The tests reach the kit (qvscore_base, beside the library) by the loader's search.
    LD_LIBRARY_PATH=$NXACCOUNT_TEST_LIB_DIR timeout --kill-after=10 300 \
        nunit-console -nologo -noresult "$dotnet/build/NxAccount.Tests.dll"

    echo "---- a program built against the package, found in runtimes/linux-x64/native ----"
    app=$dotnet/build/consumer-app
    rm -rf "$app"
    mkdir -p "$app"
    cp "$dotnet/build/package/lib/netstandard2.0/NxAccount.dll" "$app/"
    cp -r "$dotnet/build/package/runtimes" "$app/"
    # The kit stands in for the base library, which the real one finds on the system.
    cp "$NXACCOUNT_TEST_LIB_DIR/libqvscore_base.so" "$app/runtimes/linux-x64/native/"
    cp "$dotnet/consumer/Program.cs" testkit/scenarios/sign-in-after-login.json "$app/"
    # The guide's two commands, taken from it and run as printed in the program's folder.
    guide=docs/binding-dotnet.md
    compile=$(grep -m1 '^mcs -r:NxAccount.dll ' "$guide" | sed 's/ *#.*//')
    run=$(grep -m1 '^NXTESTKIT_SCENARIO=.* mono SignIn.exe$' "$guide")
    [ -n "$compile" ] && [ -n "$run" ] ||
        { echo "test-bindings: $guide no longer shows how to build and run SignIn.exe" >&2; exit 1; }
    (cd "$app" && bash -c "$compile")
    output=$(cd "$app" && env -u LD_LIBRARY_PATH timeout --kill-after=10 60 bash -c "$run")
    echo "$output"
    grep -qx 'access code NXAC... on the main thread: yes' <<<"$output"

    echo "---- the same program without the library: the error names every path tried ----"
    bare=$root/$dotnet/build/consumer-without-library
    rm -rf "$bare"
    mkdir -p "$bare"
    cp "$app/NxAccount.dll" "$app/SignIn.exe" "$bare/"
    if env -u LD_LIBRARY_PATH timeout --kill-after=10 60 mono "$bare/SignIn.exe" >/dev/null 2>"$bare/error.txt"; then
        echo "test-bindings: SignIn.exe ran without a library" >&2
        exit 1
    fi
    grep -o -m1 'NxAccountSdk not found; tried .*' "$bare/error.txt"
    grep -qF "tried $bare/libNxAccountSdk.so.1 (" "$bare/error.txt"
    grep -qF "; $bare/runtimes/linux-x64/native/libNxAccountSdk.so.1 (" "$bare/error.txt"
    grep -qF "; libNxAccountSdk.so.1 (" "$bare/error.txt"
)
