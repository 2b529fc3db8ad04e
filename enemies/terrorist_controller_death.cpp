// TerroristController, part four: the damage entry, the alert chain a first hit sets off, the kill and
// head-shot reports, the death sequence and the dead body that takes the terrorist's last pose.
#include <vector>

#include <glm/geometric.hpp>

#include "core/game_controller.h"
#include "core/level_controller.h"
#include "enemies/enemy_locator.h"
#include "enemies/terrorist_controller.h"
#include "enemies/terrorist_material.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/pool.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/engine/transform.h"
#include "platform/indicators/indicators.h"
#include "platform/kit/body_remover.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"

namespace {

// Radius and reach of the sphere cast that looks for the body part lying along the attack
// direction.
constexpr float kPushRadius = 0.2f;
constexpr float kPushRange = 750.0f;
constexpr float kAimedPush = 50.0f;
constexpr float kBelowAttacker = 2.5f; // the radial push comes from under the attacker: the body lifts

} // namespace

// Hit feedback and the alert run on each call, the death part once. The alert comes before the
// health check, so even a first hit that kills still warns the others.
void TerroristController::damageHit(float damage, engine::Vec3 attackDir, engine::Vec3 attackerPos,
                                    engine::Ref<engine::SceneObject> attacker, bool isPlayer, bool isExplosion,
                                    bool isHeadShot) {
    trigger("HitTrg");
    playRandom(HitSound);
    Health -= damage;
    // The bar takes a fraction: 30 left of 120 shows 0.25. A total of zero would divide by zero,
    // so it shows an empty bar.
    if (HealthLocator) HealthLocator->updateBarValue(totalhealth != 0.0f ? Health / totalhealth : 0.0f);

    if (canAlertOther) {
        // Only a hit on a terrorist still calm searches the scene; afterwards hits do not.
        others_.clear();
        engine().findObjectsOfType(others_);
        for (TerroristController* t : others_)
            t->getAlert();
    }
    // Health of exactly 0 counts as death. Later hits on a dead terrorist stop here, so the kill
    // is reported once and one body is made.
    if (Health > 0.0f || dead) return;

    Health = 0.0f;
    if (HealthLocator) HealthLocator->DestroyHealthBar();
    // Kept in members because RagdollInstantiate, reached through Dead(), takes no arguments and
    // needs them for the push.
    attackDir2 = attackDir;
    attackerPos2 = attackerPos;
    dead = true;
    if (LevelController::instance) LevelController::instance->EnemyKilled(&object());
    if (isHeadShot) {
        engine().log().error("Got it");
        if (GameController::instance) GameController::instance->AddHeadShot();
    }
    Dead();
}

// Routines are stopped so that no waiting cycle sets the behaviour or the animator again. The body
// comes last, since making it ends with destroying this object.
void TerroristController::Dead() {
    defaultAnim();
    playRandom(DeadSound);
    stopAllRoutines();
    indicators::Indicators::of(engine()).remove(object());
    RagdollInstantiate();
}

// Walks the target's tree and pairs children by name; a child without a match keeps its own pose.
// Each parent is placed before its children, because moving it afterwards would carry them along.
void TerroristController::CopyTransformsRecurse(engine::SceneObject& source, engine::SceneObject& target) {
    target.transform().setPosition(source.transform().position());
    target.transform().setRotation(source.transform().rotation());
    // Only switches parts on: an inactive source leaves the target's state as it was.
    if (source.activeSelf()) target.setActive(true);
    for (engine::SceneObject* child : target.children())
        if (engine::SceneObject* match = source.child(child->name())) CopyTransformsRecurse(*match, *child);
}

void TerroristController::RagdollInstantiate() {
    if (!deadReplacement) return;
    engine::SceneObject* body =
        engine::Pools::of(engine()).take(deadReplacement, transform().position(), transform().rotation());
    if (!body) return;
    deadRagdoll = body;
    RemoveBodyComponent = body->getComponent<kit::BodyRemover>();
    if (CurrentMat)
        if (auto* material = body->getComponent<terroristMaterial>()) material->MaterialChange(CurrentMat->material);
    // The pose is copied before any force is applied, so the body is pushed from where the
    // terrorist stood.
    CopyTransformsRecurse(object(), *body);

    std::vector<physics::Rigidbody*>& bodies = bodyParts_; // sized at wake
    bodies.clear();
    body->getComponentsInChildren<physics::Rigidbody>(bodies, true);
    physics::RaycastHit hit;
    const float len = glm::length(attackDir2);
    // The length test keeps the division below from running on a zero direction; a zero mask skips
    // the cast as well.
    const bool struck = len > 1e-6f && raymask != 0 &&
                        physics::sphereCast(engine(), attackerPos2, kPushRadius, attackDir2 / len, kPushRange,
                                            static_cast<uint32_t>(raymask), hit);
    if (struck && hit.rigidbody && attackDir2.x != 0.0f) {
        hit.rigidbody->addForce(attackDir2 * kAimedPush, physics::ForceMode::Impulse);
    } else {
        // With attacker and body at the same height and 10 m apart, the vector is 10 along and 2.5
        // up, about 0.24 upward once normalized.
        const engine::Vec3 from = attackerPos2 + engine::kUp * -kBelowAttacker;
        engine::Vec3 away = transform().position() - from;
        if (glm::dot(away, away) > 1e-12f) away = glm::normalize(away);
        // Each part draws its own strength, so the limbs do not all move alike.
        for (physics::Rigidbody* rb : bodies)
            rb->addForce(away * engine().random().range(5.0f, 10.0f), physics::ForceMode::Impulse);
    }
    if (RemoveBodyComponent) RemoveBodyComponent->setEnabled(true);
    // Last, because the object's transform is still read for the pose and the push.
    engine().destroy(object());
}
