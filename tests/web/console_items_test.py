"""The console's show editor for a whole board in headless Chromium: a show built item by item
plays as previewed, a refused show has the field marked that the agent names, an item with
transitions round-trips.

Run by CTest as the fixture says (console_fixture.py).
"""

import json

from selenium.webdriver.common.by import By

import console_fixture as fixture
from console_fixture import (ConsoleTest, contains_run, get_json, glyph_frame, refusal_words,
                             request, runs, wait_for)


class ShowItemsTest(ConsoleTest):
    """Each test with a fresh agent playing a quick message's text as its one item."""

    show = {"items": [{"text": "Привет, 42"}]}

    def test_a_show_built_in_the_editor_plays_as_previewed(self):
        self.open_console(self.agent)
        wait_for(lambda: len(self.items()) == 1, "the current show")
        self.item_element(0).find_element(By.CSS_SELECTOR, "button.remove").click()
        self.by_id("add-text").click()
        self.by_id("add-text").click()
        self.set_field(0, "text", "AAA")
        self.set_field(0, "seconds", "1")
        self.set_field(1, "text", "ZZ")
        self.set_field(1, "effect", "scroll")
        # A running line comes and goes by its nature: its transition fields are not offered.
        for field in ("in", "in-seconds", "out", "out-seconds"):
            shown = lambda index: self.item_element(index).find_element(
                By.CSS_SELECTOR, f'[data-field="{field}"]').is_displayed()
            self.assertTrue(shown(0), field)
            self.assertFalse(shown(1), field)
        self.set_field(1, "speed", "6")

        # A wrong value is refused by the agent and shown by its field; nothing is sent.
        self.set_field(1, "speed", "11")
        before = len(self.sim.frames())
        self.by_id("save-show").click()
        # The agent's refusal of that show, in the page's words (a refused show changes nothing).
        status, body = request(self.agent.http_port, "POST", "/api/show",
                               json.dumps({"items": self.items()}))
        self.assertEqual(status, 400)
        answer = json.loads(body)
        self.assertEqual((answer.get("item"), answer.get("field")), (2, "speed"), answer)
        self.assertIn("1 to 10", answer["error"])
        wait_for(lambda: self.field_error(1, "speed") == refusal_words(answer),
                 "the error by the speed field")
        self.assertIn("Исправьте", self.by_id("show-status").text)
        self.set_field(1, "speed", "6")
        self.assertEqual(self.field_error(1, "speed"), "")

        # Reordered by dragging the first item onto the second, then back and again by buttons.
        self.script("""
            const [first, second] = document.querySelectorAll('#items li');
            const data = new DataTransfer();
            first.dispatchEvent(new DragEvent('dragstart', {dataTransfer: data, bubbles: true}));
            second.dispatchEvent(new DragEvent('dragover', {dataTransfer: data, bubbles: true, cancelable: true}));
            second.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
            first.dispatchEvent(new DragEvent('dragend', {dataTransfer: data, bubbles: true}));""")
        self.assertEqual([item.get("text") for item in self.items()], ["ZZ", "AAA"])
        self.item_element(0).find_element(By.CSS_SELECTOR, "button.move-down").click()
        self.assertEqual([item.get("text") for item in self.items()], ["AAA", "ZZ"])
        self.item_element(1).find_element(By.CSS_SELECTOR, "button.move-up").click()
        self.assertEqual(self.items(), [
            {"text": "ZZ", "effect": "scroll", "seconds": 5, "speed": 6},
            {"text": "AAA", "effect": "static", "seconds": 1}])
        self.assertLessEqual(set(self.sim.frames()[before:]), {glyph_frame("Привет, 42", fixture.ARGS.font)})

        # The preview: the scroll's cuts, then the static text, drawn on the second board.
        preview = [bytes.fromhex(frame) for frame in self.await_preview()]
        zz, aaa = glyph_frame("ZZ", fixture.ARGS.font), glyph_frame("AAA", fixture.ARGS.font)
        self.assertEqual(runs(preview)[-1], aaa)
        self.assertIn(zz, preview)
        self.assertEqual(len(runs(preview)), (12 + 180 + 5) // 6 + 1)
        wait_for(lambda: bytes.fromhex(self.by_id("preview").get_attribute("data-frame")) in preview,
                 "the preview drawn")

        # Saved, the board plays the frames the preview showed, in the new order.
        self.by_id("save-show").click()
        wait_for(lambda: "Сохранено" in self.by_id("show-status").text, "the saved note")
        wait_for(lambda: contains_run(runs(self.sim.frames()[before:]), runs(preview)),
                 "the previewed frames on the simulator")
        self.assertEqual(self.console_errors(refusals=("400",)), [])

    def test_a_refused_show_has_the_field_marked_that_the_agent_names(self):
        # Shows with a wrong value in item 2: the agent's answer gives the item and the field
        # apart from its message, and the editor marks that field of that item with the message,
        # or the item itself where it has no control for the field. What the page knows from the
        # agent's limits it marks itself, in its own words, and sends nothing.
        cases = (  # (item 2, the field the agent names, the field marked or None for the item,
                   #  the page's own words or None when the agent's refusal is shown)
            ({"text": "B", "effect": "scroll", "speed": 11}, "speed", "speed", "Число от 1 до 10."),
            ({"text": "B", "seconds": 0}, "seconds", "seconds", "Число от 0.05 до 86400."),
            ({"text": "B", "effect": "spin"}, "effect", "effect", None),
            ({"text": "B", "days": ["someday"]}, "days", "days", None),
            ({"clock": "H" * 65}, "clock", "clock", "Не длиннее 64 знаков."),
            ({"data": "AB$D"}, "data", "data", None),
            ({"text": "B", "period": 0}, "period", None, None),
            ({"text": "B", "colour": "red"}, "colour", None, None),
        )
        marks = """
            return [...document.querySelectorAll('#items .has-error')].map((place) => {
              const item = place.closest('li.item');
              const slot = place === item ? item.querySelector('.item-error')
                                          : place.querySelector('.field-error');
              return [Number(item.dataset.index), place === item ? null : place.dataset.field,
                      slot.textContent];
            });"""
        self.open_console(self.agent)
        # The show the agent plays is in the editor (and would no more replace what is loaded).
        wait_for(lambda: self.by_id("preview").get_attribute("data-ready") == "true",
                 "the current show")
        kept = get_json(self.agent.http_port, "/api/show")
        for second, field, marked, own_words in cases:
            with self.subTest(field=field):
                show = {"items": [{"text": "A"}, second]}
                status, body = request(self.agent.http_port, "POST", "/api/show", json.dumps(show))
                self.assertEqual(status, 400)
                answer = json.loads(body)
                self.assertEqual((answer.get("item"), answer.get("field")), (2, field), answer)
                self.script("window.tvk.editor.load(arguments[0])", show)
                self.by_id("save-show").click()
                words = own_words or refusal_words(answer)
                wait_for(lambda: self.script(marks) == [[1, marked, words]] and
                         "Исправьте" in self.by_id("show-status").text, f"{field} marked")
        self.assertEqual(get_json(self.agent.http_port, "/api/show"), kept)
        self.assertEqual(self.console_errors(refusals=("400",)), [])

    def test_an_item_with_transitions_round_trips_and_plays_as_previewed(self):
        self.open_editor_keeping_the_show()
        item = {"text": "AB", "effect": "static", "seconds": 1, "in": "wipe", "in-seconds": 0.5,
                "out": "dissolve", "out-seconds": 0.25, "invert": True}

        # Loaded, the item's controls show its values: the names in Russian, the JSON names as
        # tooltips.
        self.script("window.tvk.editor.load(arguments[0])", {"items": [item]})
        controls = self.script("""
            const place = (field) => document.querySelector(
              `#items li[data-index="0"] [data-field="${field}"] input,` +
              ` #items li[data-index="0"] [data-field="${field}"] select`);
            const shown = (field) => {
              const control = place(field);
              if (control.type === 'checkbox') return control.checked;
              if (control.tagName !== 'SELECT') return control.value;
              const option = control.selectedOptions[0];
              return [control.value, option.textContent, option.title, control.title];
            };
            return Object.fromEntries(['in', 'in-seconds', 'out', 'out-seconds', 'invert']
              .map((field) => [field, shown(field)]));""")
        self.assertEqual(controls, {
            "in": ["wipe", "шторка слева", "wipe", "wipe"], "in-seconds": "0.5",
            "out": ["dissolve", "растворение", "dissolve", "dissolve"], "out-seconds": "0.25",
            "invert": True})
        self.assertEqual(self.items(), [item])

        # Built by hand through the controls, the same item.
        self.script("window.tvk.editor.load({items: []})")
        self.by_id("add-text").click()
        self.set_field(0, "text", "AB")
        self.set_field(0, "seconds", "1")
        self.set_field(0, "in", "wipe")
        self.set_field(0, "in-seconds", "0.5")
        self.set_field(0, "out", "dissolve")
        self.set_field(0, "out-seconds", "0.25")
        self.item_element(0).find_element(By.CSS_SELECTOR, '[data-field="invert"] input').click()
        self.assertEqual(self.items(), [item])

        # The preview: the inverted text wiped in over 4 frames, standing 8, going out in 2 to
        # dark.
        inverted = bytes(~column & 0xFF for column in glyph_frame("AB", fixture.ARGS.font)[:12])
        preview = [bytes.fromhex(frame) for frame in self.await_preview()]
        self.assertEqual(len(preview), 4 + 8 + 2)
        self.assertEqual(preview[:12], [(inverted[:3 * step] + bytes(180))[:180]
                                        for step in (1, 2, 3, 4)] + [(inverted + bytes(180))[:180]] * 8)
        self.assertEqual(preview[-1], bytes(180))
        wait_for(lambda: bytes.fromhex(self.by_id("preview").get_attribute("data-frame")) in preview,
                 "the preview drawn")

        # Saved, the agent keeps the item as it is and the board plays the previewed frames.
        before = len(self.sim.frames())
        self.by_id("save-show").click()
        wait_for(lambda: "Сохранено" in self.by_id("show-status").text, "the saved note")
        self.assertEqual(get_json(self.agent.http_port, "/api/show"), {"items": [item]})
        wait_for(lambda: contains_run(runs(self.sim.frames()[before:]), runs(preview[:12])),
                 "the previewed transition on the simulator")
        self.assertEqual(self.console_errors(), [])


if __name__ == "__main__":
    fixture.main()
