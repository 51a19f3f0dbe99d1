"""What the web console costs the agent, in headless Chromium against a real tvkd, a Mosquitto
broker of the test's own and the display simulator: the page takes the state and the board list
from the one event stream (no polling), asks nothing while it is out of sight, and says at once
when the agent is gone.

Run by CTest with the programs' paths:
  cost_test.py --tvkd PATH --tvksim PATH --mosquitto PATH --web DIR --font FILE
"""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

import console_fixture
from console_fixture import Agent, Processes, Simulator, request, start_broker, wait_for

# Every request the page makes, with the time it made it, and each change of its visibility:
# set up before the page's own scripts run.
RECORDER = """
window.__asked = [];
window.__seen = [];
const fetchOfThePage = window.fetch;
window.fetch = function (resource, options) {
  window.__asked.push({ path: new URL(String(resource), location.href).pathname, at: performance.now() });
  return fetchOfThePage.call(this, resource, options);
};
document.addEventListener('visibilitychange', () => {
  window.__seen.push({ state: document.visibilityState, at: performance.now() });
});
"""

SCROLLING_SHOW = json.dumps({"items": [{"text": "BEGUSHCHAYA STROKA " * 3, "effect": "scroll",
                                        "seconds": 600}]})


def start_browser(network_log=False):
    """Headless Chromium with the recorder in every page; with `network_log`, its network events
    kept for the performance log."""
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1280,1000", "--no-first-run",
                     "--disable-background-networking", "--disable-extensions",
                     "--disable-component-update", "--disable-sync", "--disable-default-apps",
                     "--lang=ru"):
        options.add_argument(argument)
    if network_log:
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    service = Service(shutil.which("chromedriver"), log_output=subprocess.DEVNULL)
    browser = webdriver.Chrome(service=service, options=options)
    browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORDER})
    return browser


class ConsoleCostTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Undone in reverse order, however far this gets.
        cls.folder = tempfile.mkdtemp(prefix="tvk-web-cost-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.processes = Processes()
        cls.addClassCleanup(cls.processes.stop_all)
        cls.broker_port = start_broker(cls.processes, cls.folder)
        cls.sim = Simulator(cls.processes, cls.folder)
        cls.agent = Agent(cls.processes, cls.folder, "alpha", cls.broker_port, cls.sim.port)
        status, body = request(cls.agent.http_port, "POST", "/api/show", SCROLLING_SHOW,
                               {"Content-Type": "application/json"})
        assert status == 200, body
        cls.browser = start_browser()
        cls.addClassCleanup(cls.browser.quit)

    def script(self, code, *arguments):
        return self.browser.execute_script(code, *arguments)

    def by_id(self, name):
        return self.browser.find_element(By.ID, name)

    def open_console(self, agent):
        self.browser.get(agent.url)
        wait_for(lambda: self.script("return window.tvk?.streaming === true"), "the stream")
        wait_for(lambda: self.by_id("state-port").get_attribute("class") == "good",
                 "the state from the stream")

    def asked(self, since=0):
        return [entry["path"] for entry in self.script("return window.__asked")
                if entry["at"] >= since]

    def frames_drawn(self, count):
        """Waits until the page has drawn `count` more frames than it has now."""
        self.script("""
            window.__frames = 0;
            let last = window.tvk.live;
            clearInterval(window.__counting);
            window.__counting = setInterval(() => {
              if (window.tvk.live !== last) { last = window.tvk.live; window.__frames++; }
            }, 10);""")
        wait_for(lambda: self.script("return window.__frames") >= count, f"{count} frames drawn")

    def test_state_and_boards_come_over_the_stream(self):
        self.open_console(self.agent)
        # An order from elsewhere shows in the page, and the board list fills, with no request
        # but the stream's.
        self.assertEqual(request(self.agent.http_port, "POST", "/api/command", "pause")[0], 200)
        wait_for(lambda: self.by_id("state-mode").text == "пауза", "the pause shown")
        self.assertEqual(request(self.agent.http_port, "POST", "/api/command", "resume")[0], 200)
        wait_for(lambda: self.by_id("state-mode").text == "идёт программа", "the resume shown")
        wait_for(lambda: self.browser.find_elements(By.CSS_SELECTOR,
                                                    '#boards li[data-board="alpha"].online'),
                 "this board in the list, online")
        self.frames_drawn(12)  # well over a second, in which polling would have asked twice
        asked = self.asked()
        self.assertNotIn("/api/state", asked)
        self.assertNotIn("/api/boards", asked)
        self.assertEqual(asked.count("/api/frames"), 1, asked)

    def test_nothing_is_asked_while_the_page_is_out_of_sight(self):
        self.open_console(self.agent)
        console = self.browser.current_window_handle
        # Another tab in front: the console's is hidden, as a background tab is.
        self.browser.switch_to.new_window("tab")
        self.browser.get(self.agent.url + "style.css")
        other = self.browser.current_window_handle
        shown = request(self.agent.http_port, "POST", "/api/text",
                        json.dumps({"text": "HIDDEN", "for": 3}),
                        {"Content-Type": "application/json"})
        self.assertEqual(shown[0], 200)
        # Out of sight while the text comes and goes again (three seconds, in which a page
        # that polled would ask a few times even with its timers slowed).
        hidden_text = console_fixture.glyph_frame("HIDDEN", console_fixture.ARGS.font)
        self.sim.await_last(hidden_text, "the text on the board")
        wait_for(lambda: self.sim.frames()[-1] != hidden_text, "the text gone", seconds=10)
        self.browser.close()
        self.browser.switch_to.window(console)
        wait_for(lambda: self.script("return window.tvk.streaming === true"), "the stream again")
        seen = self.script("return window.__seen")
        self.assertEqual([entry["state"] for entry in seen][:2], ["hidden", "visible"], seen)
        hidden_at, visible_at = seen[0]["at"], seen[1]["at"]
        during = [entry for entry in self.script("return window.__asked")
                  if hidden_at <= entry["at"] < visible_at]
        self.assertEqual(during, [])
        self.assertEqual(self.asked(visible_at)[:1], ["/api/frames"])
        self.assertNotEqual(other, console)

    def test_the_page_says_at_once_when_the_agent_is_gone(self):
        folder = os.path.join(self.folder, "gone")
        os.mkdir(folder)
        processes = Processes()
        try:
            sim = Simulator(processes, folder)
            agent = Agent(processes, folder, "gamma", self.broker_port, sim.port)
            self.open_console(agent)
            wait_for(lambda: self.browser.find_elements(
                By.CSS_SELECTOR, '#boards li[data-board="gamma"].online'), "gamma online")
            self.assertFalse(self.by_id("stale-banner").is_displayed())
            agent.process.terminate()
            agent.process.wait(timeout=10)
            wait_for(lambda: self.by_id("stale-banner").is_displayed(), "the banner")
            self.assertNotEqual(self.by_id("state-port").get_attribute("class"), "good")
            self.assertNotIn("открыт", self.by_id("state-port").text)
            self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#boards li.online"), [])
            self.assertTrue(self.browser.find_elements(By.CSS_SELECTOR, "#boards li.unknown"))
        finally:
            processes.stop_all()


if __name__ == "__main__":
    console_fixture.main()
