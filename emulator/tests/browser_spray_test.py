"""A page on another origin, in headless Chromium, sprays the emulator with
no-cors text/plain POSTs, each body a padding of 2,900 to 3,899 bytes and
then a whole request that would change the user id; sent to the emulator's
own address and to a name rebound to 127.0.0.1, none of them changes the
service.

usage: browser_spray_test.py EMULATOR APP
Chromium and chromedriver are taken from PATH, or from NX_CHROMIUM and
NX_CHROMEDRIVER."""

import http.server
import json
import os
import shutil
import sys
import tempfile
import threading
import unittest

import browser_packages

browser_packages.require("emulator-browser-spray")

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

from harness import Emulator, main

EMULATOR = sys.argv[1]
REBOUND = "rebound.example"
PADDINGS = range(2900, 3900)

# Sends one POST per padding to the address it is given, each body padding and then the
# request, and counts the answers: opaque ones, and those that failed.
SPRAY_PAGE = """<!doctype html><title>elsewhere</title><script>
window.spray = async (address, inner, paddings) => {
  const settled = {answered: 0, failed: 0};
  const send = (padding) => fetch(address + "/api/v1/service", {
      method: "POST", mode: "no-cors", headers: {"Content-Type": "text/plain"},
      body: "x".repeat(padding) + inner})
    .then(() => settled.answered++, () => settled.failed++);
  for (let at = 0; at < paddings.length; at += 50)
    await Promise.all(paddings.slice(at, at + 50).map(send));
  return settled;
};
</script>"""


class Elsewhere(http.server.BaseHTTPRequestHandler):
    """The other origin's server: its one page, on a port of its own."""

    def do_GET(self):
        page = SPRAY_PAGE.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def log_message(self, *args):
        pass


class Spray(unittest.TestCase):
    def setUp(self):
        self.emulator = Emulator(EMULATOR)
        self.addCleanup(self.emulator.stop)
        self.elsewhere = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Elsewhere)
        threading.Thread(target=self.elsewhere.serve_forever, daemon=True).start()
        self.addCleanup(self.elsewhere.server_close)
        self.addCleanup(self.elsewhere.shutdown)
        profile = tempfile.mkdtemp(prefix="nx-emulator-chromium-")
        self.addCleanup(shutil.rmtree, profile, ignore_errors=True)
        options = webdriver.ChromeOptions()
        options.binary_location = browser_packages.program("NX_CHROMIUM", "chromium", "chromium-browser")
        for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--host-resolver-rules=MAP %s 127.0.0.1" % REBOUND, "--user-data-dir=" + profile):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        self.browser = webdriver.Chrome(
            service=Service(executable_path=browser_packages.program("NX_CHROMEDRIVER", "chromedriver")), options=options)
        self.addCleanup(self.browser.quit)
        self.browser.set_script_timeout(120)

    def test_a_page_elsewhere_changes_nothing_by_spraying_requests(self):
        self.browser.get("http://127.0.0.1:%d/" % self.elsewhere.server_address[1])
        WebDriverWait(self.browser, 15).until(lambda b: b.execute_script("return !!window.spray;"))
        body = json.dumps({"userId": "sprayed"})
        inner = ("POST /api/v1/service HTTP/1.1\r\nHost: %s\r\nContent-Type: application/json\r\n"
                 "Content-Length: %d\r\n\r\n%s" % (self.emulator.address, len(body), body))
        for address in ("http://" + self.emulator.address, "http://%s:%d" % (REBOUND, self.emulator.port)):
            with self.subTest(address):
                before = self.emulator.state()["service"]
                settled = self.browser.execute_async_script(
                    "window.spray(...arguments).then(arguments[arguments.length - 1]);",
                    address, inner, list(PADDINGS))
                self.assertEqual(len(PADDINGS), settled["answered"] + settled["failed"])
                self.assertEqual(before, self.emulator.state()["service"])
        # What a browser on the emulator's own page sends still runs.
        self.assertEqual(200, self.emulator.call("POST", "/api/v1/service", {"userId": "own"})[0])
        self.assertEqual("own", self.emulator.state()["service"]["userId"])


if __name__ == "__main__":
    main()
