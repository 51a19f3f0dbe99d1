"""What the console's Chromium tests share: a Mosquitto broker of the test's own, tvkd on free
loopback ports playing to the display simulator, headless Chromium, and the helpers that read the
page. Each test file (one a panel) runs its cases under `main()`:

  <file>_test.py --tvkd PATH --tvksim PATH --mosquitto PATH --web DIR --font FILE
With TVK_SCREENSHOTS_DIR set, the tests that take screenshots save them there as PNG files.
"""

import argparse
import http.client
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
WAIT_SECONDS = 20
TOKEN = "s3cret-for-the-test"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for(condition, what, seconds=WAIT_SECONDS):
    """Polls `condition` until it gives something true; fails naming `what` otherwise."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def glyph_frame(text, font):
    """The frame of `text` set at the left in the glyph table `font`, as tvktext draws it."""
    with open(font, "rb") as glyphs:
        table = glyphs.read()
    columns = b"".join(table[(code - 1) * 6:code * 6] for code in text.encode("cp1251"))
    return (columns + bytes(180))[:180]


def png(rows):
    """A grey PNG (8 bits, no filter) of `rows`, lists of brightness values."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 0, 0, 0, 0)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def runs(frames):
    """The frames with each run of equal frames made one."""
    out = []
    for frame in frames:
        if not out or out[-1] != frame:
            out.append(frame)
    return out


def contains_run(haystack, needle):
    return any(haystack[i:i + len(needle)] == needle
               for i in range(len(haystack) - len(needle) + 1))


def request(port, method, path, body=None, headers=None):
    """(status, body) of a plain HTTP request to 127.0.0.1:`port` carrying the headers given and
    no others but Host (127.0.0.1:`port` unless given) and Content-Length."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        connection.request(method, path, body=body.encode() if isinstance(body, str) else body,
                           headers=headers or {})
        response = connection.getresponse()
        return response.status, response.read()
    finally:
        connection.close()


def page_words(language):
    """The page's words in `language` ("ru" or "en"), read from web/i18n.js."""
    from i18n_test import languages
    with open(os.path.join(ARGS.web, "i18n.js"), encoding="utf-8") as script:
        return languages(script.read())[language]


REFUSAL_EXPECTED = ("number", "whole number", "text", "list", "object", "boolean")


def refusal_words(answer, language="ru", place=False):
    """What the page says of the agent's refusal `answer` in `language`: its code worded in the
    page's words with its numbers, the field by the page's name for it (the zone and item first
    with `place`); the agent's sentence when the answer carries no code the page has words for."""
    words = page_words(language)
    code = answer.get("code")
    if not isinstance(code, str) or f"refusal-{code}" not in words:
        return answer["error"]

    def fill(key, **values):
        return re.sub(r"\{(\w+)\}", lambda name: str(values.get(name.group(1), "")), words[key])

    def number(value):
        # As the page's script writes numbers: whole ones without a point.
        return int(value) if isinstance(value, float) and value.is_integer() else value

    found = answer.get("found", "")
    expected = answer.get("expected", "")
    what = fill(f"refusal-{code}", min=number(answer.get("min", "")), max=number(answer.get("max", "")),
                m=answer["error"], expected=words[f"refusal-expected-{expected.replace(' ', '-')}"]
                if expected in REFUSAL_EXPECTED else expected,
                found=fill("refusal-quoted", s=found) if isinstance(found, str) and found != ""
                else number(found))
    head = ", ".join(fill(key, n=answer[name]) for key, name in (("refusal-zone", "zone"),
                                                                   ("refusal-item", "item"))
                     if place and isinstance(answer.get(name), int) and answer[name] > 0)
    field = answer.get("field") or ""
    field = words.get(f"refusal-field-{field}", f'"{field}"') if field else ""
    return ": ".join(part for part in (head, field, what) if part)


def get_json(port, path):
    status, body = request(port, "GET", path)
    assert status == 200, f"GET {path}: {status} {body!r}"
    return json.loads(body)


class Processes:
    """Everything the test starts, stopped in reverse order however the test ends."""

    def __init__(self):
        self.started = []
        self.files = []

    def output(self, path):
        self.files.append(open(path, "w"))
        return self.files[-1]

    def start(self, command, **options):
        process = subprocess.Popen(command, **options)
        self.started.append(process)
        return process

    def stop(self, process):
        """Stops one of the processes started, now."""
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for stream in (process.stdout, process.stderr):
            if stream:
                stream.close()

    def stop_all(self):
        for process in reversed(self.started):
            self.stop(process)
        for file in self.files:
            file.close()


class Simulator:
    """tvksim --headless on its pseudo-terminal, with its frame log."""

    def __init__(self, processes, folder, name="frames"):
        self.log = os.path.join(folder, f"{name}.log")
        self.process = processes.start(
            [ARGS.tvksim, "--headless", "--log", self.log], stdout=subprocess.PIPE, text=True)
        self.port = self.process.stdout.readline().strip()
        assert self.port, "tvksim gave no port"

    def frames(self):
        try:
            with open(self.log) as log:
                lines = log.read().splitlines()
        except FileNotFoundError:
            return []
        return [bytes.fromhex(line.split(" ", 1)[1]) for line in lines
                if " " in line and len(line.split(" ", 1)[1]) == 360]

    def await_last(self, frame, what):
        wait_for(lambda: self.frames()[-1:] == [frame], what)


class Agent:
    """tvkd on a free loopback port. `options` go after the usual ones; `wrapper` is a command
    that runs tvkd (in a mount namespace of its own, as another user)."""

    def __init__(self, processes, folder, board, broker_port, serial_port, token=None,
                 state_dir=None, options=(), wrapper=()):
        self.http_port = free_port()
        self.url = f"http://127.0.0.1:{self.http_port}/"
        self.state_dir = state_dir or os.path.join(folder, f"state-{board}")
        environment = dict(os.environ)
        environment.pop("TVKD_HTTP_TOKEN", None)
        if token:
            environment["TVKD_HTTP_TOKEN"] = token
        errors = os.path.join(folder, f"tvkd-{board}.err")
        self.process = processes.start(
            [*wrapper, ARGS.tvkd, "--port", serial_port, "--board", board,
             "--broker", f"127.0.0.1:{broker_port}", "--http", f"127.0.0.1:{self.http_port}",
             "--state-dir", self.state_dir, "--web", ARGS.web, "--font", ARGS.font, *options],
            env=environment, stderr=processes.output(errors))
        headers = {"Authorization": f"Bearer {token}"} if token else {}

        def up():
            if self.process.poll() is not None:
                with open(errors) as log:
                    raise AssertionError(f"tvkd {board} ended with status "
                                         f"{self.process.returncode}: {log.read().strip()}")
            return self.answers("api/state", headers)
        wait_for(up, f"tvkd {board} to answer")

    def answers(self, path, headers):
        try:
            request = urllib.request.Request(self.url + path, headers=headers)
            with urllib.request.urlopen(request, timeout=2) as response:
                return response.status == 200
        except OSError:
            return False


def connects(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


def start_broker(processes, folder):
    """A Mosquitto broker of the test's own on a free loopback port; gives the port."""
    port = free_port()
    config = os.path.join(folder, "mosquitto.conf")
    with open(config, "w") as out:
        out.write(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\n")
    processes.start([ARGS.mosquitto, "-c", config],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: connects(port), "the broker to listen")
    return port


def start_browser(width, height):
    """Headless Chromium in Russian, its window `width` × `height`, keeping the page's log."""
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", f"--window-size={width},{height}",
                     "--force-device-scale-factor=1", "--no-first-run",
                     "--disable-background-networking", "--disable-extensions",
                     "--disable-component-update", "--disable-sync",
                     "--disable-default-apps", "--lang=ru"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(shutil.which("chromedriver"), log_output=subprocess.DEVNULL)
    return webdriver.Chrome(service=service, options=options)


class BrowserTest(unittest.TestCase):
    """A test class's broker and browser, in a folder of its own, all gone when the class ends;
    `start_agents` starts what else the class needs."""

    window = (1280, 1000)

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tvk-web-")
        cls.processes = Processes()
        try:
            cls.broker_port = start_broker(cls.processes, cls.folder)
            cls.start_agents()
            cls.browser = start_browser(*cls.window)
        except BaseException:
            cls.processes.stop_all()
            shutil.rmtree(cls.folder, ignore_errors=True)
            raise

    @classmethod
    def start_agents(cls):
        pass

    def by_id(self, name):
        return self.browser.find_element(By.ID, name)

    def script(self, code, *arguments):
        return self.browser.execute_script(code, *arguments)

    @staticmethod
    def left_unsaved(entry):
        """Whether `entry` is Chromium's note that a page left with an unsaved draft could not
        ask before going (no one clicked in it): a test that opens another page says so."""
        return entry["source"] == "intervention" and "'beforeunload'" in entry["message"]

    def drawn_lights(self, canvas_id, columns=180):
        """The frame as the canvas shows it: each light's centre read back from its pixels, in the
        lines the canvas says it is drawn in (two on a phone, the second from the column its
        data-breaks gives), each a light below the last, data-pitch device pixels a light."""
        hex_digits = self.script("""
            const [canvas, columns] = [document.getElementById(arguments[0]), arguments[1]];
            const starts = [0, ...(canvas.dataset.breaks || '').split(',').filter(Boolean).map(Number)];
            const cell = Number(canvas.dataset.pitch);
            const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            let hex = '';
            for (let column = 0; column < columns; column++) {
              let line = starts.length - 1;
              while (starts[line] > column) line--;
              let byte = 0;
              for (let row = 0; row < 8; row++) {
                const x = Math.floor((column - starts[line] + 0.5) * cell);
                const y = Math.floor((line * 9 + row + 0.5) * cell);
                if (pixels[(y * canvas.width + x) * 4] > 160) byte |= 0x80 >> row;
              }
              hex += byte.toString(16).padStart(2, '0');
            }
            return hex;""", canvas_id, columns)
        return bytes.fromhex(hex_digits)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.browser.quit()
        finally:
            cls.processes.stop_all()
            shutil.rmtree(cls.folder, ignore_errors=True)


class ConsoleTest(BrowserTest):
    """A fresh agent "alpha" for each test, on a simulator, a state folder and a page storage
    (its port is new) of its own; with `with_locked`, a second agent "beta", `self.locked`, without
    a port, that takes orders only with TOKEN. `show`, when given, is what alpha plays when the
    test starts."""

    with_locked = False
    show = None
    started = 0

    def setUp(self):
        cls = type(self)
        cls.started += 1
        name = f"{self.id().rsplit('.', 1)[-1][:40]}-{cls.started}"
        self.sim = Simulator(self.processes, self.folder, f"frames-{name}")
        self.agent = Agent(self.processes, self.folder, "alpha", self.broker_port, self.sim.port,
                           state_dir=os.path.join(self.folder, f"state-alpha-{name}"))
        self.addCleanup(self.processes.stop, self.sim.process)
        self.addCleanup(self.processes.stop, self.agent.process)
        if self.with_locked:
            self.locked = Agent(self.processes, self.folder, "beta", self.broker_port,
                                os.path.join(self.folder, "no-such-port"), token=TOKEN,
                                state_dir=os.path.join(self.folder, f"state-beta-{name}"))
            self.addCleanup(self.processes.stop, self.locked.process)
        if self.show is not None:
            self.play_show(self.agent, self.show)
        # The page of an earlier test may still hold the browser: it goes without asking.
        self.browser.get("about:blank")
        self.browser.get_log("browser")  # what earlier tests left

    # ---- helpers -----------------------------------------------------------------------
    # ---- helpers -----------------------------------------------------------------------
    def open_console(self, agent, query=""):
        self.browser.get(agent.url + query)
        WebDriverWait(self.browser, WAIT_SECONDS).until(
            lambda b: b.execute_script("return document.readyState") == "complete")

    def console_errors(self, refusals=()):
        """The browser's errors since the last look, but the refusals named (such as "400")
        that the test itself asked for."""
        return [entry for entry in self.browser.get_log("browser") if entry["level"] == "SEVERE"
                and not (entry["source"] == "network" and
                         any(f"status of {status}" in entry["message"] for status in refusals))
                and not self.left_unsaved(entry)]

    def items(self):
        # The editor is made once the page has the current show: none before.
        return self.script("const e = window.tvk.editor; return e ? e.toJSON().items : null") or []

    def item_element(self, index, zone=None):
        """Item `index` (from 0) of the whole board, or of zone `zone` (from 1)."""
        places = "#items" if zone is None else f'#zones li.zone[data-zone="{zone}"] ol.items'
        return self.browser.find_element(By.CSS_SELECTOR, f'{places} > li[data-index="{index}"]')

    def zone_element(self, zone):
        return self.browser.find_element(By.CSS_SELECTOR, f'#zones li.zone[data-zone="{zone}"]')

    def set_zone_columns(self, zone, first=None, last=None):
        for name, value in (("first", first), ("last", last)):
            if value is not None:
                control = self.zone_element(zone).find_element(By.CSS_SELECTOR, f"input.zone-{name}")
                control.clear()
                control.send_keys(str(value))

    def set_field(self, index, field, value, zone=None):
        control = self.item_element(index, zone).find_element(
            By.CSS_SELECTOR, f'[data-field="{field}"] input, [data-field="{field}"] select')
        if control.tag_name == "select":
            self.script("arguments[0].value = arguments[1];"
                        "arguments[0].dispatchEvent(new Event('change'));", control, value)
        else:
            control.clear()
            control.send_keys(str(value))

    def field_error(self, index, field):
        return self.item_element(index).find_element(
            By.CSS_SELECTOR, f'[data-field="{field}"] .field-error').text

    def await_preview(self):
        """The preview's frames once it is made for the show as the editor holds it now."""
        return wait_for(lambda: self.script(
            "const preview = window.tvk.preview;"
            "return preview.show === JSON.stringify(window.tvk.editor.toJSON()) &&"
            " !preview.error && preview.frames.length > 0 ? preview.frames : null"),
            "the preview")

    def board_now(self, agent):
        """What the board plays, read over HTTP without an Origin: the show, and the state's
        item (an index, "alert" or "live"), pause and clear."""
        state = get_json(agent.http_port, "/api/state")
        return {"show": get_json(agent.http_port, "/api/show"),
                **{field: state.get(field) for field in ("item", "paused", "cleared")}}

    def settle(self, agent):
        """Returns once an order taken before this call is in the state: the agent applies an
        order within a frame's wire time (125 ms), at once when its line rests; a request
        answered through the console then comes after it."""
        time.sleep(0.5)
        get_json(agent.http_port, "/api/state")

    def open_editor_keeping_the_show(self):
        """Opens the console once the editor holds the show the agent plays, and gives the agent
        that show again when the test ends."""
        self.open_console(self.agent)
        wait_for(lambda: self.by_id("preview").get_attribute("data-ready") == "true",
                 "the current show")
        kept = get_json(self.agent.http_port, "/api/show")
        self.addCleanup(request, self.agent.http_port, "POST", "/api/show", json.dumps(kept))

    def play_show(self, agent, show):
        """Gives `agent` the show over HTTP, without an Origin, and resumes."""
        self.assertEqual(request(agent.http_port, "POST", "/api/show", json.dumps(show))[0], 200)
        self.assertEqual(request(agent.http_port, "POST", "/api/command", "resume")[0], 200)

    def play_kept_show(self, agent, text):
        """Gives `agent` a one-item show of `text`, and resumes."""
        self.play_show(agent, {"items": [{"text": text}]})

    def zone_bands(self):
        """The bands drawn over the preview: (number, first column, columns, over the whole
        height of its line of the board) each, read from where they stand on the page. On a
        phone the board is in two lines, and a band reaching over both is two pieces."""
        return self.script("""
            const canvas = document.getElementById('preview');
            const board = canvas.getBoundingClientRect();
            const starts = [0, ...(canvas.dataset.breaks || '').split(',').filter(Boolean).map(Number)];
            const cell = Number(canvas.dataset.pitch) / devicePixelRatio;
            return [...document.querySelectorAll('#zone-bands .zone-band')].map((band) => {
              const box = band.getBoundingClientRect();
              const line = Math.round((box.top - board.top) / (9 * cell));
              const top = board.top + line * 9 * cell;
              return [band.textContent, starts[line] + Math.round((box.left - board.left) / cell),
                      Math.round(box.width / cell),
                      Math.abs(box.top - top) < 1 && Math.abs(box.bottom - (top + 8 * cell)) < 1 &&
                      getComputedStyle(band).visibility === 'visible'];
            });""")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--tvkd", "--tvksim", "--mosquitto", "--web", "--font"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
