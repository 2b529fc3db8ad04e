// Level props: the fan turns per frame, the follower's steps are capped, the time-scale reset, the trigger
// that switches another on, the joystick's compatibility switch, and the bomb spot's button.
#include "game_fixture.h"

#include <cmath>

#include "missions/bomb_props.h"
#include "missions/level_props.h"
#include "platform/engine/registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/touch/touch_input.h"

using namespace gametest;

namespace {

// Covers small level components that each do one thing: the fan, the follower, the time-scale
// reset, the edge trigger, the touch compatibility switch and the bomb spot. Each test builds
// level 1, adds the component to a new object and then runs frames, calls a trigger callback
// directly or calls a method by name. SpotHud turns bomb button calls into text, with "-" for a
// missing trigger, so showing and hiding can be compared in order.
struct SpotHud : RecordingHud {
    void ShowNewBombButton(bool isShow, engine::Ref<engine::SceneObject> trigger) override {
        note(std::string("ShowNewBombButton ") + (isShow ? "true " : "false ") + (trigger ? trigger->name() : "-"));
    }
};

class Props : public GameFixture {
protected:
    void SetUp() override { physics::registerTypes(); }
};

} // namespace

TEST_F(Props, TheFanTurnsItsSpeedEveryFrameWhateverTheFrameTime) {
    build(1);
    auto& fan = scene.createObject("Fan").addComponent<RotateFan>();
    fan.speed = 3.0f;
    // Ten frames at speed 3 give 30 degrees at both frame times. A turn scaled by time would come
    // out three times larger at 1/20 than at 1/60.
    for (double dt : {1.0 / 60.0, 1.0 / 20.0}) {
        SCOPED_TRACE(dt);
        // Back to zero, so that the second round does not start from the first one's 30 degrees.
        fan.transform().setLocalEulerAngles({0, 0, 0});
        for (int i = 0; i < 10; ++i)
            engine.frame(dt);
        EXPECT_NEAR(fan.transform().localEulerAngles().z, 30.0f, 1e-3f);
    }
}

TEST_F(Props, TheFollowerStepsAtMostATenthOfAUnitAndATenthOfADegreeAFrame) {
    build(1);
    auto& goal = scene.createObject("Goal");
    goal.transform().setPosition({1, 0, 0});
    goal.transform().setEulerAngles({0, 10, 0});
    auto& f = scene.createObject("Follower").addComponent<test>();
    f.target = {&goal};
    frames(1);
    // One unit away at 0.1 a frame, the goal is reached after ten frames.
    EXPECT_NEAR(f.transform().position().x, 0.1f, 1e-4f);
    EXPECT_NEAR(f.transform().eulerAngles().y, 0.1f, 1e-3f);
    frames(9);
    EXPECT_NEAR(f.transform().position().x, 1.0f, 1e-4f);
    frames(5);
    EXPECT_NEAR(f.transform().position().x, 1.0f, 1e-4f) << "no overshoot";
    // Fifteen frames have passed: 1.5 degrees of the 10, while the position was finished after
    // ten. The two caps work independently.
    EXPECT_NEAR(f.transform().eulerAngles().y, 1.5f, 1e-2f);
    f.target.clear();
    frames(1); // no target: stays put
    EXPECT_NEAR(f.transform().position().x, 1.0f, 1e-4f);
}

TEST_F(Props, TheTimeScaleIsResetWhenTheSceneStarts) {
    build(1);
    // Starts from stopped time, which also shows that a component still starts while the scale is
    // 0.
    engine.time().timeScale = 0.0;
    scene.createObject("Reset").addComponent<TimeScaleSetter>();
    frames(1);
    EXPECT_EQ(engine.time().timeScale, 1.0);
}

TEST_F(Props, AnyColliderEnteringTheEdgeTriggerSwitchesTheOtherTriggerOn) {
    build(1);
    auto& other = scene.createObject("Ledge").addComponent<physics::BoxCollider>();
    other.setEnabled(false);
    auto& edge = scene.createObject("Edge").addComponent<EdgeClimbTriggerActivate>();
    edge.triggerToActivate = &other;
    auto& crate = scene.createObject("Crate").addComponent<physics::SphereCollider>();
    // Called directly with an untagged sphere, so neither a physics step nor the player's tag is
    // involved.
    edge.onTriggerEnter(crate);
    EXPECT_TRUE(other.isActiveAndEnabled());
}

TEST_F(Props, TheCompatibilitySwitchReachesTheTouchInput) {
    build(1);
    auto& c = scene.createObject("Settings").addComponent<UICompatibility>();
    std::string error;
    // Both values are sent, so a switch stuck at its starting state fails one of them.
    for (bool value : {false, true}) {
        ASSERT_TRUE(engine::call(c, "SetCompatibility", std::vector{engine::json::Value::boolean(value)}, error))
            << error;
        EXPECT_EQ(touch::TouchInput::of(engine).uiCompatibility(), value);
    }
}

TEST_F(Props, OnlyThePlayerInABombSpotShowsTheBombButtonAndLeavingHidesIt) {
    build(1);
    auto& spotHudObj = scene.createObject("SpotHud");
    auto& spotHud = spotHudObj.addComponent<SpotHud>();
    // The spot's calls have to land in this recorder instead of the fixture's usual hud.
    gc->ui = &spotHud;
    auto& spot = scene.createObject("Spot", &level->object()).addComponent<TriggerObjectBehaviour>();
    auto& enemy = scene.createObject("Enemy");
    enemy.setTag("NPC");
    auto& enemyCollider = enemy.addComponent<physics::SphereCollider>();
    auto& playerCollider = gc->fpsPlayer->addComponent<physics::SphereCollider>();
    // An object tagged NPC goes in and out without a single call, so leaving is filtered like
    // entering.
    spot.onTriggerEnter(enemyCollider);
    spot.onTriggerExit(enemyCollider);
    EXPECT_TRUE(spotHud.calls.empty());
    spot.onTriggerEnter(playerCollider);
    spot.onTriggerExit(playerCollider);
    EXPECT_EQ(spotHud.calls, (std::vector<std::string>{"ShowNewBombButton true Spot", "ShowNewBombButton false -"}));
    spot.object().setActive(false); // the plant switches the spot off: the flow has moved on
    // The spot is already inactive, so this exit must not send a second hide call; the count stays
    // at 2.
    spot.onTriggerExit(playerCollider);
    EXPECT_EQ(spotHud.calls.size(), 2u);
}
