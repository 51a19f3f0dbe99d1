"""The console when a state folder refuses the show (a full disk, a read-only folder): the show
plays and the page warns that it is not kept, in the page's language.

Run by CTest as the fixture says (console_fixture.py).
"""

import errno
import json
import os
import pwd
import subprocess
import sys
import tempfile

import console_fixture as fixture
from console_fixture import Agent, ConsoleTest, Simulator, get_json, glyph_frame, wait_for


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
            result = subprocess.run([*self.as_nobody, fixture.ARGS.tvkd, "--version"],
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



class KeptShowTest(ConsoleTest):
    """Agents of the test's own on folders that refuse."""


    def test_a_show_that_plays_but_cannot_be_kept_is_a_warning(self):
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
                sim.await_last(glyph_frame("kept", fixture.ARGS.font), "the kept show")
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
                sim.await_last(glyph_frame("played", fixture.ARGS.font), "the new show on the board")
                self.assertEqual(get_json(agent.http_port, "/api/show"), self.script(
                    "return window.tvk.editor.toJSON()"))
                with open(way.kept_file(agent)) as kept:
                    self.assertEqual(json.load(kept), kept_show)
                self.assertEqual(self.console_errors(), [])


if __name__ == "__main__":
    fixture.main()
