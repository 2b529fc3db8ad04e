#!/usr/bin/env python3
"""The bomb levels of the real campaign through the simulator: the autoplay bot completes the button-flow
level, the hands-flow level and the level without a bomb task; on the hands-flow level the arming code
the animation keys in is three digits and the blast opens the bricked-up way; on the level without a bomb
task the blast takes the guards with it and the level is cleared without Dollars. Every wait is bounded
in game time. Standard library only.

    python3 tests/scenario/test_bomb_levels.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
"""
import json
import pathlib
import subprocess
import tempfile
import unittest

from simproc import SimProcess, run_tests

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / "content"
SIM = None  # set from --sim
ANSWER_TIMEOUT = 120  # seconds of real time before a missing answer fails the test instead of hanging it
BUTTON_LEVEL, HANDS_LEVEL, NO_TASK_LEVEL = 9, 10, 11
MISSION_SECONDS = 300  # of game time
GC = {"path": "GameController"}


class Sim(SimProcess):
    """One simulator on the campaign's content with a fresh store, on one level with the bot playing."""

    def __init__(self, level):
        self.data = tempfile.TemporaryDirectory()
        super().__init__([SIM, "--fresh", "--quiet", "--data-dir", self.data.name, "--content", str(CONTENT)],
                         ANSWER_TIMEOUT)
        self.ok("globals", set={"currentLevelNumber": level})
        self.ok("load_scene", name="Gameplay")
        self.ok("autoplay", on=True)

    def close(self):
        super().close()
        self.data.cleanup()

    def pref(self, key):
        return self.ok("prefs", op="get", key=key, type="int")["value"]


class BombLevels(unittest.TestCase):
    def play(self, level):
        sim = Sim(level)
        self.addCleanup(sim.close)
        return sim

    def test_the_bot_completes_the_bomb_levels_of_both_flows_and_the_one_without_a_bomb_task(self):
        with tempfile.TemporaryDirectory() as data:
            result = subprocess.run([SIM, "--fresh", "--data-dir", data, "--content", str(CONTENT),
                                     "--autoplay", "--levels", "%d-%d" % (BUTTON_LEVEL, NO_TASK_LEVEL)],
                                    capture_output=True, timeout=600)
        log = result.stderr.decode()
        lines = [json.loads(l) for l in result.stdout.decode().splitlines()]
        self.assertEqual([l["level"] for l in lines], [BUTTON_LEVEL, HANDS_LEVEL, NO_TASK_LEVEL], log[-3000:])
        for l in lines:
            with self.subTest(level=l["level"]):
                self.assertEqual(l["outcome"], "complete", log[-3000:])
                # The countdown alone is 20 s: nothing ends these levels before a bomb has blown.
                self.assertGreater(l["seconds"], 20)
                self.assertLess(l["seconds"], MISSION_SECONDS)
        self.assertEqual(lines[2]["reward"], 0, "the bomb-cleared panel pays nothing")
        self.assertEqual(lines[2]["dollars"], lines[2]["startDollars"])
        self.assertEqual(result.returncode, 0, log[-3000:])

    def test_the_hands_flow_keys_in_a_three_digit_code_and_the_blast_opens_the_way(self):
        sim = self.play(HANDS_LEVEL)
        level = "Levels/Level%d" % HANDS_LEVEL
        block = {"path": level + "/Breach/Block"}
        self.assertTrue(sim.ok("find", target=block)["objects"][0]["activeInHierarchy"])
        sim.ok("wait_for", target={"path": "Canvas/BombHUD"}, active=True, timeout=MISSION_SECONDS)
        sim.ok("wait_for", target={"path": level + "/BombSpot", "inactive": True}, active=False, timeout=30)
        code = sim.get({"path": "GameController"}, "PlantBomb", "plantedBombDigits")
        self.assertRegex(code, r"^[0-9]{3}$", "three key presses over the hold")
        sim.ok("wait_for", target={"path": level + "/Breach/Bomb"}, active=True, timeout=5)
        sim.ok("wait_for", target={"path": "Canvas/TimerPanel"}, active=True, timeout=5)
        sim.ok("wait_for", target={"path": level + "/Breach/Block", "inactive": True}, active=False, timeout=25)
        self.assertEqual(sim.get({"path": level}, "LevelController", "plantedBombCount"), 1)
        sim.ok("wait_for", target={"path": "Canvas/MissionComplete"}, active=True, timeout=5)
        self.assertGreater(sim.get(GC, "GameController", "playerHP"), 0, "the bot got clear")

    def test_the_level_without_a_bomb_task_is_cleared_after_the_blast_takes_the_guards(self):
        sim = self.play(NO_TASK_LEVEL)
        level = "Levels/Level%d" % NO_TASK_LEVEL
        for guard in ("Guard1", "Guard2"):
            self.assertEqual(sim.get({"path": "%s/%s" % (level, guard)}, "TerroristController", "Health"), 100)
        charge = {"path": level + "/Mast/Charge", "inactive": True}
        sim.ok("wait_for", target=charge, active=True, timeout=MISSION_SECONDS)
        sim.ok("wait_for", target=charge, active=False, timeout=25)
        blast = sim.ok("status")["time"]
        done = sim.ok("wait_for", target={"path": "Canvas/PlantBombCompleted"}, active=True, timeout=5)
        self.assertLessEqual(abs(done["frames"] - 120), 1, "cleared 2.0 s after the blast")
        for guard in ("Guard1", "Guard2"):
            with self.subTest(guard=guard):
                # A dead terrorist is replaced by his body.
                target = {"path": "%s/%s" % (level, guard), "inactive": True}
                if sim.ok("find", target=target)["objects"]:
                    self.assertLessEqual(sim.get(target, "TerroristController", "Health"), 0)
        self.assertEqual(sim.pref("LevelsCleared"), NO_TASK_LEVEL)
        self.assertEqual(sim.pref("Dollars"), 0)
        self.assertEqual(sim.ok("status")["timeScale"], 0)
        self.assertGreater(blast, 20)


if __name__ == "__main__":
    run_tests(globals())
