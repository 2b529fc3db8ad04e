/*
 * Checks the seeded random generator: its exact sequence, its ranges for whole and real numbers,
 * and its samples in and on round shapes. Each generator has a fixed seed, so even the statistical
 * checks give the same result on each run. The loops assert the limits on each draw, then look at
 * the collected counts or extremes to see that the whole range was reached. Empty, reversed and
 * overflowing ranges have cases of their own.
 */
#include "platform/engine/random.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Random, SequenceIsFixedPerSeed) {
    // Pinned outputs: replays and recorded sessions depend on this exact sequence on every platform.
    Random r; // default seed 12345
    const std::array<uint32_t, 4> expected = {0x5421840fu, 0xbca9019bu, 0xc8519e77u, 0x9105380bu};
    for (uint32_t e : expected)
        EXPECT_EQ(r.next(), e);

    // Two generators with one seed are drawn from in turn, so state shared between them would make
    // their sequences differ.
    Random a(7), b(7), c(8);
    std::vector<uint32_t> va, vb, vc;
    for (int i = 0; i < 16; ++i) {
        va.push_back(a.next());
        vb.push_back(b.next());
        vc.push_back(c.next());
    }
    EXPECT_EQ(va, vb);
    EXPECT_NE(va, vc);

    a.seed(7); // reseeding restarts the sequence
    for (uint32_t v : va)
        EXPECT_EQ(a.next(), v);
}

TEST(Random, WholeNumberRangeExcludesTheUpperBound) {
    struct Case {
        int min, maxExclusive;
    };
    // Includes a range with a single value, {10, 11}, and one wholly below zero.
    const Case cases[] = {{0, 2}, {-3, 3}, {10, 11}, {-5, -2}, {0, 7}};
    Random r(99);
    for (const Case& c : cases) {
        std::vector<int> counts(static_cast<std::size_t>(c.maxExclusive - c.min), 0);
        // The widest range has 7 values, about 714 draws each, so a count of zero means a value
        // that cannot be reached.
        for (int i = 0; i < 5000; ++i) {
            const int v = r.range(c.min, c.maxExclusive);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.maxExclusive);
            // Shifted by min, so that in [-3, 3) the value -3 lands in slot 0.
            ++counts[static_cast<std::size_t>(v - c.min)];
        }
        for (int n : counts)
            EXPECT_GT(n, 0) << "a value in [" << c.min << ", " << c.maxExclusive << ") never came up";
    }
}

TEST(Random, EmptyOrReversedWholeRangeGivesMin) {
    Random r;
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(5, 3), 5);
    // The difference of these two does not fit in an int, so the order must be settled without
    // subtracting.
    EXPECT_EQ(r.range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(Random, FullIntRangeDoesNotOverflow) {
    Random r(3);
    bool negative = false, positive = false;
    for (int i = 0; i < 1000; ++i) {
        // The span is 2^32 - 1, which fits in 32 unsigned bits but not in an int. INT_MAX is the
        // excluded end.
        const int v = r.range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, WholeNumbersAreEvenlySpread) {
    // Fixed seed, so this is deterministic; a modulo-biased or off-by-one generator misses the band.
    Random r(2024);
    std::array<int, 10> counts{};
    for (int i = 0; i < 100000; ++i)
        ++counts[static_cast<std::size_t>(r.range(0, 10))];
    // Each value is expected 10000 times with a standard deviation near 95, so the band of 500
    // either way is more than five deviations wide.
    for (int n : counts) {
        EXPECT_GT(n, 9500);
        EXPECT_LT(n, 10500);
    }
}

TEST(Random, RealRangeStaysInsideTheClosedRange) {
    struct Case {
        float min, max;
    };
    const Case cases[] = {{0.0f, 1.0f},   {-2.5f, 2.5f},      {3.0f, 3.0f}, {10.0f, -10.0f},
                          {1e-6f, 2e-6f}, {-FLT_MAX, FLT_MAX}}; // the span itself overflows a float
    Random r(5);
    for (const Case& c : cases) {
        // Real ranges may be given in either order, so the limits are sorted before checking.
        const float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
        // Started at the opposite ends, so the first draw replaces both.
        float seenLo = hi, seenHi = lo;
        for (int i = 0; i < 20000; ++i) {
            const float v = r.range(c.min, c.max);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seenLo = std::min(seenLo, v);
            seenHi = std::max(seenHi, v);
        }
        // Covers the whole span, not a corner of it.
        EXPECT_LE(seenLo, lo + (hi - lo) * 0.01f);
        // For -2.5 to 2.5 the span is 5, so the highest draw must reach at least 2.45.
        EXPECT_GE(seenHi, hi - (hi - lo) * 0.01f);
    }
    for (int i = 0; i < 20000; ++i) {
        const float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(Random, GeometricSamplesLieWhereTheyShould) {
    Random r(11);
    std::array<int, 8> octants{};
    for (int i = 0; i < 4000; ++i) {
        const glm::vec3 in = r.insideUnitSphere();
        // The squared length against 1 gives the same answer as the length, without a root.
        ASSERT_LE(glm::dot(in, in), 1.0f);
        // Each negative coordinate sets one bit, so (-, +, -) counts in slot 1 + 4 = 5. A sampler
        // that misses a part of the ball leaves a slot short.
        ++octants[(in.x < 0 ? 1 : 0) + (in.y < 0 ? 2 : 0) + (in.z < 0 ? 4 : 0)];
        const glm::vec3 on = r.onUnitSphere();
        ASSERT_NEAR(std::sqrt(glm::dot(on, on)), 1.0f, 1e-5f);
        const glm::vec2 disc = r.insideUnitCircle();
        ASSERT_LE(glm::dot(disc, disc), 1.0f);
    }
    for (int n : octants)
        EXPECT_GT(n, 350); // about 500 each when uniform
}

} // namespace
} // namespace engine
