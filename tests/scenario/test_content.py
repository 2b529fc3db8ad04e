#!/usr/bin/env python3
"""The shipped campaign content, played through the real simulator: every level of the gameplay scene
loads cleanly, bakes its navmesh and restores it from the cache, derives its tasks from its conditions,
puts the player on its floor with the activation trigger on the way, keeps its soldiers on the navmesh
walking their whole routes, and ends in the reward tally (or in game over when a condition is missed).
Standard library only.

    python3 tests/scenario/test_content.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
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
FRAME = 1.0 / 60  # the simulator's fixed frame
LEVELS_Y = -1.05  # the Levels parent's height in the gameplay scene (a level's start is the world origin)

# What each level's conditions must turn into, as the level controller derives it, and how the quick kill
# check kills its soldiers: the hit zone of each killing hit, in enemy order.
LEVELS = {
    1: {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 5, "totaltask": 1, "totalScenerio": 1,
                  "isHeadShotKill": False, "isSpecialGunKill": False, "isKillWithGrenade": False,
                  "isBombPlant": False, "isRescueHostagesFromFire": False,
                  "isGiveInitialGun": False, "initialtGunId": 1},
        "start_slot": 1, "kills": ["Body"] * 5},
    2: {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 6, "totaltask": 2, "totalScenerio": 1,
                  "isHeadShotKill": True, "headShotCount": 2, "isSpecialGunKill": False,
                  "isKillWithGrenade": False, "isBombPlant": False, "isRescueHostagesFromFire": False,
                  "isGiveInitialGun": False, "initialtGunId": 1},
        "start_slot": 1, "kills": ["Head", "Head", "Body", "Legs", "Body", "Body"]},
    3: {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 6, "totaltask": 2, "totalScenerio": 1,
                  "isHeadShotKill": False, "isSpecialGunKill": True, "specialGunCount": 3,
                  "SpecialGunId": 3, "specialGunName": "AK47", "isKillWithGrenade": False,
                  "isBombPlant": False, "isRescueHostagesFromFire": False,
                  "isGiveInitialGun": True, "initialGunName": "AK47", "initialtGunId": 3},
        "start_slot": 3, "kills": ["Body"] * 6},
    4: {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 8, "totaltask": 1, "totalScenerio": 1,
                  "isHeadShotKill": False, "isSpecialGunKill": False, "isKillWithGrenade": False,
                  "isBombPlant": False, "isRescueHostagesFromFire": False,
                  "isGiveInitialGun": False, "initialtGunId": 1},
        "start_slot": 1, "kills": ["Body"] * 8},
    5: {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 6, "totaltask": 1, "totalScenerio": 1,
                  "isHeadShotKill": False, "isSpecialGunKill": False, "isKillWithGrenade": False,
                  "isBombPlant": False, "isRescueHostagesFromFire": False,
                  "isGiveInitialGun": False, "initialtGunId": 1},
        "start_slot": 1, "kills": ["Body"] * 6},
    # A hostage rescue: its activation trigger starts the fire instead of waking the level, and the
    # mission ends through the rescue, not the tally.
    6: {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 4, "totaltask": 2, "totalScenerio": 1,
                  "isHeadShotKill": False, "isSpecialGunKill": False, "isKillWithGrenade": False,
                  "isBombPlant": False, "isRescueHostagesFromFire": True, "saveHostagesCount": 3,
                  "isGiveInitialGun": False, "initialtGunId": 1},
        "start_slot": 1, "kills": ["Body"] * 4, "hostages": True},
    7: {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 3, "totaltask": 1, "totalScenerio": 1,
                  "isHeadShotKill": False, "isSpecialGunKill": False, "isKillWithGrenade": False,
                  "isBombPlant": False, "isRescueHostagesFromFire": False,
                  "isGiveInitialGun": True, "initialGunName": "AK47", "initialtGunId": 3},
        "start_slot": 3, "kills": ["Body"] * 3},
    # The terrorists' compound: its one counted kill is their commander, a guard; nobody patrols there
    # but a terrorist, so the patrol checks skip it.
    8: {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 1, "totaltask": 1, "totalScenerio": 1,
                  "isHeadShotKill": False, "isSpecialGunKill": False, "isKillWithGrenade": False,
                  "isBombPlant": False, "isRescueHostagesFromFire": False,
                  "isGiveInitialGun": True, "initialGunName": "AK47", "initialtGunId": 3},
        "start_slot": 3, "kills": ["Body"], "patrols": False},
    # Bomb levels: the kills alone do not end them (a bomb task is open, or the bomb ends the level).
    9: {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 2, "totaltask": 2, "totalScenerio": 2,
                  "isHeadShotKill": False, "isSpecialGunKill": False, "isKillWithGrenade": False,
                  "isBombPlant": True, "totalLevelBombs": 1, "isRescueHostagesFromFire": False,
                  "isGiveInitialGun": False, "initialtGunId": 1},
        "start_slot": 1, "kills": ["Body"] * 2, "bombs": True},
    10: {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 2, "totaltask": 2, "totalScenerio": 2,
                   "isHeadShotKill": False, "isSpecialGunKill": False, "isKillWithGrenade": False,
                   "isBombPlant": True, "totalLevelBombs": 1, "isRescueHostagesFromFire": False,
                   "isGiveInitialGun": False, "initialtGunId": 1},
         "start_slot": 1, "kills": ["Body"] * 2, "bombs": True},
    # No task is counted: only the bomb ends it; two terrorists rest in a hut.
    11: {"tasks": {"isShootEnemies": False, "totalEnemiesCount": 0, "totaltask": 0, "totalScenerio": 0, "isBombPlant": False,
                   "isRescueHostagesFromFire": False, "isGiveInitialGun": False, "initialtGunId": 1},
         "start_slot": 1, "kills": [], "bombs": True, "patrols": False, "walker": None},
    # The motor pool: grenade kills, and the M4 the conditions hand over.
    12: {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 12, "totaltask": 3, "totalScenerio": 1,
                   "isHeadShotKill": False, "isSpecialGunKill": True, "specialGunCount": 8, "SpecialGunId": 4,
                   "specialGunName": "M4", "isKillWithGrenade": True, "grenadeKillCount": 3,
                   "isBombPlant": False, "isRescueHostagesFromFire": False,
                   "isGiveInitialGun": True, "initialGunName": "M4", "initialtGunId": 4},
         "start_slot": 4, "kills": ["Grenade"] * 3 + ["Body"] * 9},
    # The sniper's rooftop: the conditions hand over the rifle the gun task counts.
    13: {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 9, "totaltask": 3, "totalScenerio": 1,
                   "isHeadShotKill": True, "headShotCount": 4, "isSpecialGunKill": True, "specialGunCount": 7,
                   "SpecialGunId": 5, "specialGunName": "Sniper", "isKillWithGrenade": False,
                   "isBombPlant": False, "isRescueHostagesFromFire": False,
                   "isGiveInitialGun": True, "initialGunName": "Sniper", "initialtGunId": 5},
         "start_slot": 5, "kills": ["Head"] * 4 + ["Body"] * 5},
}
# Levels known by name: their number is where the gameplay scene's list puts them (main() adds them to LEVELS).
NAMED_LEVELS = {
    # The second rescue: six soldiers awake; its reserve, authored inactive, waits for a special trigger
    # that makes the kill task theirs.
    "Level14": {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 6, "totaltask": 2, "totalScenerio": 1,
                          "isHeadShotKill": False, "isSpecialGunKill": False, "isKillWithGrenade": False,
                          "isBombPlant": False, "isRescueHostagesFromFire": True, "saveHostagesCount": 4,
                          "isGiveInitialGun": False, "initialtGunId": 1},
                "start_slot": 1, "kills": ["Body"] * 4, "hostages": True},
    # The finale: six soldiers among tactical terrorists, half of the kills by head shot, with the M4.
    "Level15": {"tasks": {"isShootEnemies": True, "totalEnemiesCount": 6, "totaltask": 2, "totalScenerio": 1,
                          "isHeadShotKill": True, "headShotCount": 3, "isSpecialGunKill": False,
                          "isKillWithGrenade": False, "isBombPlant": False, "isRescueHostagesFromFire": False,
                          "isGiveInitialGun": True, "initialGunName": "M4", "initialtGunId": 4},
                "start_slot": 4, "kills": ["Head", "Body", "Head", "Body", "Head", "Body"]},
}
TALLY_LEVELS = []  # filled by main(): the levels that end in the tally


def campaign():
    """The game controller's level list from the gameplay scene (object paths, None for a gap) and the
    template each level object is made from, by path."""
    roots = json.loads(strip_comments((CONTENT / "scenes" / "Gameplay.json").read_text()))
    roots = roots["objects"] if isinstance(roots, dict) else roots
    templates = {"Levels/" + c["name"]: c["use"].split(":", 1)[1]
                 for r in roots if r["name"] == "Levels" for c in r.get("children", [])}
    for r in roots:
        for c in r.get("components", []):
            if c.get("type") == "GameController":
                return c["levels"], templates
    raise AssertionError("no game controller in the gameplay scene")


CAMPAIGN, TEMPLATES = [], {}


def patrol_levels():
    return sorted(n for n, case in LEVELS.items() if case.get("patrols", True))


def strip_comments(text):
    """The content format allows // and /* */ comments; json does not."""
    out, i, n, in_string = [], 0, len(text), False
    while i < n:
        c = text[i]
        if in_string:
            out.append(c)
            if c == "\\" and i + 1 < n:
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
            out.append(c)
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


def level_path(n):
    return CAMPAIGN[n - 1] if n <= len(CAMPAIGN) and CAMPAIGN[n - 1] else "Levels/Level%d" % n


def level_file(n):
    name = TEMPLATES.get(level_path(n), "levels/level%02d" % n)
    return json.loads(strip_comments((CONTENT / (name + ".json")).read_text()))


def route_points(data):
    """Waypoint refs as the soldiers write them ("../Routes/R1/A") to level-local positions."""
    points = {}
    for child in data["children"]:
        if child["name"] == "Routes":
            for route in child["children"]:
                for p in route["children"]:
                    points["../Routes/%s/%s" % (route["name"], p["name"])] = p["position"]
    return points


def authored_soldiers(n):
    """(name, world position, movement, world waypoint positions) of every patrol soldier of the level file
    that is awake from the start."""
    data = level_file(n)
    points = route_points(data)
    world = lambda p: (p[0], p[1] + LEVELS_Y, p[2])
    soldiers = []
    for child in data["children"]:
        if child.get("use") != "template:enemies/patrol_soldier" or child.get("active") is False:
            continue  # a soldier authored inactive waits for a special trigger
        ship = child.get("set", {}).get("#ShipEnemy", {})
        soldiers.append((child["name"], world(child["position"]), ship.get("BasicBehavior", "WALKER"),
                         [world(points[r]) for r in ship.get("Waypoints", [])]))
    return soldiers


class Sim(SimProcess):
    """One simulator process on the shipped content, in the gameplay scene with a level chosen."""

    def __init__(self, level, data_dir):
        super().__init__([SIM, "--data-dir", str(data_dir), "--content", str(CONTENT), "--scene", "Gameplay",
                          "--level", str(level)], ANSWER_TIMEOUT)

    def position(self, path):
        objects = self.ok("find", target={"path": path})["objects"]
        assert len(objects) == 1, (path, objects)
        return objects[0]["position"]

    def error_lines(self):
        return [l["text"] for l in self.ok("log", since=0)["lines"] if l["level"] == "error"]


def distance_xz(a, b):
    return ((a[0] - b[0]) ** 2 + (a[2] - b[2]) ** 2) ** 0.5


class ContentTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.sims = []

    def tearDown(self):
        for s in self.sims:
            s.close()

    def start(self, level, data_dir=None):
        sim = Sim(level, data_dir or pathlib.Path(self.tmp.name) / ("level%d" % level))
        self.sims.append(sim)
        return sim

    def level_path(self, n):
        return level_path(n)

    # ---- loading and the tasks ----

    def test_each_level_loads_cleanly_and_derives_its_tasks(self):
        for n, case in LEVELS.items():
            with self.subTest(level=n):
                sim = self.start(n)
                # The briefing appears 1.5 s after the scene wakes, with this level's own text.
                wait = sim.ok("wait_for", target={"path": "Canvas/LevelStart"}, active=True, timeout=5)
                self.assertLessEqual(abs(wait["frames"] - round(1.5 / FRAME)), 1)
                self.assertEqual(sim.error_lines(), [], "errors while loading level %d" % n)

                controllers = sim.ok("find", target={"component": "LevelController"})["objects"]
                self.assertEqual([o["path"] for o in controllers], [self.level_path(n)],
                                 "exactly the chosen level is active")
                target = {"path": self.level_path(n)}
                for field, want in case["tasks"].items():
                    self.assertEqual(sim.get(target, "LevelController", field), want, field)
                details = sim.get(target, "LevelController", "missionDetails")
                self.assertEqual(sim.ok("text", target={"path": "Canvas/LevelStart/Box/Details"})["text"], details)
                self.assertTrue(details.strip())
                self.assertTrue(sim.get(target, "LevelController", "hintText").strip())

                # Enough soldiers for the kill task, and the player holds the level's starting weapon.
                soldiers = [o for o in sim.ok("find", target={"component": "ShipEnemy"})["objects"]
                            if o["path"].startswith(self.level_path(n) + "/")]
                self.assertEqual(len(soldiers), case["tasks"]["totalEnemiesCount"])
                self.assertEqual(sim.get({"path": "Player"}, "WeaponHolder", "currentSlot"), case["start_slot"])

    def test_the_weapon_lists_follow_the_slot_ids(self):
        sim = self.start(1)
        weapons = sim.get({"path": "GameController"}, "GameController", "weapons")
        self.assertEqual(len(weapons), 8, "one entry per slot 1..8")
        for k, path in enumerate(weapons):
            self.assertEqual(sim.get({"path": path.split("#")[0]}, "Weapon", "slot"), k + 1, path)
        holder = sim.get({"path": "Player"}, "WeaponHolder", "weapons")
        self.assertIsNone(holder[0])
        self.assertEqual(holder[1:], weapons, "the holder's list is indexed by slot id")
        self.assertEqual(sim.get({"path": "Player/Weapons/Knife"}, "Weapon", "kind"), "Knife")
        throwables = sim.get({"path": "Player"}, "WeaponHolder", "throwables")
        self.assertEqual([sim.get({"path": t.split("#")[0]}, "Throwable", "flashBang") for t in throwables],
                         [False, True], "the grenade first, the flash-bang second")
        # Level n at entry n - 1; a number the campaign has no level for yet is an empty entry.
        self.assertEqual(sim.get({"path": "GameController"}, "GameController", "levels"),
                         [self.level_path(n) if n in LEVELS else None for n in range(1, max(LEVELS) + 1)])

    # ---- the navmesh ----

    def test_navmeshes_are_baked_once_then_restored_from_the_cache(self):
        def snapshot(cache):
            return {p.name: (p.stat().st_mtime_ns, p.stat().st_size) for p in cache.glob("*.navmesh")}

        for n in sorted(LEVELS):
            with self.subTest(level=n):
                data = pathlib.Path(self.tmp.name) / ("cache%d" % n)
                cache = data / "navmesh"
                self.assertEqual(snapshot(cache), {})
                sim = self.start(n, data)
                sim.ok("step", frames=2)
                first = snapshot(cache)
                # Only the level played bakes: the others wait inactive and cost nothing.
                self.assertEqual(len(first), 1, first)
                self.assertTrue(all(size > 0 for _, size in first.values()))
                self.assertEqual([e for e in sim.error_lines() if "NavMeshSurface" in e], [])
                sim.close()
                self.sims.remove(sim)

                again = self.start(n, data)
                # A patrolling soldier (on the compound, the patrolling terrorist) walks on the restored mesh.
                name = LEVELS[n].get("walker",
                                     next((s[0] for s in authored_soldiers(n) if s[2] == "WALKER"), "Soldier"))
                if name:  # a level where nobody walks only restores its mesh
                    path = "%s/%s" % (self.level_path(n), name)
                    before = again.position(path)
                    furthest = 0
                    for _ in range(12):
                        again.ok("advance", seconds=1)
                        furthest = max(furthest, distance_xz(again.position(path), before))
                    self.assertGreater(furthest, 1.0, path)
                else:
                    again.ok("advance", seconds=1)
                self.assertEqual(snapshot(cache), first, "restored from the cache, not baked again")
                self.assertEqual(again.error_lines(), [])

    # ---- the player's way in and the soldiers' routes ----

    def test_start_point_soldiers_routes_and_the_activation_trigger(self):
        for n in patrol_levels():
            with self.subTest(level=n):
                sim = self.start(n)
                level = self.level_path(n)
                soldiers = authored_soldiers(n)
                # Once placed on the navmesh, each soldier still stands where the level file puts it: the
                # navmesh is there (a soldier authored inside cover or a wall is moved out to its edge).
                sim.ok("advance", seconds=0.25)
                for name, authored, _, _ in soldiers:
                    placed = sim.position("%s/%s" % (level, name))
                    self.assertLess(distance_xz(placed, authored), 0.35, name)
                sim.ok("advance", seconds=0.75)
                start = sim.position("Player")
                self.assertLess(distance_xz(start, (0, 0, 0)), 0.05, "the player is at the level's start")
                self.assertLess(abs(start[1]), 0.15, "and stands on the floor")

                # Every walker reaches each of its waypoints in turn and comes back round to the first: its
                # patrol cursor moves on from a point only once it has arrived, and it must be standing on
                # the point then (a point inside cover is "reached" at the cover's edge).
                walkers = {"%s/%s" % (level, name): points for name, _, movement, points in soldiers
                           if movement == "WALKER"}
                self.assertTrue(walkers)
                seen = {path: [0] for path in walkers}
                for _ in range(int(120 / 0.1)):
                    for path, points in walkers.items():
                        k = sim.get({"path": path}, "ShipEnemy", "currentIndex")
                        if k != seen[path][-1]:
                            left = points[seen[path][-1]]
                            self.assertLess(distance_xz(sim.position(path), left), 0.5,
                                            "%s left waypoint %d from where it stood" % (path, seen[path][-1]))
                            seen[path].append(k)
                    if all(len(seen[p]) > len(walkers[p]) for p in walkers):
                        break
                    sim.ok("advance", seconds=0.1)
                for path, points in walkers.items():
                    self.assertEqual(seen[path][:len(points) + 1], list(range(len(points))) + [0], path)
                self.assertFalse(any(sim.get({"path": "%s/%s" % (level, s[0])}, "ShipEnemy", "Alerted")
                                     for s in soldiers), "nobody noticed the player in the start area")

                # Walking straight ahead from the start crosses the activation trigger, which wakes the level
                # (on a hostage level it brings the fire bottle in instead).
                self.assertFalse(sim.get({"path": level}, "LevelController", "allEnemiesActive"))
                sim.ok("tap", target={"path": "Canvas/LevelStart/Box/StartMissionBtn"})
                sim.ok("wait_for", target={"path": "Canvas/JoystickLayer"}, active=True, timeout=1)
                sim.ok("joystick", x=0, y=1)
                if LEVELS[n].get("hostages"):
                    sim.ok("wait_for", target={"path": level}, component="HostageLevelController",
                           field="molotovFired", equals=True, timeout=8)
                    sim.ok("reset_input")
                else:
                    sim.ok("wait_for", target={"path": level + "/ActivationTrigger"}, active=False, timeout=8)
                    sim.ok("reset_input")
                    self.assertTrue(sim.get({"path": level}, "LevelController", "allEnemiesActive"))

                # Guards stand until alerted, then come for the player over the navmesh.
                guards = [s[0] for s in soldiers if s[2] == "IDLE"]
                self.assertTrue(guards)
                before = {}
                for name in guards:
                    path = "%s/%s" % (level, name)
                    before[name] = sim.position(path)
                    sim.ok("call", target={"path": path}, component="ShipEnemy", method="CanAlert", args=[True])
                sim.ok("advance", seconds=3)
                for name in guards:
                    self.assertGreater(distance_xz(sim.position("%s/%s" % (level, name)), before[name]), 1.0, name)

    def test_soldiers_stops_lie_apart(self):
        # Soldiers on the navmesh push each other apart within 12 agent radii (4.8 m): a soldier whose stop
        # is closer than that to another's stop or guard post never gets there and its patrol stalls.
        for n in sorted(LEVELS):
            with self.subTest(level=n):
                data = level_file(n)
                points = route_points(data)
                stops = []
                for child in data["children"]:
                    if child.get("use") == "template:enemies/patrol_soldier":
                        refs = child["set"]["#ShipEnemy"]["Waypoints"]
                        self.assertTrue(refs, child["name"])
                        stops += [(child["name"], r, points[r]) for r in refs]
                for i, (a, ra, pa) in enumerate(stops):
                    for b, rb, pb in stops[i + 1:]:
                        if a != b:
                            self.assertGreaterEqual(distance_xz(pa, pb), 5.0, (a, ra, b, rb))

    # ---- the outcome ----

    def kill(self, sim, n, zones):
        """Kills the level's soldiers one by one through the damage relay of the named hit zone, the way the
        kit's weapon hit routine does, once the player holds the starting weapon ("Grenade": the body zone,
        as the blast of a grenade reaches it)."""
        sim.ok("advance", seconds=0.5)
        for (name, _, _, _), zone in zip(authored_soldiers(n), zones):
            blast = zone == "Grenade"
            zone_path = "%s/%s/%s" % (self.level_path(n), name, "Body" if blast else zone)
            head = zone == "Head"
            sim.ok("call", target={"path": zone_path}, component="ZoneDamageManager", method="ApplyDamage",
                   args=[100 if head else 500, [0, 0, 1], [0, 0, 0], None, True, blast, head])
            sim.ok("step", frames=1)

    def test_killing_every_soldier_completes_the_mission_and_pays_the_tally(self):
        for n in TALLY_LEVELS:
            case = LEVELS[n]
            with self.subTest(level=n):
                sim = self.start(n)
                level = {"path": self.level_path(n)}
                self.kill(sim, n, case["kills"])
                heads = case["kills"].count("Head")
                self.assertEqual(sim.get(level, "LevelController", "killedEnemies"), len(case["kills"]))
                self.assertEqual(sim.get(level, "LevelController", "KilledByHeadShots"), heads)
                self.assertEqual(sim.get(level, "LevelController", "taskCompleted"), case["tasks"]["totaltask"])
                if case["tasks"]["isSpecialGunKill"]:
                    self.assertEqual(sim.get(level, "LevelController", "specialGunKilled"), len(case["kills"]))
                sim.ok("wait_for", target={"path": "Canvas/MissionComplete"}, active=True, timeout=5)
                sim.ok("wait_for", target={"path": "Canvas/MissionComplete/Box/Buttons"}, active=True, timeout=30)
                gc = {"path": "GameController"}
                hp = sim.get(gc, "GameController", "playerHP")
                self.assertEqual(sim.get(gc, "GameController", "headShots"), heads)
                self.assertFalse(sim.get(gc, "GameController", "isGameover"))
                want = len(case["kills"]) * 50 + heads * 25 + int(hp * 0.5)
                self.assertEqual(sim.ok("prefs", op="get", key="Dollars", type="int")["value"], want)
                self.assertEqual(sim.ok("prefs", op="get", key="LevelsCleared", type="int")["value"], n)
                self.assertEqual(sim.ok("text", target={"path": "Canvas/MissionComplete/Box/TotalReward/Value"})
                                 ["text"], str(want))

    def test_a_hostage_level_burns_at_the_end_of_its_countdown_or_is_saved_by_the_pipe(self):
        for n in [n for n in sorted(LEVELS) if LEVELS[n].get("hostages")]:
            for save in (True, False):
                with self.subTest(level=n, save=save):
                    sim = self.start(n, pathlib.Path(self.tmp.name) / ("hostages%d%s" % (n, save)))
                    level = {"path": self.level_path(n)}
                    timer = {"path": "Canvas/TimerPanel", "inactive": True}
                    # The scene's countdown, unless the level brings its own.
                    seconds = (sim.get(level, "HostageLevelController", "countdownSeconds") or
                               sim.get(timer, "TimerController", "totalTime"))
                    self.assertGreater(seconds, 10)
                    self.kill(sim, n, LEVELS[n]["kills"])  # the fourth kill starts the fire
                    self.assertTrue(sim.get(level, "HostageLevelController", "molotovFired"))
                    sim.ok("wait_for", target={"path": "Canvas/TimerPanel"}, active=True, timeout=3)
                    self.assertFalse(sim.ok("find", target={"path": "Canvas/MissionComplete"})["objects"])
                    if save:
                        sim.ok("advance", seconds=seconds - 5)
                        # What the weapon hit hook does when a shot strikes the pipe.
                        sim.ok("call", target={"path": "GameController"}, component="GameController",
                               method="hitPipe", args=[])
                        sim.ok("wait_for", target={"path": "Canvas/HostageComplete"}, active=True, timeout=8)
                        self.assertEqual(sim.get(level, "LevelController", "RescuedHostagesCount"),
                                         LEVELS[n]["tasks"]["saveHostagesCount"])
                        self.assertEqual(sim.ok("prefs", op="get", key="LevelsCleared", type="int")["value"], n)
                    else:
                        sim.ok("wait_for", target={"path": "Canvas/GameOver"}, active=True, timeout=seconds + 3)
                        self.assertEqual(sim.ok("prefs", op="get", key="LevelsCleared", type="int")["value"], 0)
                    self.assertEqual(sim.ok("prefs", op="get", key="Dollars", type="int")["value"], 0)
                    self.assertFalse(sim.ok("find", target={"path": "Canvas/MissionComplete"})["objects"])

    def test_missing_a_condition_ends_in_game_over(self):
        # Level 2 with body shots only, level 3 with the pistol instead of the AK47: the kill task completes
        # with its condition undone.
        for n in (2, 3):
            with self.subTest(level=n):
                sim = self.start(n)
                if n == 3:
                    self.assertTrue(sim.ok("call", target={"path": "Player"}, component="WeaponHolder",
                                           method="SelectWeapon", args=[1])["value"])
                self.kill(sim, n, ["Body"] * LEVELS[n]["tasks"]["totalEnemiesCount"])
                level = {"path": self.level_path(n)}
                self.assertEqual(sim.get(level, "LevelController", "taskCompleted"), 1)
                sim.ok("wait_for", target={"path": "Canvas/GameOver"}, active=True, timeout=3)
                self.assertFalse(sim.ok("find", target={"path": "Canvas/MissionComplete"})["objects"])
                self.assertEqual(sim.ok("prefs", op="get", key="Dollars", type="int")["value"], 0)


def main():
    global SIM, CONTENT
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--content", default=str(CONTENT), help="content folder (default: the shipped one)")
    args, rest = parser.parse_known_args()
    SIM = os.path.abspath(args.sim)
    CONTENT = pathlib.Path(args.content).resolve()
    levels, templates = campaign()
    CAMPAIGN.extend(levels)
    TEMPLATES.update(templates)
    for name, case in NAMED_LEVELS.items():
        LEVELS[levels.index("Levels/" + name) + 1] = case
    TALLY_LEVELS.extend(n for n in sorted(LEVELS) if not LEVELS[n].get("hostages") and not LEVELS[n].get("bombs"))
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
