// StatePose: holds its object in a fixed pose (local position, rotation, scale) while an animator is in
// one of the named states, and blends there and back. Figures made of primitives have no skinned clips;
// this is how a crouch or a fall shows on them (and moves the hit boxes under the object with it).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace anim {

class Animator;

class StatePose : public engine::Component {
public:
    struct Pose {
        std::vector<std::string> states; // animator states (layer 0) that hold this pose
        engine::Vec3 position{0.0f};     // local position, added to the rest position
        engine::Vec3 rotation{0.0f};     // local Euler degrees, after the rest rotation
        engine::Vec3 scale{1.0f};        // local scale, times the rest scale
    };

    engine::Ref<Animator> animator; // none = the first animator on this object or a parent
    std::vector<Pose> poses;        // the first pose naming the current state wins
    float speed = 6.0f;             // blend rate: the share of the way covered per second, at most all of it

    void awake() override;
    void lateUpdate() override;

private:
    engine::Vec3 restPosition_{0.0f};
    engine::Quat restRotation_{1, 0, 0, 0};
    engine::Vec3 restScale_{1.0f};
};

namespace detail {
void registerStatePose();
}

} // namespace anim
