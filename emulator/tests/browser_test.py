"""The emulator's page in headless Chromium: it shows a running application's
pending sign-in, "Log in" there signs the application in (notification 1),
and the timeline shows that the application was told.

usage: browser_test.py EMULATOR APP SCREENSHOT.png
Chromium and chromedriver are taken from PATH, or from NX_CHROMIUM and
NX_CHROMEDRIVER; without them, or without Selenium, the test is skipped
(browser_packages.py)."""

import json
import os
import shutil
import sys
import tempfile
import unittest

import browser_packages

browser_packages.require("emulator-browser")

# Imported once they are known to be there.
from selenium import webdriver
from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from harness import TIMEOUT, App, Emulator, main

EMULATOR, APP, SCREENSHOT = sys.argv[1], sys.argv[2], sys.argv[3]


# Whether a scrolled element shows its last line; whether the window shows the event numbered so.
AT_END = "const e = arguments[0]; return e.scrollTop + e.clientHeight >= e.scrollHeight - 2;"
IN_WINDOW = ("const r = document.querySelector(`#timeline li[data-seq='${arguments[0]}']`).getBoundingClientRect();"
             "return r.top >= 0 && r.bottom <= window.innerHeight;")
# Scrolls the timeline to its top; true once the page's scroll handler has seen it there. Repeated
# until then: an event that comes before the handler runs scrolls a following timeline back down.
SCROLLED_UP = "arguments[0].scrollTop = 0; return arguments[0].dataset.following === 'false';"


def waiting(browser):
    """A wait that looks again when an element it read was replaced: the page builds its
    table and summary anew on every state event, which may come between finding an element
    and reading it."""
    return WebDriverWait(browser, TIMEOUT,
                         ignored_exceptions=(NoSuchElementException, StaleElementReferenceException))


def text_holding(wait, path, words):
    """The text of the element at the XPath once it holds the words."""
    def read(browser):
        text = browser.find_element(By.XPATH, path).text
        return text if words in text else None
    return wait.until(read)


def pressed(element):
    element.send_keys("\n")  # by keyboard, as a person without a mouse would
    return True


def start_chromium(profile, downloads=None):
    options = webdriver.ChromeOptions()
    options.binary_location = browser_packages.program("NX_CHROMIUM", "chromium", "chromium-browser")
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1280,1000", "--user-data-dir=" + profile):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if downloads:
        options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                                  "download.prompt_for_download": False})
    driver = browser_packages.program("NX_CHROMEDRIVER", "chromedriver")
    browser = webdriver.Chrome(service=Service(executable_path=driver), options=options)
    if downloads:
        browser.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return browser


def downloaded(folder, name):
    """The text of the file once the browser has finished writing it."""
    path = os.path.join(folder, name)
    if not os.path.exists(path) or os.path.exists(path + ".crdownload"):
        return None
    with open(path, encoding="utf-8") as file:
        text = file.read()
    return text if text.endswith("\n") else None


class Page(unittest.TestCase):
    def setUp(self):
        self.emulator = Emulator(EMULATOR)
        self.addCleanup(self.emulator.stop)
        self.app = App(self.emulator, APP)
        self.addCleanup(self.app.stop)
        self.profile = tempfile.mkdtemp(prefix="nx-emulator-chromium-")
        self.addCleanup(shutil.rmtree, self.profile, ignore_errors=True)
        self.downloads = tempfile.mkdtemp(prefix="nx-emulator-downloads-")
        self.addCleanup(shutil.rmtree, self.downloads, ignore_errors=True)
        self.browser = start_chromium(self.profile, self.downloads)
        self.addCleanup(self.browser.quit)

    def test_log_in_on_the_page_signs_the_running_application_in(self):
        self.assertEqual(6, self.app.call("signIn 10086"))
        self.browser.get("http://%s/" % self.emulator.address)
        wait = waiting(self.browser)
        row = "//tr[td[1][starts-with(normalize-space(), '%d')]]" % self.app.process_id
        self.assertIn("10086", text_holding(wait, row, "sign-in pending"))

        button = row + "//button[@data-action='logIn']"
        self.assertEqual("Log in (process %d)" % self.app.process_id,
                         wait.until(lambda b: b.find_element(By.XPATH, button).get_attribute("aria-label")))
        wait.until(lambda b: pressed(b.find_element(By.XPATH, button)))
        kind, code, _ = self.app.notification()
        self.assertEqual(1, kind)
        self.assertTrue(code.startswith("NXAC"))

        told = wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, "#timeline li[data-notification='1']"))
        self.assertIn("NOTIFY_SIGNED_IN", told[-1].text)
        self.assertIn("process %d" % self.app.process_id, told[-1].text)
        timeline = self.browser.find_element(By.ID, "timeline").text
        self.assertNotIn(code, timeline, "access codes are masked")
        wait.until(lambda b: "sign-in pending" not in b.find_element(By.ID, "apps").text)

        client = self.emulator.client(self.app.process_id)["client"]
        shown = "tr[data-client='%d'] td[data-column='client']" % client
        wait.until(lambda b: b.find_element(By.CSS_SELECTOR, shown).text == str(client))

        # The timeline follows new events while it is at its end...
        timeline = self.browser.find_element(By.ID, "timeline")
        for _ in range(40):
            self.emulator.act("logOut", {"sessionId": 7})
        newest = self.emulator.timeline()[-1]["seq"]
        wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, "#timeline li[data-seq='%d']" % newest))
        self.assertTrue(self.browser.execute_script(AT_END, timeline), "the newest event is below the fold")
        self.assertTrue(self.browser.execute_script(IN_WINDOW, newest), "the newest event is out of the window")
        marker = self.browser.find_element(By.ID, "new-events")
        self.assertFalse(marker.is_displayed())
        # ...and stays where the user scrolled to, with a marker that brings the new ones.
        wait.until(lambda b: b.execute_script(SCROLLED_UP, timeline))
        for _ in range(5):
            self.emulator.act("logOut", {"sessionId": 7})
        newest = self.emulator.timeline()[-1]["seq"]
        wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, "#timeline li[data-seq='%d']" % newest))
        self.assertEqual(0, self.browser.execute_script("return arguments[0].scrollTop;", timeline))
        wait.until(lambda b: marker.is_displayed())
        marker.click()
        wait.until(lambda b: b.execute_script(AT_END, timeline))
        wait.until(lambda b: not marker.is_displayed())

        # No surface of the page shows a whole access code, set through the REST API.
        self.emulator.call("POST", "/api/v1/service", {"accessCode": "TLSECRET12345678"})
        wait.until(lambda b: "TLSE" in b.find_element(By.CSS_SELECTOR, "dd[data-member='accessCode']").text)
        self.assertNotIn("TLSECRET", self.browser.find_element(By.TAG_NAME, "body").text)
        self.assertNotIn("TLSECRET", self.browser.page_source)

        # A page for the docs: the application's next sign-in waits for the user again.
        self.emulator.call("POST", "/api/v1/service", {"signedIn": False})
        self.app.call("openAccountCenter")
        self.app.call("signIn 10086")
        wait.until(lambda b: "sign-in pending" in b.find_element(By.ID, "apps").text)
        os.makedirs(os.path.dirname(os.path.abspath(SCREENSHOT)), exist_ok=True)
        self.assertTrue(self.browser.save_screenshot(SCREENSHOT))

    def test_save_as_scenario_downloads_the_applications_session(self):
        self.assertEqual(6, self.app.call("signIn 10086"))
        self.emulator.act("logIn", {"processId": self.app.process_id})
        self.assertEqual(1, self.app.notification()[0])
        client = self.emulator.client(self.app.process_id)["client"]
        wait = waiting(self.browser)
        wait.until(lambda b: any(e["kind"] == "told" for e in self.emulator.timeline()))
        self.browser.get("http://%s/" % self.emulator.address)
        link = "tr[data-client='%d'] a[data-save='%d']" % (client, client)
        self.assertEqual("Save as scenario (process %d)" % self.app.process_id,
                         wait.until(lambda b: b.find_element(By.CSS_SELECTOR, link).get_attribute("aria-label")))
        wait.until(lambda b: pressed(b.find_element(By.CSS_SELECTOR, link)))
        name = "nxaccount-session-%d.json" % client
        saved = json.loads(wait.until(lambda b: downloaded(self.downloads, name)))
        self.assertNotIn("NXAC7F3E9B2D41C8A605", json.dumps(saved), "the access code is replaced")
        status, served = self.emulator.call("GET", "/api/v1/scenario?client=%d" % client)
        self.assertEqual(200, status)
        for scenario in (saved, served):
            del scenario["service"]["accessCode"]  # a fresh one for each save
        self.assertEqual(served, saved)
        self.assertEqual(["Init", "SignIn", "Uninit"], [s["call"] for s in saved["steps"] if "call" in s])


if __name__ == "__main__":
    main()
