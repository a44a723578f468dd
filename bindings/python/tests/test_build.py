"""The package's own build backend: the metadata it writes is pyproject.toml's,
read alike by Pythons with and without tomllib (3.11); its command line (the
wheels themselves: test_wheels.py)."""
from __future__ import annotations

import sys
from pathlib import Path

import pytest

from kit import KIT, LIBRARY

# The backend's folder goes last on the path, so that `nxaccount` stays the
# installed package.
sys.path.append(str(Path(__file__).resolve().parents[1]))
import build_backend  # noqa: E402

KEYS = ["name", "version", "description", "requires-python", "license", "classifiers"]


def test_the_metadata_is_read_alike_without_tomllib(monkeypatch):
    with_tomllib = build_backend._project()
    monkeypatch.setitem(sys.modules, "tomllib", None)  # `import tomllib` fails, as before 3.11
    without = build_backend._project()
    assert {key: without[key] for key in KEYS} == {key: with_tomllib[key] for key in KEYS}
    assert with_tomllib["classifiers"] and with_tomllib["license"]["text"]


def test_the_wheel_and_the_sdist_hold_the_package_and_the_header_module(tmp_path):
    import tarfile
    import zipfile
    wheel = zipfile.ZipFile(tmp_path / build_backend.build_wheel(str(tmp_path)))
    names = set(wheel.namelist())
    assert {"nxaccount/__init__.py", "nxaccount/_header.py", "nxaccount/py.typed"} <= names
    record = wheel.read("nxaccount-1.0.0.dist-info/RECORD").decode()
    assert {line.split(",")[0] for line in record.splitlines()} == names
    with tarfile.open(tmp_path / build_backend.build_sdist(str(tmp_path))) as sdist:
        members = set(sdist.getnames())
    assert {"nxaccount-1.0.0/NxAccountSdk.h", "nxaccount-1.0.0/build_backend.py", "nxaccount-1.0.0/PKG-INFO",
            "nxaccount-1.0.0/nxaccount/_sdk.py"} <= members
    assert "nxaccount-1.0.0/nxaccount/_header.py" not in members


def test_the_command_line_writes_a_wheel_per_library_and_refuses_what_is_no_nxaccountsdk(tmp_path, capsys):
    build_backend.main([str(tmp_path), "--library", str(LIBRARY)])
    assert capsys.readouterr().out == "nxaccount-1.0.0-py3-none-linux_x86_64.whl\n"
    not_a_library = tmp_path / "libNxAccountSdk.so.1"
    not_a_library.write_text("INPUT(libc.so.6)\n")
    for library, message in [(KIT, f"{KIT} is the test kit, not NxAccountSdk: no package carries the kit"),
                             (not_a_library, f"{not_a_library} is not a shared library (neither ELF nor PE)")]:
        with pytest.raises(SystemExit) as exited:
            build_backend.main([str(tmp_path / "refused"), "--library", str(library)])
        assert exited.value.code == 1 and capsys.readouterr().err == f"build_backend: {message}\n"
    assert not (tmp_path / "refused").exists()
