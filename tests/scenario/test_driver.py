#!/usr/bin/env python3
"""The simulator's driver as an outside program sees it: JSON lines in and out, exit codes, and
preferences kept across runs. Standard library only.

    python3 tests/scenario/test_driver.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
"""
import json
import os
import pathlib
import subprocess
import tempfile
import unittest

from simproc import SimProcess, run_tests

ROOT = pathlib.Path(__file__).resolve().parents[2]
FIXTURE = ROOT / "tests" / "data" / "driver"
SIM = None  # set from --sim
ANSWER_TIMEOUT = 60  # seconds of real time before a missing answer fails the test instead of hanging it


class Sim(SimProcess):
    """One simulator process with its own data directory unless given one."""

    def __init__(self, *args, data_dir=None):
        self.data = tempfile.TemporaryDirectory()
        self.data_dir = data_dir or self.data.name
        super().__init__([SIM, "--data-dir", str(self.data_dir), *args], ANSWER_TIMEOUT)

    def finish(self, close_input=True):
        """Waits for the exit; returns (exit status, any answers still unread)."""
        if close_input and not self.proc.stdin.closed:
            self.proc.stdin.close()
        rest = self.buffer + self.proc.stdout.read()
        status = self.proc.wait(timeout=ANSWER_TIMEOUT)
        self.stderr_file.close()
        return status, [json.loads(l) for l in rest.splitlines() if l.strip()]

    def close(self):
        super().close(quit_first=False)
        self.data.cleanup()


def run_once(args, stdin=b"", timeout=ANSWER_TIMEOUT):
    return subprocess.run([SIM, *args], input=stdin, capture_output=True, timeout=timeout)


class DriverTest(unittest.TestCase):
    def start(self, *args, **kw):
        sim = Sim(*args, **kw)
        self.addCleanup(sim.close)
        return sim

    def test_hello_names_the_protocol_and_echoes_any_id(self):
        sim = self.start("--fresh")
        hello = sim.ok("hello")
        self.assertEqual(hello["protocol"], 1)
        self.assertTrue(hello["version"])
        self.assertTrue(hello["build"])
        sim.send('{"id": "text id", "cmd": "hello"}\n')
        self.assertEqual(sim.read_line()["id"], "text id")
        # Clients send the desktop port's token to either app; the simulator's own input needs none.
        self.assertEqual(sim.ok("hello", token="any-token")["protocol"], 1)
        self.assertEqual(sim.finish()[0], 0)

    def test_status_of_a_fresh_simulator(self):
        sim = self.start("--fresh", "--content", str(FIXTURE))
        status = sim.ok("status")
        self.assertEqual(status["scenes"], [])
        self.assertEqual(status["frame"], 0)
        self.assertEqual(status["time"], 0)
        self.assertEqual(status["timeScale"], 1)
        self.assertIsNone(status["loading"])

    def test_steps_and_advances_count_fixed_frames(self):
        for dt, seconds, frames in [(None, 1.0, 60), ("0.02", 1.0, 50), ("0.02", 0.01, 1), (None, 0.25, 15)]:
            with self.subTest(dt=dt, seconds=seconds):
                sim = self.start("--fresh", *(["--dt", dt] if dt else []))
                self.assertEqual(sim.ok("step", frames=5)["frames"], 5)
                self.assertEqual(sim.ok("advance", seconds=seconds)["frames"], frames)
                status = sim.ok("status")
                self.assertEqual(status["frame"], 5 + frames)
                step = float(dt) if dt else 1 / 60
                self.assertAlmostEqual(status["unscaledTime"], (5 + frames) * step, places=9)
                self.assertEqual(sim.finish()[0], 0)

    def test_a_fixture_scene_loads_and_takes_taps(self):
        sim = self.start("--fresh", "--content", str(FIXTURE))
        loaded = sim.ok("load_scene", name="Start")
        self.assertGreater(loaded["frames"], 0)
        self.assertNotIn("errors", loaded)
        self.assertEqual(sim.ok("status")["scenes"], ["Start"])
        spawn = sim.ok("find", target={"tag": "Respawn"})["objects"]
        self.assertEqual([o["path"] for o in spawn], ["Spawn"])
        self.assertEqual(spawn[0]["position"], [4, 0, -2])
        self.assertEqual(sim.ok("text", target={"path": "Canvas/Label"})["text"], "ready")

        sim.ok("tap", target={"path": "Canvas/FireBtn"})
        self.assertEqual(sim.ok("step", frames=1)["frames"], 1)
        self.assertEqual(sim.ok("text", target={"path": "Canvas/Label"})["text"], "ready",
                         "pressed in the next frame, clicked only on the release in the frame after")
        sim.ok("step", frames=1)
        self.assertEqual(sim.ok("text", target={"path": "Canvas/Label"})["text"], "fired")

        locked = sim.ask("tap", target={"path": "Canvas/Locked"})
        self.assertFalse(locked["ok"])
        self.assertIn("not interactable", locked["error"])
        hidden = sim.ask("tap", target={"path": "Canvas/Pause"})
        self.assertIn("hidden", hidden["error"])

        sim.ok("set", target={"path": "Canvas/Label"}, component="Text", field="text", value="set by hand")
        self.assertEqual(sim.ok("get", target={"path": "Canvas/Label"}, component="Text", field="text")["value"],
                         "set by hand")
        self.assertEqual(sim.ok("call", target={"name": "Label"}, component="Text", method="GetText")["value"],
                         "set by hand")

    def test_scene_on_the_command_line_opens_before_the_first_request(self):
        sim = self.start("--fresh", "--content", str(FIXTURE), "--scene", "Start", "--level", "3")
        self.assertEqual(sim.ok("status")["scenes"], ["Start"])
        self.assertEqual(sim.ok("globals")["currentLevelNumber"], 3)

        result = run_once(["--fresh", "--content", str(FIXTURE), "--scene", "Nowhere"])
        self.assertEqual(result.returncode, 1)
        self.assertIn("no scene 'Nowhere' in the build list", result.stderr.decode())

    def test_preferences_survive_a_restart_in_the_same_data_dir(self):
        data = tempfile.TemporaryDirectory()
        self.addCleanup(data.cleanup)
        first = self.start(data_dir=data.name)
        first.ok("prefs", op="set", key="Dollars", type="int", value=250)
        first.ok("prefs", op="set", key="Sensitivity", type="float", value=0.25)
        first.ok("prefs", op="set", key="Animation", type="string", value="Played")
        first.ok("quit")
        self.assertEqual(first.finish()[0], 0)

        second = self.start(data_dir=data.name)
        self.assertEqual(second.ok("prefs", op="get", key="Dollars", type="int")["value"], 250)
        self.assertEqual(second.ok("prefs", op="get", key="Sensitivity", type="float")["value"], 0.25)
        self.assertEqual(second.ok("prefs", op="get", key="Animation", type="string")["value"], "Played")
        second.ok("prefs", op="set", key="Dollars", type="int", value=300)
        self.assertEqual(second.finish()[0], 0, "the end of the input is a clean exit too")

        fresh = self.start("--fresh", data_dir=data.name)
        self.assertFalse(fresh.ok("prefs", op="has", key="Dollars")["has"], "--fresh starts empty")
        fresh.ok("prefs", op="set", key="Dollars", type="int", value=1)
        fresh.ok("quit")
        fresh.finish()

        third = self.start(data_dir=data.name)
        self.assertEqual(third.ok("prefs", op="get", key="Dollars", type="int")["value"], 300,
                         "kept without quit, and untouched by the fresh run")
        self.assertTrue((pathlib.Path(data.name) / "strikepoint-sim.log").is_file())

    def test_quit_answers_then_exits_zero(self):
        sim = self.start("--fresh")
        self.assertEqual(sim.ask("quit")["ok"], True)
        status, rest = sim.finish(close_input=False)
        self.assertEqual(status, 0)
        self.assertEqual(rest, [])

    def test_the_end_of_input_exits_zero_after_answering_everything(self):
        result = run_once(["--fresh"], stdin=b'{"id": 1, "cmd": "step", "frames": 2}\n{"id": 2, "cmd": "status"}')
        self.assertEqual(result.returncode, 0)
        answers = [json.loads(l) for l in result.stdout.splitlines()]
        self.assertEqual([a["id"] for a in answers], [1, 2], "a last line without a newline is still a request")
        self.assertEqual(answers[1]["frame"], 2)

    def test_bad_lines_are_answered_and_the_simulator_goes_on(self):
        sim = self.start("--fresh")
        for line in [b"not json", b'{"cmd": "step", "frames": "many"}', b"[1]", b"\xff\xfe", b"{" * 100000,
                     b'{"cmd": "nope"}']:
            with self.subTest(line=line[:20]):
                sim.send(line + b"\n")
                answer = sim.read_line()
                self.assertFalse(answer["ok"])
                self.assertTrue(answer["error"])
        sim.send(b"\n   \n")  # blank lines are no requests
        sim.send(b"x" * (2 * 1024 * 1024) + b"\n")
        self.assertIn("longer than", sim.read_line()["error"])
        self.assertEqual(sim.ok("status")["frame"], 0)
        self.assertEqual(sim.finish()[0], 0)

    def test_only_answers_reach_standard_output(self):
        result = run_once(["--fresh", "--content", str(FIXTURE)],
                          stdin=b'{"cmd": "load_scene", "name": "Arena"}\n{"cmd": "log"}\n{"cmd": "quit"}\n')
        self.assertEqual(result.returncode, 0)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(len(lines), 3)
        for line in lines:
            json.loads(line)
        # Arena uses a type only the unit test registers: the loader's complaint goes to the log.
        log = json.loads(lines[1])["lines"]
        self.assertTrue(any(l["level"] == "error" and "DriverProbe" in l["text"] for l in log), log)
        self.assertIn("DriverProbe", result.stderr.decode(), "the log is echoed on standard error")
        self.assertTrue(any("DriverProbe" in e for e in json.loads(lines[0])["errors"]),
                        "the load's answer lists the content errors")

    def test_script_files_run_like_standard_input(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        script = pathlib.Path(tmp.name) / "demo.jsonl"
        script.write_text('# a comment\n{"id": 1, "cmd": "step", "frames": 3}\n\n{"id": 2, "cmd": "status"}\n')
        result = run_once(["--fresh", "--data-dir", tmp.name, "--script", str(script)])
        self.assertEqual(result.returncode, 0, result.stderr)
        answers = [json.loads(l) for l in result.stdout.splitlines()]
        self.assertEqual([a["id"] for a in answers], [1, 2])
        self.assertEqual(answers[1]["frame"], 3)

    def test_bad_command_lines_exit_with_a_message(self):
        cases = [
            (["--dt", "0"], 2, "--dt"),
            (["--dt", "abc"], 2, "--dt"),
            (["--seed", "-1"], 2, "--seed"),
            (["--level", "3"], 2, "--level goes with --scene"),
            (["--levels", "1-4"], 2, "--levels goes with --autoplay"),
            (["--autoplay", "--levels", "4-1"], 2, "--levels"),
            (["--scene"], 2, "--scene needs a value"),
            (["--bogus"], 2, "unknown option --bogus"),
            (["stray"], 2, "unexpected argument"),
            (["--script", "/nonexistent/requests.jsonl"], 2, "cannot read --script"),
            (["--autoplay", "--script", "/dev/null"], 2, "cannot be combined"),
            (["--soak", "0"], 2, "--soak needs a number of missions"),
            (["--soak", "2", "--autoplay"], 2, "cannot be combined"),
            (["--seeds", "3"], 2, "--seeds goes with --evaluate"),
            (["--evaluate", "--seeds", "0"], 2, "--seeds needs a number of seeds"),
            (["--evaluate", "--autoplay"], 2, "cannot be combined"),
            (["--autoplay", "--bot-profile", "robot"], 2, "--bot-profile needs sharp or human"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                result = run_once(["--fresh", *args])
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(result.stdout, b"")

    def test_soak_prints_each_missions_costs_and_a_summary(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        result = run_once(["--fresh", "--quiet", "--data-dir", tmp.name, "--soak", "3", "--levels", "1-2"],
                          timeout=600)
        lines = [json.loads(l) for l in result.stdout.decode().splitlines()]
        self.assertEqual(len(lines), 4, result.stderr.decode()[-2000:])
        self.assertEqual([l["level"] for l in lines[:3]], [1, 2, 1])
        for n, line in enumerate(lines[:3], 1):
            self.assertEqual(line["mission"], n)
            self.assertEqual(sorted(line), ["level", "liveObjects", "mission", "outcome", "rssKiB", "seconds",
                                            "wallSeconds"])
            self.assertGreater(line["rssKiB"], 0)
            self.assertGreater(line["liveObjects"], 0)
            self.assertGreater(line["seconds"], 0)
        summary = lines[3]
        self.assertEqual(summary["missions"], 3)
        self.assertIs(summary["memoryGrowing"], False)
        failed = sum(1 for l in lines[:3] if l["outcome"] != "complete")
        self.assertEqual(summary["failed"], failed)
        self.assertEqual(result.returncode, 0, "a lost mission does not fail the soak; " + result.stderr.decode()[-2000:])

    def test_run_game_without_a_display_lets_the_bot_play_levels_1_to_4(self):
        build_dir = pathlib.Path(SIM).resolve().parents[2]
        if not (build_dir / "apps" / "sim" / "strikepoint-sim").exists():
            self.skipTest("the simulator is not where run-game looks for it")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = subprocess.run([str(ROOT / "scripts" / "run-game"), str(build_dir)], capture_output=True, env=env,
                                timeout=600)
        lines = [json.loads(l) for l in result.stdout.decode().splitlines() if l.startswith("{")]
        self.assertEqual([l["level"] for l in lines], [1, 2, 3, 4], result.stderr.decode()[-2000:])
        for line in lines:
            self.assertEqual(sorted(line), ["dollars", "headShots", "health", "kills", "level", "outcome", "reward",
                                            "seconds", "startDollars"])
            self.assertIn(line["outcome"], ("complete", "failed"))
        # The run's status says whether every mission was completed.
        self.assertEqual(result.returncode, 0 if all(l["outcome"] == "complete" for l in lines) else 1,
                         result.stderr.decode()[-2000:])


if __name__ == "__main__":
    run_tests(globals())
