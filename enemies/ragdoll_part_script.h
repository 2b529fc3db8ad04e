// RagdollPartScript: one part of the ragdoll test rig. Scores collisions with things outside its own
// character into its StairDismount.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

class StairDismount;

class RagdollPartScript : public engine::Component {
public:
    engine::Ref<StairDismount> mainScript; // where the score goes

    void onCollisionEnter(const physics::Collision& collision) override;

    // The score of a hit at this relative speed: 100 per unit of speed rounded half to even, and only
    // above 4.
    static int scoreFor(float relativeSpeed);
};

void registerRagdollPartScript();
