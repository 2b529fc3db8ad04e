#!/usr/bin/env python3
"""The ads manager in the real simulator: booted with the game and kept across scenes, the launch's country
lookup against a local service, the continue after a game over by a rewarded video (watched: play resumes
at full health; skipped: nothing), the double reward, the low-health offer's two answers, and a player who
refused consent leaving no analytics line. Every wait is bounded in
game time. Standard library only.

    python3 tests/scenario/test_ads.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
"""
import argparse
import http.server
import json
import os
import pathlib
import sys
import tempfile
import threading
import unittest

from simproc import SimProcess

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / "content"
SIM = None  # set from --sim
ANSWER_TIMEOUT = 120
ADS = {"path": "AdsManager"}
GC = {"component": "GameController"}
UI = {"component": "UIController"}
PLAYER = {"component": "PlayerBody"}


class Sim(SimProcess):
    def __init__(self, fresh=False, extra=()):
        self.data = tempfile.TemporaryDirectory()
        args = [SIM, "--quiet", "--data-dir", self.data.name, "--content", str(CONTENT), *extra]
        super().__init__(args + (["--fresh"] if fresh else []), ANSWER_TIMEOUT)

    def close(self, quit_first=True):
        super().close(quit_first)
        self.data.cleanup()


class Ads(unittest.TestCase):
    def test_the_lookup_asks_players_of_the_consent_countries_at_launch(self):
        invalid = "AdsManager: the IP lookup answered without a valid countryCode"
        for body, code, asked in (('{"status":"success","countryCode":"DE"}', "DE", True),
                                  ('{"countryCode":"GB"}', "GB", True), ('{"countryCode":"US"}', "US", False),
                                  ('{"countryCode":"D', "", False)):
            with self.subTest(body=body):
                settings, paths = self.lookup_server(body)
                self.start(fresh=True, extra=["--settings", settings])

                def done():
                    if code:
                        return self.sim.get(ADS, "AdsManager", "countryCode") == code
                    return any(l["text"] == invalid for l in self.sim.ok("log", since=0)["lines"])

                # The answer comes in real time while the simulator runs faster: advance until it is in.
                for _ in range(600):
                    if done():
                        break
                    self.sim.ok("advance", seconds=0.1)
                self.sim.ok("step", frames=2)
                self.assertTrue(done())
                self.assertEqual(paths, ["/json/"])  # once per launch
                shown = self.sim.ok("find", target={"path": "Canvas/AgePopUp"})["objects"]
                self.assertEqual(len(shown), 1 if asked else 0)
                if asked:
                    self.assertEqual(self.sim.ok("text", target={"path": "Canvas/AgePopUp/Box/Instruction"})["text"],
                                     "Are you under 16?")
                self.sim.close()

    def test_an_empty_lookup_answer_decides_with_the_country_found_before(self):
        settings, paths = self.lookup_server("")
        self.start(fresh=True, extra=["--settings", settings])
        for _ in range(600):
            if paths:
                break
            self.sim.ok("advance", seconds=0.1)
        self.sim.ok("advance", seconds=1)
        self.assertEqual(self.sim.ok("find", target={"path": "Canvas/AgePopUp"})["objects"], [])
        self.sim.ok("set", target=ADS, component="AdsManager", field="countryCode", value="DE")
        self.sim.ok("call", target=ADS, component="AdsManager", method="CheckConsent", args=[])
        for _ in range(600):
            if len(paths) == 2 and self.sim.ok("find", target={"path": "Canvas/AgePopUp"})["objects"]:
                break
            self.sim.ok("advance", seconds=0.1)
        self.assertEqual(len(self.sim.ok("find", target={"path": "Canvas/AgePopUp"})["objects"]), 1)
        self.assertEqual(self.sim.get(ADS, "AdsManager", "countryCode"), "DE")

    def start(self, **kw):
        self.sim = Sim(**kw)
        self.addCleanup(self.sim.close)
        self.sim.ok("boot")
        self.sim.ok("wait_for", target={"component": "MainMenuController"}, active=True, timeout=30)
        self.sim.ok("advance", seconds=3)  # the request sequence has asked for every advert

    def lookup_server(self, body):
        """An IP lookup service on a free loopback port answering every GET with body."""
        asked = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                asked.append(self.path)
                data = body.encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        settings = tempfile.NamedTemporaryFile("w", suffix=".json", delete=False)
        self.addCleanup(os.unlink, settings.name)
        json.dump({"ipLookup": {"url": "http://127.0.0.1:%d" % server.server_address[1]}}, settings)
        settings.close()
        return settings.name, asked

    def wait_for(self, seconds, **condition):
        return self.sim.ok("wait_for", timeout=seconds, **condition)["frames"]

    def ui_object(self, field):
        path = self.sim.get(UI, "UIController", field)
        return {"path": path.split("#")[0], "inactive": True}

    def open_level(self, level):
        self.sim.ok("globals", set={"currentLevelNumber": level})
        self.sim.ok("load_scene", name="Gameplay")
        start = self.ui_object("startMissionBtn")
        self.wait_for(10, target=start, active=True)
        self.sim.ok("advance", seconds=0.5)
        self.sim.ok("tap", target=start)
        self.wait_for(2, target=self.ui_object("hudParent"), active=True)

    def status(self):
        return self.sim.ok("status")

    def rewarded(self):
        return self.sim.ok("ads")["rewarded"]

    def kill_player(self):
        self.sim.ok("call", target=PLAYER, component="PlayerBody", method="ApplyDamage", args=[1000])
        self.wait_for(5, target=self.ui_object("gameOverParent"), active=True)
        self.assertEqual(self.status()["timeScale"], 0)

    def test_the_manager_survives_the_scene_change_and_continue_by_video_restores_play(self):
        self.start()
        self.open_level(1)
        self.assertEqual(len(self.sim.ok("find", target={"component": "AdsManager"})["objects"]), 1)
        for action, continued in (("skip", False), ("watch", True)):
            with self.subTest(action=action):
                self.sim.ok("ads", config={"rewarded": action})
                if not continued:
                    self.kill_player()
                self.sim.ok("call", target=UI, component="UIController", method="WatchVideoToContinue", args=[])
                self.sim.ok("advance", seconds=4)  # shown, then closed by the viewer or at its end
                game_over = self.sim.ok("find", target=self.ui_object("gameOverParent"))["objects"][0]
                if continued:
                    self.assertEqual(self.sim.get(GC, "GameController", "playerHP"), 100)
                    self.assertEqual(self.status()["timeScale"], 1)
                    self.assertFalse(game_over["activeInHierarchy"])
                else:
                    self.assertEqual(self.sim.get(GC, "GameController", "playerHP"), 0)
                    self.assertEqual(self.status()["timeScale"], 0)
                    self.assertTrue(game_over["activeInHierarchy"])
                    self.sim.ok("call", target=ADS, component="AdsManager", method="HasRewardedVideo", args=[])
                    self.sim.ok("advance", seconds=1)  # the reload lands

    def test_the_main_menu_video_pays_every_time_it_is_watched(self):
        self.start(fresh=True)
        self.sim.ok("ads", config={"rewarded": "watch"})
        menu = {"component": "MainMenuController"}
        before = self.sim.ok("prefs", op="get", key="Dollars", type="int")["value"]
        for watched in (1, 2, 3):
            with self.subTest(watched=watched):
                self.sim.ok("call", target=menu, component="MainMenuController", method="watchVideoOnClick", args=[])
                self.sim.ok("advance", seconds=6)  # the video plays out, then the cash flies in
                self.assertEqual(self.sim.ok("prefs", op="get", key="Dollars", type="int")["value"],
                                 before + 100 * watched)

    def test_the_advert_test_scene_tries_the_manager_by_hand_and_leads_back_to_the_menu(self):
        self.sim = Sim(fresh=True)
        self.addCleanup(self.sim.close)
        self.sim.ok("load_scene", name="AdsTest")  # straight in: the scene brings its own manager
        self.sim.ok("advance", seconds=3)
        buttons = "Canvas/Panel/Buttons/"
        dollars = self.sim.ok("prefs", op="get", key="Dollars", type="int")["value"]
        self.sim.ok("tap", target={"path": buttons + "ShowTestRewardedVideo"})
        self.sim.ok("advance", seconds=5)
        self.assertEqual(self.sim.ok("ads")["rewarded"]["shows"], 1)
        self.assertEqual(self.sim.ok("prefs", op="get", key="Dollars", type="int")["value"], dollars,
                         "the test video's Cash is nobody's to pay")
        for button in ("GamePausePanel", "OnAnalyticsTest"):
            self.sim.ok("tap", target={"path": buttons + button})
            self.sim.ok("step", frames=2)
        self.assertTrue(self.sim.ok("ads")["interstitialShows"], "the pause placement showed its advert")
        self.assertIn("AdsManager_Test", [e["name"] for e in self.sim.ok("events", since=0)["events"]])
        self.sim.ok("advance", seconds=5)  # the interstitial closes
        # The feed's own promotion: the banner fills itself from the bundled catalogue and goes again.
        self.sim.ok("tap", target={"path": buttons + "ShowMoreGamesBanner"})
        self.sim.ok("advance", seconds=2)
        banner = {"path": "Canvas/MoreGamesBanner/Title"}
        self.assertNotEqual(self.sim.ok("text", target=banner)["text"], "")
        self.sim.ok("tap", target={"path": buttons + "HideMoreGamesBanner"})
        self.sim.ok("step", frames=2)
        self.assertEqual(self.sim.ok("find", target=banner)["objects"], [])
        self.sim.ok("tap", target={"path": "Canvas/Panel/Buttons/BackBtn"})
        self.wait_for(10, target={"path": "Canvas/MainMenu", "inactive": True}, active=True)

    def test_a_watched_double_reward_video_pays_the_tally_again(self):
        self.start()
        self.open_level(1)
        self.sim.ok("autoplay", on=True)
        self.wait_for(300, target=self.ui_object("missionCompleteParent"), active=True)
        self.wait_for(30, target=self.ui_object("buttonParent"), active=True)  # the tally has paid
        self.sim.ok("autoplay", on=False)
        self.sim.ok("advance", seconds=4)  # the completion interstitials close
        paid = self.sim.ok("prefs", op="get", key="Dollars", type="int")["value"]
        reward = self.sim.get(UI, "UIController", "totalRewardEarned")
        self.assertGreater(reward, 0)
        self.sim.ok("call", target=GC, component="GameController", method="doubleRewardOnClick", args=[])
        self.sim.ok("advance", seconds=4)
        self.assertEqual(self.sim.ok("prefs", op="get", key="Dollars", type="int")["value"], paid + reward)
        self.assertEqual(self.sim.get(UI, "UIController", "totalRewardEarned"), 2 * reward)

    def test_the_low_health_offer_resumes_play_either_way_and_its_video_refills_health(self):
        for answer, health in (("PositiveButtonCallBack", 100), ("NegativeButtonCallBack", 20)):
            with self.subTest(answer=answer):
                self.start(fresh=True)
                self.open_level(1)
                self.sim.ok("call", target=PLAYER, component="PlayerBody", method="ApplyDamage", args=[80])
                self.wait_for(2, target={"path": "Canvas/LowHealthPopUp"}, active=True)
                self.sim.ok("advance", seconds=1.5)
                self.assertEqual(self.status()["timeScale"], 0)  # the offer stops play
                self.sim.ok("call", target={"path": "Canvas/LowHealthPopUp"}, component="DialogBox", method=answer,
                            args=[])
                self.sim.ok("advance", seconds=4)
                self.assertEqual(self.status()["timeScale"], 1)
                self.assertEqual(self.sim.get(GC, "GameController", "playerHP"), health)
                self.assertEqual(self.sim.ok("find", target={"path": "Canvas/LowHealthPopUp"})["objects"], [])
                self.sim.close()

    def test_a_refused_consent_writes_no_analytics_line(self):
        self.start()
        lines = pathlib.Path(self.sim.data.name) / "analytics.jsonl"
        self.assertTrue(lines.exists())  # a player not asked yet is counted
        self.sim.ok("call", target=ADS, component="AdsManager", method="AskConsent", args=[])
        self.sim.ok("step", frames=1)
        self.sim.ok("call", target={"path": "Canvas/AgePopUp"}, component="DialogBox",
                    method="PositiveButtonCallBack", args=[])  # under 16
        self.assertEqual(self.sim.ok("prefs", op="get", key="UserConsent", type="string")["value"], "False")
        size = lines.stat().st_size
        self.sim.ok("call", target=ADS, component="AdsManager", method="SetEvent", args=["Start"])
        self.sim.ok("quit")
        self.assertEqual(lines.stat().st_size, size)
        # The next launch remembers the answer: still nothing is written.
        again = SimProcess([SIM, "--quiet", "--data-dir", self.sim.data.name, "--content", str(CONTENT)],
                           ANSWER_TIMEOUT)
        self.addCleanup(again.close)
        again.ok("boot")
        again.ok("wait_for", target={"component": "MainMenuController"}, active=True, timeout=30)
        again.ok("call", target=ADS, component="AdsManager", method="SetEvent", args=["Start"])
        again.ok("quit")
        self.assertEqual(lines.stat().st_size, size)


def main():
    global SIM
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    args, rest = parser.parse_known_args()
    SIM = os.path.abspath(args.sim)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
