#!/usr/bin/env python3
"""The whole campaign through the simulator: the sharp bot clears every level of the gameplay scene in
order from a fresh store, each started from the main menu and each within a bounded game time, and the
Dollars after the run are reported; the evaluation over seeds gives the same figures for the same seeds
with either profile. Standard library only.

    python3 tests/scenario/test_campaign.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
"""
import argparse
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

from simproc import SimProcess

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / "content"
SIM = None  # set from --sim
LEVEL_SECONDS = 120  # of game time: the longest a level may take the sharp bot
START_CASH = 300     # the main menu's one-time gift


def run_sim(*args, timeout=300):
    with tempfile.TemporaryDirectory() as data:
        result = subprocess.run([SIM, "--fresh", "--quiet", "--data-dir", data, "--content", str(CONTENT), *args],
                                capture_output=True, timeout=timeout)
    lines = [json.loads(l) for l in result.stdout.decode().splitlines() if l.startswith("{")]
    return result, lines


def campaign_length():
    """The levels the game itself lists in its gameplay scene, up to the first number without a level."""
    with tempfile.TemporaryDirectory() as data:
        sim = SimProcess([SIM, "--fresh", "--quiet", "--data-dir", data, "--content", str(CONTENT)], 60)
        try:
            sim.ok("load_scene", name="Gameplay")
            levels = sim.get({"component": "GameController"}, "GameController", "levels")
        finally:
            sim.ok("quit")
            sim.close()
    return levels.index(None) if None in levels else len(levels)


class Campaign(unittest.TestCase):
    def test_the_sharp_bot_clears_every_level_in_order_from_a_fresh_store(self):
        last = campaign_length()
        self.assertGreaterEqual(last, 11)
        result, lines = run_sim("--autoplay", "--levels", "1-%d" % last)
        errors = result.stderr.decode()[-3000:]
        self.assertEqual([l["level"] for l in lines], list(range(1, last + 1)), errors)
        balance = START_CASH
        for line in lines:
            with self.subTest(level=line["level"]):
                self.assertEqual(line["outcome"], "complete", errors)
                self.assertLess(line["seconds"], LEVEL_SECONDS, line)
                self.assertGreater(line["health"], 0, line)
                # What the menu's purchases took comes off before the mission; the tally adds the reward.
                self.assertLessEqual(line["startDollars"], balance, line)
                self.assertEqual(line["dollars"], line["startDollars"] + line["reward"], line)
                balance = line["dollars"]
        self.assertEqual(result.returncode, 0, errors)
        earned = sum(l["reward"] for l in lines)
        print("\ncampaign of %d levels: %d Dollars earned, %d Dollars after the run (fresh store, %d start cash)"
              % (last, earned, balance, START_CASH), file=sys.stderr)

    def test_the_evaluation_gives_the_same_figures_for_the_same_seeds(self):
        for profile in ("human", "sharp"):
            with self.subTest(profile=profile):
                args = ("--evaluate", "--level", "1", "--seeds", "2", "--seed", "5", "--bot-profile", profile)
                first, lines = run_sim(*args)
                again, repeat = run_sim(*args)
                self.assertEqual(first.returncode, 0, first.stderr.decode()[-2000:])
                self.assertEqual(lines, repeat)
                runs, summary = lines[:-1], lines[-1]
                self.assertEqual([(r["level"], r["seed"], r["profile"]) for r in runs],
                                 [(1, 5, profile), (1, 6, profile)])
                wins = [r for r in runs if r["outcome"] == "complete"]
                self.assertEqual((summary["level"], summary["runs"], summary["wins"]), (1, 2, len(wins)))
                self.assertAlmostEqual(summary["successRate"], len(wins) / 2, places=3)
                self.assertAlmostEqual(summary["meanHealth"], sum(r["health"] for r in runs) / 2, places=2)
                self.assertAlmostEqual(summary["meanSeconds"], sum(r["seconds"] for r in runs) / 2, places=2)

    def test_each_run_of_an_evaluation_is_the_autoplay_run_of_its_seed(self):
        # Each run is a process of its own: what ran before it in the evaluation changes nothing.
        _, evaluated = run_sim("--evaluate", "--levels", "1-2", "--seeds", "2", "--seed", "3",
                               "--bot-profile", "human")
        runs = [l for l in evaluated if "seed" in l]
        self.assertEqual([(r["level"], r["seed"]) for r in runs], [(1, 3), (1, 4), (2, 3), (2, 4)])
        keys = ("outcome", "seconds", "health", "kills", "reward")
        for r in runs[1:]:
            with self.subTest(level=r["level"], seed=r["seed"]):
                _, alone = run_sim("--autoplay", "--level", str(r["level"]), "--seed", str(r["seed"]),
                                   "--bot-profile", "human")
                self.assertEqual(len(alone), 1)
                self.assertEqual({k: r[k] for k in keys}, {k: alone[0][k] for k in keys})

    def test_the_bot_declines_the_low_health_offer_and_plays_on(self):
        for profile in ("sharp", "human"):
            with self.subTest(profile=profile), tempfile.TemporaryDirectory() as data:
                sim = SimProcess([SIM, "--fresh", "--quiet", "--data-dir", data, "--content", str(CONTENT),
                                  "--bot-profile", profile], 60)
                try:
                    sim.ok("boot")
                    sim.ok("wait_for", target={"component": "MainMenuController"}, active=True, timeout=30)
                    sim.ok("globals", set={"currentLevelNumber": 1})
                    sim.ok("load_scene", name="Gameplay")
                    sim.ok("autoplay", on=True)
                    sim.ok("wait_for", target={"path": "Canvas/HUD"}, active=True, timeout=10)
                    sim.ok("call", target={"component": "PlayerBody"}, component="PlayerBody", method="ApplyDamage",
                           args=[75])
                    offer = {"path": "Canvas/LowHealthPopUp"}
                    sim.ok("wait_for", target=offer, active=True, timeout=2)
                    sim.ok("wait_for", target=offer, active=False, timeout=5)  # answered, as a player taps
                    self.assertEqual(sim.ok("status")["timeScale"], 1)
                    self.assertEqual(sim.get({"component": "GameController"}, "GameController", "playerHP"), 25)
                    sim.ok("wait_for", target={"path": "Canvas/MissionComplete", "inactive": True}, active=True,
                           timeout=LEVEL_SECONDS)
                finally:
                    sim.close()


def main():
    global SIM
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    args, rest = parser.parse_known_args()
    SIM = args.sim
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
