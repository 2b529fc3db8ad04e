// ShipEnemy: the patrol soldier. It patrols its waypoints or stands, notices the player through its
// detector sphere (HitPoint), is alerted by neighbours and by hits, then chases and fires hit-scan shots
// or fires from its patrol stops. On death it reports the kill to the level controller, drops its gun and
// leaves a ragdoll body made from deadReplacement.
//
// Sources: ship_enemy.cpp (set-up, alerting, movement modes, frame update, next point),
//          ship_enemy_death.cpp (damage, death, kill report, body).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace engine {
class SceneObject;
}
namespace anim {
class Animator;
}
namespace audio {
class AudioSource;
}
namespace kit {
class BodyRemover;
class PlayerBody;
class PlayerMovement;
} // namespace kit
namespace nav {
class NavMeshAgent;
}
namespace physics {
class Collider;
class Rigidbody;
} // namespace physics
namespace render {
class MeshRenderer;
}
class HitPoint;

class ShipEnemy : public engine::Component {
public:
    enum class Movement : int32_t { IDLE = 0, WALKER = 1, OTHER = 2 }; // only WALKER patrols
    enum class AlertBehaviour : int32_t { FOLLOWER = 0, CROUCHER = 1, CHANGE_POSITIONS = 2, OTHER = 3 };

    Movement BasicBehavior = Movement::IDLE;                // patrol or stand
    AlertBehaviour AlertMotions = AlertBehaviour::FOLLOWER; // once alerted; a missed shot makes it FOLLOWER
    bool Alerted = false;
    bool Dead = false;
    bool AlertDelayed = false;                               // alert by itself alertDelayedTime after waking
    float alertDelayedTime = 2.0f;                           // seconds
    bool canDetectPlayer = true;                             // the detector sphere reacts to the player
    bool canAlertOther = true;                               // an alerted soldier alerts its neighbours
    engine::Ref<engine::SceneObject> Detector;               // HitPoint + sphere trigger + rigid body
    float DetectorRange = 0.0f;                              // detector sphere radius
    float walkSpeed = 2.0f;                                  // agent speed on patrol
    float runSpeed = 2.0f;                                   // agent speed when alerted
    float StayTime = 3.0f;                                   // seconds budget per patrol point
    float FireDistance = 5.0f;                               // a chasing soldier stops and fires within this
    float moveTime = 0.0f;                                   // patrol timer
    float speedOfLook = 120.0f;                              // turning rate factor toward the player
    float speedOfChangeState = 0.5f;                         // "State_ID" change per second
    int32_t idleID = 0;                                      // "State_ID" of this soldier's idle pose
    bool randomizePoints = false;                            // next patrol point drawn at random
    int32_t currentIndex = 0;                                // patrol cursor
    int32_t nextPoint = 0;                                   // the patrol point being approached
    std::vector<engine::Ref<engine::SceneObject>> Waypoints; // patrol points, copied when it wakes
    std::vector<engine::Vec3> CurrentWaypoints;              // their positions at wake
    engine::Ref<engine::SceneObject> PlayerTaregt;           // the player, found by tag "Player" when needed
    float TotalHelath = 100.0f;                              // health; below 0 is death, 0 is not
    engine::Ref<engine::SceneObject> Muzzle;                 // flash while firing; shots start here
    engine::Ref<engine::SceneObject> GunObject;              // dropped on death
    float fireRate = 0.2f;                                   // seconds between shots
    float damageTopPlayer = 0.5f;                            // damage of a shot that reaches the player
    float fireTimer = 0.0f;                                  // shot timer
    bool canFire = false;                                    // firing allowed
    float timeToChangePosition = 5.0f;                       // seconds of firing before moving to a new spot
    float currentFireTime = 0.0f;                            // firing time so far
    float sphereRadius = 5.0f;                               // radius for picking a new firing spot
    float stopingDistanceWhileFiring = 5.0f;                 // fire again within this remaining distance
    bool isChangingPos = false;                              // moving to a new firing spot
    engine::Vec3 changedPos{0.0f};                           // that spot
    bool OnHit = false;                                      // a hit reaction is playing
    int32_t hitTrg = 0;                                      // 1..3: the last hit trigger
    float hitForce = 0.2f;                                   // impulse on the dropped gun
    float destroyTime = 5.0f;                          // seconds until soldier and gun go; the body's stay
    engine::TemplateRef deadReplacement;               // the ragdoll body
    engine::Ref<engine::SceneObject> dead;             // the body made on death
    engine::Ref<kit::BodyRemover> RemoveBodyComponent; // clears the body away
    bool removeBody = false;                           // the body is cleared after destroyTime
    bool notParent = false;                            // the soldier's parent goes instead of the soldier
    bool RandomTextures = true;                        // random skin
    std::vector<std::string> Textures;                 // skin material names
    std::vector<engine::Ref<render::MeshRenderer>> bodyMeshes; // take the skin
    int32_t selectedTexture = 0;                               // index into Textures
    std::vector<engine::AssetRef> AlertAnnouncings;            // shouts on alert and moving on while alerted
    std::vector<engine::AssetRef> hitSounds;
    engine::AssetRef FireSound;
    engine::AssetRef DeadSound;
    engine::Ref<audio::AudioSource> AudioManager; // the soldier's own sound source
    engine::Ref<kit::PlayerBody> damagePlayerRef; // found on the first shot that reaches the player
    engine::Ref<kit::PlayerMovement> FPSWalker;   // the player's movement, for the body push
    engine::Vec3 attackerPos2{0.0f};              // the player's position at death

    void prepare() override;
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;

    // Damage entry of the hit zones; bodyPart is the zone that was hit.
    void getDamage(float value, engine::Ref<engine::SceneObject> bodyPart, bool isGrenadeDie);
    void CanAlert(bool value);
    void AlertNow();
    bool statusAlert();
    void setNormalState();
    // Moves the patrol cursor on and walks there.
    engine::Routine NextPoint();

private:
    // Movement modes.
    void idle();
    void walk();
    void run();
    void runToNewSpot();
    void fire();
    void blendState(float target);
    void lookAtPlayer();
    void pickNewSpot();

    void shoot();
    void walkerUpdate();
    void standingUpdate();
    void unroutedUpdate(); // a soldier without waypoints
    bool findPlayer();
    void playRandom(const std::vector<engine::AssetRef>& clips);
    void die(bool isGrenadeDie);
    void killed(bool isGrenadeDie);
    void makeBody();

    engine::Ref<nav::NavMeshAgent> agent_;
    engine::Ref<anim::Animator> animator_;
    engine::Ref<engine::SceneObject> bodyPart_; // the zone of the fatal hit
    engine::Ref<physics::Rigidbody> gunBody_;     // added to the gun at wake, switched on at death
    engine::Ref<physics::Collider> gunCollider_;
    std::vector<physics::Collider*> bodyColliders_; // scratch for the body, sized at wake
    std::vector<physics::Rigidbody*> bodyParts_;
    bool ready_ = false; // prepare ran
    bool muzzleShown_ = false;
    bool shotThisFrame_ = false;
};

void registerShipEnemy();
