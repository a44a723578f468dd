"""Checks of the arguments before anything reaches the library: C takes
NUL-terminated UTF-8 and a 32-bit int, and a value that does not fit would
otherwise be sent cut short, converted or as something else."""
from __future__ import annotations

import json
import math
from collections.abc import Mapping
from typing import Any, Optional

from . import _header

INT_MIN, INT_MAX = -(2**31), 2**31 - 1
_NOTIFY_TYPES = frozenset(int(member) for member in _header.Notify)


def _type_name(value: Any) -> str:
    return type(value).__name__


def _utf8(name: str, value: str) -> bytes:
    index = value.find("\0")
    if index >= 0:
        raise ValueError(f"{name} holds a NUL character at index {index}: the library would read it cut short there")
    try:
        return value.encode("utf-8")
    except UnicodeEncodeError as error:
        raise ValueError(f"{name} holds a lone surrogate at index {error.start}, which UTF-8 cannot carry") from None


def text(name: str, value: Optional[str]) -> Optional[bytes]:
    """A text argument as the library's UTF-8; None stays NULL (the library
    answers 5 where it needs the text)."""
    if value is None:
        return None
    if not isinstance(value, str):
        raise TypeError(f"{name} must be str or None, not {_type_name(value)}")
    return _utf8(name, value)


def json_text(name: str, value: Any) -> Optional[bytes]:
    """A JSON argument: a mapping (sent as compact JSON), JSON text, or None."""
    if value is None or isinstance(value, str):
        return text(name, value)
    if not isinstance(value, Mapping):
        raise TypeError(f"{name} must be a mapping, JSON text (str) or None, not {_type_name(value)}")
    try:
        return json.dumps(value, separators=(",", ":")).encode("utf-8")
    except TypeError as error:
        raise TypeError(f"{name}: {error}") from None


def c_int(name: str, value: int) -> int:
    """An int that the C int takes as it is (bool is refused: True is no number here)."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be int, not {_type_name(value)}")
    if not INT_MIN <= value <= INT_MAX:
        raise OverflowError(f"{name} {value} is outside the C int range [{INT_MIN}, {INT_MAX}]")
    return int(value)


def timeout(value: Optional[float]) -> Optional[float]:
    """Seconds to wait, or None for no limit."""
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"timeout must be a number of seconds or None, not {_type_name(value)}")
    if math.isnan(value) or value < 0 or math.isinf(value):
        raise ValueError(f"timeout must be a finite number of seconds >= 0 (None: no limit), not {value}")
    return value


def notify_type(value: Optional[int]) -> Optional[int]:
    """A notification type of the header (Notify), or None for every type."""
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"notify_type must be a Notify value or None, not {_type_name(value)}")
    if value not in _NOTIFY_TYPES:
        raise ValueError(f"notify_type {value} is no notification type of the library (see nxaccount.Notify)")
    return int(value)


def function(name: str, value: Any) -> Any:
    if not callable(value):
        raise TypeError(f"{name} must be callable, not {_type_name(value)}")
    return value
