// TerroristController: one terrorist of a level. Until it is alerted it stands, aims about, patrols or
// runs along its points as its frame behaviour says; once alerted (the first hit on any terrorist alerts
// them all, or the development key A) it runs the timed routine of its group until it dies. The routines
// only set the frame behaviour, animator values and destinations; the frame update turns, stops on
// arrival and fires a bullet every fireRate seconds while "IsShoot" is on.
//
// Sources: terrorist_controller.cpp (wake, set-up, frame update, pose and point operations, blinding,
//          alerting, patrol), terrorist_controller_assault.cpp (the five assault routines),
//          terrorist_controller_tactical.cpp (the tactical routines), terrorist_controller_death.cpp
//          (damage, the alert chain, death and the dead body).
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
}
namespace physics {
class Rigidbody;
}
namespace nav {
class NavMeshAgent;
}
namespace render {
class MeshRenderer;
}
class EnemyLocator;

class TerroristController : public engine::Component {
public:
    // The kind; set-up turns it into the group name that picks the routine.
    enum class Enemies : int32_t {
        Select = 0,
        Chief = 1,
        Commandor = 2,
        Soldier = 3,
        Ranger = 4,
        Roof = 5,
        rocketLauncher = 6,
        Tactical = 7,
        CustomCover = 8,
        TacticalExpert = 9,
    };
    // The frame behaviour: a one-time action at set-up and an action every frame.
    enum class Behave : int32_t {
        Select = 0,
        STANDING = 1,
        AIMING_RANDOM = 2,
        AIMING_PLAYER = 3,
        Crouching = 4,
        WALKING = 5,
        RUNING = 6,
        AIMING_WALKING = 7,
        AIMING_WALKING_PLAYER = 8,
        AIMING_RUNING = 9,
        AIMING_RUNING_PLAYER = 10,
        StandingRoof = 11,
        AggressiveBeh = 12,
        TacticalShoot = 13,
        TacticalMove = 14,
        TacticalCover = 15,
        TacticalMoveAndFire = 16,
    };

    // Identity and target.
    Enemies TypeOfEnemies = Enemies::Select;
    Behave CurrentBehave = Behave::Select;
    std::string MyName;                      // group name; picks the routine when alerted
    engine::Ref<engine::SceneObject> player; // aimed and shot at; the "target"-tagged object if empty

    // Health and flash.
    float Health = 100.0f;
    float totalhealth = 0.0f;               // Health at wake
    bool dead = false;
    engine::Ref<EnemyLocator> HealthLocator; // the floating health bar on the same object
    float flashTime = 5.0f;                  // seconds of blindness left
    float initialFlashTime = 0.0f;           // flashTime at wake
    bool isFlashed = false;

    // Shooting.
    float fireRate = 2.0f;                            // seconds between shots (strictly more)
    float bulletTime = 0.0f;                          // time toward the next shot
    int32_t FireClipSize = 15;                        // shots per clip
    int32_t FireBurst = 0;                            // shots left; only the tactical routines refill it
    engine::TemplateRef bullet;                       // the enemy bullet
    engine::Ref<engine::SceneObject> bulletSpawnPoint; // where bullets appear
    float bulletInaccuracy = 0.0f;                    // degrees, half-width of the spread
    int32_t bulletInaccuracyWhileFlashed = 0;         // world units, half-width of the offset while blind

    // Sounds.
    std::vector<engine::AssetRef> FireSound, AlertSounds, DeadSound, HitSound, ReloadSound, flashSound;
    engine::Ref<audio::AudioSource> audioController; // the object's own source: fire sounds only
    int32_t index = 0;                               // next fire sound
    engine::Ref<audio::AudioSource> audioSouce;      // added at wake: every other sound

    // Movement.
    engine::Ref<nav::NavMeshAgent> navAgent;
    float walkSpeed = 4.0f;
    float runSpeed = 10.0f;
    float _walkSpeedAnim = 0.2f; // "Vertical" while walking
    float _runSpeedAnim = 0.8f;  // "Vertical" while running
    std::vector<engine::Ref<engine::SceneObject>> WalkingPoints; // patrol
    int32_t walkingIndex = 0;
    std::vector<engine::Ref<engine::SceneObject>> AlertPoints; // alert run (attack points)
    int32_t runningIndex = 0;
    std::vector<engine::Ref<engine::SceneObject>> CoverPoints;
    int32_t CurrentCoverPoint = 0;
    std::vector<engine::Ref<engine::SceneObject>> MoveWhileFire; // moving fire
    int32_t MoveWhileFireIndex = 0;
    bool PingPong = false;        // alert and cover lists wrap instead of stopping on the last point
    bool canCrouch = false;       // the last alert point was handed out; no more are
    bool isGoToCover = false;     // a cover point was handed out
    bool IsPlayerWalking = false; // the patrol is still walking

    // Animation.
    engine::Ref<anim::Animator> Anim;
    std::vector<float> StandingAnim; // "StandingPose" values of the standing pose
    bool randomStanding = false;     // draw one on every call
    int32_t indexOfStandingAnim = 0; // else this one
    float aimingX = 0.0f, aimingY = 0.0f;     // idle sweep amplitudes
    float valueAimX = 0.0f, valueAimY = 0.0f; // last sweep values
    float smoothDelta = 0.0f;                 // rocket-launcher pose value, kept between cycles

    // Alerting.
    bool canAlertOther = false; // true from set-up until first alerted
    float AlertTime = 0.0f;     // seconds of the tactical kinds' one-time hesitation
    bool AlertDelayTime = true; // that hesitation is still to come

    // Tactical settings and state.
    std::vector<int32_t> AttackDelay, CoverDelay, FireTime; // ranges [first, second)
    std::vector<int32_t> Hide_And_Fire, Up_Down, CoverInOut; // patterns read at their cursors
    bool OnStartGoCover = false;
    bool HideFireAfterCover = false;
    bool AttackCoverThenAttack = false;
    bool isFireWhileRunning = false;
    bool AttackToCover_Hide = false;
    bool isCoverInOut = false;
    bool WaitForCoverDelay = false;   // cleared by the frame step on arrival in cover
    bool WaitForAttackDelay = false;  // cleared by the frame step on arrival at an attack point
    bool MoveAndFireWaitNext = false; // set on arrival at a moving-fire point
    bool DontGoToAtack = false;       // cycles no longer run to attack points
    int32_t up_down_index = 0;
    int32_t coverCount = 0;
    int32_t Hide_FireCount = 0;
    int32_t AttackingCount = 0; // tactical cycles begun

    // Death and body.
    engine::TemplateRef deadReplacement;                 // the dead body
    engine::Ref<engine::SceneObject> deadRagdoll;        // the body made from it
    engine::Ref<kit::BodyRemover> RemoveBodyComponent;   // clears the body away
    engine::Ref<render::MeshRenderer> CurrentMat;        // the body takes its material
    engine::Vec3 attackerPos2{0.0f}, attackDir2{0.0f};   // of the killing blow
    engine::Ref<engine::SceneObject> myTransform;        // own placement
    int32_t raymask = 0;                                 // layers of the body's push cast; none by default

    void prepare() override;
    void awake() override;
    void start() override;
    void update() override;

    // Entry points.
    virtual void MakeEnemyFlash(); // blinds it (the player's flash-bang)
    virtual void damageHit(float damage, engine::Vec3 attackDir, engine::Vec3 attackerPos,
                           engine::Ref<engine::SceneObject> attacker, bool isPlayer, bool isExplosion,
                           bool isHeadShot);
    void getAlert();
    void setup();
    void AlerfSoundWithDelay();

    // Shared pose and movement operations of the routines.
    void standing();
    void aiming();
    void walking();
    void runing(std::string name);
    void RunningAnim();
    void stoped();
    void defaultAnim();
    void aimingToPlayer();
    void StandingAimingToPlayer();
    void Standing_Roof_Aiming();
    void SetAgentCoverPoint();
    void SetAgentAlertPoint();
    void SetNavMeshAgentWalkingPoint();
    void SetNavMoveWhileFire();

    // Routines.
    engine::Routine _roaming();
    engine::Routine _reload_and_shoot();
    engine::Routine _roaming_standing_shooting();
    engine::Routine _standing_shooting();
    engine::Routine AggressiveBehaviour();
    engine::Routine RocketLauncherBehaviour();
    engine::Routine TacticalEnemyBehaviour();
    engine::Routine TacticalExpertStatic();
    engine::Routine MoveStaticAndFire();
    engine::Routine CoverThenAlertAndAttack();
    engine::Routine TacticalCoverInOut();

    // Death.
    void Dead();
    void RagdollInstantiate();
    static void CopyTransformsRecurse(engine::SceneObject& source, engine::SceneObject& target);

    // Within arrival distance of the current destination (a terrorist that never got one has arrived).
    bool arrived() const;
    // Seconds of a tactical range list [first, second), or a negative value when the list is too short.
    double rangeWait(const std::vector<int32_t>& range);

private:
    std::vector<physics::Rigidbody*> bodyParts_; // scratch for the body's push, sized at wake
    std::vector<TerroristController*> others_;   // scratch for the first hit's alert, sized at wake
    bool ready_ = false;                         // prepare ran
    bool isDeadAnim() const;
    void aimReset();
    void stopAgent();
    void setDestination(engine::Vec3 at);
    bool destinationIs(const engine::Ref<engine::SceneObject>& point) const;
    bool stepList(const std::vector<engine::Ref<engine::SceneObject>>& list, int32_t& cursor, bool wrap,
                  bool& endReached);
    void frameBehaviour();
    void setupBehaviour();
    void shotLoop();
    void fire();
    void faceGround(float factor);
    void playRandom(const std::vector<engine::AssetRef>& clips, float volume = 1.0f);
    void reloadSound();
    void setFloat(const char* name, float v);
    void setBool(const char* name, bool v);
    void trigger(const char* name);
    bool startGroupRoutine();
    // The pattern value at its cursor, advancing it; false when the pattern is empty.
    static bool patternAt(const std::vector<int32_t>& list, int32_t cursor, int32_t& value);
    static void advance(const std::vector<int32_t>& list, int32_t& cursor);
    void handOver(engine::Routine next, const char* name);

    bool destinationSet_ = false; // the agent was given a destination
};

void registerTerroristController();
