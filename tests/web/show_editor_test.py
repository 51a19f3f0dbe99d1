"""The console's show editor in headless Chromium: nothing the owner typed is lost (the draft
through the message panel, a reload, a failed save and a show saved elsewhere), the warning before
leaving, what the page refuses before sending, and a value's text in the preview. Each test has a
fresh agent of its own, on the display simulator, with a Mosquitto broker of the test's own.

Run by CTest with the programs' paths:
  show_editor_test.py --tvkd PATH --tvksim PATH --mosquitto PATH --web DIR --font FILE
With TVK_SCREENSHOTS_DIR set, the editor with a draft is saved there at 1280×800 and 390×844 in
both languages.
"""

import json
import os
import shutil
import subprocess

from selenium.webdriver.common.by import By

import console_fixture
from console_fixture import Agent, BrowserTest, Simulator, get_json, request, wait_for

WAIT_SECONDS = 20
SENT = "Отправлено."


def lights(frame_hex):
    """How many lights a frame (hex) lights."""
    return bin(int(frame_hex, 16)).count("1")


class ShowEditorTest(BrowserTest):
    window = (1280, 800)

    def setUp(self):
        # A fresh agent on a port of its own: its page's storage is new too.
        board = self.id().rsplit(".", 1)[-1][5:][:40]
        sim = Simulator(self.processes, self.folder, name=board)
        self.agent = Agent(self.processes, self.folder, board, self.broker_port, sim.port)

    def tearDown(self):
        self.leave_without_asking()
        self.browser.set_window_size(1280, 800)
        self.browser.get("about:blank")
        self.agent.process.terminate()
        self.agent.process.wait(timeout=10)

    # ---- helpers -----------------------------------------------------------------------
    def by_id(self, name):
        return self.browser.find_element(By.ID, name)

    def script(self, code, *arguments):
        return self.browser.execute_script(code, *arguments)

    def open_console(self, query=""):
        self.leave_without_asking()
        self.browser.get(self.agent.url + query)
        self.await_ready()

    def await_ready(self):
        wait_for(lambda: self.script("return document.readyState") == "complete" and
                 self.by_id("preview").get_attribute("data-ready") == "true", "the editor")

    def leave_without_asking(self):
        """The page goes without asking, whatever is unsaved, as after an owner's "Leave"."""
        self.script("window.addEventListener('beforeunload',"
                    " (event) => event.stopImmediatePropagation(), true)")

    def reload(self):
        self.leave_without_asking()
        self.browser.refresh()
        self.await_ready()

    def editor_show(self):
        return self.script("return window.tvk.editor.toJSON()")

    def saved_show(self):
        return get_json(self.agent.http_port, "/api/show")

    def post_show(self, show):
        status, body = request(self.agent.http_port, "POST", "/api/show", json.dumps(show))
        self.assertEqual(status, 200, body)

    def unsaved(self):
        return self.by_id("show-unsaved").is_displayed()

    def add_text_item(self, text):
        self.by_id("add-text").click()
        field = self.browser.find_elements(By.CSS_SELECTOR, '#items [data-field="text"] input')[-1]
        field.send_keys(text)

    def quick_message(self, text, button):
        self.by_id("message-text").clear()
        self.by_id("message-text").send_keys(text)
        self.by_id(button).click()

    def note(self, name):
        return self.by_id(name).text

    def leaving_is_held(self):
        """Whether the page holds a reload back for the owner to confirm (its beforeunload)."""
        event = "const e = new Event('beforeunload', {cancelable: true});" \
                "window.dispatchEvent(e); return e.defaultPrevented;"
        return self.script(event)

    # ---- the tests ---------------------------------------------------------------------
    def test_a_draft_survives_the_message_panel_a_reload_and_a_failed_save(self):
        self.post_show({"items": [{"text": "Открыто"}]})
        self.open_console()
        self.assertFalse(self.unsaved())
        self.add_text_item("Черновик")
        wait_for(self.unsaved, "the unsaved marker")
        draft = {"items": [{"text": "Открыто"},
                           {"text": "Черновик", "effect": "static", "seconds": 5}]}
        self.assertEqual(self.editor_show(), draft)

        # A message shown for a while leaves the draft as it is.
        self.quick_message("Обед", "show-text")
        wait_for(lambda: self.note("quick-status") == SENT, "the message sent")
        wait_for(lambda: get_json(self.agent.http_port, "/api/state").get("text") == "Обед",
                 "the message on the board")
        self.await_ready()
        self.assertEqual(self.editor_show(), draft)
        self.assertTrue(self.unsaved())

        # A message added to the programme joins the draft; with edits waiting, nothing is sent.
        self.quick_message("Скидки {10%}", "add-to-show")
        added = {"items": [*draft["items"], {"text": "Скидки {{10%}}"}]}
        wait_for(lambda: self.editor_show() == added, "the message in the draft")
        self.assertIn("черновик", self.note("quick-status"))
        self.assertEqual(self.saved_show(), {"items": [{"text": "Открыто"}]})

        # A reload brings the draft back, marked unsaved.
        self.reload()
        self.assertEqual(self.editor_show(), added)
        self.assertTrue(self.unsaved())
        self.assertIn("восстановлены", self.note("show-status"))

        # A save the agent refuses keeps the draft, through a reload too.
        self.script("window.tvk.editor.add({text: 'B', effect: 'spin'})")
        refused = self.editor_show()
        self.by_id("save-show").click()
        wait_for(lambda: "Исправьте" in self.note("show-status"), "the refusal")
        self.reload()
        self.assertEqual(self.editor_show(), refused)

        # Saved at last: the marker goes, and so does the kept draft.
        self.browser.find_element(By.CSS_SELECTOR, '#items li[data-index="3"] button.remove').click()
        self.by_id("save-show").click()
        wait_for(lambda: self.saved_show() == added, "the show saved")
        wait_for(lambda: not self.unsaved(), "the marker gone")
        self.assertEqual(self.script("return localStorage.length"), 0)
        self.reload()
        self.assertEqual(self.editor_show(), added)
        self.assertFalse(self.unsaved())

    def test_with_no_edits_waiting_a_message_added_to_the_programme_is_saved(self):
        self.post_show({"items": [{"text": "Открыто"}]})
        self.open_console()
        self.quick_message("Новинка", "add-to-show")
        show = {"items": [{"text": "Открыто"}, {"text": "Новинка"}]}
        wait_for(lambda: self.saved_show() == show, "the message in the programme")
        self.assertEqual(self.editor_show(), show)
        self.assertFalse(self.unsaved())

    def test_a_show_saved_elsewhere_meanwhile_is_said_and_the_draft_kept_or_dropped(self):
        self.post_show({"items": [{"text": "Открыто"}]})
        self.open_console()
        self.add_text_item("Моё")
        wait_for(self.unsaved, "the unsaved marker")
        mine = self.editor_show()
        elsewhere = {"items": [{"text": "Из tvkctl"}]}
        self.post_show(elsewhere)

        # Back on the page later: the draft is shown, and the question asked.
        self.reload()
        self.assertTrue(self.by_id("draft-conflict").is_displayed())
        self.assertEqual(self.editor_show(), mine)
        self.by_id("draft-keep").click()
        self.assertFalse(self.by_id("draft-conflict").is_displayed())
        self.reload()
        self.assertFalse(self.by_id("draft-conflict").is_displayed(), "kept: asked once")
        self.assertEqual(self.editor_show(), mine)

        # Saved elsewhere once more, and this time the draft is dropped.
        self.post_show(elsewhere := {"items": [{"text": "Снова"}]})
        self.reload()
        self.by_id("draft-drop").click()
        wait_for(lambda: self.editor_show() == elsewhere, "the saved show in the editor")
        self.assertFalse(self.unsaved())
        self.assertEqual(self.script("return localStorage.length"), 0)

    def test_leaving_with_unsaved_edits_asks_first(self):
        self.open_console()
        self.assertFalse(self.leaving_is_held(), "nothing to lose")
        self.add_text_item("Не уходи")
        wait_for(self.unsaved, "the unsaved marker")
        self.assertTrue(self.leaving_is_held())
        # A reload the owner agrees to loses nothing either: the draft comes back.
        self.reload()
        self.assertEqual(self.editor_show()["items"][-1]["text"], "Не уходи")
        self.assertTrue(self.leaving_is_held())
        # Saved, the page goes without asking.
        self.add_text_item("")  # and an empty text is refused before it is sent
        self.by_id("save-show").click()
        wait_for(lambda: "Введите текст" in self.browser.find_element(
            By.CSS_SELECTOR, '#items li[data-index="1"] [data-field="text"] .field-error').text,
            "the empty text marked")
        self.assertEqual(self.saved_show(), {"items": []}, "nothing sent")
        self.browser.find_element(By.CSS_SELECTOR, '#items li[data-index="1"] button.remove').click()
        self.by_id("save-show").click()
        wait_for(lambda: not self.unsaved(), "the show saved")
        self.assertFalse(self.leaving_is_held())

    def test_an_empty_text_in_a_zone_is_refused_before_sending(self):
        show = {"zones": [{"columns": [0, 89], "items": [{"text": "Слева"}]},
                          {"columns": [90, 179], "items": [{"text": "Справа"}]}]}
        self.post_show(show)
        self.open_console("?lang=en")
        field = self.browser.find_element(
            By.CSS_SELECTOR, '#zones li.zone[data-zone="2"] li[data-index="0"] [data-field="text"] input')
        field.clear()
        field.send_keys("   ")
        self.by_id("save-show").click()
        error = self.browser.find_element(
            By.CSS_SELECTOR, '#zones li.zone[data-zone="2"] li[data-index="0"] [data-field="text"] .field-error')
        wait_for(lambda: error.text == "Type a text or remove the item.", "the empty text marked")
        self.assertIn("Correct the marked fields", self.note("show-status"))
        self.assertEqual(self.saved_show(), show)

    def test_a_value_the_agent_has_shows_in_the_preview_before_saving(self):
        publish = shutil.which("mosquitto_pub")
        if not publish:
            self.skipTest("no mosquitto_pub (Debian's mosquitto-clients) to publish a value with")
        topic = f"tvk-test/{self.agent.http_port}/usd"
        subprocess.run([publish, "-h", "127.0.0.1", "-p", str(self.broker_port), "-t", topic, "-r", "-m", "91.5"],
                       check=True)
        self.addCleanup(subprocess.run, [publish, "-h", "127.0.0.1", "-p", str(self.broker_port), "-t", topic, "-r",
                                         "-n"])
        preview_text = ("return window.tvk.preview.show === JSON.stringify(window.tvk.editor.toJSON())"
                        " && window.tvk.preview.frames.length > 0 && window.tvk.preview.frames[0]")
        lit = lambda: wait_for(lambda: self.script(preview_text), "the preview")

        # A new value, of a topic the board's show does not take: the agent listens to it for the
        # draft, and the preview shows what the broker holds there before the show is saved.
        self.open_console()
        self.script("window.tvk.editor.load(arguments[0]); window.tvk.editor.changed()",
                    {"items": [{"text": "{usd}"}], "values": {"usd": {"mqtt": topic, "missing": "-"}}})
        rate = console_fixture.glyph_frame("91.5", console_fixture.ARGS.font).hex()
        wait_for(lambda: self.script(preview_text) == rate, "the value in the preview before saving")
        self.assertEqual(self.saved_show(), {"items": []})
        dash = console_fixture.glyph_frame("-", console_fixture.ARGS.font).hex()

        # Saved, the agent reads it for the board; a new value on the broker then shows in the
        # preview without another edit.
        self.by_id("save-show").click()
        wait_for(lambda: get_json(self.agent.http_port, "/api/state").get("values", {})
                 .get("usd", {}).get("text") == "91.5", "the agent to read the value")
        subprocess.run([publish, "-h", "127.0.0.1", "-p", str(self.broker_port), "-t", topic, "-r", "-m", "92.5"],
                       check=True)
        newer = console_fixture.glyph_frame("92.5", console_fixture.ARGS.font).hex()
        wait_for(lambda: self.script(preview_text) == newer, "the preview with the new value")
        self.assertGreater(lights(newer), lights(dash))
        rate = newer

        # A draft that uses the value anew, unsaved, shows it at once: the same lights placed
        # at the right.
        self.script("window.tvk.editor.load(arguments[0]); window.tvk.editor.changed()",
                    {"items": [{"text": "{usd}", "align": "right"}],
                     "values": {"usd": {"mqtt": topic, "missing": "-"}}})
        wait_for(lambda: self.script(preview_text) and lights(self.script(preview_text)) ==
                 lights(rate) and self.script(preview_text) != rate, "the value, placed anew")

        # Renamed in the draft, from the same source: the agent's text still shows.
        self.script("window.tvk.editor.load(arguments[0]); window.tvk.editor.changed()",
                    {"items": [{"text": "{rate}"}], "values": {"rate": {"mqtt": topic, "missing": "-"}}})
        self.assertEqual(lit(), rate)

    def test_screenshots_of_the_editor_with_a_draft(self):
        folder = os.environ.get("TVK_SCREENSHOTS_DIR")
        if not folder:
            self.skipTest("TVK_SCREENSHOTS_DIR is not set")
        os.makedirs(folder, exist_ok=True)
        self.post_show({"items": [{"text": "Открыто"}]})
        for query, language in (("", "ru"), ("?lang=en", "en")):
            for width, height, layout in ((1280, 800, "desktop"), (390, 844, "phone")):
                self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 1,
                    "mobile": layout == "phone"})
                self.addCleanup(self.browser.execute_cdp_cmd,
                                "Emulation.clearDeviceMetricsOverride", {})
                self.open_console(query)
                self.add_text_item("")
                self.by_id("save-show").click()
                wait_for(self.unsaved, "the unsaved marker")
                self.by_id("editor-title").location_once_scrolled_into_view
                self.browser.save_screenshot(
                    os.path.join(folder, f"editor-draft-{layout}-{language}.png"))
                self.browser.find_element(
                    By.CSS_SELECTOR, '#items li[data-index="1"] button.remove').click()
                wait_for(lambda: not self.unsaved(), "the draft gone")


if __name__ == "__main__":
    console_fixture.main()
