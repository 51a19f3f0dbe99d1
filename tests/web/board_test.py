"""The console's boards in headless Chromium: every light in whole device pixels at a pixel
ratio of 1 and 2 (the canvas's own pixels are the screen's), as large as the page allows on the
desktop; on a phone the board in two lines broken after a word, and the zones' bands following
the two lines. With TVK_SCREENSHOTS_DIR set, the page is saved there at 1280×800 and 390×844 in
both languages, with the picture editor.

Run by CTest with the programs' paths:
  board_test.py --tvkd PATH --tvksim PATH --mosquitto PATH --web DIR --font FILE
"""

import base64
import os

from selenium.webdriver.common.by import By

import board_fixture
import console_fixture as fixture
from board_fixture import BoardTest
from console_fixture import glyph_frame, wait_for

ZONED = {"zones": [{"columns": [0, 39], "items": [{"text": "AB"}]},
                   {"columns": [40, 179], "items": [{"text": "Open till eight"}]}]}


class BoardLayoutTest(BoardTest):
    def await_frame(self, canvas_id, frame):
        wait_for(lambda: self.by_id(canvas_id).get_attribute("data-frame") == frame.hex(),
                 f"the frame on #{canvas_id}")

    def check_whole_pixels(self, canvas_id):
        """The canvas's backing store is its CSS size × the pixel ratio exactly, a whole number
        of device pixels a light; what it shows is the frame it says."""
        layout = self.canvas_layout(canvas_id)
        self.assertEqual(layout["width"], round(layout["cssWidth"] * layout["ratio"]), layout)
        self.assertEqual(layout["height"], round(layout["cssHeight"] * layout["ratio"]), layout)
        across = max(b - a for a, b in zip([0, *layout["breaks"]], [*layout["breaks"], 180]))
        self.assertEqual(layout["width"], layout["pitch"] * across, layout)
        self.assertEqual(layout["height"], layout["pitch"] * (9 * layout["lines"] - 1), layout)
        # The canvas starts on a device pixel, so its pixels are the screen's.
        for edge in ("left", "top"):
            at = layout[edge] * layout["ratio"]
            self.assertAlmostEqual(at, round(at), places=2, msg=layout)
        self.assertEqual(self.drawn_lights(canvas_id),
                         bytes.fromhex(self.by_id(canvas_id).get_attribute("data-frame")))
        return layout

    def test_lights_take_whole_device_pixels_at_ratio_1_and_2(self):
        text = "Tarvik"
        self.post_show({"items": [{"text": text, "seconds": 60}]})
        frame = glyph_frame(text, fixture.ARGS.font)
        for ratio in (1, 2):
            with self.subTest(ratio=ratio), self.screen(1280, 800, ratio=ratio):
                self.open_console()
                self.await_frame("live", frame)
                live = self.check_whole_pixels("live")
                self.assertEqual(live["lines"], 1)
                # The board across the page: its lights 6 CSS pixels apart, not the 3 of a column.
                self.assertGreaterEqual(live["pitch"], 6 * ratio)
                self.assertGreater(live["cssWidth"], 1000)
                self.check_whole_pixels("preview")
                # The picture editor's lights too.
                canvas = self.script("""const c = document.getElementById('picture-canvas');
                    return [c.width, c.getBoundingClientRect().width * devicePixelRatio];""")
                self.assertEqual(canvas[0], round(canvas[1]))
        self.assertEqual(self.console_errors(), [])

    def test_a_phone_breaks_the_board_after_a_word(self):
        # Word gaps of 6 dark columns (the space), letters with 1 or 2 between.
        text = "Open today till eight"
        self.post_show({"items": [{"text": text, "seconds": 60}]})
        frame = glyph_frame(text, fixture.ARGS.font)
        with self.screen(390, 844, ratio=2, phone=True):
            self.open_console()
            self.await_frame("live", frame)
            layout = self.check_whole_pixels("live")
            self.assertEqual(layout["lines"], 2)
            (start,) = layout["breaks"]
            # "Open today till " | "eight": the second line starts at a word, not inside the
            # narrow letters of "till" (4 dark columns within an "i").
            self.assertEqual(start, len("Open today till ") * 6)
            self.assertEqual(frame[start - 6:start], bytes(6))
            self.assertNotEqual(frame[start], 0)
            self.assertGreaterEqual(layout["cssWidth"] / max(start, 180 - start), 3)
        self.assertEqual(self.console_errors(), [])

    def bands(self):
        """The bands over the preview: (zone, line, first column, columns, top row) each, read
        from where they stand over the canvas and in its lights."""
        return self.script("""
            const canvas = document.getElementById('preview');
            const board = canvas.getBoundingClientRect();
            const pitch = Number(canvas.dataset.pitch) / devicePixelRatio;
            const starts = [0, ...(canvas.dataset.breaks || '').split(',').filter(Boolean).map(Number)];
            return [...document.querySelectorAll('#zone-bands .zone-band')].map((band) => {
              const box = band.getBoundingClientRect();
              const line = Math.round((box.top - board.top) / (9 * pitch));
              return [band.textContent, line, starts[line] + Math.round((box.left - board.left) / pitch),
                      Math.round(box.width / pitch), Math.round(box.height / pitch)];
            });""")

    def test_the_bands_follow_the_two_lines_on_a_phone(self):
        self.post_show(ZONED)
        with self.screen(390, 844, ratio=2, phone=True):
            self.open_console()
            wait_for(lambda: self.canvas_layout("preview")["lines"] == 2, "two lines")
            self.check_whole_pixels("preview")
            (start,) = self.canvas_layout("preview")["breaks"]
            # Zone 2 (columns 40-179) is cut at the break: its first piece on the first line,
            # the rest on the second, each 8 lights high; zone 1 whole on the first.
            wait_for(lambda: self.bands() == [["1", 0, 0, 40, 8], ["2", 0, 40, start - 40, 8],
                                              ["2", 1, start, 180 - start, 8]],
                     f"the bands over two lines broken at {start}")
            self.assertTrue(72 <= start <= 108, start)

            # A zone's edge near the middle is where the board breaks, though the lights
            # would break in the dark at the middle: no band is cut.
            self.script("window.tvk.editor.load(arguments[0]); window.tvk.editor.changed()",
                        {"zones": [{"columns": [0, 99], "items": [{"text": "AB"}]},
                                   {"columns": [100, 179],
                                    "items": [{"text": "CD", "align": "right"}]}]})
            font = fixture.ARGS.font
            frame = glyph_frame("AB", font)[:12] + bytes(156) + glyph_frame("CD", font)[:12]
            self.await_frame("preview", frame)
            self.assertEqual(self.bands(), [["1", 0, 0, 100, 8], ["2", 1, 100, 80, 8]])
            self.assertEqual(self.canvas_layout("preview")["breaks"], [100])
        self.assertEqual(self.console_errors(), [])

    def test_screenshots(self):
        folder = os.environ.get("TVK_SCREENSHOTS_DIR")
        if not folder:
            self.skipTest("TVK_SCREENSHOTS_DIR is not set")
        os.makedirs(folder, exist_ok=True)
        self.post_show(ZONED)
        picture = base64.b64encode(glyph_frame("Tarvik", fixture.ARGS.font)[:36]).decode()
        for query, language in (("", "ru"), ("?lang=en", "en")):
            for width, height, layout in ((1280, 800, "desktop"), (390, 844, "phone")):
                with self.screen(width, height, ratio=1, phone=layout == "phone"):
                    self.open_console(query)
                    wait_for(lambda: self.by_id("live").get_attribute("data-frame"), "frames")
                    self.browser.save_screenshot(
                        os.path.join(folder, f"console-board-{layout}-{language}.png"))
                    self.by_id("preview").location_once_scrolled_into_view
                    self.browser.save_screenshot(
                        os.path.join(folder, f"console-bands-{layout}-{language}.png"))
                    self.script("window.tvk.editor.load(arguments[0])",
                                {"items": [{"data": picture}]})
                    self.css('#items li[data-index="0"] button.draw-picture').click()
                    wait_for(lambda: len(self.by_id("picture-canvas").get_attribute(
                        "data-columns")) == 72, "the picture in the editor")
                    self.by_id("picture-title").location_once_scrolled_into_view
                    self.browser.save_screenshot(
                        os.path.join(folder, f"console-picture-{layout}-{language}.png"))


if __name__ == "__main__":
    board_fixture.main()
