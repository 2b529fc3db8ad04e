#!/usr/bin/env python3
"""Every call made by name resolves: each scene of the build is loaded and run for a while, and every level
of the gameplay scene is played by the autoplay bot to its end; no error line in the log may say that an
operation named by a button, a delayed call, an animation event or a component's call by name is
missing. Standard library only.

    python3 tests/scenario/test_by_name_calls.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
"""
import json
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

from simproc import SimProcess, run_tests

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / "content"
SIM = None  # set from --sim
ANSWER_TIMEOUT = 120  # seconds of real time before a missing answer fails the test instead of hanging it

# The wordings of an unresolved call by name: the registry's, the content bindings', a scheduled call's.
BY_NAME_ERROR = re.compile(r"has no operation|no operation \"|the target of \"|: call failed")


def strip_comments(text):
    """The content format allows // comments (outside strings); json does not."""
    return re.sub(r'("(?:\\.|[^"\\])*")|//[^\n]*', lambda m: m.group(1) or "", text)


class Sim(SimProcess):
    def __init__(self, data):
        super().__init__([SIM, "--fresh", "--quiet", "--data-dir", data, "--content", str(CONTENT)], ANSWER_TIMEOUT)

    def error_lines(self):
        return [l["text"] for l in self.ok("log", since=0)["lines"] if l["level"] == "error"]


class ByNameCalls(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def test_every_scene_runs_without_an_unresolved_call(self):
        scenes = json.loads(strip_comments((CONTENT / "build.json").read_text()))["scenes"]
        for name in scenes:
            if not (CONTENT / "scenes" / (name + ".json")).exists():
                continue  # listed ahead of its content
            with self.subTest(scene=name):
                sim = Sim(os.path.join(self.tmp.name, name))
                try:
                    sim.ok("load_scene", name=name)
                    sim.ok("advance", seconds=5)
                    self.assertEqual([l for l in sim.error_lines() if BY_NAME_ERROR.search(l)], [])
                finally:
                    sim.close()

    def test_every_level_played_by_the_bot_makes_only_calls_that_resolve(self):
        sim = Sim(os.path.join(self.tmp.name, "levels"))
        try:
            sim.ok("load_scene", name="Gameplay")
            levels = sim.ok("get", target={"path": "GameController"}, component="GameController",
                            field="levels")["value"]
        finally:
            sim.close()
        playable = [n + 1 for n, path in enumerate(levels) if path]
        self.assertIn(1, playable)
        for n in playable:
            with self.subTest(level=n):
                data = os.path.join(self.tmp.name, "level%d" % n)
                result = subprocess.run([SIM, "--fresh", "--data-dir", data, "--content", str(CONTENT),
                                         "--autoplay", "--levels", "%d-%d" % (n, n)],
                                        capture_output=True, timeout=600)
                log = result.stderr.decode(errors="replace").splitlines()
                played = [json.loads(l)["level"] for l in result.stdout.decode().splitlines()]
                self.assertEqual(played, [n], "\n".join(log[-30:]))
                self.assertEqual([l for l in log if l.startswith("error:") and BY_NAME_ERROR.search(l)], [])


if __name__ == "__main__":
    run_tests(globals())
