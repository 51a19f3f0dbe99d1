"""Every refusal code the agent lists in GET /api/limits ("refusalCodes") has the page's words
in Russian and in English, and the page knows the same codes (web/refusals.js).

Run by CTest as the fixture says (console_fixture.py).
"""

import os
import re
import shutil
import tempfile
import unittest

import console_fixture as fixture
from console_fixture import Agent, Processes, get_json, page_words, start_broker


class RefusalCodesTest(unittest.TestCase):
    def test_every_code_the_agent_lists_has_words_in_both_languages(self):
        folder = tempfile.mkdtemp(prefix="tvk-web-codes-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        processes = Processes()
        self.addCleanup(processes.stop_all)
        agent = Agent(processes, folder, "codes", start_broker(processes, folder),
                      os.path.join(folder, "no-such-port"))
        limits = get_json(agent.http_port, "/api/limits")
        self.assertIn("refusalCodes", limits, "the agent lists no refusal codes")
        codes = limits["refusalCodes"]
        self.assertIn("range", codes)
        for language in ("ru", "en"):
            words = page_words(language)
            self.assertEqual([code for code in codes if f"refusal-{code}" not in words], [], language)
        with open(os.path.join(fixture.ARGS.web, "refusals.js"), encoding="utf-8") as script:
            listed = re.search(r"RefusalCodes = \[([^\]]*)\]", script.read()).group(1)
        self.assertEqual(sorted(re.findall(r"'([\w-]+)'", listed)), sorted(codes))


if __name__ == "__main__":
    fixture.main()
