"""Finding the library: an explicit path, the platform's search, and the
error naming what was looked for. Loads run in processes of their own."""
from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path

import nxaccount
from kit import KIT, LIB_DIR

PACKAGE_PARENT = str(Path(nxaccount.__file__).resolve().parents[1])


def in_child(code: str, **env: str) -> str:
    child_env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
    child_env.update(env, PYTHONPATH=PACKAGE_PARENT)
    return subprocess.run([sys.executable, "-c", "import json, nxaccount\n" + code], env=child_env,
                          capture_output=True, text=True, timeout=30, check=True).stdout


def load_error(library_path=None) -> dict:
    return json.loads(in_child(f"""
try:
    nxaccount.load({library_path!r}); print("null")
except OSError as e:
    print(json.dumps({{"type": type(e).__name__, "message": str(e), "tried": getattr(e, "tried", None)}}))"""))


def test_a_missing_library_names_the_paths_tried():
    missing = str(LIB_DIR / "no-such-dir" / "libNxAccountSdk.so.1")
    error = load_error(missing)
    assert error["type"] == "LibraryNotFoundError" and error["tried"] == [missing]
    assert error["message"].startswith(f"NxAccountSdk not found; tried {missing} (")
    assert load_error()["tried"] == ["libNxAccountSdk.so.1"]


def test_a_library_that_is_not_nxaccountsdk_is_named_with_what_it_lacks():
    error = load_error(str(KIT))
    assert error["type"] == "OSError"
    assert "libqvscore_base.so is not NxAccountSdk: it lacks Init, Uninit, " in error["message"]


def test_without_a_path_the_dynamic_loader_s_search_finds_it():
    out = in_child("sdk = nxaccount.load(); print(sdk.library_path, sdk.get_service_status())",
                   LD_LIBRARY_PATH=str(LIB_DIR))
    assert out.split() == ["libNxAccountSdk.so.1", "0"]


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
