/*
 * Moves a projectile by casting each step as a ray and reacts to the first thing struck. start
 * takes one step at once and sets the time of destruction; update takes the later steps. Ray hits
 * and collision callbacks both end in contact, which deactivates the object. travelled_ links the
 * steps and caps the range, so it must be reset before the bullet flies again.
 */
#include "enemies/bullet_normal.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/player_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/render/overlays.h"

void bulletNormal::start() {
    move();
    // A hit only deactivates the object; its removal is left to this timer.
    engine().destroy(object(), LifeTime);
}

void bulletNormal::update() {
    move();
}

void bulletNormal::move() {
    // The first step at start and the frame's own would otherwise carry it a step past its range.
    const float budget = speed * LifeTime - travelled_;
    if (budget <= 0.0f) return;
    // With the defaults the range is 100 * 2 = 200 units; after 199 of them a step of 1.6 is cut
    // to 1.
    const float step = std::min(speed * engine().time().dt(), budget);
    if (step <= 0.0f) return;
    const engine::Vec3 forward = transform().forward();
    engine::Vec3 position = transform().position();
    const engine::Vec3 start = position;
    physics::RaycastHit hit;
    physics::BodyId self;
    if (auto* own = object().getComponent<physics::Collider>()) self = own->body();
    // One step as a ray of exactly this frame's length: velocity step / dt over dt.
    const bool struck = physics::stepProjectile(engine(), position, forward * step, 1.0f,
                                                physics::kDefaultMask, hit, false, self);
    // A struck step may end short of its full length, so the distance really covered is measured.
    travelled_ += struck ? glm::length(position - start) : step;
    transform().setPosition(position);
    if (struck && hit.object()) contact(*hit.object());
}

void bulletNormal::onCollisionEnter(const physics::Collision& collision) {
    if (collision.object) contact(*collision.object);
}

void bulletNormal::contact(engine::SceneObject& other) {
    // The ray and the collision callback can report the same hit; the object is inactive after the
    // first, so damage is dealt once.
    if (!object().activeSelf()) return;
    if (other.compareTag("Player")) {
        fpsPlayer = other.getComponent<kit::PlayerBody>();
        if (fpsPlayer) {
            fpsPlayer->applyDamage(Damage, nullptr, false);
            // The client's red edge points back along the bullet's flight.
            const engine::Vec3 from = transform().position() - transform().forward() * 10.0f;
            render::Overlays::of(engine()).markDamage(engine(), &from);
        }
    }
    object().setActive(false);
}

void registerBulletNormal() {
    engine::registerType<bulletNormal>("bulletNormal")
        .field("LifeTime", &bulletNormal::LifeTime)
        .field("Damage", &bulletNormal::Damage)
        .field("speed", &bulletNormal::speed)
        .field("fpsPlayer", &bulletNormal::fpsPlayer);
}
