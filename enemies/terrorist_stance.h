// TerroristStance: shows a terrorist's crouch and its leaning out of cover on its primitive figure. Each
// frame after the animators it eases the `pose` object (the upper body with the head and body zones and
// the gun) down while "isCrouch" is on and tilts it sideways while "isCoverLeft" or "isCoverRight" is on,
// so a crouched terrorist behind cover is hidden and hard to hit, as its animation would make it.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
namespace anim {
class Animator;
}

class TerroristStance : public engine::Component {
public:
    engine::Ref<engine::SceneObject> pose; // what crouches and leans; its authored place is standing
    float crouchDrop = 0.55f;              // metres the pose goes down when crouched
    float leanAngle = 20.0f;               // degrees of tilt when leaning out of cover
    float speed = 4.0f;                    // share of the way per second (eased)

    void awake() override;
    void lateUpdate() override;

private:
    engine::Ref<anim::Animator> animator_;
    engine::Vec3 standing_{0.0f}; // the pose's authored local position
    float drop_ = 0.0f;           // current drop
    float lean_ = 0.0f;           // current tilt, degrees (positive = to the right)
};

void registerTerroristStance();
