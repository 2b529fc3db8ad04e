/*
 * Turns requests and pointer events into camera changes spread over later frames. Shake calls set
 * amounts that a routine wears down frame by frame, a blur request waits for a later lateUpdate,
 * and drag events store positions that update() turns into look input once per frame. The calls
 * mostly just record state, so their effect depends on the component's frame steps running.
 */
#include "ui/camera_effects.h"

#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/look_controller.h"

// ---- Camera shake ----

void ShakeCamera::onEnable() {
    // The first one enabled takes the shared slot, and later ones leave it as it is.
    if (!instance) instance = this;
    if (debugMode) ShakeCameraMine();
}

void ShakeCamera::onDisable() {
    // Hiding the rig stops the routine; the next shake must be free to start it again.
    if (isRunning) transform().setLocalRotation(engine::kIdentity);
    isRunning = false;
}

void ShakeCamera::ShakeCameraMine() {
    startAmount = shakeAmount;
    startDuration = shakeDuration;
    begin();
}

// Adds to whatever is left of the current shake. With 1 of the duration left, a call with 2 makes
// both shakeDuration and startDuration 3, so the strength starts again from full. A running
// routine picks this up on its next pass because it reads the fields each frame.
void ShakeCamera::ShakeCameraMine(float amount, float duration) {
    shakeAmount += amount;
    shakeDuration += duration;
    startAmount = shakeAmount;
    startDuration = shakeDuration;
    begin();
}

void ShakeCamera::begin() {
    // A second routine would wear down the same fields twice per frame, so a running shake is left
    // to carry on.
    if (isRunning || !isActiveAndEnabled()) return;
    startRoutine(shake(), "shake");
}

engine::Routine ShakeCamera::shake() {
    isRunning = true;
    while (shakeDuration > kEndDuration) {
        float dt = engine().time().dt();
        engine::Vec3 offset = engine().random().insideUnitSphere() * shakeAmount;
        // Strength follows the share of duration left: with startDuration 4, startAmount 2 and 1
        // left, the share is 0.25 and the next offset is scaled by 0.5. The test for zero avoids a
        // division by zero.
        shakePercentage = startDuration > 0 ? shakeDuration / startDuration : 0.0f;
        shakeAmount = shakePercentage * startAmount;
        // This takes off a fraction dt of what remains, so shakeDuration isn't a count of seconds:
        // at dt 0.1 it goes 1, 0.9, 0.81. Such steps never reach 0, which is why the loop stops at
        // kEndDuration.
        shakeDuration = engine::lerp(shakeDuration, 0.0f, dt);
        engine::Quat target = engine::euler(offset.x, offset.y, 0.0f);
        if (smooth)
            transform().setLocalRotation(engine::slerp(transform().localRotation(), target, dt * smoothAmount));
        else
            transform().setLocalRotation(target);
        co_await engine::nextFrame();
    }
    // The camera ends at the identity rotation, not at the one it had before the shake.
    transform().setLocalRotation(engine::kIdentity);
    isRunning = false;
}

// ---- Screen-capture blur ----

void CamBlurController::blurScreen() {
    updateTexture = true;
    requestFrame_ = engine().time().frameCount;
}

// Clearing the flag also drops a request that lateUpdate hasn't handled yet, so the quad can't
// reappear afterwards.
void CamBlurController::disableBlur() {
    updateTexture = false;
    if (quadObj) quadObj->setActive(false);
}

void CamBlurController::lateUpdate() {
    // The capture is of a frame rendered after the request, so the frame of the call itself is skipped.
    if (!updateTexture || engine().time().frameCount <= requestFrame_) return;
    captures += 1;
    updateTexture = false;
    if (quadObj) quadObj->setActive(true);
}

// ---- Touch look ----

void UI_Aim::awake() {
    if (!PlayerAim) PlayerAim = engine().findObjectOfType<kit::LookController>();
}

void UI_Aim::beginDrag(const ui::PointerEvent& e) {
    canMouseLook = true;
    myData = e;
    hasEvent = true;
    // Measuring starts where the finger lands; otherwise the first update would see a jump from
    // the end of the previous drag.
    lastPosition_ = e.position;
}

void UI_Aim::drag(const ui::PointerEvent& e) {
    myData = e;
    hasEvent = true;
}

void UI_Aim::endDrag(const ui::PointerEvent& e) {
    canMouseLook = false;
    myData = e;
    // With both positions equal, the next update computes a movement of zero and the look input
    // stops.
    lastPosition_ = e.position;
}

void UI_Aim::update() {
    kit::LookController* look = PlayerAim.get();
    if (!look) return;
    // Written on every frame, even before the first event, so the controller follows canMouseLook
    // from the start.
    look->canLook = canMouseLook;
    if (!hasEvent) return;
    // The movement since the last frame, however many drag events came in between.
    deltaOfPointer = myData.position - lastPosition_;
    // Moving the reference point means a finger held still gives zero on the next frame. A move
    // from x 100 to 130 gives 30, so horizontal is 3 for one frame and then 0.
    lastPosition_ = myData.position;
    look->horizontal = deltaOfPointer.x / 10.0f;
    look->vertical = deltaOfPointer.y / 10.0f;
}

void registerCameraEffects() {
    // ShakeCameraMine is registered twice under one name; the casts are needed to pick the
    // overload, as its plain address would be ambiguous.
    engine::registerType<ShakeCamera>("ShakeCamera")
        .field("debugMode", &ShakeCamera::debugMode)
        .field("shakeAmount", &ShakeCamera::shakeAmount)
        .field("shakeDuration", &ShakeCamera::shakeDuration)
        .field("shakePercentage", &ShakeCamera::shakePercentage)
        .field("startAmount", &ShakeCamera::startAmount)
        .field("startDuration", &ShakeCamera::startDuration)
        .field("isRunning", &ShakeCamera::isRunning)
        .field("smooth", &ShakeCamera::smooth)
        .field("smoothAmount", &ShakeCamera::smoothAmount)
        .op("ShakeCameraMine", static_cast<void (ShakeCamera::*)()>(&ShakeCamera::ShakeCameraMine))
        .op("ShakeCameraMine", static_cast<void (ShakeCamera::*)(float, float)>(&ShakeCamera::ShakeCameraMine))
        .op("shake", &ShakeCamera::shake);
    engine::registerType<CamBlurController>("CamBlurController")
        .field("updateTexture", &CamBlurController::updateTexture)
        .field("quadObj", &CamBlurController::quadObj)
        .op("blurScreen", &CamBlurController::blurScreen)
        .op("disableBlur", &CamBlurController::disableBlur);
    engine::registerType<UI_Aim>("UI_Aim")
        .field("PlayerAim", &UI_Aim::PlayerAim)
        .field("canMouseLook", &UI_Aim::canMouseLook)
        .field("deltaOfPointer", &UI_Aim::deltaOfPointer);
}
