// The hostage level: the fire bottle, the blazes and the hostages' struggle, the hint and countdown, the
// pipe breaking, the blazes going out and the two endings.
#include "game_fixture.h"

#include "core/pref_keys.h"
#include "missions/hostage_level_controller.h"
#include "missions/player_trigger_controller.h"
#include "missions/timer_controller.h"
#include "platform/animation/animator.h"
#include "platform/animation/controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

using namespace gametest;

namespace {

// Goes into the scene timer's totalTime, and also sets how long runCountdownTo() keeps trying.
constexpr int kCountdown = 30; // seconds, as a scene would set them

// Each test calls buildHostages() first and then drives the mission through fireMolotove() and
// hitPipe(). Timed checks usually come in pairs, a frame or so either side of the moment an effect
// is due.
class HostageLevelTest : public GameFixture {
protected:
    static void SetUpTestSuite() {
        // This function hides the base version, so the type registration has to be called by hand.
        GameFixture::SetUpTestSuite();
        std::string error;
        // Idle is the default state, so a hostage found in TiedUp was put there by the game code
        // and not by the controller's own start.
        auto c = anim::parseController(
            R"({ "parameters": {}, "layers": [ { "default": "Idle", "states": [
                 { "name": "Idle", "length": 1, "loop": true }, { "name": "TiedUp", "length": 1, "loop": true } ] } ] })",
            "test_hostage", "hostage.json", error);
        ASSERT_TRUE(c) << error;
        // Registered once for the suite under the name "test_hostage", which the animators built
        // below refer to.
        anim::controllers().add(c);
    }
    // The instance is static but points at a component in this test's engine. This body runs
    // before the base class destroys that engine, so the pointer is dropped while its object still
    // exists.
    ~HostageLevelTest() override { AdsManager::Instance.reset(); }

    // Level 1 as a hostage level: `blazes` blazes and hostages, `sections` pipe sections, four jets.
    void buildHostages(int blazes = 3, int sections = 2, bool specialTrigger = true) {
        build(1, [&](LevelMeta& m, int n) {
            // The callback runs for all five levels; without this check the later ones would
            // overwrite the members set here.
            if (n != 1) return;
            killLevel(m, 4);
            m.levelConditions.isRescueHostages = true;
            // There is one hostage per blaze, so the number to save equals the number of blazes.
            m.levelConditions.saveHostagesCount = blazes;
            engine::SceneObject& lo = m.object();
            auto& trigger = scene.createObject("Trigger", &lo);
            auto& t = trigger.addComponent<PlayerTriggerController>();
            t.isHostageLevel = true;
            t.isSpecialTrigger = specialTrigger;
            lo.getComponent<LevelController>()->activationTrigger = &trigger;
            hostages = &lo.addComponent<HostageLevelController>();
            for (int i = 0; i < blazes; ++i) {
                // Blazes, steam and jets start inactive, so an active one shows that the mission
                // code switched it on.
                hostages->fireObjs.push_back(&part("Fire" + std::to_string(i), lo, false));
                auto& a = part("Hostage" + std::to_string(i), lo, true).addComponent<anim::Animator>();
                a.controller = engine::AssetRef{"controller", "test_hostage"};
                hostages->hostages.push_back(&a);
            }
            for (int i = 0; i < sections; ++i) {
                // Pipe section and steam share an index: breaking section 0 shows steam 0.
                hostages->breakablePipObjs.push_back(&part("Pipe" + std::to_string(i), lo, true));
                hostages->smokeObjs.push_back(&part("Steam" + std::to_string(i), lo, false));
            }
            // There are four jets however many sections are built. The last one, index 3, is the
            // main jet, and the ones before it go with the sections.
            for (int i = 0; i < 4; ++i)
                hostages->waterStreams.push_back(&part("Jet" + std::to_string(i), lo, false));
            auto& bottle = part("Bottle", lo, true);
            bottle.addComponent<physics::SphereCollider>().radius = 0.1f;
            bottleBody = &bottle.addComponent<physics::Rigidbody>();
            // Keeps physics from moving the bottle until the throw makes it dynamic.
            bottleBody->isKinematic = true;
            // With a mass of 2, an impulse gives half its value as velocity, which is where the
            // divisions in the flight test come from.
            bottleBody->mass = 2.0f;
            hostages->molotovObj = &bottle;
        });
        auto& timerObj = scene.createObject("Timer", &hud->object());
        // Switched off before the timer component is added, so the countdown waits until the
        // mission shows it.
        timerObj.setActive(false);
        timer = &timerObj.addComponent<TimerController>();
        timer->totalTime = kCountdown;
        timer->gc = gc;
        hud->timerObj = &timerObj;
        hud->gc = gc;
        // build() leaves this panel inactive. It is turned on here so that a test can see whether
        // the throw hides it.
        hud->hudParent->setActive(true);
        ads = &scene.createObject("Ads").addComponent<RecordingAds>();
        AdsManager::Instance = ads;
        frames(1); // start: the bottle hides
    }

    engine::SceneObject& part(const std::string& name, engine::SceneObject& parent, bool active) {
        auto& o = scene.createObject(name, &parent);
        o.setActive(active);
        return o;
    }
    engine::SceneObject& fire(int i) { return *hostages->fireObjs[static_cast<std::size_t>(i)]; }
    engine::SceneObject& jet(int i) { return *hostages->waterStreams[static_cast<std::size_t>(i)]; }
    bool sawEvent(const std::string& e) const {
        return std::find(ads->calls.begin(), ads->calls.end(), "SetEvent " + e) != ads->calls.end();
    }
    // Runs frames until the countdown shows `seconds` whole seconds left.
    void runCountdownTo(int seconds) {
        // Gives up after 60 * 32 = 1920 frames, two seconds more than the full countdown, so a
        // stopped timer fails the test instead of looping forever.
        for (int i = 0; i < 60 * (kCountdown + 2) && timer->tempTime != seconds; ++i)
            frames(1);
        // A failed assertion leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_EQ(timer->tempTime, seconds);
    }

    // Set inside the level callback, so it is valid only after buildHostages(), as are the three
    // pointers below.
    HostageLevelController* hostages = nullptr;
    physics::Rigidbody* bottleBody = nullptr;
    TimerController* timer = nullptr;
    RecordingAds* ads = nullptr;
};

} // namespace

TEST_F(HostageLevelTest, HostagesStartTiedUpOutOfStep) {
    buildHostages();
    std::vector<float> at;
    for (const auto& hostage : hostages->hostages) {
        EXPECT_TRUE(hostage->isInState(0, "TiedUp"));
        at.push_back(hostage->normalizedTime(0));
    }
    // Fails only when all three phases are equal; two hostages may share one.
    EXPECT_FALSE(at[0] == at[1] && at[1] == at[2]) << at[0];
}

TEST_F(HostageLevelTest, BottleFliesWithItsImpulseAndSpin) {
    buildHostages();
    EXPECT_FALSE(hostages->molotovObj->activeSelf());
    hostages->fireMolotove();
    EXPECT_TRUE(hostages->molotovFired);
    ASSERT_TRUE(hostages->molotovObj->activeSelf());
    EXPECT_FALSE(bottleBody->isKinematic);
    // Read before any frame runs, so gravity hasn't yet changed the velocity: 15 / 2 = 7.5 across,
    // 50 / 2 = 25 up and -120 / 2 = -60 along z.
    const engine::Vec3 v = bottleBody->velocity();
    EXPECT_NEAR(v.x, 15.0f / 2, 1e-3);
    EXPECT_NEAR(v.y, 50.0f / 2, 1e-3);
    EXPECT_NEAR(v.z, -120.0f / 2, 1e-3);
    const engine::Vec3 w = bottleBody->angularVelocity();
    // Only the spin's direction is fixed, positive and equal on all three axes. Its size is left
    // open.
    EXPECT_GT(w.x, 0.0f);
    EXPECT_NEAR(w.x, w.y, 1e-3);
    EXPECT_NEAR(w.x, w.z, 1e-3);
}

TEST_F(HostageLevelTest, BlazesCatchInOrderAndTheHintFollowsTheLast) {
    buildHostages();
    hostages->fireMolotove();
    // 89 frames are 1.48 s, just short of the first blaze at 1.5 s; the two frames that follow
    // carry the time past it.
    frames(89);
    EXPECT_FALSE(fire(0).activeSelf());
    frames(2); // 1.5 s: the first blaze and its hostage
    EXPECT_TRUE(fire(0).activeSelf());
    EXPECT_FALSE(fire(1).activeSelf());
    EXPECT_FLOAT_EQ(hostages->hostages[0]->speed, 1.5f);
    EXPECT_FLOAT_EQ(hostages->hostages[2]->speed, 1.0f);
    // Written as target minus frames already run. Frame 113 is 1.88 s, and frame 115, at 1.92 s,
    // lies past the 1.9 s mark.
    frames(113 - 91);
    EXPECT_FLOAT_EQ(hostages->hostages[2]->speed, 1.0f);
    frames(2); // 1.9 s: the third hostage struggles
    EXPECT_TRUE(fire(2).activeSelf());
    EXPECT_FLOAT_EQ(hostages->hostages[2]->speed, 1.5f);
    // The last blaze alone doesn't stop play: status stays true and the timer hidden until the
    // hint comes up.
    EXPECT_TRUE(gc->status);
    EXPECT_FALSE(timer->object().activeSelf());
    // Frame 125 is 2.08 s and frame 127 is 2.12 s, either side of the hint at 2.1 s.
    frames(125 - 115);
    EXPECT_TRUE(gc->status);
    frames(2); // 2.1 s: the hint and the countdown
    EXPECT_FALSE(gc->status);
    EXPECT_TRUE(hud->hintMenuParent->activeSelf());
    EXPECT_TRUE(timer->object().activeSelf());
}

TEST_F(HostageLevelTest, FireStartStopsThePlayerAndHidesTheHudOnAnOrdinaryTrigger) {
    buildHostages(3, 2, false);
    // Run is pressed first, so the sprint check below shows that the throw let go of it. No frame
    // passes in between, so the stop has to happen inside fireMolotove() itself.
    mobile->runBtnPressed(true);
    hostages->fireMolotove();
    EXPECT_FALSE(hud->hudParent->activeSelf());
    EXPECT_FALSE(kitInput->sprintHold);
}

TEST_F(HostageLevelTest, SpecialTriggerLeavesThePlayerFreeWhileTheFireStarts) {
    // Differs from the test before only in the trigger flag, which decides whether the HUD stays
    // up.
    buildHostages(3, 2, true);
    hostages->fireMolotove();
    EXPECT_TRUE(hud->hudParent->activeSelf());
}

TEST_F(HostageLevelTest, ThrownOncePerMission) {
    buildHostages();
    hostages->fireMolotove();
    frames(60);
    hostages->fireMolotove(); // the fourth kill after the trigger, say
    // 130 frames after the first throw, past its hint at 2.1 s but before a second throw's hint
    // would be due, near frame 186.
    frames(70);
    ASSERT_TRUE(hud->hintMenuParent->activeSelf());
    gc->hintGotItOnClick();
    // Ends at frame 250, well after a repeated hint would have appeared.
    frames(120); // a second fire-up would bring the hint back 1 s after the first
    EXPECT_FALSE(hud->hintMenuParent->activeSelf());
    EXPECT_TRUE(hud->hudParent->activeSelf());
}

TEST_F(HostageLevelTest, PipeShotBeforeTheBottleDoesNothing) {
    buildHostages();
    gc->hitPipe();
    // Ten seconds is longer than the whole rescue takes, so a sequence started by mistake would
    // have finished and shown up in the checks below.
    frames(600);
    EXPECT_TRUE(hostages->breakablePipObjs[0]->activeSelf());
    EXPECT_FALSE(jet(0).activeSelf());
    EXPECT_EQ(store->getInt(keys::LevelsCleared, 0), 0);
    EXPECT_FALSE(sawEvent("LevelStatus_Completed_1"));
}

TEST_F(HostageLevelTest, TwoSectionsRunTheirJetsAndTheMainOneThenBlazesGoOutInReverse) {
    buildHostages(3, 2);
    hostages->fireMolotove();
    // Lets the blazes catch and the hint appear before the shot.
    frames(130);
    gc->hitPipe();
    EXPECT_FALSE(hostages->breakablePipObjs[0]->activeSelf());
    EXPECT_TRUE(jet(0).activeSelf());
    EXPECT_TRUE(hostages->smokeObjs[0]->activeSelf());
    EXPECT_TRUE(hostages->breakablePipObjs[1]->activeSelf()); // the next section 0.1 s later
    // Seven frames are 0.117 s, enough for one 0.1 s step between sections.
    frames(7);
    EXPECT_FALSE(hostages->breakablePipObjs[1]->activeSelf());
    EXPECT_TRUE(hostages->smokeObjs[1]->activeSelf());
    EXPECT_TRUE(jet(1).activeSelf());
    frames(7);
    // With two sections the main jet follows the second one directly, and jet 2, which has no
    // section, stays off.
    EXPECT_TRUE(jet(3).activeSelf());
    EXPECT_FALSE(jet(2).activeSelf());
    // Water for 2.5 s, then the last blaze first, one every 0.6 s.
    frames(12 + 150 - 14 - 1);
    // 161 frames after the shot, or 2.68 s. Two 0.1 s steps (12 frames) and the water (150 frames)
    // end at frame 162, so the last blaze is still burning here and is out two frames later.
    EXPECT_TRUE(fire(2).activeSelf());
    frames(2);
    EXPECT_FALSE(fire(2).activeSelf());
    EXPECT_TRUE(fire(1).activeSelf());
    frames(36);
    EXPECT_FALSE(fire(1).activeSelf());
    EXPECT_TRUE(fire(0).activeSelf());
    frames(36);
    EXPECT_FALSE(fire(0).activeSelf());
    // Putting out the final blaze isn't yet the rescue. The count goes from 0 to 3 after one more
    // 0.6 s wait.
    EXPECT_EQ(level->RescuedHostagesCount, 0);
    frames(36);
    EXPECT_EQ(level->RescuedHostagesCount, 3);
    EXPECT_FALSE(hostages->molotovObj->activeSelf());
    EXPECT_FALSE(jet(2).activeSelf());
}

TEST_F(HostageLevelTest, PipeShotWithOneSecondLeftStopsTheCountdownAndCompletesWithoutDollars) {
    // A balance saved beforehand lets the check below tell an unchanged sum from one that was paid
    // into or reset.
    store->setInt(keys::Dollars, 700);
    buildHostages();
    hostages->fireMolotove();
    frames(130);
    runCountdownTo(1);
    gc->hitPipe();
    EXPECT_FALSE(timer->object().activeSelf()); // stopped where it was
    // Six seconds cover the whole ending: about 2.7 s to the first blaze going out, 1.2 s for the
    // other two and 0.6 s to the rescue.
    frames(60 * 6);
    EXPECT_EQ(timer->tempTime, 1);
    // Completion shows up as stopped game time, the saved level count and the event, with neither
    // the result screen nor the game over screen called.
    EXPECT_EQ(engine.time().timeScale, 0.0);
    EXPECT_EQ(store->getInt(keys::LevelsCleared, 0), 1);
    EXPECT_EQ(store->getInt(keys::Dollars, 0), 700);
    EXPECT_EQ(hud->count("showMissionCompleteUI"), 0);
    EXPECT_EQ(hud->count("showGameOver"), 0);
    EXPECT_TRUE(sawEvent("LevelStatus_Completed_1"));
    EXPECT_TRUE(gc->missionCompleted());
}

TEST_F(HostageLevelTest, CountdownAtZeroBurnsTheHostagesAndALateShotChangesNothing) {
    buildHostages();
    hostages->fireMolotove();
    frames(130);
    runCountdownTo(0);
    // Leaves the game over a couple of frames to follow the countdown's zero.
    frames(2);
    EXPECT_TRUE(gc->isGameover);
    EXPECT_FALSE(timer->object().activeSelf());
    gc->hitPipe();
    frames(60 * 6);
    // Exactly one call: the late shot neither repeats the game over nor starts a rescue, and the
    // pipe stays whole.
    EXPECT_EQ(hud->count("showGameOver"), 1);
    EXPECT_EQ(store->getInt(keys::LevelsCleared, 0), 0);
    EXPECT_TRUE(hostages->breakablePipObjs[0]->activeSelf());
}

TEST_F(HostageLevelTest, PipeShotWhileTheFireCatchesSavesThemWithoutACountdown) {
    buildHostages();
    hostages->fireMolotove();
    // One second in, the bottle is thrown but the first blaze, due at 1.5 s, hasn't caught.
    frames(60);
    gc->hitPipe();
    frames(60 * 6);
    // The early shot also has to cancel the countdown that would have appeared at 2.1 s.
    EXPECT_FALSE(timer->object().activeSelf());
    EXPECT_EQ(store->getInt(keys::LevelsCleared, 0), 1);
    EXPECT_EQ(hud->count("showGameOver"), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(fire(i).activeSelf()) << i;
}

TEST_F(HostageLevelTest, ALevelsOwnCountdownReplacesTheSceneTimersLengthWhenTheHintShows) {
    buildHostages();
    // Set after the scene is built but before the throw, and different from the scene's 30 so that
    // the two lengths can't be confused.
    hostages->countdownSeconds = 12;
    hostages->fireMolotove();
    frames(60);
    EXPECT_EQ(timer->totalTime, kCountdown) << "the scene's length until the countdown shows";
    frames(70); // the hint and the countdown are up
    ASSERT_TRUE(timer->object().activeSelf());
    EXPECT_EQ(timer->totalTime, 12);
    // Starts from 12, so zero comes well within the helper's limit, and the game over shows that
    // the shorter length really ran.
    runCountdownTo(0);
    frames(2);
    EXPECT_TRUE(gc->isGameover);
}
