/*
 * Turns stick and touch state into fields of the kit's input state in each update, while the
 * button handlers write the same fields between updates. With a walker set, update rewrites moveX,
 * moveY and sprintHold from the stick, so a button's values last only until then. Look is written
 * when the chosen touch moves or ends and is zeroed on disable; otherwise this class leaves it as
 * it was.
 */
#include "core/moble_input_controller.h"

#include <algorithm>
#include <cmath>

#include "core/game_prefs.h"
#include "core/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/kit/input_state.h"
#include "platform/touch/joystick.h"
#include "platform/touch/touch_input.h"

namespace {
constexpr float kLookScale = 0.08f;   // look per pixel of corrected drag
constexpr float kLookDeadZone = 0.1f; // drags this small are jitter
constexpr float kRunAxis = 0.75f;     // stick deflection that runs
constexpr float kRunReleaseRate = 5.0f;

// The dead zone is symmetric, and a NaN drag fails both comparisons and gives 0. At sensitivity
// 0.5 a drag of 10 gives 0.5 * (10 * 0.08) = 0.4.
float lookFrom(float delta, float sensitivity) {
    return delta < -kLookDeadZone || delta > kLookDeadZone ? sensitivity * (delta * kLookScale) : 0.0f;
}
} // namespace

void MobleInputController::start() {
    updateSensitivity();
}

// The store is read only here, so a sensitivity saved later has no effect until the next call.
void MobleInputController::updateSensitivity() {
    float stored = storeOf(engine()).getFloat(keys::Sensitivity, 0.5f);
    if (!std::isfinite(stored)) stored = 0.5f; // a damaged value must not turn the view into NaN
    // The finite test must come first, because NaN passes through clamp unchanged. A stored 0
    // becomes 0.2, so the view can still be turned.
    sensitivity = std::clamp(stored, 0.2f, 1.0f);
}

void MobleInputController::update() {
    if (!input) return;
    kit::InputState& in = *input;
    if (walker) {
        const float y = walker->axisY();
        in.sprintHold = y > kRunAxis || y < -kRunAxis; // far forward or far back runs
        in.moveX = walker->axisX();
        in.moveY = y;
    }

    // An empty list has to return before front() is taken below.
    const auto& touches = touch::TouchInput::of(engine()).touches();
    if (touches.empty()) return;
    const touch::TouchInput& ti = touch::TouchInput::of(engine());
    // The last finger that is not on a control looks; the first one when all are on controls.
    const touch::Touch* chosen = &touches.front();
    // There is no break, so later entries win: with A on a button and B and C on the view, C is
    // chosen.
    for (const touch::Touch& t : touches)
        if (!ti.isPointerOverUI(t.fingerId)) chosen = &t;

    switch (chosen->phase) {
    case touch::Phase::Moved: {
        // Still needed after the loop, because the fallback finger is on a control. Only its drags
        // are dropped; its end still zeroes the look.
        if (ti.isPointerOverUI(chosen->fingerId)) return;
        const engine::Vec2 d = fixedTouchDelta(*chosen);
        in.lookX = lookFrom(d.x, sensitivity);
        in.lookY = lookFrom(d.y, sensitivity);
        break;
    }
    case touch::Phase::Ended:
    case touch::Phase::Canceled: // a cancelled finger must not leave the view turning
        in.lookX = 0;
        in.lookY = 0;
        break;
    default:
        break;
    }
}

engine::Vec2 MobleInputController::fixedTouchDelta(const touch::Touch& t) const {
    // 8 pixels covered in 0.008 s and seen in a 0.016 s frame give r = 2, so they count as 16
    // pixels.
    float r = engine().time().dt() / t.deltaTime;
    // A deltaTime of 0 gives infinity, or NaN when the frame's dt is 0 too; the raw movement is
    // used then.
    if (!std::isfinite(r)) r = 1.0f;
    return t.deltaPosition * r;
}

// A drag in progress would otherwise leave its look values behind once updates stop. Movement,
// sprint and button states are not touched.
void MobleInputController::onDisable() {
    if (!input) return;
    input->lookX = 0;
    input->lookY = 0;
}

void MobleInputController::walkBtnPreseed() {
    if (input) input->moveY = 1.0f;
}
void MobleInputController::walkBtnUnPressed() {
    if (input) input->moveY = 0.0f;
}

void MobleInputController::runBtnPressed(bool isRunning) {
    if (!input) return;
    input->sprintHold = isRunning;
    // Full forward whatever isRunning says; only the sprint follows the argument.
    input->moveY = 1.0f;
    isRunPress = isRunning;
    engine().log().info(std::string("Run : ") + (isRunning ? "True" : "False"));
}

// Sprint ends at once, while moveY fades out in runRelease. A fade already running is stopped
// first, or two quick releases would both lower moveY and double the rate.
void MobleInputController::runBtnUnPressed() {
    if (!input) return;
    input->sprintHold = false;
    stopRoutine("runRelease");
    startRoutine(runRelease(), "runRelease");
}

// At 5 per second a full 1.0 fades in about 0.2 s. The exact comparison with 0 relies on
// moveTowards stopping at its target. input is tested again after each wait, since it may have
// gone in the meantime.
engine::Routine MobleInputController::runRelease() {
    while (input && input->moveY != 0.0f) {
        input->moveY = engine::moveTowards(input->moveY, 0.0f, engine().time().dt() * kRunReleaseRate);
        co_await engine::nextFrame();
    }
}

void MobleInputController::zoomBtnOnClick() {
    if (input) input->zoomHold = !input->zoomHold;
}
void MobleInputController::selectGrenade() {
    if (input) input->grenadeHold = true;
}
void MobleInputController::deselectGrenade() {
    if (input) input->grenadeHold = false;
}

// The press stays set for 0.1 s until the scheduled disableSelectGrenade drops it. The name is
// passed as text, so a rename has to change it here as well.
void MobleInputController::selectNextGrenade() {
    if (!input) return;
    input->selectGrenadePress = true;
    schedule("disableSelectGrenade", 0.1);
}

void MobleInputController::disableSelectGrenade() {
    if (input) input->selectGrenadePress = false;
}

void registerMobleInputController() {
    engine::registerType<MobleInputController>("MobleInputController")
        .field("input", &MobleInputController::input)
        .field("walker", &MobleInputController::walker)
        .field("moveValue", &MobleInputController::moveValue)
        .field("sensitivity", &MobleInputController::sensitivity)
        .field("isRunPress", &MobleInputController::isRunPress)
        .op("updateSensitivity", &MobleInputController::updateSensitivity)
        .op("walkBtnPreseed", &MobleInputController::walkBtnPreseed)
        .op("walkBtnUnPressed", &MobleInputController::walkBtnUnPressed)
        .op("runBtnPressed", &MobleInputController::runBtnPressed)
        .op("runBtnUnPressed", &MobleInputController::runBtnUnPressed)
        .op("zoomBtnOnClick", &MobleInputController::zoomBtnOnClick)
        .op("selectGrenade", &MobleInputController::selectGrenade)
        .op("deselectGrenade", &MobleInputController::deselectGrenade)
        .op("selectNextGrenade", &MobleInputController::selectNextGrenade)
        .op("disableSelectGrenade", &MobleInputController::disableSelectGrenade);
}
