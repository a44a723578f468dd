"""The commands of docs/emulator.md's "Turn a session into a test", run as
printed against a running emulator and application: the login by curl, the
save by curl, and the demo that plays the file, every expectation met.

usage: scenario_docs_test.py EMULATOR APP DOC BIN
The block's first line names the emulator's address (E=...); the run sets E
to the address of the emulator it started. The other lines run in a folder
where build/default/bin is the build's BIN."""

import os
import subprocess
import sys
import tempfile

from harness import EmulatorCase, leave_session_zero, main, wait_until

EMULATOR, APP, DOC, BIN = sys.argv[1:5]
SECTION = "## Turn a session into a test"


def documented_block():
    """The lines of the section's first sh block."""
    with open(DOC, encoding="utf-8") as file:
        text = file.read()
    assert SECTION in text, "no section " + SECTION
    block = text.split(SECTION, 1)[1].split("```sh\n", 1)[1].split("\n```", 1)[0]
    return block.splitlines()


class DocumentedCommands(EmulatorCase):
    emulator_program = EMULATOR

    def test_the_section_runs_as_printed(self):
        lines = documented_block()
        self.assertTrue(lines[0].startswith("E=http://127.0.0.1:"), lines[0])
        app = self.start_app(APP)
        self.assertEqual(6, app.call("signIn 10086"))
        folder = tempfile.mkdtemp(prefix="nx-scenario-docs-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        os.makedirs(os.path.join(folder, "build", "default"))
        os.symlink(os.path.abspath(BIN), os.path.join(folder, "build", "default", "bin"))
        env = dict(os.environ, E="http://" + self.emulator.address)
        printed = ""
        for line in lines[1:]:
            run = subprocess.run(["bash", "-c", line], cwd=folder, env=env, capture_output=True, text=True,
                                 timeout=120)
            self.assertEqual(0, run.returncode, "%s\n%s%s" % (line, run.stdout, run.stderr))
            printed = run.stdout
            if "/actions/logIn" in line:
                # The file is saved once the application has been told.
                self.assertEqual(1, app.notification()[0])
                wait_until(lambda: any(e["kind"] == "told" for e in self.emulator.timeline()),
                           what="the notification on the timeline")
        self.assertIn('scenario "session": every expectation met', printed)
        with open(os.path.join(folder, "session.json"), encoding="utf-8") as file:
            self.assertNotIn("NXAC7F3E9B2D41C8A605", file.read())


if __name__ == "__main__":
    leave_session_zero()
    main()
