#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

The seeds are the unit tests' vectors in each target's input format (see the
comment at the top of each <target>_fuzzer.cpp): broadcasts of every message
id the library routes, answers to every operation, and the arguments of every
export, each well-formed and in its usual broken forms. Run it again after a
change of an input format; the files it writes are kept in the repository.
"""
import json
import pathlib
import shutil
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"
ACTION = "com.lumora.qvs.accountBroadcast"
PID = 4242       # the tests' process id
SESSION = 1      # and session id
OTHER_PID = 777


def compact(value):
    return json.dumps(value, separators=(",", ":"), sort_keys=True)


def write(target, seeds):
    folder = CORPUS / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


# ---- broadcast: a flags byte, then the broadcast text ----
PENDING, NO_CALLBACK, REPLACE_CODE = 0x01, 0x08, 0x80


def picker(flags):
    return flags | (1 << 1)


def resumed(answer, flags=PENDING):
    return flags | (answer << 4)


def message(body, body_as_text=False, action=ACTION):
    return compact({"header": {"action": action}, "body": compact(body) if body_as_text else body})


def broadcast_seeds():
    login = {"messageId": 786434, "winSessionId": SESSION, "errorCode": 0}
    code = {"messageId": 6684673, "accountLoginType": 0, "sdkProcessId": PID, "errorCode": 0,
            "accessCode": "seed-access-code"}
    seeds = {
        "login-status-1": (0, message(dict(login, status=1))),
        "login-status-1-pending-code": (resumed(0), message(dict(login, status=1))),
        "login-status-1-pending-exmsg-picker": (picker(resumed(1)), message(dict(login, status=1))),
        "login-status-1-pending-again": (resumed(2), message(dict(login, status=1))),
        "login-status-1-pending-state-4": (resumed(3), message(dict(login, status=1))),
        "login-status-1-pending-state-9": (resumed(4), message(dict(login, status=1))),
        "login-status-1-pending-base-error": (resumed(5), message(dict(login, status=1))),
        "login-status-1-pending-no-answer": (resumed(6), message(dict(login, status=1))),
        "login-status-1-pending-bad-answer": (resumed(7), message(dict(login, status=1))),
        "login-status-3": (0, message(dict(login, status=3))),
        "login-status-0-text-body": (0, message(dict(login, status=0), body_as_text=True)),
        "login-other-session": (0, message(dict(login, status=1, winSessionId=2))),
        "login-error-5": (0, message(dict(login, status=1, errorCode=5))),
        "login-type-2-other-process": (0, message(dict(login, status=1, accountLoginType=2,
                                                       sdkProcessId=OTHER_PID))),
        "login-missing-status": (0, message({"messageId": 786434, "winSessionId": SESSION})),
        "access-code": (REPLACE_CODE, message(code)),
        "access-code-exmsg-picker": (picker(REPLACE_CODE), message(dict(code, exMsg='{"nick":"n"}'))),
        "access-code-text-body": (REPLACE_CODE, message(code, body_as_text=True)),
        "access-code-error-7": (0, message(dict(code, errorCode=7))),
        "access-code-error-8": (0, message(dict(code, errorCode=8))),
        "access-code-other-process": (0, message(dict(code, sdkProcessId=OTHER_PID))),
        "access-code-no-login-type": (0, message({"messageId": 6684673, "sdkProcessId": PID,
                                                  "errorCode": 0, "accessCode": "c"})),
        "close-login-pending": (PENDING, message({"messageId": 6684675})),
        "close-login-no-callback": (PENDING | NO_CALLBACK, message({"messageId": 6684675})),
        "system-login": (resumed(0), message({"messageId": 6684683, "sdkProcessId": PID,
                                              "winSessionId": SESSION, "errorCode": 0, "status": 1})),
        "real-name-closed-1": (0, message({"messageId": 6684685, "sdkProcessId": PID, "authStatus": 1})),
        "real-name-closed-0": (0, message({"messageId": 6684686, "sdkProcessId": PID, "authStatus": 0})),
        "real-name-closed-2-float-pid": (0, message({"messageId": 6684685, "sdkProcessId": PID + 0.5,
                                                     "authStatus": 2})),
        "real-name-verifying": (0, message({"messageId": 6684687, "sdkProcessId": PID})),
        "real-name-other-process": (0, message({"messageId": 6684687, "sdkProcessId": OTHER_PID})),
        "password-result-object": (0, message({"messageId": 6684690, "sdkProcessId": PID,
                                               "message": {"ok": True, "n": [1, 2.5]}})),
        "password-result-string": (0, message({"messageId": 6684690, "sdkProcessId": PID, "message": "ok"})),
        "password-result-none-no-callback": (NO_CALLBACK, message({"messageId": 6684690, "sdkProcessId": PID})),
        "account-center-closed": (0, message({"messageId": 6684691, "sdkProcessId": PID})),
        "account-center-no-process": (0, message({"messageId": 6684691})),
        "grow-up-result": (0, message({"messageId": 6684692, "sdkProcessId": PID, "message": {"age": 9}},
                                      body_as_text=True)),
        "grow-up-pid-string": (0, message({"messageId": 6684692, "sdkProcessId": "4242"})),
        "ignored-id": (0, message({"messageId": 1})),
        "float-id": (0, message({"messageId": 6684673.9, "accountLoginType": 0, "sdkProcessId": PID,
                                 "errorCode": 0, "accessCode": "c"})),
        "to-module-other": (0, message({"messageId": 6684691, "toModuleId": 524288, "sdkProcessId": PID})),
        "to-module-long-text": (0, message({"messageId": 6684691, "sdkProcessId": PID,
                                            "toModuleId": "CN\nI Account: x\r\x7f" + "\u00e9" * 200})),
        "header-text": (0, compact({"header": compact({"action": ACTION}), "body": {"messageId": 6684691}})),
        "action-other-case": (0, message({"messageId": 6684691}, action="com.lumora.qvs.AccountBroadcast")),
        "no-header": (0, compact({"body": {"messageId": 6684691}})),
        "no-body": (0, compact({"header": {"action": ACTION}})),
        "body-array": (0, compact({"header": {"action": ACTION}, "body": [1]})),
        "message-id-string": (0, message({"messageId": "6684691"})),
        "not-json": (0, '{"header":'),
        "array": (0, "[1,2]"),
    }
    return {name: bytes([flags]) + text.encode() for name, (flags, text) in seeds.items()}


# ---- response: operation, flags, return code, header NUL body ----
OPERATIONS = ["SignIn", "AccountPickerSignIn", "SilentSignIn", "IsAccountLoggedIn", "HasAccountChanged",
              "GetOAuthDomain", "IsSupportAccount", "OpenAccountCenter", "OpenAccountCenterEx",
              "OpenRealNameInfo", "OpenOOBELogin", "VerifyPassword0", "VerifyPassword1", "OpenChildGrowUp",
              "SetLogoutEnable"]
NULL_HEADER, NULL_BODY, NO_CALLBACK_RESPONSE, WITH_RET_CODE, NULL_EXTRA, REPLACE_RESPONSE_CODE = (
    0x01, 0x02, 0x04, 0x08, 0x10, 0x20)
OK_HEADER = '{"error_code":"0"}'


def response(operation, body, header=OK_HEADER, flags=0, ret_code=0):
    return (bytes([OPERATIONS.index(operation), flags]) + struct.pack("<i", ret_code) + header.encode()
            + b"\0" + (body if isinstance(body, str) else compact(body)).encode())


def response_seeds():
    signed_in = {"messageId": 6684673, "errorCode": 0, "accessCode": "seed-access-code"}
    seeds = {}
    for op in ["SignIn", "AccountPickerSignIn", "SilentSignIn"]:
        seeds[op + "-code"] = response(op, signed_in, flags=REPLACE_RESPONSE_CODE)
        seeds[op + "-code-exmsg"] = response(op, dict(signed_in, exMsg='{"nick":"n"}'),
                                             flags=REPLACE_RESPONSE_CODE)
        for state in [1, 2, 3, 4, 5, 6, 9]:
            seeds["%s-state-%d" % (op, state)] = response(op, {"messageId": 6684673, "errorCode": state})
    seeds["SignIn-message-id-float"] = response("SignIn", dict(signed_in, messageId=6684673.0))
    seeds["SignIn-message-id-other"] = response("SignIn", {"messageId": 5})
    seeds["SignIn-error-code-string"] = response("SignIn", {"messageId": 6684673, "errorCode": "1"})
    for flags in ["00", "01", "1", "011", "001", ""]:
        seeds["IsAccountLoggedIn-" + (flags or "empty")] = response("IsAccountLoggedIn", {"checkResult": flags})
        seeds["HasAccountChanged-" + (flags or "empty")] = response("HasAccountChanged", {"checkResult": flags})
    seeds["GetOAuthDomain-ok"] = response("GetOAuthDomain", {"oauthDomain": "oauth.example.test"})
    seeds["GetOAuthDomain-too-long"] = response("GetOAuthDomain", {"oauthDomain": "d" * 64})
    seeds["GetOAuthDomain-empty"] = response("GetOAuthDomain", {"oauthDomain": ""})
    # A C caller sees the domain up to a zero byte it holds.
    seeds["GetOAuthDomain-zero-byte"] = response("GetOAuthDomain", {"oauthDomain": "oauth.ex\u0000ample"})
    for support in ["Y", "Yes", "N", ""]:
        seeds["IsSupportAccount-" + (support or "empty")] = response("IsSupportAccount", {"isSupport": support})
    seeds["IsSupportAccount-long-text"] = response("IsSupportAccount", {"isSupport": "N\n\r\x7f\x00" + "x" * 300})
    for op in ["OpenAccountCenter", "OpenAccountCenterEx", "OpenRealNameInfo", "OpenOOBELogin"]:
        for status in [0, 1, 2]:
            seeds["%s-status-%d" % (op, status)] = response(op, {"status": status})
        seeds[op + "-status-float"] = response(op, {"status": 1.0})
    for op in ["VerifyPassword0", "VerifyPassword1", "OpenChildGrowUp"]:
        seeds[op + "-accepted"] = response(op, {"result": {"vemiErrType": 0}})
        seeds[op + "-service-error"] = response(op, {"result": {"vemiErrType": 31, "detail": "x"}})
        seeds[op + "-no-result"] = response(op, {"other": 1})
    seeds["VerifyPassword0-service-error-long"] = response(
        "VerifyPassword0", {"result": {"vemiErrType": 31, "detail": "\x7f\n" * 100 + "y" * 300}})
    for reg in ["LOGOUT_REG_OK", "LOGOUT_REG_NOTLOGIN", "logout_reg_ok"]:
        seeds["SetLogoutEnable-" + reg] = response("SetLogoutEnable", {"regResult": reg})
    seeds["header-base-error"] = response("IsAccountLoggedIn", "{}", header='{"error_code":"907135006"}')
    seeds["header-error-number"] = response("IsAccountLoggedIn", "{}", header='{"error_code":0}')
    seeds["header-error-text"] = response("IsAccountLoggedIn", {"checkResult": "01"}, header='{"error_code":"abc"}')
    seeds["header-not-json"] = response("IsAccountLoggedIn", "{}", header="{")
    seeds["ret-code"] = response("GetOAuthDomain", "{}", flags=WITH_RET_CODE, ret_code=907135017)
    seeds["null-body"] = response("OpenOOBELogin", "", flags=NULL_BODY)
    seeds["null-header"] = response("OpenOOBELogin", "", flags=NULL_HEADER | NULL_EXTRA)
    seeds["no-callback"] = response("VerifyPassword0", "", flags=NO_CALLBACK_RESPONSE)
    seeds["body-array"] = response("SetLogoutEnable", "[1]")
    return seeds


# ---- arguments: export, answer, null mask, buffer length, check type, texts ----
EXPORTS = ["SignIn", "AccountPickerSignIn", "SilentSignIn", "HasAccountChanged", "GetOAuthDomain",
           "IsSupportAccount", "OpenAccountCenterEx", "OpenRealNameInfo", "SetLogoutEnable", "VerifyPassword"]
FIELDS = ["appId", "scope", "extendedParams", "userId", "countryCode", "exParam", "appID", "sourceApp",
          "logoutParam"]


def arguments(export, answer=0, nulls=(), length=64, check_type=0, **texts):
    mask = 0
    for name in nulls:
        mask |= 1 << (FIELDS.index(name) if name != "buffer" else len(FIELDS))
    head = bytes([EXPORTS.index(export), answer]) + struct.pack("<Hii", mask, length, check_type)
    encoded = [text if isinstance(text, bytes) else text.encode() for text in (texts.get(n, "") for n in FIELDS)]
    return head + b"\0".join(encoded)


def argument_seeds():
    sign_in = dict(appId="seed-app", scope="openid", extendedParams='{"channel":"seed"}')
    seeds = {}
    for op in ["SignIn", "AccountPickerSignIn", "SilentSignIn"]:
        seeds[op + "-code"] = arguments(op, **sign_in)
        seeds[op + "-pending"] = arguments(op, answer=1, **sign_in)
        seeds[op + "-state-4"] = arguments(op, answer=2, **sign_in)
    seeds["SignIn-empty-app-id"] = arguments("SignIn", appId="", scope="s")
    seeds["SignIn-app-id-too-long"] = arguments("SignIn", answer=1, appId="a" * 40, scope="s")
    seeds["SignIn-null-scope"] = arguments("SignIn", nulls=["scope"], appId="a")
    seeds["SignIn-null-extended"] = arguments("SignIn", answer=1, nulls=["extendedParams"], appId="a", scope="s")
    seeds["SignIn-extended-array"] = arguments("SignIn", appId="a", scope="s", extendedParams="[1]")
    seeds["SignIn-extended-replaces-app-id"] = arguments("SignIn", appId="a", scope="s",
                                                         extendedParams='{"appId":"x","z":null}')
    seeds["SignIn-not-utf8"] = arguments("SignIn", appId="a", scope=b"s\xff")
    for user in ["user42", "bad-id", "", "u_1"]:
        seeds["HasAccountChanged-" + (user or "empty")] = arguments("HasAccountChanged", userId=user)
    seeds["HasAccountChanged-null"] = arguments("HasAccountChanged", nulls=["userId"])
    for length in [64, 19, 18, 1, 0, -1]:
        seeds["GetOAuthDomain-%d" % length] = arguments("GetOAuthDomain", length=length)
    seeds["GetOAuthDomain-long-domain"] = arguments("GetOAuthDomain", answer=1, length=121)
    seeds["GetOAuthDomain-null-buffer"] = arguments("GetOAuthDomain", nulls=["buffer"])
    for code in ["CN", "usa", "x", "abcd", "C1", "CN "]:
        seeds["IsSupportAccount-" + code.strip()] = arguments("IsSupportAccount", countryCode=code)
    seeds["IsSupportAccount-long-text"] = arguments("IsSupportAccount", countryCode="C\nI Account: x\r" + "z" * 300)
    for name, param in [("object", '{"page":"safety"}'), ("not-json", "not json"), ("empty", "")]:
        seeds["OpenAccountCenterEx-" + name] = arguments("OpenAccountCenterEx", exParam=param)
    seeds["OpenRealNameInfo"] = arguments("OpenRealNameInfo", appID="seed-app", sourceApp="seed-source")
    seeds["OpenRealNameInfo-null-source"] = arguments("OpenRealNameInfo", nulls=["sourceApp"], appID="a")
    for name, param in [("name", '{"name":"n","description":"d"}'), ("null", "null"),
                        ("debug-app-id", '{"appID":"dbg","useDebugAppID":true}'),
                        ("debug-false", '{"appID":"dbg","useDebugAppID":"false"}'),
                        ("array", "[1]"), ("empty", "")]:
        seeds["SetLogoutEnable-" + name] = arguments("SetLogoutEnable", logoutParam=param)
    seeds["SetLogoutEnable-null"] = arguments("SetLogoutEnable", nulls=["logoutParam"])
    for check_type in [0, 1, 2, -1]:
        seeds["VerifyPassword-%d" % check_type] = arguments("VerifyPassword", check_type=check_type)
    return seeds


# ---- json: a text, read, escaped and merged as a base (its first byte also
# chooses where the merge's base ends) ----
def json_seeds():
    texts = {
        "object": b'{"b":1,"a":[true,false,null],"c":{"y":"\\u00e9","x":-0}}',
        "duplicates": b'{"a":1,"a":{"z":2,"y":3},"\\u0061":4}',
        "numbers": b'[0,-0,1.5,1e2,1E-2,-1.0e+10,18446744073709551616,9223372036854775808,1e308,4.9e-324]',
        "too-big": b'[1e309]',
        "escapes": b'"\\"\\\\\\/\\b\\f\\n\\r\\t\\u0000\\u001f\\ud83d\\ude00"',
        "lone-surrogate": b'"\\udc00"',
        "utf8": '{"\u00e9":"\u20ac\U0001f600"}'.encode(),
        "broken-utf8": b'"\xc3\x28\xed\xa0\x80\xf4\x90\x80\x80"',
        "bom": b'\xef\xbb\xbf {"a":1}',
        "zero-behind": b'[1]\x00garbage',
        "deep": b"[" * 512 + b"]" * 512,
        "too-deep": b"[" * 513 + b"]" * 513,
        "text": b"plain bytes \x01\x7f",
    }
    return texts


if __name__ == "__main__":
    write("broadcast", broadcast_seeds())
    write("response", response_seeds())
    write("arguments", argument_seeds())
    write("json", json_seeds())
