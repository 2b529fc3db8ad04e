// TerroristController, part one: wake, start and set-up, the frame update (flash timer, shot loop, key A,
// frame behaviour), the pose operations, the point lists, blinding, alerting and the patrol routine.
// Registration is at the end.
#include "enemies/terrorist_controller.h"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "enemies/enemy_locator.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/pool.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/engine/transform.h"
#include "platform/indicators/indicators.h"
#include "platform/input/raw_input.h"
#include "platform/kit/body_remover.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/render/mesh_renderer.h"

namespace {

constexpr float kArrival = 0.5f;   // remaining distance that counts as arrived (itself included)
constexpr float kTurnRate = 10.0f; // turn factor per second toward the player
constexpr int kIndicatorStyle = 1; // off-screen arrows of terrorists differ from the soldiers'
constexpr int kBulletsReserved = 4; // bullets built per terrorist when the level wakes

} // namespace

// ---------------------------------------------------------------- wake, start, set-up

void TerroristController::prepare() {
    // Its body and a first few bullets are built while the level wakes (or when it does); the bullets'
    // pool grows to what the fight needs and keeps them.
    if (ready_) return;
    // awake calls prepare again after the level may have done so; the flag keeps the pools from
    // being reserved twice.
    ready_ = true;
    engine::Pools& pools = engine::Pools::of(engine());
    if (deadReplacement) pools.reserve(deadReplacement, 1, object().scene());
    if (bullet) pools.reserve(bullet, kBulletsReserved, object().scene());
    // Room for the scratch lists is taken now, so filling them during a fight allocates nothing
    // until they outgrow it.
    bodyParts_.reserve(32);
    others_.reserve(64);
    for (const auto* list : {&FireSound, &AlertSounds, &DeadSound, &HitSound, &ReloadSound, &flashSound})
        audio::preload(*list);
}

void TerroristController::awake() {
    prepare();
    // flashTime is counted down in update and put back from this copy, so the copy must be taken
    // before the first flash.
    initialFlashTime = flashTime;
    totalhealth = Health;
    myTransform = &object();
    RemoveBodyComponent = object().getComponent<kit::BodyRemover>();
    // The remover sits on the terrorist himself, so it is switched off while he lives.
    if (RemoveBodyComponent) RemoveBodyComponent->setEnabled(false);
    HealthLocator = object().getComponent<EnemyLocator>();
    audioController = object().getComponent<audio::AudioSource>();
    // A second source next to the scene's own. Gunfire plays on audioController, while shouts,
    // flash and reload sounds play on this one, so the isPlaying test in reloadSound is not held
    // up by shots.
    audioSouce = &object().addComponent<audio::AudioSource>();
    FireBurst = FireClipSize;
    Anim = object().getComponentInChildren<anim::Animator>();
    // The model is usually a child, hence the search there first. With no animator at all the pose
    // helpers do nothing, isDeadAnim answers false and shotLoop never fires.
    if (!Anim) Anim = object().getComponent<anim::Animator>();
    setFloat("InputMagnitude", 0.0f);
    navAgent = object().getComponent<nav::NavMeshAgent>();
}

void TerroristController::start() {
    // A player set in the scene wins over the tag search. If neither gives one, the aiming methods
    // return early and fire sends out no bullet.
    if (!player) player = engine().findWithTag("target");
    schedule("setup", 1.0);
    indicators::Indicators::of(engine()).add(object(), kIndicatorStyle);
}

// Runs one second after start. It gives the terrorist the group name by which startGroupRoutine
// later picks his routine, then enters the starting behaviour. The strings are compared letter for
// letter there, so a change here needs the same change in that method.
void TerroristController::setup() {
    if (HealthLocator) HealthLocator->updateBarValue(1.0f);
    canAlertOther = true;
    switch (TypeOfEnemies) {
    case Enemies::Select:
    case Enemies::CustomCover:
        // The name from the scene then decides alone. If it is none of the known group names, an
        // alert starts no routine for him.
        break; // the scene's own name stays
    case Enemies::Chief:
        MyName = "Chiefs";
        break;
    case Enemies::Commandor:
        MyName = "Commandors";
        break;
    case Enemies::Soldier:
        MyName = "Soldiers";
        break;
    case Enemies::Ranger:
        MyName = "Rangers";
        break;
    case Enemies::Roof:
        MyName = "RoofTarget";
        break;
    case Enemies::rocketLauncher:
        MyName = "rocketLauncher";
        break;
    case Enemies::Tactical:
        MyName = "Tactical";
        break;
    case Enemies::TacticalExpert:
        MyName = "TacticalExpert";
        break;
    }
    setupBehaviour();
}

// Performs the one-time entry into CurrentBehave; frameBehaviour then carries on each frame. Modes
// without a case here, such as AIMING_PLAYER or Crouching, need no entry step. The AIMING_WALKING
// and AIMING_RUNING modes are the reverse: they are entered here and have no case in
// frameBehaviour, so what is set here stays until something else changes it.
void TerroristController::setupBehaviour() {
    switch (CurrentBehave) {
    case Behave::STANDING:
        standing();
        break;
    case Behave::AIMING_RANDOM:
    case Behave::StandingRoof:
        aiming();
        break;
    case Behave::WALKING:
        // Walking to one point is not enough for a patrol, so this mode uses the routine that
        // pauses and sets off again.
        startRoutine(_roaming(), "_roaming");
        break;
    case Behave::RUNING:
        runing("Alert");
        break;
    case Behave::AIMING_WALKING:
        aiming();
        walking();
        break;
    case Behave::AIMING_WALKING_PLAYER:
        aimingToPlayer();
        // walking leaves IsShoot alone, so a terrorist who began to fire in aimingToPlayer goes on
        // firing on the move.
        walking();
        break;
    case Behave::AIMING_RUNING:
        aiming();
        runing("Alert");
        break;
    case Behave::AIMING_RUNING_PLAYER:
        aimingToPlayer();
        runing("Alert");
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- frame update

void TerroristController::update() {
    // The animator's IsDead flag stops the whole frame update: no flash countdown, no shots, no
    // key, no movement checks.
    if (isDeadAnim()) return;
    const float dt = engine().time().dt();
    if (isFlashed) {
        // With a flashTime of 3, a second flash after 2 seconds changes nothing here and sight
        // still returns at 3. The full value is put back at the end, so the next flash lasts 3
        // seconds again.
        flashTime -= dt;
        if (flashTime <= 0.0f) {
            isFlashed = false;
            setBool("isFlash", false);
            flashTime = initialFlashTime;
        }
    }
    // Comes before frameBehaviour, so it sees IsShoot as it was left by the previous frame or by a
    // routine. A behaviour that lowers the flag below takes effect on the shots of the next frame.
    shotLoop();
    // Each controller reads the key by itself, so releasing it once alerts every living terrorist
    // whose canAlertOther is still set.
    if (input::RawInput::of(engine()).getKeyUp(input::Key::A)) getAlert();
    frameBehaviour();
}

void TerroristController::shotLoop() {
    // The animator parameter IsShoot is the trigger: the pose methods raise and lower it and the
    // shots follow. The timer stands still while it is down and keeps what it has gathered. With a
    // fireRate of 0.2 and 0.15 gathered, the next shot comes little more than 0.05 seconds after
    // firing resumes.
    if (!Anim || !Anim->getBool("IsShoot")) return;
    bulletTime += engine().time().dt();
    if (bulletTime > fireRate) fire();
}

void TerroristController::fire() {
    // The surplus over fireRate is dropped, so there is at most one shot a frame and the real gap
    // is a whole number of frames. At 0.016 seconds a frame and a fireRate of 0.1 the shot falls
    // on the seventh frame, after 0.112 seconds.
    bulletTime = 0.0f;
    // Counts down from FireClipSize. This method neither tests nor refills it.
    FireBurst -= 1;
    // Without a target there is nothing to aim at: the shot is counted and sounds, but no bullet flies.
    if (bullet && bulletSpawnPoint && player) {
        const engine::Vec3 from = bulletSpawnPoint->transform().position();
        if (engine::SceneObject* b = engine::Pools::of(engine()).take(bullet, from, engine::kIdentity)) {
            const engine::Vec3 to = player->transform().position() - from;
            // If the muzzle is exactly at the player's position there is no direction to look in,
            // and the bullet keeps the rotation it was taken with.
            if (glm::dot(to, to) > 1e-12f) b->transform().setRotation(engine::lookRotation(to));
            engine::Random& r = engine().random();
            const float p = r.range(-bulletInaccuracy, bulletInaccuracy);
            const float y = r.range(-bulletInaccuracy, bulletInaccuracy);
            // Multiplied on the right, so the random pitch and yaw turn the bullet about its own
            // axes and the spread is centred on the line to the player wherever he stands.
            b->transform().setRotation(b->transform().rotation() * engine::euler(p, y, 0.0f));
            if (isFlashed) {
                // A blinded terrorist's bullet is shifted sideways as a whole and keeps its
                // direction. The whole-number range leaves out its upper end: with n = 2 each axis
                // moves by -2, -1, 0 or 1.
                const int n = bulletInaccuracyWhileFlashed;
                const engine::Vec3 offset(static_cast<float>(r.range(-n, n)), static_cast<float>(r.range(-n, n)),
                                          static_cast<float>(r.range(-n, n)));
                b->transform().setPosition(b->transform().position() + offset);
            }
        }
    }
    // The clips are played in turn: with three of them the index runs 0, 1, 2, 0. The check also
    // covers an empty list and an index set out of range in the scene, both of which give silent
    // shots.
    if (index >= 0 && index < static_cast<int32_t>(FireSound.size())) {
        if (audioController) audioController->playOneShot(FireSound[static_cast<std::size_t>(index)]);
        index += 1;
        if (index >= static_cast<int32_t>(FireSound.size())) index = 0;
    }
}

// Watches for arrival and keeps the current mode going. On arrival stopAgent and stoped are
// repeated every frame, which is harmless because they set fixed values. The flags lowered or
// raised here pass the arrival on to code that waits for it, as _roaming does with
// IsPlayerWalking.
void TerroristController::frameBehaviour() {
    switch (CurrentBehave) {
    case Behave::AIMING_RANDOM:
        standing();
        break;
    case Behave::AIMING_PLAYER:
        if (!arrived()) {
            // He holds his fire on the way and opens it once he has arrived.
            setBool("IsShoot", false);
        } else {
            stopAgent();
            stoped();
            // Must follow stoped, which lowers IsShoot. In the other order the flag would be down
            // at the end of each frame and shotLoop would not fire.
            aimingToPlayer();
        }
        break;
    case Behave::Crouching:
        StandingAimingToPlayer();
        break;
    case Behave::WALKING:
        if (arrived()) {
            stopAgent();
            stoped();
            // Ends the waiting loop in _roaming, which then rests and sends him to the next point.
            IsPlayerWalking = false;
        }
        break;
    case Behave::StandingRoof:
        Standing_Roof_Aiming();
        break;
    case Behave::AggressiveBeh:
        if (arrived()) {
            stopAgent();
            stoped();
        }
        // Outside the arrival test, so he turns and fires while running as well, and after stoped,
        // so the flag is up again at the end of the frame.
        aimingToPlayer();
        break;
    case Behave::TacticalShoot:
        if (arrived()) {
            stopAgent();
            stoped();
            MoveAndFireWaitNext = false;
            WaitForAttackDelay = false;
            aimingToPlayer();
        } else if (!WaitForAttackDelay) {
            // On the way he fires only when no attack delay is pending; arrival above clears the
            // delay and fires in any case.
            aimingToPlayer();
        }
        break;
    case Behave::TacticalMove:
        // Repeated every frame of the move, so a flag raised elsewhere in the meantime does not
        // last past this point.
        setBool("IsShoot", false);
        if (arrived()) {
            WaitForCoverDelay = false;
            stopAgent();
            stoped();
        }
        break;
    case Behave::TacticalMoveAndFire:
        if (arrived()) {
            stopAgent();
            stoped();
            // aimingToPlayer raises IsShoot in this mode only when this flag is set. Setting it
            // before the call below lets him open fire in the very frame he arrives; until then
            // the call merely turns him.
            MoveAndFireWaitNext = true;
            WaitForAttackDelay = false;
        }
        aimingToPlayer();
        break;
    default:
        break;
    }
}

bool TerroristController::arrived() const {
    // Without an agent, a first destination or a navigation mesh under him there is no distance to
    // measure. Answering true lets the behaviours go on to their standing part instead of waiting
    // for a move that cannot end.
    if (!navAgent || !destinationSet_ || !navAgent->isOnNavMesh()) return true;
    return navAgent->remainingDistance() <= kArrival;
}

// ---------------------------------------------------------------- pose operations

bool TerroristController::isDeadAnim() const {
    // A missing animator counts as alive.
    return Anim && Anim->getBool("IsDead");
}

void TerroristController::setFloat(const char* name, float v) {
    if (Anim) Anim->setFloat(name, v);
}
void TerroristController::setBool(const char* name, bool v) {
    if (Anim) Anim->setBool(name, v);
}
void TerroristController::trigger(const char* name) {
    if (Anim) Anim->setTrigger(name);
}

void TerroristController::aimReset() {
    // The blend factor is the running time, so after the first second the reset goes all the way to 0.
    const float t = engine::clamp01(static_cast<float>(engine().time().time));
    // Only the animator is written; valueAimX and valueAimY keep the last aim. For example, 0.4
    // seconds into the run a stored 20 becomes 12, and from 1 second on it becomes 0.
    setFloat("VerAimAngle", engine::lerp(valueAimY, 0.0f, t));
    setFloat("HorAimAngle", engine::lerp(valueAimX, 0.0f, t));
}

void TerroristController::stopAgent() {
    if (navAgent) navAgent->stop();
}

void TerroristController::standing() {
    if (isDeadAnim()) return;
    aimReset();
    stopAgent();
    setFloat("Vertical", 0.0f);
    setFloat("Horizontal", 0.0f);
    setFloat("InputMagnitude", 0.5f);
    // An empty list or an index out of range fails the check below and leaves the previous
    // StandingPose in place.
    const int count = static_cast<int>(StandingAnim.size());
    const int k = randomStanding ? engine().random().range(0, count) : indexOfStandingAnim;
    if (k >= 0 && k < count) setFloat("StandingPose", StandingAnim[static_cast<std::size_t>(k)]);
    setBool("IsShoot", false);
    setBool("IsStopRU", true);
    setBool("IsStopLU", true);
}

// The same halt as standing but without choosing a StandingPose, so frameBehaviour can call it
// every frame without changing the pose.
void TerroristController::stoped() {
    if (isDeadAnim()) return;
    aimReset();
    stopAgent();
    setFloat("Vertical", 0.0f);
    setFloat("Horizontal", 0.0f);
    setFloat("InputMagnitude", 0.5f);
    setBool("IsShoot", false);
    setBool("IsStopRU", true);
    setBool("IsStopLU", true);
}

// Back to the neutral pose. Unlike stoped it also clears StandingPose and a reload in progress,
// and it does not touch the two IsStop flags.
void TerroristController::defaultAnim() {
    if (isDeadAnim()) return;
    aimReset();
    stopAgent();
    setFloat("Vertical", 0.0f);
    setFloat("Horizontal", 0.0f);
    setFloat("InputMagnitude", 0.0f);
    setFloat("StandingPose", 0.0f);
    setBool("IsShoot", false);
    setBool("IsReload", false);
}

void TerroristController::walking() {
    if (isDeadAnim()) return;
    setFloat("Vertical", _walkSpeedAnim);
    setFloat("Horizontal", 0.0f);
    setFloat("InputMagnitude", 1.0f);
    setFloat("StandingPose", 0.0f);
    setBool("IsStopRU", false);
    setBool("IsStopLU", false);
    setBool("isCrouch", false);
    // Undoes the stop left by standing or stoped. Without it the agent would get a new destination
    // and stay where it is.
    if (navAgent) navAgent->resume();
    // Each call moves on to the next patrol point, unless the agent already has the current one as
    // its destination.
    SetNavMeshAgentWalkingPoint();
    if (navAgent) navAgent->speed = walkSpeed;
}

// Called once a cover or alert point has been handed out, so the run pose does not start when
// there is nowhere to go.
void TerroristController::RunningAnim() {
    if (navAgent) {
        navAgent->resume();
        navAgent->speed = runSpeed;
    }
    setFloat("Vertical", _runSpeedAnim);
    setFloat("Horizontal", 0.0f);
    setFloat("InputMagnitude", 1.0f);
    setFloat("StandingPose", 0.1f);
    setBool("IsStopRU", false);
    setBool("IsStopLU", false);
    setBool("isCrouch", false);
}

// Sends him to the next point of the list chosen by name. Any other name does nothing, and the
// comparison is case-sensitive.
void TerroristController::runing(std::string name) {
    if (isDeadAnim()) return;
    if (name == "Cover")
        SetAgentCoverPoint();
    else if (name == "Alert")
        SetAgentAlertPoint();
}

// Sweeps the aim with a sine of the running time: sideways between -aimingX and aimingX,
// vertically between 0 and aimingY. With 30 and 20, a sine of 1 gives 30 and 20, a sine of 0 gives
// 0 and 10, and a sine of -1 gives -30 and 0. The clock is shared, so terrorists sweep in step.
// The values are stored because aimReset blends back from them.
void TerroristController::aiming() {
    if (isDeadAnim()) return;
    const float t = static_cast<float>(engine().time().time);
    valueAimX = std::sin(t) * aimingX;
    valueAimY = aimingY * (std::sin(t) + 1.0f) * 0.5f;
    setFloat("VerAimAngle", valueAimY);
    setFloat("HorAimAngle", valueAimX);
}

void TerroristController::aimingToPlayer() {
    if (isDeadAnim() || !player) return;
    const engine::Vec3 d = player->transform().position() - transform().position();
    if (glm::dot(d, d) > 1e-12f) {
        // The share of the remaining turn made this frame: 0.2 at 50 frames per second, so he
        // turns fast at first and slower near the end. A frame of 0.1 seconds reaches the full
        // turn.
        const float f = engine().time().dt() * kTurnRate;
        // The direction keeps its height, so the body tilts toward a player above or below;
        // faceGround is the variant that stays upright.
        transform().setRotation(engine::slerp(transform().rotation(), engine::lookRotation(glm::normalize(d)), f));
    }
    // No shots while the reload of the aiming layer plays.
    if (Anim && Anim->layerCount() > 3 && Anim->currentStateName(3) == "Rifle_Reload_2" &&
        Anim->normalizedTime(3) > 0.0f)
        return;
    // Raises the flag that shotLoop reads. The early return above merely skips this and leaves the
    // flag as it was.
    if (CurrentBehave != Behave::TacticalMoveAndFire || MoveAndFireWaitNext) setBool("IsShoot", true);
}

void TerroristController::faceGround(float factor) {
    if (!player) return;
    const engine::Vec3 here = transform().position();
    const engine::Vec3 there = player->transform().position();
    const float a = engine::angle(here, there);
    setFloat("VerAimAngle", a);
    setFloat("HorAimAngle", a);
    engine::Vec3 flat = there - here;
    // Dropping the height keeps him upright while he turns. When the player is straight above or
    // below, nothing is left of the vector and the rotation stays as it is.
    flat.y = 0.0f;
    if (glm::dot(flat, flat) > 1e-12f)
        transform().setRotation(engine::slerp(transform().rotation(), engine::lookRotation(flat), factor));
}

void TerroristController::StandingAimingToPlayer() {
    if (isDeadAnim()) return;
    // This only turns and sets the aim angles. It does not raise IsShoot, so a crouching terrorist
    // fires only if the flag was raised elsewhere.
    faceGround(engine().time().dt() * kTurnRate);
}

void TerroristController::Standing_Roof_Aiming() {
    if (isDeadAnim()) return;
    faceGround(engine().time().dt() * kTurnRate);
}

// ---------------------------------------------------------------- point lists

void TerroristController::setDestination(engine::Vec3 at) {
    if (!navAgent) return;
    navAgent->setDestination(at);
    // Until this is set, arrived answers true and destinationIs false, so the agent's initial
    // destination is not taken for a real order.
    destinationSet_ = true;
}

bool TerroristController::destinationIs(const engine::Ref<engine::SceneObject>& point) const {
    // An exact comparison with the point's present position, so a point that has moved counts as a
    // new destination. The point must not be null; stepList checks that first.
    return navAgent && destinationSet_ && navAgent->destination() == point->transform().position();
}

// Hands out the point under the cursor unless the agent already heads there. Returns whether it stepped;
// endReached tells that the cursor stayed on the last point (no wrapping).
bool TerroristController::stepList(const std::vector<engine::Ref<engine::SceneObject>>& list, int32_t& cursor,
                                   bool wrap, bool& endReached) {
    endReached = false;
    const int32_t count = static_cast<int32_t>(list.size());
    // The cursor can be set from the scene, so it is checked before use and a bad one simply means
    // no step.
    if (count == 0 || cursor < 0 || cursor >= count) return false;
    const engine::Ref<engine::SceneObject>& point = list[static_cast<std::size_t>(cursor)];
    if (!point || destinationIs(point)) return false;
    setDestination(point->transform().position());
    // The cursor names the point for the next call, not the one being approached. With three
    // points it goes 0, 1, 2 as they are handed out; after the third it returns to 0 when
    // wrapping, or stays on 2 and reports the end. A further call then returns false while the
    // agent still has that destination.
    if (cursor + 1 < count)
        cursor += 1;
    else if (wrap)
        cursor = 0;
    else
        endReached = true;
    return true;
}

void TerroristController::SetNavMeshAgentWalkingPoint() {
    bool end = false;
    // A patrol has no end, so wrapping is fixed here, while the cover and alert lists leave it to
    // PingPong.
    stepList(WalkingPoints, walkingIndex, true, end);
}

void TerroristController::SetNavMoveWhileFire() {
    bool end = false;
    stepList(MoveWhileFire, MoveWhileFireIndex, true, end);
}

void TerroristController::SetAgentCoverPoint() {
    bool end = false;
    // PingPong is passed as the wrap flag: after the last point the list starts again from the
    // first and is not walked backwards. When no new point is handed out, pose and isGoToCover
    // stay untouched.
    if (!stepList(CoverPoints, CurrentCoverPoint, PingPong, end)) return;
    RunningAnim();
    isGoToCover = true;
}

void TerroristController::SetAgentAlertPoint() {
    // canCrouch works as a latch: once the last alert point has been given out, further calls
    // return here and he keeps that destination.
    if (canCrouch) return;
    bool end = false;
    if (!stepList(AlertPoints, runningIndex, PingPong, end)) return;
    RunningAnim();
    // Set when the last point becomes the destination, which is before he gets there. With
    // PingPong the end is not reported, so this does not happen.
    if (end) canCrouch = true;
}

// ---------------------------------------------------------------- blinding and alerting

void TerroristController::playRandom(const std::vector<engine::AssetRef>& clips, float volume) {
    // The empty list is turned away before the draw, since an index from an empty range would not
    // be valid.
    if (!audioSouce || clips.empty()) return;
    const int i = engine().random().range(0, static_cast<int>(clips.size()));
    audioSouce->playOneShot(clips[static_cast<std::size_t>(i)], volume);
}

void TerroristController::reloadSound() {
    // Calls that come while this source is still playing are dropped, so reload sounds do not pile
    // up.
    if (audioSouce && !audioSouce->isPlaying()) playRandom(ReloadSound);
}

void TerroristController::MakeEnemyFlash() {
    playRandom(flashSound);
    setBool("isFlash", true);
    isFlashed = true; // a second flash does not lengthen the blindness
}

void TerroristController::getAlert() {
    // Lowered below and raised in setup, so repeated alerts neither restart the group routine nor
    // bring another shout.
    if (!canAlertOther) return;
    cancelScheduled("AlerfSoundWithDelay");
    // The random delay of up to 3 seconds keeps a group alerted together from shouting at the same
    // instant. Any shout still pending is cancelled first, so there is just one.
    schedule("AlerfSoundWithDelay", engine().random().range(0.0f, 3.0f));
    // Has to come before the new routine starts, or it would be stopped too. It also ends a
    // patrol, which would otherwise go on sending him to his walking points.
    stopAllRoutines();
    canAlertOther = false;
    startGroupRoutine();
}

// Starts the fight routine that belongs to MyName and returns false when no name matches. getAlert
// has stopped the other routines by then, so in that case he is left with frameBehaviour alone.
bool TerroristController::startGroupRoutine() {
    if (MyName == "Chiefs")
        startRoutine(_reload_and_shoot(), "_reload_and_shoot");
    else if (MyName == "Commandors")
        startRoutine(AggressiveBehaviour(), "AggressiveBehaviour");
    else if (MyName == "Soldiers")
        startRoutine(_roaming_standing_shooting(), "_roaming_standing_shooting");
    else if (MyName == "Rangers" || MyName == "RoofTarget")
        startRoutine(_standing_shooting(), "_standing_shooting");
    else if (MyName == "rocketLauncher")
        startRoutine(RocketLauncherBehaviour(), "RocketLauncherBehaviour");
    else if (MyName == "Tactical")
        startRoutine(TacticalEnemyBehaviour(), "TacticalEnemyBehaviour");
    else if (MyName == "TacticalExpert")
        startRoutine(TacticalExpertStatic(), "TacticalExpertStatic");
    else
        return false;
    return true;
}

void TerroristController::AlerfSoundWithDelay() {
    playRandom(AlertSounds, 1.0f);
}

// ---------------------------------------------------------------- patrol

engine::Routine TerroristController::_roaming() {
    IsPlayerWalking = true;
    walking();
    while (IsPlayerWalking)
        co_await engine::waitForSeconds(0.2);
    // Both bounds are whole numbers and the upper one is left out, so the rest lasts 3 or 4
    // seconds. The polling above can add up to about 0.2 seconds.
    co_await engine::waitForSeconds(engine().random().range(3, 5));
    startRoutine(_roaming(), "_roaming");
}

// ---------------------------------------------------------------- registration

void registerTerroristController() {
    using T = TerroristController;
    using E = T::Enemies;
    using B = T::Behave;
    // The registry holds these strings rather than the C++ names, so renaming an enumerator does
    // not require changing its string. A new enumerator has to be added here by hand.
    engine::registerEnum<E>("TerroristController.Enemies",
                            {{"Select", E::Select},
                             {"Chief", E::Chief},
                             {"Commandor", E::Commandor},
                             {"Soldier", E::Soldier},
                             {"Ranger", E::Ranger},
                             {"Roof", E::Roof},
                             {"rocketLauncher", E::rocketLauncher},
                             {"Tactical", E::Tactical},
                             {"CustomCover", E::CustomCover},
                             {"TacticalExpert", E::TacticalExpert}});
    engine::registerEnum<B>("TerroristController.Behave",
                            {{"Select", B::Select},
                             {"STANDING", B::STANDING},
                             {"AIMING_RANDOM", B::AIMING_RANDOM},
                             {"AIMING_PLAYER", B::AIMING_PLAYER},
                             {"Crouching", B::Crouching},
                             {"WALKING", B::WALKING},
                             {"RUNING", B::RUNING},
                             {"AIMING_WALKING", B::AIMING_WALKING},
                             {"AIMING_WALKING_PLAYER", B::AIMING_WALKING_PLAYER},
                             {"AIMING_RUNING", B::AIMING_RUNING},
                             {"AIMING_RUNING_PLAYER", B::AIMING_RUNING_PLAYER},
                             {"StandingRoof", B::StandingRoof},
                             {"AggressiveBeh", B::AggressiveBeh},
                             {"TacticalShoot", B::TacticalShoot},
                             {"TacticalMove", B::TacticalMove},
                             {"TacticalCover", B::TacticalCover},
                             {"TacticalMoveAndFire", B::TacticalMoveAndFire}});
    // The op names include "setup" and "AlerfSoundWithDelay", the same strings that start and
    // getAlert pass to schedule. Keep both places spelled alike, odd spellings included.
    engine::registerType<T>("TerroristController")
        .field("TypeOfEnemies", &T::TypeOfEnemies)
        .field("CurrentBehave", &T::CurrentBehave)
        .field("MyName", &T::MyName)
        .field("player", &T::player)
        .field("Health", &T::Health)
        .field("totalhealth", &T::totalhealth)
        .field("dead", &T::dead)
        .field("HealthLocator", &T::HealthLocator)
        .field("flashTime", &T::flashTime)
        .field("initialFlashTime", &T::initialFlashTime)
        .field("isFlashed", &T::isFlashed)
        .field("fireRate", &T::fireRate)
        .field("bulletTime", &T::bulletTime)
        .field("FireClipSize", &T::FireClipSize)
        .field("FireBurst", &T::FireBurst)
        .field("bullet", &T::bullet)
        .field("bulletSpawnPoint", &T::bulletSpawnPoint)
        .field("bulletInaccuracy", &T::bulletInaccuracy)
        .field("bulletInaccuracyWhileFlashed", &T::bulletInaccuracyWhileFlashed)
        .field("FireSound", &T::FireSound)
        .field("AlertSounds", &T::AlertSounds)
        .field("DeadSound", &T::DeadSound)
        .field("HitSound", &T::HitSound)
        .field("ReloadSound", &T::ReloadSound)
        .field("flashSound", &T::flashSound)
        .field("audioController", &T::audioController)
        .field("index", &T::index)
        .field("audioSouce", &T::audioSouce)
        .field("navAgent", &T::navAgent)
        .field("walkSpeed", &T::walkSpeed)
        .field("runSpeed", &T::runSpeed)
        .field("_walkSpeedAnim", &T::_walkSpeedAnim)
        .field("_runSpeedAnim", &T::_runSpeedAnim)
        .field("WalkingPoints", &T::WalkingPoints)
        .field("walkingIndex", &T::walkingIndex)
        .field("AlertPoints", &T::AlertPoints)
        .field("runningIndex", &T::runningIndex)
        .field("CoverPoints", &T::CoverPoints)
        .field("CurrentCoverPoint", &T::CurrentCoverPoint)
        .field("MoveWhileFire", &T::MoveWhileFire)
        .field("MoveWhileFireIndex", &T::MoveWhileFireIndex)
        .field("PingPong", &T::PingPong)
        .field("canCrouch", &T::canCrouch)
        .field("isGoToCover", &T::isGoToCover)
        .field("IsPlayerWalking", &T::IsPlayerWalking)
        .field("Anim", &T::Anim)
        .field("StandingAnim", &T::StandingAnim)
        .field("randomStanding", &T::randomStanding)
        .field("indexOfStandingAnim", &T::indexOfStandingAnim)
        .field("aimingX", &T::aimingX)
        .field("aimingY", &T::aimingY)
        .field("valueAimX", &T::valueAimX)
        .field("valueAimY", &T::valueAimY)
        .field("smoothDelta", &T::smoothDelta)
        .field("canAlertOther", &T::canAlertOther)
        .field("AlertTime", &T::AlertTime)
        .field("AlertDelayTime", &T::AlertDelayTime)
        .field("AttackDelay", &T::AttackDelay)
        .field("CoverDelay", &T::CoverDelay)
        .field("FireTime", &T::FireTime)
        .field("Hide_And_Fire", &T::Hide_And_Fire)
        .field("Up_Down", &T::Up_Down)
        .field("CoverInOut", &T::CoverInOut)
        .field("OnStartGoCover", &T::OnStartGoCover)
        .field("HideFireAfterCover", &T::HideFireAfterCover)
        .field("AttackCoverThenAttack", &T::AttackCoverThenAttack)
        .field("isFireWhileRunning", &T::isFireWhileRunning)
        .field("AttackToCover_Hide", &T::AttackToCover_Hide)
        .field("isCoverInOut", &T::isCoverInOut)
        .field("WaitForCoverDelay", &T::WaitForCoverDelay)
        .field("WaitForAttackDelay", &T::WaitForAttackDelay)
        .field("MoveAndFireWaitNext", &T::MoveAndFireWaitNext)
        .field("DontGoToAtack", &T::DontGoToAtack)
        .field("up_down_index", &T::up_down_index)
        .field("coverCount", &T::coverCount)
        .field("Hide_FireCount", &T::Hide_FireCount)
        .field("AttackingCount", &T::AttackingCount)
        .field("deadReplacement", &T::deadReplacement)
        .field("deadRagdoll", &T::deadRagdoll)
        .field("RemoveBodyComponent", &T::RemoveBodyComponent)
        .field("CurrentMat", &T::CurrentMat)
        .field("attackerPos2", &T::attackerPos2)
        .field("attackDir2", &T::attackDir2)
        .field("myTransform", &T::myTransform)
        .field("raymask", &T::raymask)
        .op("MakeEnemyFlash", &T::MakeEnemyFlash)
        .op("damageHit", &T::damageHit)
        .op("getAlert", &T::getAlert)
        .op("setup", &T::setup)
        .op("AlerfSoundWithDelay", &T::AlerfSoundWithDelay)
        .op("standing", &T::standing)
        .op("aiming", &T::aiming)
        .op("walking", &T::walking)
        .op("runing", &T::runing)
        .op("RunningAnim", &T::RunningAnim)
        .op("stoped", &T::stoped)
        .op("defaultAnim", &T::defaultAnim)
        .op("aimingToPlayer", &T::aimingToPlayer)
        .op("StandingAimingToPlayer", &T::StandingAimingToPlayer)
        .op("Standing_Roof_Aiming", &T::Standing_Roof_Aiming)
        .op("SetAgentCoverPoint", &T::SetAgentCoverPoint)
        .op("SetAgentAlertPoint", &T::SetAgentAlertPoint)
        .op("SetNavMeshAgentWalkingPoint", &T::SetNavMeshAgentWalkingPoint)
        .op("SetNavMoveWhileFire", &T::SetNavMoveWhileFire)
        .op("_roaming", &T::_roaming)
        .op("_reload_and_shoot", &T::_reload_and_shoot)
        .op("_roaming_standing_shooting", &T::_roaming_standing_shooting)
        .op("_standing_shooting", &T::_standing_shooting)
        .op("AggressiveBehaviour", &T::AggressiveBehaviour)
        .op("RocketLauncherBehaviour", &T::RocketLauncherBehaviour)
        .op("TacticalEnemyBehaviour", &T::TacticalEnemyBehaviour)
        .op("TacticalExpertStatic", &T::TacticalExpertStatic)
        .op("MoveStaticAndFire", &T::MoveStaticAndFire)
        .op("CoverThenAlertAndAttack", &T::CoverThenAlertAndAttack)
        .op("TacticalCoverInOut", &T::TacticalCoverInOut)
        .op("Dead", &T::Dead)
        .op("RagdollInstantiate", &T::RagdollInstantiate);
}
