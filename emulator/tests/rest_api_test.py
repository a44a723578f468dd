"""The REST API: every action of the user, reaching a real application, and
bad input refused with a JSON error and nothing changed.

usage: rest_api_test.py EMULATOR APP"""

import http.client
import json
import sys
import time
import unittest

from harness import App, Emulator, main, wait_until

EMULATOR, APP = sys.argv[1], sys.argv[2]


def without_version(state):
    return {name: value for name, value in state.items() if name != "version"}


class RestApi(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.emulator = Emulator(EMULATOR)
        cls.addClassCleanup(cls.emulator.stop)
        cls.app = App(cls.emulator, APP)
        cls.addClassCleanup(cls.app.stop)
        cls.client = cls.emulator.client(cls.app.process_id)["client"]

    def page_open(self, kind):
        return wait_until(lambda: any(p["kind"] == kind for p in self.emulator.client(self.app.process_id)["pages"]),
                          what="an open " + kind + " page")

    def test_each_action_ends_its_page_in_the_applications_notification(self):
        # (command, page it opens, action, target, notification, data2)
        cases = [
            ("signIn 10086", "signIn", "closeSignInPage", {}, 2, "-"),
            ("signIn 10086", "signIn", "logIn", {}, 1, "null"),
            ("openAccountCenter", "accountCenter", "closeAccountCenter", {}, 11, "-"),
            ("openRealName", "realName", "finishRealName", {}, 6, "-"),
            ("openRealName", "realName", "closeRealName", {}, 7, "-"),
            ("verifyPassword 0", "passwordCheck", "passPasswordCheck", {}, 10, '{"verifyResult":"passed"}'),
            ("verifyPassword 1", "passwordCheck", "failPasswordCheck", {}, 10, '{"verifyResult":"failed"}'),
            ("verifyPassword 1", "passwordCheck", "failPasswordCheck", {"message": {"tries": 3}}, 10, '{"tries":3}'),
            ("openChildGrowUp", "childGrowth", "finishChildGrowth", {}, 12, '{"guardianResult":"approved"}'),
        ]
        for command, kind, action, extra, notification, data2 in cases:
            with self.subTest(action=action, extra=extra):
                self.emulator.call("POST", "/api/v1/service", {"signedIn": False})
                self.app.call(command)
                self.page_open(kind)
                self.emulator.act(action, dict(extra, client=self.client))
                got = self.app.notification()
                self.assertEqual((notification, data2), (got[0], got[2]))
                self.assertEqual([], self.emulator.client(self.app.process_id)["pages"])

    def test_leave_open_drops_the_scripted_step_and_log_out_reaches_the_session(self):
        self.emulator.call("POST", "/api/v1/service",
                           {"signedIn": False, "signInPage": "logIn", "followUpDelayMs": 600})
        try:
            self.assertEqual(6, self.app.call("signIn 10086"))
            page = self.emulator.client(self.app.process_id)["pages"][0]
            self.assertTrue(page["scripted"])
            self.emulator.act("leaveOpen", {"page": page["page"]})
            self.assertEqual([], self.app.quiet_for(1.0))
            self.assertEqual(1, len(self.emulator.client(self.app.process_id)["pages"]))
            self.emulator.act("logIn", {"page": page["page"]})
            self.assertEqual(1, self.app.notification()[0])
        finally:
            self.emulator.call("POST", "/api/v1/service", {"signInPage": "ignore"})

        self.emulator.act("logOut", {})  # the one session of the connected applications
        self.assertEqual(3, self.app.notification()[0], "status 0 of a login broadcast")
        self.assertFalse(self.emulator.state()["service"]["signedIn"])

    def test_bad_input_is_refused_with_a_json_error_and_changes_nothing(self):
        own = {"Host": self.emulator.address}
        big = json.dumps({"pad": "x" * 70000})
        cases = [
            ("POST", "/api/v1/actions/logIn", "{not json", {}, 400),
            ("POST", "/api/v1/actions/logIn", "[1]", {}, 400),
            ("POST", "/api/v1/actions/fly", "{}", {}, 404),
            ("POST", "/api/v1/actions/closeAccountCenter", '{"client": 999}', {}, 404),
            ("POST", "/api/v1/actions/logIn", '{"page": "one"}', {}, 400),
            ("POST", "/api/v1/actions/logOut", '{"sessionId": -1}', {}, 400),
            ("POST", "/api/v1/service", '{"signedin": true}', {}, 400),
            ("POST", "/api/v1/service", '{"signedIn": "yes"}', {}, 400),
            ("POST", "/api/v1/service", big, {}, 413),
            ("POST", "/api/v1/actions/logOut", "{}", {"Origin": "http://evil.example"}, 403),
            ("POST", "/api/v1/actions/logOut", "{}", {"Origin": "null"}, 403),
            ("POST", "/api/v1/actions/logOut", "{}", {"Host": "evil.example:%d" % self.emulator.port}, 421),
            ("GET", "/api/v1/state", None, {"Host": "rebound.example"}, 421),
            ("POST", "/kit/v1/clients/999/requests", '{"header": "{}", "body": "{}"}', {}, 404),
            ("POST", "/kit/v1/clients/%d/requests" % self.client, '{"header": 1}', {}, 400),
            ("POST", "/kit/v1/clients", '{"processId": -4}', {}, 400),
            ("GET", "/api/v1/timeline?after=soon", None, {}, 400),
            ("GET", "/no/such/page", None, {}, 404),
        ]
        before = without_version(self.emulator.state())
        for method, path, body, headers, status in cases:
            with self.subTest(path=path, body=(body or "")[:40], headers=headers):
                got, reply = self.emulator.call(method, path, body, dict(own, **headers))
                self.assertEqual(status, got)
                self.assertIsInstance(reply["error"], str)
                self.assertTrue(reply["error"])
        self.assertEqual(before, without_version(self.emulator.state()))

    def test_timeline_and_event_stream_show_what_passed_with_codes_masked(self):
        self.emulator.call("POST", "/api/v1/service", {"signedIn": True})
        self.assertEqual(0, self.app.call("signIn 10086"))
        code = self.app.notification()[1]
        told = wait_until(lambda: [e for e in self.emulator.timeline() if e["kind"] == "told"],
                          what="the notification on the timeline")
        self.assertEqual(1, told[-1]["notification"])
        self.assertEqual(self.client, told[-1]["client"])
        everything = json.dumps(self.emulator.timeline()) + json.dumps(self.emulator.state())
        self.assertNotIn(code, everything)
        self.assertNotIn(code.split("-")[0], everything)

        connection = http.client.HTTPConnection("127.0.0.1", self.emulator.port, timeout=10)
        connection.request("GET", "/api/v1/events", headers={"Last-Event-ID": str(told[-1]["seq"] - 1)})
        stream = connection.getresponse()
        self.assertEqual("text/event-stream", stream.getheader("Content-Type"))
        first = [stream.readline().decode() for _ in range(2)]
        self.assertEqual("event: state\n", first[0])
        self.assertIn('"clients"', first[1])
        stream.readline()
        self.assertEqual("event: timeline\n", stream.readline().decode())
        self.assertEqual("id: %d\n" % told[-1]["seq"], stream.readline().decode())
        connection.close()


if __name__ == "__main__":
    main()
