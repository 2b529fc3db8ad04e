// The countdown on the HUD's timer object: what it shows, the fast beep, and finishing exactly once.
#include "missions/timer_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_controller.h"
#include "core/register_types.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/kit.h"
#include "platform/ui/graphic.h"
#include "tests/support/alloc_counter.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// A game controller that only records the countdown's calls, with the frame they came on.
struct CountdownProbe : GameController {
    // Kept in step with callFrames by note(): entry i of one belongs to entry i of the other.
    std::vector<std::string> calls;
    std::vector<uint64_t> callFrames;
    // The empty overrides keep the real controller's start-up and per-frame work from running in a
    // scene that holds little besides the timer.
    void awake() override {}
    void start() override {}
    void onEnable() override {}
    void onDisable() override {}
    void update() override {}
    void note(const char* what) {
        calls.emplace_back(what);
        callFrames.push_back(engine().time().frameCount);
    }
    void TimeUpBalstTheBomb() { note("TimeUpBalstTheBomb"); }
    void detotanteBomb() { note("detotanteBomb"); }
    void hostagesBurnt() { note("hostagesBurnt"); }
    void PlayFastBeep() { note("PlayFastBeep"); }
};

class CountdownTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The probe's four functions are registered
    // under the same names that they note, with GameController as the base type.
    static void SetUpTestSuite() {
        kit::registerTypes();
        registerGameTypes();
        engine::registerType<CountdownProbe>("CountdownProbe")
            .base<GameController>()
            .op("TimeUpBalstTheBomb", &CountdownProbe::TimeUpBalstTheBomb)
            .op("detotanteBomb", &CountdownProbe::detotanteBomb)
            .op("hostagesBurnt", &CountdownProbe::hostagesBurnt)
            .op("PlayFastBeep", &CountdownProbe::PlayFastBeep);
    }

    CountdownTest() : scene(engine.createScene("Gameplay")) {
        engine.log().setEcho(false);
        gc = &scene.createObject("GameController").addComponent<CountdownProbe>();
        timerObj = &scene.createObject("Timer");
        // Switched off before the TimerController is added, so a test can set the countdown's
        // fields first. Switching the object on is what starts the countdown.
        timerObj->setActive(false);
        text = &timerObj->addComponent<ui::Text>();
        timer = &timerObj->addComponent<TimerController>();
        timer->timerText = text;
        timer->gc = gc;
    }

    // Shows the timer as the HUD does for a bomb.
    void startBombCountdown(int seconds) {
        // The fields must be set before setActive(true), because the label takes its first text
        // from totalTime at that moment, before a frame has run.
        timer->detonateBomb = true;
        timer->totalTime = seconds;
        timer->addtionalText = " to move away from the dead circle";
        timerObj->setActive(true);
    }

    // Runs frames, collecting each text the label changes to.
    std::vector<std::string> runCollecting(int n) {
        // Begins with the text already on show, so the result also holds what stood there before
        // the first frame. A text that stays for 60 frames gives one entry.
        std::vector<std::string> shown{text->text};
        for (int i = 0; i < n; ++i) {
            engine.frame(kFrame);
            if (text->text != shown.back()) shown.push_back(text->text);
        }
        return shown;
    }

    engine::Engine engine;
    engine::Scene& scene;
    CountdownProbe* gc = nullptr;
    engine::SceneObject* timerObj = nullptr;
    ui::Text* text = nullptr;
    TimerController* timer = nullptr;
};

TEST_F(CountdownTest, BombCountdownShowsEverySecondFromTwentyToZero) {
    startBombCountdown(20);
    EXPECT_EQ(text->text, "20 sec");
    const std::vector<std::string> shown = runCollecting(21 * 60);
    // 20 down to 0 makes 21 texts. Second s is at index 20 - s, so 19 is at 1 and 0 is at 20.
    ASSERT_EQ(shown.size(), 21u);
    EXPECT_EQ(shown[0], "20 sec");
    // The first text has no suffix, but the later ones do. The two spaces after "sec" are one from
    // the label and one that begins the added text.
    for (int s = 19; s >= 0; --s)
        EXPECT_EQ(shown[static_cast<std::size_t>(20 - s)],
                  std::to_string(s) + " sec  to move away from the dead circle");
}

TEST_F(CountdownTest, ZeroBlowsTheBombOnceAndSwitchesTheTimerOff) {
    startBombCountdown(20);
    engine.frame(kFrame); // frame 1: 19 shows
    const uint64_t firstFrame = engine.time().frameCount;
    // Runs well past the end. Comparing the whole call list then shows that nothing was called
    // twice.
    for (int i = 0; i < 25 * 60; ++i)
        engine.frame(kFrame);
    const std::vector<std::string> expected{"PlayFastBeep", "TimeUpBalstTheBomb", "detotanteBomb"};
    EXPECT_EQ(gc->calls, expected);
    EXPECT_TRUE(timer->isCalculateTime);
    EXPECT_FALSE(timerObj->activeSelf());
    // 0 shows once less than 1 s is left (after 19 s), and the blast follows on the next frame.
    ASSERT_EQ(gc->callFrames.size(), 3u);
    // Counts frames from the start of the countdown, the first one included. A blast on frame 1141
    // gives 1141 / 60, which is 19 s plus one frame; one frame of rounding either way is accepted.
    const double blastAt = static_cast<double>(gc->callFrames[1] - firstFrame + 1) * kFrame;
    EXPECT_NEAR(blastAt, 19.0 + kFrame, kFrame + 1e-9);
    EXPECT_EQ(gc->callFrames[1], gc->callFrames[2]);
}

TEST_F(CountdownTest, FastBeepStartsOnTheFrameTheDisplayTurnsToFive) {
    startBombCountdown(20);
    uint64_t fiveShownOn = 0;
    for (int i = 0; i < 20 * 60 && fiveShownOn == 0; ++i) {
        engine.frame(kFrame);
        // rfind with position 0 tests the beginning of the text, so "15 sec" does not match. The
        // loop ends on the first match, and until then no call may have come.
        if (text->text.rfind("5 sec ", 0) == 0) fiveShownOn = engine.time().frameCount;
        if (fiveShownOn == 0) {
            EXPECT_TRUE(gc->calls.empty()) << text->text;
        }
    }
    ASSERT_NE(fiveShownOn, 0u);
    ASSERT_EQ(gc->calls.size(), 1u);
    EXPECT_EQ(gc->calls[0], "PlayFastBeep");
    EXPECT_EQ(gc->callFrames[0], fiveShownOn);
    EXPECT_TRUE(timer->isCheckForFastBeep);
}

// This timer type passes five seconds without a beep, and with detonateBomb off the end calls
// hostagesBurnt in place of detotanteBomb.
TEST_F(CountdownTest, CountdownWithoutFastBeepBurnsTheHostagesAtZero) {
    timer->timerType = TimerController::TimerType::oneBombPlantingTime;
    timer->detonateBomb = false;
    timer->totalTime = 6;
    timerObj->setActive(true);
    for (int i = 0; i < 8 * 60; ++i)
        engine.frame(kFrame);
    const std::vector<std::string> expected{"TimeUpBalstTheBomb", "hostagesBurnt"};
    EXPECT_EQ(gc->calls, expected);
    EXPECT_EQ(text->text, "0 sec ");
}

// Three seconds is already below the beep's threshold of five, so the beep comes on the first
// frame.
TEST_F(CountdownTest, ShortCountdownsBeepAtOnceAndZeroFinishesOnTheFirstFrame) {
    startBombCountdown(3);
    engine.frame(kFrame);
    ASSERT_EQ(gc->calls.size(), 1u);
    EXPECT_EQ(gc->calls[0], "PlayFastBeep");

    gc->calls.clear();
    // The object has to go off and on again, since the new totalTime is taken up when the timer is
    // shown. With zero the end comes on the next frame, without a beep.
    timerObj->setActive(false);
    timer->totalTime = 0;
    timerObj->setActive(true);
    EXPECT_EQ(text->text, "0 sec");
    EXPECT_FALSE(timer->isCalculateTime); // showing the timer again restarts it
    engine.frame(kFrame);
    const std::vector<std::string> expected{"TimeUpBalstTheBomb", "detotanteBomb"};
    EXPECT_EQ(gc->calls, expected);
}

// With no controller to call, the countdown must still mark itself finished and switch its object
// off.
TEST_F(CountdownTest, FinishesWithoutAGameController) {
    timer->gc = nullptr;
    startBombCountdown(1);
    for (int i = 0; i < 2 * 60; ++i)
        engine.frame(kFrame);
    EXPECT_TRUE(timer->isCalculateTime);
    EXPECT_FALSE(timerObj->activeSelf());
}

TEST_F(CountdownTest, FramesThatShowNoNewSecondDoNotAllocate) {
    startBombCountdown(20);
    for (int i = 0; i < 3; ++i)
        engine.frame(kFrame); // settle: 19 is shown
    // Created after the label has changed to 19, so building that text is not counted. The 3 + 40
    // frames stay within the first 60, before 18 is due.
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 40; ++i)
        engine.frame(kFrame); // still 19
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(text->text.rfind("19 sec ", 0), 0u);
}

// Sets fields by their registered names from JSON strings, the enum by the name of its value. The
// names must match the content's spelling exactly, "addtionalText" included.
TEST_F(CountdownTest, FieldsAreRegisteredUnderTheirContentNames) {
    std::string error;
    ASSERT_TRUE(
        engine::setField(*timer, "timerType", engine::json::Value::string("oneBombPlantingTime"), error))
        << error;
    EXPECT_EQ(timer->timerType, TimerController::TimerType::oneBombPlantingTime);
    ASSERT_TRUE(engine::setField(*timer, "addtionalText", engine::json::Value::string(" left"), error))
        << error;
    EXPECT_EQ(timer->addtionalText, " left");
}

} // namespace
