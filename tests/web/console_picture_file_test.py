"""The console's picture panel in headless Chromium: a PNG or .tvk file becomes the columns of a
picture item, at the threshold chosen.

Run by CTest as the fixture says (console_fixture.py).
"""

import base64
import os

import console_fixture as fixture
from console_fixture import ConsoleTest, png, runs, wait_for


class PictureFileTest(ConsoleTest):
    """A fresh agent playing a two-item show."""

    show = {"items": [{"text": "ZZ", "effect": "scroll", "seconds": 5, "speed": 6},
                     {"text": "AAA", "effect": "static", "seconds": 1}]}

    def test_a_png_becomes_the_columns_of_a_picture_item(self):
        self.open_console(self.agent)
        wait_for(lambda: len(self.items()) == 2, "the current show")
        # Columns: white, grey 100 in rows 0-3, black, a white top row and bottom row.
        white, grey = 255, 100
        rows = [[white, grey if row < 4 else 0, 0, white if row in (0, 7) else 0]
                for row in range(8)]
        picture = os.path.join(self.folder, "tiny.png")
        with open(picture, "wb") as out:
            out.write(png(rows))
        self.by_id("picture-file").send_keys(picture)
        columns = lambda: self.by_id("picture-preview").get_attribute("data-columns")
        wait_for(lambda: columns() == "ff000081", "the picture at threshold 128")
        self.script("const slider = document.getElementById('threshold'); slider.value = 90;"
                    "slider.dispatchEvent(new Event('input'));")
        wait_for(lambda: columns() == "fff00081", "the picture at threshold 90")
        self.by_id("add-picture").click()
        self.assertEqual(self.items()[-1]["data"], base64.b64encode(bytes.fromhex("fff00081")).decode())
        preview = [bytes.fromhex(frame) for frame in self.await_preview()]
        self.assertEqual(runs(preview)[-1], (bytes.fromhex("fff00081") + bytes(180))[:180])

        # A .tvk file goes in as its bytes.
        tvk = os.path.join(self.folder, "three.tvk")
        with open(tvk, "wb") as out:
            out.write(bytes([1, 2, 3]))
        self.by_id("picture-file").send_keys(tvk)
        wait_for(lambda: columns() == "010203", "the .tvk picture")

        # At the threshold is lit: columns of grey 127, 128, 254 and white, top to bottom.
        boundary = os.path.join(self.folder, "boundary.png")
        with open(boundary, "wb") as out:
            out.write(png([[127, 128, 254, 255]] * 8))
        self.by_id("picture-file").send_keys(boundary)
        wait_for(lambda: len(columns()) == 8, "the boundary picture")
        for threshold, expected in ((128, "00ffffff"), (127, "ffffffff"), (255, "000000ff"),
                                    (254, "0000ffff"), (1, "ffffffff")):
            with self.subTest(threshold=threshold):
                # The slider's input event converts the picture there and then.
                self.script("const slider = document.getElementById('threshold');"
                            "slider.value = arguments[0]; slider.dispatchEvent(new Event('input'));",
                            threshold)
                self.assertEqual(columns(), expected)
        self.assertEqual(self.console_errors(), [])


if __name__ == "__main__":
    fixture.main()
