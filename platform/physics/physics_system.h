// PhysicsSystem: the engine service that owns the world, steps it at a fixed 1/60 s of scaled time (so it
// freezes at time scale 0), keeps bodies and transforms in step, and sends trigger and collision events to
// every active component of both objects after each step. Below it, the queries game code calls.
#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/world.h"

#include <vector>

namespace physics {

class Rigidbody;
class Joint;
class CharacterController;

class PhysicsSystem : public engine::Engine::System {
public:
    explicit PhysicsSystem(engine::Engine& engine);
    ~PhysicsSystem() override;

    static PhysicsSystem& of(engine::Engine& engine); // the engine's, installed on first use
    static PhysicsSystem* find(const engine::Engine& engine);

    World& world() { return world_; }
    const World& world() const { return world_; }
    int stepsLastFrame() const { return stepsLastFrame_; }
    void setMaxStepsPerFrame(int n) { maxSteps_ = n > 0 ? n : 1; }

    void run(engine::Engine& engine, engine::Engine::Phase phase) override;
    void flush(); // create and rebuild pending bodies now
    // flush(), and first a kinematic switch or layer change of r made since the last step, so that a
    // force given right after the switch (a ragdoll pushed as it falls) reaches a simulated body.
    void flush(Rigidbody& r);
    void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    // Pooled objects will bring this many more colliders or rigid bodies, and joints: room is made for
    // them (and for the pairs they may ignore) at the next physics phase, so their waking allocates nothing.
    void expect(int bodies, int joints);

    // Used by the components.
    void attach(Collider& c);
    void detach(Collider& c);
    void attach(Rigidbody& r);
    void detach(Rigidbody& r);
    void attach(Joint& j);
    void detach(Joint& j);
    void syncCharacter(CharacterController& c);

private:
    void rebuild(Rigidbody& r);
    void makeOwnBody(Collider& c);
    void refreshCollider(Collider& c);
    void syncPoses();
    void writeBack();
    void dispatch();
    void dropFrom(std::vector<Collider*>& list, Collider* c);

    engine::Engine& engine_;
    World world_;
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Joint*> joints_;
    bool dirty_ = false;
    double accumulator_ = 0.0;
    int stepsLastFrame_ = 0;
    int maxSteps_ = 5;
    std::vector<Shape> scratchShapes_;
    int expectedBodies_ = 0, expectedJoints_ = 0;
    void makeRoom();
    struct Pending {
        engine::Ref<Collider> a, b;
        EventType type;
        Vec3 point, normal, relativeVelocity;
    };
    std::vector<Pending> pending_;
    std::vector<std::pair<engine::Ref<Collider>, engine::Ref<Collider>>> ignored_;
};

// ---- queries for game code (each brings pending bodies up to date first)

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    engine::Vec3 point{0.0f};
    engine::Vec3 normal{0.0f};
    float distance = 0.0f;
    engine::SceneObject* object() const; // the collider's object
};

constexpr uint32_t kDefaultMask = 0xffffffffu & ~(1u << 2); // everything but layer 2 ("ignore ray casts")

uint32_t layerBit(int layer);                                        // 1 << layer
uint32_t layerMask(std::initializer_list<int> layers);               // those layers
void setLayerCollision(engine::Engine&, int a, int b, bool collide); // symmetric

// ignore: a body to look through (the shooter's own: Collider::body()).
bool raycast(engine::Engine&, engine::Vec3 origin, engine::Vec3 direction, float maxDistance, uint32_t mask,
             RaycastHit& out, bool hitTriggers = false, BodyId ignore = {});
bool sphereCast(engine::Engine&, engine::Vec3 origin, float radius, engine::Vec3 direction, float maxDistance,
                uint32_t mask, RaycastHit& out, bool hitTriggers = false, BodyId ignore = {});
// Appends the colliders touching the sphere; returns how many.
int overlapSphere(engine::Engine&, engine::Vec3 center, float radius, uint32_t mask,
                  std::vector<Collider*>& out, bool hitTriggers = false);
bool lineOfSight(engine::Engine&, engine::Vec3 from, engine::Vec3 to, uint32_t mask = kDefaultMask);
// One step of a fast projectile: a ray from position over velocity * dt; on a hit it stops at the hit point.
bool stepProjectile(engine::Engine&, engine::Vec3& position, engine::Vec3 velocity, float dt, uint32_t mask,
                    RaycastHit& out, bool hitTriggers = false, BodyId ignore = {});

// Registers every physics component type with the reflection registry.
void registerTypes();

} // namespace physics
