/*
 * Checks the engine's vector, angle, rotation and colour helpers against hand-worked values,
 * mostly through tables of cases run in a loop. Vectors are compared component by component and
 * rotations through sameRotation, because different quaternions or angle triples can stand for one
 * rotation. The first tests fix the convention that euler follows: degrees, with roll applied
 * first, then pitch, then yaw. Later tests lean on it, using euler to state what toEuler,
 * lookRotation, signedAngle and slerp should give. Zero vectors, opposite directions and wrapped
 * angles are tested next to the plain cases.
 */
#include "platform/engine/math.h"

#include <cmath>

#include "platform/engine/random.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Fits values around one in size. Angles read back in degrees need the wider tolerance passed by
// their test.
constexpr float kEps = 1e-5f;

// A failure is reported at these lines, not at the caller, so loops over cases set a SCOPED_TRACE
// to say which case broke.
void expectNear(Vec3 got, Vec3 want, float eps = kEps) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// q and -q are the same rotation.
bool sameRotation(Quat a, Quat b, float eps = 1e-4f) {
    // For unit quaternions the dot is the cosine of half the angle between them, so 1 or -1 means
    // equal. An eps of 1e-4 lets through about 1.6 degrees. A quaternion that is not of unit
    // length fails too.
    return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < eps;
}

struct EulerCase {
    Vec3 deg;  // (pitch x, yaw y, roll z)
    Vec3 in;   // a direction
    Vec3 want; // where euler(deg) sends it
};

TEST(Math, EulerTurnsDirectionsByTheEngineConventions) {
    // This is cos 30. In the case with pitch 30 and roll 90, the roll takes right to up, then the
    // pitch tilts up towards forward, giving (0, cos 30, sin 30) = (0, s, 0.5).
    const float s = std::sqrt(3.0f) / 2.0f;
    const EulerCase cases[] = {
        {{0, 90, 0}, kForward, kRight},      // yaw right
        {{0, -90, 0}, kForward, -kRight},    // yaw left
        {{0, 180, 0}, kForward, -kForward},  // turn around
        {{90, 0, 0}, kForward, -kUp},        // pitch down
        {{-90, 0, 0}, kForward, kUp},        // pitch up
        {{0, 0, 90}, kRight, kUp},           // roll
        {{0, 90, 0}, kRight, -kForward},     // yaw also turns the right-hand side
        {{90, 90, 0}, kForward, -kUp},       // pitch first, then yaw: still looking down
        {{90, 90, 0}, kRight, -kForward},    //   and the right-hand side went round with the yaw
        {{30, 0, 90}, kRight, {0, s, 0.5f}}, // roll before pitch
        {{0, 90, 90}, kUp, kForward},        // roll before yaw
        {{45, 90, 0}, kForward, {std::sqrt(0.5f), -std::sqrt(0.5f), 0}},
        {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const EulerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "euler(" << c.deg.x << ", " << c.deg.y << ", " << c.deg.z << ")");
        // The three-number and the vector form must agree, so each case goes through both.
        expectNear(euler(c.deg.x, c.deg.y, c.deg.z) * c.in, c.want);
        expectNear(euler(c.deg) * c.in, c.want);
    }
}

TEST(Math, ToEulerInvertsEulerIntoZeroTo360) {
    struct Case {
        Vec3 in, want;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{0, 360, 0}, {0, 0, 0}},
        {{0, 725, 0}, {0, 5, 0}},
        {{45, 270, 180}, {45, 270, 180}},
        {{89, 10, 20}, {89, 10, 20}},
        {{271, 0, 0}, {271, 0, 0}},
        {{90, 45, 0}, {90, 45, 0}},     // looking straight down: roll folds into yaw
        {{270, 300, 0}, {270, 300, 0}}, // straight up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "in " << c.in.x << ", " << c.in.y << ", " << c.in.z);
        const Vec3 got = toEuler(euler(c.in));
        // The tolerance is in degrees. The comparison does not wrap, so 359.999 would not pass for
        // 0.
        expectNear(got, c.want, 2e-3f);
    }
}

TEST(Math, ToEulerRoundTripsAnyRotation) {
    // The fixed seed gives the same 2000 rotations on each run, so a failure can be repeated.
    Random r(42);
    for (int i = 0; i < 2000; ++i) {
        Vec3 in(r.range(-720.0f, 720.0f), r.range(-720.0f, 720.0f), r.range(-720.0f, 720.0f));
        // One in ten is put on a pole: i = 0, 20, 40 get +90 and i = 10, 30, 50 get -90, which
        // makes 100 of each. Random pitches would hardly ever land there exactly.
        if (i % 10 == 0) in.x = (i % 20 == 0) ? 90.0f : -90.0f; // the gimbal poles
        const Quat q = euler(in);
        const Vec3 e = toEuler(q);
        for (int k = 0; k < 3; ++k) {
            // The range is half open: a full turn has to come back as 0, not 360.
            ASSERT_GE(e[k], 0.0f);
            ASSERT_LT(e[k], 360.0f);
        }
        // The rotations are compared, not the angles, since many triples give one rotation: an
        // input yaw of -20 comes back as 340.
        ASSERT_TRUE(sameRotation(euler(e), q)) << in.x << " " << in.y << " " << in.z;
    }
}

TEST(Math, LookRotationPointsForwardAndKeepsUpUp) {
    struct Case {
        Vec3 forward, up;
    };
    // Forward need not have unit length, and up need not be at right angles to it, as (1, 1, 1)
    // with kUp shows.
    const Case cases[] = {
        {kForward, kUp},      {kRight, kUp},      {-kForward, kUp},       {{1, 1, 1}, kUp},
        {{0.2f, -3, 1}, kUp}, {kForward, kRight}, {{5, 0, 0}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "forward " << c.forward.x << "," << c.forward.y << "," << c.forward.z);
        const Quat q = lookRotation(c.forward, c.up);
        expectNear(q * kForward, glm::normalize(c.forward));
        const Vec3 up = q * kUp;
        // The result's up must be square to forward and lean to the side of the requested up.
        // Without the second check an upside-down result would pass.
        EXPECT_NEAR(glm::dot(up, glm::normalize(c.forward)), 0.0f, kEps);
        EXPECT_GT(glm::dot(up, c.up), 0.0f);
    }
    EXPECT_TRUE(sameRotation(lookRotation(kRight), euler(0, 90, 0)));
    EXPECT_TRUE(sameRotation(lookRotation(-kUp, kForward), euler(90, 0, 0)));
    // Roll +90 takes right to up, so it takes -90 to bring up over to right.
    EXPECT_TRUE(sameRotation(lookRotation(kForward, kRight), euler(0, 0, -90)));
}

TEST(Math, LookRotationDegenerateInputs) {
    // A zero vector has no direction to look in, so the answer is no rotation.
    EXPECT_TRUE(sameRotation(lookRotation(kZero), kIdentity));
    // Forward along up: no roll can honour up, but forward must still be met.
    expectNear(lookRotation(kUp, kUp) * kForward, kUp);
    // Opposite to up and not of unit length, using the default up.
    expectNear(lookRotation({0, -2, 0}) * kForward, -kUp);
}

TEST(Math, AnglesAreDegreesAndSignFollowsYaw) {
    EXPECT_NEAR(angle(kForward, kRight), 90.0f, kEps);
    EXPECT_NEAR(angle(kForward, -kForward), 180.0f, kEps);
    EXPECT_NEAR(angle(kForward, {0, 0, 5}), 0.0f, kEps);
    // No angle exists with a zero vector; the result is exactly 0 and not NaN.
    EXPECT_EQ(angle(kZero, kForward), 0.0f);
    // The true angle is about 1e-4 radians, or 0.0057296 degrees. Its cosine is 1 - 5e-9, which
    // rounds to 1 in a float, so an arc cosine of the dot would give 0.
    EXPECT_NEAR(angle(kRight, {1, 1e-4f, 0}), 0.0057296f, 1e-6f); // small angles stay accurate
    EXPECT_NEAR(signedAngle(kForward, kRight, kUp), 90.0f, kEps);
    EXPECT_NEAR(signedAngle(kForward, -kRight, kUp), -90.0f, kEps);
    // Consistent with euler: yawing by the signed angle takes from onto to.
    const Vec3 to = glm::normalize(Vec3(-1, 0, 2));
    // The target lies to the left, so the signed angle is about -26.57 degrees. With the sign
    // lost, the yaw would end on the right.
    expectNear(euler(0, signedAngle(kForward, to, kUp), 0) * kForward, to);
}

TEST(Math, DeltaAndLerpAngleGoTheShortWay) {
    struct Case {
        float current, target, delta;
    };
    // Results lie above -180 and up to 180. A half turn is +180 whichever way it is asked for, and
    // 181 becomes -179.
    const Case cases[] = {
        {10, 350, -20}, {350, 10, 20},  {0, 180, 180}, {0, -180, 180}, {0, 540, 180},
        {0, 181, -179}, {0, -181, 179}, {720, 0, 0},   {-90, 90, 180},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(deltaAngle(c.current, c.target), c.delta, 1e-4f) << c.current << " -> " << c.target;
    // Halfway may come out as 0 or as 360, so it is measured with deltaAngle, which treats them as
    // equal.
    EXPECT_NEAR(deltaAngle(0, lerpAngle(350, 10, 0.5f)), 0.0f, 1e-4f);
    // With t held at 1 the result is 350 + 20 = 370: the value runs on from the start angle and is
    // not wrapped.
    EXPECT_NEAR(lerpAngle(350, 10, 2.0f), 370.0f, 1e-4f); // t clamps
}

TEST(Math, StepsAndInterpolationClampAtTheirEnds) {
    EXPECT_EQ(moveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(moveTowards(0.0f, -10.0f, 3.0f), -3.0f);
    EXPECT_EQ(moveTowards(9.0f, 10.0f, 3.0f), 10.0f); // never past the target
    // For vectors the step is a length along the line, not an amount per component.
    expectNear(moveTowards(kZero, {0, 0, 10}, 4.0f), {0, 0, 4});
    expectNear(moveTowards(kZero, {0, 3, 4}, 100.0f), {0, 3, 4});
    // Start and target coincide, so dividing by the distance would give NaN.
    expectNear(moveTowards(kOne, kOne, 1.0f), kOne);
    EXPECT_EQ(lerp(2.0f, 4.0f, 1.5f), 4.0f);
    EXPECT_EQ(lerp(2.0f, 4.0f, -1.0f), 2.0f);
    expectNear(lerp(kZero, kOne, 0.25f), Vec3(0.25f));
    EXPECT_TRUE(sameRotation(slerp(kIdentity, euler(0, 90, 0), 0.5f), euler(0, 45, 0)));
    EXPECT_TRUE(sameRotation(slerp(kIdentity, euler(0, 90, 0), 3.0f), euler(0, 90, 0)));
    EXPECT_EQ(inverseLerp(10.0f, 20.0f, 15.0f), 0.5f);
    EXPECT_EQ(inverseLerp(10.0f, 20.0f, 25.0f), 1.0f);
    // Reversed ends work too: (12.5 - 20) / (10 - 20) = 0.75.
    EXPECT_EQ(inverseLerp(20.0f, 10.0f, 12.5f), 0.75f);
    // Equal ends would be 0 / 0; the answer is 0.
    EXPECT_EQ(inverseLerp(5.0f, 5.0f, 5.0f), 0.0f);
    EXPECT_EQ(repeat(-1.0f, 360.0f), 359.0f);
    EXPECT_EQ(repeat(725.0f, 360.0f), 5.0f);
    // In float, -1e-6 + 360 rounds to 360 itself, which is outside the half-open range, so the
    // wrap has to guard its upper end.
    EXPECT_LT(repeat(-1e-6f, 360.0f), 360.0f);
}

TEST(Math, ProjectionAndRotationHelpers) {
    // The normal may have any length; a zero normal leaves the vector as it was.
    expectNear(projectOnPlane({1, 2, 3}, {0, 5, 0}), {1, 0, 3});
    expectNear(projectOnPlane({1, 2, 3}, kZero), {1, 2, 3});
    expectNear(angleAxis(90, {0, 10, 0}) * kForward, kRight);
    EXPECT_TRUE(sameRotation(angleAxis(90, kZero), kIdentity));
    expectNear(fromToRotation(kForward, {0, 4, 0}) * kForward, kUp);
    // Opposite vectors have a zero cross product, so another axis must be picked. Any axis square
    // to the start will do, hence the check on where the vector lands and not on the rotation. An
    // axis that suits forward may lie along up, so both are tried.
    expectNear(fromToRotation(kForward, -kForward) * kForward, -kForward);
    expectNear(fromToRotation(kUp, -kUp) * kUp, -kUp);
}

TEST(Math, ColorFromHexAcceptsTheFourForms) {
    struct Case {
        const char* text;
        bool ok;
        Color want;
    };
    // In the short forms each digit is doubled: #f80 reads as ff, 88, 00, and 88 is 136. Without
    // alpha digits the colour is opaque, and text that is refused gives opaque black.
    const Case cases[] = {
        {"#FF8000", true, {1, 128 / 255.0f, 0, 1}},
        {"#ff800080", true, {1, 128 / 255.0f, 0, 128 / 255.0f}},
        {"#f80", true, {1, 136 / 255.0f, 0, 1}},
        {"#F808", true, {1, 136 / 255.0f, 0, 136 / 255.0f}},
        {"FF8000", false, {0, 0, 0, 1}},
        {"#GG0000", false, {0, 0, 0, 1}},
        {"#12345", false, {0, 0, 0, 1}},
        {"#", false, {0, 0, 0, 1}},
        {"", false, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so the test fails if colorFromHex leaves ok
        // unwritten.
        bool ok = !c.ok;
        const Color got = colorFromHex(c.text, ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], c.want[k], 1e-6f) << c.text;
    }
}

} // namespace
} // namespace engine
