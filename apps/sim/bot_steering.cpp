/*
 * Turns directions, points and paths into the view drags and stick axes a player's hand would
 * make, with no state outside PathFollower. Directions go through anglesOf into yaw and pitch, are
 * compared or shifted there, and come back through directionOf, so both must share one sign
 * convention: yaw 0 along +Z, pitch positive down. Drags are sized by the LookModel passed in, and
 * turnOf undoes what aimDrag computes. A PathFollower needs a path set before steer yields a
 * corner.
 */
#include "apps/sim/bot_steering.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace bot {

namespace {

constexpr float kDegrees = 57.29577951308232f;

float clampAbs(float v, float limit) {
    return std::clamp(v, -limit, limit);
}

// The minus on y makes a positive pitch look down; yaw 90 with pitch 0 gives +X.
engine::Vec3 directionOf(float yawDeg, float pitchDeg) {
    const float y = yawDeg / kDegrees, p = pitchDeg / kDegrees;
    return {std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)};
}

} // namespace

float wrapDegrees(float d) {
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 270
    // becomes -90, and -180 becomes 180.
    d = std::fmod(d, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

engine::Vec3 directionOf(Angles a) {
    return directionOf(a.yaw, a.pitch);
}

Angles anglesOf(engine::Vec3 direction) {
    const float len = glm::length(direction);
    if (!(len > 0.0f)) return {};
    const engine::Vec3 d = direction / len;
    // Rounding can push a unit component just past 1, where asin would return NaN; hence the
    // clamp.
    return {std::atan2(d.x, d.z) * kDegrees, -std::asin(std::clamp(d.y, -1.0f, 1.0f)) * kDegrees};
}

engine::Vec2 aimDrag(engine::Vec3 forward, engine::Vec3 wanted, const LookModel& model, float maxDegrees,
                     Angles pending) {
    const float perPixel = model.degreesPerPixel();
    if (!(perPixel > 0.0f)) return {0, 0};
    const Angles now = anglesOf(forward), goal = anglesOf(wanted);
    // Wrapping takes the short way round: from yaw 170 to -170 the raw difference is -340, the
    // turn 20.
    const float yaw = clampAbs(wrapDegrees(goal.yaw - now.yaw - pending.yaw), maxDegrees);
    const float pitch = clampAbs(goal.pitch - now.pitch - pending.pitch, maxDegrees);
    // A positive look input turns right and tilts up; screen y is up, pitch is positive down.
    engine::Vec2 drag(yaw / perPixel, -pitch / perPixel);
    // With the default model a pixel turns 0.07 degrees, so a 7 degree turn is a 100 pixel drag
    // and corrections up to 0.007 degrees are dropped.
    if (std::fabs(drag.x) <= model.deadZone) drag.x = 0;
    if (std::fabs(drag.y) <= model.deadZone) drag.y = 0;
    return drag;
}

Angles turnOf(engine::Vec2 drag, const LookModel& model) {
    const float perPixel = model.degreesPerPixel();
    const float x = std::fabs(drag.x) > model.deadZone ? drag.x : 0.0f;
    const float y = std::fabs(drag.y) > model.deadZone ? drag.y : 0.0f;
    return {x * perPixel, -y * perPixel};
}

engine::Vec2 stickToward(engine::Vec3 from, engine::Vec3 to, float yawDeg, float strength) {
    engine::Vec3 d = to - from;
    d.y = 0;
    const float len = glm::length(d);
    if (!(len > 1e-4f)) return {0, 0};
    d /= len;
    // The body's forward and right on the ground for its yaw.
    const engine::Vec3 fwd = directionOf(yawDeg, 0);
    // The forward vector turned a quarter on the ground: facing +Z, right is +X.
    const engine::Vec3 right(fwd.z, 0, -fwd.x);
    engine::Vec2 axes(glm::dot(d, right), glm::dot(d, fwd));
    return axes * std::clamp(strength, 0.0f, 1.0f);
}

void PathFollower::setPath(std::vector<engine::Vec3> corners) {
    corners_ = std::move(corners);
    next_ = corners_.empty() ? 0 : 1; // the first corner is where the path starts
    // A lone corner is also the goal, so it must not be skipped as the start.
    if (corners_.size() == 1) next_ = 0;
}

void PathFollower::clear() {
    corners_.clear();
    next_ = 0;
}

// The index only moves forward, so a body pushed back is not sent to a corner it has already
// passed. When nothing is left, out keeps its old value.
bool PathFollower::steer(engine::Vec3 position, float reach, engine::Vec3& out) {
    while (next_ < corners_.size()) {
        engine::Vec3 d = corners_[next_] - position;
        d.y = 0;
        if (glm::length(d) > reach) break;
        ++next_;
    }
    if (next_ >= corners_.size()) return false;
    out = corners_[next_];
    return true;
}

// Tries each whole degree and keeps the one with the smallest horizontal miss; on a tie the
// earlier, more upward pitch stays. Gravity is a positive magnitude. If no pitch reaches the
// target's height, the result is 0.
float throwPitch(engine::Vec3 from, engine::Vec3 target, float speed, float lift, float gravity) {
    engine::Vec3 flat = target - from;
    flat.y = 0;
    const float want = glm::length(flat);
    float best = 0, bestMiss = 1e30f;
    for (float pitch = -60.0f; pitch <= 30.0f; pitch += 1.0f) {
        engine::Vec3 dir = directionOf(0, pitch) + engine::Vec3(0, lift, 0);
        dir = glm::normalize(dir) * speed;
        // Horizontal distance travelled when the flight comes down to the target's height.
        const float a = -0.5f * gravity, b = dir.y, c = from.y - target.y;
        const float disc = b * b - 4 * a * c;
        if (disc < 0) continue;
        // Since a is negative, this is the later root, on the way down: b = 5, gravity 10 and
        // equal heights give t = 1.
        const float t = (-b - std::sqrt(disc)) / (2 * a);
        if (!(t > 0)) continue;
        const float miss = std::fabs(std::hypot(dir.x, dir.z) * t - want);
        if (miss < bestMiss) {
            bestMiss = miss;
            best = pitch;
        }
    }
    return best;
}

bool inViewCone(engine::Vec3 eye, engine::Vec3 forward, engine::Vec3 point, float halfAngleDeg, float range) {
    const engine::Vec3 d = point - eye;
    const float len = glm::length(d), flen = glm::length(forward);
    if (len > range) return false;
    if (!(len > 1e-4f)) return true;
    if (!(flen > 1e-6f)) return false;
    // Cosine falls as the angle grows, so a 60 degree half angle asks for a dot product of at
    // least 0.5.
    return glm::dot(d / len, forward / flen) >= std::cos(halfAngleDeg / kDegrees);
}

engine::Vec3 offsetAim(engine::Vec3 eye, engine::Vec3 point, Angles error) {
    const engine::Vec3 d = point - eye;
    const float len = glm::length(d);
    if (!(len > 1e-4f)) return point;
    Angles a = anglesOf(d);
    a.yaw += error.yaw;
    // Stopping short of the vertical keeps an error from tipping the aim over to the opposite
    // heading.
    a.pitch = std::clamp(a.pitch + error.pitch, -89.0f, 89.0f);
    return eye + directionOf(a) * len;
}

// Size and direction are drawn apart, so the error is never smaller than minDeg: 1 to 3 degrees
// with draws 0.5 and 0.25 gives 2 degrees, all of it pitch.
Angles aimError(float minDeg, float maxDeg, float size01, float direction01) {
    const float size = minDeg + (maxDeg - minDeg) * std::clamp(size01, 0.0f, 1.0f);
    const float turn = 6.2831853f * std::clamp(direction01, 0.0f, 1.0f);
    return {size * std::cos(turn), size * std::sin(turn)};
}

} // namespace bot
