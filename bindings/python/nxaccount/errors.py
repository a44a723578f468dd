"""Exceptions of the nxaccount package."""
from __future__ import annotations

from typing import List, Optional

from . import _header


def result_name(code: int) -> str:
    """The header's name of a result code, e.g. "SDK_ERR_BASE_13"."""
    return _header.RESULT_NAMES.get(code, _header.RESULT_NAMES_OTHER)


def result_text(code: int) -> str:
    """The header's text for a result code (NxAccountResultText)."""
    return _header.RESULT_TEXTS.get(code, _header.RESULT_TEXTS_OTHER)


def notify_name(notify_type: int) -> str:
    """The header's name of a notification type, e.g. "NOTIFY_SIGN_IN_CLOSED"."""
    return _header.NOTIFY_NAMES.get(notify_type, _header.NOTIFY_NAMES_OTHER)


def notification_text(notify_type: int) -> str:
    """The header's text for a notification type (NxAccountNotificationText)."""
    return _header.NOTIFY_TEXTS.get(notify_type, _header.NOTIFY_TEXTS_OTHER)


class NxAccountError(Exception):
    """A failure of NxAccountSdk, or a sign-in that this package ended.

    ``code`` is the result code or notification type (None for the
    package's own endings), ``name`` the header's name for it and ``text``
    the header's text.
    """

    def __init__(self, code: Optional[int], name: Optional[str], text: str) -> None:
        super().__init__(text if code is None else f"{text} ({name}, {code})")
        self.code = code
        self.name = name
        self.text = text


class ResultError(NxAccountError):
    """An export returned a failure: ``code`` is its result code (SDK_*)."""

    def __init__(self, code: int) -> None:
        super().__init__(code, result_name(code), result_text(code))


class NotificationError(NxAccountError):
    """A waiting sign-in ended with a notification other than the access
    code: ``code`` is its type (2 page closed, -1, 4, 5, 13)."""

    def __init__(self, notify_type: int) -> None:
        super().__init__(notify_type, notify_name(notify_type), notification_text(notify_type))


class StoppedError(NxAccountError):
    """uninit() was called while the sign-in waited for its outcome."""

    def __init__(self) -> None:
        super().__init__(None, None, "uninit() was called while the sign-in waited for its outcome")


class SupersededError(NxAccountError):
    """A later sign-in with other parameters also had to wait for a login;
    the library keeps only the latest one."""

    def __init__(self) -> None:
        super().__init__(None, None, "a later sign-in with other parameters is waiting for the login instead of this one")


class LibraryNotFoundError(OSError):
    """NxAccountSdk could not be loaded from any path in ``tried``:
    ``reasons`` holds the loader's reason for each, ``advice`` what to do
    about each (empty where the reason says all)."""

    def __init__(self, tried: List[str], reasons: List[str], advice: Optional[List[str]] = None,
                 closing: str = "") -> None:
        advice = advice or [""] * len(tried)
        details = "; ".join(f"{path} ({reason}{' -> ' + hint if hint else ''})"
                            for path, reason, hint in zip(tried, reasons, advice))
        super().__init__(f"NxAccountSdk not found; tried {details}" + (f". {closing}" if closing else ""))
        self.tried = tried
        self.reasons = reasons
        self.advice = advice
