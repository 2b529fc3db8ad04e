#!/usr/bin/env python3
"""The menus through the real simulator: the boot scene opening the main menu, the level list holding
exactly the gameplay scene's levels with the locks of the stored progress, one mission started by taps
in the menu and ended by the tally's button back to it, and a bot run from a later level. Every wait is bounded in game time.
Standard library only.

    python3 tests/scenario/test_menus.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
"""
import http.server
import json
import os
import pathlib
import subprocess
import tempfile
import threading
import unittest

from simproc import SimProcess, run_tests
from test_content import strip_comments

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / "content"
SIM = None  # set from --sim
ANSWER_TIMEOUT = 120
MENU = {"path": "Canvas", "inactive": True}


def campaign_levels():
    """The game controller's level list as the gameplay scene file writes it."""
    def walk(objects):
        for obj in objects:
            for c in obj.get("components", []):
                if c.get("type") == "GameController":
                    return c["levels"]
            found = walk(obj.get("children", []))
            if found:
                return found
        return None
    levels = walk(json.loads(strip_comments((CONTENT / "scenes" / "Gameplay.json").read_text())))
    return levels[:levels.index(None)] if None in levels else levels  # a number without a level ends it


class Sim(SimProcess):
    def __init__(self):
        self.data = tempfile.TemporaryDirectory()
        super().__init__([SIM, "--fresh", "--quiet", "--data-dir", self.data.name, "--content", str(CONTENT)],
                         ANSWER_TIMEOUT)

    def close(self):
        super().close()
        self.data.cleanup()


class Menus(unittest.TestCase):
    def setUp(self):
        self.sim = Sim()
        self.addCleanup(self.sim.close)

    def menu_field(self, field):
        """The object a main-menu field points at, inactive ones included."""
        path = self.sim.get(MENU, "MainMenuController", field)
        self.assertIsInstance(path, str, "the menu's %s is not set" % field)
        return {"path": path.split("#")[0], "inactive": True}

    def active(self, target):
        return self.sim.ok("find", target=target)["objects"][0]["activeInHierarchy"]

    def wait_for(self, seconds, **condition):
        return self.sim.ok("wait_for", timeout=seconds, **condition)["frames"]

    def tap(self, target):
        self.sim.ok("tap", target=target)
        self.sim.ok("step", frames=2)  # pressed, then released: a click

    def boot(self, cleared):
        self.sim.ok("prefs", op="set", key="LevelsCleared", type="int", value=cleared)
        self.sim.ok("boot")
        self.wait_for(10, target={"path": "Canvas/MainMenu", "inactive": True}, active=True)

    def level_buttons(self):
        found = self.sim.ok("find", target={"component": "LevelBtnController", "inactive": True})["objects"]
        return [{"path": o["path"], "inactive": True} for o in found]

    def test_the_boot_scene_opens_the_main_menu_with_the_welcome_a_second_after_it(self):
        self.sim.ok("boot")  # answers once the boot scene is up; it loads the menu by itself
        frames = self.wait_for(10, target={"path": "Canvas/MainMenu", "inactive": True}, active=True)
        self.assertEqual(self.sim.ok("status")["activeScene"], "MainMenu")
        self.assertFalse(self.active(self.menu_field("welcomeMsgObj")))
        self.assertLessEqual(abs(self.wait_for(2, target=self.menu_field("welcomeMsgObj"), active=True) - 60), 1)
        self.assertGreater(frames, 0)

    def test_the_level_list_is_the_campaign_with_the_stored_progress(self):
        levels = campaign_levels()
        self.assertGreaterEqual(len(levels), 5)
        for cleared in (0, 4):
            with self.subTest(cleared=cleared):
                self.boot(cleared)
                self.tap({"path": "Canvas/MainMenu/PlayBtn"})
                buttons = self.level_buttons()
                self.assertEqual(len(buttons), len(levels), "one button per level of the gameplay scene")
                numbers = [self.sim.get(b, "LevelBtnController", "levelNumber") for b in buttons]
                self.assertEqual(numbers, list(range(1, len(levels) + 1)))
                locked = [n for n, b in zip(numbers, buttons)
                          if self.active({"path": b["path"] + "/Lock", "inactive": True})]
                marked = [n for n, b in zip(numbers, buttons)
                          if self.active({"path": b["path"] + "/Selected", "inactive": True})]
                self.assertEqual(locked, list(range(cleared + 2, len(levels) + 1)))
                self.assertEqual(marked, [cleared + 1])
                self.assertEqual(self.sim.ok("text", target={"path": buttons[cleared]["path"] + "/Number"})["text"],
                                 str(cleared + 1))
                if len(buttons) > cleared + 1:  # a locked level's tap changes nothing
                    self.tap(buttons[cleared + 1])
                    self.assertEqual(self.sim.ok("globals")["currentLevelNumber"], cleared + 1)
                if cleared:  # an open level's tap moves the marker there and makes it the one to load
                    self.tap(buttons[0])
                    self.assertEqual(self.sim.ok("globals")["currentLevelNumber"], 1)
                    self.assertTrue(self.active({"path": buttons[0]["path"] + "/Selected", "inactive": True}))
                    self.assertFalse(self.active({"path": buttons[cleared]["path"] + "/Selected", "inactive": True}))

    def test_a_mission_started_in_the_menu_ends_back_in_it_with_the_next_level_ready(self):
        self.boot(0)
        self.sim.ok("autoplay", on=True)  # the bot taps through the menu and plays level 1
        self.wait_for(120, target={"component": "GameController"}, component="GameController",
                      field="isGameover", equals=False)
        self.assertEqual(self.sim.ok("globals")["currentLevelNumber"], 1)
        self.wait_for(400, target={"path": "Canvas/MainMenu", "inactive": True}, active=True)
        self.sim.ok("autoplay", on=False)
        self.assertEqual(self.sim.ok("status")["activeScene"], "MainMenu")
        self.assertEqual(self.sim.ok("prefs", op="get", key="LevelsCleared", type="int")["value"], 1)
        self.assertEqual(self.sim.ok("prefs", op="get", key="StartCashAwarded", type="int")["value"], 1)
        self.tap({"path": "Canvas/MainMenu/PlayBtn"})
        marked = [b["path"] for b in self.level_buttons()
                  if self.active({"path": b["path"] + "/Selected", "inactive": True})]
        self.assertEqual(marked, ["Canvas/LevelSelection/Grid/Level2"])
        self.assertEqual(self.sim.ok("globals")["currentLevelNumber"], 2)

    def test_after_a_lost_mission_the_bot_taps_back_to_the_menu(self):
        self.boot(0)
        self.sim.ok("autoplay", on=True)
        self.wait_for(120, target={"component": "GameController"}, component="GameController",
                      field="isGameover", equals=False)
        for obj in self.sim.ok("find", target={"component": "ShipEnemy"})["objects"]:
            soldier = {"path": obj["path"]}
            self.sim.ok("set", target=soldier, component="ShipEnemy", field="damageTopPlayer", value=1000)
            self.sim.ok("call", target=soldier, component="ShipEnemy", method="AlertNow", args=[])
        self.wait_for(300, target={"component": "GameController"}, component="GameController",
                      field="isGameover", equals=True)
        self.wait_for(120, target={"path": "Canvas/MainMenu", "inactive": True}, active=True)
        self.sim.ok("autoplay", on=False)
        status = self.sim.ok("status")
        self.assertEqual(status["activeScene"], "MainMenu")
        self.assertEqual(status["timeScale"], 1, "the menu runs again after the stopped game-over screen")
        self.assertEqual(self.sim.ok("prefs", op="get", key="LevelsCleared", type="int")["value"], 0)

    def test_the_store_opened_from_the_gun_selection_returns_there_with_the_top_bar(self):
        self.boot(0)
        self.tap({"path": "Canvas/MainMenu/PlayBtn"})
        self.tap({"path": "Canvas/LevelSelection/NextBtn"})
        self.tap({"path": "Canvas/GunSelection/Carousel/DoneBtn"})
        gun_selection, store = self.menu_field("gunSelectionParent"), self.menu_field("storeParent")
        self.assertTrue(self.active({"path": "Canvas/GunSelection/GunPopup", "inactive": True}))
        self.tap({"path": "Canvas/GunSelection/GunPopup/StoreBtn"})
        self.assertTrue(self.active(store))
        self.assertFalse(self.active(gun_selection))
        self.sim.ok("advance", seconds=0.3)
        top_bar = {"path": "Canvas/TopBar"}
        self.assertEqual(self.sim.get(top_bar, "Rect", "pos"), [0, 130])  # hidden over the store
        self.tap({"path": "Canvas/Store/BackBtn"})
        self.assertFalse(self.active(store))
        self.assertTrue(self.active(gun_selection))
        self.assertFalse(self.active(self.menu_field("mediPackPopUp")))
        self.sim.ok("advance", seconds=0.3)
        self.assertEqual(self.sim.get(top_bar, "Rect", "pos"), [0, -30])

    def test_a_run_from_level_a_counts_the_levels_before_it_as_cleared_unless_the_store_has_progress(self):
        def run(data, *extra):
            result = subprocess.run([SIM, "--quiet", "--data-dir", data, "--content", str(CONTENT), *extra,
                                     "--autoplay", "--levels", "3-3"], capture_output=True, timeout=300)
            return [json.loads(l) for l in result.stdout.decode().splitlines()], result.stderr.decode()
        with tempfile.TemporaryDirectory() as data:
            lines, errors = run(data, "--fresh")
            self.assertEqual([(l["level"], l["outcome"]) for l in lines], [(3, "complete")], errors[-2000:])
        with tempfile.TemporaryDirectory() as data:
            progress = SimProcess([SIM, "--quiet", "--data-dir", data, "--content", str(CONTENT)], ANSWER_TIMEOUT)
            try:
                progress.ok("prefs", op="set", key="LevelsCleared", type="int", value=1)
                progress.ok("quit")
            finally:
                progress.close()
            lines, errors = run(data)
            self.assertEqual([(l["level"], l["outcome"]) for l in lines], [(3, "failed")])
            self.assertIn("level 3 is locked", errors)

    def test_the_privacy_question_asks_on_the_first_and_fifth_title_screen_and_records_its_answers(self):
        question = {"path": "Canvas/Privacy Policy"}
        entry = {"path": "Canvas/PolicyEmail"}

        def asked():
            return bool(self.sim.ok("find", target=question)["objects"])

        def pref(key, kind):
            if not self.sim.ok("prefs", op="has", key=key)["has"]:
                return None
            return self.sim.ok("prefs", op="get", key=key, type=kind)["value"]

        def show_title_again():  # to the level list and back: one more showing of the title screen
            self.tap({"path": "Canvas/MainMenu/PlayBtn"})
            self.tap({"path": "Canvas/LevelSelection/BackBtn"})
            self.wait_for(3, target={"path": "Canvas/MainMenu", "inactive": True}, active=True)

        self.boot(0)
        self.assertTrue(asked(), "the first showing asks")
        self.assertEqual(self.sim.ok("text", target={"path": "Canvas/Privacy Policy/Box/Instruction"})["text"],
                         "Do you want to subscribe updates ?")
        self.tap({"path": "Canvas/Privacy Policy/Box/No"})
        self.assertFalse(asked())
        self.assertFalse(self.sim.ok("find", target=entry)["objects"], "No asks for nothing more")
        self.assertIsNone(pref("PolicyAgreed", "float"))
        shown = []
        for _ in range(4):  # showings 2 to 5
            show_title_again()
            shown.append(asked())
        self.assertEqual(shown, [False, False, False, True])

        self.tap({"path": "Canvas/Privacy Policy/Box/Yes"})
        self.assertFalse(asked())
        self.assertEqual(pref("PolicyAgreed", "float"), 1)
        self.assertTrue(self.sim.ok("find", target=entry)["objects"], "Yes asks for the address")
        self.sim.ok("type", text="player@")
        self.sim.ok("key", key="return", state="down")
        self.sim.ok("key", key="return", state="up")
        self.sim.ok("step", frames=1)
        self.assertIsNone(pref("PlayerGPS", "string"), "not an address yet")
        self.assertNotEqual(self.sim.ok("text", target={"path": "Canvas/PolicyEmail/Box/Problem"})["text"], "")
        self.sim.ok("type", text="example.orgx")
        self.sim.ok("key", key="backspace", state="down")
        self.sim.ok("step", frames=1)
        self.assertEqual(self.sim.ok("text", target={"path": "Canvas/PolicyEmail/Box/Field/Text"})["text"],
                         "player@example.org")
        self.sim.ok("key", key="return", state="down")
        self.sim.ok("step", frames=2)
        self.assertEqual(pref("PlayerGPS", "string"), "player@example.org")
        self.assertFalse(self.sim.ok("find", target=entry)["objects"])
        self.assertFalse(self.sim.ask("type", text="more")["ok"], "no field has the focus any more")
        for _ in range(5):  # agreed: never asked again
            show_title_again()
            self.assertFalse(asked())

    def test_the_settings_open_the_privacy_policy_page_of_the_games_account(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json") as settings:
            pages = ["https://privacy.example/%d" % n for n in range(1, 10)]
            json.dump({"privacyPolicy": {"pages": pages}}, settings)
            settings.flush()
            self.sim.close()
            self.sim = SimProcess([SIM, "--fresh", "--quiet", "--content", str(CONTENT), "--settings", settings.name],
                                  ANSWER_TIMEOUT)
            self.addCleanup(self.sim.close)
            self.boot(0)
            self.tap({"path": "Canvas/Privacy Policy/Box/No"})
            self.tap({"path": "Canvas/MainMenu/SettingsBtn"})
            self.tap({"path": "Canvas/Settings/Box/PrivacyPolicyBtn"})
            self.assertEqual([u["url"] for u in self.sim.ok("urls", since=0)["urls"]], [pages[0]])

    def test_an_address_given_in_the_menu_is_sent_once_by_the_next_launch(self):
        seen = []

        class Endpoint(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                seen.append(self.path)
                self.send_response(200)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Endpoint)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        data = tempfile.TemporaryDirectory()
        self.addCleanup(data.cleanup)
        settings = os.path.join(data.name, "settings.json")
        with open(settings, "w") as f:
            json.dump({"subscription": {"url": "http://127.0.0.1:%d" % server.server_address[1]}}, f)

        def launch(answer):
            self.sim.close()
            self.sim = SimProcess([SIM, "--quiet", "--data-dir", data.name, "--content", str(CONTENT),
                                   "--settings", settings], ANSWER_TIMEOUT)
            self.boot(0)
            before = len(seen)
            for _ in range(300):  # the endpoint answers in real time while the simulator runs faster
                if len(seen) > before:
                    break
                self.sim.ok("advance", seconds=0.1)
            answer()
            self.sim.ok("advance", seconds=2)
            self.sim.close()  # flushes the store for the next launch

        def agree():
            self.tap({"path": "Canvas/Privacy Policy/Box/Yes"})
            self.sim.ok("type", text="player@example.org")
            self.sim.ok("key", key="return", state="down")
            self.sim.ok("step", frames=2)

        def not_asked():
            self.assertFalse(self.sim.ok("find", target={"path": "Canvas/Privacy Policy"})["objects"])

        launch(agree)
        launch(not_asked)
        self.assertEqual(seen, ["/xee/subscribe.php", "/xee/subscribe.php?name=Vantor&email=player%40example.org&city="])

    def test_the_bot_says_no_to_the_privacy_question_and_plays_on(self):
        self.boot(0)
        question = {"path": "Canvas/Privacy Policy"}
        self.assertTrue(self.sim.ok("find", target=question)["objects"])
        self.sim.ok("autoplay", on=True)
        self.wait_for(5, target=question, active=False)
        self.assertEqual(self.sim.ok("status")["activeScene"], "MainMenu", "answered in the menu, not left behind")
        self.wait_for(120, target={"component": "GameController"}, component="GameController",
                      field="isGameover", equals=False)
        self.assertFalse(self.sim.ok("prefs", op="has", key="PolicyAgreed")["has"])


if __name__ == "__main__":
    run_tests(globals())
