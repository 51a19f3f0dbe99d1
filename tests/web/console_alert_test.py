"""The console's alert form and what the page says of the board in headless Chromium: the
priority (with what each does), how long it shows, how long it may wait and where, checked by the
agent's limits before anything is sent; "Срочно" interrupting a timed message; messages, alerts
and boards named as what they are.

Run by CTest as the fixture says (console_fixture.py).
"""

import json

from selenium.webdriver.common.by import By

import console_fixture as fixture
from console_fixture import ConsoleTest, get_json, page_words, wait_for

# Set up before the page's own scripts run: the bodies of the orders the page sends.
RECORDER = """
window.__sent = [];
const fetchOfThePage = window.fetch;
window.fetch = function (resource, options) {
  const path = new URL(String(resource), location.href).pathname;
  if (options?.method === 'POST') window.__sent.push({ path, body: options.body });
  return fetchOfThePage.call(this, resource, options);
};
"""


def shown(number):
    """A number as the page's script writes it: a whole one without a point."""
    return str(int(number)) if float(number).is_integer() else str(number)


class AlertFormTest(ConsoleTest):
    """Each test with a fresh agent, a locked one beside it (whose port is missing)."""

    with_locked = True
    show = {"items": [{"text": "Открыто"}]}

    def setUp(self):
        super().setUp()
        recorder = self.browser.execute_cdp_cmd(
            "Page.addScriptToEvaluateOnNewDocument", {"source": RECORDER})
        self.addCleanup(self.browser.execute_cdp_cmd, "Page.removeScriptToEvaluateOnNewDocument",
                        {"identifier": recorder["identifier"]})

    def sent(self, path):
        return [json.loads(order["body"]) for order in self.script("return window.__sent")
                if order["path"] == path]

    def type_message(self, text):
        self.by_id("message-text").clear()
        self.by_id("message-text").send_keys(text)

    def set_number(self, name, value):
        self.by_id(name).clear()
        self.by_id(name).send_keys(value)

    def priority(self, value):
        return self.browser.find_element(By.CSS_SELECTOR, f'input[name="alert-priority"][value="{value}"]')

    def test_the_form_refuses_out_of_the_agents_limits_and_sends_priority_lifetime_and_zone(self):
        limits = get_json(self.agent.http_port, "/api/limits")
        self.open_console(self.agent)
        wait_for(lambda: float(self.by_id("alert-seconds").get_attribute("max"))
                 == limits["seconds"]["max"], "the limits in the form")
        self.type_message("Пожар")
        words = page_words("ru")
        # Each priority says what it does, beside its choice; "Срочно" is 3, chosen first.
        self.assertTrue(self.priority(3).is_selected())
        for value in (1, 2, 3):
            label = self.priority(value).find_element(By.XPATH, "..")
            self.assertEqual(label.text, words[f"priority{value}"])
        self.assertIn("прерывает", words["priority3"])

        # Out of the agent's limits: refused in the form, by the field, and nothing sent.
        refused = ((("alert-seconds", "0"),), (("alert-seconds", "99999"),),
                   (("alert-seconds", "10"), ("alert-lifetime", "0")),
                   (("alert-seconds", "10"), ("alert-lifetime", shown(limits["messageSeconds"]["max"] + 1))))
        for typed in refused:
            with self.subTest(typed=typed):
                for name, value in typed:
                    self.set_number(name, value)
                self.by_id("send-alert").click()
                name = typed[-1][0]
                bounds = limits["seconds"] if name == "alert-seconds" else limits["messageSeconds"]
                key = "alertSecondsRange" if name == "alert-seconds" else "alertLifetimeRange"
                expected = words[key].replace("{min}", shown(bounds["min"])).replace("{max}", shown(bounds["max"]))
                wait_for(lambda: self.by_id("quick-status").text == expected, "the form's refusal")
                self.assertEqual(self.by_id(name).get_attribute("aria-invalid"), "true")
                self.assertEqual(self.script("return document.activeElement.id"), name)
                self.assertEqual(self.sent("/api/alert"), [])

        # Within them: sent with the priority, the time, the lifetime; the board says so.
        self.set_number("alert-seconds", "600")
        self.set_number("alert-lifetime", "30")
        self.priority(2).click()
        self.by_id("send-alert").click()
        wait_for(lambda: self.sent("/api/alert"), "the alert sent")
        self.assertEqual(self.sent("/api/alert")[-1], {
            "text": "Пожар", "effect": "blink", "align": "center", "seconds": 600, "priority": 2,
            "lifetime": 30})
        self.assertEqual(self.by_id("alert-seconds").get_attribute("aria-invalid"), "false")
        wait_for(lambda: get_json(self.agent.http_port, "/api/state").get("alertPriority") == 2,
                 "the alert on the board")
        wait_for(lambda: self.by_id("message-now-text").text.startswith("Оповещение (обычное) на табло до "),
                 "the alert said to be one")

        # With zones in the show, the zones to choose from; the zone goes with the alert.
        self.assertFalse(self.by_id("alert-zone").is_displayed())
        zoned = {"zones": [{"columns": [0, 89], "items": [{"text": "A"}]},
                           {"columns": [90, 179], "items": [{"text": "B"}]}]}
        self.play_show(self.agent, zoned)
        self.open_console(self.agent)
        wait_for(lambda: self.by_id("alert-zone").is_displayed(), "the zone choice")
        self.assertEqual([option.text for option in self.by_id("alert-zone").find_elements(By.TAG_NAME, "option")],
                         ["всё табло", "зона 1", "зона 2"])
        self.script("const zone = document.getElementById('alert-zone'); zone.value = '2';")
        self.type_message("Касса 2")
        self.by_id("send-alert").click()
        wait_for(lambda: self.sent("/api/alert"), "the zone's alert sent")
        self.assertEqual(self.sent("/api/alert")[-1]["zone"], 2)
        self.assertEqual(self.console_errors(), [])

    def test_urgent_interrupts_a_timed_message_and_each_is_named_as_what_it_is(self):
        self.open_console(self.agent)
        wait_for(lambda: self.by_id("state-port").text == "открыт", "the state")
        self.type_message("Обед")
        self.by_id("show-text").click()
        state = lambda: get_json(self.agent.http_port, "/api/state")
        wait_for(lambda: state().get("alertKind") == "message", "the timed message")
        wait_for(lambda: self.by_id("state-item").text == "сообщение на время", "the message named")

        # Urgent (3) interrupts it at once; the page names it an alert.
        self.type_message("Пожар")
        self.set_number("alert-seconds", "600")
        self.by_id("send-alert").click()
        wait_for(lambda: state().get("text") == "Пожар" and state().get("alertPriority") == 3,
                 "the alert over the message")
        wait_for(lambda: self.by_id("state-item").text == "оповещение", "the alert named")
        wait_for(lambda: self.by_id("message-now-text").text.startswith("Оповещение (срочное) на табло до "),
                 "the alert said to be one")
        # Removed, the message goes on.
        self.by_id("dismiss").click()
        wait_for(lambda: state().get("text") == "Обед", "the message back")
        # Focus stays by the message line, not dropped to the page.
        self.assertNotEqual(self.script("return document.activeElement.tagName"), "BODY")

        # "Until I remove it" gives the message no end in the page, though the agent has one.
        # The message removed, its line goes and the focus goes to the message's text. The page
        # shows the message again (and Remove ready) before it is pressed, as the owner sees it.
        wait_for(lambda: "Обед" in self.by_id("message-now-text").text
                 and self.by_id("dismiss").is_enabled(), "the message said again")
        self.by_id("dismiss").click()
        wait_for(lambda: not state().get("alert"), "the board back to its show")
        wait_for(lambda: not self.by_id("message-now").is_displayed(), "the message line gone")
        self.assertEqual(self.script("return document.activeElement.id"), "message-text")
        self.type_message("Закрыто")
        self.script("document.getElementById('message-for').value = 'cleared'")
        self.by_id("show-text").click()
        wait_for(lambda: self.by_id("message-now-text").text
                 == "Сообщение на табло, пока не уберёте: «Закрыто»", "no end for until removed")
        self.assertTrue(state()["ends"])
        self.assertEqual(self.console_errors(), [])

    def test_a_board_online_with_its_port_not_open_is_said_so(self):
        for query, words in (("", "на связи, но порт: "), ("?lang=en", "online, but its port: ")):
            with self.subTest(query=query):
                self.open_console(self.agent, query)
                entry = lambda board: self.browser.find_elements(
                    By.CSS_SELECTOR, f'#boards li[data-board="{board}"] span')
                wait_for(lambda: entry("beta") and entry("beta")[0].text.startswith(words),
                         "the locked board's port trouble")
                self.assertNotIn(words, entry("alpha")[0].text)
        self.assertEqual(self.console_errors(), [])


if __name__ == "__main__":
    fixture.main()
