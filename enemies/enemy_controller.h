// EnemyController: the older scripted enemy. Same health, shot, death, grenade and flash-bang rules as
// EnemyBase, but its movement comes from companion components on the same object: back and forth
// (EnemyMovementController), along a route (EnemyRunningController) or to one spot
// (EnemyTakePositionController).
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
class EnemyMovementController;
class EnemyRunningController;
class LevelController;

class EnemyController : public engine::Component {
public:
    int32_t HP = 100;                        // health
    engine::Ref<engine::SceneObject> target; // the player once noticed
    bool isDead = false;
    engine::Ref<LevelController> levelController; // setting: where kills are reported
    engine::Ref<anim::Animator> animator;         // on the same object, found at start
    float fireSpeed = 1.0f;                       // seconds between shots
    int32_t bulletDamage = 5;                     // damage of one shot to the player
    std::vector<int32_t> enemyShootLayerMask;     // layers the shot ray hits; empty = all but layer 2
    engine::Ref<engine::SceneObject> bulletPoint; // muzzle; its first child is the muzzle flash
    engine::AssetRef fireSound;                   // played at the player on a hitting shot
    std::vector<engine::Ref<physics::BoxCollider>> colliders; // hit boxes, off once dead
    float flashDuration = 0.0f;                               // seconds the current flash-bang blinds it
    bool isFlashed = false;
    float fireDurationMin = 1.0f; // seconds of firing between moves
    float fireDurationMax = 1.5f;
    float moveDurationMin = 1.5f; // seconds of moving between firing
    float moveDurationMax = 2.0f;
    engine::Ref<EnemyMovementController> enemyMovement; // back and forth, if it has one
    bool cantMove = false;                              // stands and fires even with a movement component
    bool isAboveGround = false;                         // aims and turns in 3D, shoots from centerPoint
    engine::Ref<engine::SceneObject> centerPoint;       // ray origin when isAboveGround
    bool hasRagdoll = false; // a ragdoll death; its parts take the hits and colliders stay off
    engine::Ref<EnemyRunningController> enemyRunning; // along a route, if it has one
    bool isRunning = false;                           // on its way to a route point

    void start() override;
    void update() override;

    void sawPlayerInRange(engine::Ref<engine::SceneObject> player);
    void startFiringAfterLocking();
    void stopAndFire();
    void startMovingAgain();
    void stopRunningAndAim();
    void fireAtPlayer();
    void takeHit(int hitStrength, engine::Ref<engine::SceneObject> hitObject, engine::Vec3 direction);
    void dieEnemy(engine::Ref<engine::SceneObject> hitObject, engine::Vec3 direction);
    void hitByGrenade(float damage, engine::Vec3 grenadePosition);
    void decreadeHPByGrenade(int damage);
    void hitByFlash(engine::Vec3 flashPosition);
    void flashEnemy();
    void removeFlash();
    void disableColliders();

private:
    void setAim(bool on);
    void stopMovement(); // the movement component stopped, its timers and routines too
    engine::Ref<engine::SceneObject> player() const;
};

void registerEnemyController();
