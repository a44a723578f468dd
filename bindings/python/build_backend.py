"""The package's build backend (PEP 517), kept beside it so that building
needs nothing but Python: no setuptools, no wheel, no network.

    pip install bindings/python                  # into the active environment
    python3 bindings/python/build_backend.py DIR # a wheel into DIR, without pip

The wheel holds the package and nxaccount/_header.py, generated from the
library's header (generate_header_module.py); the metadata comes from
pyproject.toml.
"""
from __future__ import annotations

import base64
import hashlib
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

# An sdist carries the header, since it has no repository around it.
SDIST_HEADER = HERE / "NxAccountSdk.h"
PACKAGE_FILES = ("*.py", "py.typed", "*.dll")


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


def build_wheel(wheel_directory: str, config_settings: Optional[dict] = None,
                metadata_directory: Optional[str] = None) -> str:
    project = _project()
    name, version = str(project["name"]), str(project["version"])
    dist_info = f"{name}-{version}.dist-info"
    files = _package_files()
    files.append((f"{dist_info}/METADATA", _metadata(project).encode("utf-8")))
    files.append((f"{dist_info}/WHEEL", b"Wheel-Version: 1.0\nGenerator: nxaccount build_backend\n"
                                        b"Root-Is-Purelib: true\nTag: py3-none-any\n"))
    record = [_record_line(path, data) for path, data in files] + [f"{dist_info}/RECORD,,"]
    files.append((f"{dist_info}/RECORD", ("\n".join(record) + "\n").encode("utf-8")))
    wheel_name = f"{name}-{version}-py3-none-any.whl"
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


if __name__ == "__main__":
    print(build_wheel(sys.argv[1] if len(sys.argv) > 1 else "dist"))
