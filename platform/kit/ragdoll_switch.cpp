/*
 * Hands a character's hierarchy over between animation and physics: one flag decides both whether
 * the rigid bodies are kinematic and, inversely, whether the animator runs.
 */
#include "platform/kit/ragdoll_switch.h"

#include <vector>

#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/rigidbody.h"

namespace kit {

void RagdollSwitch::start() {
    // Applied even when false, so bodies authored as simulated become kinematic before the
    // animator drives them.
    setRagdoll(ragdoll);
}

void RagdollSwitch::setRagdoll(bool on) {
    state_ = on;
    ragdoll = on;
    // Switching happens at deaths and test presses, not per frame: a fresh list each time is fine.
    std::vector<physics::Rigidbody*> bodies;
    object().getComponentsInChildren<physics::Rigidbody>(bodies, true);
    for (physics::Rigidbody* rb : bodies) {
        rb->isKinematic = !on;
        // A body can sleep through the change of mode and would then hang in its last pose instead
        // of falling.
        if (on) rb->wakeUp();
    }
    anim::Animator* a = animator ? animator.get() : object().getComponentInChildren<anim::Animator>(true);
    if (a) a->setEnabled(!on);
}

namespace detail {
void registerRagdollSwitch() {
    engine::registerType<RagdollSwitch>("RagdollSwitch")
        .field("animator", &RagdollSwitch::animator)
        .field("ragdoll", &RagdollSwitch::ragdoll)
        .op("SetRagdoll", &RagdollSwitch::SetRagdoll)
        .op("EnableRagdoll", &RagdollSwitch::EnableRagdoll)
        .op("DisableRagdoll", &RagdollSwitch::DisableRagdoll);
}
} // namespace detail

} // namespace kit
