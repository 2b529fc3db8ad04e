/*
 * Answers whether two placed primitives touch, without computing contacts. A pair is first put in
 * a fixed type order, which leaves six cases. Rounded shapes are reduced to a point or a core
 * segment with their radius added to the allowed distance, so only box against box needs a
 * separating-axis test. Distances are compared squared, which spares the square root.
 */
#include "platform/physics/overlap.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace physics {
namespace {

struct Segment {
    Vec3 a, b;
};

// Height is measured tip to tip, so the caps come off the ends: height 2 and radius 0.5 leave a
// core reaching 0.5 either way. A height of at most twice the radius gives a segment without
// length, in effect a sphere.
Segment capsuleAxis(const PlacedShape& p) {
    const Shape& s = *p.shape;
    float half = std::max(s.height * 0.5f - s.radius, 0.0f);
    Vec3 axis(0.0f);
    axis[std::clamp(s.axis, 0, 2)] = 1.0f;
    Vec3 d = p.rotation * (axis * half);
    return {p.position + d, p.position - d};
}

Vec3 closestOnSegment(const Segment& s, Vec3 p) {
    Vec3 ab = s.b - s.a;
    float len2 = glm::dot(ab, ab);
    // A segment without length has no direction to project on; its start is the answer and nothing
    // is divided by zero.
    float t = len2 > 0 ? std::clamp(glm::dot(p - s.a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return s.a + ab * t;
}

float pointBoxDistance2(const PlacedShape& box, Vec3 p) {
    Vec3 local = glm::conjugate(box.rotation) * (p - box.position);
    // What the clamp cuts off is the gap to the box, so a point inside has distance 0.
    Vec3 d = local - glm::clamp(local, -box.shape->halfExtents, box.shape->halfExtents);
    return glm::dot(d, d);
}

// Closest points of two segments (the classic clamped solution).
float segmentDistance2(const Segment& s1, const Segment& s2) {
    Vec3 d1 = s1.b - s1.a, d2 = s2.b - s2.a, r = s1.a - s2.a;
    float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0, t = 0;
    constexpr float eps = 1e-10f;
    if (a <= eps && e <= eps) {
        // both points
    } else if (a <= eps) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = glm::dot(d1, r);
        if (e <= eps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = glm::dot(d1, d2);
            float denom = a * e - b * b;
            // Parallel segments have no single closest pair, so s starts from 0 and t and the
            // clamps below settle the rest.
            s = denom > eps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // Once t is clamped to an end, the s found for the unclamped t no longer fits and is
            // computed again for that end.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    Vec3 d = (s1.a + d1 * s) - (s2.a + d2 * t);
    return glm::dot(d, d);
}

// The distance from a point moving along a segment to a box is convex in the segment's parameter, so a
// golden-section search finds its minimum; it stops early once the segment is known to touch.
bool segmentNearBox(const Segment& seg, const PlacedShape& box, float reach) {
    float reach2 = reach * reach;
    auto at = [&](float t) { return pointBoxDistance2(box, seg.a + (seg.b - seg.a) * t); };
    float lo = 0, hi = 1;
    if (at(lo) <= reach2 || at(hi) <= reach2) return true;
    constexpr float g = 0.618034f;
    float x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    float f1 = at(x1), f2 = at(x2);
    // Each round keeps 0.618 of the range and reuses one sample, so about 24 rounds bring it under
    // 1e-5; 40 is only a cap.
    for (int i = 0; i < 40 && hi - lo > 1e-5f; ++i) {
        if (f1 <= reach2 || f2 <= reach2) return true;
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = at(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = at(x2);
        }
    }
    return std::min(f1, f2) <= reach2;
}

bool boxesOverlap(const PlacedShape& a, const PlacedShape& b, float slack) {
    glm::mat3 ra = glm::mat3_cast(a.rotation), rb = glm::mat3_cast(b.rotation);
    Vec3 ea = a.shape->halfExtents, eb = b.shape->halfExtents;
    Vec3 t = b.position - a.position;
    auto separated = [&](Vec3 axis) {
        float len2 = glm::dot(axis, axis);
        if (len2 < 1e-10f) return false; // parallel edges: the face axes decide
        axis /= std::sqrt(len2);
        float pa = 0, pb = 0;
        for (int i = 0; i < 3; ++i) {
            pa += ea[i] * std::abs(glm::dot(ra[i], axis));
            pb += eb[i] * std::abs(glm::dot(rb[i], axis));
        }
        // An axis separates when the centres lie further apart along it than both projected
        // half-extents and the slack. Aligned unit boxes 1.2 apart along x with slack 0.1: 1.2 >
        // 0.5 + 0.5 + 0.1, so they do not overlap.
        return std::abs(glm::dot(t, axis)) > pa + pb + slack;
    };
    for (int i = 0; i < 3; ++i)
        if (separated(ra[i]) || separated(rb[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(glm::cross(ra[i], rb[j]))) return false;
    // Two boxes that none of the six face normals and nine edge cross products separates must
    // overlap.
    return true;
}

} // namespace

// The result points at s, so the shape must outlive it.
PlacedShape place(const Shape& s, Vec3 bodyPosition, Quat bodyRotation) {
    return {&s, bodyPosition + bodyRotation * s.center, bodyRotation * s.rotation};
}

bool shapesOverlap(const PlacedShape& a0, const PlacedShape& b0, float slack) {
    const PlacedShape* a = &a0;
    const PlacedShape* b = &b0;
    // Order the pair so that a's type is not after b's: Box, Sphere, Capsule.
    if (int(a->shape->type) > int(b->shape->type)) std::swap(a, b);
    ShapeType ta = a->shape->type, tb = b->shape->type;
    if (ta == ShapeType::Box) {
        if (tb == ShapeType::Box) return boxesOverlap(*a, *b, slack);
        float reach = b->shape->radius + slack;
        if (tb == ShapeType::Sphere) return pointBoxDistance2(*a, b->position) <= reach * reach;
        return segmentNearBox(capsuleAxis(*b), *a, reach);
    }
    if (ta == ShapeType::Sphere) {
        float reach = a->shape->radius + b->shape->radius + slack;
        Vec3 d = tb == ShapeType::Sphere ? b->position - a->position
                                         : closestOnSegment(capsuleAxis(*b), a->position) - a->position;
        return glm::dot(d, d) <= reach * reach;
    }
    float reach = a->shape->radius + b->shape->radius + slack;
    return segmentDistance2(capsuleAxis(*a), capsuleAxis(*b)) <= reach * reach;
}

} // namespace physics
