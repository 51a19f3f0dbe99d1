"""The console's board list and token panel in headless Chromium: both agents listed, a locked
agent's token asked for and kept, and only consoles as agents give them linked.

Run by CTest as the fixture says (console_fixture.py).
"""

import json
import shutil
import subprocess

from selenium.webdriver.common.by import By

import console_fixture as fixture
from console_fixture import ConsoleTest, TOKEN, WAIT_SECONDS, free_port, get_json, wait_for


class BoardsTest(ConsoleTest):
    """A fresh agent and a locked one beside it on the same broker."""

    with_locked = True

    def test_boards_and_tokens(self):
        # The board list holds both agents, the other one with a link to its console.
        self.open_console(self.agent)
        link = wait_for(lambda: self.browser.find_elements(
            By.CSS_SELECTOR, '#boards li[data-board="beta"] a'), "beta in the board list")
        self.assertEqual(link[0].get_attribute("href"), self.locked.url)
        self.browser.find_element(By.CSS_SELECTOR, '#boards li[data-board="alpha"]')

        # The locked agent: the page still loads, asks for the token, refuses a wrong one.
        self.open_console(self.locked, "?lang=en")
        panel = self.by_id("token-panel")
        wait_for(panel.is_displayed, "the token panel")
        self.assertIn("takes orders only with a token", self.by_id("token-message").text)
        self.assertEqual(self.by_id("show-text").text, "Show")
        self.by_id("token-input").send_keys("wrong")
        self.by_id("token-save").click()
        wait_for(lambda: "Wrong token" in self.by_id("token-message").text and panel.is_displayed(),
                 "the wrong token refused")
        self.by_id("token-input").send_keys(TOKEN)
        self.by_id("token-save").click()
        wait_for(lambda: self.by_id("board-id").text == "beta", "the state with the token")
        self.assertFalse(panel.is_displayed())
        wait_for(lambda: self.script("return window.tvk.streaming"), "the frame stream with the token")
        self.assertNotIn(self.by_id("state-port").text, ("", "—", "open"))
        # Kept for the next visit.
        self.open_console(self.locked)
        wait_for(lambda: self.by_id("board-id").text == "beta", "the state with the kept token")
        self.assertFalse(self.by_id("token-panel").is_displayed())
        # Wrong-token refusals are logged by the browser as failed loads; nothing else is.
        self.assertEqual(self.console_errors(refusals=("401",)), [])

    def test_the_board_list_links_only_to_consoles_as_agents_give_them(self):
        # Any broker client may write a board's state; only an agent's console address, as an
        # agent publishes it, becomes a link, and the link says where it leads.
        publish = shutil.which("mosquitto_pub")
        if not publish:
            self.skipTest("no mosquitto_pub (Debian's mosquitto-clients) to publish states with")
        good = free_port()
        consoles = {  # board: (its state's console, the link's text or None for no link)
            "x-script": ("javascript:alert(1)", None),
            "x-phish": ("http://evil.example/phish?x", None),
            "x-user": ("http://user:pw@10.0.0.1:8080/", None),
            "x-fragment": ("http://10.0.0.1:8080/#top", None),
            "x-data": ("data:text/html,<script>alert(1)</script>", None),
            "x-odd-ip": ("http://0x7f.1:8080/", None),
            "x-number": (8080, None),
            "x-good": (f"http://127.0.0.1:{good}/", f"127.0.0.1:{good}"),
            "x-name": ("https://shop-board.local:8443/", "shop-board.local:8443"),
            "x-ipv6": ("http://[::1]:8080/", "[::1]:8080"),
        }

        def put(board, payload):
            subprocess.run([publish, "-h", "127.0.0.1", "-p", str(self.broker_port), "-q", "1",
                            "-r", "-t", f"tarvik/{board}/state", *payload], check=True,
                           timeout=WAIT_SECONDS)
        for board, (console, _) in consoles.items():
            put(board, ["-m", json.dumps({"online": True, "board": board, "item": 0,
                                          "console": console})])
            self.addCleanup(put, board, ["-n"])  # the retained state taken away again
        wait_for(lambda: set(consoles) <= {board["id"] for board in
                                           get_json(self.agent.http_port, "/api/boards")},
                 "the states in the agent's board list")

        self.open_console(self.agent)
        listed = lambda board: self.browser.find_elements(
            By.CSS_SELECTOR, f'#boards li[data-board="{board}"]')
        wait_for(lambda: all(listed(board) for board in consoles), "the boards listed")
        for board, (console, text) in consoles.items():
            with self.subTest(console=console):
                links = listed(board)[0].find_elements(By.TAG_NAME, "a")
                self.assertEqual([(link.text, link.get_attribute("href")) for link in links],
                                 [] if text is None else [(text, console)])
        self.assertEqual(self.console_errors(), [])


if __name__ == "__main__":
    fixture.main()
