// RagdollSwitch: puts a character between its animation (every rigid body of the hierarchy kinematic,
// the animator running) and a ragdoll (bodies simulated, the animator stopped).
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace anim {
class Animator;
}

namespace kit {

class RagdollSwitch : public engine::Component {
public:
    engine::Ref<anim::Animator> animator; // stopped while a ragdoll; none = the first in the hierarchy
    bool ragdoll = false;                 // the state at start

    void start() override;

    void setRagdoll(bool on); // every rigid body in the hierarchy, inactive ones too
    bool isRagdoll() const { return state_; }

    // By-name forms.
    void SetRagdoll(bool on) { setRagdoll(on); }
    void EnableRagdoll() { setRagdoll(true); }
    void DisableRagdoll() { setRagdoll(false); }

private:
    bool state_ = false;
};

} // namespace kit
