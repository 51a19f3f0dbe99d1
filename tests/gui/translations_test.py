#!/usr/bin/env python3
"""The windows' translations (translations/*.ts) are whole and in step with the source.

    translations_test.py LUPDATE SOURCE_ROOT

Every text has a finished translation with the same placeholders (%1, %n) and the same spaces at
its ends as the Russian text, and no Russian letter; and lupdate, run over the windows' sources
into a copy, finds no text the file lacks and none it has that the source no longer has.
"""

import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
import xml.etree.ElementTree as ET

LUPDATE = Path(sys.argv[1]) if len(sys.argv) > 1 else Path("lupdate")
ROOT = Path(sys.argv[2]) if len(sys.argv) > 2 else Path(__file__).resolve().parents[2]
# The folders whose windows and terminals speak to the user: those whose CMakeLists.txt lists
# them for translation.
WINDOW_FOLDERS = sorted(cmake.parent.name for cmake in ROOT.glob("*/CMakeLists.txt")
                        if "tvk_translate_folder()" in cmake.read_text(encoding="utf-8"))
PLACEHOLDER = re.compile(r"%(?:n|L?\d+)")
CYRILLIC = re.compile("[\u0400-\u04ff]")


def messages(ts_path):
    """(context, source) -> (translation element, message element) for each text of a .ts."""
    found = {}
    for context in ET.parse(ts_path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            found[(name, message.findtext("source"))] = (message.find("translation"), message)
    return found


def translated_forms(translation):
    forms = translation.findall("numerusform")
    return [form.text or "" for form in forms] if forms else [translation.text or ""]


class TranslationsTest(unittest.TestCase):
    def setUp(self):
        self.files = sorted((ROOT / "translations").glob("*.ts"))
        self.assertTrue(self.files, "no translation in %s" % (ROOT / "translations"))

    def test_every_text_is_translated_alike(self):
        for ts in self.files:
            for (context, source), (translation, message) in messages(ts).items():
                where = "%s: %s: %r" % (ts.name, context, source)
                with self.subTest(where=where):
                    self.assertIsNone(translation.get("type"), "left %s" % translation.get("type"))
                    numerus = message.get("numerus") == "yes"
                    for form in translated_forms(translation):
                        self.assertTrue(form.strip(), "empty translation")
                        self.assertIsNone(CYRILLIC.search(form), "Russian left in %r" % form)
                        wanted = set(PLACEHOLDER.findall(source))
                        if numerus:
                            # A plural form may leave out the count ("one column"); no more.
                            self.assertLessEqual(set(PLACEHOLDER.findall(form)), wanted, form)
                        else:
                            self.assertEqual(set(PLACEHOLDER.findall(form)), wanted, form)
                        self.assertEqual(form[: len(form) - len(form.lstrip())],
                                         source[: len(source) - len(source.lstrip())], form)
                        self.assertEqual(form[len(form.rstrip()):], source[len(source.rstrip()):],
                                         form)

    def test_files_hold_the_texts_of_the_source(self):
        if not shutil.which(str(LUPDATE)) and not LUPDATE.exists():
            self.skipTest("lupdate not found: %s" % LUPDATE)
        for ts in self.files:
            with self.subTest(file=ts.name), tempfile.TemporaryDirectory() as folder:
                copy = Path(folder) / ts.name
                shutil.copy(ts, copy)
                subprocess.run([str(LUPDATE), "-silent", "-locations", "none", "-no-obsolete"]
                               + [str(ROOT / name) for name in WINDOW_FOLDERS] + ["-ts", str(copy)],
                               check=True, stdout=subprocess.DEVNULL)
                now, kept = set(messages(copy)), set(messages(ts))
                self.assertEqual(sorted(now - kept), [], "texts in the source the file lacks")
                self.assertEqual(sorted(kept - now), [], "texts the source no longer has")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
