#!/usr/bin/env python3
"""The console's two languages in step: web/i18n.js has every word in Russian and in English,
with the same {placeholders}, and every word the page and its scripts name directly is there.

    i18n_test.py WEB_DIR
"""

import re
import sys
import unittest
from pathlib import Path

WEB = Path(__file__).resolve().parents[2] / "web"  # or the folder given on the command line

TOKEN = re.compile(r"""
    (?P<space>\s+|//[^\n]*|/\*.*?\*/)
  | (?P<string>'(?:[^'\\\n]|\\.)*'|"(?:[^"\\\n]|\\.)*"|`(?:[^`\\]|\\.)*`)
  | (?P<name>[A-Za-z_$][\w$]*)
  | (?P<punct>.)
""", re.S | re.X)


def tokens(text):
    for match in TOKEN.finditer(text):
        kind = match.lastgroup
        if kind != "space":
            yield kind, match.group()


def unquote(token):
    return token[1:-1].encode().decode("unicode_escape").encode("latin-1").decode() \
        if token[0] in "'\"`" else token


def languages(script):
    """{language: {key: text}} of the `words` object in i18n.js, read token by token, so that a
    colon or a comma inside a text is never taken for the object's own."""
    start = script.index("const words = {")
    stream = list(tokens(script[start + len("const words = "):]))
    found, language, depth = {}, None, 0
    for i, (kind, token) in enumerate(stream):
        if token == "{" and kind == "punct":
            depth += 1
            if depth == 2:
                language = unquote(stream[i - 2][1])
                found[language] = {}
        elif token == "}" and kind == "punct":
            depth -= 1
            if depth == 0:
                return found
        elif depth == 2 and kind in ("name", "string") and i + 2 < len(stream) \
                and stream[i + 1][1] == ":" and stream[i - 1][1] in ("{", ","):
            key = unquote(token)
            if key in found[language]:
                raise AssertionError(f"{language}: {key} given twice")
            found[language][key] = unquote(stream[i + 2][1])
    raise AssertionError("the words object does not end")


class WordsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.words = languages((WEB / "i18n.js").read_text(encoding="utf-8"))

    def test_reads_both_languages(self):
        self.assertEqual(sorted(self.words), ["en", "ru"])
        self.assertGreater(len(self.words["ru"]), 50)

    def test_every_key_is_in_both_languages(self):
        ru, en = self.words["ru"], self.words["en"]
        self.assertEqual(sorted(set(ru) - set(en)), [], "only in Russian")
        self.assertEqual(sorted(set(en) - set(ru)), [], "only in English")

    def test_both_languages_fill_in_the_same_values(self):
        for key, text in self.words["ru"].items():
            with self.subTest(key=key):
                self.assertTrue(text.strip(), "empty in Russian")
                english = self.words["en"].get(key, "")
                self.assertTrue(english.strip(), "empty in English")
                self.assertEqual(sorted(re.findall(r"\{\w+\}", english)),
                                 sorted(re.findall(r"\{\w+\}", text)))
                if key != "language":  # the switch names the other language in its own words
                    self.assertIsNone(re.search("[\u0400-\u04ff]", english), english)

    def test_every_word_named_directly_is_there(self):
        # data-i18n="key" and data-i18n-ATTRIBUTE="key" in the page, t('key') in the scripts.
        named = set(re.findall(r'data-i18n(?:-[\w-]+)?="([^"]+)"',
                               (WEB / "index.html").read_text(encoding="utf-8")))
        for script in sorted(WEB.rglob("*.js")):
            named |= set(re.findall(r"""\bt\(\s*['"]([\w-]+)['"]""",
                                    script.read_text(encoding="utf-8")))
        self.assertGreater(len(named), 20)
        for language, words in self.words.items():
            self.assertEqual(sorted(named - set(words)), [], f"missing in {language}")


if __name__ == "__main__":
    if len(sys.argv) > 1:
        WEB = Path(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
