"""The wheels as an application installs them: the platform wheels carry the
library where load() looks first, are tagged so that pip takes each on its
platform only, list every file in RECORD, and never carry the base library
or the test kit. The Windows wheel needs the mingw preset's build."""
from __future__ import annotations

import base64
import hashlib
import json
import os
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

import pytest

import nxaccount
from kit import KIT, LIB_DIR, LIBRARY

sys.path.append(str(Path(__file__).resolve().parents[1]))  # after the installed package
import build_backend  # noqa: E402

MINGW_LIB_DIR = Path(os.environ.get("NXACCOUNT_TEST_MINGW_LIB_DIR",
                                    Path(__file__).resolve().parents[3] / "build" / "mingw" / "bin"))
DOCTOR = LIB_DIR / "nxaccount-doctor"
# The platform wheels: the library each carries, and where it lands in the package.
PLATFORMS = {
    "linux_x86_64": (LIBRARY, "nxaccount/libNxAccountSdk.so.1"),
    "win_amd64": (MINGW_LIB_DIR / "NxAccountSdk.dll", "nxaccount/NxAccountSdk.dll"),
}
KIT_MARKS = (b"NxAccountSdk test kit", b".nxkit")  # the kit's text and the name of its section
WINDOWS_KIT = MINGW_LIB_DIR / "qvscore_base.dll"


@pytest.fixture(scope="module")
def wheel_dir(tmp_path_factory) -> Path:
    return tmp_path_factory.mktemp("wheels")


def wheel(wheel_dir: Path, tag: str) -> Path:
    if tag == "any":
        return wheel_dir / build_backend.build_wheel(str(wheel_dir))
    library, _ = PLATFORMS[tag]
    if not library.exists():
        pytest.skip(f"{library} is missing: build the mingw preset for the {tag} wheel")
    return wheel_dir / build_backend.build_wheel(str(wheel_dir), library=str(library))


@pytest.fixture(scope="module")
def venv(tmp_path_factory) -> Path:
    """A venv of its own with pip (offline: ensurepip's bundled wheel)."""
    path = tmp_path_factory.mktemp("venv")
    subprocess.run([sys.executable, "-m", "venv", str(path)], check=True, timeout=120)
    return path


def pip_install(venv: Path, wheel_file: Path) -> subprocess.CompletedProcess:
    return subprocess.run([str(venv / "bin" / "python"), "-m", "pip", "install", "--no-index", "--no-cache-dir",
                           "--disable-pip-version-check", str(wheel_file)],
                          capture_output=True, text=True, timeout=120)


def record_of(archive: zipfile.ZipFile) -> dict:
    dist_info = next(name.split("/")[0] for name in archive.namelist() if name.endswith(".dist-info/RECORD"))
    rows = [line.split(",") for line in archive.read(f"{dist_info}/RECORD").decode().splitlines()]
    return {name: (digest, size) for name, digest, size in rows}


def carries_kit(data: bytes) -> bool:
    return any(mark in data for mark in KIT_MARKS)


@pytest.mark.parametrize("tag", ["any", *PLATFORMS])
def test_each_wheel_is_tagged_for_what_it_carries_and_its_record_holds_every_file(wheel_dir, tag):
    path = wheel(wheel_dir, tag)
    assert path.name == f"nxaccount-{nxaccount.__version__}-py3-none-{tag}.whl"
    with zipfile.ZipFile(path) as archive:
        record = record_of(archive)
        assert set(record) == set(archive.namelist())
        for name, (digest, size) in record.items():
            if not name.endswith("/RECORD"):
                data = archive.read(name)
                expected = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
                assert (digest, size) == (f"sha256={expected}", str(len(data))), name
        wheel_file = archive.read(f"nxaccount-{nxaccount.__version__}.dist-info/WHEEL").decode()
        libraries = [name for name in archive.namelist() if "NxAccountSdk" in name]
        if tag == "any":
            assert "Root-Is-Purelib: true\nTag: py3-none-any\n" in wheel_file and libraries == []
        else:
            library, inside = PLATFORMS[tag]
            assert f"Root-Is-Purelib: false\nTag: py3-none-{tag}\n" in wheel_file
            assert libraries == [inside] and archive.read(inside) == library.read_bytes()


def test_pip_refuses_the_windows_wheel_here(wheel_dir, venv):
    result = pip_install(venv, wheel(wheel_dir, "win_amd64"))
    assert result.returncode != 0
    assert "nxaccount-1.0.0-py3-none-win_amd64.whl is not a supported wheel on this platform" in result.stderr


def test_the_installed_linux_wheel_loads_its_own_library_and_finds_the_kit_on_the_loader_s_path(wheel_dir, venv):
    result = pip_install(venv, wheel(wheel_dir, "linux_x86_64"))
    assert result.returncode == 0, result.stderr
    code = "import nxaccount; sdk = nxaccount.load(); print(sdk.library_path, sdk.get_service_status())"

    def run(**env: str) -> subprocess.CompletedProcess:
        child_env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "PYTHONPATH")}
        return subprocess.run([str(venv / "bin" / "python"), "-c", code], env={**child_env, **env}, cwd=venv,
                              capture_output=True, text=True, timeout=60)

    found = run(LD_LIBRARY_PATH=str(KIT.parent))
    assert found.returncode == 0, found.stderr
    library_path, status = found.stdout.split()
    site_packages = next((venv / "lib").glob("python3*/site-packages"))
    assert (library_path, status) == (str(site_packages / "nxaccount" / "libNxAccountSdk.so.1"), "0")
    # Without the kit's folder the package's own library is named first, with what it misses.
    missing = run()
    assert missing.returncode != 0
    assert f"tried {library_path} (libqvscore_base.so: cannot open shared object file" in missing.stderr


def doctor(folder: Path) -> dict:
    if not DOCTOR.exists():
        pytest.fail(f"{DOCTOR} is missing: build the default preset first")
    result = subprocess.run([str(DOCTOR), str(folder), "--json"], capture_output=True, text=True, timeout=60)
    return json.loads(result.stdout)


def verdicts(report: dict) -> dict:
    return {check["check"]: (check["verdict"], check["detail"]) for check in report["checks"]}


@pytest.mark.parametrize("tag", ["any", *PLATFORMS])
def test_no_wheel_carries_the_base_library_or_the_kit(wheel_dir, tmp_path, tag):
    with zipfile.ZipFile(wheel(wheel_dir, tag)) as archive:
        assert [name for name in archive.namelist() if carries_kit(archive.read(name))] == []
        assert [name for name in archive.namelist() if "qvscore_base" in name] == []
        archive.extractall(tmp_path)
    package = tmp_path / "nxaccount"
    report = doctor(package)
    if tag == "any":  # no library to check beside
        assert report["error"] == f"no NxAccountSdk.dll or libNxAccountSdk.so.* in {package}"
        return
    checks = verdicts(report)
    assert checks["library"][0] == "ok" and checks["exports"] == ("ok", "exactly the 18 names")
    # The base library is the user's: none in the package, so none for the kit check to look at.
    assert checks["base-library"][0] == "problem" and checks["base-library"][1].startswith("no ")
    assert "test-kit" not in checks


@pytest.mark.parametrize("tag, kit", [("linux_x86_64", KIT), ("win_amd64", WINDOWS_KIT)])
def test_the_kit_check_finds_the_kit_put_into_a_wheel_s_package(wheel_dir, tmp_path, tag, kit):
    # What the check above would see, had the build let the kit in.
    with zipfile.ZipFile(wheel(wheel_dir, tag)) as archive:
        archive.extractall(tmp_path)
    if not kit.exists():
        pytest.skip(f"{kit} is missing: build the mingw preset")
    shutil.copy(kit, tmp_path / "nxaccount")
    assert carries_kit(kit.read_bytes())
    checks = verdicts(doctor(tmp_path / "nxaccount"))
    assert checks["test-kit"][0] == "problem" and checks["test-kit"][1].endswith(
        "is the test kit: every user would sign in against a simulated service")
