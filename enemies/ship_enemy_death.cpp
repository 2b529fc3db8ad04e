// ShipEnemy, part two: damage, death, the kill report and the ragdoll body.
#include "enemies/ship_enemy.h"

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/game_controller.h"
#include "core/level_controller.h"
#include "enemies/ragdol_settings.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/pool.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/indicators/indicators.h"
#include "platform/kit/arrow.h"
#include "platform/kit/body_remover.h"
#include "platform/kit/player_movement.h"
#include "platform/kit/positional_sound.h"
#include "platform/kit/weapon_holder.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"

namespace {

// Length of the impulse in makeBody. The direction is normalised first, so a soldier 3 units from
// the player and one 30 units away are pushed equally hard.
constexpr float kSpinePush = 10.0f;

// Lays the body's bones where the soldier's are: same names, direct children, recursively.
void copyPose(const engine::SceneObject& source, engine::SceneObject& target) {
    // Each bone is placed before its children. Moving a parent afterwards would carry along
    // children that were already placed.
    target.transform().setPosition(source.transform().position());
    target.transform().setRotation(source.transform().rotation());
    // The walk follows the body's children, so a bone without a namesake in the soldier keeps its
    // own offset, and extra objects on the soldier are ignored.
    for (engine::SceneObject* child : target.children())
        if (engine::SceneObject* match = source.child(child->name())) copyPose(*match, *child);
}

} // namespace

// Takes the damage off and dies only strictly below zero: from 100, two hits of 50 leave exactly 0
// and a living soldier, and the next hit of any positive value kills.
void ShipEnemy::getDamage(float value, engine::Ref<engine::SceneObject> bodyPart, bool isGrenadeDie) {
    // Hits go on arriving while the dead soldier waits to be destroyed. This check keeps the kill
    // from being reported twice.
    if (Dead) return;
    TotalHelath -= value;
    if (TotalHelath < 0.0f) {
        // Stored before die runs, because killed reads its tag for the report.
        bodyPart_ = bodyPart;
        die(isGrenadeDie);
    }
    // A hit during a running reaction still costs health but starts no second animation or sound.
    if (!OnHit) {
        if (animator_) {
            // Takes back the previous trigger in case the animator has not used it up, so that two
            // reactions are not queued. Before the first hit hitTrg is 0 and the range check skips
            // this.
            if (hitTrg >= 1 && hitTrg <= 3) animator_->resetTrigger("Hit_" + std::to_string(hitTrg));
            hitTrg = engine().random().range(1, 4);
            animator_->setTrigger("Hit_" + std::to_string(hitTrg));
        } else {
            hitTrg = engine().random().range(1, 4);
        }
        playRandom(hitSounds);
    }
    if (!Alerted) CanAlert(true);
}

void ShipEnemy::die(bool isGrenadeDie) {
    TotalHelath = 0.0f;
    Dead = true;
    // The flash object and muzzleShown_ are changed together so that the flag keeps matching what
    // is on screen.
    if (Muzzle) Muzzle->setActive(false);
    muzzleShown_ = false;
    if (AudioManager) AudioManager->playOneShot(DeadSound);
    if (agent_ && agent_->speed != 0.0f) {
        agent_->speed = 0.0f;
        agent_->stop();
    }
    killed(isGrenadeDie);

    if (GunObject) {
        engine::SceneObject& gun = *GunObject;
        // Detached before the soldier is destroyed, since a child goes with its parent and the gun
        // has its own destroyTime.
        gun.setParent(nullptr, true);
        engine().destroy(gun, destroyTime);
        // Its rigid body and box were added switched off when the soldier woke (or came with it).
        if (gunBody_) gunBody_->setEnabled(true);
        auto& rb = gun.getComponent<physics::Rigidbody>() ? *gun.getComponent<physics::Rigidbody>()
                                                          : gun.addComponent<physics::Rigidbody>();
        if (gunCollider_) gunCollider_->setEnabled(true);
        if (!gun.getComponent<physics::Collider>()) gun.addComponent<physics::BoxCollider>();
        // A kinematic body ignores forces, so this has to come before the impulse.
        rb.isKinematic = false;
        rb.addForce(engine::kForward * hitForce, physics::ForceMode::Impulse);
    }
    // Covers a soldier for whom no body was made. After a successful makeBody the removal has
    // already been requested without delay.
    engine().destroy(object(), destroyTime);
    indicators::Indicators::of(engine()).remove(object());
}

void ShipEnemy::killed(bool isGrenadeDie) {
    if (LevelController::instance && kit::WeaponHolder::instance) {
        const std::string part = bodyPart_ ? bodyPart_->tag() : std::string();
        LevelController::instance->EnemyKilled(&object(), part, kit::WeaponHolder::instance->currentSlot,
                                               isGrenadeDie);
    }
    if (DeadSound)
        kit::playSoundAt(engine(), DeadSound, transform().position(), kit::SoundSettings{1, 1, 1, 1, 500});
    if (deadReplacement) makeBody();
}

void ShipEnemy::makeBody() {
    kit::Arrow::releaseAll(object());

    engine::SceneObject* body =
        engine::Pools::of(engine()).take(deadReplacement, transform().position(), transform().rotation());
    // With no body to show, the soldier is left in place and die removes it after destroyTime.
    if (!body) return;
    if (RandomTextures && !Textures.empty() && selectedTexture >= 0 &&
        selectedTexture < static_cast<int32_t>(Textures.size()))
        if (auto* settings = body->getComponentInChildren<RagdolSettings>(); settings && settings->bodyMesh)
            settings->bodyMesh->material = Textures[static_cast<std::size_t>(selectedTexture)];
    dead = body;
    RemoveBodyComponent = body->getComponentInChildren<kit::BodyRemover>();

    // Done while the soldier still has its last pose and before the push, so the body starts
    // falling from where he stood.
    copyPose(object(), *body);

    if (!FPSWalker && GameController::instance && GameController::instance->fpsPlayer)
        FPSWalker = GameController::instance->fpsPlayer->getComponentInChildren<kit::PlayerMovement>();
    if (FPSWalker) {
        if (physics::CharacterController* capsule = FPSWalker->controller()) {
            std::vector<physics::Collider*>& colliders = bodyColliders_;
            colliders.clear();
            body->getComponentsInChildren<physics::Collider>(colliders, true);
            auto& phys = physics::PhysicsSystem::of(engine());
            // Keeps the fallen body from blocking or shoving the player who walks over it.
            for (physics::Collider* c : colliders)
                phys.ignoreCollision(*c, *capsule);
        }
        attackerPos2 = FPSWalker->transform().position();
    }

    engine::Vec3 push = transform().position() - attackerPos2;
    // Normalising a zero vector would give NaN, so there is no push when both positions coincide.
    if (glm::dot(push, push) > 1e-12f) {
        push = glm::normalize(push) * kSpinePush;
        std::vector<physics::Rigidbody*>& bodies = bodyParts_;
        bodies.clear();
        body->getComponentsInChildren<physics::Rigidbody>(bodies, true);
        for (physics::Rigidbody* rb : bodies)
            if (rb->object().name() == "mixamorig:Spine") rb->addForce(push, physics::ForceMode::Impulse);
    }

    if (RemoveBodyComponent) {
        // The body comes from a pool, so the switch is written in both cases and a state left by
        // earlier use does not carry over.
        if (removeBody) {
            RemoveBodyComponent->stayTime = destroyTime;
            RemoveBodyComponent->setEnabled(true);
        } else {
            RemoveBodyComponent->setEnabled(false);
        }
    }

    engine::SceneObject* gone = notParent && object().parent() ? object().parent() : &object();
    engine().destroy(*gone);
}
