"""Finding and loading NxAccountSdk, and the C signatures of its exports."""
from __future__ import annotations

import ctypes
import ntpath
import os
import posixpath
import sys
from typing import Any, Dict, List, Optional

from . import _header
from ._binary import host_kind, read_kind
from .errors import LibraryNotFoundError

NOTIFY_FUNCTION = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p)

# The ctypes type of each C parameter type that the header's exports use; the
# exports' signatures themselves are generated from the header (_header.EXPORTS).
_CTYPES = {
    "const char*": ctypes.c_char_p,
    "char*": ctypes.c_char_p,
    "int": ctypes.c_int,
    "NotifyFunction": NOTIFY_FUNCTION,
}


def _signatures() -> Dict[str, List[Any]]:
    unknown = sorted({ctype for params in _header.EXPORTS.values() for ctype, _ in params} - set(_CTYPES))
    if unknown:
        raise ImportError(f"nxaccount: no ctypes type for the header's {', '.join(unknown)}: add it to _CTYPES")
    return {name: [_CTYPES[ctype] for ctype, _ in params] for name, params in _header.EXPORTS.items()}


_SIGNATURES = _signatures()


def library_file_name(platform: str = sys.platform) -> str:
    if platform == "win32":
        return "NxAccountSdk.dll"
    if platform == "darwin":
        return "libNxAccountSdk.dylib"
    return "libNxAccountSdk.so.1"


def library_candidates(library_path: Optional[str] = None, platform: str = sys.platform,
                       package_dir: Optional[str] = None, executable: Optional[str] = None) -> List[str]:
    """The paths to try, in order: the explicit path alone; else the
    package's folder (where the platform wheel puts the library); on Windows
    then the application's folder (that of the program, e.g. python.exe or a
    frozen application's .exe); last the bare name, for the system's search
    (on Linux the dynamic loader's: LD_LIBRARY_PATH, the ldconfig cache, the
    system folders)."""
    if library_path:
        return [os.path.abspath(library_path)]
    name = library_file_name(platform)
    paths = ntpath if platform == "win32" else posixpath
    package_dir = package_dir or os.path.dirname(os.path.abspath(__file__))
    candidates = [paths.join(package_dir, name)]
    if platform == "win32":
        candidates.append(paths.join(paths.dirname(executable or sys.executable), name))
    candidates.append(name)
    return list(dict.fromkeys(candidates))


def _base_library_advice(platform: str) -> str:
    if platform == "win32":
        # Python loads a DLL's dependencies from its folder, the application's, the
        # system's and os.add_dll_directory()'s, never from PATH.
        return ("put qvscore_base.dll beside it or beside the application, or name its folder with "
                "os.add_dll_directory()")
    return ("put the folder of libqvscore_base.so on LD_LIBRARY_PATH (against the test kit: lib/nxaccount-testkit "
            "of its installed TestKit component) or install the base library")


def load_advice(path: str, reason: str, platform: str = sys.platform) -> str:
    """What to do about a path that did not load, from the file itself and
    the loader's reason; empty when the reason says all there is."""
    missing_base = "the base library qvscore_base it needs was not found: " + _base_library_advice(platform)
    if not os.path.isfile(path):  # a bare name the search found, or nothing
        return missing_base if "qvscore_base" in reason else ""
    kind = read_kind(path)
    host = host_kind("Windows" if platform == "win32" else "Linux")
    if kind is None:
        return "the file is not a shared library"
    if kind.format != host.format:
        system = "Windows" if kind.format == "PE" else "Linux"
        return f"it is a library for {system}; this Python loads {library_file_name(platform)}"
    if (kind.machine, kind.bits) != (host.machine, host.bits):
        return f"it is built for {kind}, this Python is {host}: use the library built for {host.machine}"
    if "qvscore_base" in reason:
        return missing_base
    if platform == "win32":  # Windows does not say which of the libraries it needs is missing
        return "it or the base library qvscore_base it needs did not load: " + _base_library_advice(platform)
    return ""


def _closing_advice(platform: str) -> str:
    place = ("put NxAccountSdk.dll beside the application" if platform == "win32"
             else "put the library's folder on LD_LIBRARY_PATH")
    return (f"Pass the library's file to nxaccount.load(path), install the wheel for this platform "
            f"(it carries the library in nxaccount/), or {place}.")


def load_library(library_path: Optional[str] = None) -> ctypes.CDLL:
    """Loads NxAccountSdk and declares its exports' signatures.

    Raises LibraryNotFoundError naming every path tried, why it did not load
    and what to do, or OSError when the library loaded lacks an export."""
    tried = library_candidates(library_path)
    reasons: List[str] = []
    for path in tried:
        try:
            library = ctypes.CDLL(path)
        except OSError as error:
            reasons.append(str(error))
            continue
        missing = [name for name in _SIGNATURES if not hasattr(library, name)]
        if missing:
            raise OSError(f"{path} is not NxAccountSdk: it lacks {', '.join(missing)}")
        for name, argtypes in _SIGNATURES.items():
            function = getattr(library, name)
            function.argtypes = argtypes
            function.restype = ctypes.c_int
        return library
    advice = [load_advice(path, reason) for path, reason in zip(tried, reasons)]
    raise LibraryNotFoundError(tried, reasons, advice, _closing_advice(sys.platform))
