#!/usr/bin/env python3
"""Combat in the real campaign through the simulator as an outside program: thrown grenades bouncing
about a walled pen, and what a soldier's death leaves. Every wait is bounded in game time. Standard
library only.

    python3 tests/scenario/test_combat.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
"""
import math
import pathlib
import tempfile
import unittest

from simproc import SimProcess, run_tests

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / "content"
SIM = None  # set from --sim
ANSWER_TIMEOUT = 120  # seconds of real time before a missing answer fails the test instead of hanging it

GC = {"component": "GameController"}
UI = {"component": "UIController"}
PLAYER = {"tag": "Player"}


class Sim(SimProcess):
    """One simulator on the campaign's content with a fresh store."""

    def __init__(self):
        self.data = tempfile.TemporaryDirectory()
        super().__init__([SIM, "--fresh", "--quiet", "--data-dir", self.data.name, "--content", str(CONTENT)],
                         ANSWER_TIMEOUT)

    def close(self):
        super().close()
        self.data.cleanup()


class Combat(unittest.TestCase):
    def setUp(self):
        self.sim = Sim()
        self.addCleanup(lambda: self.sim.close())  # the sim in use at the end
        self.yaw = 0.0
        self.pitch = 0.0

    # ---- helpers

    def start_level(self, level):
        self.sim.ok("globals", set={"currentLevelNumber": level})
        self.sim.ok("load_scene", name="Gameplay")
        start = {"path": self.sim.get(UI, "UIController", "startMissionBtn").split("#")[0], "inactive": True}
        self.sim.ok("wait_for", target=start, active=True, timeout=10)
        self.sim.ok("advance", seconds=0.5)  # its pop-in tween
        self.sim.ok("tap", target=start)
        self.sim.ok("advance", seconds=0.5)

    def level_origin(self):
        """Where the level's own frame sits: its floor's top, centred as level 1 authors it."""
        floor = self.sim.ok("find", target={"name": "Floor"})["objects"][0]["position"]
        return floor[0], floor[1] + 0.5, floor[2] - 15

    def look(self, yaw, pitch):
        """Turns the view to yaw (degrees from +z towards +x) and pitch (down) with one frame of look input."""
        sensitivity = self.sim.get(PLAYER, "LookController", "sensitivity")
        turn = (yaw - self.yaw + 180) % 360 - 180
        self.sim.ok("set", target=PLAYER, component="LookController", field="horizontal", value=turn / sensitivity)
        self.sim.ok("set", target=PLAYER, component="LookController", field="vertical",
                    value=(self.pitch - pitch) / sensitivity)
        self.sim.ok("step", frames=1)
        self.sim.ok("set", target=PLAYER, component="LookController", field="horizontal", value=0)
        self.sim.ok("set", target=PLAYER, component="LookController", field="vertical", value=0)
        self.yaw, self.pitch = yaw, pitch

    # ---- the scenarios

    def test_grenades_thrown_at_walls_and_corners_stay_inside_the_level(self):
        self.start_level(1)
        ox, oy, oz = self.level_origin()
        self.sim.ok("set", target=GC, component="GameController", field="grenadeCount", value=40)
        # Level 1's pen, seen from the start point: its west, south and east walls, both corners, the
        # gate walls and their ends, and a crate.
        targets = [(-12, 0), (-12, -4), (0, -4), (12, -4), (12, 0), (-12, 6.75), (12, 6.75), (-6, 6.75),
                   (6, 6.75), (-8, 2)]
        seen = []

        def sample():
            for g in self.sim.ok("find", target={"component": "ThrownProjectile"})["objects"]:
                x, y, z = g["position"]
                seen.append((x - ox, y - oy, z - oz))

        thrown = 0
        for pitch in (0, 25):
            for x, z in targets:
                self.look(math.degrees(math.atan2(x, z)) % 360, pitch)
                self.sim.ok("call", target=GC, component="GameController", method="selectBomb", args=[1])
                for _ in range(10):
                    self.sim.ok("step", frames=2)
                    sample()
                self.sim.ok("call", target=GC, component="GameController", method="onFireBtnDown", args=[])
                thrown += 1
                for _ in range(3):
                    self.sim.ok("step", frames=2)
                    sample()
        for _ in range(120):  # every fuse runs out
            self.sim.ok("step", frames=2)
            sample()
        self.assertEqual(self.sim.get(GC, "GameController", "grenadeCount"), 40 - thrown)
        self.assertFalse(self.sim.ok("find", target={"component": "ThrownProjectile"})["objects"])
        self.assertGreater(len(seen), thrown * 20)
        # Inside the pen's walls (x -12..12, z -4..) and never below the floor's top.
        outside = [p for p in seen if not (-12 < p[0] < 12 and -4 < p[2] < 34 and p[1] > -0.02)]
        self.assertFalse(outside, "%d of %d samples outside the level, first %s" % (len(outside), len(seen), outside[:3]))

    def test_every_soldier_of_levels_1_to_4_fights_once_alerted(self):
        for level in (1, 2, 3, 4):
            with self.subTest(level=level):
                if level > 1:  # a fresh game for each level
                    self.sim.close()
                    self.sim = Sim()
                self.start_level(level)
                soldiers = [o["path"] for o in self.sim.ok("find", target={"component": "ShipEnemy"})["objects"]]
                self.assertGreater(len(soldiers), 3)
                for path in soldiers:  # shots that reach the player do no harm, so the player stays alive
                    self.sim.ok("set", target={"path": path}, component="ShipEnemy", field="damageTopPlayer", value=0)
                clips = self.sim.ok("audio", since=0)["clips"]
                since = clips[-1]["seq"] if clips else 0
                for path in soldiers:
                    self.sim.ok("call", target={"path": path}, component="ShipEnemy", method="AlertNow", args=[])
                shots = {path: 0 for path in soldiers}
                for _ in range(8):  # read the played clips every 5 s, well before the log's end drops them
                    self.sim.ok("advance", seconds=5)
                    for clip in self.sim.ok("audio", since=since)["clips"]:
                        since = clip["seq"]
                        if clip["clip"] == "enemy_shot" and clip["object"] in shots:
                            shots[clip["object"]] += 1
                # At its fire rate of 0.7 s, five shots are three and a half seconds of fighting.
                idle = {path: n for path, n in shots.items() if n < 5}
                self.assertFalse(idle, "soldiers that hardly fired in 40 s: %s" % idle)


if __name__ == "__main__":
    run_tests(globals())
