/*
 * Checks the animation state machine: a controller parsed from JSON, the playback that runs it,
 * the component that drives it each frame, and the pose that follows its states. Most tests set a
 * parameter, run engine frames of a fixed step and look at the state reached, while a probe on the
 * same object catches the animation events by name. Parameters take effect on the next frame,
 * whereas play() changes the state at once. The remaining tests drive a playback by hand or feed
 * the parser faulty text.
 */
#include "platform/animation/animator.h"
#include "platform/animation/state_pose.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"

namespace {

// Sixty frames a second. Timing checks allow one such step of error, as states and events can only
// change on a frame.
constexpr double kDt = 1.0 / 60;

// Receives animation events by name.
class EventProbe : public engine::Component {
public:
    int keyPresses = 0;
    // -1 stands for "no key press yet", as the engine's clock does not run below zero here.
    double lastAt = -1;
    std::string lastArg;
    void keyPress() {
        ++keyPresses;
        lastAt = engine().time().time;
    }
    // Takes an argument, to show that the "args" of an event reach the receiver.
    void say(std::string s) { lastArg = std::move(s); }
};

// The controller nearly all fixture tests use. The transition to Hit_1 has no "from", so it can
// start in any state, and Hit_1 returns to Idle through "next" when its 0.6 s are over. Crouch and
// Walk loop and are left only when their condition turns. Nothing listens to "Other", and the
// second layer runs independently of the first.
const char* kController = R"({
  "parameters": { "Hit": "trigger", "isCrouch": "bool", "Vertical": "float", "Other": "trigger" },
  "layers": [ { "name": "Base", "default": "Idle",
    "states": [ { "name": "Idle", "length": 1.0, "loop": true },
                { "name": "Hit_1", "length": 0.6, "next": "Idle",
                  "events": [ { "time": 0.3, "call": "keyPress" }, { "time": 0.5, "call": "say", "args": ["ouch"] } ] },
                { "name": "Crouch", "length": 0.5, "loop": true },
                { "name": "Walk", "length": 0.8, "loop": true,
                  "events": [ { "time": 0.4, "call": "keyPress" } ] } ],
    "transitions": [ { "to": "Hit_1", "when": { "trigger": "Hit" } },
                     { "from": "Idle", "to": "Crouch", "when": { "bool": "isCrouch", "is": true } },
                     { "from": "Crouch", "to": "Idle", "when": { "bool": "isCrouch", "is": false } },
                     { "from": "Idle", "to": "Walk", "when": { "float": "Vertical", "greater": 0.1 } },
                     { "from": "Walk", "to": "Idle", "when": { "float": "Vertical", "less": 0.1 } } ] },
    { "name": "Upper", "states": [ { "name": "Aim", "length": 2.0, "loop": true } ] } ] })";

class AnimatorTest : public ::testing::Test {
protected:
    // The types are registered before any component is added, because the probe's operations are
    // found by name when an event fires. The controller is likewise added to the shared table
    // before setController asks for it by name.
    AnimatorTest() : scene(engine.createScene("Test")) {
        anim::registerTypes();
        engine::registerType<EventProbe>("AnimEventProbe")
            .op("keyPress", &EventProbe::keyPress)
            .op("say", &EventProbe::say);
        engine.log().setEcho(false);
        std::string error;
        auto c = anim::parseController(kController, "test_soldier", "soldier.json", error);
        EXPECT_TRUE(c) << error;
        anim::controllers().add(c);
        auto& o = scene.createObject("Soldier");
        probe = &o.addComponent<EventProbe>();
        animator = &o.addComponent<anim::Animator>();
        animator->setController("test_soldier");
    }
    // Returns how many frames it took, or -1 if the state was not reached within the limit; 600
    // frames are 10 s. At least one frame is run before the first look, so a state that is already
    // playing gives 1, not 0.
    int framesUntil(std::string_view state, int limit = 600) {
        for (int i = 1; i <= limit; ++i) {
            engine.frame(kDt);
            if (animator->isInState(0, state)) return i;
        }
        return -1;
    }
    // Must stay declared before scene: members are initialised in this order, and the constructor
    // takes scene from the engine.
    engine::Engine engine;
    engine::Scene& scene;
    EventProbe* probe = nullptr;
    anim::Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggerPlaysTheStateWhichReturnsAtItsClipEndFiringItsEventOnce) {
    engine.frame(kDt);
    EXPECT_EQ(animator->currentStateName(0), "Idle");
    animator->setTrigger("Hit");
    // Read before the frame that enters Hit_1, so the event is expected one step later than its
    // 0.3 s in the clip.
    const double triggeredAt = engine.time().time;
    engine.frame(kDt);
    EXPECT_EQ(animator->currentStateName(0), "Hit_1");
    EXPECT_FALSE(animator->getBool("Hit")); // used up by the transition
    const int back = framesUntil("Idle");
    // 0.6 s are 36 frames; one more or less is allowed for rounding at the clip's end.
    EXPECT_NEAR(back * kDt, 0.6, kDt + 1e-9);
    EXPECT_EQ(probe->keyPresses, 1);
    EXPECT_NEAR(probe->lastAt - triggeredAt, 0.3 + kDt, kDt + 1e-9);
    EXPECT_EQ(probe->lastArg, "ouch");
    // Two more seconds in Idle, to show that the finished clip does not fire its event again.
    for (int i = 0; i < 120; ++i)
        engine.frame(kDt);
    EXPECT_EQ(probe->keyPresses, 1);
    EXPECT_EQ(animator->currentStateName(0), "Idle");
}

TEST_F(AnimatorTest, FrozenAtTimeScaleZero) {
    animator->setTrigger("Hit");
    // Ten frames are about 0.17 s, which is inside Hit_1 but before its event at 0.3 s. The event
    // is therefore still due when time stops, and must come only after time runs again.
    for (int i = 0; i < 10; ++i)
        engine.frame(kDt);
    const float t = animator->normalizedTime(0);
    engine.time().timeScale = 0;
    for (int i = 0; i < 120; ++i)
        engine.frame(kDt);
    EXPECT_EQ(animator->currentStateName(0), "Hit_1");
    // Compared exactly: a step of zero must not move the time at all.
    EXPECT_EQ(animator->normalizedTime(0), t);
    EXPECT_EQ(probe->keyPresses, 0);
    engine.time().timeScale = 1;
    EXPECT_GT(framesUntil("Idle"), 0);
    EXPECT_EQ(probe->keyPresses, 1);
}

TEST_F(AnimatorTest, BoolAndFloatConditionsMoveBetweenStatesAndBack) {
    struct Step {
        const char* what;
        std::function<void(anim::Animator&)> set;
        const char* expect;
    };
    // Each step starts in the state the one before it left, so the order matters. At exactly 0.1
    // the "greater" condition does not hold yet and Idle stays.
    const Step steps[] = {
        {"crouch on", [](anim::Animator& a) { a.setBool("isCrouch", true); }, "Crouch"},
        {"crouch off", [](anim::Animator& a) { a.setBool("isCrouch", false); }, "Idle"},
        {"at the threshold", [](anim::Animator& a) { a.setFloat("Vertical", 0.1f); }, "Idle"},
        {"above it", [](anim::Animator& a) { a.setFloat("Vertical", 0.2f); }, "Walk"},
        {"below it", [](anim::Animator& a) { a.setFloat("Vertical", 0.0f); }, "Idle"},
    };
    for (const auto& s : steps) {
        s.set(*animator);
        engine.frame(kDt);
        EXPECT_EQ(animator->currentStateName(0), s.expect) << s.what;
    }
}

// The transition into Crouch starts only from Idle, so a bool that stays true does not enter the
// state again and set its time back.
TEST_F(AnimatorTest, HeldBoolDoesNotRestartItsState) {
    animator->setBool("isCrouch", true);
    for (int i = 0; i < 20; ++i)
        engine.frame(kDt);
    EXPECT_EQ(animator->currentStateName(0), "Crouch");
    // 20 frames are 0.333 s, or 0.667 of the 0.5 s clip. The frame that enters the state already
    // counts towards its time.
    EXPECT_NEAR(animator->normalizedTime(0), 20 * kDt / 0.5, 1e-4);
}

TEST_F(AnimatorTest, UnusedTriggerWaitsUntilResetOrUsed) {
    animator->setTrigger("Other"); // nothing listens to it
    engine.frame(kDt);
    // getBool reads triggers as well: true means set and not yet used by a transition.
    EXPECT_TRUE(animator->getBool("Other"));
    animator->resetTrigger("Other");
    EXPECT_FALSE(animator->getBool("Other"));
    animator->setTrigger("Hit");
    // Set and reset before a frame runs, so no transition gets to see the trigger.
    animator->resetTrigger("Hit");
    engine.frame(kDt);
    EXPECT_EQ(animator->currentStateName(0), "Idle");
}

TEST_F(AnimatorTest, PlayEntersAStateAtANormalisedTimeOnItsLayer) {
    animator->play("Aim", 1, 0.25f);
    EXPECT_EQ(animator->currentStateName(1), "Aim");
    EXPECT_FLOAT_EQ(animator->normalizedTime(1), 0.25f);
    EXPECT_EQ(animator->currentStateName(0), "Idle"); // other layers untouched
    // The time is a fraction of the clip: 0.6 of 0.6 s starts at 0.36 s. The remaining 0.24 s end
    // well within the 60 frames, and "next" leads back to Idle.
    animator->play("Hit_1", 0, 0.6f);                 // past the event at 0.3 s: it does not fire
    for (int i = 0; i < 60; ++i)
        engine.frame(kDt);
    EXPECT_EQ(probe->keyPresses, 0);
    EXPECT_EQ(animator->currentStateName(0), "Idle");
    EXPECT_EQ(animator->layerIndex("Upper"), 1);
    // A layer that does not exist gives an empty name, not an error.
    EXPECT_EQ(animator->currentStateName(7), "");
}

TEST_F(AnimatorTest, LoopingStateFiresItsEventEveryCycle) {
    animator->setFloat("Vertical", 1.0f);
    // 2.5 s make 150 frames. Rounding matters, because the division may come out slightly below
    // 150 and a plain cast would then lose a frame.
    for (int i = 0; i < static_cast<int>(std::lround(2.5 / kDt)); ++i)
        engine.frame(kDt);
    // Walk entered on the first frame; 2.5 s at 0.8 s a cycle passes the 0.4 s mark three times.
    EXPECT_EQ(probe->keyPresses, 3);
    // 2.5 / 0.8 is about 3.1: the whole part counts finished cycles.
    EXPECT_GT(animator->normalizedTime(0), 3.0f); // keeps counting past 1
}

TEST_F(AnimatorTest, SpeedScalesTimeAndDisabledAnimatorHolds) {
    animator->speed = 2;
    animator->setTrigger("Hit");
    // At speed 2 the 0.6 s clip takes 0.3 s, which is 18 frames, plus the one that enters it.
    EXPECT_NEAR(framesUntil("Idle") * kDt, 0.3 + kDt, kDt + 1e-9);
    animator->setEnabled(false);
    animator->setTrigger("Hit");
    // Half a second with the trigger set: a disabled animator neither takes transitions nor moves
    // on in its clip.
    for (int i = 0; i < 30; ++i)
        engine.frame(kDt);
    EXPECT_EQ(animator->currentStateName(0), "Idle");
}

TEST_F(AnimatorTest, MissingParameterIsReportedOnceAndChangesNothing) {
    animator->setBool("IsDead", true);
    animator->setBool("IsDead", true);
    // The name exists but with another type. This is reported as an error of its own, and the bool
    // must keep its value.
    animator->setFloat("isCrouch", 1.0f); // a bool, not a float
    // Takes the whole log, so the loop counts every report about "IsDead". Two calls were made,
    // and one report is expected.
    const auto lines = engine.log().since(0);
    int reports = 0;
    for (const auto& l : lines)
        reports += l.text.find("\"IsDead\" does not exist") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(engine.log().contains("float parameter \"isCrouch\"", engine::LogLevel::Error));
    EXPECT_FALSE(animator->getBool("isCrouch"));
}

TEST_F(AnimatorTest, EventWithoutReceiverLogsAnError) {
    auto& other = scene.createObject("Lonely");
    // This object has an animator but no probe, so nothing on it can take "keyPress". The 30
    // frames below last 0.5 s and pass the event at 0.3 s.
    auto& a = other.addComponent<anim::Animator>();
    a.setController("test_soldier");
    a.setTrigger("Hit");
    for (int i = 0; i < 30; ++i)
        engine.frame(kDt);
    EXPECT_TRUE(
        engine.log().contains("animation event \"keyPress\" has no receiver", engine::LogLevel::Error));
}

TEST_F(AnimatorTest, ByNameOperationsReachTheAnimator) {
    std::string error;
    // Arguments and results of calls by name are JSON values, so the state's name comes back as a
    // JSON string.
    const engine::json::Value args[] = {engine::json::Value::string("Hit")};
    ASSERT_TRUE(engine::call(*animator, "SetTrigger", args, error)) << error;
    engine.frame(kDt);
    const engine::json::Value layer[] = {engine::json::Value::integer(0)};
    auto name = engine::call(*animator, "GetCurrentStateName", layer, error);
    ASSERT_TRUE(name) << error;
    EXPECT_EQ(name->asString(), "Hit_1");
}

// Drives a playback directly with chosen steps, without an engine. In the 0.5 s Swing cycle, Done
// is set at 0.3 s and still waits at 0.4 s. The next 0.2 s reach the end at 0.5 s and leave 0.1 s
// for Throw. Another 0.35 s make 0.45 s, past Throw's 0.4 s.
TEST(AnimatorPlayback, AtEndTransitionsWaitForTheClipOrTheCycleToFinish) {
    std::string error;
    auto c = anim::parseController(R"({ "parameters": { "Done": "bool" }, "layers": [ { "default": "Swing",
        "states": [ { "name": "Swing", "length": 0.5, "loop": true },
                    { "name": "Throw", "length": 0.4, "next": "Rest" },
                    { "name": "Rest", "length": 1 }, { "name": "Cheer", "length": 1 } ],
        "transitions": [ { "from": "Swing", "to": "Throw", "atEnd": true, "when": { "bool": "Done" } },
                         { "from": "Throw", "to": "Cheer", "atEnd": true, "when": { "bool": "Done", "is": false } } ] } ] })",
                                   "atend", "atend.json", error);
    ASSERT_TRUE(c) << error;
    anim::Playback p;
    p.reset(c);
    p.advance(0.3f, 1, nullptr);
    p.setBool("Done", true);
    p.advance(0.1f, 1, nullptr);
    EXPECT_EQ(p.stateName(0), "Swing"); // mid-cycle: waits for the cycle's end
    p.advance(0.2f, 1, nullptr);
    EXPECT_EQ(p.stateName(0), "Throw");
    EXPECT_NEAR(p.stateSeconds(0), 0.1f, 1e-5f); // the rest of the step went on in the new state
    p.advance(0.35f, 1, nullptr);
    EXPECT_EQ(p.stateName(0), "Rest"); // Done still holds: not Cheer, so `next`
}

struct BadController {
    const char* text;
    // The line of the text, counted from 1, where the faulty item stands.
    int line;
    // Only a part of the expected message; the test searches for it within the error.
    const char* message;
};

TEST(AnimatorController, ContentErrorsNameFileAndLine) {
    const BadController cases[] = {
        {R"({ "layers": [] })", 1, "non-empty \"layers\""},
        {"{ \"parameters\": { \"A\": \"int\" },\n \"layers\": [ { \"states\": [ { \"name\": \"S\" } ] } ] }",
         1, "type must be float, bool or trigger"},
        {"{ \"layers\": [ { \"states\": [ { \"name\": \"S\" } ],\n \"transitions\": [ { \"to\": \"S\", "
         "\"when\": { \"trigger\": \"Nope\" } } ] } ] }",
         2, "unknown parameter \"Nope\""},
        {"{ \"layers\": [ { \"states\": [\n { \"name\": \"S\", \"next\": \"T\" } ] } ] }", 2,
         "unknown state \"T\""},
        {"{ \"layers\": [ { \"states\": [\n { \"name\": \"S\", \"length\": 0.5,\n \"events\": [ { \"time\": "
         "0.7, \"call\": \"x\" } ] } ] } ] }",
         3, "event time outside the clip"},
        {"{ \"parameters\": { \"B\": \"bool\" }, \"layers\": [ { \"states\": [ { \"name\": \"S\" } ],\n "
         "\"transitions\": [ { \"to\": \"S\", \"when\": { \"float\": \"B\", \"less\": 1 } } ] } ] }",
         2, "is not a float"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(anim::parseController(c.text, "bad", "bad.json", error)) << c.text;
        EXPECT_EQ(error.rfind("bad.json:" + std::to_string(c.line) + ":", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace

TEST_F(AnimatorTest, StatePoseHoldsItsPoseInTheNamedStatesAndReturnsToRest) {
    // The figure is a child of the soldier and has no animator of its own; its pose follows the
    // one on the parent.
    auto& figure = scene.createObject("Figure", &animator->object());
    figure.transform().setLocalPosition({0, 0.5f, 0});
    auto& pose = figure.addComponent<anim::StatePose>();
    anim::StatePose::Pose crouch;
    crouch.states = {"Crouch"};
    crouch.scale = {1, 0.5f, 1};
    // An offset, not a place: the rest height 0.5 plus -0.25 gives the 0.25 expected below. The
    // scale of 0.5 is reached as it stands.
    crouch.position = {0, -0.25f, 0};
    pose.poses = {crouch};
    pose.speed = 20;
    engine.frame(kDt);
    EXPECT_EQ(figure.transform().localScale(), engine::Vec3(1));
    animator->setBool("isCrouch", true);
    // The pose is approached over several frames, so a full second is given to it before the
    // values are compared, within 0.001.
    for (int i = 0; i < 60; ++i)
        engine.frame(kDt);
    EXPECT_NEAR(figure.transform().localScale().y, 0.5f, 1e-3f);
    EXPECT_NEAR(figure.transform().localPosition().y, 0.25f, 1e-3f) << "the offset adds to the rest position";
    animator->setBool("isCrouch", false);
    engine.frame(kDt);
    EXPECT_GT(figure.transform().localScale().y, 0.5f) << "it blends back, not snaps";
    for (int i = 0; i < 60; ++i)
        engine.frame(kDt);
    EXPECT_NEAR(figure.transform().localScale().y, 1.0f, 1e-3f);
    EXPECT_NEAR(figure.transform().localPosition().y, 0.5f, 1e-3f);
}
