// Colliders: the shapes scene objects carry. Solid ones block and collide; triggers only report overlaps.
// A solid collider on an object with a Rigidbody moves with that body; any other collider is its own body
// (static level geometry when the object is static, otherwise it follows its transform).
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/physics/world.h"

#include <vector>

namespace engine {
class SceneObject;
}

namespace physics {

class Rigidbody;
class PhysicsSystem;

class Collider;

// Who a body in the world belongs to (the world hands this back in hits and events).
struct BodyOwner {
    Collider* collider = nullptr;   // the collider hits report; null for a rigid body without colliders
    Rigidbody* rigidbody = nullptr; // set when the body is a rigid body's
};

// Sent to onCollisionEnter on both objects; describes the other side.
struct Collision {
    Collider* collider = nullptr;          // the other collider
    Rigidbody* rigidbody = nullptr;        // the other's rigid body, if any
    engine::SceneObject* object = nullptr; // the other object
    engine::Vec3 point{0.0f};              // a contact point, world space
    engine::Vec3 normal{0.0f};             // contact normal, pointing at the receiver
    engine::Vec3 relativeVelocity{0.0f}; // the receiver's velocity relative to the other, before the contact
    float relativeSpeed = 0.0f;          // length of relativeVelocity
};

class Collider : public engine::Component {
public:
    bool isTrigger = false;    // overlaps only, no contact response
    engine::Vec3 center{0.0f}; // offset from the object's origin, local units

    Rigidbody* attachedRigidbody() const;                // the rigid body that moves it, or nullptr
    engine::Vec3 closestPoint(engine::Vec3 world) const; // on its bounds box, world space
    BodyId body() const; // its body in the world, or its rigid body's (none while inactive)

    // Shapes in the body's frame, scaled by the object's scale.
    virtual void shapes(std::vector<Shape>& out, engine::Vec3 scale) const = 0;

    void onEnable() override;
    void prepare() override; // room for its body
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsSystem;
    friend class Rigidbody;
    BodyOwner owner_{this, nullptr};
    BodyId body_;                 // its own body (a trigger or a collider without a rigid body)
    Rigidbody* partOf_ = nullptr; // the rigid body whose body holds this shape
    bool listed_ = false;         // in the system's collider list
    // What the world was last told, to notice changes made by game code or content.
    int layer_ = -1;
    bool trigger_ = false;
    // Its shapes as last told: a collider makes one, kept inline so nothing is allocated when it wakes.
    Shape lastShape_{};
    std::size_t lastShapeCount_ = 0;
    std::vector<Shape> lastShapes_; // when it makes more than one
    engine::Vec3 syncedPos_{NAN};
    engine::Quat syncedRot_{1, 0, 0, 0};
    uint64_t syncedStamp_ = ~uint64_t(0); // the transform's world stamp at the last sync
};

class BoxCollider : public Collider {
public:
    engine::Vec3 size{1.0f}; // full extents, local units
    void shapes(std::vector<Shape>& out, engine::Vec3 scale) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f; // local units, scaled by the largest axis scale
    void shapes(std::vector<Shape>& out, engine::Vec3 scale) const override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f; // local units
    float height = 2.0f; // tip to tip, local units
    int direction = 1;   // axis: 0 = X, 1 = Y, 2 = Z
    void shapes(std::vector<Shape>& out, engine::Vec3 scale) const override;
};

} // namespace physics
