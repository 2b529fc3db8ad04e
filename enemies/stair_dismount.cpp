/*
 * Turns a click or touch on a rigid body into a short shove of that body. At start it puts a
 * RagdollPartScript on every object with a rigid body and points it back to this component. Each
 * update casts a ray from the main camera through the pointer; a hit switches to ragdoll and
 * stores target, velocity and end time, and the last step of update applies them until that time.
 * Space ends the ragdoll state.
 */
#include "enemies/stair_dismount.h"

#include <vector>

#include "enemies/ragdoll_part_script.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/input/raw_input.h"
#include "platform/kit/ragdoll_switch.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/touch/touch_input.h"

namespace {

constexpr float kImpactSpeed = 2.0f;
// At 60 frames per second this is about 15 frames, each adding kImpactSpeed, so roughly 30 units
// per second in total.
constexpr double kImpactSeconds = 0.25;

// The primary pointer went down this frame: mouse button 0 or the first touch.
bool pointerDown(engine::Engine& e, engine::Vec2& at) {
    input::RawInput& raw = input::RawInput::of(e);
    if (raw.getMouseButtonDown(0)) {
        at = raw.mousePosition();
        return true;
    }
    // Touch is looked at only when the mouse button did not go down, so one press gives one
    // position.
    const auto& touches = touch::TouchInput::of(e).touches();
    if (!touches.empty() && touches.front().phase == touch::Phase::Began) {
        at = touches.front().position;
        return true;
    }
    return false;
}

} // namespace

void StairDismount::start() {
    std::vector<physics::Rigidbody*> parts;
    object().getComponentsInChildren<physics::Rigidbody>(parts);
    for (physics::Rigidbody* rb : parts) {
        auto& script = rb->object().addComponent<RagdollPartScript>();
        script.mainScript = this;
    }
}

void StairDismount::update() {
    engine::Engine& e = engine();
    engine::Vec2 at;
    if (pointerDown(e, at))
        if (render::Camera* cam = render::Camera::main(e)) {
            const render::Ray ray = cam->screenPointToRay(engine::Vec3(at, 0.0f));
            physics::RaycastHit hit;
            // The ray ends at the camera's far plane, so nothing beyond the visible range can be
            // picked.
            if (physics::raycast(e, ray.origin, ray.direction, cam->farClip, physics::kDefaultMask, hit) &&
                hit.rigidbody) {
                if (auto* rag = object().getComponent<kit::RagdollSwitch>()) rag->setRagdoll(true);
                impactTarget = hit.rigidbody;
                impact = ray.direction * kImpactSpeed;
                impactEndTime = static_cast<float>(e.time().time + kImpactSeconds);
            }
        }
    if (input::RawInput::of(e).getKeyDown(input::Key::Space))
        if (auto* rag = object().getComponent<kit::RagdollSwitch>()) rag->setRagdoll(false);
    // Runs in the frame of the tap too, as the end time was set just above.
    if (e.time().time < impactEndTime && impactTarget)
        impactTarget->addForce(impact, physics::ForceMode::VelocityChange);
}

void registerStairDismount() {
    engine::registerType<StairDismount>("StairDismount")
        .field("impactEndTime", &StairDismount::impactEndTime)
        .field("impactTarget", &StairDismount::impactTarget)
        .field("impact", &StairDismount::impact)
        .field("score", &StairDismount::score)
        .field("scoreTextTemplate", &StairDismount::scoreTextTemplate);
}
