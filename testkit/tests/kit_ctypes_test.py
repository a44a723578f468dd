"""The kit driven from another language through its C interface
(nx_testkit_c.h): Python's ctypes loads the library and the kit, loads the
simulated service from JSON text, signs in, waits for the broadcast that
follows, and reads what the library sent.

    python3 kit_ctypes_test.py <folder of libNxAccountSdk.so and libqvscore_base.so>
"""
import ctypes
import json
import os
import sys
import threading


def load(folder):
    kit = ctypes.CDLL(os.path.join(folder, "libqvscore_base.so"))
    sdk = ctypes.CDLL(os.path.join(folder, "libNxAccountSdk.so"))
    kit.nx_testkit_load_service.argtypes = [ctypes.c_char_p]
    kit.nx_testkit_last_error.restype = ctypes.c_char_p
    kit.nx_testkit_notice.restype = ctypes.c_char_p
    kit.nx_testkit_wait.argtypes = [ctypes.c_int]
    # Texts for the caller come back as pointers, to be released by the kit.
    kit.nx_testkit_requests_json.restype = ctypes.c_void_p
    kit.nx_testkit_free.argtypes = [ctypes.c_void_p]
    sdk.SignIn.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p]
    return kit, sdk


def requests(kit):
    pointer = kit.nx_testkit_requests_json()
    try:
        return json.loads(ctypes.string_at(pointer).decode("utf-8"))
    finally:
        kit.nx_testkit_free(pointer)


def main(folder):
    kit, sdk = load(folder)
    notified = []
    arrived = threading.Event()

    @ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p)
    def on_notify(kind, data, data2):
        notified.append((kind, data, data2))  # bytes: ctypes copies the texts
        arrived.set()

    kit.nx_testkit_reset()
    assert kit.nx_testkit_load_service(b'{"signedIn": false, "followUpDelayMs": 200}') == 0
    assert kit.nx_testkit_load_service(b'{"signedin": false}') == 1  # NXTESTKIT_ERR_ARGUMENT
    assert kit.nx_testkit_last_error() == b'service: unknown member "signedin"', kit.nx_testkit_last_error()

    assert sdk.RegisterNotifyFunction(on_notify) == 0
    assert sdk.SignIn(b"10086", b"openid", None) == 6  # SDK_PENDING: the user logs in first
    assert kit.nx_testkit_wait(30000) == 0
    assert arrived.is_set()
    assert notified == [(1, b"NXAC7F3E9B2D41C8A605", b"null")], notified

    sent = requests(kit)
    assert [json.loads(r["header"])["api_name"] for r in sent] == ["Account.SignIn"] * 2, sent
    assert json.loads(sent[0]["body"])["appId"] == "10086"

    assert sdk.Uninit() == 0
    kit.nx_testkit_reset()
    print("kit through ctypes:", kit.nx_testkit_notice().decode(), "- all checks passed")


if __name__ == "__main__":
    main(sys.argv[1])
