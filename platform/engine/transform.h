#pragma once
// Position, rotation and scale of a SceneObject relative to its parent, with world-space getters and
// setters computed through the parent chain (+X right, +Y up, +Z forward).

#include "platform/engine/math.h"

namespace engine {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : object_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Vec3 localPosition() const { return localPosition_; } // relative to the parent
    void setLocalPosition(Vec3 p) { // relative to the parent
        localPosition_ = p;
        touch();
    }
    Quat localRotation() const { return localRotation_; } // relative to the parent
    void setLocalRotation(Quat q);                        // relative to the parent (normalised)
    Vec3 localScale() const { return localScale_; }       // relative to the parent
    void setLocalScale(Vec3 s) { // relative to the parent
        localScale_ = s;
        touch();
    }
    Vec3 position() const;                                // world position
    void setPosition(Vec3 world);                         // world position
    Quat rotation() const;                                // world rotation
    void setRotation(Quat world);                         // world rotation
    Vec3 eulerAngles() const;                             // world rotation in degrees, each in [0, 360)
    void setEulerAngles(Vec3 deg);                        // world rotation from degrees
    Vec3 localEulerAngles() const;                        // local rotation in degrees, each in [0, 360)
    void setLocalEulerAngles(Vec3 deg);                   // local rotation from degrees
    Vec3 forward() const;                                 // world +Z of this object
    Vec3 right() const;                                   // world +X of this object
    Vec3 up() const;                                      // world +Y of this object
    Vec3 lossyScale() const;                              // product of the scales up the chain (ignores skew)
    Vec3 transformPoint(Vec3 local) const;                // local point to world
    Vec3 inverseTransformPoint(Vec3 world) const;         // world point to local
    Vec3 transformDirection(Vec3 local) const;            // local direction to world (rotation only)
    Vec3 inverseTransformDirection(Vec3 world) const;     // world direction to local (rotation only)
    void translate(Vec3 world);                           // move by a world-space offset
    void rotate(Vec3 eulerDeg);                           // turn about its own axes (local space)
    void lookAt(Vec3 target, Vec3 up = kUp);              // point forward at a world point
    Mat4 localToWorld() const;                            // world matrix (translate * rotate * scale)
    SceneObject& object() const { return *object_; }      // the object this transform places

    // When its world placement last changed: the latest change stamp of this transform and its ancestors.
    // A reader that kept the value it last saw knows whether anything above moved without any matrix work.
    uint64_t worldStamp() const;
    void touch() { stamp_ = ++clock_; } // a local change (and reparenting) marks itself
    uint64_t localStamp() const { return stamp_; } // this transform's own last change

private:
    SceneObject* object_;                        // owner; a Transform never outlives it
    Vec3 localPosition_{0.0f, 0.0f, 0.0f};       // relative to the parent
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f}; // relative to the parent (w, x, y, z)
    Vec3 localScale_{1.0f, 1.0f, 1.0f};          // relative to the parent
    uint64_t stamp_ = 0;                         // clock_ at its last local change
    static inline uint64_t clock_ = 0;           // process-wide change counter
};

} // namespace engine
