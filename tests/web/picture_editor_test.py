"""The console's picture editor in headless Chromium: a picture drawn with the mouse (pen,
rectangle, text in the agent's font), undone, redone, put back into its item and saved, the
board then showing it; drawn by touch on a phone; a file that cannot be read not taken; and the
agent's font as GET /api/font answers it.

Run by CTest with the programs' paths:
  picture_editor_test.py --tvkd PATH --tvksim PATH --mosquitto PATH --web DIR --font FILE
"""

import base64
import http.client
import json
import os

from selenium.webdriver.common.keys import Keys

import board_fixture
import console_fixture as fixture
from board_fixture import BoardTest
from console_fixture import glyph_frame, wait_for


def b64(columns):
    return base64.b64encode(bytes(columns)).decode()


class PictureEditorTest(BoardTest):
    # ---- helpers -----------------------------------------------------------------------
    def picture(self):
        return bytes.fromhex(self.by_id("picture-canvas").get_attribute("data-columns"))

    def cell_of(self, x, y):
        """The middle of light (x, y) of the picture being drawn, in the page's CSS pixels."""
        box = self.script("return document.getElementById('picture-canvas').getBoundingClientRect()"
                          ".toJSON()")
        columns = len(self.picture())
        return (box["left"] + (x + 0.5) * box["width"] / columns,
                box["top"] + (y + 0.5) * box["height"] / 8)

    def drag(self, *cells):
        """The mouse pressed on the first cell, moved through the others and let go there."""
        self.by_id("picture-canvas").location_once_scrolled_into_view
        points = [self.cell_of(*cell) for cell in cells]
        mouse = lambda kind, point, buttons: self.browser.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": kind, "x": point[0], "y": point[1], "button": "left", "buttons": buttons,
            "clickCount": 1})
        mouse("mousePressed", points[0], 1)
        for point in points[1:]:
            mouse("mouseMoved", point, 1)
        mouse("mouseReleased", points[-1], 0)

    def tool(self, name):
        self.css(f'input[name="picture-tool"][value="{name}"]').click()

    def new_picture(self, width):
        field = self.by_id("picture-width")
        field.clear()
        field.send_keys(str(width))
        self.by_id("picture-new").click()
        wait_for(lambda: self.picture() == bytes(width), "a new blank picture")

    def status(self):
        return self.by_id("picture-status").text

    # ---- the tests ---------------------------------------------------------------------
    def test_a_picture_drawn_undone_redone_put_back_and_saved(self):
        self.post_show({"items": [{"data": b64([1, 1, 1, 1]), "seconds": 60}]})
        self.open_console()
        self.css('#items li[data-index="0"] button.draw-picture').click()
        wait_for(lambda: self.picture() == bytes([1, 1, 1, 1]), "the item's picture in the editor")
        self.assertIn("1", self.by_id("picture-put").text)

        # A stroke of the pen across the top row, a rectangle, each one edit.
        self.drag((0, 0), (1, 0), (3, 0))
        self.assertEqual(self.picture(), bytes([0x81] * 4))
        self.tool("rect")
        self.drag((1, 2), (2, 6), (3, 4))  # the corner where the pointer is let go
        after_rect = bytes([0x81, 0xb9, 0xa9, 0xb9])
        self.assertEqual(self.picture(), after_rect)
        self.by_id("picture-undo").click()
        self.assertEqual(self.picture(), bytes([0x81] * 4))
        self.by_id("picture-undo").click()
        self.assertEqual(self.picture(), bytes([1, 1, 1, 1]))
        self.assertFalse(self.by_id("picture-undo").is_enabled())
        self.by_id("picture-redo").click()
        self.by_id("picture-redo").click()
        self.assertEqual(self.picture(), after_rect)
        self.assertFalse(self.by_id("picture-redo").is_enabled())

        # Text at the right in the agent's font, then the eraser through the middle row.
        self.by_id("stamp-text").send_keys("Я")
        self.by_id("stamp-append").click()
        glyph = glyph_frame("Я", fixture.ARGS.font)[:6]
        wait_for(lambda: len(self.picture()) == 10, "the text added")
        self.assertEqual(self.picture(), after_rect + glyph)
        self.tool("eraser")
        self.drag((0, 7), (9, 7))
        drawn = bytes(column & 0xFE for column in after_rect + glyph)
        self.assertEqual(self.picture(), drawn)

        # Back in the item, saved: the show keeps it inline and the board plays it.
        self.by_id("picture-put").click()
        self.assertIn("1", self.status())
        self.by_id("save-show").click()
        wait_for(lambda: self.saved_show() == {"items": [{"data": b64(drawn), "seconds": 60}]},
                 "the picture saved in the show")
        frame = (drawn + bytes(180))[:180]
        self.sim.await_last(frame, "the picture on the board")
        wait_for(lambda: self.drawn_lights("live") == frame, "the picture on the page's board")
        self.assertEqual(self.console_errors(), [])

    def test_a_finger_draws_on_a_phone(self):
        with self.screen(390, 844, ratio=2, phone=True):
            self.open_console()
            self.new_picture(12)
            self.touch_path("picture-canvas", [(0, 7), (5, 2), (11, 7)], self.cell_of)
            drawn = self.picture()
            # A V from the bottom left up to row 2 and down again, every light of it lit.
            self.assertEqual(drawn[0], 0x01)
            self.assertEqual(drawn[5] & 0x20, 0x20)
            self.assertEqual(drawn[11], 0x01)
            self.assertTrue(all(drawn), "a light in every column: the path has no gaps")
            self.assertEqual(sum(bin(column).count("1") for column in drawn), 12)
            self.by_id("picture-undo").click()
            self.assertEqual(self.picture(), bytes(12), "the touch was one edit")
            # The page did not scroll or zoom under the finger.
            self.assertEqual(self.script("return getComputedStyle(arguments[0]).touchAction",
                                         self.by_id("picture-canvas")), "none")
        self.assertEqual(self.console_errors(), [])

    def test_the_keys_draw_too(self):
        self.open_console()
        self.new_picture(4)
        canvas = self.by_id("picture-canvas")
        self.script("arguments[0].focus()", canvas)
        canvas.send_keys(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_DOWN, Keys.SPACE)
        self.assertEqual(self.picture(), bytes([0, 0, 0x40, 0]))
        canvas.send_keys(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ENTER)
        self.assertEqual(self.picture(), bytes([0, 0, 0x40, 0x40]), "the frame stays on the picture")
        canvas.send_keys(Keys.SPACE)
        self.assertEqual(self.picture(), bytes([0, 0, 0x40, 0]), "Space again puts it out")
        self.assertIn("4", canvas.accessible_name)

    def test_a_long_picture_fits_a_phone(self):
        with self.screen(390, 844, ratio=2, phone=True):
            self.open_console()
            self.script("window.tvk.editor.load(arguments[0])",
                        {"items": [{"data": b64([0x81] * 1000), "effect": "scroll"}]})
            self.css('#items li[data-index="0"] button.draw-picture').click()
            wait_for(lambda: len(self.picture()) == 1000, "the long picture in the editor")
            # Every board and strip within the page, its lights as high as they are wide.
            strips = self.script("""
                return [...document.querySelectorAll('canvas.board')].map((canvas) => {
                  const box = canvas.getBoundingClientRect();
                  return {id: canvas.id, right: box.right,
                          stretch: (box.width / box.height) / (canvas.width / canvas.height)};
                });""")
            self.assertEqual(len(strips), 4)
            for strip in strips:
                self.assertLessEqual(strip["right"], 390, strip)
                self.assertAlmostEqual(strip["stretch"], 1, delta=0.05, msg=strip)
            # The editor's own lights stay big: the picture scrolls in its box.
            self.assertGreater(self.script(
                "return document.getElementById('picture-canvas').getBoundingClientRect().width"), 10000)
        self.assertEqual(self.console_errors(), [])

    def test_a_file_that_cannot_be_read_is_not_taken(self):
        self.open_console()
        self.new_picture(3)
        self.drag((0, 0), (2, 0))
        before = self.picture()
        # [file name, bytes, why it is not taken]
        for name, content, why in (("broken.png", b"not a png at all", "прочитать"),
                                   ("empty.tvk", b"", "пуст")):
            with self.subTest(file=name):
                path = os.path.join(self.folder, name)
                with open(path, "wb") as out:
                    out.write(content)
                self.by_id("picture-file").send_keys(path)
                wait_for(lambda: name in self.status(), "the note on the file")
                self.assertIn("не взят", self.status())
                self.assertIn(why, self.status())
                self.assertIn("осталась прежней", self.status())
                self.assertEqual(self.picture(), before, "the picture as it was")
                self.assertTrue(self.by_id("add-picture").is_enabled())

        # The same in an item: its picture stays, the note by it says the file was not taken.
        self.script("window.tvk.editor.load(arguments[0])", {"items": [{"data": b64([7, 7])}]})
        replace = self.css('#items li[data-index="0"] [data-field="data"] input[type="file"]')
        replace.send_keys(os.path.join(self.folder, "broken.png"))
        note = lambda: self.css('#items li[data-index="0"] [data-field="data"] .field-error').text
        wait_for(lambda: "broken.png" in note(), "the item's note on the file")
        self.assertIn("осталась прежней", note())
        self.assertEqual(self.script("return window.tvk.editor.toJSON()"),
                         {"items": [{"data": b64([7, 7])}]})
        self.assertEqual(self.console_errors(), [])

    def test_the_agents_font_is_given_with_a_tag_to_ask_again_by(self):
        connection = http.client.HTTPConnection("127.0.0.1", self.agent.http_port, timeout=10)
        try:
            connection.request("GET", "/api/font")
            answer = connection.getresponse()
            body = json.loads(answer.read())
            tag = answer.getheader("ETag")
            self.assertEqual(answer.status, 200)
            self.assertEqual(answer.getheader("Cache-Control"), "no-cache")
            connection.request("GET", "/api/font", headers={"If-None-Match": tag})
            again = connection.getresponse()
            again.read()
            self.assertEqual(again.status, 304)
            connection.request("GET", "/api/font", headers={"If-None-Match": '"other"'})
            other = connection.getresponse()
            other.read()
            self.assertEqual(other.status, 200)
        finally:
            connection.close()
        self.assertTrue(tag and tag.startswith('"'), tag)
        # Every character of the glyph table's code page from the space on, as its six columns;
        # none beyond it.
        glyphs = body["glyphs"]
        for character in "A z0ЯёЖ№€?":
            self.assertEqual(bytes.fromhex(glyphs[character]),
                             glyph_frame(character, fixture.ARGS.font)[:6], character)
        self.assertNotIn("☃", glyphs)
        self.assertEqual(len(glyphs), 0x100 - 0x20)


if __name__ == "__main__":
    board_fixture.main()
