/*
 * Turns the animator's crouch and lean flags into a position and a roll of one object. awake
 * stores the standing position, and lateUpdate eases drop and tilt towards their targets from
 * there.
 */
#include "enemies/terrorist_stance.h"

#include <algorithm>

#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"

void TerroristStance::awake() {
    animator_ = object().getComponentInChildren<anim::Animator>();
    if (pose) standing_ = pose->transform().localPosition();
}

void TerroristStance::lateUpdate() {
    if (!pose || !animator_) return;
    const float wantDrop = animator_->getBool("isCrouch") ? crouchDrop : 0.0f;
    // Right wins if both lean flags are on.
    const float wantLean = animator_->getBool("isCoverRight")  ? leanAngle
                           : animator_->getBool("isCoverLeft") ? -leanAngle
                                                               : 0.0f;
    // A frame of 0.02 s at speed 4 moves 8 percent of the remaining way; the clamp keeps a long
    // frame from overshooting.
    const float k = std::clamp(engine().time().dt() * speed, 0.0f, 1.0f);
    drop_ = engine::lerp(drop_, wantDrop, k);
    lean_ = engine::lerp(lean_, wantLean, k);
    pose->transform().setLocalPosition(standing_ - engine::Vec3(0.0f, drop_, 0.0f));
    // Tilting about the forward axis: a negative roll leans to the right in this frame.
    pose->transform().setLocalRotation(engine::euler(0.0f, 0.0f, -lean_));
}

void registerTerroristStance() {
    engine::registerType<TerroristStance>("TerroristStance")
        .field("pose", &TerroristStance::pose)
        .field("crouchDrop", &TerroristStance::crouchDrop)
        .field("leanAngle", &TerroristStance::leanAngle)
        .field("speed", &TerroristStance::speed);
}
