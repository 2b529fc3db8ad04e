/*
 * Keeps yaw and pitch as its own angles, adds each frame's look input to them and writes them out
 * as local rotations. Yaw goes to the body and pitch to a separate target, so neither rotation
 * disturbs the other.
 */
#include "platform/kit/look_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/hooks.h"
#include "platform/kit/input_state.h"

namespace kit {

void LookController::start() {
    // Takes over the facing the body was placed with; otherwise the first look input would snap it
    // round to yaw 0.
    engine::SceneObject& body = yawTarget ? *yawTarget : object();
    yaw_ = body.transform().localEulerAngles().y;
}

void LookController::update() {
    if (!canLook || engine().time().deltaTime <= 0) return;
    float dx = horizontal;
    float dy = vertical;
    if (input) {
        dx += input->lookX;
        dy += input->lookY;
    }
    // Without input the rotations are not rewritten.
    if (dx == 0 && dy == 0) return;
    yaw_ += dx * sensitivity;
    // Wraps into one turn: -10 gives floor -1 and becomes 350, while 725 gives floor 2 and becomes
    // 5.
    if (yaw_ >= 360 || yaw_ < 0) yaw_ -= 360.0f * std::floor(yaw_ / 360.0f);
    // Upward input lowers the pitch: from -75, an input of 10 at sensitivity 1.75 gives -92.5,
    // held at -80.
    pitch_ = std::clamp(pitch_ - dy * sensitivity, minPitch, maxPitch);
    engine::SceneObject& body = yawTarget ? *yawTarget : object();
    body.transform().setLocalRotation(engine::euler(0, yaw_, 0));
    if (pitchTarget) pitchTarget->transform().setLocalRotation(engine::euler(pitch_, 0, 0));
}

void LookController::resetView() {
    // The stored angles must be cleared too, or the next input would turn the view back to the old
    // direction.
    yaw_ = 0;
    pitch_ = 0;
    engine::SceneObject& body = yawTarget ? *yawTarget : object();
    body.transform().setLocalRotation(engine::Quat(1, 0, 0, 0));
    if (pitchTarget) pitchTarget->transform().setLocalRotation(engine::Quat(1, 0, 0, 0));
}

void LookController::ReadSensitivity() {
    sensitivity = hooks(engine()).lookSensitivity(*this);
}

namespace detail {
void registerLookController() {
    engine::registerType<LookController>("LookController")
        .field("sensitivity", &LookController::sensitivity)
        .field("horizontal", &LookController::horizontal)
        .field("vertical", &LookController::vertical)
        .field("canLook", &LookController::canLook)
        .field("input", &LookController::input)
        .field("yawTarget", &LookController::yawTarget)
        .field("pitchTarget", &LookController::pitchTarget)
        .field("minPitch", &LookController::minPitch)
        .field("maxPitch", &LookController::maxPitch)
        .op("ReadSensitivity", &LookController::ReadSensitivity)
        .op("SetLook", &LookController::SetLook)
        .op("ResetView", &LookController::resetView);
}
} // namespace detail

} // namespace kit
