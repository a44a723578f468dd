"""Every export other than the sign-ins, once, against the simulated
service; the notifications that follow them through the listeners."""
from __future__ import annotations

import asyncio
import queue
import threading

import pytest

import nxaccount
from kit import MSG_LOGIN_STATUS

Notify = nxaccount.Notify


@pytest.fixture
def notifications(sdk):
    """Every notification that reaches the listeners, in a queue."""
    received: "queue.Queue[nxaccount.Notification]" = queue.Queue()
    remove = sdk.add_listener(None, received.put)
    yield received
    remove()


def next_of(notifications, notify_type):
    while True:
        notification = notifications.get(timeout=5)
        if notification.type == notify_type:
            return notification


def test_lifecycle_and_the_context_manager(sdk, kit):
    kit.service()
    with sdk as entered:
        assert entered is sdk and kit.has_receiver()
        assert sdk.get_service_status() == 0
    assert not kit.has_receiver()
    assert sdk.init() == 0 and sdk.uninit() == 0
    kit.set_init_status(8)
    with pytest.raises(nxaccount.ResultError) as raised:
        with sdk:
            pass
    assert raised.value.code == nxaccount.Result.SDK_ERR_BASE_INIT
    assert sdk.get_service_status() == 12


def test_queries_return_values_and_raise_on_failures(sdk, kit):
    domain = "oauth." + "long" * 100 + ".example"
    kit.service(userId="u7310245", oauthDomain=domain)
    assert sdk.is_account_logged_in() is True
    assert sdk.has_account_changed("u7310245") == 0
    assert sdk.has_account_changed("someoneElse") == nxaccount.Result.SDK_ACCT_NOT_FIT
    assert sdk.get_oauth_domain() == domain  # past the first buffer size
    assert sdk.is_support_account("de") is True
    assert sdk.is_support_account("ZZ") is False
    with pytest.raises(nxaccount.ResultError, match=r"\(SDK_ERR_INVALID_PARAM, 5\)$"):
        sdk.is_support_account("D")

    kit.service(signedIn=False)
    assert sdk.is_account_logged_in() is False
    assert sdk.has_account_changed("u7310245") == nxaccount.Result.SDK_ACCT_NOT_LOGIN
    kit.queue_no_answer()
    with pytest.raises(nxaccount.ResultError) as raised:
        sdk.is_account_logged_in()
    assert raised.value.code == -1
    kit.queue_ok({"domain": ""})
    with pytest.raises(nxaccount.ResultError) as raised:
        sdk.get_oauth_domain()
    assert raised.value.name == "SDK_ERR_FAILED"


def test_pages_return_their_codes_and_the_user_s_steps_arrive_as_notifications(sdk, kit, notifications):
    kit.service(realNameStatus=2, followUpDelayMs=20)
    assert sdk.open_account_center() == 0
    next_of(notifications, Notify.NOTIFY_ACCOUNT_CENTER_CLOSED)
    assert sdk.open_account_center({"tab": "security"}) == 0
    next_of(notifications, Notify.NOTIFY_ACCOUNT_CENTER_CLOSED)
    assert kit.requests()[-1]["body"]["exParam"] == '{"tab":"security"}'

    assert sdk.open_real_name_info("10086", "launcher") == 0
    next_of(notifications, Notify.NOTIFY_REAL_NAME_STATUS_2)  # raised inside the call
    next_of(notifications, Notify.NOTIFY_REAL_NAME_AUTH)
    assert sdk.open_real_name_info("10086", None) == 5  # type: ignore[arg-type]

    assert sdk.open_oobe_login() == 0
    next_of(notifications, Notify.NOTIFY_OOBE_LOGIN_STATUS_1)


def test_password_check_and_child_growth_pass_the_service_s_message(sdk, kit, notifications):
    kit.service(followUpDelayMs=20)
    assert sdk.verify_password(1) == 0
    assert next_of(notifications, Notify.NOTIFY_PWD_VERIFY_RESULT).data2 == '{"verifyResult":"passed"}'
    assert sdk.verify_password(2) == 5
    assert sdk.open_child_grow_up() == 0
    assert next_of(notifications, Notify.NOTIFY_GROW_UP_RESULT).data2 == '{"guardianResult":"approved"}'
    kit.service(vemiErrType=70001)
    assert sdk.open_child_grow_up() == 70001  # the service's own error type, untranslated


def test_logout_restriction_takes_a_mapping_or_json_text(sdk, kit):
    kit.service()
    assert sdk.set_logout_enable({"name": "Editor"}) == 9  # before Init
    assert sdk.init() == 0
    assert sdk.set_logout_enable({"name": "Editor", "description": "unsaved work"}) == 0
    assert kit.requests()[-1]["body"]["name"] == "Editor"
    assert sdk.set_logout_enable("not json") == 5


def test_listeners_run_on_the_library_s_thread_or_on_a_given_loop(sdk, kit):
    assert sdk.init() == 0
    on_thread = []
    remove_direct = sdk.add_listener(Notify.NOTIFY_LOGIN_STATUS_0,
                                     lambda n: on_thread.append((n.name, threading.get_ident())))

    async def on_loop():
        loop = asyncio.get_running_loop()
        arrived: "asyncio.Future[tuple]" = loop.create_future()
        remove = sdk.add_listener(Notify.NOTIFY_LOGIN_STATUS_3,
                                  lambda n: arrived.set_result((n, threading.get_ident())), loop=loop)
        kit.deliver(MSG_LOGIN_STATUS, {"status": 3})
        kit.deliver(MSG_LOGIN_STATUS, {"status": 0})
        result = await asyncio.wait_for(arrived, 5)
        remove()
        return result

    notification, loop_thread = asyncio.run(on_loop())
    remove_direct()
    assert notification.name == "NOTIFY_LOGIN_STATUS_3" and notification.text == nxaccount.notification_text(0)
    assert loop_thread == threading.get_ident()
    assert on_thread[0][0] == "NOTIFY_LOGIN_STATUS_0" and on_thread[0][1] != threading.get_ident()
    kit.deliver(MSG_LOGIN_STATUS, {"status": 0})
    assert len(on_thread) == 1, "a removed listener is not called"


def test_a_failing_listener_does_not_stop_the_others(sdk, kit, notifications, caplog):
    assert sdk.init() == 0

    def failing(_):
        raise ValueError("listener bug")
    remove = sdk.add_listener(Notify.NOTIFY_SIGNED_IN, failing)
    kit.deliver(MSG_LOGIN_STATUS, {"status": 1})  # nothing pending: a plain login
    remove()
    assert next_of(notifications, Notify.NOTIFY_SIGNED_IN) == nxaccount.Notification(1, None, None)
    assert "listener bug" in caplog.text
