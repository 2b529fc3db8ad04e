// World-space placement computed through the parent chain. The world matrix and rotation are kept with
// the world stamp they were computed at, so a moved parent (a newer stamp) is seen at once by every
// descendant.

#include "platform/engine/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

#include "platform/engine/scene_object.h"

namespace engine {

namespace {
const Transform* parentOf(const Transform& t) {
    SceneObject* p = t.object().parent();
    return p ? &p->transform() : nullptr;
}
} // namespace

void Transform::setLocalRotation(Quat q) {
    localRotation_ = glm::normalize(q);
    touch();
}

uint64_t Transform::worldStamp() const {
    // Stamps come from one process-wide counter, so the largest in the chain marks the latest
    // change. With 5 here, 9 on the parent and 7 above it, the result is 9; moving the topmost
    // object then takes a stamp above 9, and the cached values below it no longer match.
    uint64_t s = stamp_;
    for (const Transform* p = parentOf(*this); p; p = parentOf(*p))
        s = std::max(s, p->stamp_);
    return s;
}

Mat4 Transform::localToWorld() const {
    const uint64_t stamp = worldStamp();
    if (stamp == matrixStamp_) return worldMatrix_;
    // Read right to left: scale, then rotate, then translate, so the local position is not
    // affected by this object's own scale or rotation.
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
             glm::scale(Mat4(1.0f), localScale_);
    const Transform* p = parentOf(*this);
    // The recursion refreshes stale ancestors first, while an ancestor whose stamp still matches
    // returns its kept matrix.
    worldMatrix_ = p ? p->localToWorld() * m : m;
    matrixStamp_ = stamp;
    return worldMatrix_;
}

Vec3 Transform::position() const {
    const Transform* p = parentOf(*this);
    // An object's own rotation and scale cannot move its origin, so the parent's matrix is enough.
    return p ? Vec3(p->localToWorld() * Vec4(localPosition_, 1.0f)) : localPosition_;
}

void Transform::setPosition(Vec3 world) {
    const Transform* p = parentOf(*this);
    // Needs an invertible parent matrix: no ancestor may have a zero scale on an axis.
    localPosition_ = p ? Vec3(glm::inverse(p->localToWorld()) * Vec4(world, 1.0f)) : world;
    touch();
}

Quat Transform::rotation() const {
    const Transform* p = parentOf(*this);
    if (!p) return localRotation_;
    const uint64_t stamp = worldStamp();
    if (stamp == rotationStamp_) return worldRotation_;
    // Normalised at each level so rounding does not build up down a deep chain.
    worldRotation_ = glm::normalize(p->rotation() * localRotation_);
    rotationStamp_ = stamp;
    return worldRotation_;
}

void Transform::setRotation(Quat world) {
    const Transform* p = parentOf(*this);
    // World rotation is parent * local, so the local one is inverse(parent) * world, in that
    // order.
    localRotation_ = glm::normalize(p ? glm::inverse(p->rotation()) * world : world);
    touch();
}

Vec3 Transform::eulerAngles() const {
    return toEuler(rotation());
}
void Transform::setEulerAngles(Vec3 deg) {
    setRotation(euler(deg));
}
Vec3 Transform::localEulerAngles() const {
    return toEuler(localRotation_);
}
void Transform::setLocalEulerAngles(Vec3 deg) {
    localRotation_ = euler(deg);
    touch();
}

Vec3 Transform::forward() const {
    return rotation() * kForward;
}
Vec3 Transform::right() const {
    return rotation() * kRight;
}
Vec3 Transform::up() const {
    return rotation() * kUp;
}

Vec3 Transform::lossyScale() const {
    const Transform* p = parentOf(*this);
    // Multiplied per axis: a parent scale of (2, 1, 1) and a local one of (3, 1, 1) give (6, 1,
    // 1).
    return p ? p->lossyScale() * localScale_ : localScale_;
}

Vec3 Transform::transformPoint(Vec3 local) const {
    return Vec3(localToWorld() * Vec4(local, 1.0f));
}
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    return Vec3(glm::inverse(localToWorld()) * Vec4(world, 1.0f));
}
Vec3 Transform::transformDirection(Vec3 local) const {
    return rotation() * local;
}
Vec3 Transform::inverseTransformDirection(Vec3 world) const {
    return glm::inverse(rotation()) * world;
}

void Transform::translate(Vec3 world) {
    setPosition(position() + world);
}
void Transform::rotate(Vec3 eulerDeg) {
    // The turn is multiplied on the right, which applies it about the object's own axes; on the
    // left it would use the parent's.
    localRotation_ = glm::normalize(localRotation_ * euler(eulerDeg));
    touch();
}

void Transform::lookAt(Vec3 target, Vec3 up) {
    Vec3 f = target - position();
    // This compares a squared length, so the cutoff is a distance of about 1e-6 units.
    if (glm::dot(f, f) < 1e-12f) return; // looking at itself: keep the rotation
    setRotation(lookRotation(f, up));
}

} // namespace engine
