"""Finding and loading NxAccountSdk, and the C signatures of its exports."""
from __future__ import annotations

import ctypes
import os
import sys
from typing import List, Optional

from .errors import LibraryNotFoundError

NOTIFY_FUNCTION = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p)

_TEXT = ctypes.c_char_p
_SIGNATURES = {
    "Init": [],
    "Uninit": [],
    "GetServiceStatus": [],
    "RegisterNotifyFunction": [NOTIFY_FUNCTION],
    "SignIn": [_TEXT, _TEXT, _TEXT],
    "AccountPickerSignIn": [_TEXT, _TEXT, _TEXT],
    "SilentSignIn": [_TEXT, _TEXT, _TEXT],
    "IsAccountLoggedIn": [],
    "HasAccountChanged": [_TEXT],
    "GetOAuthDomain": [ctypes.c_char_p, ctypes.c_int],
    "IsSupportAccount": [_TEXT],
    "OpenAccountCenter": [],
    "OpenAccountCenterEx": [_TEXT],
    "OpenRealNameInfo": [_TEXT, _TEXT],
    "OpenOOBELogin": [],
    "VerifyPassword": [ctypes.c_int],
    "OpenChildGrowUp": [],
    "SetLogoutEnable": [_TEXT],
}


def library_file_name(platform: str = sys.platform) -> str:
    if platform == "win32":
        return "NxAccountSdk.dll"
    if platform == "darwin":
        return "libNxAccountSdk.dylib"
    return "libNxAccountSdk.so.1"


def library_candidates(library_path: Optional[str] = None, platform: str = sys.platform,
                       package_dir: Optional[str] = None, executable: Optional[str] = None) -> List[str]:
    """The paths to try, in order: the explicit path alone; on Windows the
    package's folder, the application's folder (that of the program, e.g.
    python.exe or a frozen application's .exe) and the system's search by
    bare name; elsewhere the bare name for the dynamic loader's search
    (LD_LIBRARY_PATH, the ldconfig cache, the system folders)."""
    if library_path:
        return [os.path.abspath(library_path)]
    name = library_file_name(platform)
    if platform != "win32":
        return [name]
    import ntpath

    package_dir = package_dir or os.path.dirname(os.path.abspath(__file__))
    executable = executable or sys.executable
    candidates = [ntpath.join(package_dir, name), ntpath.join(ntpath.dirname(executable), name), name]
    return list(dict.fromkeys(candidates))


def load_library(library_path: Optional[str] = None) -> ctypes.CDLL:
    """Loads NxAccountSdk and declares its exports' signatures.

    Raises LibraryNotFoundError naming every path tried, or OSError when the
    library loaded lacks an export."""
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
    raise LibraryNotFoundError(tried, reasons)
