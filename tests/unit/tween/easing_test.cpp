/*
 * Checks the easing curves against a table of known values, then their clamping and their names.
 * The table has a row per ease kind with the value at progress 0, 0.5 and 1. The other two tests
 * walk the enum by number, so they rely on its values running from 0 to kEaseCount - 1 without
 * gaps.
 */
#include "platform/tween/easing.h"

#include <gtest/gtest.h>

namespace {

using tween::Ease;

// The end value is stored because it isn't 1 for every kind: Shake and Punch return to 0. Middle
// values may leave the range 0 to 1, as OutBack does with 1.0876975.
struct CurveCase {
    Ease ease;
    float at0, atHalf, at1;
};

// Values worked out by hand from the textbook formulas (back: s = 1.70158; elastic: period 1/3 in, 1/4.5
// in-out; bounce: 7.5625 / 2.75).
const CurveCase kCurves[] = {
    {Ease::Linear, 0, 0.5f, 1},
    {Ease::InQuad, 0, 0.25f, 1},
    {Ease::OutQuad, 0, 0.75f, 1},
    {Ease::InOutQuad, 0, 0.5f, 1},
    {Ease::InCubic, 0, 0.125f, 1},
    {Ease::OutCubic, 0, 0.875f, 1},
    {Ease::InOutCubic, 0, 0.5f, 1},
    {Ease::InQuart, 0, 0.0625f, 1},
    {Ease::OutQuart, 0, 0.9375f, 1},
    {Ease::InOutQuart, 0, 0.5f, 1},
    {Ease::InQuint, 0, 0.03125f, 1},
    {Ease::OutQuint, 0, 0.96875f, 1},
    {Ease::InOutQuint, 0, 0.5f, 1},
    {Ease::InSine, 0, 0.29289322f, 1},
    {Ease::OutSine, 0, 0.70710678f, 1},
    {Ease::InOutSine, 0, 0.5f, 1},
    {Ease::InExpo, 0, 0.03125f, 1},
    {Ease::OutExpo, 0, 0.96875f, 1},
    {Ease::InOutExpo, 0, 0.5f, 1},
    {Ease::InCirc, 0, 0.13397460f, 1},
    {Ease::OutCirc, 0, 0.86602540f, 1},
    {Ease::InOutCirc, 0, 0.5f, 1},
    {Ease::InBounce, 0, 0.234375f, 1},
    {Ease::OutBounce, 0, 0.765625f, 1},
    {Ease::InOutBounce, 0, 0.5f, 1},
    {Ease::InBack, 0, -0.0876975f, 1},
    {Ease::OutBack, 0, 1.0876975f, 1},
    {Ease::InOutBack, 0, 0.5f, 1},
    {Ease::InElastic, 0, -0.015625f, 1},
    {Ease::OutElastic, 0, 1.015625f, 1},
    {Ease::InOutElastic, 0, 0.5f, 1},
    {Ease::Spring, 0, 1.0510158f, 1},
    {Ease::Shake, 0, 0, 0},
    {Ease::Punch, 0, -0.0270633f, 0},
    {Ease::PingPong, 0, 0.5f, 1},
};

TEST(Easing, EveryCurveMatchesItsFormulaAtStartMiddleAndEnd) {
    // A kind added to the enum without a row stops the build here, so no curve goes untested
    // unnoticed.
    static_assert(std::size(kCurves) == tween::kEaseCount, "one row per ease kind");
    for (const auto& c : kCurves) {
        SCOPED_TRACE(std::string(tween::easeName(c.ease)));
        // The ends need their own check since some formulas miss them. The usual InExpo, 2^(10(t -
        // 1)), gives about 0.001 at 0, far outside this tolerance, so the curve has to be pinned
        // there.
        EXPECT_NEAR(tween::evaluate(c.ease, 0.0f), c.at0, 1e-5f);
        EXPECT_NEAR(tween::evaluate(c.ease, 0.5f), c.atHalf, 1e-5f);
        EXPECT_NEAR(tween::evaluate(c.ease, 1.0f), c.at1, 1e-5f);
    }
}

TEST(Easing, ProgressOutsideTheUnitRangeIsClamped) {
    for (int i = 0; i < tween::kEaseCount; ++i) {
        const auto e = static_cast<Ease>(i);
        // Exact equality is intended: progress is clamped before the curve is applied, so both
        // calls evaluate the same input. For Punch, 3.0 must therefore give its end value 0, not
        // 1.
        EXPECT_EQ(tween::evaluate(e, -0.5f), tween::evaluate(e, 0.0f)) << tween::easeName(e);
        EXPECT_EQ(tween::evaluate(e, 3.0f), tween::evaluate(e, 1.0f)) << tween::easeName(e);
    }
}

TEST(Easing, NamesRoundTripAndAcceptTheEasePrefix) {
    for (int i = 0; i < tween::kEaseCount; ++i) {
        const auto e = static_cast<Ease>(i);
        EXPECT_EQ(tween::easeFromName(tween::easeName(e)), e);
    }
    // The prefix is optional, and "linear" shows that a small first letter is accepted. An unknown
    // name, or the prefix with nothing after it, gives an empty optional and not a default curve.
    EXPECT_EQ(tween::easeFromName("easeOutBack"), Ease::OutBack);
    EXPECT_EQ(tween::easeFromName("linear"), Ease::Linear);
    EXPECT_FALSE(tween::easeFromName("OutWobble").has_value());
    EXPECT_FALSE(tween::easeFromName("ease").has_value());
}

} // namespace
