"""The process-wide NxAccount object: the exports, the sign-ins that wait
for their outcome by notification, and the listeners of the others."""
from __future__ import annotations

import asyncio
import atexit
import collections
import ctypes
import json
import logging
import os
import threading
from dataclasses import dataclass
from typing import Any, Callable, Deque, Dict, List, Mapping, Optional, Tuple, Union

from . import _arguments, _header
from ._library import NOTIFY_FUNCTION, load_library
from .errors import (NotificationError, NxAccountError, ResultError, StoppedError, SupersededError,
                     notification_text, notify_name)

_log = logging.getLogger("nxaccount")

Result = _header.Result
Notify = _header.Notify

# Notifications that end a waiting sign-in besides the access code.
_SIGN_IN_FAILURES = frozenset({Notify.NOTIFY_SIGN_IN_ERROR, Notify.NOTIFY_SIGN_IN_CLOSED,
                               Notify.NOTIFY_AUTH_CODE_ERROR_7, Notify.NOTIFY_AUTH_CODE_ERROR_8,
                               Notify.NOTIFY_AUTH_CODE_STATE_4})
# Notifications that only listeners get. With NOTIFY_SIGNED_IN and the
# failures above, every type of the header has one place: a test holds that,
# so that a new type is given its place here.
_LISTENERS_ONLY = frozenset({Notify.NOTIFY_LOGIN_STATUS_3, Notify.NOTIFY_LOGIN_STATUS_0, Notify.NOTIFY_REAL_NAME_AUTH,
                             Notify.NOTIFY_REAL_NAME_CLOSED, Notify.NOTIFY_REAL_NAME_STATUS_2,
                             Notify.NOTIFY_OOBE_LOGIN_STATUS_1, Notify.NOTIFY_PWD_VERIFY_RESULT,
                             Notify.NOTIFY_ACCOUNT_CENTER_CLOSED, Notify.NOTIFY_GROW_UP_RESULT})
_DOMAIN_BUFFER_SIZES = (256, 4096, 65536)
_SIGN_IN_EXPORTS = ("SignIn", "AccountPickerSignIn", "SilentSignIn")

JsonParam = Union[str, Mapping[str, Any], None]


@dataclass(frozen=True)
class SignInResult:
    """The access code and the account information that came with it
    (the parsed JSON of the notification's data2; None when there is none)."""

    access_code: str
    account_info: Any


@dataclass(frozen=True)
class Notification:
    """One call of the notify callback, its texts copied."""

    type: int
    data: Optional[str]
    data2: Optional[str]

    @property
    def name(self) -> str:
        return notify_name(self.type)

    @property
    def text(self) -> str:
        return notification_text(self.type)


Outcome = Union[SignInResult, NxAccountError]
Listener = Callable[[Notification], None]


_SignInRequest = Tuple[int, Optional[bytes], Optional[bytes], Optional[bytes]]
_SIGN_IN_KINDS = {"sign_in": 0, "account_picker_sign_in": 1, "silent_sign_in": 2}


def _sign_in_request(kind: int, app_id: Optional[str], scope: Optional[str],
                     extended_params: JsonParam) -> _SignInRequest:
    return (kind, _arguments.text("app_id", app_id), _arguments.text("scope", scope),
            _arguments.json_text("extended_params", extended_params))


def _decoded(value: Optional[bytes]) -> Optional[str]:
    return None if value is None else value.decode("utf-8", errors="replace")


def _sign_in_result(access_code: Optional[str], account_info: Optional[str]) -> SignInResult:
    info: Any = None
    if account_info is not None:
        try:
            info = json.loads(account_info)
        except ValueError:
            info = account_info
    return SignInResult(access_code or "", info)


class _Capture(threading.local):
    """What a sign-in export delivered on its own thread before returning."""

    active = False
    access_code: Optional[str] = None
    account_info: Optional[str] = None


@dataclass(eq=False)  # compared by identity
class _Waiter:
    """A sign-in that returned 6 and waits for its outcome by notification."""

    request: _SignInRequest
    seq_before: int  # notifications numbered above it came after the call began
    seq_after: int   # ... above it, after the call returned
    replaced_other: bool
    deliver: Callable[[Outcome], None]

    def takes(self, seq: int) -> bool:
        # One that came while the call ran may belong to the sign-in this
        # call replaced; it is taken only when that one asked for the same.
        return seq > self.seq_after or (seq > self.seq_before and not self.replaced_other)


class NxAccount:
    """NxAccountSdk in this process. Get it with nxaccount.load().

    The library has one notify callback per process; this object registers
    its own and hands each notification, its texts copied on the thread
    that raised it, to the sign-in waiting for it or to the listeners.

    As a context manager: Init on entry (ResultError when it fails), Uninit
    on exit.

    Every method refuses, before anything is sent, an argument that C would
    get otherwise than given: a text that is not str (TypeError; None is
    sent as NULL), one holding NUL or a lone surrogate (ValueError), a
    bool or an int outside C's int (TypeError, OverflowError).
    """

    def __init__(self, library_path: Optional[str] = None) -> None:
        self._lib = load_library(library_path)
        self.library_path: str = self._lib._name  # the path or name that was loaded
        self._lock = threading.Lock()
        self._seq = 0
        self._waiters: List[_Waiter] = []
        self._recent: Deque[Tuple[int, Outcome]] = collections.deque(maxlen=8)
        self._listeners: Dict[Optional[int], List[Tuple[Listener, Optional[asyncio.AbstractEventLoop]]]] = {}
        self._capture = _Capture()
        self._callback = NOTIFY_FUNCTION(self._on_notify)  # kept: the library holds the pointer
        self._lib.RegisterNotifyFunction(self._callback)
        # Broadcasts stop before the interpreter does.
        atexit.register(self._lib.Uninit)

    # -- context manager -------------------------------------------------

    def __enter__(self) -> "NxAccount":
        code = self.init()
        if code != Result.SDK_OK:
            raise ResultError(code)
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.uninit()

    # -- the notify callback ---------------------------------------------

    def _on_notify(self, notify_type: int, data: Optional[bytes], data2: Optional[bytes]) -> None:
        # Any thread. ctypes has copied both texts into bytes already.
        try:
            self._dispatch(Notification(notify_type, _decoded(data), _decoded(data2)))
        except Exception:  # nothing may leave the callback
            _log.exception("nxaccount: a notification could not be handled")

    def _dispatch(self, notification: Notification) -> None:
        capture = self._capture
        is_code = notification.type == Notify.NOTIFY_SIGNED_IN and notification.data is not None
        if capture.active and (is_code or notification.type == Notify.NOTIFY_SIGN_IN_ERROR):
            capture.access_code, capture.account_info = notification.data, notification.data2
            return
        outcome: Optional[Outcome] = None
        if is_code:
            outcome = _sign_in_result(notification.data, notification.data2)
        elif notification.type in _SIGN_IN_FAILURES:
            outcome = NotificationError(notification.type)
        with self._lock:
            self._seq += 1
            takers: List[_Waiter] = []
            if outcome is not None:
                self._recent.append((self._seq, outcome))
                takers = [waiter for waiter in self._waiters if waiter.takes(self._seq)]
                self._waiters = [waiter for waiter in self._waiters if waiter not in takers]
            listeners = self._listeners.get(notification.type, []) + self._listeners.get(None, [])
        for waiter in takers:
            waiter.deliver(outcome)  # type: ignore[arg-type]
        for listener, loop in listeners:
            self._call_listener(listener, loop, notification)

    @staticmethod
    def _call_listener(listener: Listener, loop: Optional[asyncio.AbstractEventLoop],
                       notification: Notification) -> None:
        try:
            if loop is None:
                listener(notification)
            else:
                loop.call_soon_threadsafe(listener, notification)
        except Exception:
            _log.exception("nxaccount: listener %r failed", listener)

    # -- listeners ---------------------------------------------------------

    def add_listener(self, notify_type: Optional[int], listener: Listener, *,
                     loop: Optional[asyncio.AbstractEventLoop] = None) -> Callable[[], None]:
        """Calls ``listener(notification)`` for every notification of
        ``notify_type`` (None: of every type) that does not belong to a
        sign-in's own call. Without ``loop`` it runs on the thread that
        raised the notification (a thread of the base library: return
        promptly); with ``loop`` on that event loop, by call_soon_threadsafe.
        Returns a function that removes it.

        Raises TypeError or ValueError, adding nothing, for a type that is
        not one of Notify, a listener that is not callable or a loop that is
        not an event loop."""
        notify_type = _arguments.notify_type(notify_type)
        _arguments.function("listener", listener)
        if loop is not None and not isinstance(loop, asyncio.AbstractEventLoop):
            raise TypeError(f"loop must be an asyncio event loop or None, not {type(loop).__name__}")
        entry = (listener, loop)
        with self._lock:
            self._listeners.setdefault(notify_type, []).append(entry)

        def remove() -> None:
            with self._lock:
                entries = self._listeners.get(notify_type, [])
                if entry in entries:
                    entries.remove(entry)

        return remove

    # -- sign-ins ----------------------------------------------------------

    def _start_sign_in(self, request: _SignInRequest,
                       deliver: Callable[[Outcome], None]) -> Union[SignInResult, _Waiter]:
        """Calls the sign-in export. Returns the result when the code came at
        once, or the registered waiter; raises ResultError on a failure."""
        kind = request[0]
        export = getattr(self._lib, _SIGN_IN_EXPORTS[kind])
        capture = self._capture
        with self._lock:
            seq_before = self._seq
        capture.active, capture.access_code, capture.account_info = True, None, None
        try:
            code = export(request[1], request[2], request[3])
        finally:
            capture.active = False
        if code == Result.SDK_OK:
            return _sign_in_result(capture.access_code, capture.account_info)
        if code != Result.SDK_PENDING:
            raise ResultError(code)
        with self._lock:
            # The library keeps one pending sign-in: this one replaces others.
            superseded = [waiter for waiter in self._waiters if waiter.request != request]
            self._waiters = [waiter for waiter in self._waiters if waiter.request == request]
            waiter = _Waiter(request, seq_before, self._seq, bool(superseded), deliver)
            early = next((outcome for seq, outcome in self._recent if waiter.takes(seq)), None)
            if early is None:
                self._waiters.append(waiter)
        for other in superseded:
            other.deliver(SupersededError())
        if early is not None:
            deliver(early)
        return waiter

    def _drop(self, waiter: _Waiter) -> None:
        with self._lock:
            if waiter in self._waiters:
                self._waiters.remove(waiter)

    async def _sign_in_async(self, kind: int, app_id: str, scope: str, extended_params: JsonParam,
                             timeout: Optional[float]) -> SignInResult:
        request = _sign_in_request(kind, app_id, scope, extended_params)
        timeout = _arguments.timeout(timeout)
        loop = asyncio.get_running_loop()
        future: asyncio.Future[SignInResult] = loop.create_future()

        def settle(outcome: Outcome) -> None:
            if future.done():
                return
            if isinstance(outcome, BaseException):
                future.set_exception(outcome)
            else:
                future.set_result(outcome)

        def deliver(outcome: Outcome) -> None:  # any thread
            try:
                loop.call_soon_threadsafe(settle, outcome)
            except RuntimeError:  # the loop is closed: nobody waits any more
                pass

        # The export blocks until its request is answered: not on the loop.
        call = loop.run_in_executor(None, self._start_sign_in, request, deliver)
        try:
            started = await asyncio.shield(call)
        except asyncio.CancelledError:
            call.add_done_callback(lambda done: self._drop_started(done))
            raise
        if isinstance(started, SignInResult):
            return started
        try:
            return await asyncio.wait_for(future, timeout)
        except asyncio.TimeoutError:  # wait_for's own says nothing
            raise asyncio.TimeoutError(f"no sign-in outcome within {timeout} s") from None
        finally:
            self._drop(started)

    def _drop_started(self, call: "asyncio.Future[Union[SignInResult, _Waiter]]") -> None:
        if not call.cancelled() and call.exception() is None:
            started = call.result()
            if isinstance(started, _Waiter):
                self._drop(started)

    def _sign_in_blocking(self, kind: int, app_id: str, scope: str, extended_params: JsonParam,
                          timeout: Optional[float]) -> SignInResult:
        request = _sign_in_request(kind, app_id, scope, extended_params)
        timeout = _arguments.timeout(timeout)
        done = threading.Event()
        slot: List[Outcome] = []

        def deliver(outcome: Outcome) -> None:
            slot.append(outcome)
            done.set()

        started = self._start_sign_in(request, deliver)
        if isinstance(started, SignInResult):
            return started
        if not done.wait(timeout):
            self._drop(started)
            if not done.is_set():
                raise TimeoutError(f"no sign-in outcome within {timeout} s")
        outcome = slot[0]
        if isinstance(outcome, BaseException):
            raise outcome
        return outcome

    async def sign_in(self, app_id: str, scope: str, extended_params: JsonParam = None, *,
                      timeout: Optional[float] = None) -> SignInResult:
        """Signs the user in (SignIn) and returns the access code, whether it
        came at once or by notification after the user logged in.

        ``extended_params``: a mapping (sent as JSON) or JSON text.
        ``timeout`` (seconds) ends the wait with TimeoutError; so does
        cancelling the task. Either ends it on the application's side only:
        the service keeps its sign-in page, and the library its pending
        sign-in. Raises ResultError when SignIn fails, NotificationError when
        the sign-in ends otherwise (page closed: code 2), StoppedError when
        uninit() is called meanwhile, SupersededError when a later sign-in
        with other parameters replaces it. Before anything is sent, TypeError
        for a text that is not str (None is sent as NULL), ValueError for one
        holding NUL or a lone surrogate, and TypeError / ValueError for a
        timeout that is no number of seconds >= 0."""
        return await self._sign_in_async(0, app_id, scope, extended_params, timeout)

    async def account_picker_sign_in(self, app_id: str, scope: str, extended_params: JsonParam = None, *,
                                     timeout: Optional[float] = None) -> SignInResult:
        """As sign_in, through the account picker (AccountPickerSignIn);
        account_info holds "accountAttr"."""
        return await self._sign_in_async(1, app_id, scope, extended_params, timeout)

    async def silent_sign_in(self, app_id: str, scope: str, extended_params: JsonParam = None, *,
                             timeout: Optional[float] = None) -> SignInResult:
        """As sign_in, without asking where the service allows (SilentSignIn)."""
        return await self._sign_in_async(2, app_id, scope, extended_params, timeout)

    def sign_in_blocking(self, app_id: str, scope: str, extended_params: JsonParam = None, *,
                         timeout: Optional[float] = None, kind: str = "sign_in") -> SignInResult:
        """sign_in for code without an event loop: blocks the calling thread
        until the outcome, or raises TimeoutError after ``timeout`` seconds.
        ``kind``: "sign_in", "account_picker_sign_in" or "silent_sign_in".
        Never call it on a thread that a listener waits for."""
        choices = ", ".join(map(repr, _SIGN_IN_KINDS))
        if not isinstance(kind, str):
            raise TypeError(f"kind must be one of {choices}, not {type(kind).__name__}")
        if kind not in _SIGN_IN_KINDS:
            raise ValueError(f"kind must be one of {choices}, not {kind!r}")
        return self._sign_in_blocking(_SIGN_IN_KINDS[kind], app_id, scope, extended_params, timeout)

    # -- lifecycle ---------------------------------------------------------

    def init(self) -> int:
        """Init: 0, or an initialisation failure (3, 9, 12)."""
        return self._lib.Init()

    def uninit(self) -> int:
        """Uninit. Sign-ins still waiting end with StoppedError. Never call
        it on a thread that a listener waits for."""
        code = self._lib.Uninit()
        with self._lock:
            waiters, self._waiters = self._waiters, []
            self._recent.clear()
        for waiter in waiters:
            waiter.deliver(StoppedError())
        return code

    def get_service_status(self) -> int:
        """GetServiceStatus: Init, silent when initialised already."""
        return self._lib.GetServiceStatus()

    # -- the other exports -------------------------------------------------

    def is_account_logged_in(self) -> bool:
        """True when an account is signed in; False when none is or one is
        still signing in. Raises ResultError on a failure."""
        code = self._lib.IsAccountLoggedIn()
        if code == Result.SDK_OK:
            return True
        if code in (Result.SDK_ACCT_NOT_LOGIN, Result.SDK_ACCT_LOGGING_IN_FIT, Result.SDK_ACCT_LOGGING_IN_NOT_FIT):
            return False
        raise ResultError(code)

    def has_account_changed(self, user_id: str) -> int:
        """HasAccountChanged's result code: 0 the same account, 11 another,
        2001 none, 2009 / 2010 signing in, or a failure."""
        return self._lib.HasAccountChanged(_arguments.text("user_id", user_id))

    def get_oauth_domain(self) -> str:
        """The service's OAuth domain. Raises ResultError on a failure."""
        code = Result.SDK_ERR_INIT
        for size in _DOMAIN_BUFFER_SIZES:  # 3 also means "does not fit"
            buffer = ctypes.create_string_buffer(size)
            code = self._lib.GetOAuthDomain(buffer, size)
            if code == Result.SDK_OK:
                return buffer.value.decode("utf-8", errors="replace")
            if code != Result.SDK_ERR_INIT:
                break
        raise ResultError(code)

    def is_support_account(self, country_code: str) -> bool:
        """Whether accounts of the country are supported. Raises ResultError
        on a failure (5 for a malformed code)."""
        code = self._lib.IsSupportAccount(_arguments.text("country_code", country_code))
        if code in (Result.SDK_OK, Result.SDK_NOT_SUPPORTED):
            return code == Result.SDK_OK
        raise ResultError(code)

    def open_account_center(self, ex_param: JsonParam = None) -> int:
        """OpenAccountCenter, or OpenAccountCenterEx with ``ex_param``
        (a mapping is sent as JSON). Notification 11 when the user closes it."""
        if ex_param is None:
            return self._lib.OpenAccountCenter()
        return self._lib.OpenAccountCenterEx(_arguments.json_text("ex_param", ex_param))

    def open_real_name_info(self, app_id: str, source_app: str) -> int:
        """OpenRealNameInfo; notifications 8, later 6 or 7."""
        return self._lib.OpenRealNameInfo(_arguments.text("app_id", app_id),
                                          _arguments.text("source_app", source_app))

    def open_oobe_login(self) -> int:
        """OpenOOBELogin; notification 9."""
        return self._lib.OpenOOBELogin()

    def verify_password(self, check_type: int) -> int:
        """VerifyPassword (0 or 1); notification 10 with the result in data2.
        Refuses a bool (TypeError) and an int outside C's int (OverflowError)."""
        return self._lib.VerifyPassword(_arguments.c_int("check_type", check_type))

    def open_child_grow_up(self) -> int:
        """OpenChildGrowUp; notification 12 with the result in data2."""
        return self._lib.OpenChildGrowUp()

    def set_logout_enable(self, param: JsonParam) -> int:
        """SetLogoutEnable with a mapping (sent as JSON) or JSON text."""
        return self._lib.SetLogoutEnable(_arguments.json_text("param", param))


_instance: Optional[NxAccount] = None
_instance_lock = threading.Lock()


def load(library_path: Union[str, "os.PathLike[str]", None] = None) -> NxAccount:
    """The process's NxAccount, loading NxAccountSdk on the first call: from
    ``library_path``, or the platform's usual places (see
    library_candidates). Raises LibraryNotFoundError naming what was tried,
    why each did not load and what to do."""
    global _instance
    if library_path is not None:
        if not isinstance(library_path, (str, os.PathLike)):
            raise TypeError(f"library_path must be a path (str or os.PathLike) or None, not "
                            f"{type(library_path).__name__}")
        library_path = os.fspath(library_path)
    with _instance_lock:
        if _instance is None:
            _instance = NxAccount(library_path)
        elif library_path is not None and os.path.abspath(library_path) != _instance.library_path:
            raise RuntimeError(f"nxaccount: loaded already from {_instance.library_path}")
        return _instance
