"""A test that fails while starting its processes still stops them: the
browser test, with a chromedriver that cannot start, fails and leaves no
process of its run behind (its emulator and application included).

usage: cleanup_test.py BROWSER_TEST EMULATOR APP"""

import os
import subprocess
import sys
import tempfile
import unittest

import browser_packages
from harness import RUN_MARK, main, marked_processes

browser_packages.require("emulator-cleanup", driver=False)  # its chromedriver is one that cannot start

BROWSER_TEST, EMULATOR, APP = sys.argv[1], sys.argv[2], sys.argv[3]


class Cleanup(unittest.TestCase):
    def test_a_browser_that_does_not_start_leaves_nothing_running(self):
        mark = "cleanup-%d" % os.getpid()
        env = dict(os.environ, NX_CHROMEDRIVER="/bin/false", PYTHONDONTWRITEBYTECODE="1", **{RUN_MARK: mark})
        with tempfile.TemporaryDirectory() as folder:
            run = subprocess.run([sys.executable, BROWSER_TEST, EMULATOR, APP, os.path.join(folder, "page.png")],
                                 env=env, capture_output=True, text=True, timeout=120)
        left = marked_processes(mark)
        for pid, _ in left:
            os.kill(pid, 9)
        self.assertNotIn(run.returncode, (0, browser_packages.SKIPPED),
                         "the browser test cannot pass without a browser, nor be skipped with one\n" + run.stdout)
        self.assertEqual([], left, "processes of the failed run still running")
        self.assertNotIn("left running after the tests", run.stderr)


if __name__ == "__main__":
    main()
