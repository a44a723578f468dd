"""What the browser tests need: Selenium for the Python that runs them, Chromium
and chromedriver (from PATH, or NX_CHROMIUM and NX_CHROMEDRIVER). Where one is
missing a test is skipped (exit 77, its SKIP_RETURN_CODE) with a line that says
what to install; where NXACCOUNT_REQUIRE_BROWSER=1 (test-all.sh, which installs
them) it fails instead."""

import importlib.util
import os
import shutil
import sys

SKIPPED = 77
INSTALL = "bash scripts/install-deps.sh browser"
REQUIRED = "NXACCOUNT_REQUIRE_BROWSER"


def program(setting, *names):
    """The program that the variable names, or the first of the names on PATH; None if neither runs."""
    if os.environ.get(setting):
        return shutil.which(os.environ[setting])
    return next(filter(None, map(shutil.which, names)), None)


def missing(driver=True):
    """The Debian packages of what is not found."""
    gone = []
    if importlib.util.find_spec("selenium") is None:
        gone.append("python3-selenium")
    if program("NX_CHROMIUM", "chromium", "chromium-browser") is None:
        gone.append("chromium")
    if driver and program("NX_CHROMEDRIVER", "chromedriver") is None:
        gone.append("chromium-driver")
    return gone


def require(test, driver=True):
    """Ends the test, skipped or failed, when something it needs is missing."""
    gone = missing(driver)
    if not gone:
        return
    required = os.environ.get(REQUIRED) == "1"
    print("%s %s: %s missing; install the browser purpose: %s" %
          (test, "fails (%s=1)" % REQUIRED if required else "skipped", ", ".join(gone), INSTALL), flush=True)
    sys.exit(1 if required else SKIPPED)
