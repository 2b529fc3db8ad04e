/*
 * Ties each collider's lifetime to the physics service and turns its fields into the shapes the
 * world collides with. Enabling lists the component with the service, which later asks for its
 * scaled shapes and gives it a body of its own or a place on a rigid body. Disabling or destroying
 * takes it out again.
 */
#include "platform/physics/collider.h"

#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

namespace physics {

// The rigid body it moves with: its own object's, else the nearest enclosing one (hit zones on a body).
Rigidbody* Collider::attachedRigidbody() const {
    // Set once a flush has put the shape on a rigid body; otherwise the parents are searched,
    // passing over inactive rigid bodies.
    if (partOf_) return partOf_;
    for (engine::SceneObject* o = &object(); o; o = o->parent())
        if (Rigidbody* r = o->getComponent<Rigidbody>(); r && r->isActiveAndEnabled()) return r;
    return nullptr;
}

BodyId Collider::body() const {
    return partOf_ ? partOf_->body() : body_;
}

// Clamps the point in the rotated frame of the first shape's box, so a sphere answers as its
// enclosing cube and a point inside comes back unchanged.
engine::Vec3 Collider::closestPoint(engine::Vec3 p) const {
    thread_local std::vector<Shape> s;
    s.clear();
    engine::Vec3 scale = glm::abs(transform().lossyScale());
    shapes(s, scale);
    if (s.empty()) return transform().position();
    engine::Quat rot = transform().rotation();
    engine::Vec3 origin = transform().position() + rot * s[0].center;
    engine::Vec3 half = s[0].type == ShapeType::Box ? s[0].halfExtents : engine::Vec3(s[0].radius);
    if (s[0].type == ShapeType::Capsule) half[std::clamp(s[0].axis, 0, 2)] = s[0].height * 0.5f;
    engine::Vec3 local = glm::conjugate(rot) * (p - origin);
    return origin + rot * glm::clamp(local, -half, half);
}

void Collider::prepare() {
    PhysicsSystem::of(engine()).expect(1, 0);
}
void Collider::onEnable() {
    PhysicsSystem::of(engine()).attach(*this);
}
void Collider::onDisable() {
    // Uses find rather than of, so tearing down cannot create the service anew.
    if (auto* s = PhysicsSystem::find(engine())) s->detach(*this);
}
void Collider::onDestroy() {
    if (auto* s = PhysicsSystem::find(engine())) s->detach(*this);
}

void BoxCollider::shapes(std::vector<Shape>& out, engine::Vec3 scale) const {
    Shape s;
    s.type = ShapeType::Box;
    s.center = center * scale;
    s.halfExtents = glm::abs(size) * 0.5f * scale;
    out.push_back(s);
}

void SphereCollider::shapes(std::vector<Shape>& out, engine::Vec3 scale) const {
    Shape s;
    s.type = ShapeType::Sphere;
    s.center = center * scale;
    // The largest axis wins and the sphere stays round: radius 0.5 at scale (1, 2, 3) becomes 1.5.
    s.radius = std::abs(radius) * std::max({scale.x, scale.y, scale.z});
    out.push_back(s);
}

void CapsuleCollider::shapes(std::vector<Shape>& out, engine::Vec3 scale) const {
    Shape s;
    s.type = ShapeType::Capsule;
    s.axis = std::clamp(direction, 0, 2);
    s.center = center * scale;
    float across = 0;
    for (int i = 0; i < 3; ++i)
        if (i != s.axis) across = std::max(across, scale[i]);
    s.radius = std::abs(radius) * across;
    // Radius follows the wider axis across, height the axis along. With radius 0.5, height 2,
    // direction Y and scale (3, 1, 1), the radius is 1.5 and the height is raised from 2 to 3.
    s.height = std::max(std::abs(height) * scale[s.axis], 2 * s.radius);
    out.push_back(s);
}

namespace detail {
void registerColliderTypes() {
    engine::registerType<Collider>("Collider")
        .field("isTrigger", &Collider::isTrigger)
        .field("center", &Collider::center);
    engine::registerType<BoxCollider>("BoxCollider").base<Collider>().field("size", &BoxCollider::size);
    engine::registerType<SphereCollider>("SphereCollider")
        .base<Collider>()
        .field("radius", &SphereCollider::radius);
    engine::registerType<CapsuleCollider>("CapsuleCollider")
        .base<Collider>()
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}
} // namespace detail

} // namespace physics
