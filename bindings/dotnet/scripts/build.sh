#!/usr/bin/env bash
# Builds the package with Mono's compiler: the header's tables generated,
# build/NxAccount.dll (and its XML docs), the tests' assembly, and
# build/NxAccount.<version>.nupkg packed by nuget from build/package, which
# carries the native library of a Linux build (default build/default) under
# runtimes/linux-x64/native and of a MinGW-w64 build (default build/mingw)
# under runtimes/win-x64/native. A missing library fails the build before
# anything is written: a package without it would fail only on the users'
# machines.
#     bash bindings/dotnet/scripts/build.sh [LINUX_BUILD] [WINDOWS_BUILD]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=$(cd "$here/../.." && pwd)
out=$here/build
nunit=/usr/lib/cli/nunit.framework-2.6.3/nunit.framework.dll

# A build folder as given, relative to the repository.
in_root() { case $1 in /*) echo "$1" ;; *) echo "$root/$1" ;; esac; }
linux_lib=$(in_root "${1:-build/default}")/bin/libNxAccountSdk.so.1
windows_lib=$(in_root "${2:-build/mingw}")/bin/NxAccountSdk.dll

missing=0
need() {  # need FILE RUNTIME_FOLDER PRESET
    [ -f "$1" ] && return
    echo "build.sh: the package carries $2/$(basename "$1"), and $1 is missing:" \
        "build it with cmake --workflow --preset $3 (which writes build/$3), or name the build that has it:" \
        "build.sh LINUX_BUILD WINDOWS_BUILD" >&2
    missing=1
}
need "$linux_lib" runtimes/linux-x64/native default
need "$windows_lib" runtimes/win-x64/native mingw
[ "$missing" = 0 ] || { echo "build.sh: no package written" >&2; exit 1; }

mkdir -p "$out"
header=$root/include/NxAccountSdk.h
python3 "$here/generate_header_tables.py" "$header" "$here/src/HeaderTables.g.cs"
# The assembly's and the package's version are the header's (NxAccount.csproj reads it the same way).
version=$(sed -n 's/^#define NXACCOUNTSDK_VERSION_STRING "\([0-9.]*\)"$/\1/p' "$header")
[ -n "$version" ] || { echo "build.sh: no NXACCOUNTSDK_VERSION_STRING in $header" >&2; exit 1; }
echo "[assembly: System.Reflection.AssemblyVersion(\"$version\")]" >"$out/AssemblyVersion.g.cs"
# Only what netstandard2.0 also has: mscorlib, System and System.Core.
csc=(mcs -noconfig -nologo -warn:4 -warnaserror -debug -r:System.dll -r:System.Core.dll)
"${csc[@]}" -target:library -doc:"$out/NxAccount.xml" -out:"$out/NxAccount.dll" "$here"/src/*.cs "$out/AssemblyVersion.g.cs"
"${csc[@]}" -target:library -r:"$out/NxAccount.dll" -r:"$nunit" -out:"$out/NxAccount.Tests.dll" "$here"/tests/*.cs

package=$out/package
rm -rf "$package" "$out"/NxAccount.*.nupkg
mkdir -p "$package/lib/netstandard2.0" "$package/runtimes/linux-x64/native" "$package/runtimes/win-x64/native"
cp "$out/NxAccount.dll" "$out/NxAccount.xml" "$package/lib/netstandard2.0/"
cp "$linux_lib" "$package/runtimes/linux-x64/native/"
cp "$windows_lib" "$package/runtimes/win-x64/native/"
sed "s/[$]version[$]/$version/" "$here/NxAccount.nuspec" >"$package/NxAccount.nuspec"
# nuget keeps its configuration under HOME: a folder of the build's own, so
# that packing neither reads nor writes the user's.
mkdir -p "$out/nuget-home"
HOME=$out/nuget-home nuget pack "$package/NxAccount.nuspec" -BasePath "$package" -OutputDirectory "$out" \
    -NonInteractive -NoPackageAnalysis -Verbosity quiet
[ -f "$out/NxAccount.$version.nupkg" ] || { echo "build.sh: nuget wrote no NxAccount.$version.nupkg" >&2; exit 1; }
echo "build.sh: $out/NxAccount.$version.nupkg"
