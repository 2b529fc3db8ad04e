#!/usr/bin/env python3
"""Missions of the real campaign played through the simulator as an outside program: the autoplay bot
winning and being paid, the player killed, a failed condition, pausing through the HUD, the bot playing
levels 1 to 4 through the menus and saving the hostages of level 6. Every wait is bounded in game time.
Standard library only.

    python3 tests/scenario/test_gameplay.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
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
FRAME = 1 / 60
MISSION_SECONDS = 300  # of game time
START_CASH = 300  # the main menu's one-time gift


class Sim(SimProcess):
    """One simulator on the campaign's content with a fresh store."""

    def __init__(self, *args):
        self.data = tempfile.TemporaryDirectory()
        super().__init__([SIM, "--fresh", "--quiet", "--data-dir", self.data.name, "--content", str(CONTENT), *args],
                         ANSWER_TIMEOUT)

    def stderr(self, tail=4000):
        return super().stderr(tail)

    def close(self):
        super().close()
        self.data.cleanup()


GC = {"component": "GameController"}
UI = {"component": "UIController"}
LEVEL = {"component": "LevelController"}


class Gameplay(unittest.TestCase):
    def setUp(self):
        self.sim = Sim()
        self.addCleanup(self.sim.close)

    # ---- helpers

    def open_level(self, level):
        self.sim.ok("globals", set={"currentLevelNumber": level})
        self.sim.ok("load_scene", name="Gameplay")

    def ui_object(self, field):
        """The path of an object the interface component points at."""
        path = self.sim.get(UI, "UIController", field)
        self.assertIsInstance(path, str, "the interface's %s is not set" % field)
        return {"path": path.split("#")[0], "inactive": True}  # a component ref reads "path#Type"

    def button_calling(self, operation):
        """The HUD button whose press or click calls that operation of the game controller."""
        found = self.sim.ok("find", target={"component": "Button", "inactive": True})["objects"]
        for obj in found:
            target = {"path": obj["path"], "inactive": True}
            for event in ("onClick", "onPress"):
                if any(b["call"] == operation for b in self.sim.get(target, "Button", event)):
                    return target
        self.fail("no button calls %s" % operation)

    def wait_for(self, seconds, **condition):
        return self.sim.ok("wait_for", timeout=seconds, **condition)["frames"]

    def start_mission(self):
        """Taps the briefing's start button once it has popped in, as a player would."""
        start = self.ui_object("startMissionBtn")
        self.wait_for(10, target=start, active=True)
        self.sim.ok("advance", seconds=0.5)  # its pop-in tween
        self.sim.ok("tap", target=start)
        self.wait_for(2, target=self.ui_object("hudParent"), active=True)

    def time(self):
        return self.sim.ok("status")["time"]

    def enemies(self):
        return [o["path"] for o in self.sim.ok("find", target={"component": "ShipEnemy"})["objects"]]

    # ---- the scenarios

    def test_the_bot_wins_level_1_and_the_tally_pays_kills_head_shots_and_half_the_health(self):
        self.open_level(1)
        self.assertEqual(self.sim.ok("prefs", op="get", key="LevelsCleared", type="int")["value"], 0)
        self.sim.ok("autoplay", on=True)
        self.wait_for(MISSION_SECONDS, target=self.ui_object("missionCompleteParent"), active=True)
        health = self.sim.get(GC, "GameController", "playerHP")  # what the tally counts
        self.wait_for(30, target=self.ui_object("buttonParent"), active=True)  # its last step pays out
        self.sim.ok("autoplay", on=False)
        kills = self.sim.get(LEVEL, "LevelController", "killedEnemies")
        heads = self.sim.get(GC, "GameController", "headShots")
        self.assertGreaterEqual(kills, self.sim.get(LEVEL, "LevelController", "totalEnemiesCount"))
        self.assertGreater(kills, 0)
        self.assertGreater(health, 0)
        paid = kills * 50 + heads * 25 + health // 2
        self.assertEqual(self.sim.ok("prefs", op="get", key="Dollars", type="int")["value"], paid)
        self.assertEqual(self.sim.get(UI, "UIController", "totalRewardEarned"), paid)
        self.assertEqual(self.sim.ok("text", target=self.ui_object("totalRewardText"))["text"], str(paid))
        self.assertEqual(self.sim.ok("text", target=self.ui_object("healthRemainingVal"))["text"], "%d%%" % health)
        self.assertEqual(self.sim.ok("prefs", op="get", key="LevelsCleared", type="int")["value"], 1)

    def test_a_killed_player_sees_the_game_over_screen_one_second_later_with_time_stopped(self):
        self.open_level(1)
        # Every soldier's shot is deadly, and all of them come for the player.
        for path in self.enemies():
            self.sim.ok("set", target={"path": path}, component="ShipEnemy", field="damageTopPlayer", value=1000)
            self.sim.ok("call", target={"path": path}, component="ShipEnemy", method="AlertNow", args=[])
        self.start_mission()
        game_over = self.ui_object("gameOverParent")
        self.wait_for(120, target=GC, component="GameController", field="isGameover", equals=True)
        self.assertEqual(self.sim.get(GC, "GameController", "playerHP"), 0)
        self.assertFalse(self.sim.ok("find", target=game_over)["objects"][0]["activeInHierarchy"])
        killed_at = self.time()
        frames = self.wait_for(5, target=game_over, active=True)
        self.assertLessEqual(abs(frames - 60), 1, frames)
        shown_at = self.time()
        self.assertLessEqual(abs(shown_at - killed_at - 1.0), FRAME + 1e-9)
        status = self.sim.ok("status")
        self.assertEqual(status["timeScale"], 0)
        self.sim.ok("advance", seconds=2)
        self.assertEqual(self.time(), shown_at)  # game time stands still behind the screen
        self.assertEqual(self.sim.ok("prefs", op="get", key="LevelsCleared", type="int")["value"], 0)

    def test_kill_3_with_2_head_shots_fails_when_the_third_kill_lands_with_only_one(self):
        self.open_level(1)
        record = self.sim.get({"component": "LevelMeta"}, "LevelMeta", "levelConditions")
        record.update({"isKillEnemies": True, "totalEnemies": 3, "isKillWithHeadShot": True, "headShotCount": 2})
        self.sim.ok("set", target={"component": "LevelMeta"}, component="LevelMeta", field="levelConditions",
                    value=record)
        self.sim.ok("call", target=LEVEL, component="LevelController", method="SetLevelData", args=[])
        self.start_mission()
        first, second, third = self.enemies()[:3]

        def hit(enemy, zone, damage):
            self.sim.ok("call", target={"path": enemy + "/" + zone}, component="HitPoint", method="ApplyDamage",
                        args=[damage, False])

        # A head zone deals its own damage, whatever the weapon's: with 1 health left it is a head-shot kill.
        self.sim.ok("set", target={"path": first}, component="ShipEnemy", field="TotalHelath", value=1)
        hit(first, "Head", 0)
        hit(second, "Body", 500)
        self.assertEqual(self.sim.get(LEVEL, "LevelController", "killedEnemies"), 2)
        self.assertEqual(self.sim.get(LEVEL, "LevelController", "KilledByHeadShots"), 1)
        self.sim.ok("step", frames=1)
        self.assertFalse(self.sim.get(GC, "GameController", "isGameover"))  # two kills: still on
        hit(third, "Body", 500)
        self.assertEqual(self.sim.get(LEVEL, "LevelController", "killedEnemies"), 3)
        self.assertTrue(self.sim.get(GC, "GameController", "isGameover"))  # decided with the third kill
        frames = self.wait_for(5, target=self.ui_object("gameOverParent"), active=True)
        self.assertLessEqual(abs(frames - 60), 1, frames)
        self.assertFalse(self.sim.ok("find", target=self.ui_object("missionCompleteParent"))["objects"][0]["active"])
        self.assertEqual(self.sim.ok("prefs", op="get", key="Dollars", type="int")["value"], 0)

    def test_the_hud_pause_button_stops_the_game_and_resume_goes_on(self):
        self.open_level(1)
        self.start_mission()
        pause_menu = self.ui_object("pauseMenuParent")
        self.sim.ok("tap", target=self.button_calling("pauseGameOnClick"))
        self.sim.ok("step", frames=2)  # pressed, then released: a click
        self.assertEqual(self.sim.ok("status")["timeScale"], 0)
        self.assertTrue(self.sim.ok("find", target=pause_menu)["objects"][0]["activeInHierarchy"])
        paused_at = self.time()
        soldier = {"path": self.enemies()[0]}
        where = self.sim.ok("find", target=soldier)["objects"][0]["position"]
        self.sim.ok("advance", seconds=3)
        self.assertEqual(self.time(), paused_at)
        self.assertEqual(self.sim.ok("find", target=soldier)["objects"][0]["position"], where)
        self.sim.ok("tap", target=self.button_calling("resumeGameOnclick"))
        self.sim.ok("step", frames=2)
        self.assertEqual(self.sim.ok("status")["timeScale"], 1)
        self.assertFalse(self.sim.ok("find", target=pause_menu)["objects"][0]["activeInHierarchy"])
        resumed_at = self.time()
        frames = self.sim.ok("advance", seconds=1)["frames"]
        self.assertAlmostEqual(self.time() - resumed_at, frames * FRAME, places=6)

    def test_the_bot_fights_through_every_kind_of_terrorist_and_completes_the_compound(self):
        self.open_level(8)
        level = {"path": "Levels/Level8"}
        terrorists = self.sim.ok("find", target={"component": "TerroristController"})["objects"]
        kinds = {self.sim.get({"path": t["path"]}, "TerroristController", "TypeOfEnemies") for t in terrorists}
        self.assertEqual(kinds, {"Chief", "Commandor", "Soldier", "Ranger", "Roof", "rocketLauncher", "Tactical",
                                 "CustomCover", "TacticalExpert"})
        self.sim.ok("autoplay", on=True)
        self.wait_for(MISSION_SECONDS, target=self.ui_object("missionCompleteParent"), active=True)
        self.sim.ok("autoplay", on=False)
        self.assertEqual(self.sim.ok("find", target={"component": "TerroristController"})["objects"], [],
                         "every terrorist fell before the commander")
        self.assertEqual(self.sim.get(level, "LevelController", "killedEnemies"), 1,
                         "only the commander counts toward the kill task")
        self.assertFalse(self.sim.get(GC, "GameController", "isGameover"))

    def test_the_bot_saves_the_hostages_of_level_6_by_shooting_the_pipe(self):
        self.open_level(6)
        level = {"path": "Levels/Level6"}
        self.sim.ok("autoplay", on=True)
        self.wait_for(MISSION_SECONDS, target={"path": "Canvas/HostageComplete"}, active=True)
        self.assertTrue(self.sim.get(level, "HostageLevelController", "molotovFired"))
        self.assertEqual(self.sim.get(level, "LevelController", "RescuedHostagesCount"), 3)
        for part in ("Blaze1", "Blaze2", "Blaze3", "Pipe/Section1", "Pipe/Section2"):
            found = self.sim.ok("find", target={"path": "Levels/Level6/Storeroom/" + part, "inactive": True})
            self.assertFalse(found["objects"][0]["active"], part)
        self.assertFalse(self.sim.get(GC, "GameController", "isGameover"))
        self.assertEqual(self.sim.ok("prefs", op="get", key="LevelsCleared", type="int")["value"], 6)
        self.assertEqual(self.sim.ok("prefs", op="get", key="Dollars", type="int")["value"], 0)

    def test_the_bot_plays_levels_1_to_4_through_the_menus_from_a_fresh_store(self):
        with tempfile.TemporaryDirectory() as data:
            result = subprocess.run([SIM, "--quiet", "--data-dir", data, "--content", str(CONTENT),
                                     "--autoplay", "--levels", "1-4"], capture_output=True, timeout=600)
            lines = [json.loads(l) for l in result.stdout.decode().splitlines()]
            failures = result.stderr.decode()[-3000:]
            self.assertEqual([l["level"] for l in lines], [1, 2, 3, 4], failures)
            balance = START_CASH  # the welcome's gift, taken before the first mission
            for line in lines:
                with self.subTest(level=line["level"]):
                    self.assertEqual(line["outcome"], "complete", failures)
                    self.assertLess(line["seconds"], MISSION_SECONDS)
                    self.assertGreater(line["kills"], 0)
                    bonus = line["reward"] - line["kills"] * 50 - line["headShots"] * 25
                    self.assertTrue(0 <= bonus <= 50, line)  # half the health left, 0..100
                    # Between missions the menu only takes money; the tally's pay adds up in the store.
                    self.assertLessEqual(line["startDollars"], balance, line)
                    self.assertEqual(line["dollars"], line["startDollars"] + line["reward"], line)
                    balance = line["dollars"]
            self.assertEqual(result.returncode, 0, failures)
            spent = START_CASH + sum(l["reward"] for l in lines) - lines[-1]["dollars"]
            self.assertGreater(spent, 0, "the bot bought something with its Dollars")
            # What the run left in the store, read back by a second game on the same data.
            stored = SimProcess([SIM, "--quiet", "--data-dir", data, "--content", str(CONTENT)], ANSWER_TIMEOUT)
            try:
                def stored_int(key):
                    return stored.ok("prefs", op="get", key=key, type="int")["value"]
                self.assertEqual(stored_int("LevelsCleared"), 4)
                self.assertEqual(stored_int("StartCashAwarded"), 1)
                self.assertEqual(stored_int("Dollars"), lines[-1]["dollars"])
                self.assertGreaterEqual(stored_int("medical"), 1, "what it bought is in stock")
            finally:
                stored.close()


if __name__ == "__main__":
    run_tests(globals())
