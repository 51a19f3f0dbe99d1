"""The agent's refusals in the page's language, in headless Chromium: a show the agent refuses
has its refusal written by the field in Russian and in English, from the refusal's code and
numbers; an agent whose answer carries no code has its sentence shown as it is.

Run by CTest as the fixture says (console_fixture.py).
"""

import json
import re
import sys

from selenium.webdriver.common.by import By

import console_fixture as fixture
from console_fixture import ConsoleTest, refusal_words, request, wait_for


class RefusalsTest(ConsoleTest):
    show = {"items": [{"text": "Открыто"}]}

    def test_a_refused_show_is_worded_in_the_pages_language(self):
        refused = {"items": [{"text": "B", "effect": "spin"}]}
        status, body = request(self.agent.http_port, "POST", "/api/show", json.dumps(refused))
        self.assertEqual(status, 400)
        answer = json.loads(body)
        self.assertEqual((answer.get("item"), answer.get("field")), (1, "effect"), answer)
        if "code" not in answer:
            print("\nthe agent's refusal carries no code: its sentence is what the page shows",
                  file=sys.stderr)
        for language, query in (("ru", ""), ("en", "?lang=en")):
            with self.subTest(language=language):
                self.open_console(self.agent, query)
                wait_for(lambda: self.by_id("preview").get_attribute("data-ready") == "true",
                         "the current show")
                self.script("window.tvk.editor.load(arguments[0])", refused)
                self.by_id("save-show").click()
                mark = lambda: self.browser.find_element(
                    By.CSS_SELECTOR, '#items li[data-index="0"] [data-field="effect"] .field-error').text
                expected = refusal_words(answer, language)
                wait_for(lambda: mark() == expected, f"the refusal by the effect: {expected}")
                if "code" in answer:
                    # Worded by the page: not the agent's English sentence, and in Russian in
                    # Russian.
                    self.assertNotEqual(mark(), answer["error"])
                    self.assertEqual(bool(re.search("[\u0400-\u04ff]", mark())), language == "ru")
        self.assertEqual(self.console_errors(refusals=("400",)), [])


if __name__ == "__main__":
    fixture.main()
