#!/usr/bin/env python3
"""The campaign's last levels through the simulator: the sharp bot completes the pump house and the
finale over several seeds (and through the main menu once the level list reaches them); in the pump house
the special trigger wakes its reserve and nothing else, and the fire's countdown is the level's own half
minute; in the finale each tactical terrorist keeps to its pattern. Levels are found by name in the game
controller's list, so the tests hold wherever the campaign order puts them. Every wait is bounded in game
time. Standard library only.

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
PUMP_HOUSE, FINALE = "Level14", "Level15"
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


class Finale(unittest.TestCase):
    """The finale's terrorists, all alerted and holding their fire, watched for 40 s of their routines."""

    WATCHED = ("Tactical1", "Tactical2", "Tactical3", "Tactical4", "TacticalExpert", "Tactical6")

    @classmethod
    def setUpClass(cls):
        sim = Sim()
        try:
            level = "Levels/" + FINALE
            sim.ok("globals", set={"currentLevelNumber": NUMBERS[FINALE]})
            sim.ok("load_scene", name="Gameplay")
            sim.ok("advance", seconds=1.5)  # their set-up enables alerting
            cls.points = {}
            for route in ("T1Alert/A", "T1Cover/A", "T2Alert/A", "T2Alert/B", "T3Alert/A", "T3Cover/A", "T4Alert/A",
                          "T5Move/A", "T5Move/B", "T6Alert/A", "T6Cover/A"):
                cls.points[route] = sim.get({"path": "%s/Routes/%s" % (level, route)}, "Transform", "position")
            for name in cls.WATCHED:
                target = {"path": "%s/%s" % (level, name)}
                sim.ok("set", target=target, component="TerroristController", field="fireRate", value=100000)
                sim.ok("call", target=target, component="TerroristController", method="getAlert", args=[])
            # Per terrorist: where it was, its frame behaviour and whether it gave up attack points, 4 times a second.
            cls.track = {name: [] for name in cls.WATCHED}
            for _ in range(40 * 4):
                sim.ok("advance", seconds=0.25)
                for name in cls.WATCHED:
                    target = {"path": "%s/%s" % (level, name)}
                    cls.track[name].append((sim.get(target, "Transform", "position"),
                                            sim.get(target, "TerroristController", "CurrentBehave"),
                                            sim.get(target, "TerroristController", "DontGoToAtack")))
        finally:
            sim.close()

    def visits(self, name, routes):
        """The points of `routes` the terrorist stood at, in order, each stay counted once."""
        out = []
        for position, _, _ in self.track[name]:
            for route in routes:
                p = self.points[route]
                if ((position[0] - p[0]) ** 2 + (position[2] - p[2]) ** 2) ** 0.5 < 0.8 and (not out or out[-1] != route):
                    out.append(route)
        return out

    def test_one_goes_to_ground_at_the_first_alarm_and_never_runs_to_its_attack_point(self):
        self.assertEqual(self.visits("Tactical1", ("T1Alert/A", "T1Cover/A")), ["T1Cover/A"])
        self.assertTrue(all(dont for _, _, dont in self.track["Tactical1"][8:]))

    def test_one_runs_its_attack_points_there_and_back(self):
        self.assertEqual(self.visits("Tactical2", ("T2Alert/A", "T2Alert/B"))[:3], ["T2Alert/A", "T2Alert/B", "T2Alert/A"])

    def test_one_turns_to_its_attack_point_and_its_cover_in_turn(self):
        seen = self.visits("Tactical3", ("T3Alert/A", "T3Cover/A"))
        self.assertEqual(seen[:4], ["T3Alert/A", "T3Cover/A", "T3Alert/A", "T3Cover/A"])

    def test_one_leans_out_of_cover_after_its_first_shooting_time(self):
        behaviours = [b for _, b, _ in self.track["Tactical4"]]
        self.assertIn("TacticalCover", behaviours)
        first = behaviours.index("TacticalCover")
        self.assertEqual(self.visits("Tactical4", ("T4Alert/A",)), ["T4Alert/A"])
        self.assertNotIn("TacticalMove", behaviours[first:], "it stays beside its pillar")

    def test_the_expert_walks_its_firing_points(self):
        self.assertEqual(self.visits("TacticalExpert", ("T5Move/A", "T5Move/B"))[:2], ["T5Move/A", "T5Move/B"])
        self.assertIn("TacticalMoveAndFire", [b for _, b, _ in self.track["TacticalExpert"]])

    def test_one_keeps_to_its_cover_once_it_got_there(self):
        self.assertEqual(self.visits("Tactical6", ("T6Alert/A", "T6Cover/A")), ["T6Alert/A", "T6Cover/A"])
        self.assertTrue(self.track["Tactical6"][-1][2], "it gave up its attack point")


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
        for name in (PUMP_HOUSE, FINALE):
            for seed in SEEDS:
                with self.subTest(level=name, seed=seed):
                    cleared, seconds = self.play(NUMBERS[name], seed)
                    self.assertTrue(cleared, seconds)

    def test_the_sharp_bot_completes_them_through_the_main_menu(self):
        for name in (PUMP_HOUSE, FINALE):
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
