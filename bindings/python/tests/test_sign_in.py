"""Sign-ins against the test kit: the access code at once or after a login,
every way a waiting sign-in ends, and the waits the application ends."""
from __future__ import annotations

import asyncio
import threading
import time
from typing import Awaitable, Callable

import pytest

import nxaccount
from kit import MSG_ACCESS_CODE, MSG_LOGIN_STATUS, MSG_SIGN_IN_PAGE_CLOSED, Kit

DEFAULT_CODE = "NXAC7F3E9B2D41C8A605"


def run(coroutine: Awaitable):
    return asyncio.run(asyncio.wait_for(coroutine, 10))


async def returned(kit: Kit, count: int = 1) -> None:
    """Waits until `count` sign-in exports have returned (and kept their
    sign-in): a login before that would find nothing pending."""
    while kit.sign_in_exits() < count:
        await asyncio.sleep(0.002)


async def pending_then(kit: Kit, sign_in: Awaitable, end: Callable[[], None]):
    kit.queue_sign_in_state(1)
    task = asyncio.ensure_future(sign_in)
    await returned(kit)
    end()
    return await task


def test_the_code_at_once_returns_it_with_the_account_information(sdk, kit):
    kit.service(accountInfo={"userId": "7310245"})
    expected = nxaccount.SignInResult(DEFAULT_CODE, {"userId": "7310245"})
    assert run(sdk.sign_in("10086", "openid")) == expected
    assert run(sdk.silent_sign_in("10086", "openid")) == expected
    assert run(sdk.account_picker_sign_in("10086", "openid")).account_info == {"userId": "7310245", "accountAttr": "0"}
    assert sdk.sign_in_blocking("10086", "openid") == expected
    assert [r["header"]["api_name"] for r in kit.sign_in_requests()] == [
        "Account.SignIn", "Account.SilentSignIn", "Account.AccountPickerSignIn", "Account.SignIn"]


@pytest.mark.parametrize("blocking", [False, True], ids=["asyncio", "blocking"])
def test_a_sign_in_that_needs_a_login_returns_the_code_after_it(sdk, kit, blocking):
    kit.service(signedIn=False, accessCode="NXAC-AFTER-LOGIN", followUpDelayMs=200)
    params = ("10086", "openid", {"display": "popup"})
    result = sdk.sign_in_blocking(*params, timeout=10) if blocking else run(sdk.sign_in(*params))
    assert result == nxaccount.SignInResult("NXAC-AFTER-LOGIN", None)
    first, again = kit.sign_in_requests()
    assert first["body"]["display"] == again["body"]["display"] == "popup"


def _resume_with(state: int) -> Callable[[Kit], None]:
    def end(kit: Kit) -> None:
        kit.queue_sign_in_state(state)
        kit.login()
    return end


@pytest.mark.parametrize("end, code, name", [
    (lambda kit: kit.deliver(MSG_SIGN_IN_PAGE_CLOSED, {}), 2, "NOTIFY_SIGN_IN_CLOSED"),
    (_resume_with(4), 13, "NOTIFY_AUTH_CODE_STATE_4"),
    (_resume_with(9), -1, "NOTIFY_SIGN_IN_ERROR"),
    (lambda kit: kit.deliver(MSG_ACCESS_CODE, {"errorCode": 7, "accessCode": ""}), 4, "NOTIFY_AUTH_CODE_ERROR_7"),
    (lambda kit: kit.deliver(MSG_ACCESS_CODE, {"errorCode": 8, "accessCode": ""}), 5, "NOTIFY_AUTH_CODE_ERROR_8"),
], ids=["page closed", "re-request state 4", "re-request unknown state", "code error 7", "code error 8"])
def test_a_waiting_sign_in_raises_the_notification_that_ends_it(sdk, kit, end, code, name):
    with pytest.raises(nxaccount.NotificationError) as raised:
        run(pending_then(kit, sdk.sign_in("10086", "openid"), lambda: end(kit)))
    assert (raised.value.code, raised.value.name) == (code, name)
    assert raised.value.text == nxaccount.notification_text(code)
    assert str(raised.value).endswith(f"({name}, {code})")


def test_an_access_code_broadcast_ends_a_waiting_sign_in_too(sdk, kit):
    result = run(pending_then(kit, sdk.sign_in("10086", "openid"),
                              lambda: kit.deliver(MSG_ACCESS_CODE, {"accessCode": "NXAC-B", "exMsg": '{"b":2,"a":1}'})))
    assert result == nxaccount.SignInResult("NXAC-B", {"a": 1, "b": 2})


@pytest.mark.parametrize("prepare, code", [
    (lambda kit: kit.queue_sign_in_state(2), 7),
    (lambda kit: kit.queue_sign_in_state(6), 1301),
    (lambda kit: kit.queue_sign_in_state(42), 8),
    (lambda kit: kit.queue_no_answer(), -1),
    (lambda kit: kit.queue_answer(907135003, '{"error_code":"0"}', "{}"), 13),
    (lambda kit: kit.set_init_status(8), 12),
], ids=["state 2", "state 6", "unknown state", "no answer", "base error", "base refuses to start"])
def test_a_failing_sign_in_export_raises_its_result_code(sdk, kit, prepare, code):
    prepare(kit)
    with pytest.raises(nxaccount.ResultError) as raised:
        run(sdk.sign_in("10086", "openid"))
    assert (raised.value.code, raised.value.name, raised.value.text) == (
        code, nxaccount.result_name(code), nxaccount.result_text(code))


def test_a_missing_argument_is_refused_by_the_library(sdk, kit):
    with pytest.raises(nxaccount.ResultError) as raised:
        sdk.sign_in_blocking("10086", None)  # type: ignore[arg-type]
    assert raised.value.code == nxaccount.Result.SDK_ERR_INVALID_PARAM
    assert kit.sign_in_requests() == []


def test_timeouts_and_cancelling_end_the_wait_only_on_the_application_side(sdk, kit):
    kit.queue_sign_in_state(1)
    with pytest.raises(TimeoutError, match=r"^no sign-in outcome within 0\.05 s$"):
        run(sdk.sign_in("10086", "openid", timeout=0.05))
    kit.queue_sign_in_state(1)
    with pytest.raises(TimeoutError, match=r"^no sign-in outcome within 0\.05 s$"):
        sdk.sign_in_blocking("10086", "openid", timeout=0.05)

    async def cancelled() -> None:
        kit.queue_sign_in_state(1)
        task = asyncio.ensure_future(sdk.sign_in("10086", "openid"))
        await returned(kit, 3)
        task.cancel()
        with pytest.raises(asyncio.CancelledError):
            await task
    run(cancelled())

    # The library still keeps the sign-in: a later login resumes it, and
    # with nobody waiting the code goes to the listeners.
    seen = []
    remove = sdk.add_listener(nxaccount.Notify.NOTIFY_SIGNED_IN, seen.append)
    kit.queue_code("NXAC-LATE")
    kit.login()
    remove()
    assert seen == [nxaccount.Notification(1, "NXAC-LATE", "null")]


def test_two_sign_ins_for_the_same_request_both_get_the_one_code(sdk, kit):
    async def both():
        kit.queue_sign_in_state(1)
        kit.queue_sign_in_state(1)
        tasks = [asyncio.ensure_future(sdk.sign_in("10086", "openid")) for _ in range(2)]
        await returned(kit, 2)
        kit.queue_code("NXAC-SHARED")
        kit.login()
        return await asyncio.gather(*tasks)
    assert [result.access_code for result in run(both())] == ["NXAC-SHARED", "NXAC-SHARED"]


def test_a_later_sign_in_with_other_parameters_supersedes_a_waiting_one(sdk, kit):
    async def both():
        kit.queue_sign_in_state(1)
        first = asyncio.ensure_future(sdk.sign_in("10086", "openid"))
        await returned(kit, 1)
        kit.queue_sign_in_state(1)
        second = asyncio.ensure_future(sdk.sign_in("20017", "openid profile"))
        await returned(kit, 2)
        with pytest.raises(nxaccount.SupersededError):
            await first
        kit.queue_code("NXAC-SECOND")
        kit.login()
        return await second
    assert run(both()).access_code == "NXAC-SECOND"
    assert kit.sign_in_requests()[-1]["body"]["appId"] == "20017"


def test_the_callback_reaches_the_loop_from_another_thread_while_the_loop_is_busy(sdk, kit):
    threads = []
    remove = sdk.add_listener(nxaccount.Notify.NOTIFY_LOGIN_STATUS_3, lambda n: threads.append(threading.get_ident()))

    async def busy():
        kit.queue_sign_in_state(1)
        task = asyncio.ensure_future(sdk.sign_in("10086", "openid"))
        await returned(kit)
        kit.queue_code("NXAC-WHILE-BUSY", '{"n":1}')
        # From here the loop is blocked: the notifications come on the kit's
        # thread, and their delivery ends without waiting for the loop.
        kit.login()
        kit.deliver(MSG_LOGIN_STATUS, {"status": 3})
        time.sleep(0.2)
        assert not task.done()
        return await task
    try:
        assert run(busy()) == nxaccount.SignInResult("NXAC-WHILE-BUSY", {"n": 1})
    finally:
        remove()
    assert len(threads) == 1 and threads[0] != threading.get_ident()


def test_uninit_while_a_sign_in_waits_ends_it_with_stopped_error(sdk, kit):
    async def stopped():
        kit.queue_sign_in_state(1)
        task = asyncio.ensure_future(sdk.sign_in("10086", "openid"))
        await returned(kit)
        assert sdk.uninit() == 0
        await task
    with pytest.raises(nxaccount.StoppedError):
        run(stopped())

    kit.queue_sign_in_state(1)
    outcome = []

    def blocking() -> None:
        try:
            sdk.sign_in_blocking("10086", "openid", timeout=10)
        except nxaccount.NxAccountError as error:
            outcome.append(error)
    thread = threading.Thread(target=blocking)
    thread.start()
    while kit.sign_in_exits() < 2:
        time.sleep(0.002)
    sdk.uninit()
    thread.join(5)
    assert not thread.is_alive()
    assert isinstance(outcome[0], nxaccount.StoppedError) and outcome[0].code is None
    assert not kit.has_receiver()
