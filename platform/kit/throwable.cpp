/*
 * Launches fused projectiles and runs them until they blow up. throwFrom takes a pooled object or
 * creates a bare one, copies its settings onto the projectile component and arms it, so the flight
 * no longer needs the launcher. Each update checks the fuse first, then, unless the projectile is
 * at rest, applies gravity and moves it by one ray step that may bounce. The blast asks the hook
 * about the effect, gathers the colliders in its radius, drops the shielded ones, reports the
 * others to the hook and hurts each receiver once before the object is destroyed.
 */
#include "platform/kit/throwable.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/pool.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/engine/transform.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/hooks.h"
#include "platform/kit/query.h"
#include "platform/physics/collider.h"

namespace kit {

namespace {
constexpr double kTimeEpsilon = 1e-6;
constexpr float kSurfaceGap = 0.02f;  // kept between a bouncing projectile and the surface it struck
constexpr float kRestSpeed = 1.0f;    // slower than this after a bounce on a floor, it lies still
// As the y of a unit normal, 0.7 is a slope of about 45 degrees.
constexpr float kFloorNormalY = 0.7f; // a surface this level counts as floor
} // namespace

// ---- Throwable

void Throwable::awake() {
    engine::Pools& pools = engine::Pools::of(engine());
    if (projectile) pools.reserve(projectile, 1, object().scene());
    if (explosionEffect) pools.reserve(explosionEffect, 1, object().scene());
    // Rendered now, not at the first throw or blast in play (a blast's clip took several milliseconds).
    audio::preload(throwSound);
    audio::preload(explosionSound);
}

ThrownProjectile* Throwable::throwFrom(engine::Vec3 origin, engine::Vec3 direction, physics::BodyId ignore) {
    // The aim is normalised before the lift is added, so its length can't weaken the lift, and
    // again after, so the speed is exactly throwSpeed. A level aim with lift 0.25 rises by
    // atan(0.25), about 14 degrees. The direction must not be zero.
    engine::Vec3 dir = glm::normalize(glm::normalize(direction) + engine::kUp * throwLift);
    engine::SceneObject* o = nullptr;
    if (projectile) o = engine::Pools::of(engine()).take(projectile, origin, engine::lookRotation(dir));
    // Reached with no template set, and also when the pool returns nothing.
    if (!o) {
        engine::Scene* scene = object().scene();
        o = &(scene ? *scene : *engine().activeScene()).createObject(object().name() + " (thrown)");
        o->transform().setPosition(origin);
    }
    auto* p = o->getComponent<ThrownProjectile>();
    // A reused object may still have its component, so each setting below is written again on
    // every throw.
    if (!p) p = &o->addComponent<ThrownProjectile>();
    p->velocity = dir * throwSpeed;
    p->fuse = fuse;
    p->blastRadius = blastRadius;
    p->damage = damage;
    p->flashBang = flashBang;
    p->gravity = gravity;
    p->bounce = bounce;
    p->explosionEffect = explosionEffect;
    p->explosionSound = explosionSound;
    p->ignoreLayers = ignoreLayers;
    p->ignoreBody = ignore;
    // Must follow the copies, because arm reads the fuse. It also sets armed_, which keeps a later
    // start() from lighting the fuse a second time.
    p->arm();
    if (throwSound) audio::Audio::of(engine()).playAt(throwSound.name, origin);
    return p;
}

// ---- ThrownProjectile

void ThrownProjectile::onPooled() {
    // Without this reset a reused projectile would keep exploded_ set, and update would return at
    // once, leaving it hanging where it was thrown.
    armed_ = exploded_ = effectPlayed_ = resting_ = false;
    explodeAt_ = 0;
}

void ThrownProjectile::arm() {
    armed_ = true;
    // A point on the engine's clock, not a countdown: armed at 10 s with a fuse of 3, it goes off
    // in the first update at 13 s or later.
    explodeAt_ = engine().time().time + fuse;
}

void ThrownProjectile::start() {
    if (!armed_) arm();
}

void ThrownProjectile::update() {
    if (exploded_) return;
    float dt = engine().time().dt();
    if (dt <= 0) return;
    // Tested before resting_, since a projectile lying still must go off too. The epsilon accepts
    // a frame that rounding left just short of the deadline.
    if (engine().time().time + kTimeEpsilon >= explodeAt_) {
        explode();
        return;
    }
    if (resting_) return;
    // Gravity changes the velocity before the step uses it: 9.81 over 0.02 s takes about 0.196 off
    // the upward speed, and the ray already follows the new path.
    velocity.y -= gravity * dt;
    engine::Vec3 pos = transform().position();
    physics::RaycastHit hit;
    if (detail::stepRay(engine(), pos, velocity, dt, detail::maskWithout(ignoreLayers), hit, ignoreBody)) {
        // The whole velocity is scaled, along the surface as well as away from it. Landing on a
        // level floor at (3, -4, 0) with bounce 0.35 gives (1.05, 1.4, 0), a speed of 1.75, so it
        // flies on; it rests only once this falls below 1.
        velocity = glm::reflect(velocity, hit.normal) * bounce;
        // Starting the next ray on the surface itself could strike the same surface again.
        pos += hit.normal * kSurfaceGap;
        // Slowness alone is not enough: against a wall the projectile has to keep falling.
        if (hit.normal.y > kFloorNormalY && glm::length(velocity) < kRestSpeed) {
            resting_ = true;
            velocity = engine::Vec3(0.0f);
        }
    }
    transform().setPosition(pos);
}

// Only the line to the collider's centre is tested. ignoreBody is not passed on, so the thrower's
// body can block this line unless its layer is ignored.
bool ThrownProjectile::exposed(engine::Vec3 centre, physics::Collider& c) const {
    engine::Vec3 target = c.transform().transformPoint(c.center);
    engine::Vec3 d = target - centre;
    float dist = glm::length(d);
    // Too short to divide by below; a collider centred on the blast counts as reached.
    if (dist < 1e-4f) return true;
    physics::RaycastHit hit;
    // Nothing solid on the way (the centre may sit inside c itself) means nothing shields it.
    if (!detail::castRay(engine(), centre, d / dist, dist, detail::maskWithout(ignoreLayers), hit))
        return true;
    // Another collider on the same object counts as reaching c, but one on a child object does
    // not.
    if (hit.collider == &c || &hit.collider->object() == &c.object()) return true;
    // With the centre 5 units away, a hit at 4.9995 still counts as reaching it, while one at 4.9
    // shields c.
    return hit.distance >= dist - 1e-3f;
}

void ThrownProjectile::explode() {
    if (exploded_) return;
    // Set before any hook or receiver runs, so a call back into explode() from one of them returns
    // at once.
    exploded_ = true;
    Explosion ex;
    ex.projectile = this;
    ex.centre = transform().position();
    ex.radius = blastRadius;
    ex.damage = damage;
    ex.flashBang = flashBang;
    Hooks& h = hooks(engine());
    if (h.explosionEffect(ex)) {
        effectPlayed_ = true;
        if (explosionEffect)
            engine::Pools::of(engine()).take(explosionEffect, ex.centre, engine::Quat(1, 0, 0, 0));
        if (explosionSound) audio::Audio::of(engine()).playAt(explosionSound.name, ex.centre);
    }
    inBlast_.clear();
    served_.clear();
    physics::overlapSphere(engine(), ex.centre, blastRadius, detail::maskWithout(ignoreLayers), inBlast_);
    for (physics::Collider* c : inBlast_) {
        if (&c->object() == &object() || !exposed(ex.centre, *c)) continue;
        // Runs per collider, so an object with three exposed colliders is reported three times,
        // though its receiver is hurt once and by the full damage, whatever the distance.
        h.explosionHit(ex, *c);
        // A receiver with several colliders in the blast is hurt once.
        auto* r = c->object().getComponentInParent<DamageReceiver>();
        if (r && std::find(served_.begin(), served_.end(), r) == served_.end()) {
            served_.push_back(r);
            r->takeDamage(damage);
        }
    }
    // Left to the end because ex.projectile and both lists belong to this component.
    engine().destroy(object());
}

namespace detail {
void registerThrowables() {
    engine::registerType<Throwable>("Throwable")
        .field("slot", &Throwable::slot)
        .field("projectile", &Throwable::projectile)
        .field("throwSpeed", &Throwable::throwSpeed)
        .field("throwLift", &Throwable::throwLift)
        .field("fuse", &Throwable::fuse)
        .field("blastRadius", &Throwable::blastRadius)
        .field("damage", &Throwable::damage)
        .field("flashBang", &Throwable::flashBang)
        .field("gravity", &Throwable::gravity)
        .field("bounce", &Throwable::bounce)
        .field("explosionEffect", &Throwable::explosionEffect)
        .field("throwSound", &Throwable::throwSound)
        .field("explosionSound", &Throwable::explosionSound)
        .field("ignoreLayers", &Throwable::ignoreLayers);
    engine::registerType<ThrownProjectile>("ThrownProjectile")
        .field("velocity", &ThrownProjectile::velocity)
        .field("fuse", &ThrownProjectile::fuse)
        .field("blastRadius", &ThrownProjectile::blastRadius)
        .field("damage", &ThrownProjectile::damage)
        .field("flashBang", &ThrownProjectile::flashBang)
        .field("gravity", &ThrownProjectile::gravity)
        .field("bounce", &ThrownProjectile::bounce)
        .field("explosionEffect", &ThrownProjectile::explosionEffect)
        .field("explosionSound", &ThrownProjectile::explosionSound)
        .field("ignoreLayers", &ThrownProjectile::ignoreLayers)
        .op("Explode", &ThrownProjectile::Explode);
}
} // namespace detail

} // namespace kit
