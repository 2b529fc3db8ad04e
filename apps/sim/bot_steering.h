// The bot's arithmetic, apart from the engine so it can be tested alone: how far a drag on the view
// turns it, which drag turns the view onto a point, the stick deflection that walks toward a point, a
// path follower over navmesh corners and the pitch that lands a throw on a target.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/engine/math.h"

namespace bot {

// How the touch-look path turns pixels of drag into degrees: the on-screen input multiplies the drag
// by its sensitivity and a fixed scale and drops small ones; the look component multiplies by its own
// sensitivity.
struct LookModel {
    float lookSensitivity = 1.75f; // degrees per unit of look input
    float touchSensitivity = 0.5f; // the on-screen input's sensitivity
    float scale = 0.08f;           // look input per pixel
    float deadZone = 0.1f;         // pixels; drags this small do nothing
    float degreesPerPixel() const { return lookSensitivity * touchSensitivity * scale; }
};

// Yaw (degrees about +Y, 0 along +Z, positive toward +X) and pitch (degrees, positive looking down).
struct Angles {
    float yaw = 0;
    float pitch = 0;
};
Angles anglesOf(engine::Vec3 direction);
engine::Vec3 directionOf(Angles a); // the unit direction of those angles
float wrapDegrees(float d);         // into (-180, 180]

// The drag (screen pixels, y up) that turns a view looking along `forward` to look along `wanted`,
// less the turn already on its way (`pending`, degrees, commanded but not yet applied), at most
// maxDegrees per axis. An axis whose drag would fall inside the dead zone is 0.
engine::Vec2 aimDrag(engine::Vec3 forward, engine::Vec3 wanted, const LookModel& model, float maxDegrees,
                     Angles pending = {});
// The turn in degrees a drag gives (after the dead zone).
Angles turnOf(engine::Vec2 drag, const LookModel& model);

// Stick axes (x strafes right, y walks forward; length at most 1) that walk a body facing `yawDeg`
// from `from` toward `to` on the ground plane.
engine::Vec2 stickToward(engine::Vec3 from, engine::Vec3 to, float yawDeg, float strength = 1.0f);

// Follows the corners of a straight path: the next corner to steer to, skipping those already reached.
class PathFollower {
public:
    void setPath(std::vector<engine::Vec3> corners); // from the start point to the goal
    void clear();
    bool empty() const { return next_ >= corners_.size(); }
    // The corner to steer to from `position`; corners within `reach` on the ground plane count as
    // reached. Returns false once the last one is reached.
    bool steer(engine::Vec3 position, float reach, engine::Vec3& out);
    const std::vector<engine::Vec3>& corners() const { return corners_; }
    std::size_t nextIndex() const { return next_; }
    engine::Vec3 goal() const { return corners_.empty() ? engine::Vec3(0.0f) : corners_.back(); }

private:
    std::vector<engine::Vec3> corners_;
    std::size_t next_ = 0;
};

// The pitch (degrees, positive down, within -60..30) at which a throw from `from` with the given
// speed, upward lift added to the aim direction before normalising, and gravity comes down nearest to
// `target`.
float throwPitch(engine::Vec3 from, engine::Vec3 target, float speed, float lift, float gravity);

// Whether `point` lies within `halfAngleDeg` of the view along `forward` from `eye` and within `range`.
bool inViewCone(engine::Vec3 eye, engine::Vec3 forward, engine::Vec3 point, float halfAngleDeg, float range);
// The point a hand that is off by `error` (degrees of yaw and pitch) aims at instead of `point`, at the
// same distance from `eye`.
engine::Vec3 offsetAim(engine::Vec3 eye, engine::Vec3 point, Angles error);
// An aim error of `minDeg` to `maxDeg` in a direction drawn uniformly, from two uniform draws in [0, 1].
Angles aimError(float minDeg, float maxDeg, float size01, float direction01);

} // namespace bot
