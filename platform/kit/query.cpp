/*
 * Answers ray and projectile queries against the engine's physics world and translates raw hits
 * into colliders and rigidbodies. It also builds the layer masks that such queries take.
 */
#include "platform/kit/query.h"

#include "platform/physics/collider.h"

namespace kit::detail {

namespace {
physics::World* world(engine::Engine& e) {
    physics::PhysicsSystem* s = physics::PhysicsSystem::find(e);
    if (!s) return nullptr;
    // Flushed before the world is handed out, so each query runs after it.
    s->flush();
    return &s->world();
}

bool fill(const physics::RayHit& h, physics::RaycastHit& out) {
    auto* owner = static_cast<physics::BodyOwner*>(h.user);
    // A hit on a body without a collider is reported as a miss, with out left unchanged.
    if (!owner || !owner->collider) return false;
    out.collider = owner->collider;
    out.rigidbody = owner->rigidbody ? owner->rigidbody : owner->collider->attachedRigidbody();
    out.point = h.point;
    out.normal = h.normal;
    out.distance = h.distance;
    return true;
}
} // namespace

bool castRay(engine::Engine& e, engine::Vec3 origin, engine::Vec3 direction, float maxDistance, uint32_t mask,
             physics::RaycastHit& out, physics::BodyId ignore) {
    physics::World* w = world(e);
    physics::RayHit h;
    return w && w->raycast(origin, direction, maxDistance, mask, h, false, ignore) && fill(h, out);
}

bool stepRay(engine::Engine& e, engine::Vec3& position, engine::Vec3 velocity, float dt, uint32_t mask,
             physics::RaycastHit& out, physics::BodyId ignore) {
    physics::World* w = world(e);
    if (!w) {
        // With no physics system the projectile still flies on, hitting nothing.
        position += velocity * dt;
        return false;
    }
    physics::RayHit h;
    return w->stepProjectile(position, velocity, dt, mask, h, false, ignore) && fill(h, out);
}

// Layers 0 and 3 clear bits 0 and 3. Numbers out of range are skipped, and an empty list leaves
// all layers in.
uint32_t maskWithout(const std::vector<int32_t>& layers) {
    uint32_t m = physics::kAllLayers;
    for (int32_t l : layers)
        if (l >= 0 && l < physics::kLayerCount) m &= ~(1u << l);
    return m;
}

// The reverse: layers 0 and 3 give 9, and an empty list gives 0.
uint32_t maskOf(const std::vector<int32_t>& layers) {
    uint32_t m = 0;
    for (int32_t l : layers)
        if (l >= 0 && l < physics::kLayerCount) m |= 1u << l;
    return m;
}

physics::BodyId bodyOf(const physics::Collider* c) {
    return c ? c->body() : physics::BodyId{};
}

} // namespace kit::detail
