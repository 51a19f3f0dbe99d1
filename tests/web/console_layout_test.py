"""The console's layouts in headless Chromium: the desktop and a 390 × 844 phone, the board's
lights big enough, item heads whole and the file and time inputs named.

Run by CTest as the fixture says (console_fixture.py).
"""

import base64
import os

from selenium.webdriver.common.by import By

import console_fixture as fixture
from console_fixture import ConsoleTest, wait_for
from i18n_test import languages


class LayoutTest(ConsoleTest):
    """A fresh agent playing a two-item show."""

    show = {"items": [{"text": "ZZ", "effect": "scroll", "seconds": 5, "speed": 6},
                     {"text": "AAA", "effect": "static", "seconds": 1}]}

    def test_layouts(self):
        shots = os.environ.get("TVK_SCREENSHOTS_DIR")
        self.open_console(self.agent)
        wait_for(lambda: self.by_id("live").get_attribute("data-frame"), "frames")
        self.await_preview()
        if shots:
            self.browser.set_window_size(1280, 1000)
            self.browser.save_screenshot(os.path.join(shots, "console-desktop.png"))
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.open_console(self.agent)
            wait_for(lambda: self.by_id("live").get_attribute("data-frame"), "frames")
            self.await_preview()
            sizes = self.script("""
                const box = (id) => document.getElementById(id).getBoundingClientRect();
                return {scroll: document.documentElement.scrollWidth,
                        view: document.documentElement.clientWidth,
                        board: box('live'), message: box('message-text'), show: box('show-text')};""")
            self.assertEqual(sizes["view"], 390)
            self.assertLessEqual(sizes["scroll"], 390)
            for name in ("board", "message", "show"):
                self.assertGreaterEqual(sizes[name]["left"], 0, name)
                self.assertLessEqual(sizes[name]["right"], 390, name)
                self.assertGreater(sizes[name]["width"], 0, name)
            self.assertGreater(sizes["board"]["width"], 300)
            self.assertLess(sizes["board"]["top"], 844)
            wait_for(lambda: self.drawn_lights("live") == bytes.fromhex(
                self.by_id("live").get_attribute("data-frame")), "the phone board drawn")
            if shots:
                self.browser.save_screenshot(os.path.join(shots, "console-phone.png"))
        finally:
            self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.assertEqual(self.console_errors(), [])

    def test_a_phone_shows_big_lights_whole_item_heads_and_named_inputs(self):
        # On a 390 × 844 phone, in either language: the board's lights are 3 CSS pixels at least
        # (the board in two lines), each item's head keeps its buttons on one line, and every file
        # and time input is named in the page's language.
        with open(os.path.join(fixture.ARGS.web, "i18n.js"), encoding="utf-8") as script:
            words = languages(script.read())
        show = {"items": [{"text": "A", "from": "08:00", "to": "20:00", "days": ["mon"]},
                          {"data": base64.b64encode(bytes(range(1, 40))).decode()},
                          {"clock": "HH:MM:SS"}]}
        shots = os.environ.get("TVK_SCREENSHOTS_DIR")
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        try:
            for language, query in (("ru", ""), ("en", "?lang=en")):
                with self.subTest(language=language):
                    self.open_console(self.agent, query)
                    wait_for(lambda: self.by_id("live").get_attribute("data-frame"), "frames")
                    wait_for(lambda: self.by_id("preview").get_attribute("data-ready") == "true",
                             "the current show")
                    self.script("window.tvk.editor.load(arguments[0])", show)
                    wait_for(lambda: len(self.browser.find_elements(By.CSS_SELECTOR, "#items li"))
                             == 3, "the show's items")
                    self.check_phone_page(words[language])
                    if shots and language == "en":
                        self.browser.find_element(By.ID, "editor-title").location_once_scrolled_into_view
                        self.browser.save_screenshot(os.path.join(shots, "console-phone-show.png"))
        finally:
            self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.assertEqual(self.console_errors(), [])

    def check_phone_page(self, words):
        for board in ("live", "preview"):
            light = wait_for(lambda: self.script("""
                const canvas = document.getElementById(arguments[0]);
                const lines = Number(canvas.dataset.lines || 0);
                return lines && canvas.getBoundingClientRect().width / Math.ceil(180 / lines);""",
                board), f"the {board} board drawn")
            self.assertGreaterEqual(light, 3, board)

        heads = self.script("""
            return [...document.querySelectorAll('#items .item-head')].map((head) => ({
              box: head.getBoundingClientRect(), scroll: head.scrollWidth, width: head.clientWidth,
              buttons: [...head.querySelectorAll('button')].map((b) => b.getBoundingClientRect())}));""")
        self.assertEqual(len(heads), 3)
        for head in heads:
            self.assertEqual(len(head["buttons"]), 3)
            self.assertEqual({round(button["top"]) for button in head["buttons"]},
                             {round(head["buttons"][0]["top"])}, "a button wrapped")
            self.assertLessEqual(head["scroll"], head["width"])
            for button in head["buttons"]:
                self.assertLessEqual(button["right"], head["box"]["right"] + 0.5)

        names = {"#picture-file": words["pictureFile"],
                 '#items [data-field="data"] input[type="file"]': words["replacePicture"],
                 '#items [data-field="from"] input[type="time"]': words["from"],
                 '#items [data-field="to"] input[type="time"]': words["to"]}
        inputs = self.browser.find_elements(By.CSS_SELECTOR, 'input[type="file"], input[type="time"]')
        self.assertEqual(len(inputs), 2 + 2 * 3)
        # An item's inputs are named with the item they are of.
        for selector, name in names.items():
            for element in self.browser.find_elements(By.CSS_SELECTOR, selector):
                index = self.script("return arguments[0].closest('li.item')?.dataset.index ?? null", element)
                place = "" if index is None else words["item"].replace("{n}", str(int(index) + 1)) + ": "
                self.assertEqual(element.accessible_name, place + name, selector)
        self.assertEqual(sum(len(self.browser.find_elements(By.CSS_SELECTOR, selector))
                             for selector in names), len(inputs), "an input left out")
        # What a file input shows is ours, in the page's language: the browser's own button,
        # in the browser's language, is covered.
        shown = self.script("""
            return [...document.querySelectorAll('input[type="file"]')].map((input) => ({
              text: input.closest('.file-button').innerText.trim(),
              opacity: getComputedStyle(input).opacity}));""")
        self.assertEqual(sorted(shown, key=lambda button: button["text"]), sorted(
            [{"text": words["chooseFile"], "opacity": "0"},
             {"text": words["replacePicture"], "opacity": "0"}], key=lambda button: button["text"]))


if __name__ == "__main__":
    fixture.main()
