"""Application processes against one emulator: a login reaches every pending
sign-in of its session, each process gets its own access code, a closed
sign-in page or a login of another session leaves the others alone, and a
killed application is shown as gone with its pending sign-in dropped, and one
that the emulator forgot connects again.

usage: two_apps_test.py EMULATOR APP"""

import os
import signal
import sys

from harness import EmulatorCase, main, leave_session_zero, wait_until

EMULATOR, APP = sys.argv[1], sys.argv[2]
SIGNED_IN, SIGN_IN_CLOSED, PENDING = 1, 2, 6
CODE = "NXAC7F3E9B2D41C8A605"


class TwoApps(EmulatorCase):
    emulator_program = EMULATOR

    def start(self, *args):
        return self.start_app(APP, *args)

    def pending(self, *apps):
        for app in apps:
            self.assertEqual(PENDING, app.call("signIn 10086"))
        for app in apps:
            wait_until(lambda: (self.emulator.client(app.process_id) or {}).get("pendingSignIn"),
                       what="the pending sign-in of process %d" % app.process_id)

    def test_login_reaches_each_pending_app_with_its_own_code(self):
        a, b = self.start(), self.start()
        self.assertEqual(a.session_id, b.session_id)
        self.pending(a, b)

        self.emulator.act("logIn", {"client": self.emulator.client(a.process_id)["client"]})
        self.assertEqual((SIGNED_IN, "%s-%d" % (CODE, a.process_id), "null"), a.notification())
        self.assertEqual((SIGNED_IN, "%s-%d" % (CODE, b.process_id), "null"), b.notification())
        wait_until(lambda: not any(c["pendingSignIn"] for c in self.emulator.state()["clients"]),
                   what="no sign-in pending")

    def test_closed_page_of_one_leaves_the_other_pending(self):
        a, b = self.start(), self.start()
        self.pending(a, b)

        self.emulator.act("closeSignInPage", {"processId": a.process_id})
        self.assertEqual((SIGN_IN_CLOSED, "-", "-"), a.notification())
        self.assertEqual([], b.quiet_for(0.8))
        self.assertTrue(self.emulator.client(b.process_id)["pendingSignIn"])
        self.assertFalse(self.emulator.client(a.process_id)["pendingSignIn"])

        # The other one still completes when the user logs in after all.
        self.emulator.act("logIn", {"processId": b.process_id})
        self.assertEqual((SIGNED_IN, "%s-%d" % (CODE, b.process_id), "null"), b.notification())
        # a has no sign-in pending: the library tells it of the login alone, without a code.
        self.assertEqual((SIGNED_IN, "-", "-"), a.notification())

    def test_login_of_another_session_reaches_neither(self):
        a, b = self.start(), self.start()
        self.pending(a, b)

        self.emulator.act("logIn", {"sessionId": (a.session_id + 4242) % 2**31})
        self.assertEqual([], a.quiet_for(0.8))
        self.assertEqual([], b.quiet_for(0.1))
        self.assertTrue(self.emulator.client(a.process_id)["pendingSignIn"])
        self.assertTrue(self.emulator.client(b.process_id)["pendingSignIn"])
        # The libraries saw it and kept out of it.
        broadcasts = [e for e in self.emulator.timeline() if e["kind"] == "broadcast"]
        self.assertEqual(1, len(broadcasts))
        self.assertEqual(2, len(broadcasts[0]["to"]))

    def test_login_in_a_session_of_its_own_reaches_only_that_session(self):
        a, other = self.start(), self.start("--own-session")
        self.assertNotEqual(a.session_id, other.session_id)
        self.pending(a, other)

        self.emulator.act("logIn", {"processId": other.process_id})
        self.assertEqual(SIGNED_IN, other.notification()[0])
        self.assertEqual([], a.quiet_for(0.8))
        self.assertTrue(self.emulator.client(a.process_id)["pendingSignIn"])

    def test_killed_app_is_shown_gone_and_its_sign_in_dropped(self):
        a, b = self.start(), self.start()
        self.pending(a, b)
        gone = self.emulator.client(a.process_id)["client"]

        os.kill(a.process_id, signal.SIGKILL)
        a.process.wait()
        wait_until(lambda: not [c for c in self.emulator.state()["clients"] if c["client"] == gone][0]["connected"],
                   what="the killed application shown as disconnected")
        killed = [c for c in self.emulator.state()["clients"] if c["client"] == gone][0]
        self.assertEqual([], killed["pages"])
        self.assertFalse(killed["pendingSignIn"])
        self.emulator.act("logIn", {"client": gone}, expected=404)

        # The emulator goes on for the others.
        self.emulator.act("logIn", {"processId": b.process_id})
        self.assertEqual(SIGNED_IN, b.notification()[0])

    def test_forgotten_app_connects_again_with_a_client_id_that_is_not_utf8(self):
        a = self.start()
        first = self.emulator.client(a.process_id)["client"]
        self.assertEqual(0, a.call("setClientId 6964ff"))  # "id" and a byte that UTF-8 has not
        self.assertEqual(200, self.emulator.call("DELETE", "/kit/v1/clients/%d" % first)[0])

        again = wait_until(lambda: self.emulator.client(a.process_id), what="the application connected again")
        self.assertNotEqual(first, again["client"])
        self.assertEqual("id\ufffd", again["clientId"])
        self.assertEqual(PENDING, a.call("signIn 10086"))


if __name__ == "__main__":
    leave_session_zero()
    main()
