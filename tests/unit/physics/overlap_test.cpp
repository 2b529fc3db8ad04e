// The shape tests triggers are decided by: every pairing of box, sphere and capsule, touching, just
// apart, rotated, offset in their body, and within the slack a touching pair keeps.
#include "platform/physics/overlap.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <string>

using namespace physics;

namespace {

// Half extents reach from the centre to a face, so {1, 1, 1} is a box two units wide. The centre
// is an offset in the body's own frame and turns with it: an offset of {3, 0, 0} under yaw(90)
// puts the box at {0, 0, -3}.
Shape box(Vec3 half, Vec3 center = Vec3(0.0f)) {
    Shape s;
    s.type = ShapeType::Box;
    s.halfExtents = half;
    s.center = center;
    return s;
}
Shape sphere(float r) {
    Shape s;
    s.type = ShapeType::Sphere;
    s.radius = r;
    return s;
}
// The height counts both caps: radius 0.5 and height 2 leave a core segment one unit long. Axis 0,
// 1 or 2 lays that segment along x, y or z.
Shape capsule(float r, float h, int axis = 1) {
    Shape s;
    s.type = ShapeType::Capsule;
    s.radius = r;
    s.height = h;
    s.axis = axis;
    return s;
}

Quat yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0));
}

// One placement of two shapes with the expected answer. Each body has its own position and
// rotation, so a shape's centre offset is tested apart from where its body stands.
struct Case {
    const char* name;
    Shape a;
    Vec3 posA;
    Quat rotA;
    Shape b;
    Vec3 posB;
    Quat rotB;
    // Gap up to which a separated pair still counts as touching: spheres 0.01 apart pass with 0.02
    // and fail with 0.
    float slack;
    bool overlap;
};

// The identity rotation; this constructor takes w first.
const Quat I(1, 0, 0, 0);

// Distances sit close to the limit where they can. A box turned by 45 degrees reaches 1.414 along
// x, so at 2.3 it meets a unit box (1 + 1.414 = 2.414). Moved to {2.3, 0, 2.3} the two still
// overlap on x and on z, and just the turned box's own face direction separates them: 3.25 between
// centres against a reach of 2.414.
const Case kCases[] = {
    {"spheres touching", sphere(1), {0, 0, 0}, I, sphere(1), {1.99f, 0, 0}, I, 0, true},
    {"spheres apart", sphere(1), {0, 0, 0}, I, sphere(1), {2.01f, 0, 0}, I, 0, false},
    {"spheres apart within slack", sphere(1), {0, 0, 0}, I, sphere(1), {2.01f, 0, 0}, I, 0.02f, true},
    {"box deep inside a big sphere", sphere(8), {0, 0, 0}, I, box({0.3f, 0.4f, 0.2f}), {0.5f, 0, 0}, I, 0, true},
    {"sphere near a box face", box({1, 1, 1}), {0, 0, 0}, I, sphere(0.5f), {1.49f, 0, 0}, I, 0, true},
    {"sphere off a box corner", box({1, 1, 1}), {0, 0, 0}, I, sphere(0.5f), {1.4f, 1.4f, 1.4f}, I, 0, false},
    {"sphere near a turned box", box({2, 0.5f, 0.5f}), {0, 0, 0}, yaw(90), sphere(0.5f), {0, 0, 2.4f}, I, 0,
     true},
    {"sphere beside a turned box", box({2, 0.5f, 0.5f}), {0, 0, 0}, yaw(90), sphere(0.5f), {1.8f, 0, 0}, I, 0,
     false},
    {"box offset in its body", box({0.5f, 0.5f, 0.5f}, {3, 0, 0}), {0, 0, 0}, I, sphere(0.5f), {3.9f, 0, 0}, I,
     0, true},
    {"box offset in a turned body", box({0.5f, 0.5f, 0.5f}, {3, 0, 0}), {0, 0, 0}, yaw(90), sphere(0.5f),
     {3.9f, 0, 0}, I, 0, false},
    {"sphere at a capsule's side", capsule(0.5f, 2), {0, 0, 0}, I, sphere(0.5f), {0.99f, 0.4f, 0}, I, 0, true},
    {"sphere over a capsule's cap", capsule(0.5f, 2), {0, 0, 0}, I, sphere(0.5f), {0, 2.01f, 0}, I, 0, false},
    {"sphere at a lying capsule", capsule(0.5f, 4, 0), {0, 0, 0}, I, sphere(0.5f), {1.9f, 0.9f, 0}, I, 0, true},
    {"capsules crossed", capsule(0.3f, 3, 0), {0, 0, 0}, I, capsule(0.3f, 3, 2), {0, 0.59f, 0}, I, 0, true},
    {"capsules parallel apart", capsule(0.3f, 3), {0, 0, 0}, I, capsule(0.3f, 3), {0.61f, 0.5f, 0}, I, 0, false},
    {"capsules end to end", capsule(0.3f, 2), {0, 0, 0}, I, capsule(0.3f, 2), {0, 1.99f, 0}, I, 0, true},
    {"capsule standing in a box trigger", box({2, 2, 2}), {0, 0, 0}, I, capsule(0.5f, 2), {0, 0, 0}, I, 0, true},
    {"capsule through a thin wall", box({0.05f, 2, 2}), {0, 0, 0}, I, capsule(0.3f, 4, 0), {0, 0, 0}, I, 0, true},
    {"capsule past a box edge", box({1, 1, 1}), {0, 0, 0}, I, capsule(0.2f, 4, 2), {1.3f, 1.3f, 0}, I, 0, false},
    {"capsule grazing a box edge", box({1, 1, 1}), {0, 0, 0}, I, capsule(0.5f, 4, 2), {1.3f, 1.3f, 0}, I, 0,
     true},
    {"boxes overlapping", box({1, 1, 1}), {0, 0, 0}, I, box({1, 1, 1}), {1.99f, 0.5f, 0}, I, 0, true},
    {"boxes apart", box({1, 1, 1}), {0, 0, 0}, I, box({1, 1, 1}), {2.01f, 0, 0}, I, 0, false},
    {"box turned onto an edge axis", box({1, 1, 1}), {0, 0, 0}, I, box({1, 1, 1}), {2.3f, 0, 2.3f}, yaw(45),
     0, false},
    {"turned box reaching a corner", box({1, 1, 1}), {0, 0, 0}, I, box({1, 1, 1}), {2.3f, 0, 0}, yaw(45), 0,
     true},
};

} // namespace

TEST(ShapeOverlap, EveryPairingTouchingOrApart) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PlacedShape a = place(c.a, c.posA, c.rotA), b = place(c.b, c.posB, c.rotB);
        EXPECT_EQ(shapesOverlap(a, b, c.slack), c.overlap);
        // Asked again in the other order, since a pair may arrive either way round and mixed
        // shapes must not depend on which comes first.
        EXPECT_EQ(shapesOverlap(b, a, c.slack), c.overlap) << "swapped";
    }
}
