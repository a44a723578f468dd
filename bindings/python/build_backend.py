"""The package's build backend (PEP 517), kept beside it so that building
needs nothing but Python: no setuptools, no wheel, no network.

    pip install bindings/python                  # into the active environment
    python3 bindings/python/build_backend.py DIR # a wheel into DIR, without pip
    python3 bindings/python/build_backend.py DIR --library FILE [--library FILE]

The wheel holds the package and nxaccount/_header.py, generated from the
library's header (generate_header_module.py); the metadata comes from
pyproject.toml. Without --library it is the pure wheel (py3-none-any), for
applications that ship the library themselves; each --library writes a
platform wheel that carries that library in nxaccount/, where load() looks
first, its platform tag read from the file (an ELF x86-64 library:
linux_x86_64; a PE x86-64 DLL: win_amd64).
"""
from __future__ import annotations

import argparse
import base64
import hashlib
import importlib.util
import io
import os
import re
import sys
import tarfile
import zipfile
from pathlib import Path
from typing import Dict, List, Optional, Tuple

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import generate_header_module  # noqa: E402


def _load_binary_module():
    # nxaccount/_binary.py alone: importing the package needs the generated header module.
    spec = importlib.util.spec_from_file_location("nxaccount_binary", HERE / "nxaccount" / "_binary.py")
    module = importlib.util.module_from_spec(spec)
    sys.modules[spec.name] = module  # dataclasses look their module up there
    spec.loader.exec_module(module)  # type: ignore[union-attr]
    return module


_binary = _load_binary_module()

# An sdist carries the header, since it has no repository around it.
SDIST_HEADER = HERE / "NxAccountSdk.h"
PACKAGE_FILES = ("*.py", "py.typed", "*.dll")
PURE_TAG = "py3-none-any"
# A library's (format, machine, bits) -> the wheel's platform and the name load() looks for.
PLATFORMS = {("ELF", "x86-64", 64): ("linux_x86_64", "libNxAccountSdk.so.1"),
             ("PE", "x86-64", 64): ("win_amd64", "NxAccountSdk.dll")}
# The test kit carries this text on purpose (its section .nxkit): no wheel may carry the kit.
KIT_MARK = b"NxAccountSdk test kit"


def _project() -> Dict[str, object]:
    text = (HERE / "pyproject.toml").read_text(encoding="utf-8")
    try:
        import tomllib
    except ImportError:  # Python before 3.11: the few keys the metadata needs
        table = text.split("[project]", 1)[1].split("\n[", 1)[0]
        project: Dict[str, object] = dict(re.findall(r'^(\w[\w-]*)\s*=\s*"([^"]*)"', table, re.M))
        project["classifiers"] = re.findall(r'"([^"]+)"', re.search(r"classifiers\s*=\s*\[(.*?)\]", table,
                                                                     re.S).group(1))
        project["license"] = {"text": re.search(r'license\s*=\s*\{\s*text\s*=\s*"([^"]*)"', table).group(1)}
        return project
    return tomllib.loads(text)["project"]


def _header() -> Path:
    header = generate_header_module.header_path()
    if not header.exists() and "NXACCOUNT_HEADER" not in os.environ and SDIST_HEADER.exists():
        header = SDIST_HEADER
    if not header.exists():
        raise FileNotFoundError(f"{header} is missing: the package is generated from the library's header "
                                "(set NXACCOUNT_HEADER to its path)")
    return header


def _metadata(project: Dict[str, object]) -> str:
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {project['version']}",
             f"Summary: {project['description']}", f"Requires-Python: {project['requires-python']}",
             f"License: {project['license']['text']}"]  # type: ignore[index]
    lines += [f"Classifier: {classifier}" for classifier in project["classifiers"]]  # type: ignore[union-attr]
    return "\n".join(lines) + "\n"


def _package_files() -> List[Tuple[str, bytes]]:
    files = {}
    for pattern in PACKAGE_FILES:
        for path in (HERE / "nxaccount").glob(pattern):
            if path.name != "_header.py":  # generated below, never taken from the tree
                files[f"nxaccount/{path.name}"] = path.read_bytes()
    files["nxaccount/_header.py"] = generate_header_module.generate(_header()).encode("utf-8")
    return sorted(files.items())


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return f"{name},sha256={digest},{len(data)}"


def _library_file(library: str) -> Tuple[str, str, bytes]:
    """The platform tag, the path in the wheel and the bytes of a library."""
    kind = _binary.read_kind(library)
    if kind is None:
        raise ValueError(f"{library} is not a shared library (neither ELF nor PE)")
    if (kind.format, kind.machine, kind.bits) not in PLATFORMS:
        known = ", ".join(f"{f} {m} ({b}-bit)" for f, m, b in PLATFORMS)
        raise ValueError(f"{library} is {kind}: a platform wheel is built for {known}")
    tag, name = PLATFORMS[(kind.format, kind.machine, kind.bits)]
    data = Path(library).read_bytes()
    if KIT_MARK in data:
        raise ValueError(f"{library} is the test kit, not NxAccountSdk: no package carries the kit")
    return tag, f"nxaccount/{name}", data


def build_wheel(wheel_directory: str, config_settings: Optional[dict] = None,
                metadata_directory: Optional[str] = None, library: Optional[str] = None) -> str:
    """The pure wheel, or with ``library`` the platform wheel carrying it."""
    project = _project()
    name, version = str(project["name"]), str(project["version"])
    dist_info = f"{name}-{version}.dist-info"
    files = _package_files()
    platform = None
    if library is not None:
        platform, library_path, data = _library_file(library)
        files = [entry for entry in files if entry[0] != library_path] + [(library_path, data)]
    tag = f"py3-none-{platform}" if platform else PURE_TAG
    purelib = "false" if platform else "true"  # a platform wheel installs into platlib
    files.append((f"{dist_info}/METADATA", _metadata(project).encode("utf-8")))
    files.append((f"{dist_info}/WHEEL", (f"Wheel-Version: 1.0\nGenerator: nxaccount build_backend\n"
                                         f"Root-Is-Purelib: {purelib}\nTag: {tag}\n").encode("ascii")))
    record = [_record_line(path, data) for path, data in files] + [f"{dist_info}/RECORD,,"]
    files.append((f"{dist_info}/RECORD", ("\n".join(record) + "\n").encode("utf-8")))
    wheel_name = f"{name}-{version}-{tag}.whl"
    Path(wheel_directory).mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(Path(wheel_directory) / wheel_name, "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files:
            wheel.writestr(zipfile.ZipInfo(path, date_time=(1980, 1, 1, 0, 0, 0)), data,
                           compress_type=zipfile.ZIP_DEFLATED)
    return wheel_name


def build_sdist(sdist_directory: str, config_settings: Optional[dict] = None) -> str:
    project = _project()
    base = f"{project['name']}-{project['version']}"
    files = {name: (HERE / name).read_bytes() for name in ("pyproject.toml", "build_backend.py",
                                                          "generate_header_module.py")}
    files["NxAccountSdk.h"] = _header().read_bytes()
    files["PKG-INFO"] = _metadata(project).encode("utf-8")
    for path, data in _package_files():
        if path != "nxaccount/_header.py":
            files[path] = data
    Path(sdist_directory).mkdir(parents=True, exist_ok=True)
    sdist_name = f"{base}.tar.gz"
    with tarfile.open(Path(sdist_directory) / sdist_name, "w:gz") as sdist:
        for path, data in sorted(files.items()):
            info = tarfile.TarInfo(f"{base}/{path}")
            info.size = len(data)
            info.mode = 0o644
            sdist.addfile(info, io.BytesIO(data))
    return sdist_name


def main(argv: Optional[List[str]] = None) -> None:
    parser = argparse.ArgumentParser(description="Writes the nxaccount wheel(s) into DIR and prints their names.")
    parser.add_argument("dir", nargs="?", default="dist")
    parser.add_argument("--library", action="append", default=[], metavar="FILE",
                        help="a platform wheel carrying this NxAccountSdk library (once per platform); "
                             "without it the pure wheel")
    args = parser.parse_args(argv)
    try:
        for library in args.library or [None]:
            print(build_wheel(args.dir, library=library))
    except (OSError, ValueError) as error:
        parser.exit(1, f"build_backend: {error}\n")


if __name__ == "__main__":
    main()
