// EnemyBase: a scripted enemy's health, aim, shot, death and its grenade and flash-bang reactions. Each
// such enemy carries exactly one behaviour component beside it (stationary, strafer, runner or hider,
// enemies/enemy_behaviour.h) that decides when it fires; the four flags say which one.
//
// Sources: enemy_base.cpp (set-up, noticing, the shot, bullet and grenade damage, death),
//          enemy_base_flash.cpp (flash-bang blinding and recovery), enemy_wake.cpp (the level's
//          activation waking its scripted enemies).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
namespace anim {
class Animator;
}
namespace physics {
class BoxCollider;
}
class EnemyBehaviour;
class LevelController;

class EnemyBase : public engine::Component {
public:
    bool hasRagdoll = false; // a ragdoll death; its parts take the hits and colliders stay off
    std::vector<engine::Ref<physics::BoxCollider>> colliders; // hit boxes, off once dead
    bool isAboveGround = false;                               // aims and turns in 3D, shoots from centerPoint
    bool isStationary = false; // which behaviour sits beside it; the first set wins
    bool isStraffer = false;
    bool isRunner = false;
    bool isHider = false;
    float fireSpeed = 2.0f;                       // seconds between shots
    int32_t fireStrength = 5;                     // damage of one shot to the player
    std::vector<int32_t> enemyShootLayerMask;     // layers the shot ray hits; empty = all but layer 2
    engine::Ref<engine::SceneObject> bulletPoint; // muzzle; its first child is the muzzle flash
    engine::AssetRef fireSound;                   // played at the player on a hitting shot
    int32_t HP = 100;                             // health
    engine::Ref<anim::Animator> animator;         // on the same object, found when enabled
    engine::Ref<engine::SceneObject> target;      // the player once noticed
    engine::Ref<LevelController> levelController; // on the parent object, found when enabled
    bool isDead = false;
    bool isFlashed = false;
    engine::Ref<engine::SceneObject> centerPoint; // ray origin when isAboveGround
    float flashDuration = 0.0f;                   // seconds the current flash-bang blinds it

    static constexpr float kShotRange = 100.0f;
    static constexpr float kRagdollPush = 5.0f; // impulse per unit of shot direction on the hit part

    void onEnable() override;

    // Noticing the player starts the behaviour; ignored while blinded.
    void sawPlayerInRange(engine::Ref<engine::SceneObject> player);
    void fireAtPlayer();
    // A bullet of the player.
    virtual void takeHit(int hitStrength, engine::Ref<engine::SceneObject> hitObject, engine::Vec3 direction);
    void dieEnemy(engine::Ref<engine::SceneObject> hitObject, engine::Vec3 direction);
    // A grenade that went off near it; the damage comes from the distance alone.
    virtual void hitByGrenade(float damage, engine::Vec3 grenadePosition);
    void decreadeHPByGrenade(int damage);
    // A flash-bang that went off near it.
    virtual void hitByFlash(engine::Vec3 flashPosition);
    void flashEnemy();
    void removeFlash();
    void giveRandomRotation();
    void disableColliders();

    // The behaviour component the flags name, if it is there.
    EnemyBehaviour* behaviour() const;

private:
    void setAim(bool on);
};

// Wakes every scripted enemy under `level` (both variants): the level's activation trigger or the first
// shot at an enemy calls it with the player.
void wakeScriptedEnemies(engine::SceneObject& level, engine::Ref<engine::SceneObject> player);

void registerEnemyBase();
