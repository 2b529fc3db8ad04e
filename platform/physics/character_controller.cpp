/*
 * Drives an upright capsule through the physics world for game code. Both walking calls end in one
 * routine that brings the body up to date, hands the current fields to the motor, and copies the
 * resulting position back to the transform. Body and transform stay apart by center throughout,
 * and the getters report what the last move left behind.
 */
#include "platform/physics/character_controller.h"

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/physics/physics_system.h"

#include <algorithm>

namespace physics {

void CharacterController::shapes(std::vector<Shape>& out, engine::Vec3) const {
    // Always upright and unscaled; its body sits at the capsule's middle (the object's origin + center).
    Shape s;
    s.type = ShapeType::Capsule;
    s.radius = radius;
    // Never shorter than its two end caps: radius 0.5 with height 0.8 gives 1.0, a plain sphere.
    s.height = std::max(height, 2 * radius);
    out.push_back(s);
}

uint8_t CharacterController::moveBy(engine::Vec3 delta, bool gravity) {
    if (!isActiveAndEnabled()) return 0;
    PhysicsSystem& sys = PhysicsSystem::of(engine());
    // A controller enabled this frame has no body until the flush; the sync then starts the sweep
    // from where game code last put the transform.
    sys.flush();
    sys.syncCharacter(*this);
    BodyId b = body();
    if (!sys.world().valid(b)) return 0;
    motor_.shape.radius = radius;
    motor_.shape.height = std::max(height, 2 * radius);
    motor_.shape.stepOffset = stepOffset;
    motor_.shape.slopeLimit = slopeLimit;
    motor_.shape.skinWidth = skinWidth;
    // Blocked by solids of the layers its own layer collides with.
    uint32_t mask = 0;
    for (int l = 0; l < kLayerCount; ++l)
        if (sys.world().layersCollide(object().layer(), l)) mask |= 1u << l;
    motor_.shape.mask = mask;
    motor_.useGravity = gravity;
    float dt = engine().time().dt();
    engine::Vec3 before = sys.world().position(b);
    flags_ = motor_.move(sys.world(), b, delta, dt);
    engine::Vec3 after = sys.world().position(b);
    // Measured from the distance really covered, so a capsule stopped by a wall reports less than
    // was asked. At time scale 0 it is zero.
    velocity_ = dt > 0 ? (after - before) / dt : engine::Vec3(0.0f);
    transform().setPosition(after - center);
    // Notes the new position as already synced, so the next pose sync does not move the body
    // again.
    sys.syncCharacter(*this);
    return flags_;
}

uint8_t CharacterController::move(engine::Vec3 delta) {
    return moveBy(delta, false);
}

bool CharacterController::simpleMove(engine::Vec3 speed) {
    float dt = engine().time().dt();
    // Any vertical part of speed is dropped; falling comes from the motor alone.
    moveBy(engine::Vec3(speed.x, 0, speed.z) * dt, true);
    return isGrounded();
}

void CharacterController::teleport(engine::Vec3 p) {
    transform().setPosition(p);
    motor_.verticalSpeed = 0;
    if (auto* s = PhysicsSystem::find(engine()); s && body()) {
        s->world().setPose(body(), p + center, engine::Quat(1, 0, 0, 0)); // no velocity from a jump across
        s->syncCharacter(*this);
    }
}

namespace detail {
void registerCharacterTypes() {
    engine::registerType<CharacterController>("CharacterController")
        .base<Collider>()
        .field("radius", &CharacterController::radius)
        .field("height", &CharacterController::height)
        .field("stepOffset", &CharacterController::stepOffset)
        .field("slopeLimit", &CharacterController::slopeLimit)
        .field("skinWidth", &CharacterController::skinWidth);
}
} // namespace detail

} // namespace physics
