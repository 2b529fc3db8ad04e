#!/usr/bin/env python3
"""The gun selection and the store through the real simulator and the shipped main menu: what a player
buys and chooses there by tapping is what the next mission hands them. Every wait is bounded in game
time. Standard library only.

    python3 tests/scenario/test_store.py --sim build/release/apps/sim/strikepoint-sim [unittest args]
"""
import pathlib
import tempfile
import unittest

from simproc import SimProcess, run_tests

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / "content"
SIM = None  # set from --sim
ANSWER_TIMEOUT = 120
CAROUSEL = "Canvas/GunSelection/Carousel"
POPUP = "Canvas/GunSelection/GunPopup"
STORE = "Canvas/Store"


class Sim(SimProcess):
    def __init__(self):
        self.data = tempfile.TemporaryDirectory()
        super().__init__([SIM, "--fresh", "--quiet", "--data-dir", self.data.name, "--content", str(CONTENT)],
                         ANSWER_TIMEOUT)

    def close(self):
        super().close()
        self.data.cleanup()


class Store(unittest.TestCase):
    def setUp(self):
        self.sim = Sim()
        self.addCleanup(self.sim.close)

    def pref(self, key):
        return self.sim.ok("prefs", op="get", key=key, type="int")["value"]

    def set_pref(self, key, value):
        self.sim.ok("prefs", op="set", key=key, type="int", value=value)

    def shown(self, path):
        return self.sim.ok("find", target={"path": path, "inactive": True})["objects"][0]["activeInHierarchy"]

    def tap(self, path):
        self.sim.ok("tap", target={"path": path})
        self.sim.ok("step", frames=2)  # pressed, then released: a click

    def open_gun_selection(self):
        self.sim.ok("boot")
        self.sim.ok("wait_for", timeout=10, target={"path": "Canvas/MainMenu", "inactive": True}, active=True)
        self.tap("Canvas/MainMenu/PlayBtn")
        self.tap("Canvas/LevelSelection/NextBtn")
        self.assertTrue(self.shown(CAROUSEL))
        self.assertFalse(self.shown(POPUP))

    def test_the_gun_and_throwables_bought_are_what_the_mission_hands_out(self):
        self.set_pref("StartCashAwarded", 1)
        self.set_pref("Dollars", 1210)
        self.open_gun_selection()
        self.tap(CAROUSEL + "/Column/NextBtn")
        self.sim.ok("advance", seconds=0.5)
        self.tap(CAROUSEL + "/Column/Strip/MP5/BuyBtn")
        self.assertEqual(self.pref("Dollars"), 610)
        self.assertEqual(self.pref("SelectedGunIndex"), 1)
        self.assertEqual(self.pref("Gun1Bought"), 1)
        self.tap(CAROUSEL + "/DoneBtn")
        self.assertTrue(self.shown(POPUP + "/Box/Gun/Icon2"))  # the MP5
        self.tap(POPUP + "/Box/Throwables/Open/Grenades/BuyBtn")
        self.assertEqual(self.pref("Dollars"), 10)
        self.assertEqual(self.sim.ok("text", target={"path": POPUP + "/Box/Throwables/Open/Grenades/Count"})["text"],
                         "1")
        self.tap(POPUP + "/Box/Throwables/Open/Flashbangs/BuyBtn")  # 10 Dollars: refused
        self.assertTrue(self.shown(POPUP + "/NoCash"))
        self.assertEqual(self.pref("Flashbang"), 0)
        self.tap(POPUP + "/NoCash/Box/BackBtn")
        self.assertFalse(self.shown(POPUP + "/NoCash"))

        self.tap(POPUP + "/StartBtn")
        self.sim.ok("wait_for", timeout=60, target={"component": "GameController"}, component="GameController",
                    field="isGameover", equals=False)
        gc = {"component": "GameController"}
        self.assertEqual(self.sim.get(gc, "GameController", "mainGunIndex"), 1)
        self.assertEqual(self.sim.get(gc, "GameController", "grenadeCount"), 1)
        self.assertEqual(self.sim.get(gc, "GameController", "flashCount"), 0)
        self.assertTrue(self.sim.get({"name": "MP5"}, "Weapon", "owned"), "the bought MP5 is in the player's kit")

    def test_a_gun_bought_once_stays_owned_when_the_menu_opens_again(self):
        self.set_pref("StartCashAwarded", 1)
        self.set_pref("Dollars", 100)
        self.set_pref("Gun2Bought", 1)  # the AK47, bought on an earlier visit
        self.set_pref("SelectedGunIndex", 2)
        self.set_pref("FirstTime", 0)  # the pop-up was opened before (its first opening picks the pistol)
        self.open_gun_selection()
        ak = CAROUSEL + "/Column/Strip/AK47"
        self.assertFalse(self.shown(ak + "/BuyBtn"))
        self.assertTrue(self.shown(ak + "/Selected"))
        self.assertTrue(self.shown(CAROUSEL + "/Column/Strip/Pistol/SelectBtn"))

    def test_the_store_from_the_gun_selection_sells_and_returns_there(self):
        self.set_pref("StartCashAwarded", 1)
        self.set_pref("Dollars", 500)
        self.open_gun_selection()
        self.tap(CAROUSEL + "/DoneBtn")
        self.tap(POPUP + "/StoreBtn")
        self.assertTrue(self.shown(STORE))
        self.assertFalse(self.shown("Canvas/GunSelection"))
        self.tap(STORE + "/Items/MedicalKit/BuyBtn")
        self.tap(STORE + "/Items/Shield/BuyBtn")  # 350 left: a shield at 250 is bought
        self.tap(STORE + "/Items/Shield/BuyBtn")  # 100 left: refused
        self.assertEqual((self.pref("medical"), self.pref("ShieldPurchased"), self.pref("Dollars")), (1, 1, 100))
        self.assertEqual(self.sim.ok("text", target={"path": STORE + "/Balance/Value"})["text"], "100")
        self.tap(STORE + "/BackBtn")
        self.assertFalse(self.shown(STORE))
        self.assertTrue(self.shown(POPUP))

    def test_every_price_shown_is_the_price_charged(self):
        self.sim.ok("boot")
        self.sim.ok("wait_for", timeout=10, target={"path": "Canvas/MainMenu", "inactive": True}, active=True)
        entries = self.sim.ok("find", target={"component": "WeaponSelectionBtnController", "inactive": True})["objects"]
        self.assertGreaterEqual(len(entries), 7)  # four guns, shield, grenade, medical kit
        for entry in entries:
            with self.subTest(entry=entry["path"]):
                target = {"path": entry["path"], "inactive": True}
                price = self.sim.get(target, "WeaponSelectionBtnController", "gunPrice")
                buy = self.sim.get(target, "WeaponSelectionBtnController", "buyObj")
                self.assertIsInstance(buy, str)
                label = {"path": buy.split("#")[0] + "/Price", "inactive": True}
                self.assertEqual(self.sim.ok("text", target=label)["text"], str(price))


if __name__ == "__main__":
    run_tests(globals())
