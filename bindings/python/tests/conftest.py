"""Fixtures: the process's NxAccount over the library built against the
test kit, and the kit, fresh for every test."""
from __future__ import annotations

from typing import Iterator

import pytest

import nxaccount
from kit import LIBRARY, Kit


@pytest.fixture(scope="session")
def loaded() -> nxaccount.NxAccount:
    if not LIBRARY.exists():
        pytest.fail(f"{LIBRARY} is missing: build the default preset first (cmake --workflow --preset default)")
    return nxaccount.load(str(LIBRARY))


@pytest.fixture(scope="session")
def session_kit(loaded: nxaccount.NxAccount) -> Kit:
    return Kit()


@pytest.fixture
def kit(session_kit: Kit) -> Kit:
    session_kit.reset()
    return session_kit


@pytest.fixture
def sdk(loaded: nxaccount.NxAccount, kit: Kit) -> Iterator[nxaccount.NxAccount]:
    yield loaded
    loaded.uninit()
