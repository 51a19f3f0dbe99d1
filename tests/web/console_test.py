"""The web console in headless Chromium against a real tvkd, a Mosquitto broker of the test's
own and the display simulator standing in for the board.

Run by CTest with the programs' paths:
  console_test.py --tvkd PATH --tvksim PATH --mosquitto PATH --web DIR --font FILE
With TVK_SCREENSHOTS_DIR set, the desktop and phone layouts, a timed message and the zones are
saved there as PNG files.
"""

import argparse
import base64
import errno
import functools
import http.client
import http.server
import json
import os
import pwd
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from i18n_test import languages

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


def get_json(port, path):
    status, body = request(port, "GET", path)
    assert status == 200, f"GET {path}: {status} {body!r}"
    return json.loads(body)


class FullDisk:
    """The state folder is a small tmpfs in a mount namespace of the agent's own (so it goes with
    the agent), filled up once the agent has kept a show; root writes no more there than anyone."""

    name, board = "a full disk", "full"

    def unavailable(self, folder):
        probe = tempfile.mkdtemp(dir=folder)
        try:
            result = subprocess.run(["unshare", "--mount", "--", "mount", "-t", "tmpfs",
                                     "tvk-probe", probe], capture_output=True, text=True)
        except FileNotFoundError as error:
            return f"no {error.filename} to mount a tmpfs with"
        if result.returncode != 0:
            return f"cannot mount a tmpfs in a mount namespace: {result.stderr.strip()}"
        return None

    def prepare(self, folder, state_dir, serial_port):
        os.mkdir(state_dir)

    def wrapper(self, state_dir):
        return ["unshare", "--mount", "--", "sh", "-c",
                'mount -t tmpfs -o size=256k tvk-state "$0" && exec "$@"', state_dir]

    def kept_file(self, agent):
        # The agent's own view of its folder: the tmpfs is mounted only in its namespace.
        return f"/proc/{agent.process.pid}/root{agent.state_dir}/show.json"

    def refuse(self, agent):
        filler = os.open(f"/proc/{agent.process.pid}/root{agent.state_dir}/filler",
                         os.O_WRONLY | os.O_CREAT, 0o600)
        try:
            while True:
                os.write(filler, bytes(65536))
        except OSError as error:
            assert error.errno == errno.ENOSPC, error
        finally:
            os.close(filler)


class ReadOnlyFolder:
    """The state folder and the kept show made read-only once the agent has kept a show; as root,
    for whom modes stop nothing, the agent runs as nobody."""

    name, board = "a read-only folder", "read-only"
    as_nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]

    def unavailable(self, folder):
        if os.geteuid() != 0:
            return None
        try:
            result = subprocess.run([*self.as_nobody, ARGS.tvkd, "--version"],
                                    capture_output=True, text=True)
        except FileNotFoundError as error:
            return f"root writes into read-only folders, and there is no {error.filename}"
        if result.returncode != 0:
            return ("root writes into read-only folders, and tvkd cannot run as nobody here: "
                    f"{(result.stderr or result.stdout).strip()}")
        return None

    def prepare(self, folder, state_dir, serial_port):
        os.mkdir(state_dir)
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chmod(folder, 0o711)
            os.chown(state_dir, nobody.pw_uid, nobody.pw_gid)
            os.chown(serial_port, nobody.pw_uid, -1)

    def wrapper(self, state_dir):
        return self.as_nobody if os.geteuid() == 0 else []

    def kept_file(self, agent):
        return os.path.join(agent.state_dir, "show.json")

    def refuse(self, agent):
        os.chmod(self.kept_file(agent), 0o444)
        os.chmod(agent.state_dir, 0o555)
        probe = subprocess.run([*self.wrapper(agent.state_dir), "sh", "-c", ': > "$0/probe"',
                                agent.state_dir], capture_output=True)
        assert probe.returncode != 0, "the folder still takes files"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


EVIL_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>Not the board</title>
<iframe name="sink"></iframe>
<form id="form" method="post" enctype="text/plain" target="sink"><input id="field" type="hidden"></form>
"""


class EvilSite:
    """A page of another origin (another loopback port) that tries to give the agent orders."""

    def __init__(self, folder):
        root = tempfile.mkdtemp(prefix="evil-", dir=folder)
        with open(os.path.join(root, "index.html"), "w") as out:
            out.write(EVIL_PAGE)
        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(QuietHandler, directory=root))
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# Run in the evil page; each calls back "answered" once the agent's answer is in.
FETCH_ATTACK = """
const [url, body, done] = arguments;
fetch(url, {method: 'POST', mode: 'no-cors', body}).then(() => done('answered'), (e) => done(String(e)));
"""
FORM_ATTACK = """
const [url, name, value, done] = arguments;
const form = document.getElementById('form'), field = document.getElementById('field');
form.action = url;
field.name = name;
field.value = value;
document.querySelector('iframe').addEventListener('load', () => done('answered'), {once: true});
form.submit();
"""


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

    def stop_all(self):
        for process in reversed(self.started):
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

    @classmethod
    def tearDownClass(cls):
        try:
            cls.browser.quit()
        finally:
            cls.processes.stop_all()
            shutil.rmtree(cls.folder, ignore_errors=True)


class ConsoleTest(BrowserTest):
    @classmethod
    def start_agents(cls):
        cls.sim = Simulator(cls.processes, cls.folder)
        cls.agent = Agent(cls.processes, cls.folder, "alpha", cls.broker_port, cls.sim.port)
        cls.locked = Agent(cls.processes, cls.folder, "beta", cls.broker_port,
                           os.path.join(cls.folder, "no-such-port"), token=TOKEN)

    # ---- helpers -----------------------------------------------------------------------
    def open_console(self, agent, query=""):
        self.browser.get(agent.url + query)
        WebDriverWait(self.browser, WAIT_SECONDS).until(
            lambda b: b.execute_script("return document.readyState") == "complete")

    def by_id(self, name):
        return self.browser.find_element(By.ID, name)

    def script(self, code, *arguments):
        return self.browser.execute_script(code, *arguments)

    def setUp(self):
        # Each test starts without a draft of the show editor that an earlier one left.
        for agent in (self.agent, self.locked):
            self.browser.execute_cdp_cmd("Storage.clearDataForOrigin", {
                "origin": agent.url.rstrip("/"), "storageTypes": "local_storage"})
        self.browser.get_log("browser")  # what earlier tests left

    def console_errors(self, refusals=()):
        """The browser's errors since the last look, but the refusals named (such as "400")
        that the test itself asked for."""
        return [entry for entry in self.browser.get_log("browser") if entry["level"] == "SEVERE"
                and not (entry["source"] == "network" and
                         any(f"status of {status}" in entry["message"] for status in refusals))
                and not self.left_unsaved(entry)]

    @staticmethod
    def left_unsaved(entry):
        """Whether `entry` is Chromium's note that a page left with an unsaved draft could not
        ask before going (no one clicked in it): a test that opens another page says so."""
        return entry["source"] == "intervention" and "'beforeunload'" in entry["message"]

    def drawn_lights(self, canvas_id):
        """The frame as the canvas shows it: each light's centre read back from its pixels, in the
        lines the canvas says it is drawn in (two on a phone, the second from the column its
        data-breaks gives), each a light below the last, data-pitch device pixels a light."""
        hex_digits = self.script("""
            const canvas = document.getElementById(arguments[0]);
            const starts = [0, ...(canvas.dataset.breaks || '').split(',').filter(Boolean).map(Number)];
            const cell = Number(canvas.dataset.pitch);
            const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            let hex = '';
            for (let column = 0; column < 180; column++) {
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
            return hex;""", canvas_id)
        return bytes.fromhex(hex_digits)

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

    def play_kept_show(self, agent, text):
        """Gives `agent` a one-item show of `text` over HTTP, without an Origin, and resumes."""
        show = json.dumps({"items": [{"text": text}]})
        self.assertEqual(request(agent.http_port, "POST", "/api/show", show)[0], 200)
        self.assertEqual(request(agent.http_port, "POST", "/api/command", "resume")[0], 200)

    # ---- the tests, in the order a user meets them -----------------------------------
    def test_1_page_loads_and_shows_what_the_board_shows(self):
        self.open_console(self.agent)
        self.assertEqual(self.by_id("show-text").text, "Показать")
        wait_for(lambda: self.by_id("board-id").text == "alpha", "the state")
        wait_for(lambda: self.by_id("state-port").text == "открыт", "the port state")

        # A quick message: typed, sent for ten minutes (the page's first choice), drawn by the
        # simulator exactly as the font sets it; the programme stays as it was.
        programme = get_json(self.agent.http_port, "/api/show")
        expected = glyph_frame("Привет, 42", ARGS.font)
        self.by_id("message-text").send_keys("Привет, 42")
        self.by_id("show-text").click()
        self.sim.await_last(expected, "the message on the simulator")
        wait_for(lambda: "Отправлено" in self.by_id("quick-status").text, "the sent note")

        # The live board draws the frames the board gets: its lights equal the simulator's.
        wait_for(lambda: self.drawn_lights("live") == self.sim.frames()[-1],
                 "the live board to match the simulator")
        self.assertEqual(self.by_id("live").get_attribute("data-frame"), expected.hex())
        # The message on the board, until when, beside the button that removes it.
        state = get_json(self.agent.http_port, "/api/state")
        self.assertTrue(state["alert"])
        self.assertRegex(state["ends"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")
        wait_for(lambda: self.by_id("message-now-text").text
                 == f"На табло до {state['ends'][11:16]}: «Привет, 42»", "the message and its end")
        self.assertTrue(self.by_id("dismiss").is_displayed())
        self.assertEqual(get_json(self.agent.http_port, "/api/show"), programme)
        shots = os.environ.get("TVK_SCREENSHOTS_DIR")
        if shots:
            self.browser.save_screenshot(os.path.join(shots, "console-message.png"))

        # Pause and resume reach the board and come back in the state.
        self.by_id("cmd-pause").click()
        wait_for(lambda: self.by_id("state-mode").text == "пауза", "the paused state")
        self.by_id("cmd-resume").click()
        wait_for(lambda: self.by_id("state-mode").text == "идёт программа", "playing again")
        self.by_id("cmd-clear").click()
        self.sim.await_last(bytes(180), "the cleared board")
        self.by_id("cmd-resume").click()
        self.sim.await_last(expected, "the message back")

        # Added to the programme as one more item, then removed from the board: the programme
        # goes on, now with the message as its item.
        self.by_id("add-to-show").click()
        wait_for(lambda: "Добавлено" in self.by_id("quick-status").text, "the added note")
        self.assertEqual(get_json(self.agent.http_port, "/api/show")["items"],
                         programme["items"] + [{"text": "Привет, 42"}])
        self.by_id("dismiss").click()
        wait_for(lambda: not get_json(self.agent.http_port, "/api/state")["alert"],
                 "the message removed")
        wait_for(lambda: not self.by_id("message-now").is_displayed(), "the message line hidden")
        self.sim.await_last(expected, "the programme's new item")
        wait_for(lambda: "1" in self.by_id("state-item").text, "the current item")

        # The editor holds the programme with the message in it.
        wait_for(lambda: self.items() == [{"text": "Привет, 42"}], "the current show in the editor")
        self.assertEqual(self.console_errors(), [])

    def test_2_a_show_built_in_the_editor_plays_as_previewed(self):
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
        wait_for(lambda: "1 to 10" in self.field_error(1, "speed"), "the error by the speed field")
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
        self.assertLessEqual(set(self.sim.frames()[before:]), {glyph_frame("Привет, 42", ARGS.font)})

        # The preview: the scroll's cuts, then the static text, drawn on the second board.
        preview = [bytes.fromhex(frame) for frame in self.await_preview()]
        zz, aaa = glyph_frame("ZZ", ARGS.font), glyph_frame("AAA", ARGS.font)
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

    def test_2a_a_refused_show_has_the_field_marked_that_the_agent_names(self):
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
                words = own_words or answer["error"]
                wait_for(lambda: self.script(marks) == [[1, marked, words]] and
                         "Исправьте" in self.by_id("show-status").text, f"{field} marked")
        self.assertEqual(get_json(self.agent.http_port, "/api/show"), kept)
        self.assertEqual(self.console_errors(refusals=("400",)), [])

    def test_2b_an_item_with_transitions_round_trips_and_plays_as_previewed(self):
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
        inverted = bytes(~column & 0xFF for column in glyph_frame("AB", ARGS.font)[:12])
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

    def test_2c_a_show_in_zones_is_built_sent_and_drawn_over_the_preview(self):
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
        both = glyph_frame("AB", ARGS.font)[:40] + glyph_frame("CD", ARGS.font)[:140]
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
        wait_for(lambda: columns_error(2) == answer["error"], "the preview's refusal by the columns")
        self.assertIn("has-error", self.zone_element(2).find_element(
            By.CSS_SELECTOR, '[data-field="columns"]').get_attribute("class").split())
        self.assertEqual(columns_error(1), "")
        self.by_id("save-show").click()
        wait_for(lambda: "Исправьте" in self.by_id("show-status").text and
                 columns_error(2) == answer["error"], "the refusal by the columns when saving")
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
        wait_for(lambda: item_error(2) == answer["error"], "the refusal by zone 2's speed")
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

    def test_2d_values_round_trip_and_show_what_the_agent_has(self):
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
        wait_for(lambda: value_error("format") == answer["error"], "the refusal by the format")
        self.by_id("save-show").click()
        wait_for(lambda: "Исправьте" in self.by_id("show-status").text and
                 value_error("format") == answer["error"], "the refusal by the format when saving")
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
        self.sim.await_last(glyph_frame("Курс 91.50", ARGS.font), "the value on the board")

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

    def test_2e_zones_and_values_fit_a_phone(self):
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

    def test_3_a_png_becomes_the_columns_of_a_picture_item(self):
        self.open_console(self.agent)
        wait_for(lambda: len(self.items()) == 2, "the current show")
        # Columns: white, grey 100 in rows 0-3, black, a white top row and bottom row.
        white, grey = 255, 100
        rows = [[white, grey if row < 4 else 0, 0, white if row in (0, 7) else 0]
                for row in range(8)]
        picture = os.path.join(self.folder, "tiny.png")
        with open(picture, "wb") as out:
            out.write(png(rows))
        self.by_id("picture-file").send_keys(picture)
        columns = lambda: self.by_id("picture-preview").get_attribute("data-columns")
        wait_for(lambda: columns() == "ff000081", "the picture at threshold 128")
        self.script("const slider = document.getElementById('threshold'); slider.value = 90;"
                    "slider.dispatchEvent(new Event('input'));")
        wait_for(lambda: columns() == "fff00081", "the picture at threshold 90")
        self.by_id("add-picture").click()
        self.assertEqual(self.items()[-1]["data"], base64.b64encode(bytes.fromhex("fff00081")).decode())
        preview = [bytes.fromhex(frame) for frame in self.await_preview()]
        self.assertEqual(runs(preview)[-1], (bytes.fromhex("fff00081") + bytes(180))[:180])

        # A .tvk file goes in as its bytes.
        tvk = os.path.join(self.folder, "three.tvk")
        with open(tvk, "wb") as out:
            out.write(bytes([1, 2, 3]))
        self.by_id("picture-file").send_keys(tvk)
        wait_for(lambda: columns() == "010203", "the .tvk picture")

        # At the threshold is lit: columns of grey 127, 128, 254 and white, top to bottom.
        boundary = os.path.join(self.folder, "boundary.png")
        with open(boundary, "wb") as out:
            out.write(png([[127, 128, 254, 255]] * 8))
        self.by_id("picture-file").send_keys(boundary)
        wait_for(lambda: len(columns()) == 8, "the boundary picture")
        for threshold, expected in ((128, "00ffffff"), (127, "ffffffff"), (255, "000000ff"),
                                    (254, "0000ffff"), (1, "ffffffff")):
            with self.subTest(threshold=threshold):
                # The slider's input event converts the picture there and then.
                self.script("const slider = document.getElementById('threshold');"
                            "slider.value = arguments[0]; slider.dispatchEvent(new Event('input'));",
                            threshold)
                self.assertEqual(columns(), expected)
        self.assertEqual(self.console_errors(), [])

    def test_4_boards_and_tokens(self):
        # The board list holds both agents, the other one with a link to its console.
        self.open_console(self.agent)
        link = wait_for(lambda: self.browser.find_elements(
            By.CSS_SELECTOR, '#boards li[data-board="beta"] a'), "beta in the board list")
        self.assertEqual(link[0].get_attribute("href"), self.locked.url)
        self.browser.find_element(By.CSS_SELECTOR, '#boards li[data-board="alpha"]')

        # The locked agent: the page still loads, asks for the token, refuses a wrong one.
        self.open_console(self.locked, "?lang=en")
        panel = self.by_id("token-panel")
        wait_for(panel.is_displayed, "the token panel")
        self.assertIn("takes orders only with a token", self.by_id("token-message").text)
        self.assertEqual(self.by_id("show-text").text, "Show")
        self.by_id("token-input").send_keys("wrong")
        self.by_id("token-save").click()
        wait_for(lambda: "Wrong token" in self.by_id("token-message").text and panel.is_displayed(),
                 "the wrong token refused")
        self.by_id("token-input").send_keys(TOKEN)
        self.by_id("token-save").click()
        wait_for(lambda: self.by_id("board-id").text == "beta", "the state with the token")
        self.assertFalse(panel.is_displayed())
        wait_for(lambda: self.script("return window.tvk.streaming"), "the frame stream with the token")
        self.assertNotIn(self.by_id("state-port").text, ("", "—", "open"))
        # Kept for the next visit.
        self.open_console(self.locked)
        wait_for(lambda: self.by_id("board-id").text == "beta", "the state with the kept token")
        self.assertFalse(self.by_id("token-panel").is_displayed())
        # Wrong-token refusals are logged by the browser as failed loads; nothing else is.
        self.assertEqual(self.console_errors(refusals=("401",)), [])

    def test_5_layouts(self):
        shots = os.environ.get("TVK_SCREENSHOTS_DIR")
        self.open_console(self.agent)
        wait_for(lambda: self.by_id("live").get_attribute("data-frame"), "frames")
        self.await_preview()
        if shots:
            self.browser.set_window_size(1280, 1000)
            self.browser.save_screenshot(os.path.join(shots, "console-desktop.png"))
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.open_console(self.agent)
            wait_for(lambda: self.by_id("live").get_attribute("data-frame"), "frames")
            self.await_preview()
            sizes = self.script("""
                const box = (id) => document.getElementById(id).getBoundingClientRect();
                return {scroll: document.documentElement.scrollWidth,
                        view: document.documentElement.clientWidth,
                        board: box('live'), message: box('message-text'), show: box('show-text')};""")
            self.assertEqual(sizes["view"], 390)
            self.assertLessEqual(sizes["scroll"], 390)
            for name in ("board", "message", "show"):
                self.assertGreaterEqual(sizes[name]["left"], 0, name)
                self.assertLessEqual(sizes[name]["right"], 390, name)
                self.assertGreater(sizes[name]["width"], 0, name)
            self.assertGreater(sizes["board"]["width"], 300)
            self.assertLess(sizes["board"]["top"], 844)
            wait_for(lambda: self.drawn_lights("live") == bytes.fromhex(
                self.by_id("live").get_attribute("data-frame")), "the phone board drawn")
            if shots:
                self.browser.save_screenshot(os.path.join(shots, "console-phone.png"))
        finally:
            self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.assertEqual(self.console_errors(), [])

    def test_5a_a_phone_shows_big_lights_whole_item_heads_and_named_inputs(self):
        # On a 390 × 844 phone, in either language: the board's lights are 3 CSS pixels at least
        # (the board in two lines), each item's head keeps its buttons on one line, and every file
        # and time input is named in the page's language.
        with open(os.path.join(ARGS.web, "i18n.js"), encoding="utf-8") as script:
            words = languages(script.read())
        show = {"items": [{"text": "A", "from": "08:00", "to": "20:00", "days": ["mon"]},
                          {"data": base64.b64encode(bytes(range(1, 40))).decode()},
                          {"clock": "HH:MM:SS"}]}
        shots = os.environ.get("TVK_SCREENSHOTS_DIR")
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        try:
            for language, query in (("ru", ""), ("en", "?lang=en")):
                with self.subTest(language=language):
                    self.open_console(self.agent, query)
                    wait_for(lambda: self.by_id("live").get_attribute("data-frame"), "frames")
                    wait_for(lambda: self.by_id("preview").get_attribute("data-ready") == "true",
                             "the current show")
                    self.script("window.tvk.editor.load(arguments[0])", show)
                    wait_for(lambda: len(self.browser.find_elements(By.CSS_SELECTOR, "#items li"))
                             == 3, "the show's items")
                    self.check_phone_page(words[language])
                    if shots and language == "en":
                        self.browser.find_element(By.ID, "editor-title").location_once_scrolled_into_view
                        self.browser.save_screenshot(os.path.join(shots, "console-phone-show.png"))
        finally:
            self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.assertEqual(self.console_errors(), [])

    def check_phone_page(self, words):
        for board in ("live", "preview"):
            light = wait_for(lambda: self.script("""
                const canvas = document.getElementById(arguments[0]);
                const lines = Number(canvas.dataset.lines || 0);
                return lines && canvas.getBoundingClientRect().width / Math.ceil(180 / lines);""",
                board), f"the {board} board drawn")
            self.assertGreaterEqual(light, 3, board)

        heads = self.script("""
            return [...document.querySelectorAll('#items .item-head')].map((head) => ({
              box: head.getBoundingClientRect(), scroll: head.scrollWidth, width: head.clientWidth,
              buttons: [...head.querySelectorAll('button')].map((b) => b.getBoundingClientRect())}));""")
        self.assertEqual(len(heads), 3)
        for head in heads:
            self.assertEqual(len(head["buttons"]), 3)
            self.assertEqual({round(button["top"]) for button in head["buttons"]},
                             {round(head["buttons"][0]["top"])}, "a button wrapped")
            self.assertLessEqual(head["scroll"], head["width"])
            for button in head["buttons"]:
                self.assertLessEqual(button["right"], head["box"]["right"] + 0.5)

        names = {"#picture-file": words["pictureFile"],
                 '#items [data-field="data"] input[type="file"]': words["replacePicture"],
                 '#items [data-field="from"] input[type="time"]': words["from"],
                 '#items [data-field="to"] input[type="time"]': words["to"]}
        inputs = self.browser.find_elements(By.CSS_SELECTOR, 'input[type="file"], input[type="time"]')
        self.assertEqual(len(inputs), 2 + 2 * 3)
        for selector, name in names.items():
            for element in self.browser.find_elements(By.CSS_SELECTOR, selector):
                self.assertEqual(element.accessible_name, name, selector)
        self.assertEqual(sum(len(self.browser.find_elements(By.CSS_SELECTOR, selector))
                             for selector in names), len(inputs), "an input left out")
        # What a file input shows is ours, in the page's language: the browser's own button,
        # in the browser's language, is covered.
        shown = self.script("""
            return [...document.querySelectorAll('input[type="file"]')].map((input) => ({
              text: input.closest('.file-button').innerText.trim(),
              opacity: getComputedStyle(input).opacity}));""")
        self.assertEqual(sorted(shown, key=lambda button: button["text"]), sorted(
            [{"text": words["chooseFile"], "opacity": "0"},
             {"text": words["replacePicture"], "opacity": "0"}], key=lambda button: button["text"]))

    def test_6_the_board_list_links_only_to_consoles_as_agents_give_them(self):
        # Any broker client may write a board's state; only an agent's console address, as an
        # agent publishes it, becomes a link, and the link says where it leads.
        publish = shutil.which("mosquitto_pub")
        if not publish:
            self.skipTest("no mosquitto_pub (Debian's mosquitto-clients) to publish states with")
        good = free_port()
        consoles = {  # board: (its state's console, the link's text or None for no link)
            "x-script": ("javascript:alert(1)", None),
            "x-phish": ("http://evil.example/phish?x", None),
            "x-user": ("http://user:pw@10.0.0.1:8080/", None),
            "x-fragment": ("http://10.0.0.1:8080/#top", None),
            "x-data": ("data:text/html,<script>alert(1)</script>", None),
            "x-odd-ip": ("http://0x7f.1:8080/", None),
            "x-number": (8080, None),
            "x-good": (f"http://127.0.0.1:{good}/", f"127.0.0.1:{good}"),
            "x-name": ("https://shop-board.local:8443/", "shop-board.local:8443"),
            "x-ipv6": ("http://[::1]:8080/", "[::1]:8080"),
        }

        def put(board, payload):
            subprocess.run([publish, "-h", "127.0.0.1", "-p", str(self.broker_port), "-q", "1",
                            "-r", "-t", f"tarvik/{board}/state", *payload], check=True,
                           timeout=WAIT_SECONDS)
        for board, (console, _) in consoles.items():
            put(board, ["-m", json.dumps({"online": True, "board": board, "item": 0,
                                          "console": console})])
            self.addCleanup(put, board, ["-n"])  # the retained state taken away again
        wait_for(lambda: set(consoles) <= {board["id"] for board in
                                           get_json(self.agent.http_port, "/api/boards")},
                 "the states in the agent's board list")

        self.open_console(self.agent)
        listed = lambda board: self.browser.find_elements(
            By.CSS_SELECTOR, f'#boards li[data-board="{board}"]')
        wait_for(lambda: all(listed(board) for board in consoles), "the boards listed")
        for board, (console, text) in consoles.items():
            with self.subTest(console=console):
                links = listed(board)[0].find_elements(By.TAG_NAME, "a")
                self.assertEqual([(link.text, link.get_attribute("href")) for link in links],
                                 [] if text is None else [(text, console)])
        self.assertEqual(self.console_errors(), [])

    def test_7_a_show_that_plays_but_cannot_be_kept_is_a_warning(self):
        # Ways a state folder refuses the show, as root too, and the language the page speaks.
        ways = ((FullDisk(), "", "Программа идёт, но не сохранена: "),
                (ReadOnlyFolder(), "?lang=en", "The show plays but is not saved: "))
        for way, query, warning in ways:
            with self.subTest(way.name):
                reason = way.unavailable(self.folder)
                if reason:
                    print(f"\n{way.name}: skipped: {reason}", file=sys.stderr)
                    self.skipTest(reason)
                board = way.board
                sim = Simulator(self.processes, self.folder, f"frames-{board}")
                state_dir = os.path.join(self.folder, f"state-{board}")
                way.prepare(self.folder, state_dir, sim.port)
                self.addCleanup(os.chmod, state_dir, 0o700)  # for the folder's removal
                agent = Agent(self.processes, self.folder, board, self.broker_port, sim.port,
                              state_dir=state_dir, wrapper=way.wrapper(state_dir))
                self.play_kept_show(agent, "kept")
                sim.await_last(glyph_frame("kept", ARGS.font), "the kept show")
                with open(way.kept_file(agent)) as kept:
                    kept_show = json.load(kept)
                self.assertEqual(kept_show, get_json(agent.http_port, "/api/show"))
                way.refuse(agent)

                self.open_console(agent, query)
                wait_for(lambda: self.items() == [{"text": "kept"}], "the kept show in the editor")
                self.set_field(0, "text", "played")
                self.by_id("save-show").click()
                status = self.by_id("show-status")
                wait_for(lambda: status.text.startswith(warning), "the warning that it is not kept")
                self.assertIn(state_dir, status.text)  # the reason names the folder
                self.assertIn("warn", status.get_attribute("class").split())
                # It plays, the agent gives it as the current show, and the folder keeps the old.
                sim.await_last(glyph_frame("played", ARGS.font), "the new show on the board")
                self.assertEqual(get_json(agent.http_port, "/api/show"), self.script(
                    "return window.tvk.editor.toJSON()"))
                with open(way.kept_file(agent)) as kept:
                    self.assertEqual(json.load(kept), kept_show)
                self.assertEqual(self.console_errors(), [])

    def test_8_a_page_from_elsewhere_gives_the_board_no_orders(self):
        # A page of another origin in the same browser tries every order on the agent, which has
        # no token; each attempt reaches the agent (the page sees an answer) and changes nothing.
        evil = EvilSite(self.folder)
        self.addCleanup(evil.close)
        self.play_kept_show(self.agent, "kept")
        playing = {"item": 0, "paused": False, "cleared": False}
        wait_for(lambda: self.board_now(self.agent).items() >= playing.items(),
                 "the kept show playing")
        self.sim.await_last(glyph_frame("kept", ARGS.font), "the kept show on the board")
        before = self.board_now(self.agent)
        agent = self.agent.url.rstrip("/")
        attacks = (
            ("text by fetch", FETCH_ATTACK, f"{agent}/api/text", "pwned"),
            ("show by fetch", FETCH_ATTACK, f"{agent}/api/show", '{"items": [{"text": "pwned"}]}'),
            ("alert by fetch", FETCH_ATTACK, f"{agent}/api/alert",
             '{"text": "pwned", "seconds": 3}'),
            ("command by fetch", FETCH_ATTACK, f"{agent}/api/command", "clear"),
            # text/plain sends `name=value`: a JSON show with the "=" inside its text.
            ("show by a form", FORM_ATTACK, f"{agent}/api/show", '{"items": [{"text": "pwn',
             'ed"}]}'),
        )
        self.browser.set_script_timeout(WAIT_SECONDS)
        self.browser.get(evil.url)
        for name, attack, *arguments in attacks:
            with self.subTest(name):
                self.assertEqual(self.browser.execute_async_script(attack, *arguments), "answered")
                self.settle(self.agent)
                after = self.board_now(self.agent)
                if after != before:  # put the board back for the next attempt
                    self.play_kept_show(self.agent, "kept")
                    wait_for(lambda: self.board_now(self.agent) == before, "the kept show again")
                self.assertEqual(after, before)

    def test_9_orders_from_elsewhere_and_strange_host_names_are_refused(self):
        # Plain HTTP, no browser: what a page elsewhere (Origin) or a name that resolves to the
        # agent but is none of its own (Host, as in DNS rebinding) can send, route by route.
        port = self.agent.http_port
        own = f"http://127.0.0.1:{port}"
        # Each route with a JSON body and with a plain text one, as a page's fetch() or form
        # would send it; a text or show that got through would change the show.
        show, alert = '{{"items": [{{"text": "evil {}"}}]}}', '{{"text": "evil {}", "seconds": 1}}'
        orders = (("/api/text", "evil {}", "evil {}"), ("/api/show", show, show),
                  ("/api/alert", alert, alert), ("/api/command", '{{"command": "resume"}}', "resume"))
        origins = (("http://evil.example", 403), ("null", 403),
                   (f"http://127.0.0.1:{free_port()}", 403), (own, 200), (None, 200))
        number = 0
        for path, *bodies in orders:
            for kind, body in zip(("application/json", "text/plain;charset=UTF-8"), bodies):
                for origin, expected in origins:
                    number += 1
                    with self.subTest(path=path, type=kind, origin=origin):
                        headers = {"Content-Type": kind, **({"Origin": origin} if origin else {})}
                        text = body.format(number)
                        show = get_json(port, "/api/show")
                        status, answer = request(port, "POST", path, text, headers)
                        self.assertEqual(status, expected, answer[:200])
                        if expected == 403:
                            self.assertEqual(get_json(port, "/api/show"), show)

        # Host: the agent's own names with its port, and no other, on every route.
        hosts = ((f"evil.example:{port}", False), (f"127.0.0.1:{port}.evil.example", False),
                 (f"127.0.0.1:{port}", True), (f"localhost:{port}", True), (f"[::1]:{port}", True))
        for host, own_name in hosts:
            for method, path, body in (("GET", "/api/state", None), ("GET", "/", None),
                                       ("POST", "/api/text", "evil host")):
                with self.subTest(host=host, method=method, path=path):
                    show = get_json(port, "/api/show")
                    status, answer = request(port, method, path, body, {"Host": host})
                    if own_name:
                        self.assertEqual(status, 200, answer[:200])
                    else:
                        self.assertIn(status, (421, 403), answer[:200])
                        self.assertEqual(get_json(port, "/api/show"), show)

        # More names from --http-host (repeatable) or the config's http-host: the console opened
        # by that name works, and other names are still refused.
        config = os.path.join(self.folder, "named.conf")
        with open(config, "w") as out:
            out.write("http-host = door.local\n")
        named = ((("--http-host", "shop-board.local", "--http-host", "sign.lan"),
                  ("shop-board.local", "sign.lan")),
                 (("--config", config), ("door.local",)))
        for number, (options, names) in enumerate(named):
            with self.subTest(options=options):
                agent = Agent(self.processes, self.folder, f"named-{number}", self.broker_port,
                              os.path.join(self.folder, "no-such-port"), options=options)
                for name in names:
                    host = f"{name}:{agent.http_port}"
                    self.assertEqual(request(agent.http_port, "GET", "/api/state", None,
                                             {"Host": host})[0], 200, host)
                    self.assertEqual(request(agent.http_port, "GET", "/", None, {"Host": host})[0],
                                     200, host)
                    self.assertEqual(request(agent.http_port, "POST", "/api/command", "resume",
                                             {"Host": host, "Origin": f"http://{host}"})[0], 200, host)
                self.assertIn(request(agent.http_port, "GET", "/api/state", None,
                                      {"Host": f"evil.example:{agent.http_port}"})[0], (421, 403))

        # With a token: the same rules as before, the scheme's name in any case.
        port, own = self.locked.http_port, f"http://127.0.0.1:{self.locked.http_port}"
        tokens = ((None, None, 401), (f"Bearer {TOKEN}", None, 200), (f"bearer {TOKEN}", None, 200),
                  ("Bearer wrong", None, 401), (f"Bearer {TOKEN}", own, 200),
                  (f"Bearer {TOKEN}", "http://evil.example", 403))
        for authorization, origin, expected in tokens:
            with self.subTest(authorization=authorization, origin=origin):
                headers = {key: value for key, value in (("Authorization", authorization),
                                                         ("Origin", origin)) if value}
                method, path, body = ("POST", "/api/command", "resume") if origin else \
                    ("GET", "/api/state", None)
                self.assertEqual(request(port, method, path, body, headers)[0], expected)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--tvkd", "--tvksim", "--mosquitto", "--web", "--font"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
