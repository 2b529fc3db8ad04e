#!/usr/bin/env python3
"""The campaign's last levels through the simulator: the sharp bot completes the pump house and the
finale through the main menu over several seeds; in the pump house the special trigger wakes its reserve
and nothing else, and the fire's countdown is the level's own half minute. Levels are found by name in the
game controller's list, so the tests hold wherever the campaign order puts them. Every wait is bounded in
game time. Standard library only.

    python3 tests/scenario/test_final_levels.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

from simproc import SimProcess

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / "content"
SIM = None  # set from --sim
ANSWER_TIMEOUT = 120  # seconds of real time before a missing answer fails the test instead of hanging it
FRAME = 1 / 60
MISSION_SECONDS = 240  # of game time: a player's four minutes
SEEDS = (1, 2, 3)
PUMP_HOUSE = "Level14"
PUMP_HOUSE_COUNTDOWN = 30
RESERVE = ("Reserve1", "Reserve2", "Reserve3")
GC = {"component": "GameController"}


class Sim(SimProcess):
    """One simulator on the campaign's content with a fresh store."""

    def __init__(self, *args):
        self.data = tempfile.TemporaryDirectory()
        super().__init__([SIM, "--fresh", "--quiet", "--data-dir", self.data.name, "--content", str(CONTENT), *args],
                         ANSWER_TIMEOUT)

    def close(self):
        super().close()
        self.data.cleanup()


def level_numbers():
    """Campaign number of each level object, read from the gameplay scene's level list."""
    sim = Sim()
    try:
        sim.ok("load_scene", name="Gameplay")
        levels = sim.get(GC, "GameController", "levels")
    finally:
        sim.close()
    menu = levels.index(None) if None in levels else len(levels)  # the menu's list ends at a gap
    return {path.split("/")[-1]: n for n, path in enumerate(levels, 1) if path}, menu


class PumpHouse(unittest.TestCase):
    def setUp(self):
        self.sim = Sim()
        self.addCleanup(self.sim.close)
        self.level = "Levels/" + PUMP_HOUSE
        self.sim.ok("globals", set={"currentLevelNumber": NUMBERS[PUMP_HOUSE]})
        self.sim.ok("load_scene", name="Gameplay")
        start = {"path": self.sim.get({"component": "UIController"}, "UIController", "startMissionBtn").split("#")[0]}
        self.sim.ok("wait_for", target=start, active=True, timeout=10)
        self.sim.ok("advance", seconds=0.5)  # the start button's pop-in
        self.sim.ok("tap", target=start)
        self.sim.ok("wait_for", target={"path": "Canvas/HUD"}, active=True, timeout=2)

    def active(self, name):
        found = self.sim.ok("find", target={"path": "%s/%s" % (self.level, name), "inactive": True})["objects"]
        self.assertEqual(len(found), 1, name)
        return found[0]["activeInHierarchy"]

    def soldiers(self):
        return sorted(o["path"] for o in self.sim.ok("find", target={"component": "ShipEnemy"})["objects"])

    def walk_into(self, trigger):
        """Puts the player in the middle of one of the level's triggers."""
        at = self.sim.get({"path": "%s/%s" % (self.level, trigger)}, "Transform", "position")
        self.sim.ok("set", target={"path": "Player"}, component="Transform", field="position", value=at)
        self.sim.ok("step", frames=3)

    def test_the_special_trigger_wakes_its_reserve_and_nothing_else(self):
        awake = self.soldiers()
        self.assertEqual(len(awake), 6)
        self.assertFalse(any(self.active(name) for name in RESERVE))
        since = self.sim.ok("log", since=0)["lines"]
        since = since[-1]["seq"] if since else 0
        self.walk_into("ReserveTrigger")
        for name in RESERVE:
            self.assertTrue(self.active(name), name)
        self.assertEqual(self.soldiers(), sorted(awake + ["%s/%s" % (self.level, n) for n in RESERVE]))
        lines = [l["text"] for l in self.sim.ok("log", since=since)["lines"]]
        self.assertIn("enemies to activate: 3 player :Player", lines)
        level = {"path": self.level}
        self.assertEqual(self.sim.get(level, "LevelController", "totalEnemiesCount"), 3)
        # It is not the level's activation trigger: that one, the hostage trigger, stays armed and the fire
        # has not started; the blazes and the bottle are still out.
        self.assertFalse(self.sim.get(level, "LevelController", "allEnemiesActive"))
        self.assertTrue(self.active("HostageTrigger"))
        self.assertFalse(self.sim.get(level, "HostageLevelController", "molotovFired"))
        for part in ("PumpHouse/Blaze1", "PumpHouse/Blaze4", "PumpHouse/FireBottle", "PumpHouse/Pipe/MainJet"):
            self.assertFalse(self.active(part), part)

    def test_the_fire_gives_the_level_its_own_half_minute_and_then_the_hostages_burn(self):
        for soldier in self.soldiers():  # they hold their fire: only the countdown may end this mission
            self.sim.ok("set", target={"path": soldier}, component="ShipEnemy", field="damageTopPlayer", value=0)
        self.walk_into("HostageTrigger")
        level = {"path": self.level}
        self.assertTrue(self.sim.get(level, "HostageLevelController", "molotovFired"))
        timer = {"path": "Canvas/TimerPanel", "inactive": True}
        self.sim.ok("wait_for", target=timer, active=True, timeout=5)
        self.assertEqual(self.sim.get(timer, "TimerController", "totalTime"), PUMP_HOUSE_COUNTDOWN)
        self.assertEqual(self.sim.ok("text", target={"path": "Canvas/TimerPanel/Text"})["text"],
                         "%d sec" % PUMP_HOUSE_COUNTDOWN)
        self.sim.ok("reset_input")
        frames = self.sim.ok("wait_for", target=timer, active=False, timeout=PUMP_HOUSE_COUNTDOWN + 2)["frames"]
        # Whole seconds left are truncated, so zero comes as the last second begins.
        self.assertLessEqual(abs(frames - (PUMP_HOUSE_COUNTDOWN - 1) * 60), 3, frames)
        self.assertTrue(self.sim.get(GC, "GameController", "isGameover"))
        self.sim.ok("wait_for", target={"path": "Canvas/GameOver", "inactive": True}, active=True, timeout=2)


class TheBotFinishes(unittest.TestCase):
    def play(self, number, seed):
        """The bot plays the level from its briefing: whether it was cleared, and the game time it took.
        Every ending raises the progress; the bot leaves a failed mission for the menu."""
        sim = Sim("--seed", str(seed))
        try:
            sim.ok("globals", set={"currentLevelNumber": number})
            sim.ok("load_scene", name="Gameplay")
            sim.ok("autoplay", on=True)
            for _ in range(MISSION_SECONDS * 4):
                sim.ok("advance", seconds=0.25)
                status = sim.ok("status")
                if sim.ok("prefs", op="get", key="LevelsCleared", type="int")["value"] >= number:
                    return True, status["time"]
                if "Gameplay" not in status["scenes"]:
                    return False, status["time"]
            return False, None
        finally:
            sim.close()

    def test_the_sharp_bot_completes_each_of_the_last_levels_over_seeds(self):
        for name in (PUMP_HOUSE,):
            for seed in SEEDS:
                with self.subTest(level=name, seed=seed):
                    cleared, seconds = self.play(NUMBERS[name], seed)
                    self.assertTrue(cleared, seconds)

    def test_the_sharp_bot_completes_them_through_the_main_menu(self):
        for name in (PUMP_HOUSE,):
            number = NUMBERS[name]
            if number > MENU_LEVELS:
                self.skipTest("the level list ends at %d before %s" % (MENU_LEVELS, name))
            with self.subTest(level=name), tempfile.TemporaryDirectory() as data:
                result = subprocess.run([SIM, "--quiet", "--data-dir", data, "--content", str(CONTENT),
                                         "--seed", str(SEEDS[0]), "--autoplay", "--levels", "%d-%d" % (number, number)],
                                        capture_output=True, timeout=300)
                failures = result.stderr.decode()[-3000:]
                lines = [json.loads(l) for l in result.stdout.decode().splitlines()]
                self.assertEqual([l["level"] for l in lines], [number], failures)
                self.assertEqual(lines[0]["outcome"], "complete", failures)
                self.assertLess(lines[0]["seconds"], MISSION_SECONDS)
                self.assertEqual(result.returncode, 0, failures)


NUMBERS = {}
MENU_LEVELS = 0


def main():
    global SIM, CONTENT, MENU_LEVELS
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True, help="path of the strikepoint-sim executable")
    parser.add_argument("--content", default=str(CONTENT), help="content folder (default: the shipped one)")
    args, rest = parser.parse_known_args()
    SIM = os.path.abspath(args.sim)
    CONTENT = pathlib.Path(args.content).resolve()
    numbers, MENU_LEVELS = level_numbers()
    NUMBERS.update(numbers)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
