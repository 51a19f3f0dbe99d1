"""The console's message panel in headless Chromium: a quick message typed, sent and drawn as the
board draws it, with its end beside the button that removes it; pause, resume and clear; the
message added to the programme.

Run by CTest as the fixture says (console_fixture.py).
"""

import os
import time

import console_fixture as fixture
from console_fixture import ConsoleTest, get_json, glyph_frame, wait_for


class MessagePanelTest(ConsoleTest):
    """A fresh agent with no show."""


    def test_page_loads_and_shows_what_the_board_shows(self):
        self.open_console(self.agent)
        self.assertEqual(self.by_id("show-text").text, "Показать")
        wait_for(lambda: self.by_id("board-id").text == "alpha", "the state")
        wait_for(lambda: self.by_id("state-port").text == "открыт", "the port state")

        # A quick message: typed, sent for ten minutes (the page's first choice), drawn by the
        # simulator exactly as the font sets it; the programme stays as it was.
        programme = get_json(self.agent.http_port, "/api/show")
        expected = glyph_frame("Привет, 42", fixture.ARGS.font)
        self.by_id("message-text").send_keys("Привет, 42")
        self.by_id("show-text").click()
        self.sim.await_last(expected, "the message on the simulator")
        wait_for(lambda: "Отправлено" in self.by_id("quick-status").text, "the sent note")

        # The live board draws the frames the board gets: its lights equal the simulator's.
        wait_for(lambda: self.drawn_lights("live") == self.sim.frames()[-1],
                 "the live board to match the simulator")
        self.assertEqual(self.by_id("live").get_attribute("data-frame"), expected.hex())
        # The message on the board, until when, beside the button that removes it.
        state = get_json(self.agent.http_port, "/api/state")
        self.assertTrue(state["alert"])
        self.assertRegex(state["ends"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")
        # A timed message, said to be one, with its end (its date too when not today).
        end = state["ends"][11:16] if state["ends"][:10] == time.strftime("%Y-%m-%d") else None
        said = lambda: self.by_id("message-now-text").text
        ending = f"{state['ends'][11:16]}: «Привет, 42»"
        wait_for(lambda: said() == f"Сообщение на табло до {end}: «Привет, 42»" if end else
                 said().startswith("Сообщение на табло до ") and said().endswith(f", {ending}"),
                 "the message and its end")
        self.assertEqual(state["alertKind"], "message")
        self.assertTrue(self.by_id("dismiss").is_displayed())
        self.assertEqual(get_json(self.agent.http_port, "/api/show"), programme)
        shots = os.environ.get("TVK_SCREENSHOTS_DIR")
        if shots:
            self.browser.save_screenshot(os.path.join(shots, "console-message.png"))

        # Pause and resume reach the board and come back in the state.
        self.by_id("cmd-pause").click()
        wait_for(lambda: self.by_id("state-mode").text == "пауза", "the paused state")
        self.by_id("cmd-resume").click()
        wait_for(lambda: self.by_id("state-mode").text == "идёт программа", "playing again")
        self.by_id("cmd-clear").click()
        self.sim.await_last(bytes(180), "the cleared board")
        self.by_id("cmd-resume").click()
        self.sim.await_last(expected, "the message back")

        # Added to the programme as one more item, then removed from the board: the programme
        # goes on, now with the message as its item.
        self.by_id("add-to-show").click()
        wait_for(lambda: "Добавлено" in self.by_id("quick-status").text, "the added note")
        self.assertEqual(get_json(self.agent.http_port, "/api/show")["items"],
                         programme["items"] + [{"text": "Привет, 42"}])
        # The page draws the programme it now holds; the button is there to press once it has.
        wait_for(lambda: self.by_id("dismiss").is_displayed() and self.by_id("dismiss").is_enabled(),
                 "the remove button")
        self.by_id("dismiss").click()
        wait_for(lambda: not get_json(self.agent.http_port, "/api/state")["alert"],
                 "the message removed")
        wait_for(lambda: not self.by_id("message-now").is_displayed(), "the message line hidden")
        self.sim.await_last(expected, "the programme's new item")
        wait_for(lambda: "1" in self.by_id("state-item").text, "the current item")

        # The editor holds the programme with the message in it.
        wait_for(lambda: self.items() == [{"text": "Привет, 42"}], "the current show in the editor")
        self.assertEqual(self.console_errors(), [])


if __name__ == "__main__":
    fixture.main()
