#!/usr/bin/env python3
"""The intro cinematic through the real simulator: the main menu's story button opens it, its three shots
follow one another by their animation events (fades, sounds, gunmen coming in, the agent sliding down),
the last one loads the agent briefing, whose start button opens the main menu; a tap or a key skips the
intro at any moment. Every wait is bounded in game time. Standard library only.

    python3 tests/scenario/test_intro.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
"""
import pathlib
import tempfile
import unittest

from simproc import SimProcess, run_tests

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / "content"
SIM = None  # set from --sim
ANSWER_TIMEOUT = 120


class Intro(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.TemporaryDirectory()
        self.addCleanup(self.data.cleanup)
        self.sim = SimProcess([SIM, "--fresh", "--quiet", "--data-dir", self.data.name, "--content", str(CONTENT)],
                              ANSWER_TIMEOUT)
        self.addCleanup(self.sim.close)

    def scene(self):
        return self.sim.ok("status")["activeScene"]

    def active(self, path):
        return self.sim.ok("find", target={"path": path, "inactive": True})["objects"][0]["activeInHierarchy"]

    def wait_active(self, path, seconds):
        return self.sim.ok("wait_for", target={"path": path, "inactive": True}, active=True,
                           timeout=seconds)["frames"]

    def wait_scene(self, name, seconds):
        for _ in range(int(seconds * 10)):
            if self.scene() == name:
                return
            self.sim.ok("advance", seconds=0.1)
        self.fail("%s did not open within %s s (now %s)" % (name, seconds, self.scene()))

    def tap(self, path):
        self.sim.ok("tap", target={"path": path})
        self.sim.ok("step", frames=2)

    def test_story_button_plays_three_shots_then_the_briefing_leads_to_the_menu(self):
        self.sim.ok("boot")
        self.wait_active("Canvas/MainMenu", 10)
        self.tap("Canvas/MainMenu/StoryBtn")
        self.wait_scene("Intro", 10)
        self.assertEqual(self.sim.ok("prefs", op="get", key="Animation", type="string")["value"], "Played")
        audio_since = 0
        seen = []
        sounds = 0
        for _ in range(20 * 10):  # the shots take about 11 s
            if self.scene() != "Intro":
                break
            shown = [n for n in ("Shot1", "Shot2", "Shot3") if self.active("Shots/" + n)]
            self.assertLessEqual(len(shown), 1, "one shot at a time")
            if shown and (not seen or seen[-1] != shown[0]):
                seen.append(shown[0])
            clips = self.sim.ok("audio", since=audio_since)["clips"]
            if clips:
                audio_since = clips[-1]["seq"]
                sounds += len(clips)
            if shown == ["Shot1"] and self.active("Shots/Shot1/Gunmen/G3"):
                self.assertTrue(self.active("Shots/Shot1/Gunmen/G1"))
            self.sim.ok("advance", seconds=0.1)
        self.assertEqual(seen, ["Shot1", "Shot2", "Shot3"])
        self.assertGreaterEqual(sounds, 6, "each shot plays its two sounds")
        self.wait_scene("AgentIntro", 10)
        self.tap("Canvas/StartBtn")
        self.wait_scene("MainMenu", 10)

    def test_the_agent_slides_down_in_the_last_shot(self):
        self.sim.ok("load_scene", name="Intro")
        self.wait_active("Shots/Shot3", 15)
        agent = {"path": "Shots/Shot3/Rope/Agent"}
        start = self.sim.get(agent, "Transform", "position")
        self.sim.ok("advance", seconds=2.2)
        self.assertLess(self.sim.get(agent, "Transform", "position")[1], start[1] - 2.5, "slid down the rope")
        self.sim.ok("advance", seconds=0.5)  # then jumps off it
        jumped = self.sim.ok("find", target={"path": "Shots/Agent"})["objects"]
        self.assertEqual(len(jumped), 1, "the agent left the rope for the shots' root")

    def test_a_tap_or_a_key_skips_to_the_briefing(self):
        for how in ("tap", "key"):
            with self.subTest(how=how):
                self.sim.ok("load_scene", name="Intro")
                self.sim.ok("advance", seconds=1)
                if how == "tap":
                    self.tap("Canvas/SkipArea")
                else:
                    self.sim.ok("key", key="escape", state="down")
                    self.sim.ok("step", frames=1)
                    self.sim.ok("key", key="escape", state="up")
                self.wait_scene("AgentIntro", 5)


if __name__ == "__main__":
    run_tests(globals())
