// Counters and numbers that content, the driver or the preference file can set to anything: adding
// to them at the ends of int stays there instead of wrapping (or, under the sanitizers, aborting).
#include "game_fixture.h"

#include <climits>

#include "core/pref_keys.h"

using namespace gametest;

namespace {
class ExtremeValues : public GameFixture {};
} // namespace

TEST_F(ExtremeValues, CountersAtTheirLimitStayThere) {
    build(1, [](LevelMeta& m, int) {
        m.levelConditions.isplantBomb = true;
        m.levelConditions.totalBombCount = 2;
    });
    gc->headShots = INT_MAX;
    gc->AddHeadShot();
    EXPECT_EQ(gc->headShots, INT_MAX);
    gc->checkCounter = INT_MAX;
    gc->checkForBanner();
    EXPECT_EQ(gc->checkCounter, INT_MAX);
    level->killedEnemies = INT_MAX;
    level->EnemyKilled(nullptr, "Head", 1, false);
    EXPECT_EQ(level->killedEnemies, INT_MAX);
    // The bomb completes the mission; the tally pays kills and head shots held at the largest amount.
    level->plantedBombCount = INT_MAX;
    level->UpdateBombPlantedStatus();
    EXPECT_EQ(level->plantedBombCount, INT_MAX);
    EXPECT_EQ(hud->last("showMissionCompleteUI"),
              "showMissionCompleteUI 2147483647 2147483647 2147483647 2147483647 100 50");
}

TEST_F(ExtremeValues, AnyMainGunIndexIsRefusedCleanly) {
    build(1);
    frames(1);
    const int slot = holder->currentSlot;
    for (const int index : {INT_MAX, INT_MIN, -1}) {
        gc->mainGunIndex = index;
        gc->selectMainGun();
        EXPECT_EQ(holder->currentSlot, slot) << index;
    }
}

class ExtremeLevelNumber : public GameFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ExtremeLevelNumber, OpensNoLevelAndSaysWhich) {
    build(GetParam());
    EXPECT_EQ(level, nullptr);
    EXPECT_TRUE(engine.log().contains("no level object for level " + std::to_string(GetParam()),
                                      engine::LogLevel::Error));
}

INSTANTIATE_TEST_SUITE_P(Numbers, ExtremeLevelNumber, ::testing::Values(INT_MIN, 0, INT_MAX));
