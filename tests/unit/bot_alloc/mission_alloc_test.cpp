// Zero allocations in play: the bot plays missions of the campaign and, from a second into play until
// the mission ends, neither the game nor the engine allocates (soldiers alerted and firing, bullets,
// deaths and their bodies, sounds). The bot is a test player: its own allocations are reported, not
// checked. Run bench_play_alloc for every level's figures and SP_ALLOC_BACKTRACE=1 to see who allocated.
#include <cstdio>

#include <gtest/gtest.h>

#include "apps/driver/app_setup.h"
#include "apps/driver/modules.h"
#include "platform/physics/bullet_heap.h"
#include "tests/support/bot_mission.h"

namespace {

constexpr int kWarmupFrames = 60;    // one second of play
constexpr int kCountedFrames = 1200; // at most twenty seconds; most missions end sooner

class MissionAllocations : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { driver::registerModuleTypes(); }
};

TEST_P(MissionAllocations, NothingIsAllocatedInPlay) {
    const int level = GetParam();
    const auto content = driver::findContent();
    if (level > testsupport::campaignLevels(content)) GTEST_SKIP() << "the campaign has no level " << level;
    const testsupport::MissionAllocations t = testsupport::countMission(content, level, kWarmupFrames, kCountedFrames);
    ASSERT_GT(t.frames, 0) << "the mission did not reach play";
    std::printf("level %d: %d frames of play, %ld pooled objects taken, %ld sounds; bot allocations %ld, "
                "Bullet's from the system %ld\n",
                level, t.frames, t.taken, t.sounds, t.bot, t.bullet);
    EXPECT_GT(t.sounds, 0) << "the counted frames hold the fight";
    EXPECT_EQ(t.game, 0) << "allocations by the game or the engine in play on level " << level
                         << " (bench_play_alloc with SP_ALLOC_BACKTRACE=1 shows where)";
    // Bodies, joints, contacts and broadphase entries made in play come from Bullet's heap.
    if (physics::bullet_heap::installed()) {
        EXPECT_EQ(t.bullet, 0) << "Bullet's heap went to the system in play on level " << level;
    }
}

// Every level of the campaign: patrol soldiers and terrorists, kills, bodies, bullets and sounds, the
// hostage fires and their timers, the bomb flows, grenades, soldiers switched on by a trigger.
INSTANTIATE_TEST_SUITE_P(Campaign, MissionAllocations, ::testing::Range(1, 16),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

} // namespace
