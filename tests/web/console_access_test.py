"""The console for fingers and screen readers, in headless Chromium on a 390 × 844 phone in both
languages: every control at least 44 × 44 CSS pixels, nothing cut, every control named with its
item and zone, the boards' canvases with their words, one live region, and the focus kept where
it makes sense after an item or a zone is removed. Names and roles are read from the browser's
accessibility tree.

Run by CTest as the fixture says (console_fixture.py).
"""

import base64

from selenium.webdriver.common.by import By

import console_fixture as fixture
from console_fixture import ConsoleTest, page_words, wait_for

SHOW = {
    "zones": [
        {"columns": [0, 89], "items": [
            {"text": "Открыто", "from": "08:00", "to": "20:00", "days": ["mon"], "in": "open-cursor"},
            {"data": base64.b64encode(bytes(range(1, 40))).decode()}]},
        {"columns": [90, 179], "items": [{"clock": "HH:MM:SS", "effect": "scroll"},
                                         {"text": "Курс {usd}", "out": "scan-vertical-x"}]}],
    "values": {"usd": {"mqtt": "shop/rates/usd", "missing": "—"}},
}

# Each control the page shows, with the box a finger has for it (a checkbox's or radio's label, a
# file input's button), whether a select's longest choice fits it, and its accessible name.
CONTROLS = """
const shown = (node) => node.getClientRects().length > 0 && getComputedStyle(node).visibility !== 'hidden';
const measure = document.createElement('canvas').getContext('2d');
return [...document.querySelectorAll('button, select, input, textarea, a[href]')].filter(shown).map((node) => {
  const target = ['checkbox', 'radio'].includes(node.type) ? node.closest('label') ?? node
    : node.type === 'file' ? node.closest('.file-button') : node;
  const box = target.getBoundingClientRect();
  let cut = false;
  if (node.tagName === 'SELECT') {
    const style = getComputedStyle(node);
    measure.font = `${style.fontSize} ${style.fontFamily}`;
    const room = node.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 20;
    cut = [...node.options].some((option) => measure.measureText(option.text).width > room);
  }
  return {what: `${node.tagName}#${node.id}.${node.className}[${node.type ?? ''}]`,
          width: box.width, height: box.height, right: box.right, cut};
});"""


class AccessTest(ConsoleTest):
    show = SHOW

    def setUp(self):
        super().setUp()
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        self.addCleanup(self.browser.execute_cdp_cmd, "Emulation.clearDeviceMetricsOverride", {})

    def open_show(self, query):
        self.open_console(self.agent, query)
        wait_for(lambda: self.by_id("preview").get_attribute("data-ready") == "true"
                 and self.script("return window.tvk.editor?.zoned"), "the zoned show")

    def accessibility_tree(self):
        self.browser.execute_cdp_cmd("Accessibility.enable", {})
        nodes = self.browser.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        return [node for node in nodes if not node.get("ignored")]

    def test_targets_are_big_enough_and_nothing_is_cut(self):
        for language, query in (("ru", ""), ("en", "?lang=en")):
            with self.subTest(language=language):
                self.open_show(query)
                controls = self.script(CONTROLS)
                self.assertGreater(len(controls), 60)
                small = [(c["what"], round(c["width"]), round(c["height"])) for c in controls
                         if c["width"] < 43.5 or c["height"] < 43.5]
                self.assertEqual(small, [], "under 44 px")
                self.assertEqual([c["what"] for c in controls if c["cut"]], [], "a choice cut")
                self.assertEqual([c["what"] for c in controls if c["right"] > 390.5], [], "off the page")
                self.assertLessEqual(self.script("return document.documentElement.scrollWidth"), 390)
                # Each item's head shows its name whole.
                heads = self.script("""
                    return [...document.querySelectorAll('.item-head strong')].map(
                      (name) => [name.textContent, name.scrollWidth <= name.clientWidth]);""")
                self.assertEqual(len(heads), 4)
                self.assertEqual([name for name, whole in heads if not whole], [])
        self.assertEqual(self.console_errors(), [])

    def test_the_accessibility_tree_names_every_control_and_has_one_live_region(self):
        for language, query in (("ru", ""), ("en", "?lang=en")):
            with self.subTest(language=language):
                words = page_words(language)
                self.open_show(query)
                tree = self.accessibility_tree()
                role = lambda node: node.get("role", {}).get("value")
                name = lambda node: node.get("name", {}).get("value", "")

                # One live region: the page's status; no field is an alert.
                live = [node for node in tree if role(node) in ("alert", "status", "log")]
                self.assertEqual(len(live), 1, [name(node) for node in live])
                self.assertEqual(self.script(
                    "return document.querySelectorAll('[role=alert], [role=status], [aria-live]').length"), 1)

                # Every control has a name, and no two number fields share one.
                controls = [node for node in tree if role(node) in (
                    "button", "spinbutton", "textbox", "combobox", "checkbox", "radio", "slider")]
                self.assertEqual([role(node) for node in controls if not name(node).strip()], [])
                # (The browser's own spin buttons inside a time input, "Hours" and "Minutes", are
                # left out: the numbers fields of the page are its number inputs.)
                spins = [field.accessible_name for field in
                         self.browser.find_elements(By.CSS_SELECTOR, 'input[type="number"]')
                         if field.is_displayed()]
                self.assertGreater(len(spins), 20)
                self.assertEqual(sorted({n for n in spins if spins.count(n) > 1}), [], "shared names")

                # Each control of an item is named with its zone and item, each of a zone with its
                # zone.
                for zone in (1, 2):
                    for index in (0, 1):
                        item = self.browser.find_element(
                            By.CSS_SELECTOR, f'#zones li.zone[data-zone="{zone}"] li[data-index="{index}"]')
                        place = words["itemOfZone"].replace("{zone}", str(zone)).replace("{n}", str(index + 1))
                        for control in item.find_elements(By.CSS_SELECTOR, "input, select, button"):
                            if control.is_displayed() or control.get_attribute("type") == "file":
                                self.assertTrue(control.accessible_name.startswith(f"{place}: "),
                                                control.accessible_name)
                    head = self.browser.find_element(By.CSS_SELECTOR, f'#zones li.zone[data-zone="{zone}"] .zone-head')
                    zone_name = words["zone"].replace("{n}", str(zone))
                    for control in head.find_elements(By.CSS_SELECTOR, "input, button"):
                        self.assertTrue(control.accessible_name.startswith(f"{zone_name}: "), control.accessible_name)
                value_name = words["valueRow"].replace("{n}", "1")
                for control in self.browser.find_elements(By.CSS_SELECTOR, "#values input, #values button"):
                    self.assertTrue(control.accessible_name.startswith(f"{value_name}: "), control.accessible_name)

                # The boards' canvases say in words what they show.
                images = {name(node) for node in tree if role(node) == "image"}
                zone = lambda n: words["zone"].replace("{n}", str(n))
                what = (f"{zone(1)}: «Открыто», {words['kindPicture']}; "
                        f"{zone(2)}: {words['kindClock']} HH:MM:SS, «Курс " + "{usd}»")
                self.assertIn(words["previewAlt"].replace("{what}", what), images)
                board = words["liveAlt"].split("{what}")[0]
                wait_for(lambda: any(image.startswith(board) and len(image) > len(board) for image in
                                     {name(node) for node in self.accessibility_tree() if role(node) == "image"}),
                         "the live board in words")
        self.assertEqual(self.console_errors(), [])

    def test_the_focus_stays_in_the_list_when_an_item_or_a_zone_is_removed(self):
        self.open_show("")
        focused = lambda: self.script(
            "const node = document.activeElement; const item = node.closest('li.item');"
            "const zone = node.closest('li.zone');"
            "return [node.className, zone && Number(zone.dataset.zone), item && Number(item.dataset.index)]")
        remove = lambda zone, index: self.browser.find_element(
            By.CSS_SELECTOR, f'#zones li.zone[data-zone="{zone}"] li[data-index="{index}"] button.remove')
        # The first item of zone 2 removed: the item in its place has the focus, then the last
        # one gone, the zone's "+ Text".
        remove(2, 0).click()
        self.assertEqual(focused(), ["remove", 2, 0])
        remove(2, 0).click()
        self.assertEqual(focused(), ["add-text", 2, None])
        # An item moved down keeps the focus on its button.
        self.browser.find_element(
            By.CSS_SELECTOR, '#zones li.zone[data-zone="1"] li[data-index="0"] button.move-down').click()
        self.assertEqual(focused(), ["move-up", 1, 1])
        # Zone 1 removed: the zone now first has the focus on its own button (disabled, as the
        # only zone left: then "+ Zone").
        self.browser.find_element(By.CSS_SELECTOR, '#zones li.zone[data-zone="1"] .zone-head button.remove').click()
        self.assertEqual(self.script("return document.activeElement.id"), "add-zone")
        # The zone left with no items is refused by the agent's preview.
        self.assertEqual(self.console_errors(refusals=("400",)), [])


if __name__ == "__main__":
    fixture.main()
