// EnemyBase: set-up, noticing the player, the shot, bullet and grenade damage and death. The flash-bang
// is in enemy_base_flash.cpp, the level waking its scripted enemies in enemy_wake.cpp.
#include "enemies/enemy_base.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "core/level_controller.h"
#include "enemies/enemy_behaviour.h"
#include "enemies/enemy_hider.h"
#include "enemies/enemy_runner.h"
#include "enemies/enemy_stationary.h"
#include "enemies/enemy_strafer.h"
#include "enemies/scripted_enemy_parts.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/player_body.h"
#include "platform/kit/positional_sound.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

// ---------------------------------------------------------------- shared by both scripted variants

namespace scripted {

// Turns by a share of the remaining angle, dt * 10, so a frame of 0.016 s covers 16 percent of it
// and the turn slows as it closes in. Without inThreeD the height difference is dropped, so the
// enemy stays upright.
void turnToward(engine::Transform& self, engine::Vec3 at, bool inThreeD, float dt) {
    engine::Vec3 d = at - self.position();
    if (!inThreeD) d.y = 0.0f;
    // A target on the same spot gives no direction to look along. The limit is on the squared
    // length, so it means a distance of 0.00001.
    if (glm::dot(d, d) < 1e-10f) return;
    self.setRotation(engine::slerp(self.rotation(), engine::lookRotation(d), dt * 10.0f));
}

// Numbers outside 0..31 have no bit in the mask and are skipped. A list holding nothing else gives
// 0, not the default mask.
uint32_t shotMask(const std::vector<int32_t>& layers) {
    if (layers.empty()) return physics::kDefaultMask;
    uint32_t mask = 0;
    for (int32_t l : layers)
        if (l >= 0 && l < 32) mask |= physics::layerBit(l);
    return mask;
}

// The ray follows the shooter's forward axis, not the line to its target, so an enemy that is
// still turning can miss. Null stands for a miss and for a hit without a scene object alike.
engine::SceneObject* castShot(engine::Component& shooter, engine::Vec3 origin, uint32_t mask) {
    physics::RaycastHit hit;
    const engine::Vec3 dir = shooter.transform().forward();
    if (!physics::raycast(shooter.engine(), origin, dir, EnemyBase::kShotRange, mask, hit)) return nullptr;
    return hit.object();
}

// The search goes up from the struck object, so a hit on a child collider still finds the player's
// body.
void hurtPlayer(engine::SceneObject& struck, int amount, engine::SceneObject* attacker) {
    kit::PlayerBody* body = struck.getComponentInParent<kit::PlayerBody>();
    if (body) body->applyDamage(static_cast<float>(amount), attacker, false);
}

void showMuzzleFlash(const engine::Ref<engine::SceneObject>& bulletPoint) {
    if (!bulletPoint || bulletPoint->children().empty()) return;
    bulletPoint->children().front()->setActive(true);
}

void setColliders(const std::vector<engine::Ref<physics::BoxCollider>>& colliders, bool on) {
    for (const auto& c : colliders)
        if (c) c->setEnabled(on);
}

void becomeRagdoll(engine::SceneObject& root, anim::Animator* animator,
                   const engine::Ref<engine::SceneObject>& hitObject, engine::Vec3 direction) {
    // The animator goes first, as it would keep posing the parts that the bodies are now to move.
    if (animator) animator->setEnabled(false);
    // A death happens once per enemy: a fresh list is fine here.
    std::vector<physics::Rigidbody*> bodies;
    root.getComponentsInChildren<physics::Rigidbody>(bodies, true);
    // Kinematic bodies ignore forces, so all of them are released before the push below.
    for (physics::Rigidbody* rb : bodies) {
        rb->isKinematic = false;
        rb->wakeUp();
    }
    // Without a known hit part the body still collapses, only without the push.
    if (!hitObject) return;
    if (auto* rb = hitObject->getComponentInParent<physics::Rigidbody>())
        rb->addForce(direction * EnemyBase::kRagdollPush, physics::ForceMode::Impulse);
}

// Whole units count: 6.9 gives 16 - 6 = 10 s, 9.5 gives 16 - 9 = 7 s and 13.9 gives 3 s. From 14
// on it is 2 s, and on level 5 it is 10 s at every distance.
float flashSeconds(float distance, int levelNumber) {
    if (levelNumber == 5) return 10.0f;
    if (distance < 6.0f) return 10.0f;
    // NaN and far away both end at the shortest blinding.
    if (!(distance < 14.0f)) return 2.0f;
    return std::clamp(16.0f - std::trunc(distance), 2.0f, 10.0f);
}

int grenadeValue(float distance) {
    // A grenade at the enemy's own spot (or a broken distance) counts as one a hundredth of a unit away.
    if (!(distance >= 0.01f)) distance = 0.01f;
    // The limit above also bounds this cast: at 0.01 the product is about 120000, which fits an
    // int, while a distance near 0 could overflow it.
    return 120 - static_cast<int>((10.0f / distance) * 120.0f);
}

} // namespace scripted

// ---------------------------------------------------------------- set-up and noticing

void EnemyBase::onEnable() {
    animator = object().getComponent<anim::Animator>();
    // The random value varies the idle animation's start, so enemies enabled together do not move
    // in step.
    if (animator) animator->play("IdleUnAware", 0, engine().random().value());
    if (hasRagdoll) disableColliders();
    // Without a LevelController on the parent, deaths are not reported to a level.
    if (object().parent()) levelController = object().parent()->getComponent<LevelController>();
}

// Looked up anew on each call. A set flag whose component is missing gives null and the later
// flags are not tried, so callers test the result.
EnemyBehaviour* EnemyBase::behaviour() const {
    if (isStationary) return object().getComponent<EnemyStationary>();
    if (isStraffer) return object().getComponent<EnemyStrafer>();
    if (isRunner) return object().getComponent<EnemyRunner>();
    if (isHider) return object().getComponent<EnemyHider>();
    return nullptr;
}

void EnemyBase::setAim(bool on) {
    if (animator) animator->setBool("aimPlayer", on);
}

void EnemyBase::sawPlayerInRange(engine::Ref<engine::SceneObject> player) {
    // The sighting is dropped, not kept for later; removeFlash sets the target itself when the
    // blinding ends.
    if (isFlashed) return;
    // Set before the behaviour starts, because its turning and its shots both read target from
    // here.
    target = player;
    setAim(true);
    if (EnemyBehaviour* b = behaviour()) b->activateEnemy();
}

// ---------------------------------------------------------------- the shot

void EnemyBase::fireAtPlayer() {
    // The behaviour's Fire timer repeats whether or not a shot is possible, so having no target is
    // a normal case here.
    if (!target || isDead) return;
    // When the chosen point is not set the shot starts at the enemy's own position; the other
    // point is not tried.
    const engine::SceneObject* from = isAboveGround ? centerPoint.get() : bulletPoint.get();
    const engine::Vec3 origin = from ? from->transform().position() : transform().position();
    // The ray gives one object, so cover on a masked layer in front of the player takes the shot
    // and fails the tag test.
    engine::SceneObject* struck = scripted::castShot(*this, origin, scripted::shotMask(enemyShootLayerMask));
    // A miss shows and plays nothing.
    if (!struck || !struck->compareTag("Player")) return;
    scripted::hurtPlayer(*struck, fireStrength, &object());
    if (fireSound) kit::playSoundAt(engine(), fireSound, target->transform().position());
    scripted::showMuzzleFlash(bulletPoint);
    if (animator) animator->setTrigger("Fire");
}

// ---------------------------------------------------------------- bullet damage and death

void EnemyBase::takeHit(int hitStrength, engine::Ref<engine::SceneObject> hitObject, engine::Vec3 direction) {
    // A second lethal hit would otherwise run dieEnemy again and report the same kill twice.
    if (isDead) return;
    HP -= hitStrength;
    if (HP <= 0) dieEnemy(hitObject, direction);
}

// Does not test isDead itself, so a caller must make sure the enemy is still alive, as takeHit
// does.
void EnemyBase::dieEnemy(engine::Ref<engine::SceneObject> hitObject, engine::Vec3 direction) {
    if (EnemyBehaviour* b = behaviour()) b->deadAction();
    isDead = true;
    // Also drops a pending removeFlash, which would raise the aim and have the behaviour fire
    // again after death.
    cancelScheduled();
    stopAllRoutines();
    if (!hasRagdoll) {
        if (animator) animator->setTrigger("dieByBullet");
    } else {
        scripted::becomeRagdoll(object(), animator.get(), hitObject, direction);
    }
    // Comes after isDead is set, so whatever the level does in response already sees a dead enemy.
    if (levelController) levelController->EnemyKilled(&object());
    disableColliders();
}

void EnemyBase::disableColliders() {
    scripted::setColliders(colliders, false);
}

// ---------------------------------------------------------------- grenade

void EnemyBase::hitByGrenade(float damage, engine::Vec3 grenadePosition) {
    const int value = scripted::grenadeValue(glm::distance(transform().position(), grenadePosition));
    engine().log().info(std::to_string(value));
    // Close range gives a negative value, and subtracting that would heal. At 5 units it is 120 -
    // 240 = -120, so 120 damage, enough to kill at the default HP of 100.
    decreadeHPByGrenade(std::abs(value));
}

void EnemyBase::decreadeHPByGrenade(int damage) {
    if (isDead) return;
    HP -= damage;
    if (HP > 0) return;
    // The behaviour, timers and routines stop as in dieEnemy, but hasRagdoll is not consulted: a
    // grenade death is always animated.
    if (EnemyBehaviour* b = behaviour()) b->deadAction();
    isDead = true;
    // Damage beyond the remaining health is cut off here, whereas a bullet death can leave HP
    // below zero.
    HP = 0;
    cancelScheduled();
    stopAllRoutines();
    if (animator) animator->applyRootMotion = true;
    disableColliders();
    if (animator)
        animator->setTrigger(engine().random().range(0, 2) == 0 ? "dieByGrenade1" : "dieByGrenade2");
    if (levelController) levelController->EnemyKilled(&object());
    // fireAtPlayer and the behaviour's turning both test target, so clearing it stops them too.
    target.reset();
}

// ---------------------------------------------------------------- registration

void registerEnemyBase() {
    using E = EnemyBase;
    // Pointers to virtual methods still dispatch, so the ops takeHit, hitByGrenade and hitByFlash
    // reach a derived class's override.
    engine::registerType<E>("EnemyBase")
        .field("hasRagdoll", &E::hasRagdoll)
        .field("colliders", &E::colliders)
        .field("isAboveGround", &E::isAboveGround)
        .field("isStationary", &E::isStationary)
        .field("isStraffer", &E::isStraffer)
        .field("isRunner", &E::isRunner)
        .field("isHider", &E::isHider)
        .field("fireSpeed", &E::fireSpeed)
        .field("fireStrength", &E::fireStrength)
        .field("enemyShootLayerMask", &E::enemyShootLayerMask)
        .field("bulletPoint", &E::bulletPoint)
        .field("fireSound", &E::fireSound)
        .field("HP", &E::HP)
        .field("animator", &E::animator)
        .field("target", &E::target)
        .field("levelController", &E::levelController)
        .field("isDead", &E::isDead)
        .field("isFlashed", &E::isFlashed)
        .field("centerPoint", &E::centerPoint)
        .field("flashDuration", &E::flashDuration)
        .op("sawPlayerInRange", &E::sawPlayerInRange)
        .op("fireAtPlayer", &E::fireAtPlayer)
        .op("takeHit", &E::takeHit)
        .op("dieEnemy", &E::dieEnemy)
        .op("hitByGrenade", &E::hitByGrenade)
        .op("decreadeHPByGrenade", &E::decreadeHPByGrenade)
        .op("hitByFlash", &E::hitByFlash)
        .op("flashEnemy", &E::flashEnemy)
        .op("removeFlash", &E::removeFlash)
        .op("giveRandomRotation", &E::giveRandomRotation)
        .op("disableColliders", &E::disableColliders);
}
