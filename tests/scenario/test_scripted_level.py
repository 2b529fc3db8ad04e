#!/usr/bin/env python3
"""Level 7 of the real campaign through the simulator: its scripted gunmen of both kinds sleep until the
player passes the gate, then every one of them wakes, moves the way its behaviour says and shoots; the
autoplay bot fights through all of them and completes the mission. Every wait is bounded in game time.
Standard library only.

    python3 tests/scenario/test_scripted_level.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
"""
import json
import math
import pathlib
import subprocess
import tempfile
import unittest

from simproc import SimProcess, run_tests

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / "content"
SIM = None  # set from --sim
ANSWER_TIMEOUT = 120  # seconds of real time before a missing answer fails the test instead of hanging it
LEVEL = 7
MISSION_SECONDS = 300  # of game time

GC = {"component": "GameController"}
LEVEL_CONTROLLER = {"component": "LevelController"}
# Each gunman by name, with the component that carries its state and what it does once awake.
GUNMEN = {
    "Lookout": ("EnemyBase", "stands"),
    "Guard": ("EnemyBase", "stands"),
    "Strafer": ("EnemyBase", "moves"),
    "Runner": ("EnemyBase", "moves"),
    "Hider": ("EnemyBase", "hides"),
    "Mover": ("EnemyController", "moves"),
    "Sprinter": ("EnemyController", "moves"),
    "Flanker": ("EnemyController", "moves"),
}


class Sim(SimProcess):
    """One simulator on the campaign's content with a fresh store."""

    def __init__(self):
        self.data = tempfile.TemporaryDirectory()
        super().__init__([SIM, "--fresh", "--quiet", "--data-dir", self.data.name, "--content", str(CONTENT)],
                         ANSWER_TIMEOUT)

    def close(self):
        super().close()
        self.data.cleanup()


def gunman(name):
    return {"path": "Levels/Level%d/%s" % (LEVEL, name)}


class ScriptedLevel(unittest.TestCase):
    def setUp(self):
        self.sim = Sim()
        self.addCleanup(self.sim.close)

    def position(self, name):
        found = self.sim.ok("find", target=gunman(name))["objects"]
        self.assertEqual(len(found), 1, name)
        return found[0]["position"]

    def field(self, name, field):
        return self.sim.get(gunman(name), GUNMEN[name][0], field)

    def test_the_gunmen_sleep_until_the_gate_then_each_wakes_moves_shoots_and_the_bot_beats_them_all(self):
        self.sim.ok("globals", set={"currentLevelNumber": LEVEL})
        self.sim.ok("load_scene", name="Gameplay")
        found = {o["name"] for kind in ("EnemyBase", "EnemyController")
                 for o in self.sim.ok("find", target={"component": kind})["objects"]}
        self.assertEqual(found, set(GUNMEN), "the level holds each behaviour of both kinds")

        # The briefing is up and nobody has passed the gate: every gunman is asleep.
        self.sim.ok("step", frames=120)
        start = {name: self.position(name) for name in GUNMEN}
        for name in GUNMEN:
            with self.subTest(asleep=name):
                self.assertIsNone(self.field(name, "target"))
        self.assertEqual(self.sim.get(GC, "GameController", "playerHP"), 100)

        self.sim.ok("autoplay", on=True)
        self.sim.ok("wait_for", target=LEVEL_CONTROLLER, component="LevelController", field="allEnemiesActive",
                    equals=True, timeout=60)
        for name in GUNMEN:
            with self.subTest(awake=name):
                self.assertEqual(self.field(name, "target"), "Player", "woken with the player as its target")

        # Watch the yard for a few seconds: movers leave their spots, the hider ducks and comes out.
        hider = gunman("Hider")
        crouched = set()
        moved = set()
        for _ in range(16):
            self.sim.ok("advance", seconds=0.25)
            crouched.add(self.sim.ok("call", target=hider, component="Animator", method="GetBool",
                                     args=["crouch"])["value"])
            for name, (_, does) in GUNMEN.items():
                if does == "moves" and name not in moved and not self.field(name, "isDead"):
                    if math.dist(self.position(name), start[name]) > 0.5:
                        moved.add(name)
        self.assertIn(True, crouched, "the hider took cover")
        for name, (_, does) in GUNMEN.items():
            if does == "moves":
                with self.subTest(moved=name):
                    # One the bot shot before its first step is excused.
                    self.assertTrue(name in moved or self.field(name, "isDead"), "left its spot")

        self.sim.ok("wait_for", target={"path": "Canvas/MissionComplete", "inactive": True}, active=True,
                    timeout=MISSION_SECONDS)
        for name in GUNMEN:
            with self.subTest(dead=name):
                self.assertTrue(self.field(name, "isDead"), "the bot fought through every gunman")
        self.assertLess(self.sim.get(GC, "GameController", "playerHP"), 100, "the gunmen's shots reached the player")
        self.assertEqual(self.sim.get(LEVEL_CONTROLLER, "LevelController", "killedEnemies"), 3,
                         "only the officers count")

    def test_the_autoplay_bot_completes_level_7_from_a_fresh_store(self):
        with tempfile.TemporaryDirectory() as data:
            result = subprocess.run([SIM, "--fresh", "--quiet", "--data-dir", data, "--content", str(CONTENT),
                                     "--autoplay", "--levels", "%d-%d" % (LEVEL, LEVEL)],
                                    capture_output=True, timeout=600)
        failures = result.stderr.decode()[-3000:]
        lines = [json.loads(l) for l in result.stdout.decode().splitlines()]
        self.assertEqual([l["level"] for l in lines], [LEVEL], failures)
        self.assertEqual(lines[0]["outcome"], "complete", failures)
        self.assertEqual(lines[0]["kills"], 3)
        self.assertLess(lines[0]["seconds"], MISSION_SECONDS)
        self.assertEqual(result.returncode, 0, failures)


if __name__ == "__main__":
    run_tests(globals())
