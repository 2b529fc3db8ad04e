// The scene-free pieces of the HUD: label text, the planting clock, the ammunition fill and the tally steps.
#include "ui/hud_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

// Checks the functions that turn numbers into label text, fill shares and count-up steps, with no
// engine or scene involved. The clock and label functions write into a string the caller passes,
// so tests reuse one string and inspect its contents. The tally steps return the next count from
// the current state and the frame time, and framesToFinish() calls them repeatedly as a frame loop
// would.
TEST(BombClock, ShowsWholeSecondsAfterTheFixedPrefix) {
    struct Case {
        float seconds;
        const char* shown;
    } cases[] = {
        {0.0f, "00:00"},   {3.7f, "00:03"},   {4.99f, "00:04"},  {5.0f, "00:05"},
        {9.999f, "00:09"}, {10.0f, "00:010"}, {12.0f, "00:012"}, {-0.5f, "00:00"},
    };
    std::string out = "stale";
    for (const Case& c : cases) {
        hud::bombClockText(out, c.seconds);
        EXPECT_EQ(out, c.shown) << c.seconds;
    }
}

TEST(BombClock, NonFiniteTimesDoNotBreakTheLabel) {
    std::string out;
    // Converting NaN or infinity to an int is undefined in C++, so both need handling first: NaN
    // becomes 0 and infinity the largest int, printed after the fixed "00:0".
    hud::bombClockText(out, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(out, "00:00");
    hud::bombClockText(out, std::numeric_limits<float>::infinity());
    EXPECT_EQ(out, "00:02147483647");
}

TEST(AmmoFill, IsTheShareOfTheMagazineLeftAndEmptyWithoutAMagazine) {
    // 12 / 30 in integers would be 0, so the division has to be done in floating point.
    EXPECT_FLOAT_EQ(hud::ammoFill(12, 30), 0.4f);
    EXPECT_FLOAT_EQ(hud::ammoFill(30, 30), 1.0f);
    EXPECT_FLOAT_EQ(hud::ammoFill(0, 30), 0.0f);
    EXPECT_EQ(hud::ammoFill(0, 0), 0.0f); // the knife
    EXPECT_FALSE(std::isnan(hud::ammoFill(0, 0)));
}

TEST(LabelNumber, ReportsAChangeOnlyWhenTheTextDiffers) {
    std::string out;
    EXPECT_TRUE(hud::assignNumber(out, 20, " sec"));
    EXPECT_EQ(out, "20 sec");
    EXPECT_FALSE(hud::assignNumber(out, 20, " sec"));
    // The number is unchanged, but the longer suffix and the tail make the text differ, so this
    // counts as a change.
    EXPECT_TRUE(hud::assignNumber(out, 20, " sec ", "x"));
    EXPECT_EQ(out, "20 sec x");
    EXPECT_TRUE(hud::assignNumber(out, -7));
    EXPECT_EQ(out, "-7");
    // The smallest int32_t has no positive counterpart, so simply negating it to print the digits
    // would overflow.
    EXPECT_TRUE(hud::assignNumber(out, std::numeric_limits<int32_t>::min()));
    EXPECT_EQ(out, "-2147483648");
}

TEST(TallySteps, HealthBonusIsHalfTheHealthTruncated) {
    struct Case {
        int health, bonus;
    } cases[] = {{100, 50}, {76, 38}, {75, 37}, {1, 0}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(hud::healthBonus(c.health), c.bonus) << c.health;
}

TEST(TallySteps, FailuresInARowCycleOneTwoThreeZero) {
    int count = 0;
    std::string seen;
    for (int i = 0; i < 5; ++i) {
        count = hud::nextFailedOnTrot(count);
        seen += std::to_string(count);
    }
    EXPECT_EQ(seen, "12301");
}

// Frames until the count reaches its target, or -1 if it stalls.
template <class Step> int framesToFinish(Step step, int limit = 100000) {
    // The limit turns a count that never arrives into -1 instead of an endless loop.
    for (int n = 1; n <= limit; ++n)
        if (step()) return n;
    return -1;
}

TEST(TallySteps, CarryingCountRunsAtFiveHundredPerSecondAtAnyFrameRate) {
    for (int fps : {20, 30, 60, 144, 240, 1000}) {
        // Holds the fraction between frames: at 60 fps a step is 8.33, so 1000 takes 120 frames.
        float acc = 0;
        int shown = 0;
        const float dt = 1.0f / static_cast<float>(fps);
        const int frames =
            framesToFinish([&] { return (shown = hud::tallyCarryStep(acc, 1000, dt)) == 1000; });
        EXPECT_NEAR(frames, 2 * fps, 1) << fps << " fps"; // 1000 at 500/s is 2 s
        EXPECT_EQ(shown, 1000);
    }
}

TEST(TallySteps, WholeCountDropsTheFractionOfEachStep) {
    struct Case {
        int fps;
        int perFrame;
    } cases[] = {{30, 3}, {60, 1}, {20, 5}, {10, 10}};
    for (const Case& c : cases) {
        const float dt = 1.0f / static_cast<float>(c.fps);
        // At 100 per second, 30 fps gives 3.33 and moves 3, while 60 fps gives 1.67 and moves 1.
        EXPECT_EQ(hud::tallyWholeStep(400, 450, dt), 400 + c.perFrame) << c.fps;
        EXPECT_EQ(hud::tallyWholeStep(449, 450, dt), 450) << c.fps; // never past the target
    }
}

TEST(TallySteps, WholeCountFinishesAboveOneHundredFramesPerSecond) {
    for (int fps : {101, 144, 240, 1000}) {
        // At 144 fps a step is 0.69, which truncates to 0; without a minimum of one the count
        // would never finish.
        int shown = 475;
        const float dt = 1.0f / static_cast<float>(fps);
        const int frames =
            framesToFinish([&] { return (shown = hud::tallyWholeStep(shown, 525, dt)) == 525; });
        EXPECT_EQ(frames, 50) << fps << " fps"; // one per frame
    }
}

TEST(TallySteps, WholeCountStandsStillWhileTimeIsStopped) {
    // A zero frame time must bypass that minimum of one.
    EXPECT_EQ(hud::tallyWholeStep(10, 60, 0.0f), 10);
}
