/*
 * Passes a Rigidbody's calls on to the simulated body behind body_. Reads and wakeUp take the
 * world as it stands, while calls that change motion or pose go through ready(), which flushes
 * pending body work first. Enabling attaches the component to the physics system; disabling or
 * destroying it detaches it.
 */
#include "platform/physics/rigidbody.h"

#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/physics/physics_system.h"

#include <algorithm>
#include <cmath>

namespace physics {

namespace {
World* worldOf(const Rigidbody& r) {
    PhysicsSystem* s = PhysicsSystem::find(r.engine());
    return s ? &s->world() : nullptr;
}
// Bodies made this frame (from content, or a ragdoll switched on) get what game code asked for at once.
World* ready(Rigidbody& r) {
    PhysicsSystem* s = PhysicsSystem::find(r.engine());
    if (!s) return nullptr;
    s->flush(r);
    return &s->world();
}
} // namespace

engine::Vec3 Rigidbody::velocity() const {
    World* w = worldOf(*this);
    return w && w->valid(body_) ? w->velocity(body_) : pendingVelocity_;
}
// With no valid body the velocity is kept in pendingVelocity_, which velocity() reports meanwhile.
void Rigidbody::setVelocity(engine::Vec3 v) {
    World* w = ready(*this);
    if (w && w->valid(body_))
        w->setVelocity(body_, v);
    else
        pendingVelocity_ = v;
}
engine::Vec3 Rigidbody::angularVelocity() const {
    World* w = worldOf(*this);
    return w && w->valid(body_) ? w->angularVelocity(body_) : engine::Vec3(0.0f);
}
// Unlike setVelocity, nothing is kept without a body: the world ignores an invalid id.
void Rigidbody::setAngularVelocity(engine::Vec3 v) {
    if (World* w = ready(*this)) w->setAngularVelocity(body_, v);
}
void Rigidbody::addForce(engine::Vec3 f, ForceMode mode) {
    if (World* w = ready(*this)) w->addForce(body_, f, mode);
}
void Rigidbody::addTorque(engine::Vec3 t, ForceMode mode) {
    if (World* w = ready(*this)) w->addTorque(body_, t, mode);
}
void Rigidbody::addForceAtPosition(engine::Vec3 f, engine::Vec3 p, ForceMode mode) {
    if (World* w = ready(*this)) w->addForceAtPosition(body_, f, p, mode);
}
// Direction and strength use different points: the push comes from the lowered one, the fading
// from at itself. With force 10, radius 4 and the body 1 unit away, the strength is 10 * (1 - 1/4)
// = 7.5.
void Rigidbody::addExplosionForce(float force, engine::Vec3 at, float radius, float upwards, ForceMode mode) {
    World* w = ready(*this);
    // Written as !(radius > 0) so that NaN is turned away too, before the division by radius.
    if (!w || !w->valid(body_) || !(radius > 0)) return;
    engine::Vec3 c = w->position(body_);
    engine::Vec3 from = at - engine::Vec3(0, upwards, 0);
    engine::Vec3 d = c - from;
    float dist = glm::length(d);
    if (glm::length(c - at) > radius) return;
    // A body centred on the push point has no direction to normalize, so it goes straight up.
    engine::Vec3 dir = dist > 1e-5f ? d / dist : engine::Vec3(0, 1, 0);
    w->addForce(body_, dir * force * (1.0f - std::min(glm::length(c - at) / radius, 1.0f)), mode);
}
void Rigidbody::movePosition(engine::Vec3 p) {
    transform().setPosition(p);
    // The rotation comes from the transform, so a teleport keeps it.
    if (World* w = ready(*this)) w->setPose(body_, p, transform().rotation());
    writtenPos_ = transform().position();
}
bool Rigidbody::isSleeping() const {
    World* w = worldOf(*this);
    return w && w->isSleeping(body_);
}
void Rigidbody::wakeUp() {
    if (World* w = worldOf(*this)) w->wakeUp(body_);
}

void Rigidbody::prepare() {
    PhysicsSystem::of(engine()).expect(1, 0);
}
void Rigidbody::onEnable() {
    PhysicsSystem::of(engine()).attach(*this);
}
void Rigidbody::onDisable() {
    // find, not of: of would install a physics system just to detach from it.
    if (auto* s = PhysicsSystem::find(engine())) s->detach(*this);
}
void Rigidbody::onDestroy() {
    if (auto* s = PhysicsSystem::find(engine())) s->detach(*this);
}

namespace detail {
void registerRigidbodyTypes() {
    engine::registerType<Rigidbody>("Rigidbody")
        .field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .op("WakeUp", &Rigidbody::wakeUp);
}
} // namespace detail

} // namespace physics
