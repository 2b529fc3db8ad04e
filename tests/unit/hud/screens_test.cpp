// The mission flow screens: briefing, reward tally and pay-out, double reward, game over, continue by
// video, hostage-level complete and the exits.
#include "hud_fixture.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>

#include "core/pref_keys.h"
#include "platform/ads/ads_service.h"
#include "platform/engine/scene_manager.h"
#include "ui/level_task_ui_handler.h"

using namespace hudtest;

namespace {

// A task panel that counts its slide-ins.
struct CountingTaskPanel : LevelTaskUIHandler {
    int slideIns = 0;
    // The tally of calls works through registration: the test that uses this type registers this
    // method as an op under the same name, with LevelTaskUIHandler as the base.
    void ShowTaskPanelAnim() { ++slideIns; }
};

class ScreensTest : public HudFixture {
protected:
    struct Sample {
        double t;  // seconds since the tally started
        int total; // the total label as a number; -1 while it shows the authored text
    };

    // Runs the tally at a frame time of dt until it ends, sampling the total label every frame.
    std::vector<Sample> runTally(double dt, int kills, int headShots, int health) {
        // Half the health, cut to a whole number: 76 gives 38, and 1 gives 0.5, which becomes 0.
        // The routine is handed this bonus ready-made, like the 50 per kill and 25 per head shot
        // below.
        const int bonus = static_cast<int>(static_cast<float>(health) * 0.5f);
        // Read before the routine starts, so sample times count from its first step; the first
        // sample is then taken at t = dt.
        const double start = engine.time().time;
        auto handle = hud->startRoutine(
            hud->showMissionCompleteUI(kills, kills * 50, headShots, headShots * 25, health, bonus), "tally");
        std::vector<Sample> samples;
        // The frame limit turns a tally that never ends into a failed check instead of a hung
        // test. At 1000 frames a second it still allows 100 seconds.
        for (int i = 0; i < 100000 && engine.routines().isRunning(handle); ++i) {
            engine.frame(dt);
            samples.push_back({engine.time().time - start, parse(hud->totalRewardText->text)});
        }
        EXPECT_FALSE(engine.routines().isRunning(handle)) << "the tally never ended at dt " << dt;
        return samples;
    }
    static int parse(const std::string& s) {
        // from_chars leaves v alone when the text does not start with a number, so the authored
        // label reads as -1 and can be told apart from a written 0.
        int v = -1;
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    }
    // Time of the first sample showing at least `value`.
    static double firstAt(const std::vector<Sample>& s, int value) {
        for (const Sample& x : s)
            if (x.total >= value) return x.t;
        // A total that was never reached gives -1, which is far from the times the callers expect,
        // so their near-checks fail.
        return -1;
    }
    void checkExit(void (UIController::*exit)(), const char* sceneName);
    // One line of state for the ads recorder: balance, levels cleared, and 1 or 0 for whether the
    // button row is visible. Attached to a recorded call, it shows what had already happened when
    // that call was made.
    std::string dollarsAndCleared() const {
        return " D=" + std::to_string(store->getInt(keys::Dollars, 0)) +
               " L=" + std::to_string(store->getInt(keys::LevelsCleared, 0)) +
               " B=" + std::to_string(shown(hud->buttonParent));
    }
};

} // namespace

TEST_F(ScreensTest, BriefingShowsTheTextThenThePanelThenPopsTheStartButton) {
    build();
    // The button starts at full size so that the zero scale checked below can only come from the
    // routine, which sets it, and the text, in its first step before a frame runs.
    hud->startMissionBtn->transform().setLocalScale(engine::Vec3(1.0f));
    hud->startRoutine(hud->showLevelStartDetails("Clear the warehouse"), "briefing");
    EXPECT_EQ(hud->missionDetailText->text, "Clear the warehouse");
    EXPECT_EQ(hud->startMissionBtn->transform().localScale().x, 0.0f);
    // The waits bracket each moment by a frame or two. This one stops a frame short of 1.5 s and
    // the next two frames pass it; the later wait ends two frames short of 4.0 s, and two more
    // frames bring the button's growth.
    runFor(1.5 - kFrame);
    EXPECT_FALSE(shown(hud->levelStartParent));
    frames(2);
    EXPECT_TRUE(shown(hud->levelStartParent));
    runFor(2.5 - 3 * kFrame);
    EXPECT_EQ(hud->startMissionBtn->transform().localScale().x, 0.0f);
    frames(2);
    EXPECT_GT(hud->startMissionBtn->transform().localScale().x, 0.0f);
    runFor(0.3 + kFrame);
    EXPECT_FLOAT_EQ(hud->startMissionBtn->transform().localScale().x, 1.0f);
}

TEST_F(ScreensTest, StartingPlaySwapsTheBriefingForTheHudAndOffersThrowables) {
    build();
    Globals::currentLevelNumber = 2;
    // The three panels are put in the opposite state first, so the checks prove that the routine
    // switched them. No frame is run: the swap must happen as the routine starts.
    hud->levelStartParent->setActive(true);
    hud->hudParent->setActive(false);
    hud->joystickParent->setActive(false);
    hud->startRoutine(hud->showHud(), "showHud");
    EXPECT_FALSE(shown(hud->levelStartParent));
    EXPECT_TRUE(shown(hud->hudParent));
    EXPECT_TRUE(shown(hud->joystickParent));
    EXPECT_TRUE(shown(hud->grenadeBtn));
    EXPECT_TRUE(shown(hud->flashbangBtn));
}

TEST_F(ScreensTest, StartingPlaySlidesTheTaskPanelIn) {
    engine::registerType<CountingTaskPanel>("CountingTaskPanel")
        .base<LevelTaskUIHandler>()
        .op("ShowTaskPanelAnim", &CountingTaskPanel::ShowTaskPanelAnim);
    build();
    auto& panel = scene.createObject("TaskPanel").addComponent<CountingTaskPanel>();
    LevelTaskUIHandler::instance = &panel;
    hud->startRoutine(hud->showHud(), "showHud");
    // The instance is static while the panel belongs to this test's scene, so the link is cleared
    // here to keep it from reaching the next test.
    LevelTaskUIHandler::instance.reset();
    EXPECT_EQ(panel.slideIns, 1);
}

TEST_F(ScreensTest, FirstCountRunsAtFiveHundredPerSecondKeepingTheFraction) {
    build();
    const auto s = runTally(kFrame, 20, 0, 0); // 1000 for the kills
    // The count starts 5.1 s in and takes 2 s; dropping the fraction (8 a frame) would take 125 frames.
    EXPECT_NEAR(firstAt(s, 1), 5.1 + kFrame, kFrame + 1e-6);
    // 20 kills at 50 make 1000, and at 500 a second that takes 2 s, so a count starting at 5.1 s
    // ends at 7.1 s, give or take a frame.
    EXPECT_NEAR(firstAt(s, 1000), 7.1, kFrame + 1e-6);
    for (const Sample& x : s) {
        if (x.t < 5.1 - 1e-6) {
            EXPECT_EQ(x.total, -1) << x.t; // the authored text until the count starts
        } else if (x.total < 1000) {
            // The tolerance is one frame's worth of counting plus 1, since the label shows whole
            // numbers only.
            EXPECT_NEAR(x.total, 500.0 * (x.t - 5.1), 500.0 * kFrame + 1) << x.t;
        }
    }
    EXPECT_EQ(s.back().total, 1000);
    EXPECT_EQ(store->getInt(keys::Dollars, 0), 1000);
}

// The health count moves by whole numbers and by at least 1 a frame, so it cannot stall at high
// frame rates. The price is that its speed depends on the frame rate: 3 a frame at 30 fps, 1 a
// frame from 60 fps up.
TEST_F(ScreensTest, SecondCountAdvancesInWholeStepsAndFinishesAtAnyFrameRate) {
    build();
    struct Case {
        int fps;
        int perFrame;
    } cases[] = {{30, 3}, {60, 1}, {240, 1}, {1000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " fps");
        // The cases share one store and one screen, and each tally adds to the balance, so it must
        // go back to zero for the 513 check to hold.
        store->setInt(keys::Dollars, 0);
        const auto s = runTally(1.0 / c.fps, 8, 3, 76); // 400 + 75, then 38 for the health
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.back().total, 513);
        EXPECT_EQ(store->getInt(keys::Dollars, 0), 513);
        int steps = 0;
        for (std::size_t i = 1; i < s.size(); ++i) {
            // Only rises from 475 upward belong to the health count. The second test drops frames
            // without a change, and would also drop the fall from a 513 left on the label by the
            // previous case.
            if (s[i - 1].total < 475 || s[i].total <= s[i - 1].total) continue;
            const int step = s[i].total - s[i - 1].total;
            // The last step may be shorter than the others. At 3 a frame, twelve steps go from 475
            // to 511 and the thirteenth adds just 2.
            if (s[i].total < 513) {
                EXPECT_EQ(step, c.perFrame) << s[i].t;
            }
            EXPECT_LE(step, c.perFrame) << s[i].t;
            ++steps;
        }
        // This is 38 divided by the step, rounded up: (38 + 2) / 3 = 13 steps at 30 fps, and 38
        // steps when moving by 1.
        EXPECT_EQ(steps, (38 + c.perFrame - 1) / c.perFrame);
    }
}

TEST_F(ScreensTest, TallyFillsTheRowsAndPaysKillsHeadShotsAndHalfTheHealth) {
    build();
    // 8 kills pay 400, 3 head shots pay 75 and 76 health pays 38, which adds up to 513.
    const auto s = runTally(kFrame, 8, 3, 76);
    runFor(0.2); // the button row's pop-in outlasts the routine
    EXPECT_EQ(hud->enemiesKilledVal->text, "8");
    EXPECT_EQ(hud->enemiesKilledBonus->text, "400");
    EXPECT_EQ(hud->headShotsVal->text, "3");
    EXPECT_EQ(hud->headShotsBonus->text, "75");
    EXPECT_EQ(hud->healthRemainingVal->text, "76%");
    EXPECT_EQ(hud->healthRemainingBonus->text, "38");
    EXPECT_EQ(hud->totalRewardText->text, "513");
    EXPECT_EQ(hud->totalRewardEarned, 513);
    EXPECT_FALSE(shown(hud->hudParent));
    EXPECT_FALSE(shown(hud->joystickParent));
    for (auto* o :
         {&hud->missionCompleteParent, &hud->levelClearHeading, &hud->totalRewardParent, &hud->centerLine,
          &hud->enemiesKilledRow, &hud->headShotsRow, &hud->healtBonusRow, &hud->buttonParent}) {
        EXPECT_TRUE(shown(*o)) << (*o)->name();
        EXPECT_FLOAT_EQ((*o)->transform().localScale().x, 1.0f) << (*o)->name();
    }
    // The kills end at 5.9 s; the head shots land in one go at 6.4 s; the health counts from 6.9 s.
    EXPECT_NEAR(firstAt(s, 400), 5.9, kFrame + 1e-6);
    EXPECT_NEAR(firstAt(s, 401), 6.4, kFrame + 1e-6);
    // 401 and 475 are first reached in the same sample, which proves that the head-shot bonus is
    // added whole and not counted up.
    EXPECT_EQ(firstAt(s, 401), firstAt(s, 475));
    EXPECT_NEAR(firstAt(s, 476), 6.9 + kFrame, kFrame + 1e-6);
}

TEST_F(ScreensTest, RowsPopInWithTheirTimings) {
    build();
    // With nothing earned there is no counting to wait for, but the rows still have to appear on
    // schedule.
    hud->startRoutine(hud->showMissionCompleteUI(0, 0, 0, 0, 0, 0), "tally");
    struct Moment {
        double at;
        engine::Ref<engine::SceneObject> UIController::*panel;
    } moments[] = {
        {2.5, &UIController::missionCompleteParent}, {3.5, &UIController::levelClearHeading},
        {4.0, &UIController::totalRewardParent},     {4.5, &UIController::centerLine},
        {4.9, &UIController::enemiesKilledRow},
    };
    double now = 0;
    for (const Moment& m : moments) {
        // Stops one frame before the panel is due; the two frames below then land one frame after
        // it. From 2.5 to 3.5 s, for example, the wait is 1 s less two frames, because now already
        // includes the extra frame.
        runFor(m.at - kFrame - now);
        EXPECT_FALSE(shown(hud->*m.panel)) << (hud->*m.panel)->name();
        frames(2);
        EXPECT_TRUE(shown(hud->*m.panel)) << (hud->*m.panel)->name();
        now = m.at + kFrame;
    }
    // A pop-in grows from nothing over 0.2 s; the heading is stamped down from 2.5.
    EXPECT_LT(hud->enemiesKilledRow->transform().localScale().x, 1.0f);
    EXPECT_LT(hud->levelClearHeading->transform().localScale().x, 2.5f);
    runFor(0.2);
    EXPECT_FLOAT_EQ(hud->enemiesKilledRow->transform().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(hud->levelClearHeading->transform().localScale().x, 1.0f);
}

TEST_F(ScreensTest, NoKillsLeavesTheTotalUntouchedUntilTheHeadShotStep) {
    build();
    const auto s = runTally(kFrame, 0, 0, 100);
    for (const Sample& x : s) {
        if (x.t < 5.6 - kFrame) {
            EXPECT_EQ(x.total, -1) << x.t; // untouched until 5.1 + 0.3 + 0.2
        }
    }
    // The untouched label samples as -1, so the first sample of at least 0 marks the first write
    // to it, even though the number written is 0.
    EXPECT_NEAR(firstAt(s, 0), 5.6, kFrame + 1e-6);
    EXPECT_EQ(hud->healthRemainingBonus->text, "50");
    EXPECT_EQ(s.back().total, 50);
    EXPECT_EQ(store->getInt(keys::Dollars, 0), 50);
}

TEST_F(ScreensTest, OnePercentHealthPaysNoBonus) {
    build();
    // Half of 1 is cut to 0, so the total is just the 2 kills at 50 each.
    const auto s = runTally(kFrame, 2, 0, 1);
    EXPECT_EQ(hud->healthRemainingVal->text, "1%");
    EXPECT_EQ(hud->healthRemainingBonus->text, "0");
    EXPECT_EQ(s.back().total, 100);
    EXPECT_EQ(store->getInt(keys::Dollars, 0), 100);
}

TEST_F(ScreensTest, PayOutRaisesProgressOnlyUpwardAndReportsItInOrder) {
    build();
    // The context is evaluated for the recorded calls, so each entry carries the balance, progress
    // and button state of its moment. This lets one comparison check the order of calls against
    // the order of store writes.
    ads->context = [this] { return dollarsAndCleared(); };
    struct Case {
        int level, clearedBefore, clearedAfter;
        // Both cases on level 3 expect the rating prompt and the one on level 4 does not, whether
        // or not the level raised the progress.
        bool rateUs;
    } cases[] = {{3, 7, 7, true}, {4, 2, 4, false}, {3, 0, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " cleared " + std::to_string(c.clearedBefore));
        Globals::currentLevelNumber = c.level;
        store->setInt(keys::LevelsCleared, c.clearedBefore);
        store->setInt(keys::Dollars, 1000);
        // The previous case left the row visible. Hiding it again makes the B=1 in the expected
        // entries prove that this run showed the buttons before its first advert call.
        hud->buttonParent->setActive(false);
        ads->calls.clear();
        runTally(kFrame, 8, 3, 76);
        const std::string before = " D=1000 L=" + std::to_string(c.clearedBefore) + " B=1";
        const std::string after = " D=1513 L=" + std::to_string(c.clearedAfter) + " B=1";
        // The first two calls must still see the old balance and progress. The event and the
        // second OnGameComplete must see both already stored: 1000 + 513 = 1513, and the higher of
        // the old progress and the level.
        std::vector<std::string> expected{"OnGameComplete" + before, "HasRewardedVideo" + before,
                                          "SetEvent Level Status_Completed_Levels Cleared_" +
                                              std::to_string(c.clearedAfter) + after,
                                          "OnGameComplete" + after};
        if (c.rateUs) expected.push_back("ShowRateUsPopUp" + after);
        EXPECT_EQ(ads->calls, expected);
        EXPECT_EQ(store->getInt(keys::LevelsCleared, -1), c.clearedAfter);
    }
}

TEST_F(ScreensTest, DoubleRewardIsOfferedWhenEitherNetworkHasAVideo) {
    build();
    struct Case {
        bool managerHas, secondHas, offered;
    } cases[] = {{true, false, true}, {false, true, true}, {false, false, false}, {true, true, true}};
    auto& service = ads::AdsService::install(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE("manager " + std::to_string(c.managerHas) + " second " + std::to_string(c.secondHas));
        ads->hasVideo = c.managerHas;
        service.second().setHasRewardedVideo(c.secondHas);
        // Preset to the opposite of the expected result, so the check fails if the tally leaves
        // the button as it was.
        hud->doubleRewardBtn->interactable = !c.offered;
        runTally(kFrame, 0, 0, 0);
        EXPECT_EQ(hud->doubleRewardBtn->interactable, c.offered);
    }
}

TEST_F(ScreensTest, WithoutTheAdsManagerTheTallyPaysButOffersNoDoubleReward) {
    build(false);
    // The second network does have a video, yet the offer must stay off, because without the
    // manager there is no double reward. The pay-out is unaffected: 50 + 25 + 25 = 100.
    ads::AdsService::install(engine).second().setHasRewardedVideo(true);
    Globals::currentLevelNumber = 2;
    runTally(kFrame, 1, 1, 50);
    EXPECT_FALSE(hud->doubleRewardBtn->interactable);
    EXPECT_EQ(store->getInt(keys::Dollars, 0), 100);
    EXPECT_EQ(store->getInt(keys::LevelsCleared, 0), 2);
}

TEST_F(ScreensTest, DoubleRewardDoublesTheTotalAndCreditsTheExtraOnce) {
    build();
    store->setInt(keys::Dollars, 100);
    runTally(kFrame, 8, 3, 76);
    ASSERT_EQ(store->getInt(keys::Dollars, 0), 613);
    ASSERT_TRUE(hud->doubleRewardBtn->interactable);
    hud->doubleReward();
    EXPECT_EQ(hud->totalRewardEarned, 1026);
    EXPECT_EQ(hud->totalRewardText->text, "1026");
    EXPECT_FALSE(hud->doubleRewardBtn->interactable);
    // The tally already paid 513 on top of the 100, so doubling credits only the other 513: 613 +
    // 513 = 1126, while the displayed total becomes 1026.
    EXPECT_EQ(store->getInt(keys::Dollars, 0), 1126);
    hud->doubleReward(); // a second payment of the same video
    EXPECT_EQ(hud->totalRewardEarned, 1026);
    EXPECT_EQ(store->getInt(keys::Dollars, 0), 1126);
}

TEST_F(ScreensTest, DoublingAHugeRewardStopsAtTheLargestBalance) {
    build();
    store->setInt(keys::Dollars, INT_MAX - 10);
    // Twice this amount is about 200 above INT_MAX, and the balance has room for only 10 more.
    // Both sums would overflow an int, so both must stop at INT_MAX.
    hud->totalRewardEarned = INT_MAX / 2 + 100;
    hud->doubleReward();
    EXPECT_EQ(hud->totalRewardEarned, INT_MAX);
    EXPECT_EQ(store->getInt(keys::Dollars, 0), INT_MAX);
}

TEST_F(ScreensTest, GameOverStopsTimeAndCountsFailuresOneTwoThreeZero) {
    build();
    Globals::currentLevelNumber = 3;
    std::vector<int> counts;
    for (int i = 0; i < 5; ++i) {
        hud->gameOverShown = false; // each a failure of its own mission
        hud->showGameOver();
        counts.push_back(Globals::levelsFailedOnTrot);
    }
    // The counter runs up to 3 and then returns to 0, not to 1, so the fourth failure shows 0 and
    // the fifth starts again at 1.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 0, 1}));
    EXPECT_EQ(engine.time().timeScale, 0);
    EXPECT_FALSE(shown(hud->hudParent));
    EXPECT_FALSE(shown(hud->joystickParent));
    EXPECT_TRUE(shown(hud->gameOverParent));
    ASSERT_GE(ads->calls.size(), 2u);
    EXPECT_EQ(ads->calls[0], "SetEvent Level Status_Failed_Levels_Cleared_3");
    EXPECT_EQ(ads->calls[1], "OnGameFail");
    EXPECT_EQ(ads->calls.size(), 10u);
}

TEST_F(ScreensTest, FailureAdvertIsSkippedOnTheThirdFailureInARow) {
    build();
    for (int failed : {0, 1, 2, 3}) {
        // The counter is set directly and the recorder emptied each round, so each value is judged
        // alone: 0, 1 and 2 make one call, 3 makes none.
        Globals::levelsFailedOnTrot = failed;
        ads->calls.clear();
        hud->playVideoAd();
        EXPECT_EQ(ads->calls.size(), failed == 3 ? 0u : 1u) << failed;
    }
}

TEST_F(ScreensTest, ContinueAsksForTheContinueVideo) {
    build();
    // The availability query answers no, and the video is requested all the same; the expected
    // calls fix both the query and its place before the request.
    ads->hasVideo = false;
    hud->WatchVideoToContinue();
    const std::vector<std::string> expected{"HasRewardedVideo", "ShowRewardedVideo 8 100"};
    EXPECT_EQ(ads->calls, expected);
}

TEST_F(ScreensTest, PaidContinueVideoPutsThePlayerBackAtTheStartWithFullHealth) {
    build();
    Globals::currentLevelNumber = 3;
    gc->headShots = 2;
    level->killedEnemies = 4;
    Globals::levelsFailedOnTrot = 1;
    hud->showGameOver();
    gc->isGameover = true;
    gc->playerHP = 0;
    body->hitPoints = 0;
    // The rig, the player and the weapons each get a different wrong position, and the player a 90
    // degree turn, so a part that the continue fails to put back shows up by itself.
    rig->transform().setPosition({1, 2, 3});
    fps->transform().setPosition({4, 5, 6});
    fps->transform().setRotation(engine::euler(0, 90, 0));
    weaponsObj->transform().setPosition({7, 8, 9});
    look->setEnabled(false);
    hud->isContinueGame = false;

    // Raised through the event instead of calling the handler, so this also checks that the screen
    // is subscribed to it.
    ads->OnRewardedVideoCallBack.raise(RewardVideoResults::Completed, RewardType::ContinueGame, 100);

    EXPECT_EQ(engine.time().timeScale, 1);
    EXPECT_EQ(body->hitPoints, 100);
    EXPECT_EQ(gc->playerHP, 100);
    EXPECT_EQ(hud->HPText->text, "100");
    EXPECT_FALSE(shown(hud->gameOverParent));
    EXPECT_EQ(rig->transform().position(), engine::Vec3(30, 0, 5));
    EXPECT_EQ(fps->transform().position(), engine::Vec3(0));
    EXPECT_EQ(weaponsObj->transform().position(), engine::Vec3(0));
    EXPECT_NEAR(engine::angle(fps->transform().forward(), engine::kForward), 0.0f, 1e-3);
    EXPECT_TRUE(look->enabled());
    EXPECT_TRUE(holder->isOwned(2)); // the level's gun
    EXPECT_EQ(holder->firstSlot, 2);
    EXPECT_TRUE(shown(hud->joystickParent));
    EXPECT_TRUE(shown(hud->hudParent));
    EXPECT_TRUE(hud->isContinueGame);
    EXPECT_FALSE(gc->isGameover);
    // What the mission counted stays.
    EXPECT_EQ(gc->headShots, 2);
    EXPECT_EQ(level->killedEnemies, 4);
    // The counter was 1 and the game over made it 2. Continuing does not take the failure back.
    EXPECT_EQ(Globals::levelsFailedOnTrot, 2);
}

TEST_F(ScreensTest, EachFailureIsCountedOnceHoweverOftenItsScreenIsAskedFor) {
    build();
    Globals::levelsFailedOnTrot = 0;
    std::string error;
    // The death path and a hostage burning in the same second both ask for the screen.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(engine::call(*gc, "WaitToShowUI", {}, error)) << error;
    // 61 frames go just past one second at 60 frames a second, so both delayed requests have come
    // due. The direct call after them is a third request for the same failure.
    frames(61);
    hud->showGameOver();
    EXPECT_TRUE(shown(hud->gameOverParent));
    EXPECT_EQ(Globals::levelsFailedOnTrot, 1);
    EXPECT_EQ(std::count(ads->calls.begin(), ads->calls.end(), "OnGameFail"), 1);

    // A continue clears it: the next death is a failure of its own.
    hud->WatchVideoCallBack(RewardVideoResults::Completed, RewardType::ContinueGame, 100);
    ASSERT_FALSE(shown(hud->gameOverParent));
    ASSERT_TRUE(engine::call(*gc, "WaitToShowUI", {}, error)) << error;
    frames(61);
    EXPECT_TRUE(shown(hud->gameOverParent));
    EXPECT_EQ(Globals::levelsFailedOnTrot, 2);
}

TEST_F(ScreensTest, ContinueResetsTheLookSoTheNextDragTurnsFromTheStartDirection) {
    build();
    auto& camera = scene.createObject("Camera", fps);
    look->pitchTarget = &camera;
    look->sensitivity = 2.0f;
    frames(1);
    // The player turned 90 degrees right and looked 20 down, then died.
    look->horizontal = 45;
    look->vertical = -10;
    frames(1);
    look->horizontal = look->vertical = 0;
    ASSERT_NEAR(look->yaw(), 90.0f, 1e-3f);
    hud->showGameOver();
    gc->isGameover = true;
    hud->WatchVideoCallBack(RewardVideoResults::Completed, RewardType::ContinueGame, 100);
    // The stored angles must be cleared as well as the transforms. If yaw stayed at 90, the next
    // drag of 5 would turn to 100 instead of 10 and undo the restored direction.
    EXPECT_EQ(look->yaw(), 0.0f);
    EXPECT_EQ(look->pitch(), 0.0f);
    EXPECT_NEAR(engine::angle(camera.transform().forward(), engine::kForward), 0.0f, 1e-3);

    // A small drag turns from the authored direction, not from where the player fell.
    look->horizontal = 5;
    frames(1);
    look->horizontal = 0;
    EXPECT_NEAR(look->yaw(), 10.0f, 1e-3f);
    EXPECT_NEAR(engine::angle(fps->transform().forward(), engine::kForward), 10.0f, 1e-2);
    EXPECT_NEAR(engine::angle(camera.transform().forward(), fps->transform().forward()), 0.0f, 1e-3);
}

TEST_F(ScreensTest, OtherVideoResultsAndKindsLeaveTheGameOverScreen) {
    build();
    struct Case {
        RewardVideoResults result;
        RewardType type;
    } cases[] = {{RewardVideoResults::Skipped, RewardType::ContinueGame},
                 {RewardVideoResults::Failed, RewardType::ContinueGame},
                 {RewardVideoResults::Completed, RewardType::DoubleReward},
                 {RewardVideoResults::Completed, RewardType::Shield}};
    hud->showGameOver();
    gc->isGameover = true;
    gc->playerHP = 0;
    body->hitPoints = 0;
    // The result and the kind must both match: a skipped or failed continue video does nothing,
    // and neither does a completed video of another kind. The cases run on one screen, so none of
    // them may leave a change behind.
    for (const Case& c : cases) {
        ads->OnRewardedVideoCallBack.raise(c.result, c.type, 100);
        EXPECT_EQ(engine.time().timeScale, 0);
        EXPECT_TRUE(shown(hud->gameOverParent));
        EXPECT_EQ(body->hitPoints, 0);
        EXPECT_EQ(gc->playerHP, 0);
        EXPECT_TRUE(gc->isGameover);
        EXPECT_FALSE(hud->isContinueGame);
    }
}

TEST_F(ScreensTest, ContinueNeedsTheKitsPlayerOnTheGameController) {
    build();
    hud->showGameOver();
    // This object has no components added, so no player can be found on it. The continue must then
    // stop before it hides the screen or restarts time, instead of leaving a half-restored
    // mission.
    gc->fpsPlayer = &scene.createObject("NotAPlayer");
    hud->WatchVideoCallBack(RewardVideoResults::Completed, RewardType::ContinueGame, 100);
    EXPECT_TRUE(shown(hud->gameOverParent));
    EXPECT_EQ(engine.time().timeScale, 0);
}

TEST_F(ScreensTest, HostageLevelCompleteRaisesProgressWithoutPaying) {
    build();
    Globals::currentLevelNumber = 6;
    store->setInt(keys::Dollars, 40);
    hud->showHostageLevelComplete();
    EXPECT_EQ(store->getInt(keys::LevelsCleared, -1), 6);
    EXPECT_EQ(store->getInt(keys::Dollars, 0), 40);
    EXPECT_TRUE(shown(hud->hostageLevelCompleteParent));
    EXPECT_FALSE(shown(hud->hudParent));
    EXPECT_FALSE(shown(hud->joystickParent));
    // The second call runs level 6 against a stored progress of 9 and must leave the 9, since
    // progress only goes up here too.
    store->setInt(keys::LevelsCleared, 9);
    hud->showHostageLevelComplete();
    EXPECT_EQ(store->getInt(keys::LevelsCleared, -1), 9);
}

// Shared body of the two exit tests, which differ only in the method called and the scene
// expected. It builds the screen itself, so a caller must not do so first.
void ScreensTest::checkExit(void (UIController::*exit)(), const char* sceneName) {
    build();
    auto& manager = engine::SceneManager::install(engine);
    std::string error;
    ASSERT_TRUE(manager.setContentRoot("tests/data/hud", &error)) << error;
    (hud->*exit)();
    // The cover and the banner are checked before a frame has run, so both must come from the exit
    // call itself. The scene change needs frames and is checked after five of them.
    EXPECT_TRUE(shown(hud->loadingScreen));
    EXPECT_EQ(ads->calls, (std::vector<std::string>{"ShowBannerBottom"}));
    frames(5);
    ASSERT_NE(engine.activeScene(), nullptr);
    EXPECT_EQ(engine.activeScene()->name(), sceneName);
}

TEST_F(ScreensTest, MainMenuExitCoversTheScreenShowsTheBannerAndSwitchesScenes) {
    checkExit(&UIController::loadMainMenu, "MainMenu");
}

TEST_F(ScreensTest, ReplayExitReloadsTheGameplayScene) {
    checkExit(&UIController::restartLevel, "Gameplay");
}
