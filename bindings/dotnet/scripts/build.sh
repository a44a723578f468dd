#!/usr/bin/env bash
# Builds the package with Mono's compiler: the header's tables generated,
# build/NxAccount.dll (and its XML docs), the NuGet layout in build/package
# with the native library of a build (default build/default) under
# runtimes/linux-x64/native, and the tests' assembly.
#     bash bindings/dotnet/scripts/build.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=$(cd "$here/../.." && pwd)
native=$root/${1:-build/default}/bin
out=$here/build
nunit=/usr/lib/cli/nunit.framework-2.6.3/nunit.framework.dll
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

package=$out/package
rm -rf "$package"
mkdir -p "$package/lib/netstandard2.0" "$package/runtimes/linux-x64/native"
cp "$out/NxAccount.dll" "$out/NxAccount.xml" "$package/lib/netstandard2.0/"
sed "s/[$]version[$]/$version/" "$here/NxAccount.nuspec" >"$package/NxAccount.nuspec"
if [ -e "$native/libNxAccountSdk.so.1" ]; then
    cp "$native/libNxAccountSdk.so.1" "$package/runtimes/linux-x64/native/"
fi

"${csc[@]}" -target:library -r:"$out/NxAccount.dll" -r:"$nunit" -out:"$out/NxAccount.Tests.dll" "$here"/tests/*.cs
