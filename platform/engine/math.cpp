#include "platform/engine/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kRadToDeg = 57.295779513082320876798154814105;

// Wraps degrees into [0, 360) without letting float rounding produce 360 itself.
float wrapDegrees(double deg) {
    deg = std::fmod(deg, 360.0);
    if (deg < 0.0) deg += 360.0;
    const auto f = static_cast<float>(deg);
    return f >= 360.0f ? 0.0f : f;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Quat angleAxis(float deg, Vec3 axis) {
    const float len = glm::length(axis);
    if (!(len > 0.0f)) return kIdentity;
    return glm::angleAxis(glm::radians(deg), axis / len);
}

Quat euler(float xDeg, float yDeg, float zDeg) {
    // Rightmost applies first: roll, then pitch, then yaw. With +Z forward in a left-handed frame a
    // positive turn about +Y swings forward toward +X and about +X tips it toward -Y, which is exactly
    // what glm's right-handed angle-axis formulas produce.
    return angleAxis(yDeg, kUp) * angleAxis(xDeg, kRight) * angleAxis(zDeg, kForward);
}

Quat euler(Vec3 deg) {
    return euler(deg.x, deg.y, deg.z);
}

Vec3 toEuler(Quat q) {
    // Matrix R = Ry * Rx * Rz, whose columns are the rotated axes:
    //   forward = (cos x sin y, -sin x, cos x cos y), right.y = sin z cos x, up.y = cos z cos x.
    const double len =
        std::sqrt(double(q.w) * q.w + double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z);
    if (!(len > 0.0)) return Vec3(0.0f);
    const double w = q.w / len, x = q.x / len, y = q.y / len, z = q.z / len;
    const double fx = 2.0 * (x * z + w * y);       // forward.x
    const double fy = 2.0 * (y * z - w * x);       // forward.y
    const double fz = 1.0 - 2.0 * (x * x + y * y); // forward.z
    const double cosPitch = std::sqrt(fx * fx + fz * fz);
    const double pitch = std::atan2(-fy, cosPitch);
    double yaw, roll;
    if (cosPitch > 1e-6) {
        yaw = std::atan2(fx, fz);
        const double ry = 2.0 * (x * y + w * z);       // right.y
        const double uy = 1.0 - 2.0 * (x * x + z * z); // up.y
        roll = std::atan2(ry, uy);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; put it all in yaw.
        const double rx = 1.0 - 2.0 * (y * y + z * z); // right.x
        const double rz = 2.0 * (x * z - w * y);       // right.z
        yaw = std::atan2(-rz, rx);
        roll = 0.0;
    }
    return Vec3(wrapDegrees(pitch * kRadToDeg), wrapDegrees(yaw * kRadToDeg), wrapDegrees(roll * kRadToDeg));
}

Quat fromToRotation(Vec3 from, Vec3 to) {
    const float lf = glm::length(from), lt = glm::length(to);
    if (!(lf > 0.0f) || !(lt > 0.0f)) return kIdentity;
    from /= lf;
    to /= lt;
    const float d = glm::dot(from, to);
    if (d >= 1.0f - 1e-6f) return kIdentity;
    if (d <= -1.0f + 1e-6f) {
        // Opposite: any axis at right angles will do; prefer up so a turned-around forward stays upright.
        Vec3 axis = glm::cross(kUp, from);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(kRight, from);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    const Vec3 c = glm::cross(from, to);
    return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    const float lf = glm::length(forward);
    if (!(lf > 0.0f)) return kIdentity;
    const Vec3 z = forward / lf;
    Vec3 x = glm::cross(up, z);
    const float lx = glm::length(x);
    if (!(lx > 1e-6f)) return fromToRotation(kForward, z); // up parallel to forward: no roll to honour
    x /= lx;
    const Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

Quat slerp(Quat a, Quat b, float t) {
    return glm::slerp(a, b, clamp01(t));
}

float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}

Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * clamp01(t);
}

Vec4 lerp(Vec4 a, Vec4 b, float t) {
    return a + (b - a) * clamp01(t);
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
    const Vec3 d = target - current;
    const float dist = glm::length(d);
    if (dist <= maxDistance || dist == 0.0f) return target;
    return current + d / dist * maxDistance;
}

float angle(Vec3 from, Vec3 to) {
    // atan2 of |cross| and dot stays accurate for tiny angles where acos of the dot does not.
    const float c = glm::length(glm::cross(from, to));
    const float d = glm::dot(from, to);
    if (c == 0.0f && d == 0.0f) return 0.0f;
    return static_cast<float>(std::atan2(c, d) * kRadToDeg);
}

float signedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    const float a = angle(from, to);
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -a : a;
}

float repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    const float r = t - std::floor(t / length) * length;
    return (r >= length || r < 0.0f) ? 0.0f : r;
}

float deltaAngle(float currentDeg, float targetDeg) {
    float d = repeat(targetDeg - currentDeg, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float lerpAngle(float aDeg, float bDeg, float t) {
    return aDeg + deltaAngle(aDeg, bDeg) * clamp01(t);
}

float inverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return clamp01((v - a) / (b - a));
}

Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal) {
    const float n2 = glm::dot(planeNormal, planeNormal);
    if (!(n2 > 0.0f)) return v;
    return v - planeNormal * (glm::dot(v, planeNormal) / n2);
}

Color colorFromHex(std::string_view hex, bool& ok) {
    ok = false;
    const Color fallback(0.0f, 0.0f, 0.0f, 1.0f);
    if (hex.empty() || hex[0] != '#') return fallback;
    hex.remove_prefix(1);
    const std::size_t n = hex.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return fallback;
    for (char c : hex)
        if (hexDigit(c) < 0) return fallback;
    float channel[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const bool shortForm = n <= 4;
    const std::size_t channels = shortForm ? n : n / 2;
    for (std::size_t i = 0; i < channels; ++i) {
        int v;
        if (shortForm)
            v = hexDigit(hex[i]) * 17; // "#f80" means "#ff8800"
        else
            v = hexDigit(hex[2 * i]) * 16 + hexDigit(hex[2 * i + 1]);
        channel[i] = static_cast<float>(v) / 255.0f;
    }
    ok = true;
    return Color(channel[0], channel[1], channel[2], channel[3]);
}

} // namespace engine
