"""A session on the emulator saved as a scenario of the kit (GET
/api/v1/scenario) and played by nxaccount-demo: every expectation met, and
no secret of the service in the file.

usage: scenario_test.py EMULATOR APP DEMO"""

import http.client
import json
import os
import subprocess
import sys
import tempfile

from harness import Emulator, EmulatorCase, leave_session_zero, main, wait_until

EMULATOR, APP, DEMO = sys.argv[1], sys.argv[2], sys.argv[3]
SECRET = "NXAC7F3E9B2D41C8A605"  # the emulator's access code without --scenario


def shape(code):
    """Each character's class: upper case, lower case, digit, or itself."""
    return "".join("A" if c.isupper() else "a" if c.islower() else "9" if c.isdigit() else c for c in code)


def without_code(text):
    """A saved scenario without its generated access code, which each save makes anew."""
    saved = json.loads(text)
    del saved["service"]["accessCode"]
    return saved


class SavedSession(EmulatorCase):
    emulator_program = EMULATOR

    def save(self, client=None):
        """(the scenario's text, whether the emulator says it was cut short)."""
        path = "/api/v1/scenario" + ("" if client is None else "?client=%d" % client)
        connection = http.client.HTTPConnection("127.0.0.1", self.emulator.port, timeout=15)
        try:
            connection.request("GET", path)
            reply = connection.getresponse()
            text = reply.read().decode()
            self.assertEqual(200, reply.status, text)
            self.assertIn("attachment", reply.getheader("Content-Disposition"))
            return text, reply.getheader("X-Scenario-Cut") == "yes"
        finally:
            connection.close()

    def play(self, text):
        """The demo's output for the scenario, which must meet every expectation."""
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "session.json")
            with open(path, "w", encoding="utf-8") as file:
                file.write(text)
            run = subprocess.run([DEMO, "--scenario", path], capture_output=True, text=True, timeout=120)
        self.assertEqual(0, run.returncode, run.stdout + run.stderr)
        self.assertIn("every expectation met", run.stdout)
        return run.stdout

    def client_of(self, app):
        return self.emulator.client(app.process_id)["client"]

    def told(self, app, notification):
        """Waits until the emulator knows the application was told the notification."""
        client = self.client_of(app)
        wait_until(lambda: any(e["kind"] == "told" and e["client"] == client and e["notification"] == notification
                               for e in self.emulator.timeline()),
                   what="notification %d on the timeline" % notification)

    def assert_no_secret(self, text, *codes):
        for code in (SECRET, SECRET[:4] + "*" * (len(SECRET) - 4), *codes):
            self.assertNotIn(code, text)
        saved = json.loads(text)["service"]["accessCode"]
        self.assertEqual(shape(SECRET), shape(saved))
        self.assertNotEqual(SECRET, saved)

    def test_a_sign_in_after_a_login_by_rest_plays_back(self):
        app = self.start_app(APP)
        self.assertEqual(6, app.call("signIn 10086"))
        self.emulator.act("logIn", {"processId": app.process_id})
        kind, code, _ = app.notification()
        self.assertEqual(1, kind)
        self.told(app, 1)
        self.assertEqual(0, app.call("openAccountCenter"))
        self.emulator.act("closeAccountCenter", {"client": self.client_of(app)})
        self.assertEqual(11, app.notification()[0])
        self.told(app, 11)

        text, cut = self.save()
        self.assertFalse(cut)
        self.assert_no_secret(text, code)
        steps = json.loads(text)["steps"]
        calls = [(s["call"], s.get("expect")) for s in steps if "call" in s]
        self.assertEqual([("Init", "SDK_OK"), ("SignIn", "SDK_PENDING"), ("OpenAccountCenter", "SDK_OK"),
                          ("Uninit", "SDK_OK")], calls)
        self.assertEqual(["NOTIFY_SIGNED_IN", "NOTIFY_ACCOUNT_CENTER_CLOSED"],
                         [s["waitFor"] for s in steps if "waitFor" in s])
        played = self.play(text)
        self.assertIn("SignIn(\"10086\", \"openid\", null) -> 6 SDK_PENDING", played)

    def test_two_applications_each_save_their_own_session(self):
        first, second = self.start_app(APP), self.start_app(APP)
        self.assertEqual(6, first.call("signIn 10086"))
        self.assertEqual(6, second.call("signIn 20077"))
        self.emulator.act("closeSignInPage", {"client": self.client_of(second)})
        self.assertEqual(2, second.notification()[0])
        self.told(second, 2)
        self.assertEqual(0, second.call("openRealName"))
        self.emulator.act("closeRealName", {"client": self.client_of(second)})
        self.assertEqual(7, second.notification()[0])
        self.told(second, 7)
        # A login ends the first one's sign-in; the second, with none under
        # way, is told of it too, which the kit's scenario cannot play: the
        # service it plays stays signed out, so what follows is not checked.
        self.emulator.act("logIn", {"client": self.client_of(first)})
        self.assertEqual(1, first.notification()[0])
        self.assertEqual(1, second.notification()[0])
        self.told(first, 1)
        self.told(second, 1)
        self.assertEqual(0, second.call("openAccountCenter"))

        first_text, _ = self.save(self.client_of(first))
        second_text, _ = self.save(self.client_of(second))
        self.assertEqual(without_code(first_text), without_code(self.save()[0]), "the first is saved by default")
        for text in (first_text, second_text):
            self.assert_no_secret(text)
        first_saved, second_saved = json.loads(first_text), json.loads(second_text)
        self.assertEqual([{"action": "logIn", "afterMs": 300}], first_saved["service"]["signInPageSteps"])
        self.assertEqual([{"action": "close", "afterMs": 300}], second_saved["service"]["signInPageSteps"])
        self.assertEqual(0, second_saved["service"]["realNameAuthStatus"])
        self.assertIn("20077", second_text)
        self.assertNotIn("20077", first_text)
        notes = [s["note"] for s in second_saved["steps"] if "note" in s and "call" not in s]
        self.assertTrue(any(n.startswith("Left out") and "logged in while no sign-in" in n for n in notes), notes)
        self.assertTrue(any(n.startswith("Left out") and "notification 1" in n for n in notes), notes)
        unchecked = second_saved["steps"][-2]
        self.assertEqual(("OpenAccountCenter", "It gave SDK_OK on the emulator."),
                         (unchecked["call"], unchecked["note"]))
        self.assertNotIn("expect", unchecked)
        self.assertEqual(["NOTIFY_SIGN_IN_CLOSED", "NOTIFY_REAL_NAME_CLOSED"],
                         [s["waitFor"] for s in second_saved["steps"] if "waitFor" in s])
        self.play(first_text)
        self.play(second_text)

    def test_a_scripted_login_and_pages_finished_by_hand_play_back(self):
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "scripted.json")
            with open(script, "w", encoding="utf-8") as file:
                json.dump({"service": {"signedIn": False, "signInPage": "logIn", "followUpDelayMs": 200}}, file)
            emulator = Emulator(EMULATOR, "--scenario", script)
        self.addCleanup(emulator.stop)
        self.emulator = emulator
        app = self.start_app(APP)
        self.assertEqual(6, app.call("signIn 10086"))
        self.assertEqual(1, app.notification()[0])  # the scripted user logs in
        self.told(app, 1)
        self.assertEqual(0, app.call("verifyPassword 1"))
        self.emulator.act("failPasswordCheck", {"client": self.client_of(app), "message": {"tries": 3}})
        self.assertEqual((10, "-", '{"tries":3}'), app.notification())
        self.assertEqual(0, app.call("openChildGrowUp"))
        self.emulator.act("finishChildGrowth", {"client": self.client_of(app)})
        self.assertEqual(12, app.notification()[0])
        self.told(app, 12)

        text, _ = self.save()
        saved = json.loads(text)
        self.assertEqual("logIn", saved["service"]["signInPage"])
        self.assertNotIn("signInPageSteps", [n for n, v in saved["service"].items() if v])
        self.assertEqual({"tries": 3}, saved["service"]["passwordCheckMessage"])
        # The library's own resend of the sign-in after the login is no call of the application.
        self.assertEqual([("Init", []), ("SignIn", ["10086", "openid", None]), ("VerifyPassword", [1]),
                          ("OpenChildGrowUp", []), ("Uninit", [])],
                         [(s["call"], s.get("args", [])) for s in saved["steps"] if "call" in s])
        played = self.play(text)
        self.assertIn('notify 10 NOTIFY_PWD_VERIFY_RESULT  data: (null)  data2: {"tries":3}', played)

    def test_a_secret_is_replaced_by_the_same_code_wherever_it_is(self):
        code = "qv-7Tz0-K9"
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "secret.json")
            with open(script, "w", encoding="utf-8") as file:
                json.dump({"service": {"accessCode": code, "accountInfo": {"hint": "code " + code + "!"}}}, file)
            emulator = Emulator(EMULATOR, "--scenario", script)
        self.addCleanup(emulator.stop)
        self.emulator = emulator
        app = self.start_app(APP)
        self.assertEqual(0, app.call("signIn 10086"))  # signed in: the code at once
        self.assertEqual(1, app.notification()[0])
        self.told(app, 1)
        text, _ = self.save()
        self.assertNotIn(code, text)
        self.assertNotIn(code[:4] + "*", text)
        service = json.loads(text)["service"]
        replaced = service["accessCode"]
        self.assertEqual((shape(code), True), (shape(replaced), replaced != code))
        self.assertEqual("code " + replaced + "!", service["accountInfo"]["hint"])
        self.play(text)

    def test_a_session_past_the_cap_saves_its_start_and_says_so(self):
        app = self.start_app(APP)
        self.assertEqual(6, app.call("signIn 10086"))
        self.emulator.act("logIn", {"processId": app.process_id})
        self.assertEqual(1, app.notification()[0])
        self.told(app, 1)
        # Each logout keeps a step before its reply (and one more once the
        # application has been told); the emulator keeps 2000.
        for _ in range(2000):
            self.emulator.act("logOut", {"sessionId": app.session_id})
        self.assertEqual(0, app.call("openAccountCenter"))
        text, cut = self.save()
        self.assertTrue(cut)
        saved = json.loads(text)
        self.assertIn("cut short", saved["description"])
        self.assertNotIn("OpenAccountCenter", text)
        self.assertIn("no more of the session", saved["steps"][-2]["note"])
        self.play(text)

    def test_a_call_too_long_to_keep_is_a_note(self):
        # Through the kit's routes, as the kit sends them: the library itself
        # never sends arguments this long.
        status, reply = self.emulator.call("POST", "/kit/v1/clients", {"processId": 4242, "sessionId": 7})
        self.assertEqual(201, status)
        requests = "/kit/v1/clients/%d/requests" % reply["client"]
        long_id = "7" * 5000
        for api, body in (("HasAccountChanged", {"messageId": 524332, "userId": long_id}),
                          ("AccountCenter", {"messageId": 524338, "sdkProcessId": 4242})):
            header = json.dumps({"api_name": "Account." + api})
            status, _ = self.emulator.call("POST", requests, {"header": header, "body": json.dumps(body)})
            self.assertEqual(200, status)
        text, cut = self.save()
        self.assertFalse(cut)
        self.assertNotIn(long_id, text)
        steps = json.loads(text)["steps"]
        self.assertIn("HasAccountChanged with arguments of more than 4096 bytes", steps[1]["note"])
        self.assertEqual(("OpenAccountCenter", "It gave SDK_OK on the emulator."),
                         (steps[2]["call"], steps[2]["note"]))
        self.assertNotIn("expect", steps[2])
        self.play(text)

    def test_an_unknown_or_malformed_client_is_refused(self):
        for query, status in (("?client=99", 404), ("?client=x", 400), ("", 404)):
            with self.subTest(query=query):
                got, reply = self.emulator.call("GET", "/api/v1/scenario" + query)
                self.assertEqual(status, got)
                self.assertIn("error", reply)


if __name__ == "__main__":
    leave_session_zero()
    main()
