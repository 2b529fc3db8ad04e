// bulletNormal: the terrorists' projectile. Flies straight along its forward axis in ray-cast steps (so
// it never passes through a thin wall or the player), hurts the player it touches and stops at the first
// contact; it is gone LifeTime seconds after it starts.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
namespace kit {
class PlayerBody;
}

class bulletNormal : public engine::Component {
public:
    float LifeTime = 2.0f;                  // seconds until the bullet object is destroyed
    float Damage = 5.0f;                    // dealt to the player on contact
    float speed = 100.0f;                   // units per second
    engine::Ref<kit::PlayerBody> fpsPlayer; // the player found on contact

    void start() override;
    void update() override;
    void onCollisionEnter(const physics::Collision& collision) override;
    void onPooled() override { travelled_ = 0.0f; } // flies again from its new muzzle

private:
    void move();
    void contact(engine::SceneObject& other);

    float travelled_ = 0.0f; // never more than speed × LifeTime
};

void registerBulletNormal();
