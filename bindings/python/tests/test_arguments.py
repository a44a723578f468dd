"""Arguments that C would get otherwise than given are refused before the
library sees them: text that is not str, text that UTF-8 or a C string
cannot carry, ints outside C's int, and listeners that could never run.
Every refusal is checked against the kit: no export entered, no request."""
from __future__ import annotations

import asyncio
import math

import pytest

import nxaccount
from kit import Kit


def run(coroutine):
    return asyncio.run(asyncio.wait_for(coroutine, 10))


TEXT_CALLS = {
    "sign_in app_id": ("app_id", lambda sdk, v: run(sdk.sign_in(v, "openid"))),
    "sign_in scope": ("scope", lambda sdk, v: run(sdk.sign_in("10086", v))),
    "account_picker_sign_in app_id": ("app_id", lambda sdk, v: run(sdk.account_picker_sign_in(v, "openid"))),
    "silent_sign_in scope": ("scope", lambda sdk, v: run(sdk.silent_sign_in("10086", v))),
    "sign_in_blocking app_id": ("app_id", lambda sdk, v: sdk.sign_in_blocking(v, "openid", timeout=5)),
    "has_account_changed user_id": ("user_id", lambda sdk, v: sdk.has_account_changed(v)),
    "is_support_account country_code": ("country_code", lambda sdk, v: sdk.is_support_account(v)),
    "open_real_name_info app_id": ("app_id", lambda sdk, v: sdk.open_real_name_info(v, "launcher")),
    "open_real_name_info source_app": ("source_app", lambda sdk, v: sdk.open_real_name_info("10086", v)),
}
JSON_CALLS = {
    "sign_in extended_params": ("extended_params", lambda sdk, v: run(sdk.sign_in("10086", "openid", v))),
    "sign_in_blocking extended_params": ("extended_params",
                                         lambda sdk, v: sdk.sign_in_blocking("10086", "openid", v, timeout=5)),
    "open_account_center ex_param": ("ex_param", lambda sdk, v: sdk.open_account_center(v)),
    "set_logout_enable param": ("param", lambda sdk, v: sdk.set_logout_enable(v)),
}
ALL_CALLS = {**TEXT_CALLS, **JSON_CALLS}
GOOD = {"app_id": "10086", "scope": "openid", "user_id": "7310245", "country_code": "de", "source_app": "launcher",
        "extended_params": {"display": "popup"}, "ex_param": {"tab": "security"}, "param": {"name": "Editor"}}
NOT_TEXT = [5, True, b"10086", [1, 2]]
UNSENDABLE_TEXT = ["a\x00INJECTED", "\ud800", "ok\udfffok"]


def entered(kit: Kit) -> list:
    return [text for text in kit.logs() if text.startswith("enter(")]


@pytest.fixture
def ready(sdk, kit):
    """Initialised against a willing service: an accepted call reaches it."""
    kit.service()
    assert sdk.init() == 0
    return sdk


def refused(kit: Kit, call, error, match) -> None:
    before = (entered(kit), kit.requests())
    with pytest.raises(error, match=match):
        call()
    assert (entered(kit), kit.requests()) == before, "a refused call reached the library"


@pytest.mark.parametrize("name", ALL_CALLS)
def test_each_call_of_the_tables_reaches_the_library_with_a_good_value(ready, kit, name):
    # What makes "nothing reached it" below mean something.
    argument, call = ALL_CALLS[name]
    before = len(entered(kit))
    call(ready, GOOD[argument])
    assert len(entered(kit)) > before


@pytest.mark.parametrize("value", NOT_TEXT + [{"a": 1}], ids=repr)
@pytest.mark.parametrize("name", TEXT_CALLS)
def test_a_text_argument_that_is_not_str_is_a_type_error(ready, kit, name, value):
    argument, call = TEXT_CALLS[name]
    refused(kit, lambda: call(ready, value), TypeError, rf"^{argument} must be str or None, not ")


@pytest.mark.parametrize("value", NOT_TEXT, ids=repr)
@pytest.mark.parametrize("name", JSON_CALLS)
def test_a_json_argument_that_is_no_mapping_nor_str_is_a_type_error(ready, kit, name, value):
    argument, call = JSON_CALLS[name]
    refused(kit, lambda: call(ready, value), TypeError, rf"^{argument} must be a mapping, JSON text \(str\) or None")


@pytest.mark.parametrize("value", UNSENDABLE_TEXT, ids=ascii)
@pytest.mark.parametrize("name", ALL_CALLS)
def test_text_holding_nul_or_a_lone_surrogate_is_a_value_error(ready, kit, name, value):
    argument, call = ALL_CALLS[name]
    refused(kit, lambda: call(ready, value), ValueError,
            rf"^{argument} holds a (NUL character|lone surrogate) at index")


def test_a_mapping_that_json_cannot_write_names_the_argument(ready, kit):
    refused(kit, lambda: ready.set_logout_enable({"name": b"Editor"}), TypeError, r"^param: .*bytes")


@pytest.mark.parametrize("value, error", [
    (2**31, OverflowError), (-(2**31) - 1, OverflowError), (2**32 + 1, OverflowError), (2**40, OverflowError),
    (True, TypeError), (False, TypeError), (1.0, TypeError), ("1", TypeError), (None, TypeError),
], ids=repr)
def test_verify_password_refuses_what_c_s_int_would_not_get_as_given(ready, kit, value, error):
    refused(kit, lambda: ready.verify_password(value), error, "^check_type ")


def test_verify_password_passes_the_ends_of_c_s_int_to_the_library(ready, kit):
    assert ready.verify_password(2**31 - 1) == nxaccount.Result.SDK_ERR_INVALID_PARAM
    assert ready.verify_password(-(2**31)) == nxaccount.Result.SDK_ERR_INVALID_PARAM
    assert [text.split(":")[0] for text in entered(kit)[-2:]] == ["enter(VerifyPassword"] * 2


@pytest.mark.parametrize("timeout, error", [
    ("5", TypeError), (True, TypeError), (-1, ValueError), (math.nan, ValueError), (math.inf, ValueError),
], ids=repr)
@pytest.mark.parametrize("blocking", [False, True], ids=["asyncio", "blocking"])
def test_a_timeout_that_is_no_number_of_seconds_is_refused_before_the_sign_in(ready, kit, timeout, error, blocking):
    def call():
        if blocking:
            return ready.sign_in_blocking("10086", "openid", timeout=timeout)
        return run(ready.sign_in("10086", "openid", timeout=timeout))
    refused(kit, call, error, "^timeout must be ")


@pytest.mark.parametrize("kind, error", [("signin", ValueError), (0, TypeError), (None, TypeError)], ids=repr)
def test_an_unknown_kind_of_blocking_sign_in_is_refused(ready, kit, kind, error):
    refused(kit, lambda: ready.sign_in_blocking("10086", "openid", kind=kind), error, "^kind must be one of ")


@pytest.mark.parametrize("args, error, match", [
    (("x", print), TypeError, "^notify_type must be a Notify value or None, not str"),
    ((True, print), TypeError, "^notify_type must be a Notify value or None, not bool"),
    ((1.0, print), TypeError, "^notify_type must be a Notify value or None, not float"),
    ((99, print), ValueError, "^notify_type 99 is no notification type"),
    ((1, 5), TypeError, "^listener must be callable, not int"),
    ((None, "print"), TypeError, "^listener must be callable, not str"),
], ids=repr)
def test_a_listener_that_could_never_run_is_refused_when_added(ready, kit, args, error, match, caplog):
    with pytest.raises(error, match=match):
        ready.add_listener(*args)
    kit.login()  # NOTIFY_SIGNED_IN: a listener added for it, or for every type, would run now
    assert "listener" not in caplog.text


def test_a_listener_with_something_else_than_an_event_loop_is_refused(ready, kit, caplog):
    called = []
    with pytest.raises(TypeError, match="^loop must be an asyncio event loop or None, not str"):
        ready.add_listener(nxaccount.Notify.NOTIFY_SIGNED_IN, called.append, loop="main")
    kit.login()
    assert called == [] and "listener" not in caplog.text
    remove = ready.add_listener(1, called.append)  # a plain int of the header's types is one
    kit.login()
    remove()
    assert [n.type for n in called] == [nxaccount.Notify.NOTIFY_SIGNED_IN]


def test_load_refuses_a_path_that_is_no_path():
    with pytest.raises(TypeError, match="^library_path must be a path"):
        nxaccount.load(5)  # type: ignore[arg-type]
