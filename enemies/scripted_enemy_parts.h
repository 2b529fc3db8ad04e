// Pieces both scripted enemy variants (EnemyBase with its behaviours, and the older EnemyController)
// share: turning toward the target, the shot ray, the muzzle flash, hit boxes and the ragdoll death.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {
class Component;
class SceneObject;
class Transform;
} // namespace engine
namespace anim {
class Animator;
}
namespace physics {
class BoxCollider;
}

namespace scripted {

// Turns part of the way (frame time × 10) toward `at`; level unless inThreeD.
void turnToward(engine::Transform& self, engine::Vec3 at, bool inThreeD, float dt);
// The ray mask of a list of layers; an empty list hits every layer but 2.
uint32_t shotMask(const std::vector<int32_t>& layers);
// The object a shot from origin along the shooter's forward hits within range, or nullptr.
engine::SceneObject* castShot(engine::Component& shooter, engine::Vec3 origin, uint32_t mask);
// The player's damage entry, when the struck object (or a parent) is the kit's player.
void hurtPlayer(engine::SceneObject& struck, int amount, engine::SceneObject* attacker = nullptr);
// Shows the first child of the muzzle; its EnemyGunMuzzelController hides it again.
void showMuzzleFlash(const engine::Ref<engine::SceneObject>& bulletPoint);
void setColliders(const std::vector<engine::Ref<physics::BoxCollider>>& colliders, bool on);
// Animator off, every rigid body under root simulated, the hit part pushed along the shot.
void becomeRagdoll(engine::SceneObject& root, anim::Animator* animator,
                   const engine::Ref<engine::SceneObject>& hitObject, engine::Vec3 direction);
// Seconds a flash-bang at this distance blinds; on level 5 always 10.
float flashSeconds(float distance, int levelNumber);
// 120 − trunc(10 ÷ d × 120), with d at least 0.01.
int grenadeValue(float distance);

} // namespace scripted
