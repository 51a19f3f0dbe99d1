"""What the web console costs the agent, measured with real headless Chromium tabs against a real
tvkd (playing to the display simulator, on a Mosquitto broker of its own). Whole-process
figures, each printed with its name:
  - the agent's processor time (user + system, from /proc/PID/stat) as a share of one core with
    one tab typing 3 keys a second in the show editor, and with 5 idle tabs;
  - the processor time of one large preview answer as Chromium asks for it (gzip, deflate, br);
  - the requests an idle tab makes in a minute;
  - the bytes a tab downloads on its first load and on a reload.

  bench_console_cost.py --tvkd PATH --tvksim PATH --mosquitto PATH --web DIR --font FILE
                        [--seconds N]
"""

import argparse
import http.client
import json
import os
import shutil
import sys
import tempfile
import time

from selenium.webdriver.common.by import By

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
import console_fixture  # noqa: E402  (its agent, simulator and process keeping)
from console_fixture import Agent, Processes, Simulator, wait_for  # noqa: E402
from cost_test import start_broker, start_browser  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
SHOW = {"items": [{"text": "Добро пожаловать в наш магазин", "effect": "scroll", "seconds": 600}]}


def cpu_seconds(pid):
    """User plus system processor time of process `pid` so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def share_of_a_core(pid, seconds, meanwhile=lambda: None):
    """The share of one core process `pid` takes over `seconds`, `meanwhile` called throughout."""
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    while time.monotonic() - start < seconds:
        meanwhile()
    return (cpu_seconds(pid) - start_cpu) / (time.monotonic() - start)


def browser_with_network_log():
    return start_browser(network_log=True)


def network_events(browser):
    events = []
    for entry in browser.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"].startswith("Network."):
            events.append(message)
    return events


def bytes_and_requests(events):
    """(bytes on the wire, requests, of them answered 304) of the requests that finished among
    `events` (each counted once, whichever of the page's targets logged it)."""
    finished = {e["params"]["requestId"]: e["params"]["encodedDataLength"] for e in events
                if e["method"] == "Network.loadingFinished"}
    statuses = {e["params"]["requestId"]: e["params"]["response"]["status"] for e in events
                if e["method"] == "Network.responseReceived"}
    unchanged = sum(1 for request in finished if statuses.get(request) == 304)
    return sum(finished.values()), len(finished), unchanged


def requests_sent(events):
    return [e["params"]["request"]["url"] for e in events
            if e["method"] == "Network.requestWillBeSent"]


def open_console(browser, agent):
    browser.get(agent.url)
    wait_for(lambda: browser.execute_script("return window.tvk?.streaming === true"), "the stream")


def preview_cost(agent, pid, count=10):
    """Processor seconds the agent spends on one 1,200-frame preview asked as Chromium asks."""
    body = json.dumps(SHOW)
    start = cpu_seconds(pid)
    for _ in range(count):
        connection = http.client.HTTPConnection("127.0.0.1", agent.http_port, timeout=30)
        connection.request("POST", f"/api/preview?frames=1200&start={int(time.time() * 1000)}",
                           body, {"Content-Type": "application/json",
                                  "Accept-Encoding": "gzip, deflate, br, zstd"})
        response = connection.getresponse()
        packed = len(response.read())
        encoding = response.getheader("Content-Encoding") or "none"
        connection.close()
    return (cpu_seconds(pid) - start) / count, packed, encoding


def main():
    parser = argparse.ArgumentParser()
    for option in ("--tvkd", "--tvksim", "--mosquitto", "--web", "--font"):
        parser.add_argument(option, required=True)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    console_fixture.ARGS = args

    folder = tempfile.mkdtemp(prefix="tvk-bench-cost-")
    processes = Processes()
    browsers = []
    try:
        broker = start_broker(processes, folder)
        sim = Simulator(processes, folder)
        agent = Agent(processes, folder, "bench", broker, sim.port)
        pid = agent.process.pid
        connection = http.client.HTTPConnection("127.0.0.1", agent.http_port, timeout=10)
        connection.request("POST", "/api/show", json.dumps(SHOW),
                           {"Content-Type": "application/json"})
        assert connection.getresponse().status == 200
        connection.close()

        print(f"agent processor time, no tab: "
              f"{100 * share_of_a_core(pid, args.seconds / 2):.2f} % of a core")

        seconds, packed, encoding = preview_cost(agent, pid)
        print(f"one 1,200-frame preview asked with 'gzip, deflate, br': "
              f"{1000 * seconds:.1f} ms of agent processor time, {packed} bytes ({encoding})")

        # One tab: first load and reload, then idle, then typing.
        browser = browser_with_network_log()
        browsers.append(browser)
        open_console(browser, agent)
        time.sleep(1)  # the page's first requests (show, preview) finish: no figure waits on them
        first, first_count, _ = bytes_and_requests(network_events(browser))
        browser.refresh()
        wait_for(lambda: browser.execute_script("return window.tvk?.streaming === true"),
                 "the stream after the reload")
        time.sleep(1)
        again, again_count, unchanged = bytes_and_requests(network_events(browser))
        print(f"bytes on first load: {first} in {first_count} requests")
        print(f"bytes on reload: {again} in {again_count} requests, {unchanged} of them 304")

        network_events(browser)
        idle_start = time.monotonic()
        share = share_of_a_core(pid, args.seconds)
        sent = requests_sent(network_events(browser))
        per_minute = len(sent) * 60 / (time.monotonic() - idle_start)
        print(f"requests per minute of an idle tab: {per_minute:.1f}")
        print(f"agent processor time, one idle tab: {100 * share:.2f} % of a core")

        field = browser.find_element(By.CSS_SELECTOR,
                                     '#items li[data-index="0"] [data-field="text"] input')
        typed = [0]
        next_key = [time.monotonic()]

        def type_three_a_second():
            now = time.monotonic()
            if now >= next_key[0]:
                field.send_keys("ab"[typed[0] % 2] if typed[0] % 20 else "\b" * 19)
                typed[0] += 1
                next_key[0] += 1 / 3
            time.sleep(0.01)

        share = share_of_a_core(pid, args.seconds, type_three_a_second)
        previews = sum(1 for url in requests_sent(network_events(browser)) if "/api/preview" in url)
        print(f"agent processor time, one tab typing 3 keys a second: {100 * share:.2f} % of a "
              f"core ({typed[0]} keys, {previews} previews asked)")

        # Five idle tabs, each a window of its own browser so that none is behind another.
        browser.quit()
        browsers.clear()
        for _ in range(5):
            tab = browser_with_network_log()
            browsers.append(tab)
            open_console(tab, agent)
        time.sleep(1)
        share = share_of_a_core(pid, args.seconds)
        print(f"agent processor time, five idle tabs: {100 * share:.2f} % of a core")
    finally:
        for browser in browsers:
            browser.quit()
        processes.stop_all()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
