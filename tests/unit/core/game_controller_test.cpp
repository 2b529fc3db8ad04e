// The game controller: mission set-up, damage through the shield, the outcome, equipment and music.
#include "game_fixture.h"

#include "core/level_supplies.h"
#include "core/pref_keys.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_locator.h"
#include "enemies/terrorist_controller.h"
#include "missions/hostage_level_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/backend.h"
#include "platform/audio/clip.h"
#include "platform/engine/scene_manager.h"
#include "platform/input/raw_input.h"
#include "platform/render/camera.h"
#include "platform/ui/rect.h"

using namespace gametest;

namespace {
class GameControllerTest : public GameFixture {};

// Counts the calls in place of starting a real fire, so a test can prove the fire was triggered
// exactly once.
struct CountingHostages : HostageLevelController {
    int fires = 0;
    void fireMolotove() override { ++fires; }
};
struct CountingTerrorist : TerroristController {
    int flashes = 0;
    void MakeEnemyFlash() override { ++flashes; }
};
// Stores the strength of each hit in order and applies no damage, which shows both that a hit
// arrived and that its value was unchanged.
struct RecordingEnemy : EnemyBase {
    std::vector<int> hits;
    void takeHit(int strength, engine::Ref<engine::SceneObject>, engine::Vec3) override {
        hits.push_back(strength);
    }
};
} // namespace

// The stock is written before build because the controller reads its counts from the store as it
// wakes. Level numbers start at 1 while the levels list starts at 0, hence n - 1: opening level 3
// leaves only index 2 active.
TEST_F(GameControllerTest, WakeUpOpensTheChosenLevelAndPlacesThePlayer) {
    store->setInt(keys::Grenades, 3);
    store->setInt(keys::Flashbang, 2);
    build(3);
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(gc->levels[n - 1]->activeSelf(), n == 3) << n;
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->gc.get(), gc);
    EXPECT_EQ(gc->mainPlayer->transform().position(), engine::Vec3(30, 0, 5));
    EXPECT_TRUE(hud->saw("showLevelStartDetails mission 3"));
    EXPECT_EQ(gc->grenadeCount, 3);
    EXPECT_EQ(gc->flashCount, 2);
    EXPECT_TRUE(hud->saw("updateGrenadeCounter 3"));
    EXPECT_TRUE(hud->saw("updateFlashCounter 2"));
}

class GameControllerNoLevel : public GameFixture, public ::testing::WithParamInterface<int> {};

TEST_P(GameControllerNoLevel, ALevelNumberWithoutALevelObjectLeavesForTheMainMenu) {
    // The scene manager and a content folder with a menu are needed here, since the controller
    // really does switch scenes. Without them the last check would find no MainMenu.
    auto& manager = engine::SceneManager::install(engine);
    std::string error;
    ASSERT_TRUE(manager.setContentRoot("tests/data/hud", &error)) << error;
    build(GetParam());
    EXPECT_EQ(level, nullptr);
    EXPECT_EQ(hud->count("showLevelStartDetails"), 0);
    EXPECT_TRUE(engine.log().contains("Gameplay: no level object for level " + std::to_string(GetParam()),
                                      engine::LogLevel::Error));
    // The scene change is not expected within build itself, so a few frames run before the active
    // scene is read.
    frames(5);
    ASSERT_NE(engine.activeScene(), nullptr);
    EXPECT_EQ(engine.activeScene()->name(), "MainMenu");
}

// The fixture's scene has levels 1 to 5.
INSTANTIATE_TEST_SUITE_P(Levels, GameControllerNoLevel, ::testing::Values(0, -3, 6, 99));

// Both guns end up owned, but the level's gun decides which one the player starts with. Slots are
// one higher than store numbers, so store gun 2 lands in slot 3. The switch to slot 5 is checked
// only after a frame has run.
TEST_F(GameControllerTest, StoreGunAndLevelGunAreGivenAtWakeUp) {
    store->setInt(keys::SelectedGunIndex, 2);
    build(1, [](LevelMeta& m, int) {
        m.levelConditions.isGiveInitialSpecialGun = true;
        m.initialGun = InitialGun::Sniper;
    });
    EXPECT_TRUE(holder->isOwned(3)); // store gun 2 is slot 3
    EXPECT_TRUE(holder->isOwned(5));
    EXPECT_EQ(holder->firstSlot, 5);
    frames(1);
    EXPECT_EQ(holder->currentSlot, 5);
    EXPECT_EQ(hud->last("updateAmmoInfo"), "updateAmmoInfo 50/50");
}

// The values come in pairs of amount and reward: 6 kills at 50 each give 300, 2 head shots at 25
// each give 50, and 75 health gives 37, because half of 75 is cut to a whole number.
TEST_F(GameControllerTest, TallyRewardsKillsHeadShotsAndHalfTheHealth) {
    build(1, [](LevelMeta& m, int) { killLevel(m, 6); });
    gc->playerHP = 75;
    gc->headShots = 2;
    for (int i = 0; i < 6; ++i)
        level->EnemyKilled(nullptr, "Body", 1, false);
    EXPECT_EQ(hud->last("showMissionCompleteUI"), "showMissionCompleteUI 6 300 2 50 75 37");
}

// A hit is never split between shield and health. The shield has 30 left and the hit is 40, yet
// the remaining 10 are dropped and health stays at 100. Only the next 40 reach the player, giving
// 60.
TEST_F(GameControllerTest, ShieldTakesTheWholeHitThenHealthTakesTheNext) {
    build(1);
    // GetShield needs at least one shield in the HUD's count, otherwise nothing is activated.
    hud->shieldVal = 1;
    gc->GetShield();
    ASSERT_TRUE(gc->shieldActivated);
    gc->shield_Value = 30;
    gc->takePlayerDamage(40);
    EXPECT_EQ(gc->shield_Value, 0);
    EXPECT_EQ(gc->playerHP, 100);
    EXPECT_FALSE(gc->shieldActivated);
    EXPECT_TRUE(hud->saw("UpdateShieldValue 0"));
    gc->takePlayerDamage(40);
    EXPECT_EQ(gc->playerHP, 60);
    EXPECT_FALSE(hud->shieldParent->activeSelf());
    EXPECT_EQ(hud->last("updateHealth"), "updateHealth 60");
}

// The screen is absent after 59 frames and present after 61, on either side of one second. From
// then on the number of HUD calls is frozen, which catches any later damage or second game-over
// that still gets through.
TEST_F(GameControllerTest, DeathShowsTheGameOverScreenAfterOneSecondAndLaterDamageIsIgnored) {
    build(2);
    gc->takePlayerDamage(100);
    EXPECT_TRUE(gc->isGameover);
    frames(59);
    EXPECT_EQ(hud->count("showGameOver"), 0);
    frames(2);
    EXPECT_EQ(hud->count("showGameOver"), 1);
    const auto calls = hud->calls.size();
    gc->takePlayerDamage(10);
    gc->setGameOver(); // a missed condition reported after the death
    // Longer than the one-second delay, so a second game-over screen would have appeared by now.
    frames(90);
    EXPECT_EQ(gc->playerHP, 0);
    EXPECT_EQ(hud->calls.size(), calls);
    // This death happened on level 2, so the mark kept for level 5 must stay unset.
    EXPECT_EQ(store->getInt(keys::IsLevel5FailedOnce, 0), 0);
}

// Negative damage must not heal. Subtracting the smallest int from 100 would overflow, and
// subtracting the largest gives a large negative number that has to be held at 0, which then
// counts as a death.
TEST_F(GameControllerTest, DamageIsClampedAndExtremeValuesDoNotWrap) {
    build(1);
    gc->takePlayerDamage(-50);
    EXPECT_EQ(gc->playerHP, 100);
    gc->takePlayerDamage(std::numeric_limits<int>::min());
    EXPECT_EQ(gc->playerHP, 100);
    gc->takePlayerDamage(std::numeric_limits<int>::max());
    EXPECT_EQ(gc->playerHP, 0);
    EXPECT_TRUE(gc->isGameover);
}

// Health is held in two places, playerHP on the controller and hitPoints on the player's body, and
// damage can enter through either. Both paths must be closed once the mission is complete.
TEST_F(GameControllerTest, NoDamageOnceTheMissionIsComplete) {
    build(1);
    gc->setMissionCompleted();
    gc->takePlayerDamage(100);
    body->applyDamage(100);
    EXPECT_EQ(gc->playerHP, 100);
    EXPECT_EQ(body->hitPoints, 100);
    EXPECT_FALSE(gc->isGameover);
}

// One shield is taken from the stock at each activation: 3 leaves 2, 1 leaves 0, and 0 activates
// nothing and stays 0 instead of going negative.
TEST_F(GameControllerTest, ShieldStockIsSpentOnePerMission) {
    struct Case {
        int stock, storedAfter;
        bool active;
    };
    build(1);
    for (Case tc : {Case{3, 2, true}, Case{1, 0, true}, Case{0, 0, false}}) {
        SCOPED_TRACE(tc.stock);
        store->setInt(keys::ShieldPurchased, tc.stock);
        hud->shieldVal = tc.stock; // what the HUD loaded when it was enabled
        // The controller is shared by all three cases, so the panel and the flag are put back to
        // "no shield" before each one.
        hud->shieldParent->setActive(false);
        gc->shieldActivated = false;
        gc->GetShield();
        EXPECT_EQ(gc->shieldActivated, tc.active);
        // The fallback of -1 tells a stored 0 apart from a value that was never written.
        EXPECT_EQ(store->getInt(keys::ShieldPurchased, -1), tc.storedAfter);
        EXPECT_EQ(hud->shieldCount->text, std::to_string(tc.storedAfter));
        EXPECT_EQ(hud->shieldParent->activeSelf(), tc.active);
        if (tc.active) {
            EXPECT_EQ(gc->shield_Value, 100);
        }
    }
}

TEST_F(GameControllerTest, MedicalKitIsSpentOnlyBelowFullHealth) {
    build(1);
    store->setInt(keys::Medical, 2);
    gc->GetMedicalKit();
    EXPECT_EQ(store->getInt(keys::Medical), 2); // kept at full health

    // The controller and the body each keep the health, so both are lowered to give a consistent
    // injured player, and both must be back at 100 afterwards.
    body->hitPoints = 35;
    gc->playerHP = 35;
    gc->GetMedicalKit();
    EXPECT_EQ(body->hitPoints, 100);
    EXPECT_EQ(gc->playerHP, 100);
    EXPECT_EQ(store->getInt(keys::Medical), 1);
    EXPECT_EQ(hud->mediVal, 1);
    EXPECT_EQ(hud->mediCount->text, "1");
    EXPECT_EQ(hud->HPText->text, "100");
    EXPECT_TRUE(hud->saw("updateHealth 100"));

    // With none left, asking for a kit opens the shop panel and hides the joystick. Going back
    // must undo both, or the player would return to the game without controls.
    store->setInt(keys::Medical, 0);
    body->hitPoints = 35;
    gc->GetMedicalKit();
    EXPECT_TRUE(hud->mediStore->activeSelf());
    EXPECT_FALSE(hud->joystickParent->activeSelf());
    gc->BackToGameFromMediStore();
    EXPECT_FALSE(hud->mediStore->activeSelf());
    EXPECT_TRUE(hud->joystickParent->activeSelf());
}

// The throw and its effect are separate moments. The count, the stored stock and the selection
// change at once, while the screen effect and the enemies' reaction wait for 2 s: nothing after
// 119 frames, everything after 121.
TEST_F(GameControllerTest, FlashBangEffectsComeTwoSecondsAfterTheThrow) {
    store->setInt(keys::Flashbang, 2);
    build(1);
    auto& t1 = scene.createObject("T1").addComponent<CountingTerrorist>();
    auto& t2 = scene.createObject("T2").addComponent<CountingTerrorist>();
    t2.transform().setPosition({500, 0, 500}); // distance does not matter
    frames(1);
    gc->selectBomb(2);
    EXPECT_TRUE(Globals::isFlashSelected);
    EXPECT_TRUE(kitInput->grenadeHold);
    gc->onFireBtnDown();
    EXPECT_EQ(gc->flashCount, 1);
    EXPECT_EQ(store->getInt(keys::Flashbang), 1);
    EXPECT_FALSE(gc->isGrenadeSelected);
    EXPECT_FALSE(kitInput->grenadeHold);
    frames(119);
    EXPECT_FALSE(gc->falseEffectObj->activeSelf());
    EXPECT_EQ(t1.flashes, 0);
    frames(2);
    EXPECT_TRUE(gc->falseEffectObj->activeSelf());
    EXPECT_EQ(t1.flashes, 1);
    EXPECT_EQ(t2.flashes, 1);
}

// The stock holds one grenade and no flash-bang. Index 2 is refused for lack of stock, while 0, 3
// and -1 stand for no kind at all. Index 1 works once, and after the throw it is refused as well.
TEST_F(GameControllerTest, ArmingNeedsStockOfThatKind) {
    store->setInt(keys::Grenades, 1);
    build(1);
    for (int index : {2, 0, 3, -1}) {
        gc->selectBomb(index);
        EXPECT_FALSE(gc->isGrenadeSelected) << index;
    }
    gc->selectBomb(1);
    EXPECT_TRUE(gc->isGrenadeSelected);
    EXPECT_FALSE(Globals::isFlashSelected);
    gc->onFireBtnDown();
    EXPECT_EQ(store->getInt(keys::Grenades, -1), 0);
    EXPECT_TRUE(hud->saw("updateGrenadeCounter 0"));
    EXPECT_TRUE(hud->saw("showGrenadeBtns"));
    gc->selectBomb(1);
    EXPECT_FALSE(gc->isGrenadeSelected);
}

// ---- grenades a level hands out ----

struct SuppliesCase {
    int stock, authored, handed; // the stored stock, the level's LevelSupplies value, what it may hand out
};
class HandedGrenades : public GameFixture, public ::testing::WithParamInterface<SuppliesCase> {};

// Grenades from the level are used up first and the stored number falls only afterwards. With 2
// stored and 2 handed out the player starts with 4: the first two throws leave the store at 2, the
// third makes it 1 and the fourth 0.
TEST_P(HandedGrenades, AreThrownBeforeTheStockAndNeverReachIt) {
    const SuppliesCase c = GetParam();
    store->setInt(keys::Grenades, c.stock);
    build(2, [&](LevelMeta& meta, int n) {
        // Only level 2 gets supplies, and only when its own number comes up, because the callback
        // runs for every level the fixture makes.
        if (n == 2) meta.object().addComponent<LevelSupplies>().grenades = c.authored;
    });
    ASSERT_EQ(gc->grenadeCount, c.stock + c.handed);
    EXPECT_TRUE(hud->saw("updateGrenadeCounter " + std::to_string(c.stock + c.handed)));
    for (int thrown = 1; thrown <= c.stock + c.handed; ++thrown) {
        gc->selectBomb(1);
        ASSERT_TRUE(gc->isGrenadeSelected) << thrown;
        gc->onFireBtnDown();
        EXPECT_EQ(gc->grenadeCount, c.stock + c.handed - thrown);
        EXPECT_EQ(store->getInt(keys::Grenades, -1), thrown <= c.handed ? c.stock : c.stock + c.handed - thrown)
            << thrown;
    }
    gc->selectBomb(1);
    EXPECT_FALSE(gc->isGrenadeSelected) << "none left";
}

// Besides the ordinary cases these cover the ends of the authored value: 0 and -4 hand out
// nothing, and 1000 is cut to kMaxGrenades.
INSTANTIATE_TEST_SUITE_P(Supplies, HandedGrenades,
                         ::testing::Values(SuppliesCase{0, 3, 3}, SuppliesCase{2, 2, 2}, SuppliesCase{1, 0, 0},
                                           SuppliesCase{1, -4, 0},
                                           SuppliesCase{0, 1000, LevelSupplies::kMaxGrenades}));

// Level 2 has supplies but level 3 is opened, so the count must come from the open level alone.
TEST_F(GameControllerTest, AnotherLevelsSuppliesAreNotHandedOut) {
    build(3, [](LevelMeta& meta, int n) {
        if (n == 2) meta.object().addComponent<LevelSupplies>().grenades = 3;
    });
    EXPECT_EQ(gc->grenadeCount, 0);
}

// ---- Level 5 retry: stored flash-bangs are kept ----

struct RetryCase {
    // In order: whether level 5 was failed before, the stored flash-bangs, how many the player
    // starts with, and what the store holds after one throw.
    int failedOnce, stored, inHand, storedAfterThrow;
};
class LevelFiveRetry : public GameFixture, public ::testing::WithParamInterface<RetryCase> {};

// A player who failed before and has none stored gets one to use. It is not an extra on top of
// existing stock: 3 stored gives 3 in hand. Throwing the free one stores 0, the number left in
// hand, and not one less than the stored 0.
TEST_P(LevelFiveRetry, OpensWithAtLeastOneFlashBangAndThrowingStoresWhatIsLeft) {
    const RetryCase tc = GetParam();
    store->setInt(keys::IsLevel5FailedOnce, tc.failedOnce);
    store->setInt(keys::Flashbang, tc.stored);
    build(5);
    EXPECT_EQ(gc->flashCount, tc.inHand);
    EXPECT_EQ(hud->last("updateFlashCounter"), "updateFlashCounter " + std::to_string(tc.inHand));
    // With nothing in hand there is no throw to check, as in the case of no earlier failure and no
    // stock.
    if (tc.inHand == 0) return;
    gc->selectBomb(2);
    gc->onFireBtnDown();
    EXPECT_EQ(store->getInt(keys::Flashbang, -1), tc.storedAfterThrow);
    EXPECT_EQ(hud->last("updateFlashCounter"), "updateFlashCounter " + std::to_string(tc.inHand - 1));
}

INSTANTIATE_TEST_SUITE_P(Stock, LevelFiveRetry,
                         ::testing::Values(RetryCase{1, 0, 1, 0}, RetryCase{1, 3, 3, 2},
                                           RetryCase{0, 0, 0, 0}, RetryCase{0, 2, 2, 1}));

// The mark is what later gives a retry its flash-bang. The 61 frames take the game past the
// one-second delay of the game-over screen, and the music has faded out by then too.
TEST_F(GameControllerTest, FailingLevelFiveMarksItFailedOnce) {
    build(5);
    gc->setGameOver();
    frames(61);
    EXPECT_EQ(store->getInt(keys::IsLevel5FailedOnce), 1);
    EXPECT_EQ(hud->count("showGameOver"), 1);
    EXPECT_EQ(music->volume, 0.0f);
}

// Ten kills are required, so the mission is still running after the fourth. The extra frames
// matter because the trigger condition remains true, and a controller that checked it without
// remembering would start a fire every frame.
TEST_F(GameControllerTest, HostageFireStartsOnceAtTheFourthKill) {
    build(1, [](LevelMeta& m, int) { killLevel(m, 10); });
    auto& hostages = level->object().addComponent<CountingHostages>();
    for (int i = 0; i < 4; ++i)
        level->EnemyKilled(nullptr, "Body", 1, false);
    frames(10); // status stays true until the fire sequence shows its hint
    EXPECT_EQ(hostages.fires, 1);
}

// The shot hits the head, a child object, while the enemy script sits on its parent, so the hit
// has to find its way up. Its tag makes it count as a head shot, and the same shot wakes the level
// and removes the trigger that would have done so.
TEST_F(GameControllerTest, HeadShotAtAnEnemyWakesTheLevelAndReachesTheScriptedEnemy) {
    build(1, [this](LevelMeta& m, int n) {
        auto& trig = scene.createObject("Trigger", &m.object());
        m.object().getComponent<LevelController>()->activationTrigger = &trig;
    });
    auto& enemy = scene.createObject("Enemy");
    auto& scripted = enemy.addComponent<RecordingEnemy>();
    auto& head = scene.createObject("Head", &enemy);
    head.setTag("EnemyHead");
    gc->hitEnemy(25, &head, {0, 0, 1});
    EXPECT_TRUE(level->allEnemiesActive);
    EXPECT_FALSE(level->activationTrigger->activeSelf());
    EXPECT_EQ(gc->headShots, 1);
    EXPECT_TRUE(hud->headShotEffect->activeSelf());
    EXPECT_EQ(scripted.hits, std::vector<int>{25});
}

// A fade of 0.8 s takes 48 frames. After 47 the volume is 0.4 * 47 / 48, about 0.392, hence the
// window from 0.38 to 0.4. The last ten frames make sure it stops at 0.4 and does not climb
// further.
TEST_F(GameControllerTest, MusicFadesInToPointFourInPointEightSeconds) {
    build(1);
    EXPECT_EQ(music->volume, 0.0f);
    frames(47);
    EXPECT_LT(music->volume, 0.4f);
    EXPECT_GT(music->volume, 0.38f);
    frames(2);
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
    frames(10);
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
}

// The pause comes ten frames in, while the volume is still rising, so a fade that ignored the
// pause would show up as a changed value. Fading out takes the same 0.8 s, and 49 frames are just
// enough to reach exactly zero.
TEST_F(GameControllerTest, MusicFadeFreezesWhilePausedAndFadesOutAtCompletion) {
    build(1);
    frames(10);
    const float v = music->volume;
    gc->pauseGameOnClick();
    frames(30);
    EXPECT_EQ(music->volume, v);
    gc->resumeGameOnclick();
    frames(60);
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
    gc->setMissionCompleted();
    frames(49);
    EXPECT_EQ(music->volume, 0.0f);
}

// The level number is padded to two digits, so 7 gives "07" and 12 stays "12". Each moment sends a
// general event first and then the numbered one, and the exact list also rules out extra calls.
TEST_F(GameControllerTest, StartAndPauseEventsCarryTheClearedLevelCount) {
    struct Case {
        int cleared;
        const char* start;
        const char* pause;
    };
    for (Case tc : {Case{7, "Start_Level_07", "Pause_Level_07"}, Case{12, "Start_Level_12", "Pause_Level_12"},
                    Case{3, "Start_Level_03", "Pause_Level_03"}}) {
        SCOPED_TRACE(tc.cleared);
        // Each case has its own engine and store because the start event is sent only as a
        // controller starts, and the cleared count must already be stored by then.
        engine::Engine e;
        e.log().setEcho(false);
        e.setService(prefs::Store::openInMemory()).setInt(keys::LevelsCleared, tc.cleared);
        auto& s = e.createScene("Gameplay");
        auto& ads = s.createObject("Ads").addComponent<RecordingAds>();
        // The shared pointer must be moved to this round's recorder, otherwise the events would go
        // to another one.
        AdsManager::Instance = &ads;
        auto& g = s.createObject("GameController").addComponent<GameController>();
        e.frame(kFrame);
        g.pauseGameOnClick();
        EXPECT_EQ(ads.calls,
                  (std::vector<std::string>{"SetEvent Start", std::string("SetEvent ") + tc.start,
                                            "SetEvent Pause", std::string("SetEvent ") + tc.pause}));
        EXPECT_EQ(e.time().timeScale, 0.0);
    }
}

// Two things must match before the reward is paid: the video was completed and it was the
// double-reward kind. A skipped one and a completed one of another kind are each tried first and
// pay nothing.
TEST_F(GameControllerTest, DoubleRewardPaysOnlyForACompletedDoubleRewardVideo) {
    auto& ads = scene.createObject("Ads").addComponent<RecordingAds>();
    AdsManager::Instance = &ads;
    build(1);
    gc->doubleRewardOnClick();
    EXPECT_EQ(ads.calls.back(), "ShowRewardedVideo 6 0");
    ads.OnRewardedVideoCallBack.raise(RewardVideoResults::Skipped, RewardType::DoubleReward, 0);
    ads.OnRewardedVideoCallBack.raise(RewardVideoResults::Completed, RewardType::ContinueGame, 100);
    EXPECT_EQ(hud->count("doubleReward"), 0);
    ads.OnRewardedVideoCallBack.raise(RewardVideoResults::Completed, RewardType::DoubleReward, 0);
    EXPECT_EQ(hud->count("doubleReward"), 1);
    gc->object().setActive(false); // unsubscribed while disabled
    ads.OnRewardedVideoCallBack.raise(RewardVideoResults::Completed, RewardType::DoubleReward, 0);
    EXPECT_EQ(hud->count("doubleReward"), 1);
}

// The time scale is the actual pause, so closing the hint has to restore it to 1 as well as
// swapping the hint panel for the HUD.
TEST_F(GameControllerTest, HintStopsTimeUntilGotIt) {
    build(2);
    gc->showHintOnClick();
    EXPECT_EQ(engine.time().timeScale, 0.0);
    EXPECT_TRUE(hud->saw("showHintDetails hint 2"));
    gc->hintGotItOnClick();
    EXPECT_EQ(engine.time().timeScale, 1.0);
    EXPECT_FALSE(hud->hintMenuParent->activeSelf());
    EXPECT_TRUE(hud->hudParent->activeSelf());
}

// The counterpart of the head-shot test above: with isSaperatelyTriggered set, a shot neither
// wakes the enemies nor removes the trigger. The body tag also keeps the head-shot count at 0.
TEST_F(GameControllerTest, ShotAtAnEnemyOfASeparatelyTriggeredLevelLeavesItsTriggerInPlace) {
    build(1, [this](LevelMeta& m, int) {
        auto& trig = scene.createObject("Trigger", &m.object());
        auto* lc = m.object().getComponent<LevelController>();
        lc->activationTrigger = &trig;
        lc->isSaperatelyTriggered = true;
    });
    auto& enemy = scene.createObject("Enemy");
    enemy.setTag("EnemyBody");
    gc->hitEnemy(10, &enemy, {0, 0, 1});
    EXPECT_FALSE(level->allEnemiesActive);
    EXPECT_TRUE(level->activationTrigger->activeSelf());
    EXPECT_EQ(gc->headShots, 0);
}

TEST_F(GameControllerTest, FireButtonAndKeyFHoldTheKitsFireAndShowTheRounds) {
    build(1);
    frames(1);
    ASSERT_EQ(holder->currentSlot, 1);
    // Waking up has already sent ammunition updates, so the list is emptied to make sure the one
    // found below comes from the fire press.
    hud->calls.clear();
    gc->onFireBtnDown();
    EXPECT_TRUE(kitInput->fireHold);
    EXPECT_EQ(hud->last("updateAmmoInfo"), "updateAmmoInfo 10/10");
    gc->onFireBtnUp();
    EXPECT_FALSE(kitInput->fireHold);
    auto& keys = input::RawInput::of(engine);
    keys.setKey(input::Key::F, true);
    // The key is read once per frame, so each change needs a frame before its effect can be seen;
    // the button calls above act at once.
    frames(1);
    EXPECT_TRUE(kitInput->fireHold);
    keys.setKey(input::Key::F, false);
    frames(1);
    EXPECT_FALSE(kitInput->fireHold);
}

// A fifth of a second is 12 frames: the press is still held after 11 and released after 13.
TEST_F(GameControllerTest, ReloadPressLastsAFifthOfASecond) {
    build(1);
    frames(1);
    gc->reloadWeapon();
    EXPECT_TRUE(kitInput->reloadPress);
    frames(11);
    EXPECT_TRUE(kitInput->reloadPress);
    frames(2);
    EXPECT_FALSE(kitInput->reloadPress);
}

// Slots are one above store numbers here too, so gun 1 is slot 2. An index of 0 means no store gun
// was chosen and falls back to the pistol in slot 1.
TEST_F(GameControllerTest, MainGunIsTheStoreGunOrThePistol) {
    store->setInt(keys::SelectedGunIndex, 1);
    build(1);
    frames(1);
    gc->selectMainGun();
    EXPECT_EQ(holder->currentSlot, 2);
    EXPECT_TRUE(engine.log().contains("main gun2", engine::LogLevel::Info));
    gc->mainGunIndex = 0;
    gc->selectMainGun();
    EXPECT_EQ(holder->currentSlot, 1);
}

// Only a stored 1 turns sound on. Any other number, such as 5, counts as off and is not used as a
// volume. The setting is read as the controller is created, which is why each case needs a new
// engine.
TEST_F(GameControllerTest, SoundSettingDecidesTheListenerVolume) {
    for (auto [stored, volume] : {std::pair{1, 1.0f}, std::pair{0, 0.0f}, std::pair{5, 0.0f}}) {
        SCOPED_TRACE(stored);
        engine::Engine e;
        e.log().setEcho(false);
        e.setService(prefs::Store::openInMemory()).setInt(keys::Sound, stored);
        e.createScene("Gameplay").createObject("GameController").addComponent<GameController>();
        EXPECT_EQ(audio::Audio::of(e).listenerVolume(), volume);
    }
}

// The null backend keeps a numbered record of what was played, and comparing against the number
// taken beforehand picks out just this kill's sound. With a single clip in the list the random
// choice is certain, and the enemy stands 30 away to show that distance does not lower the volume.
TEST_F(GameControllerTest, CountedKillPlaysOneOfTheDeathClipsAtFullVolume) {
    auto clip = std::make_shared<audio::Clip>();
    clip->name = "test_death";
    clip->samples.assign(100, 0.0f);
    audio::clips().add(clip);
    build(1, [](LevelMeta& m, int) { killLevel(m, 10); });
    auto* backend = audio::Audio::of(engine).nullBackend();
    ASSERT_NE(backend, nullptr);
    const uint64_t before = backend->lastSeq();
    level->EnemyKilled(nullptr, "Body", 1, false); // no clips yet: nothing to play, nothing breaks
    EXPECT_EQ(backend->lastSeq(), before);
    gc->deathClips = {engine::AssetRef{"audio", "test_death"}};
    auto& enemy = scene.createObject("Dead");
    enemy.transform().setPosition({0, 0, 30});
    level->EnemyKilled(&enemy, "Body", 1, false);
    const auto played = backend->since(before);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].clip, "test_death");
    EXPECT_EQ(played[0].volume, 1.0f);
}

TEST_F(GameControllerTest, AHeadShotKillOfATerroristLogsGotItTwiceAndCountsNoKillTask) {
    build(1);
    auto& t = scene.createObject("Terrorist").addComponent<TerroristController>();
    frames(61); // its set-up
    // Remembers the last log line so that only lines written by the hit are counted below; 0
    // covers a log that is still empty.
    const uint64_t seq = engine.log().since(0).empty() ? 0 : engine.log().since(0).back().seq;
    t.damageHit(100, engine::Vec3(0, 0, 1), engine::Vec3(0), nullptr, true, false, true);
    int gotIt = 0;
    for (const auto& line : engine.log().since(seq))
        gotIt += line.level == engine::LogLevel::Error && line.text == "Got it" ? 1 : 0;
    EXPECT_EQ(gotIt, 2) << "once by the terrorist, once by the head-shot count";
    EXPECT_EQ(gc->headShots, 1);
    EXPECT_EQ(level->killedEnemies, 0) << "terrorist deaths count toward no kill task";
    EXPECT_TRUE(t.dead);
}

// The bar follows hudParent, which starts hidden while the briefing shows. It is updated during a
// frame and not at the moment the HUD changes, so each switch below is followed by one frame
// before the bar is checked.
TEST_F(GameControllerTest, TerroristHealthBarsShowOnlyWhileTheHudIsUp) {
    build(1);
    auto& camera = scene.createObject("Camera").addComponent<render::Camera>();
    auto& terrorist = scene.createObject("Terrorist");
    auto& locator = terrorist.addComponent<EnemyLocator>();
    auto& bar = scene.createObject("EnemyHealthBar");
    bar.addComponent<ui::Rect>();
    locator.HP = &bar;
    locator.View = &camera;
    frames(1);
    EXPECT_FALSE(bar.activeSelf()) << "the briefing shows: no bar over it";
    hud->hudParent->setActive(true);
    frames(1);
    EXPECT_TRUE(bar.activeSelf());
    hud->hudParent->setActive(false); // paused or an outcome screen
    frames(1);
    EXPECT_FALSE(bar.activeSelf());
}
