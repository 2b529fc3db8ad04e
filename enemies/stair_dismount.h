// StairDismount: a ragdoll test rig. A tap on one of the character's parts throws it into ragdoll and
// shoves that part; Space puts it back to animation. Its parts (RagdollPartScript) score collisions
// with anything outside the character.
#pragma once

#include <cstdint>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace physics {
class Rigidbody;
}

class StairDismount : public engine::Component {
public:
    float impactEndTime = 0.0f;                   // running time the shove ends
    engine::Ref<physics::Rigidbody> impactTarget; // the part that was tapped
    engine::Vec3 impact{0.0f};                    // velocity change per frame while shoving
    int32_t score = 0;                            // collision score of every part
    engine::TemplateRef scoreTextTemplate;        // not used

    void start() override;
    void update() override;
};

void registerStairDismount();
