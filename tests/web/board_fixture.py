"""What the board and picture editor tests share: one agent on the display simulator, the page
opened at a given screen size and pixel ratio, the lights read back from a canvas by the layout
it declares, and touches sent as a finger would (CDP Input.dispatchTouchEvent). The broker, the
browser, the processes and the reading of a canvas's lights are console_fixture's."""

import contextlib
import json

from selenium.webdriver.common.by import By

import console_fixture as fixture
from console_fixture import Agent, BrowserTest, Simulator, get_json, request, wait_for


class BoardTest(BrowserTest):
    window = (1280, 800)

    @classmethod
    def start_agents(cls):
        cls.sim = Simulator(cls.processes, cls.folder, name="board")
        cls.agent = Agent(cls.processes, cls.folder, "board", cls.broker_port, cls.sim.port)

    def setUp(self):
        self.browser.execute_cdp_cmd("Storage.clearDataForOrigin", {
            "origin": self.agent.url.rstrip("/"), "storageTypes": "local_storage"})
        self.browser.get_log("browser")

    # ---- the page ------------------------------------------------------------------------
    def css(self, selector):
        return self.browser.find_element(By.CSS_SELECTOR, selector)

    def open_console(self, query=""):
        # The page goes without asking, whatever a test left unsaved.
        self.script("window.addEventListener('beforeunload',"
                    " (event) => event.stopImmediatePropagation(), true)")
        self.browser.get(self.agent.url + query)
        wait_for(lambda: self.script("return document.readyState") == "complete" and
                 self.by_id("preview").get_attribute("data-ready") == "true", "the console")

    @contextlib.contextmanager
    def screen(self, width, height, ratio=1, phone=False):
        """The page as a screen of `width` × `height` CSS pixels at `ratio` device pixels each."""
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": phone})
        try:
            yield
        finally:
            self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def post_show(self, show):
        status, body = request(self.agent.http_port, "POST", "/api/show", json.dumps(show))
        self.assertEqual(status, 200, body)

    def saved_show(self):
        return get_json(self.agent.http_port, "/api/show")

    def console_errors(self):
        return [entry for entry in self.browser.get_log("browser") if entry["level"] == "SEVERE"
                and not self.left_unsaved(entry)]

    # ---- what a canvas shows -------------------------------------------------------------
    def canvas_layout(self, canvas_id):
        """The canvas's backing size, its CSS size, the page's pixel ratio, its pitch and lines."""
        return self.script("""
            const canvas = document.getElementById(arguments[0]);
            const box = canvas.getBoundingClientRect();
            return {width: canvas.width, height: canvas.height, cssWidth: box.width,
                    cssHeight: box.height, left: box.left, top: box.top,
                    ratio: window.devicePixelRatio, pitch: Number(canvas.dataset.pitch),
                    lines: Number(canvas.dataset.lines),
                    breaks: (canvas.dataset.breaks || '').split(',').filter(Boolean).map(Number)};""",
                           canvas_id)

    # ---- fingers -------------------------------------------------------------------------
    def touch_path(self, element_id, cells, cell_of):
        """A finger put down on the first of `cells`, moved through the others and lifted;
        `cell_of(x, y)` gives a cell's middle in CSS pixels of the page."""
        send = lambda kind, point: self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": point[0], "y": point[1]}] if point else []})
        self.by_id(element_id).location_once_scrolled_into_view
        points = [cell_of(*cell) for cell in cells]  # where they are once scrolled to
        send("touchStart", points[0])
        for point in points[1:]:
            send("touchMove", point)
        send("touchEnd", None)


def main():
    fixture.main()
