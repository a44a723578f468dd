"""A Windows application under Wine against the native emulator: it connects
with its own process and session ids, its sign-in waits for the user, and
the login reaches it together with a native application.

usage: wine_client_test.py EMULATOR NATIVE_APP WINDOWS_APP WINE_RUN WINE_PREFIX
Exits with 77 (skipped) when the native build is not there."""

import os
import sys

from harness import EmulatorCase, main, wait_until

EMULATOR, NATIVE_APP, WINDOWS_APP, WINE_RUN, WINE_PREFIX = sys.argv[1:6]


class WindowsClient(EmulatorCase):
    emulator_program = EMULATOR

    def test_windows_client_signs_in_beside_a_native_one(self):
        windows = self.start_app(WINDOWS_APP, prefix=("bash", WINE_RUN, WINE_PREFIX))
        native = self.start_app(NATIVE_APP)
        shown = wait_until(lambda: self.emulator.client(windows.process_id), what="the Windows client")
        self.assertEqual("windows", shown["platform"])
        self.assertEqual(windows.session_id, shown["sessionId"])

        self.assertEqual(6, windows.call("signIn 10086"))
        self.assertEqual(0, windows.call("openAccountCenter"))
        self.emulator.act("closeAccountCenter", {"processId": windows.process_id})
        self.assertEqual(11, windows.notification()[0])

        # A login of the Windows client's session, told to every process.
        self.emulator.act("logIn", {"processId": windows.process_id})
        kind, code, _ = windows.notification(timeout=30)
        self.assertEqual((1, "NXAC7F3E9B2D41C8A605-%d" % windows.process_id), (kind, code))
        told = wait_until(lambda: [e for e in self.emulator.timeline()
                                   if e["kind"] == "told" and e["client"] == shown["client"]],
                          what="the Windows client's notifications on the timeline")
        self.assertEqual([11, 1], [e["notification"] for e in told])
        if windows.session_id != native.session_id and windows.session_id != 0:
            self.assertEqual([], native.quiet_for(0.5), "another session's login")


if __name__ == "__main__":
    if not os.path.exists(EMULATOR) or not os.path.exists(NATIVE_APP):
        print("skipped: the native emulator is built by the default preset first (" + EMULATOR + ")")
        sys.exit(77)
    main()
