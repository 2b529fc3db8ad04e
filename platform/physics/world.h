// physics::World — the simulation under the physics components, with no engine types in it.
// Bodies, shapes, layers, joints, queries, fixed steps and the contact/trigger events of each step.
// Bullet stays behind the pimpl: nothing here includes a library header.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace physics {

using Vec3 = glm::vec3;
using Quat = glm::quat;

constexpr int kLayerCount = 32;
constexpr uint32_t kAllLayers = 0xffffffffu;

struct BodyId {
    uint32_t index = 0;      // slot + 1; 0 = none
    uint32_t generation = 0; // bumps when the slot is reused
    explicit operator bool() const { return index != 0; }
    bool operator==(const BodyId&) const = default;
};

struct JointId {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    bool operator==(const JointId&) const = default;
};

enum class ShapeType : uint8_t { Box, Sphere, Capsule };

struct Shape {
    ShapeType type = ShapeType::Box;
    Vec3 center{0.0f};         // offset in the body's frame (already scaled)
    Quat rotation{1, 0, 0, 0}; // orientation in the body's frame
    Vec3 halfExtents{0.5f};    // box
    float radius = 0.5f;       // sphere, capsule
    float height = 2.0f;       // capsule, tip to tip (>= 2 * radius)
    int axis = 1;              // capsule axis: 0 = X, 1 = Y, 2 = Z
};

enum class BodyKind : uint8_t { Static, Kinematic, Dynamic };

struct BodyDesc {
    BodyKind kind = BodyKind::Static;
    std::span<const Shape> shapes; // none = an empty body (still falls when dynamic)
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
    bool trigger = false; // reports overlaps, takes no contact response
    int layer = 0;        // 0..31
    float mass = 1.0f;    // dynamic only
    bool useGravity = true;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    void* user = nullptr; // owner, handed back in hits and events
};

enum class ForceMode : uint8_t { Force, Impulse, VelocityChange, Acceleration };

enum class JointType : uint8_t { Fixed, Hinge, Cone };

// Anchor and axes are in A's frame; B's frame is taken from the bodies' poses when the joint is made.
struct JointDesc {
    JointType type = JointType::Cone;
    BodyId a;
    BodyId b;                // none = fixed to the world
    Vec3 anchor{0.0f};       // in A's frame
    Vec3 axis{1, 0, 0};      // hinge axis / twist axis, in A's frame
    float lowLimit = -45.0f; // hinge, degrees
    float highLimit = 45.0f; // hinge, degrees
    float swing1 = 30.0f;    // cone, degrees
    float swing2 = 30.0f;    // cone, degrees
    float twist = 20.0f;     // cone, degrees
    bool collideConnected = false;
};

struct RayHit {
    BodyId body;
    void* user = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

enum class EventType : uint8_t { TriggerEnter, TriggerExit, CollisionEnter };

struct ContactEvent {
    EventType type = EventType::TriggerEnter;
    BodyId a, b;
    void* userA = nullptr;
    void* userB = nullptr;
    Vec3 point{0.0f};            // collision only
    Vec3 normal{0.0f};           // collision only: from b towards a
    Vec3 relativeVelocity{0.0f}; // velocity of a relative to b just before the step
};

// Capsule sweep-and-slide, for the player body.
enum CollisionFlags : uint8_t {
    kCollidedNone = 0,
    kCollidedSides = 1,
    kCollidedAbove = 2,
    kCollidedBelow = 4
};

struct CharacterShape {
    float radius = 0.5f;
    float height = 2.0f;        // tip to tip
    float stepOffset = 0.3f;    // tallest step climbed without jumping
    float slopeLimit = 45.0f;   // degrees; steeper surfaces are walls
    float skinWidth = 0.02f;    // gap kept to surfaces
    uint32_t mask = kAllLayers; // layers that block the capsule
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- bodies
    BodyId addBody(const BodyDesc&);                // build
    void removeBody(BodyId);                        // drops its joints and its pairs, no events
    bool valid(BodyId) const;                       // still in the world
    void setShapes(BodyId, std::span<const Shape>); // rebuild the shape, keeps the pose
    void setTrigger(BodyId, bool trigger);
    void setLayer(BodyId, int layer);
    int layer(BodyId) const;
    bool isTrigger(BodyId) const;
    BodyKind kind(BodyId) const;
    void setKind(BodyId, BodyKind);
    void setMass(BodyId, float mass);
    void setUseGravity(BodyId, bool);
    void setDamping(BodyId, float linear, float angular);
    void* user(BodyId) const;

    void setPose(BodyId, Vec3 position, Quat rotation);       // teleport (any kind)
    void moveKinematic(BodyId, Vec3 position, Quat rotation); // moved, not teleported: the next step
                                                              // gives it the velocity of the move
    // The same for a move the next step follows at once: its bounds are brought up to date by that step
    // (or by updateBounds) instead of now, so queries before then still see the old bounds.
    void moveKinematicBeforeStep(BodyId, Vec3 position, Quat rotation);
    void updateBounds(); // bounds of bodies moved before a step that has not come (a frame with no step)
    Vec3 position(BodyId) const;
    Quat rotation(BodyId) const;
    Vec3 velocity(BodyId) const;
    void setVelocity(BodyId, Vec3);
    Vec3 angularVelocity(BodyId) const; // radians per second, world axes
    void setAngularVelocity(BodyId, Vec3);
    void addForce(BodyId, Vec3 force, ForceMode = ForceMode::Force);   // world axes
    void addTorque(BodyId, Vec3 torque, ForceMode = ForceMode::Force); // world axes
    void addForceAtPosition(BodyId, Vec3 force, Vec3 worldPoint, ForceMode = ForceMode::Force);
    bool isSleeping(BodyId) const;
    void wakeUp(BodyId);

    // --- joints
    JointId addJoint(const JointDesc&);
    void removeJoint(JointId);

    // --- layers and pairs
    void setLayerCollision(int a, int b, bool collide); // symmetric; all pairs collide by default
    bool layersCollide(int a, int b) const;
    void setIgnorePair(BodyId a, BodyId b, bool ignore); // no contacts and no events between them
    // Room for this many more bodies and joints than are live now (and their pairs), so adding them
    // allocates nothing of ours.
    void reserve(int bodies, int joints);
    void setGravity(Vec3);
    Vec3 gravity() const;

    // --- stepping
    void step(float dt);                             // one fixed step, then this step's events
    const std::vector<ContactEvent>& events() const; // of the last step

    // --- queries (const, allocation-free unless the output vector grows)
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, RayHit& out,
                 bool hitTriggers = false, BodyId ignore = {}) const;
    bool sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, uint32_t mask, RayHit& out,
                    bool hitTriggers = false, BodyId ignore = {}) const;
    int overlapSphere(Vec3 center, float radius, uint32_t mask, std::vector<BodyId>& out,
                      bool hitTriggers = false) const;         // appends; returns the number appended
    bool lineOfSight(Vec3 from, Vec3 to, uint32_t mask) const; // no solid body in between

    // One step of a fast projectile as a ray from position to position + velocity * dt: stops at the first
    // face it moves into (position = the hit point) so nothing thinner than a step is skipped, even when
    // the step starts touching the face. True when it hit.
    bool stepProjectile(Vec3& position, Vec3 velocity, float dt, uint32_t mask, RayHit& hit,
                        bool hitTriggers = false, BodyId ignore = {}) const;

    // Sweep-and-slide of a capsule body (kinematic); moves it and returns CollisionFlags.
    uint8_t moveCharacter(BodyId capsule, const CharacterShape&, Vec3 delta);

    std::size_t bodyCount() const;
    std::size_t contactManifoldCount() const; // solid pairs with contact generation (triggers never have one)

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Keeps the state the capsule needs between moves: vertical speed, ground, fall height.
struct CharacterMotor {
    CharacterShape shape;
    bool useGravity = true;
    float verticalSpeed = 0.0f; // units per second, negative falling
    bool grounded = false;
    float fallStartY = 0.0f; // highest point since leaving the ground
    float lastFallDistance = 0.0f;
    bool landed = false; // set by the move that touched down

    // Moves by delta; with gravity, adds the vertical speed gained over dt. Returns CollisionFlags.
    uint8_t move(World&, BodyId capsule, Vec3 delta, float dt);
};

} // namespace physics
