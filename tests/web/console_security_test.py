"""The console's agent against orders from elsewhere: a page of another origin in the same
browser, plain requests with a foreign Origin or Host, and the token.

Run by CTest as the fixture says (console_fixture.py).
"""

import functools
import http.server
import os
import tempfile
import threading

import console_fixture as fixture
from console_fixture import (Agent, ConsoleTest, TOKEN, WAIT_SECONDS, free_port, get_json,
                             glyph_frame, request, wait_for)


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



class OrdersFromElsewhereTest(ConsoleTest):
    """A fresh agent and a locked one."""

    with_locked = True

    def test_a_page_from_elsewhere_gives_the_board_no_orders(self):
        # A page of another origin in the same browser tries every order on the agent, which has
        # no token; each attempt reaches the agent (the page sees an answer) and changes nothing.
        evil = EvilSite(self.folder)
        self.addCleanup(evil.close)
        self.play_kept_show(self.agent, "kept")
        playing = {"item": 0, "paused": False, "cleared": False}
        wait_for(lambda: self.board_now(self.agent).items() >= playing.items(),
                 "the kept show playing")
        self.sim.await_last(glyph_frame("kept", fixture.ARGS.font), "the kept show on the board")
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

    def test_orders_from_elsewhere_and_strange_host_names_are_refused(self):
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


if __name__ == "__main__":
    fixture.main()
