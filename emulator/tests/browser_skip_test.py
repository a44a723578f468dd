"""Without what they need the browser tests are skipped (exit 77) with a line
that names the purpose to install, and fail instead where
NXACCOUNT_REQUIRE_BROWSER=1. Each case hides a package from one run: Python
started without its site folders (so without Debian's Selenium), a PATH with
no browser on it, or a variable naming a program that is not there. Nothing
is started before that.

usage: browser_skip_test.py BROWSER_TEST EMULATOR APP"""

import os
import subprocess
import sys
import tempfile
import unittest

import browser_packages
from harness import RUN_MARK, main, marked_processes

BROWSER_TEST, EMULATOR, APP = sys.argv[1], sys.argv[2], sys.argv[3]
CLEANUP_TEST = os.path.join(os.path.dirname(os.path.abspath(BROWSER_TEST)), "cleanup_test.py")
NO_BROWSER = tempfile.mkdtemp(prefix="nx-no-browser-")  # an empty folder, as the only PATH

# name, Python's options, test, environment over the cleaned one, exit code, words of the line
CASES = [
    ("no Selenium", ["-S"], BROWSER_TEST, {}, browser_packages.SKIPPED, "python3-selenium"),
    ("no browser on PATH", [], BROWSER_TEST, {"PATH": NO_BROWSER}, browser_packages.SKIPPED,
     "chromium, chromium-driver missing"),
    ("NX_CHROMIUM names no program", [], BROWSER_TEST, {"NX_CHROMIUM": os.path.join(NO_BROWSER, "chromium")},
     browser_packages.SKIPPED, "chromium missing"),
    ("NX_CHROMEDRIVER names no program", [], BROWSER_TEST,
     {"NX_CHROMEDRIVER": os.path.join(NO_BROWSER, "chromedriver")}, browser_packages.SKIPPED,
     "chromium-driver missing"),
    ("required, and missing", [], BROWSER_TEST, {"PATH": NO_BROWSER, browser_packages.REQUIRED: "1"}, 1,
     "fails (NXACCOUNT_REQUIRE_BROWSER=1): chromium, chromium-driver missing"),
    ("the cleanup test, no browser on PATH", [], CLEANUP_TEST, {"PATH": NO_BROWSER}, browser_packages.SKIPPED,
     "emulator-cleanup skipped: chromium missing"),
]


class Skip(unittest.TestCase):
    def test_a_missing_package_skips_the_test_and_names_the_purpose(self):
        for number, (name, options, test, env, code, words) in enumerate(CASES):
            with self.subTest(name):
                mark = "skip-%d-%d" % (os.getpid(), number)
                clean = {key: value for key, value in os.environ.items()
                         if key not in ("PYTHONPATH", "NX_CHROMIUM", "NX_CHROMEDRIVER", browser_packages.REQUIRED)}
                clean.update(env, PYTHONDONTWRITEBYTECODE="1", **{RUN_MARK: mark})
                args = [sys.executable, *options, test, *([BROWSER_TEST] if test == CLEANUP_TEST else []),
                        EMULATOR, APP]
                if test == BROWSER_TEST:
                    args.append(os.path.join(NO_BROWSER, "page.png"))
                run = subprocess.run(args, env=clean, capture_output=True, text=True, timeout=60)
                self.assertEqual(code, run.returncode, run.stdout + run.stderr)
                self.assertIn(words, run.stdout)
                self.assertIn("install the browser purpose: bash scripts/install-deps.sh browser", run.stdout)
                self.assertEqual("", run.stderr, "a line of its own, no traceback")
                self.assertEqual([], marked_processes(mark), "nothing is started before the check")


if __name__ == "__main__":
    try:
        main()
    finally:
        os.rmdir(NO_BROWSER)
