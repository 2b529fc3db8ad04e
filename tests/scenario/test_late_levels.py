#!/usr/bin/env python3
"""The late kill levels of the real campaign through the simulator: the autoplay bot completes each one
through the main menu from a fresh store, and the kills its conditions ask for are the ones the game
counted — sniper kills and head shots on the rooftop level, grenade kills (with the grenades the level
hands out) on the grenade level. Every wait is bounded in game time. Standard library only.

    python3 tests/scenario/test_late_levels.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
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
MISSION_SECONDS = 300  # of game time
SEEDS = (1, 3)
GC = {"path": "GameController"}
SNIPER_SLOT = 5

# Per level: the kills it asks for, and the least of each count the level controller must hold at the end.
LEVELS = {
    12: {"kills": 12, "counted": {"specialGunKilled": 8, "killedWithGrenade": 3}},
    13: {"kills": 9, "counted": {"specialGunKilled": 7, "KilledByHeadShots": 4}},
}
HANDED_GRENADES = 6  # level 12's own, on top of the store's none


class Sim(SimProcess):
    """One simulator on the campaign's content with a fresh store, on one level with the bot playing."""

    def __init__(self, level):
        self.data = tempfile.TemporaryDirectory()
        super().__init__([SIM, "--fresh", "--quiet", "--data-dir", self.data.name, "--content", str(CONTENT)],
                         ANSWER_TIMEOUT)
        self.ok("globals", set={"currentLevelNumber": level})
        self.ok("load_scene", name="Gameplay")

    def close(self):
        super().close()
        self.data.cleanup()


class LateLevels(unittest.TestCase):
    def test_the_bot_completes_each_late_level_through_the_menu_on_several_seeds(self):
        first, last = min(LEVELS), max(LEVELS)
        for seed in SEEDS:
            with self.subTest(seed=seed), tempfile.TemporaryDirectory() as data:
                result = subprocess.run([SIM, "--fresh", "--quiet", "--data-dir", data, "--content", str(CONTENT),
                                         "--seed", str(seed), "--autoplay", "--levels", "%d-%d" % (first, last)],
                                        capture_output=True, timeout=600)
                log = result.stderr.decode()[-3000:]
                lines = [json.loads(l) for l in result.stdout.decode().splitlines()]
                self.assertEqual([l["level"] for l in lines], sorted(LEVELS), log)
                for l in lines:
                    self.assertEqual(l["outcome"], "complete", (l, log))
                    self.assertEqual(l["kills"], LEVELS[l["level"]]["kills"])
                    self.assertLess(l["seconds"], MISSION_SECONDS)
                    self.assertGreater(l["reward"], 0, "the tally paid")
                self.assertEqual(result.returncode, 0, log)

    def play_to_the_end(self, level):
        sim = Sim(level)
        self.addCleanup(sim.close)
        target = {"path": "Levels/Level%d" % level}
        self.grenades_at_start = sim.get(GC, "GameController", "grenadeCount")
        sim.ok("autoplay", on=True)
        sim.ok("wait_for", target={"path": "Canvas/MissionComplete"}, active=True, timeout=MISSION_SECONDS)
        sim.ok("autoplay", on=False)
        counts = {f: sim.get(target, "LevelController", f)
                  for f in ("killedEnemies", "taskCompleted", "totaltask", *LEVELS[level]["counted"])}
        return sim, counts

    def test_the_rooftop_counts_sniper_kills_and_head_shots(self):
        sim, counts = self.play_to_the_end(13)
        self.assertEqual(sim.get({"path": "Player"}, "WeaponHolder", "currentSlot"), SNIPER_SLOT,
                         "the conditions handed over the sniper rifle and the bot kept it")
        self.assertEqual(counts["killedEnemies"], LEVELS[13]["kills"])
        for field, least in LEVELS[13]["counted"].items():
            self.assertGreaterEqual(counts[field], least, field)
        self.assertEqual(counts["taskCompleted"], counts["totaltask"])
        self.assertEqual(counts["totaltask"], 3, "kills, the sniper's kills and the head shots")
        self.assertEqual(sim.get(GC, "GameController", "headShots"), counts["KilledByHeadShots"])

    def test_the_motor_pool_counts_grenade_kills_with_the_grenades_it_hands_out(self):
        sim, counts = self.play_to_the_end(12)
        self.assertEqual(self.grenades_at_start, HANDED_GRENADES, "a fresh store has none")
        self.assertEqual(counts["killedEnemies"], LEVELS[12]["kills"])
        for field, least in LEVELS[12]["counted"].items():
            self.assertGreaterEqual(counts[field], least, field)
        self.assertEqual(counts["taskCompleted"], counts["totaltask"])
        self.assertEqual(counts["totaltask"], 3, "kills, the M4's kills and the grenade kills")
        thrown = HANDED_GRENADES - sim.get(GC, "GameController", "grenadeCount")
        self.assertGreaterEqual(thrown, 1, "the grenade kills came from grenades thrown")
        # The level's grenades are the mission's only: what is left of them is not kept.
        self.assertEqual(sim.ok("prefs", op="get", key="Grenades", type="int")["value"], 0)


if __name__ == "__main__":
    run_tests(globals())
