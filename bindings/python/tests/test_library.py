"""Finding the library: an explicit path, the platform's search, and the
error naming what was looked for. Loads run in processes of their own."""
from __future__ import annotations

import json
import os
import platform
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import nxaccount
from kit import KIT, LIB_DIR, LIBRARY

PACKAGE_DIR = Path(nxaccount.__file__).resolve().parent
PACKAGE_PARENT = str(PACKAGE_DIR.parent)


def in_child(code: str, **env: str) -> str:
    """The output of `code` run by a new interpreter, with ``env`` in place
    of the tests' LD_LIBRARY_PATH."""
    child_env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
    child_env.update(env, PYTHONPATH=PACKAGE_PARENT)
    return subprocess.run([sys.executable, "-c", "import json, nxaccount\n" + code], env=child_env,
                          capture_output=True, text=True, timeout=30, check=True).stdout


def load_error(library_path=None, **env: str) -> dict:
    return json.loads(in_child(f"""
try:
    nxaccount.load({library_path!r}); print("null")
except OSError as e:
    print(json.dumps({{"type": type(e).__name__, "message": str(e), "tried": getattr(e, "tried", None),
                      "reasons": getattr(e, "reasons", None)}}))""", **env))


def test_a_missing_library_names_the_paths_tried():
    missing = str(LIB_DIR / "no-such-dir" / "libNxAccountSdk.so.1")
    error = load_error(missing)
    assert error["type"] == "LibraryNotFoundError" and error["tried"] == [missing]
    assert error["message"].startswith(f"NxAccountSdk not found; tried {missing} (")
    # Without a path: the package's folder (the platform wheel's library), then the loader's search.
    assert load_error()["tried"] == [str(PACKAGE_DIR / "libNxAccountSdk.so.1"), "libNxAccountSdk.so.1"]
    assert error["message"].endswith(". Pass the library's file to nxaccount.load(path), install the wheel for this "
                                     "platform (it carries the library in nxaccount/), or put the library's folder "
                                     "on LD_LIBRARY_PATH.")


def test_a_library_that_is_not_nxaccountsdk_is_named_with_what_it_lacks():
    error = load_error(str(KIT))
    assert error["type"] == "OSError"
    assert "libqvscore_base.so is not NxAccountSdk: it lacks Init, Uninit, " in error["message"]


def test_without_a_path_the_dynamic_loader_s_search_finds_it():
    out = in_child("sdk = nxaccount.load(); print(sdk.library_path, sdk.get_service_status())",
                   LD_LIBRARY_PATH=str(LIB_DIR))
    assert out.split() == ["libNxAccountSdk.so.1", "0"]


def patched(source: Path, target: Path, **bytes_at: int) -> Path:
    """A copy of ``source`` with single bytes replaced (offset_N=value)."""
    data = bytearray(source.read_bytes())
    for offset, value in bytes_at.items():
        data[int(offset.split("_")[1])] = value
    target.write_bytes(bytes(data))
    return target


def a_windows_dll(target: Path) -> Path:
    """The headers of an x86-64 PE file, as far as they tell what it is."""
    data = bytearray(512)
    data[:2] = b"MZ"
    data[0x3C] = 0x80
    data[0x80:0x86] = b"PE\0\0\x64\x86"
    data[0x98:0x9A] = b"\x0b\x02"  # PE32+
    target.write_bytes(bytes(data))
    return target


BASE_LIBRARY_ADVICE = ("the base library qvscore_base it needs was not found: put the folder of libqvscore_base.so on "
                       "LD_LIBRARY_PATH (against the test kit: lib/nxaccount-testkit of its installed TestKit "
                       "component) or install the base library")
# A file that exists but does not load: (its making, where the loader looks, the advice after its reason).
NOT_LOADING = {
    "without its base library": (lambda d: Path(shutil.copy(LIBRARY, d)), None, BASE_LIBRARY_ADVICE),
    "found by the search, without its base library": (lambda d: Path(shutil.copy(LIBRARY, d)), "search",
                                                      BASE_LIBRARY_ADVICE),
    "32-bit x86": (lambda d: patched(LIBRARY, d / "libNxAccountSdk.so.1", offset_4=1, offset_18=3), None,
                   "it is built for ELF x86 (32-bit), this Python is ELF x86-64 (64-bit): use the library built for "
                   "x86-64"),
    "AArch64": (lambda d: patched(LIBRARY, d / "libNxAccountSdk.so.1", offset_18=183), None,
                "it is built for ELF AArch64 (64-bit), this Python is ELF x86-64 (64-bit): use the library built "
                "for x86-64"),
    "a Windows DLL": (lambda d: a_windows_dll(d / "NxAccountSdk.dll"), None,
                      "it is a library for Windows; this Python loads libNxAccountSdk.so.1"),
    "no library at all": (lambda d: (d / "libNxAccountSdk.so.1").write_text("INPUT(libc.so.6)\n") and
                          d / "libNxAccountSdk.so.1", None, "the file is not a shared library"),
}


@pytest.mark.skipif(platform.machine() != "x86_64", reason="the fixtures are x86-64 builds")
@pytest.mark.parametrize("case", NOT_LOADING)
def test_a_file_that_does_not_load_is_named_with_the_loader_s_reason_and_what_to_do(tmp_path, case):
    make, search, advice = NOT_LOADING[case]
    path = make(tmp_path)
    if search:
        error = load_error(LD_LIBRARY_PATH=str(tmp_path))
        shown, reason = error["tried"][-1], error["reasons"][-1]
    else:
        error = load_error(str(path))
        shown, reason = str(path), error["reasons"][0]
    assert error["type"] == "LibraryNotFoundError" and reason
    assert f"{shown} ({reason} -> {advice})" in error["message"]
    assert "nxaccount.load(path)" in error["message"]


@pytest.mark.skipif(platform.machine() != "x86_64", reason="the fixtures are x86-64 builds")
def test_on_windows_the_advice_names_where_python_finds_the_base_library(tmp_path):
    dll = a_windows_dll(tmp_path / "NxAccountSdk.dll")
    reason = "Could not find module 'NxAccountSdk.dll' (or one of its dependencies)."
    assert nxaccount._library.load_advice(str(dll), reason, platform="win32") == (
        "it or the base library qvscore_base it needs did not load: put qvscore_base.dll beside it or beside the "
        "application, or name its folder with os.add_dll_directory()")
    assert nxaccount._library.load_advice(str(LIBRARY), reason, platform="win32") == (
        "it is a library for Linux; this Python loads NxAccountSdk.dll")


def test_on_windows_beside_the_package_then_the_application_s_folder_then_the_system_search():
    candidates = nxaccount.library_candidates(platform="win32", package_dir="C:\\app\\Lib\\nxaccount",
                                              executable="C:\\app\\Tool.exe")
    assert candidates == ["C:\\app\\Lib\\nxaccount\\NxAccountSdk.dll", "C:\\app\\NxAccountSdk.dll", "NxAccountSdk.dll"]
    assert nxaccount.library_candidates("/opt/x/NxAccountSdk.dll", platform="win32") == ["/opt/x/NxAccountSdk.dll"]


def test_a_package_without_its_generated_header_module_names_the_generator(tmp_path):
    # The source tree as it is checked out: nxaccount/ without _header.py.
    package = tmp_path / "nxaccount"
    package.mkdir()
    for source in Path(nxaccount.__file__).resolve().parent.glob("*.py"):
        if source.name != "_header.py":
            (package / source.name).write_bytes(source.read_bytes())
    child = subprocess.run([sys.executable, "-c", "import nxaccount"], env={**os.environ, "PYTHONPATH": str(tmp_path)},
                           capture_output=True, text=True, timeout=30, cwd=tmp_path)
    assert child.returncode != 0
    last = child.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: nxaccount/_header.py is missing"), child.stderr
    assert "generate_header_module.py" in last and "pip install bindings/python" in last
