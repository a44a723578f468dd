"""The test kit's C control interface (nx_testkit_c.h) through ctypes, and
where the tests find NxAccountSdk built against it: NXACCOUNT_TEST_LIB_DIR,
default the repository's build/default/bin."""
from __future__ import annotations

import ctypes
import json
import os
import re
import sys
from pathlib import Path
from typing import Any, Optional

import nxaccount

LIB_DIR = Path(os.environ.get("NXACCOUNT_TEST_LIB_DIR",
                              Path(__file__).resolve().parents[3] / "build" / "default" / "bin"))
LIBRARY = LIB_DIR / nxaccount.library_file_name()
KIT = LIB_DIR / ("qvscore_base.dll" if sys.platform == "win32" else "libqvscore_base.so")

MSG_LOGIN_STATUS = 786434
MSG_ACCESS_CODE = 6684673
MSG_SIGN_IN_PAGE_CLOSED = 6684675

_SIGN_IN_EXIT = re.compile(r"exit\((SignIn|AccountPickerSignIn|SilentSignIn):\d+\)$")
_OWNED = ctypes.c_void_p  # a char* that the caller frees


class Kit:
    """The kit that NxAccountSdk loaded (load the library first)."""

    def __init__(self, path: Path = KIT) -> None:
        self._c = ctypes.CDLL(str(path))
        for name, restype, argtypes in [
            ("nx_testkit_reset", None, []),
            ("nx_testkit_load_service", ctypes.c_int, [ctypes.c_char_p]),
            ("nx_testkit_queue_answer", ctypes.c_int, [ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p]),
            ("nx_testkit_queue_ok", ctypes.c_int, [ctypes.c_char_p]),
            ("nx_testkit_queue_no_answer", ctypes.c_int, []),
            ("nx_testkit_set_init_status", None, [ctypes.c_int]),
            ("nx_testkit_deliver_broadcast", ctypes.c_int, [ctypes.c_char_p]),
            ("nx_testkit_post_broadcast", ctypes.c_int, [ctypes.c_char_p]),
            ("nx_testkit_has_receiver", ctypes.c_int, []),
            ("nx_testkit_requests_json", _OWNED, []),
            ("nx_testkit_logs_json", _OWNED, []),
            ("nx_testkit_sign_in_state_body", _OWNED, [ctypes.c_int]),
            ("nx_testkit_broadcast", _OWNED, [ctypes.c_int, ctypes.c_char_p]),
            ("nx_testkit_free", None, [_OWNED]),
            ("nx_testkit_last_error", ctypes.c_char_p, []),
        ]:
            function = getattr(self._c, name)
            function.restype, function.argtypes = restype, argtypes

    def _owned(self, pointer: Optional[int]) -> str:
        if not pointer:
            raise RuntimeError(f"kit: {self._c.nx_testkit_last_error().decode()}")
        try:
            return ctypes.string_at(pointer).decode("utf-8")
        finally:
            self._c.nx_testkit_free(pointer)

    def _check(self, result: int, what: str) -> None:
        if result != 0:
            raise RuntimeError(f"kit: {what}: {self._c.nx_testkit_last_error().decode()}")

    def reset(self) -> None:
        self._c.nx_testkit_reset()

    def service(self, **state: Any) -> None:
        """Runs the simulated service with this state (members of a scenario's "service")."""
        self._check(self._c.nx_testkit_load_service(json.dumps(state).encode()), "load_service")

    def queue_sign_in_state(self, account_state: int) -> None:
        """The next answer: a sign-in answer with this account state (1: log in first)."""
        body = self._owned(self._c.nx_testkit_sign_in_state_body(account_state))
        self._check(self._c.nx_testkit_queue_ok(body.encode()), "queue_ok")

    def queue_ok(self, body: Any) -> None:
        self._check(self._c.nx_testkit_queue_ok(json.dumps(body).encode()), "queue_ok")

    def queue_code(self, access_code: str, ex_msg: Optional[str] = None) -> None:
        body = {"messageId": MSG_ACCESS_CODE, "errorCode": 0, "accessCode": access_code}
        if ex_msg is not None:
            body["exMsg"] = ex_msg
        self.queue_ok(body)

    def queue_answer(self, ret_code: int, header: str, body: str) -> None:
        self._check(self._c.nx_testkit_queue_answer(ret_code, header.encode(), body.encode()), "queue_answer")

    def queue_no_answer(self) -> None:
        self._check(self._c.nx_testkit_queue_no_answer(), "queue_no_answer")

    def set_init_status(self, status: int) -> None:
        self._c.nx_testkit_set_init_status(status)

    def _message(self, message_id: int, body: Any) -> bytes:
        return self._owned(self._c.nx_testkit_broadcast(message_id, json.dumps(body).encode())).encode()

    def deliver(self, message_id: int, body: Any) -> None:
        """A broadcast on a thread of the kit; returns once the library has
        handled it, notify callback included."""
        self._check(self._c.nx_testkit_deliver_broadcast(self._message(message_id, body)), "deliver")

    def post(self, message_id: int, body: Any) -> None:
        """A broadcast on a thread of the kit; returns at once."""
        self._check(self._c.nx_testkit_post_broadcast(self._message(message_id, body)), "post")

    def login(self) -> None:
        self.deliver(MSG_LOGIN_STATUS, {"status": 1})

    def has_receiver(self) -> bool:
        return self._c.nx_testkit_has_receiver() != 0

    def requests(self) -> list:
        return [{"header": json.loads(r["header"]), "body": json.loads(r["body"])}
                for r in json.loads(self._owned(self._c.nx_testkit_requests_json()))]

    def logs(self) -> list:
        """The texts of the library's log lines, oldest first."""
        return [line["text"] for line in json.loads(self._owned(self._c.nx_testkit_logs_json()))]

    def sign_in_exits(self) -> int:
        """How many sign-in exports have returned: each logs "exit" last."""
        return sum(1 for text in self.logs() if _SIGN_IN_EXIT.match(text))

    def sign_in_requests(self) -> list:
        return [r for r in self.requests() if r["header"]["api_name"].endswith("SignIn")]
