"""A bounded soak: ten applications sign in and out against one emulator for
NX_SOAK_SECONDS (60) seconds, the user acting by REST. Every sign-in gets the
code of its own process, no notification is lost, and at the end the
emulator's and each application's memory and threads are within the bounds
below of what they were after the warm-up.

usage: soak_test.py EMULATOR APP"""

import os
import sys
import time
import unittest

from harness import EmulatorCase, leave_session_zero, main

EMULATOR, APP = sys.argv[1], sys.argv[2]
APPS = 10
SECONDS = float(os.environ.get("NX_SOAK_SECONDS", "60"))
WARM_UP = min(10.0, SECONDS / 4)
CODE = "NXAC7F3E9B2D41C8A605"
SIGNED_IN, SIGNED_OUT, ACCOUNT_CENTER_CLOSED, PENDING = 1, 3, 11, 6
# Growth allowed from the warm-up to the end: resident memory, threads.
EMULATOR_GROWTH = (16 * 1024, 2)  # KiB, threads
APP_GROWTH = (8 * 1024, 8)  # KiB, threads: the kit's posting threads at most


def usage(pid):
    """(resident KiB, threads) of a running process."""
    fields = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            fields[name] = value.split()
    return int(fields["VmRSS"][0]), int(fields["Threads"][0])


class Soak(EmulatorCase):
    emulator_program = EMULATOR

    def cycle(self, apps, session, counts, turn):
        for app in apps:
            self.assertEqual(PENDING, app.call("signIn 10086"))
        self.emulator.act("logIn", {"sessionId": session})
        for app in apps:
            self.assertEqual((SIGNED_IN, "%s-%d" % (CODE, app.process_id), "null"), app.notification())
            counts[app.process_id] += 1
        # A page of one of them, closed by the user.
        app = apps[turn % len(apps)]
        self.assertEqual(0, app.call("openAccountCenter"))
        self.emulator.act("closeAccountCenter", {"processId": app.process_id})
        self.assertEqual(ACCOUNT_CENTER_CLOSED, app.notification()[0])
        self.emulator.act("logOut", {"sessionId": session})
        for app in apps:
            self.assertEqual(SIGNED_OUT, app.notification()[0])

    def test_applications_sign_in_and_out_for_a_minute_within_bounds(self):
        self.emulator.call("POST", "/api/v1/service", {"signedIn": False})
        apps = [self.start_app(APP) for _ in range(APPS)]
        session = apps[0].session_id
        self.assertEqual({session}, {app.session_id for app in apps})
        counts = {app.process_id: 0 for app in apps}

        start = time.monotonic()
        turn = 0
        warm = None
        while time.monotonic() - start < SECONDS:
            self.cycle(apps, session, counts, turn)
            turn += 1
            # Warm once the timeline is full, so that its own growth is behind.
            if warm is None and time.monotonic() - start >= WARM_UP and self.emulator.call(
                    "GET", "/api/v1/timeline?after=%d" % 2**62)[1]["dropped"] > 0:
                warm = {"emulator": usage(self.emulator.process.pid)}
                warm.update({app.process_id: usage(app.process_id) for app in apps})
        self.assertIsNotNone(warm, "the timeline never filled: a run too short to measure")
        end = {"emulator": usage(self.emulator.process.pid)}
        end.update({app.process_id: usage(app.process_id) for app in apps})

        print("\n%d cycles in %.0f s, %d sign-ins" % (turn, time.monotonic() - start, sum(counts.values())))
        for who in end:
            growth = EMULATOR_GROWTH if who == "emulator" else APP_GROWTH
            name = who if who == "emulator" else "application %d" % who
            print("%s: %d KiB and %d threads after the warm-up, %d KiB and %d threads at the end "
                  "(bounds: +%d KiB, +%d threads)" % (name, *warm[who], *end[who], *growth))
            with self.subTest(who=name):
                self.assertLessEqual(end[who][0], warm[who][0] + growth[0])
                self.assertLessEqual(end[who][1], warm[who][1] + growth[1])
        self.assertEqual({turn}, set(counts.values()), "a sign-in lost")
        self.assertGreater(turn, 10)

        # The timeline stayed within its bound and says how much it dropped.
        status, reply = self.emulator.call("GET", "/api/v1/timeline")
        self.assertEqual(200, status)
        self.assertLessEqual(len(reply["events"]), 2000)


if __name__ == "__main__":
    leave_session_zero()
    main()
