/*
 * Each late update picks a target from the animator's layer 0 state, or the rest transform when no
 * pose matches, and moves the local transform part of the way there. Targets are built from the
 * rest values taken in awake, not from the current transform, so offsets do not pile up frame by
 * frame. The blend starts from wherever the object is, so a state change halfway needs no special
 * handling.
 */
#include "platform/animation/state_pose.h"

#include <algorithm>

#include <glm/common.hpp>

#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"

namespace anim {

void StatePose::awake() {
    restPosition_ = transform().localPosition();
    restRotation_ = transform().localRotation();
    restScale_ = transform().localScale();
    if (!animator) animator = object().getComponentInParent<Animator>();
}

void StatePose::lateUpdate() {
    engine::Vec3 position = restPosition_, scale = restScale_;
    engine::Quat rotation = restRotation_;
    if (animator) {
        const std::string_view state = animator->currentStateName(0);
        for (const Pose& p : poses) {
            if (std::find(p.states.begin(), p.states.end(), state) == p.states.end()) continue;
            position = restPosition_ + p.position;
            rotation = restRotation_ * engine::euler(p.rotation.x, p.rotation.y, p.rotation.z);
            scale = restScale_ * p.scale;
            break;
        }
    }
    // The share applies to the distance still left: speed 6 at 0.02 s covers 0.12 of it. A 0.25 s
    // frame would give 1.5, and the clamp stops it overshooting.
    const float t = std::clamp(speed * engine().time().dt(), 0.0f, 1.0f);
    engine::Transform& tr = transform();
    tr.setLocalPosition(glm::mix(tr.localPosition(), position, t));
    tr.setLocalRotation(engine::slerp(tr.localRotation(), rotation, t));
    tr.setLocalScale(glm::mix(tr.localScale(), scale, t));
}

namespace detail {
void registerStatePose() {
    engine::registerRecord<StatePose::Pose>("StatePose.Pose")
        .field("states", &StatePose::Pose::states)
        .field("position", &StatePose::Pose::position)
        .field("rotation", &StatePose::Pose::rotation)
        .field("scale", &StatePose::Pose::scale);
    engine::registerType<StatePose>("StatePose")
        .field("animator", &StatePose::animator)
        .field("poses", &StatePose::poses)
        .field("speed", &StatePose::speed);
}
} // namespace detail

} // namespace anim
