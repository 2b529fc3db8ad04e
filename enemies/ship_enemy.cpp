// ShipEnemy, part one: wake/enable/start, alerting, the movement modes, the frame update and the
// next-point routine. Damage, death and the body are in ship_enemy_death.cpp.
#include "enemies/ship_enemy.h"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "enemies/hit_point.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/pool.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/indicators/indicators.h"
#include "platform/kit/body_remover.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_movement.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"

namespace {

// Length of the shot ray: a player farther off than 200 units is not hit, though the flash and the
// sound still come.
constexpr float kShotRange = 200.0f;
// A remaining path longer than this counts as still travelling, so a patrolling soldier need not
// reach its waypoint exactly.
constexpr float kArrived = 0.2f;
// A standing chaser asks for a new path only once the player has moved this far from its destination:
// a new request every frame keeps the path pending for good, and a pending path has no length.
constexpr float kRetarget = 0.5f;
// Frame times summed in float can fall a hair short of an exact multiple of the fire rate; a shot due
// on that frame would slip to the next one and the rate would drift.
constexpr float kTimerSlack = 1e-4f;

} // namespace

// ---------------------------------------------------------------- set-up

// While its level wakes (or when it does, if it wakes with the level), so its first waking and its death
// in play build nothing.
void ShipEnemy::prepare() {
    // awake() calls this again, so the flag keeps the pool reservation and the gun's parts from
    // being made twice.
    if (ready_) return;
    ready_ = true;
    // Its body is built now and only switched on at death.
    if (deadReplacement) engine::Pools::of(engine()).reserve(deadReplacement, 1, object().scene());
    bodyColliders_.reserve(32);
    bodyParts_.reserve(32);
    CurrentWaypoints.reserve(Waypoints.size()); // filled at its waking
    for (const auto* list : {&hitSounds, &AlertAnnouncings})
        audio::preload(*list);
    audio::preload(FireSound);
    audio::preload(DeadSound);
    // The gun falls on death: its body's parts are added now, switched off, so dying builds nothing.
    if (GunObject) {
        engine::SceneObject& gun = *GunObject;
        if (engine::Scene* scene = gun.scene()) scene->expectRoots(1); // it leaves the soldier's hand
        // A gun that already has a rigid body keeps it as authored, and gunBody_ is not set here.
        // The collider below follows the same rule, and a collider of any shape counts.
        if (!gun.getComponent<physics::Rigidbody>()) {
            gunBody_ = &gun.addComponent<physics::Rigidbody>();
            gunBody_->setEnabled(false);
        }
        if (!gun.getComponent<physics::Collider>()) { // its mesh is approximated by a box
            gunCollider_ = &gun.addComponent<physics::BoxCollider>();
            gunCollider_->setEnabled(false);
        }
    }
}

void ShipEnemy::awake() {
    prepare();
    if (AlertDelayed) schedule("AlertNow", alertDelayedTime);
    CurrentWaypoints.clear();
    CurrentWaypoints.reserve(Waypoints.size());
    // The route is copied as world positions, so it stays put when the waypoint objects move
    // later. An empty entry becomes the soldier's own position, which keeps the indexes in step
    // with Waypoints.
    for (const auto& w : Waypoints)
        CurrentWaypoints.push_back(w ? w->transform().position() : transform().position());
    // With canDetectPlayer off, doDetect() also switches the detector sphere off.
    if (Detector)
        if (auto* hp = Detector->getComponent<HitPoint>())
            hp->doDetect(DetectorRange, canDetectPlayer, canAlertOther);
    if (Muzzle) Muzzle->setActive(false);
    muzzleShown_ = false;
    if (RandomTextures && !Textures.empty()) {
        // The draw is used directly as an index, so it relies on range() leaving out its upper
        // bound: three textures give 0, 1 or 2. One draw serves all the meshes, so the parts
        // match.
        selectedTexture = engine().random().range(0, static_cast<int>(Textures.size()));
        for (const auto& r : bodyMeshes)
            if (r) r->material = Textures[static_cast<std::size_t>(selectedTexture)];
    }
}

void ShipEnemy::onEnable() {
    RemoveBodyComponent = object().getComponent<kit::BodyRemover>();
    // With removeBody set, the remover is switched off whenever the soldier is enabled, so it is
    // not at work on a living one.
    if (removeBody && RemoveBodyComponent) RemoveBodyComponent->setEnabled(false);
}

// The agent and the animator are looked up here and not in awake(), and either may be missing,
// which is why the methods test them before use.
void ShipEnemy::start() {
    agent_ = object().getComponent<nav::NavMeshAgent>();
    animator_ = object().getComponentInChildren<anim::Animator>();
    // Every soldier is authored with at least one waypoint; one without simply stands.
    if (agent_ && currentIndex >= 0 && currentIndex < static_cast<int32_t>(CurrentWaypoints.size()))
        agent_->setDestination(CurrentWaypoints[static_cast<std::size_t>(currentIndex)]);
    // An audio source assigned in the data wins; otherwise the first one found among the children
    // is used.
    if (!AudioManager) AudioManager = object().getComponentInChildren<audio::AudioSource>();
    indicators::Indicators::of(engine()).add(object(), 0);
}

// ---------------------------------------------------------------- alerting

void ShipEnemy::CanAlert(bool value) {
    // Already alerted: no second shout, and the neighbours have been told.
    if (value && Alerted) return;
    // Set before the neighbours are told, for two reasons. The detector passes the alarm on only
    // if its owner is already alerted, and a neighbour woken in this call may search its own
    // sphere and find this soldier, where the flag ends the chain instead of sending it back and
    // forth.
    Alerted = value;
    if (animator_) {
        animator_->setBool("Alerted", value);
        if (Detector) {
            if (auto* rb = Detector->getComponent<physics::Rigidbody>()) rb->isKinematic = false;
            if (auto* hp = Detector->getComponent<HitPoint>()) {
                // Permission comes first: alertNeighbours() treats those already inside as new
                // entries, and these are ignored while alerting is not armed.
                hp->alertOthers(canAlertOther);
                if (value) hp->alertNeighbours();
            }
        }
    }
    if (AudioManager) playRandom(AlertAnnouncings);
}

// Argument-free form of CanAlert(true), used by the timer that awake() sets for a delayed alert.
void ShipEnemy::AlertNow() {
    CanAlert(true);
}

bool ShipEnemy::statusAlert() {
    return Alerted;
}

void ShipEnemy::setNormalState() {
    Alerted = false;
    canDetectPlayer = false;
    canAlertOther = false;
    if (Detector)
        if (auto* hp = Detector->getComponent<HitPoint>()) {
            // The order matters. doDetect() switches the sphere off, and only then can
            // alertOthers(false) last: with the sphere still on and no permission from the owner,
            // clearing the flag would arm it again at once.
            hp->doDetect(DetectorRange, false, false);
            hp->alertOthers(false);
        }
    // Also ends a chase, since a standing soldier acts only as a FOLLOWER.
    AlertMotions = AlertBehaviour::CHANGE_POSITIONS;
}

void ShipEnemy::playRandom(const std::vector<engine::AssetRef>& clips) {
    // An empty list has to stop here, as there would be no valid index to draw.
    if (!AudioManager || clips.empty()) return;
    const int i = engine().random().range(0, static_cast<int>(clips.size()));
    AudioManager->playOneShot(clips[static_cast<std::size_t>(i)]);
}

// ---------------------------------------------------------------- movement modes

void ShipEnemy::blendState(float target) {
    // Moves State_ID one step per call, so the pose changes gradually and the mode methods must
    // call it every frame. With speedOfChangeState 5 and frames of 0.02 seconds a step is 0.1, and
    // going from 2 to 3 takes about ten frames.
    if (!animator_) return;
    const float current = animator_->getFloat("State_ID");
    if (current == target) return;
    const float step = static_cast<float>(engine().time().smoothDeltaTime) * speedOfChangeState;
    animator_->setFloat("State_ID", engine::moveTowards(current, target, step));
}

void ShipEnemy::idle() {
    // The agent's speed doubles as the record of the current mode: stop and resume are sent only
    // when it differs, not every frame. Code that changes the speed elsewhere therefore also
    // decides whether the next mode call takes effect.
    if (agent_ && agent_->speed != 0.0f) {
        agent_->speed = 0.0f;
        agent_->acceleration = 80.0f;
        agent_->stop();
    }
    blendState(static_cast<float>(idleID));
    canFire = false;
}

void ShipEnemy::walk() {
    if (agent_ && agent_->speed != walkSpeed) {
        agent_->speed = walkSpeed;
        agent_->acceleration = 20.0f;
        agent_->resume();
    }
    blendState(2.0f);
    canFire = false;
}

void ShipEnemy::run() {
    // Running clears the firing time, so only firing without a run in between counts toward a
    // change of position.
    currentFireTime = 0.0f;
    if (agent_ && agent_->speed != runSpeed) {
        agent_->speed = runSpeed;
        agent_->acceleration = 20.0f;
        agent_->resume();
    }
    blendState(2.0f);
    canFire = false;
}

void ShipEnemy::runToNewSpot() {
    // Coming straight from run() the speed already matches, so the acceleration stays at 20; the
    // softer 10 applies only when it sets off from another speed.
    if (agent_ && agent_->speed != runSpeed) {
        agent_->speed = runSpeed;
        agent_->acceleration = 10.0f;
        agent_->resume();
    }
    blendState(2.0f);
    canFire = false;
    // Close enough to the new spot it halts and fires, and clearing the flag lets the next frame
    // take up the chase again.
    if (agent_ && agent_->remainingDistance() < stopingDistanceWhileFiring) {
        fire();
        isChangingPos = false;
    }
}

void ShipEnemy::fire() {
    if (agent_ && agent_->speed != 0.0f) {
        agent_->speed = 0.0f;
        agent_->acceleration = 80.0f;
        agent_->stop();
    }
    // The stance follows the alert behaviour; OTHER leaves the pose as it is.
    switch (AlertMotions) {
    case AlertBehaviour::FOLLOWER:
    case AlertBehaviour::CHANGE_POSITIONS:
        blendState(3.0f);
        break;
    case AlertBehaviour::CROUCHER:
        blendState(4.0f);
        break;
    case AlertBehaviour::OTHER:
        break;
    }
    // update() shoots before it chooses a mode, so permission given here counts from the next
    // frame.
    canFire = true;
    currentFireTime += static_cast<float>(engine().time().smoothDeltaTime);
    if (currentFireTime > timeToChangePosition) {
        // Reset before the pick, so a failed pick waits a whole period instead of trying again
        // every frame.
        currentFireTime = 0.0f;
        pickNewSpot();
    }
}

void ShipEnemy::pickNewSpot() {
    const engine::Vec3 here = transform().position();
    // The guess lies within sphereRadius of the soldier and may be moved by up to sphereRadius
    // again to reach the mesh. With a radius of 5 the spot can be as far as 10 units away.
    const engine::Vec3 guess = here + engine().random().insideUnitSphere() * sphereRadius;
    engine::Vec3 spot;
    // Off the mesh there is nowhere to go: keep firing from here.
    if (!nav::samplePosition(engine(), guess, sphereRadius, spot)) return;
    changedPos = spot;
    // A chaser goes there through isChangingPos. A patrolling soldier of another behaviour needs
    // no flag: the new destination leaves more than kArrived to go, so walkerUpdate() makes it
    // run.
    if (agent_) agent_->setDestination(changedPos);
    isChangingPos = true;
}

void ShipEnemy::lookAtPlayer() {
    if (!PlayerTaregt) return;
    engine::Vec3 d = PlayerTaregt->transform().position() - transform().position();
    // Height is dropped so that the soldier turns without tilting.
    d.y = 0.0f;
    // A player straight above or below leaves no level direction to look along.
    if (glm::dot(d, d) < 1e-8f) return;
    const float t = static_cast<float>(engine().time().smoothDeltaTime) * speedOfLook;
    // Turns by a fraction of the angle that remains, so it slows as it comes round. With t = 0.1,
    // 90 degrees off becomes 81, then 72.9.
    transform().setRotation(engine::slerp(transform().rotation(), engine::lookRotation(d), t));
}

bool ShipEnemy::findPlayer() {
    // The search by tag runs only while no player is held; a found one is kept for later calls.
    if (!PlayerTaregt) PlayerTaregt = engine().findWithTag("Player");
    return static_cast<bool>(PlayerTaregt);
}

// ---------------------------------------------------------------- frame update

void ShipEnemy::update() {
    if (Dead) return;
    if (animator_) {
        const std::string_view state = animator_->currentStateName(0);
        // Hit_1 and Hit_2 count as soon as they are the current state; the time condition belongs
        // to Hit_3 alone. While a hit plays, the return below skips both shooting and movement.
        if (state == "Hit_1" || state == "Hit_2" ||
            (state == "Hit_3" && animator_->normalizedTime(0) > 0.0f)) {
            OnHit = true;
            if (agent_ && agent_->speed != 0.0f) {
                agent_->acceleration = 80.0f;
                // Zero speed also makes the next walk() or run() see a difference and resume the
                // agent.
                agent_->speed = 0.0f;
                agent_->stop();
            }
            return;
        }
    }
    OnHit = false;
    shotThisFrame_ = false;
    if (canFire) shoot();
    // The flash stays on until the next frame that gets here without a shot; muzzleShown_ avoids
    // switching the object off again every frame.
    if (!shotThisFrame_ && muzzleShown_ && Muzzle) {
        Muzzle->setActive(false);
        muzzleShown_ = false;
    }
    // An empty route is tested first, as it overrides BasicBehavior. Of the rest, everything but
    // WALKER shares the standing update.
    if (CurrentWaypoints.empty())
        unroutedUpdate();
    else if (BasicBehavior == Movement::WALKER)
        walkerUpdate();
    else
        standingUpdate();
}

void ShipEnemy::shoot() {
    fireTimer += engine().time().dt();
    // fireRate is the number of seconds between shots. The overshoot is dropped at the reset, so
    // frames of 0.03 seconds with a rate of 0.1 give a shot every 0.12 seconds.
    if (fireTimer + kTimerSlack < fireRate) return;
    fireTimer = 0.0f;
    shotThisFrame_ = true;
    if (Muzzle) {
        Muzzle->setActive(true);
        muzzleShown_ = true;
    }
    if (findPlayer()) {
        const engine::Vec3 from = Muzzle ? Muzzle->transform().position() : transform().position();
        engine::Vec3 dir = PlayerTaregt->transform().position() - from;
        const float len = glm::length(dir);
        physics::RaycastHit hit;
        // The length is tested before the division, because a player exactly at the muzzle gives
        // no direction.
        if (len > 0.0f &&
            physics::raycast(engine(), from, dir / len, kShotRange, physics::kDefaultMask, hit)) {
            engine::SceneObject* struck = hit.object();
            if (struck && struck->compareTag("Player")) {
                // The first shot that reaches the player only finds who to hurt.
                if (!damagePlayerRef)
                    damagePlayerRef = struck->getComponent<kit::PlayerBody>();
                else
                    damagePlayerRef->applyDamage(damageTopPlayer, &object(), false);
            } else if (AlertMotions != AlertBehaviour::FOLLOWER) {
                // Something other than the player stopped the shot, so the soldier starts to
                // chase, which may bring it to a clear line. A ray that strikes nothing changes no
                // behaviour.
                AlertMotions = AlertBehaviour::FOLLOWER;
            }
        }
    }
    // The sound goes with every shot, even if no player was found or hit.
    if (AudioManager) AudioManager->playOneShot(FireSound);
}

void ShipEnemy::walkerUpdate() {
    if (!agent_) return;
    // Time on the way to nextPoint counts toward StayTime as well. With StayTime 5, a walk of 6
    // seconds uses it up, and the soldier moves on as soon as it arrives.
    if (nextPoint >= 0 && nextPoint < static_cast<int32_t>(CurrentWaypoints.size()) &&
        agent_->destination() == CurrentWaypoints[static_cast<std::size_t>(nextPoint)])
        moveTime += static_cast<float>(engine().time().smoothDeltaTime);

    if (Alerted) {
        if (!findPlayer()) return;
        const engine::Vec3 playerPos = PlayerTaregt->transform().position();
        if (AlertMotions == AlertBehaviour::FOLLOWER) {
            // While it changes position the player must not replace the destination, or the new
            // spot would be lost.
            if (!isChangingPos && agent_->destination() != playerPos) agent_->setDestination(playerPos);
            float distance = agent_->remainingDistance();
            // A pending path, or one of unknown length, gives no usable distance; the straight
            // line stands in so that the choice between running and firing can still be made.
            if (agent_->pathPending() || std::isinf(distance))
                distance = glm::distance(transform().position(), isChangingPos ? changedPos : playerPos);
            // Written as a negation so that a distance that is not a number leads to running, not
            // firing.
            if (!(distance < FireDistance)) {
                run();
            } else if (isChangingPos) {
                runToNewSpot();
            } else {
                fire();
                lookAtPlayer();
            }
            // A chaser leaves here, before the StayTime step, so it does not go on to the next
            // patrol point.
            return;
        }
        // Any other alerted soldier keeps to its patrol at a run and fires only where it stops,
        // moving on once StayTime is over.
        if (agent_->remainingDistance() > kArrived) {
            run();
            return;
        }
        fire();
        engine().log().info("Do Fire 2");
        lookAtPlayer();
    } else {
        if (agent_->remainingDistance() > kArrived) {
            walk();
            return;
        }
        idle();
    }

    moveTime += static_cast<float>(engine().time().smoothDeltaTime);
    if (moveTime >= StayTime) {
        // Cleared before the routine starts: a random draw may take several frames, and a full
        // timer would start NextPoint() again in each of them.
        moveTime = 0.0f;
        startRoutine(NextPoint(), "NextPoint");
    }
}

void ShipEnemy::standingUpdate() {
    // Only chasers act here. The others return with agent, pose and canFire untouched.
    if (AlertMotions != AlertBehaviour::FOLLOWER) return;
    if (!Alerted) {
        idle();
        return;
    }
    if (!PlayerTaregt) {
        findPlayer();
        return;
    }
    if (!agent_) return;
    // A standing soldier that has fired long enough runs to its new spot before it chases again;
    // fire() keeps the firing time, so this comes every timeToChangePosition seconds.
    if (isChangingPos) {
        // Must come before the chase below, which would set the destination back to the player.
        runToNewSpot();
        return;
    }
    const engine::Vec3 playerPos = PlayerTaregt->transform().position();
    // A player 0.3 units from the current destination leaves the path alone; one 0.6 away brings a
    // new request.
    if (glm::distance(agent_->destination(), playerPos) > kRetarget) agent_->setDestination(playerPos);
    float distance = agent_->remainingDistance();
    if (agent_->pathPending() || std::isinf(distance)) distance = glm::distance(transform().position(), playerPos);
    if (!(distance < FireDistance)) {
        run();
        return;
    }
    fire();
    engine().log().info("Do Fire 3");
    lookAtPlayer();
}

void ShipEnemy::unroutedUpdate() {
    // No patrol points: calm it stands at ease; alerted, a chaser chases and any other fights from where
    // it stands.
    if (!Alerted) {
        idle();
        return;
    }
    if (AlertMotions == AlertBehaviour::FOLLOWER) {
        // Works without a route, since the standing update reads no waypoints.
        standingUpdate();
        return;
    }
    if (!findPlayer()) return;
    // FireDistance is not consulted: it fires however far away the player is.
    fire();
    lookAtPlayer();
}

// ---------------------------------------------------------------- next patrol point

engine::Routine ShipEnemy::NextPoint() {
    const int count = static_cast<int>(CurrentWaypoints.size());
    if (count == 0) co_return;
    if (!randomizePoints) {
        currentIndex += 1;
        // The route runs in a circle: three points give 0, 1, 2, 0. An index below zero also
        // starts again at 0.
        if (currentIndex >= count || currentIndex < 0) currentIndex = 0;
    } else if (count > 1) {
        int drawn = engine().random().range(0, count);
        // Draws until the point differs from the present one, one draw per frame, so bad luck
        // costs frames and does not hold up the game. It can end only because count is above 1,
        // and currentIndex keeps its old value until then.
        while (drawn == currentIndex) {
            co_await engine::nextFrame();
            drawn = engine().random().range(0, count);
        }
        currentIndex = drawn;
    } else {
        // A single waypoint has no other point to draw: the soldier keeps to it.
        currentIndex = 0;
    }
    // Lets walkerUpdate() recognise this destination and count the travel time.
    nextPoint = currentIndex;
    if (agent_) agent_->setDestination(CurrentWaypoints[static_cast<std::size_t>(currentIndex)]);
    // An alerted soldier calls out again each time it changes point.
    if (Alerted && AudioManager) playRandom(AlertAnnouncings);
}

// ---------------------------------------------------------------- registration

void registerShipEnemy() {
    using S = ShipEnemy;
    engine::registerEnum<S::Movement>(
        "ShipEnemy.Movement",
        {{"IDLE", S::Movement::IDLE}, {"WALKER", S::Movement::WALKER}, {"OTHER", S::Movement::OTHER}});
    engine::registerEnum<S::AlertBehaviour>("ShipEnemy.AlertBehaviour",
                                            {{"FOLLOWER", S::AlertBehaviour::FOLLOWER},
                                             {"CROUCHER", S::AlertBehaviour::CROUCHER},
                                             {"CHANGE_POSITIONS", S::AlertBehaviour::CHANGE_POSITIONS},
                                             {"OTHER", S::AlertBehaviour::OTHER}});
    // Running state such as moveTime and fireTimer is registered along with the settings. Members
    // ending in an underscore are left out, as prepare(), awake(), start() and update() set them
    // up again.
    engine::registerType<S>("ShipEnemy")
        .field("BasicBehavior", &S::BasicBehavior)
        .field("AlertMotions", &S::AlertMotions)
        .field("Alerted", &S::Alerted)
        .field("Dead", &S::Dead)
        .field("AlertDelayed", &S::AlertDelayed)
        .field("alertDelayedTime", &S::alertDelayedTime)
        .field("canDetectPlayer", &S::canDetectPlayer)
        .field("canAlertOther", &S::canAlertOther)
        .field("Detector", &S::Detector)
        .field("DetectorRange", &S::DetectorRange)
        .field("walkSpeed", &S::walkSpeed)
        .field("runSpeed", &S::runSpeed)
        .field("StayTime", &S::StayTime)
        .field("FireDistance", &S::FireDistance)
        .field("moveTime", &S::moveTime)
        .field("speedOfLook", &S::speedOfLook)
        .field("speedOfChangeState", &S::speedOfChangeState)
        .field("idleID", &S::idleID)
        .field("randomizePoints", &S::randomizePoints)
        .field("currentIndex", &S::currentIndex)
        .field("nextPoint", &S::nextPoint)
        .field("Waypoints", &S::Waypoints)
        .field("CurrentWaypoints", &S::CurrentWaypoints)
        .field("PlayerTaregt", &S::PlayerTaregt)
        .field("TotalHelath", &S::TotalHelath)
        .field("Muzzle", &S::Muzzle)
        .field("GunObject", &S::GunObject)
        .field("fireRate", &S::fireRate)
        .field("damageTopPlayer", &S::damageTopPlayer)
        .field("fireTimer", &S::fireTimer)
        .field("canFire", &S::canFire)
        .field("timeToChangePosition", &S::timeToChangePosition)
        .field("currentFireTime", &S::currentFireTime)
        .field("sphereRadius", &S::sphereRadius)
        .field("stopingDistanceWhileFiring", &S::stopingDistanceWhileFiring)
        .field("isChangingPos", &S::isChangingPos)
        .field("changedPos", &S::changedPos)
        .field("OnHit", &S::OnHit)
        .field("hitTrg", &S::hitTrg)
        .field("hitForce", &S::hitForce)
        .field("destroyTime", &S::destroyTime)
        .field("deadReplacement", &S::deadReplacement)
        .field("dead", &S::dead)
        .field("RemoveBodyComponent", &S::RemoveBodyComponent)
        .field("removeBody", &S::removeBody)
        .field("notParent", &S::notParent)
        .field("RandomTextures", &S::RandomTextures)
        .field("Textures", &S::Textures)
        .field("bodyMeshes", &S::bodyMeshes)
        .field("selectedTexture", &S::selectedTexture)
        .field("AlertAnnouncings", &S::AlertAnnouncings)
        .field("hitSounds", &S::hitSounds)
        .field("FireSound", &S::FireSound)
        .field("DeadSound", &S::DeadSound)
        .field("AudioManager", &S::AudioManager)
        .field("damagePlayerRef", &S::damagePlayerRef)
        .field("FPSWalker", &S::FPSWalker)
        .field("attackerPos2", &S::attackerPos2)
        .op("getDamage", &S::getDamage)
        .op("CanAlert", &S::CanAlert)
        .op("AlertNow", &S::AlertNow)
        .op("statusAlert", &S::statusAlert)
        .op("setNormalState", &S::setNormalState)
        .op("NextPoint", &S::NextPoint);
}
