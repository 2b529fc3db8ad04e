#pragma once
// Vector and rotation helpers in the engine's frame: +X right, +Y up, +Z forward (left-handed as the
// player sees it). Angles in the public API are degrees.

#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Color = glm::vec4; // r, g, b, a in [0, 1]
using Mat4 = glm::mat4;

inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};      // +X
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};         // +Y
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};    // +Z
inline constexpr Vec3 kZero{0.0f, 0.0f, 0.0f};       // origin
inline constexpr Vec3 kOne{1.0f, 1.0f, 1.0f};        // unit scale
inline const Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f}; // no rotation (w, x, y, z)

// Roll z, then pitch x, then yaw y: yaw 90 turns forward to right, pitch 90 looks down.
Quat euler(float xDeg, float yDeg, float zDeg);
// The same from (pitch, yaw, roll).
Quat euler(Vec3 deg);
// Inverse of euler, each angle in [0, 360).
Vec3 toEuler(Quat q);
// +Z maps to forward, +Y as close to up as it can; identity for a zero forward.
Quat lookRotation(Vec3 forward, Vec3 up = kUp);
// Rotation by deg about axis (need not be normalised); identity for a zero axis.
Quat angleAxis(float deg, Vec3 axis);
// Shortest rotation taking direction from onto direction to.
Quat fromToRotation(Vec3 from, Vec3 to);
// Spherical interpolation along the shorter arc, t clamped to [0, 1].
Quat slerp(Quat a, Quat b, float t);
// Linear interpolation, t clamped to [0, 1].
float lerp(float a, float b, float t);
// Linear interpolation, t clamped to [0, 1].
Vec3 lerp(Vec3 a, Vec3 b, float t);
// Linear interpolation (colours too), t clamped to [0, 1].
Vec4 lerp(Vec4 a, Vec4 b, float t);
// Steps at most maxDelta toward target, never past it.
float moveTowards(float current, float target, float maxDelta);
// Steps at most maxDistance toward target, never past it.
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance);
// Unsigned angle in degrees, [0, 180]; 0 if either vector is zero.
float angle(Vec3 from, Vec3 to);
// Angle in [-180, 180], positive when from→to is a positive turn about axis (yaw right about +Y).
float signedAngle(Vec3 from, Vec3 to, Vec3 axis);
// v clamped to [0, 1].
float clamp01(float v);
// t wrapped into [0, length); 0 for a length <= 0.
float repeat(float t, float length);
// Shortest difference target - current in degrees, (-180, 180].
float deltaAngle(float currentDeg, float targetDeg);
// Interpolates degrees the shorter way round, t clamped to [0, 1].
float lerpAngle(float aDeg, float bDeg, float t);
// Where v lies between a and b, clamped to [0, 1]; 0 if a == b.
float inverseLerp(float a, float b, float v);
// v without its component along planeNormal.
Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal);
// "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA"; otherwise ok is false and the result opaque black.
Color colorFromHex(std::string_view hex, bool& ok);

} // namespace engine
