"""The console's show editor in zones and its values in headless Chromium: zones built, sent and
drawn over the preview; values round-trip and show what the agent has; both fit a phone.

Run by CTest as the fixture says (console_fixture.py).
"""

import json
import os
import shutil
import subprocess
import sys

from selenium.webdriver.common.by import By

import console_fixture as fixture
from console_fixture import (ConsoleTest, WAIT_SECONDS, get_json, glyph_frame, refusal_words,
                             request, wait_for)


class ZonesAndValuesTest(ConsoleTest):
    """Each test with a fresh agent."""

    show = {"items": [{"text": "Привет, 42"}]}

    def test_a_show_in_zones_is_built_sent_and_drawn_over_the_preview(self):
        self.open_editor_keeping_the_show()
        editor = lambda: self.script("return window.tvk.editor.toJSON()")
        layout = lambda value: self.browser.find_element(
            By.CSS_SELECTOR, f'#show-layout input[value="{value}"]')

        # Whole board to zones and back: the items go to the first zone and come back.
        self.script("window.tvk.editor.load(arguments[0])", {"items": [{"text": "AB"}]})
        self.assertTrue(layout("items").is_selected())
        self.assertEqual(self.zone_bands(), [])
        layout("zones").click()
        self.assertEqual(editor(), {"zones": [{"columns": [0, 179], "items": [{"text": "AB"}]}]})
        self.assertFalse(self.by_id("items").is_displayed())
        self.assertFalse(self.by_id("add-text").is_displayed())
        self.assertEqual(self.item_element(0, zone=1).find_element(
            By.CSS_SELECTOR, '[data-field="text"] input').get_attribute("value"), "AB")
        layout("items").click()
        self.assertEqual(editor(), {"items": [{"text": "AB"}]})
        self.assertFalse(self.by_id("zones").is_displayed())
        layout("zones").click()

        # A second zone takes the right half of the first; the columns typed, an item added in
        # each zone by its own buttons.
        self.by_id("add-zone").click()
        self.assertEqual([zone["columns"] for zone in editor()["zones"]], [[0, 89], [90, 179]])
        self.set_zone_columns(1, last=39)
        self.set_zone_columns(2, first=40)
        self.zone_element(2).find_element(By.CSS_SELECTOR, "button.add-text").click()
        self.set_field(0, "text", "CD", zone=2)
        self.set_field(0, "seconds", "1", zone=2)
        self.set_field(0, "seconds", "1", zone=1)
        show = {"zones": [
            {"columns": [0, 39], "items": [{"text": "AB", "seconds": 1}]},
            {"columns": [40, 179], "items": [{"text": "CD", "effect": "static", "seconds": 1}]}]}
        self.assertEqual(editor(), show)
        self.assertEqual(self.zone_element(2).find_element(By.CSS_SELECTOR, ".zone-width").text,
                         "ширина 140")

        # The zones are drawn over the preview, each over its columns with its number.
        wait_for(lambda: self.zone_bands() == [["1", 0, 40, True], ["2", 40, 140, True]],
                 "the zone bands over the preview")
        # The preview plays each zone in its own columns.
        both = glyph_frame("AB", fixture.ARGS.font)[:40] + glyph_frame("CD", fixture.ARGS.font)[:140]
        preview = [bytes.fromhex(frame) for frame in self.await_preview()]
        self.assertIn(both, preview)

        # Sent, the agent gives the zones back and the board shows both.
        self.by_id("save-show").click()
        wait_for(lambda: "Сохранено" in self.by_id("show-status").text, "the saved note")
        self.assertEqual(get_json(self.agent.http_port, "/api/show"), show)
        self.sim.await_last(both, "both zones on the board")

        # Overlapping zones: the agent names the second zone's columns, and the editor marks
        # them with its message, in the preview and when saving; nothing is sent.
        overlapping = {"zones": [show["zones"][0], {**show["zones"][1], "columns": [30, 179]}]}
        status, body = request(self.agent.http_port, "POST", "/api/show", json.dumps(overlapping))
        self.assertEqual(status, 400)
        answer = json.loads(body)
        self.assertEqual((answer.get("zone"), answer.get("field")), (2, "columns"), answer)
        columns_error = lambda zone: self.zone_element(zone).find_element(
            By.CSS_SELECTOR, '[data-field="columns"] .field-error').text
        self.set_zone_columns(2, first=30)
        self.assertEqual(editor(), overlapping)
        wait_for(lambda: columns_error(2) == refusal_words(answer), "the preview's refusal by the columns")
        self.assertIn("has-error", self.zone_element(2).find_element(
            By.CSS_SELECTOR, '[data-field="columns"]').get_attribute("class").split())
        self.assertEqual(columns_error(1), "")
        self.by_id("save-show").click()
        wait_for(lambda: "Исправьте" in self.by_id("show-status").text and
                 columns_error(2) == refusal_words(answer), "the refusal by the columns when saving")
        self.assertEqual(get_json(self.agent.http_port, "/api/show"), show)
        # Overlapping bands are drawn as they are; the columns put right, the mark goes.
        self.assertEqual(self.zone_bands(), [["1", 0, 40, True], ["2", 30, 150, True]])
        self.set_zone_columns(2, first=40)
        self.assertEqual(columns_error(2), "")
        self.await_preview()

        # A refused item of a zone is marked in that zone's item.
        self.set_field(0, "speed", "11", zone=2)
        status, body = request(self.agent.http_port, "POST", "/api/show", json.dumps(editor()))
        answer = json.loads(body)
        self.assertEqual((status, answer.get("zone"), answer.get("item"), answer.get("field")),
                         (400, 2, 1, "speed"), answer)
        self.by_id("save-show").click()
        item_error = lambda zone: self.item_element(0, zone).find_element(
            By.CSS_SELECTOR, '[data-field="speed"] .field-error').text
        wait_for(lambda: item_error(2) == refusal_words(answer), "the refusal by zone 2's speed")
        self.assertEqual(item_error(1), "")

        # Zones are added up to sixteen, each in the widest room left, and removed down to one.
        self.script("window.tvk.editor.load(arguments[0])", show)
        for _ in range(14):
            self.by_id("add-zone").click()
        zones = editor()["zones"]
        self.assertEqual(len(zones), 16)
        self.assertFalse(self.by_id("add-zone").is_enabled())
        taken = [column for zone in zones for column in range(zone["columns"][0], zone["columns"][1] + 1)]
        self.assertEqual(taken, list(range(180)))  # in order, every column once
        self.assertEqual(len(self.zone_bands()), 16)
        for _ in range(15):
            self.zone_element(1).find_element(By.CSS_SELECTOR, ".zone-head button.remove").click()
        self.assertEqual(len(editor()["zones"]), 1)
        self.assertFalse(self.zone_element(1).find_element(
            By.CSS_SELECTOR, ".zone-head button.remove").is_enabled())
        self.assertEqual(self.console_errors(refusals=("400",)), [])

    def test_values_round_trip_and_show_what_the_agent_has(self):
        self.open_editor_keeping_the_show()
        topic = "tvk-test/shop/rates"
        self.script("window.tvk.editor.load(arguments[0])",
                    {"items": [{"text": "Курс {usd}", "seconds": 1}]})
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#values tr"), [])

        # A row added and filled in, field by field.
        self.by_id("add-value").click()
        row = lambda index: self.browser.find_element(By.CSS_SELECTOR, f'#values tr[data-index="{index}"]')
        cell = lambda index, field: row(index).find_element(By.CSS_SELECTOR, f'[data-field="{field}"] input')
        self.assertEqual(cell(0, "name").get_attribute("value"), "v1")
        typed = {"name": "usd", "mqtt": topic, "pointer": "/rates/usd", "format": "%.2f",
                 "stale": "600", "missing": "нет"}
        for field, value in typed.items():
            cell(0, field).clear()
            cell(0, field).send_keys(value)
        value = {"mqtt": topic, "pointer": "/rates/usd", "format": "%.2f", "stale": 600,
                 "missing": "нет"}
        show = {"items": [{"text": "Курс {usd}", "seconds": 1}], "values": {"usd": value}}
        self.assertEqual(self.script("return window.tvk.editor.toJSON()"), show)

        # A second row with the same name is marked, and the show keeps the first.
        self.by_id("add-value").click()
        cell(1, "name").clear()
        cell(1, "name").send_keys("usd")
        self.assertTrue(row(1).find_element(By.CSS_SELECTOR, '[data-field="name"] .field-error').text)
        self.assertEqual(self.script("return window.tvk.editor.toJSON()"), show)
        row(1).find_element(By.CSS_SELECTOR, "button.remove").click()

        # A value the agent refuses is marked by the field its message names, in the preview and
        # when saving.
        value_error = lambda field: row(0).find_element(
            By.CSS_SELECTOR, f'[data-field="{field}"] .field-error').text
        cell(0, "format").clear()
        cell(0, "format").send_keys("%q")
        status, body = request(self.agent.http_port, "POST", "/api/show", json.dumps(
            self.script("return window.tvk.editor.toJSON()")))
        answer = json.loads(body)
        self.assertEqual((status, answer.get("field")), (400, "values"), answer)
        wait_for(lambda: value_error("format") == refusal_words(answer), "the refusal by the format")
        self.by_id("save-show").click()
        wait_for(lambda: "Исправьте" in self.by_id("show-status").text and
                 value_error("format") == refusal_words(answer), "the refusal by the format when saving")
        self.assertEqual(value_error("name"), "")
        cell(0, "format").clear()
        cell(0, "format").send_keys("%.2f")
        self.assertEqual(value_error("format"), "")

        # Saved, the agent gives the value back, and the page opened again shows it in the table.
        self.by_id("save-show").click()
        wait_for(lambda: "Сохранено" in self.by_id("show-status").text, "the saved note")
        self.assertEqual(get_json(self.agent.http_port, "/api/show"), show)
        self.open_console(self.agent)
        wait_for(lambda: self.browser.find_elements(By.CSS_SELECTOR, "#values tr"), "the value row")
        self.assertEqual({field: cell(0, field).get_attribute("value") for field in typed}, typed)
        self.assertEqual(self.script("return window.tvk.editor.toJSON()"), show)

        # Next to it, the value as the agent has it: nothing came yet, so the missing text.
        now = lambda: row(0).find_element(By.CSS_SELECTOR, ".value-now").text.split("\n")
        wait_for(lambda: now() == ["нет", "ещё не приходило"], "the missing value")
        publish = shutil.which("mosquitto_pub")
        if not publish:
            reason = "no mosquitto_pub (Debian's mosquitto-clients) to publish a value with"
            print(f"\nthe value as it comes: skipped: {reason}", file=sys.stderr)
            self.skipTest(reason)
        put = lambda *payload: subprocess.run(
            [publish, "-h", "127.0.0.1", "-p", str(self.broker_port), "-q", "1", "-r", "-t", topic,
             *payload], check=True, timeout=WAIT_SECONDS)
        self.addCleanup(put, "-n")
        put("-m", json.dumps({"rates": {"usd": 91.5}}))
        wait_for(lambda: now()[0] == "91.50" and now()[1].endswith("с назад"), "the value that came")
        self.sim.await_last(glyph_frame("Курс 91.50", fixture.ARGS.font), "the value on the board")

        shots = os.environ.get("TVK_SCREENSHOTS_DIR")
        if shots:
            # The editor with two zones, one of them using the value.
            zoned = {"zones": [{"columns": [0, 39], "items": [{"clock": "HH:MM", "align": "center",
                                                                "seconds": 30}]},
                               {"columns": [40, 179], "items": [{"text": "Курс {usd}",
                                                                 "effect": "scroll"}]}],
                     "values": {"usd": value}}
            self.assertEqual(request(self.agent.http_port, "POST", "/api/show", json.dumps(zoned))[0], 200)
            self.browser.set_window_size(1280, 2000)
            try:
                self.open_console(self.agent)
                wait_for(lambda: self.script("return window.tvk.editor.zoned"), "the zones")
                wait_for(lambda: now()[0] == "91.50", "the value")
                self.await_preview()
                # Taken while the running line stands whole in its zone.
                drawn = lambda: bytes.fromhex(self.by_id("preview").get_attribute("data-frame"))
                wait_for(lambda: any(drawn()[:40]) and not any(drawn()[40:70]) and
                         any(drawn()[70:150]) and not any(drawn()[150:]),
                         "the clock, and the running line in the middle of its zone", seconds=60)
                self.browser.find_element(By.CSS_SELECTOR, '[data-panel="show"]').screenshot(
                    os.path.join(shots, "console-zones.png"))
            finally:
                self.browser.set_window_size(1280, 1000)
        self.assertEqual(self.console_errors(refusals=("400",)), [])

    def test_zones_and_values_fit_a_phone(self):
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.open_console(self.agent)
            wait_for(lambda: self.by_id("preview").get_attribute("data-ready") == "true",
                     "the current show")
            self.script("window.tvk.editor.load(arguments[0])", {
                "zones": [{"columns": [0, 39], "items": [{"clock": "HH:MM"}]},
                          {"columns": [40, 179], "items": [{"text": "Курс {usd}"}]}],
                "values": {"usd": {"mqtt": "shop/rates/usd", "pointer": "/rates/usd",
                                   "format": "%.2f", "stale": 600, "missing": "—"}}})
            # Nothing sticks out of the page, and each value's field is as wide as it needs.
            sizes = self.script("""
                const view = document.documentElement.clientWidth;
                const out = [...document.querySelectorAll('[data-panel="show"] *')]
                  .filter((node) => node.getBoundingClientRect().right > view + 0.5)
                  .map((node) => node.tagName + '.' + node.className);
                const inputs = [...document.querySelectorAll('#values input')]
                  .map((input) => Math.round(input.getBoundingClientRect().width));
                return {scroll: document.documentElement.scrollWidth, view, out, inputs};""")
            self.assertEqual(sizes["view"], 390)
            self.assertLessEqual(sizes["scroll"], 390)
            self.assertEqual(sizes["out"], [])
            self.assertEqual(len(sizes["inputs"]), 6)
            for width in sizes["inputs"]:
                self.assertGreaterEqual(width, 100)
            # The board in two lines: zone 2 goes on from the first line to the second.
            start = int(self.by_id("preview").get_attribute("data-breaks"))
            self.assertEqual(self.zone_bands(), [["1", 0, 40, True], ["2", 40, start - 40, True],
                                                 ["2", start, 180 - start, True]])
        finally:
            self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.assertEqual(self.console_errors(refusals=("400",)), [])


if __name__ == "__main__":
    fixture.main()
