// Patrol soldiers in the gameplay scene: shots through the kit's weapon-hit and explosion hooks, head
// shots on the game controller, and kills counted by the level controller toward its tasks.
#include "enemy_fixture.h"
#include "tests/unit/core/game_fixture.h"

#include "core/game_kit_hooks.h"
#include "platform/kit/hooks.h"
#include "platform/kit/weapon.h"
#include "platform/kit/weapon_holder.h"

using namespace enemytest;
using engine::Vec3;

namespace {

// Drives the controllers through the kit's hooks, so no test has to aim or throw anything. Each
// test calls buildLevel first, because soldierAt needs the level object and shoot needs the
// weapons in the holder.
class KillReport : public gametest::GameFixture {
protected:
    // GoogleTest calls the most derived static function of this name, so the base set-up has to be
    // called by hand or it would be skipped.
    static void SetUpTestSuite() {
        GameFixture::SetUpTestSuite();
        registerAll();
    }

    // Level 1 asks for 3 kills, 1 head shot, 1 AK47 kill and 1 grenade kill.
    void buildLevel() {
        buildFloor(engine, scene);
        build(1, [](LevelMeta& m, int n) {
            gametest::killLevel(m, 3, 1);
            m.gunType = GunType::AK47;
            m.levelConditions.isKillWithSpecificGun = true;
            m.levelConditions.specificGunKillCount = 1;
            m.levelConditions.isKillWithGrenade = true;
            m.levelConditions.grenadeKillEnemyCount = 1;
        });
        ASSERT_EQ(LevelController::instance.get(), level);
        // The tests pass slot 3 to shoot as the AK47, so this ties that slot to the level's
        // special gun. A failed ASSERT here leaves buildLevel but not the test that called it.
        ASSERT_EQ(level->SpecialGunId, 3);
        for (int slot = 1; slot <= 8; ++slot)
            if (auto* w = holder->weapon(slot)) w->damage = 150; // a body shot kills
    }

    // Soldiers share z = 15 and take their name from x cut to a whole number, so give each one in
    // a test its own whole x. The health goes in through the configure callback.
    ShipEnemy& soldierAt(float x, float health = 100) {
        return makeSoldier(
            engine, scene, {x, 0, 15}, "Soldier" + std::to_string(int(x)),
            [&](ShipEnemy& e) { e.TotalHelath = health; }, {}, gc->levelObj.get());
    }

    // Hands the hook a finished hit, with no ray or aim involved. The slot must hold a weapon and
    // the zone must be a direct child with a collider, since both are used without a null check.
    void shoot(ShipEnemy& s, const char* zoneName, int slot) {
        // The slot changes before the frame runs, so that the knife check sees the weapon this hit
        // is about to report.
        holder->currentSlot = slot;
        frames(1); // the weapon holder's knife check
        kit::WeaponHit h;
        h.weapon = holder->weapon(slot);
        h.collider = s.object().child(zoneName)->getComponent<physics::Collider>();
        h.damage = h.weapon->integerDamage();
        kit::hooks(engine).weaponHit(h);
    }

    // Reports one zone of one soldier, from a centre about 1.4 m from its feet and well inside the
    // radius of 5. It leaves the held slot alone, so callers choose which weapon is in hand during
    // the blast.
    void grenade(ShipEnemy& s, const char* zoneName, float damage = 500, bool flashBang = false) {
        kit::Explosion e;
        e.centre = s.transform().position() + Vec3(0, 1, -1);
        e.radius = 5;
        e.damage = damage;
        e.flashBang = flashBang;
        kit::hooks(engine).explosionHit(e, *s.object().child(zoneName)->getComponent<physics::Collider>());
    }
};

} // namespace

// All three soldiers die of a hit on the head, so the cause of death alone decides the count. The
// grenade case keeps the pistol in hand to show that the held gun does not turn a blast into a
// head shot.
TEST_F(KillReport, HeadShotCountsOnlyForAGunNotTheKnifeOrAGrenade) {
    buildLevel();
    struct Case {
        const char* name;
        int slot; // 7 is the knife
        bool byGrenade;
        int headShots; // the game controller's, and the level's head-shot kills
    };
    const Case cases[] = {{"pistol", 1, false, 1}, {"knife", 7, false, 0}, {"grenade", 1, true, 0}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = soldierAt(x += 4, 20); // one head hit of 25 kills
        frames(1);
        // The counters run on from case to case, so each case compares differences.
        const int before = gc->headShots;
        const int levelBefore = level->KilledByHeadShots;
        if (c.byGrenade) {
            holder->currentSlot = c.slot;
            grenade(s, "Head");
        } else {
            shoot(s, "Head", c.slot);
        }
        ASSERT_TRUE(s.Dead);
        EXPECT_EQ(gc->headShots - before, c.headShots);
        EXPECT_EQ(level->KilledByHeadShots - levelBefore, c.headShots);
    }
}

// With 20 health, the head zone's own 25 would kill even when the blast carries 0 damage. Survival
// in those rows therefore shows that a blast uses its own damage. Two of the five soldiers die,
// which stays below the level's 3 kills.
TEST_F(KillReport, BlastsHurtWithTheirDamageAndFlashBangsWoundNobody) {
    buildLevel();
    struct Case {
        const char* name;
        const char* zone;
        float damage;
        bool flashBang;
        bool dies;
    };
    const Case cases[] = {
        {"grenade at the head", "Head", 500, false, true},
        {"grenade at the legs", "Legs", 500, false, true},
        {"flash-bang at the head", "Head", 0, true, false},
        {"flash-bang at the body", "Body", 0, true, false},
        {"blast without damage at the head", "Head", 0, false, false},
    };
    float x = -12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = soldierAt(x += 4, 20); // the head zone's own 25 kills
        frames(1);
        holder->currentSlot = 1;
        const int kills = level->killedEnemies, grenadeKills = level->killedWithGrenade;
        const int headKills = level->KilledByHeadShots, heads = gc->headShots;
        grenade(s, c.zone, c.damage, c.flashBang);
        EXPECT_EQ(s.Dead, c.dies);
        EXPECT_EQ(level->killedEnemies - kills, c.dies ? 1 : 0);
        EXPECT_EQ(level->killedWithGrenade - grenadeKills, c.dies ? 1 : 0);
        if (!c.dies) {
            EXPECT_FLOAT_EQ(s.TotalHelath, 20.0f);
        }
        // A blast is never a head shot, whichever zone it reached.
        EXPECT_EQ(level->KilledByHeadShots, headKills);
        EXPECT_EQ(gc->headShots, heads);
    }
}

// Slot 2 carries 150 damage, yet the head costs 25 and leaves 75. The body does use the weapon:
// 150 * 0.2 = 30, leaving 45. The soldier outlives both shots, so the game controller's head-shot
// count rises on a hit that does not kill.
TEST_F(KillReport, WeaponHeadShotDealsTheZonesDamageNotTheWeapons) {
    buildLevel();
    auto& s = soldierAt(0);
    frames(1);
    shoot(s, "Head", 2);
    EXPECT_FLOAT_EQ(s.TotalHelath, 75.0f);
    s.object().child("Body")->getComponent<ZoneDamageManager>()->damageMultiplier = 0.2f;
    shoot(s, "Body", 2);
    EXPECT_FLOAT_EQ(s.TotalHelath, 75.0f - 150 * 0.2f);
    EXPECT_EQ(gc->headShots, 1);
}

TEST_F(KillReport, KillsReportPartGunAndGrenadeAndCompleteTheMission) {
    buildLevel();
    // A head hit takes 25, so this soldier needs low health to die of one; the other two keep 100
    // and fall to 150 damage or the grenade.
    auto& a = soldierAt(-6, 20);
    auto& b = soldierAt(0);
    auto& c = soldierAt(6);
    frames(1);

    shoot(a, "Head", 1); // head shot with the pistol
    EXPECT_EQ(level->killedEnemies, 1);
    EXPECT_EQ(level->KilledByHeadShots, 1);
    EXPECT_EQ(level->specialGunKilled, 0);
    EXPECT_TRUE(level->isHeadShotTaskCompleted);

    shoot(b, "Body", 3); // the level's AK47
    EXPECT_EQ(level->killedEnemies, 2);
    EXPECT_EQ(level->KilledByHeadShots, 1);
    EXPECT_EQ(level->specialGunKilled, 1);
    EXPECT_EQ(level->killedWithGrenade, 0);
    // Two kills of three are in and the grenade task is still open.
    EXPECT_FALSE(gc->missionCompleted());

    holder->currentSlot = 1;
    grenade(c, "Legs");
    EXPECT_EQ(level->killedEnemies, 3);
    EXPECT_EQ(level->killedWithGrenade, 1);
    EXPECT_EQ(level->specialGunKilled, 1) << "the pistol in hand is not the AK47";
    EXPECT_EQ(level->taskCompleted, level->totaltask);
    EXPECT_TRUE(gc->missionCompleted());
    EXPECT_FALSE(gc->isGameover);
}

// Three AK47 kills at x = -2, 2 and 6 use up the kill count and satisfy the gun task, but leave
// the head-shot task open, and the grenade task as well. Reaching the kill count with tasks open
// ends the game.
TEST_F(KillReport, KillWithoutTheRequiredHeadShotFailsTheMission) {
    buildLevel();
    float x = -6;
    for (const char* part : {"Body", "Legs", "Body"}) {
        auto& s = soldierAt(x += 4);
        frames(1);
        shoot(s, part, 3);
    }
    EXPECT_EQ(level->killedEnemies, 3);
    EXPECT_EQ(level->KilledByHeadShots, 0);
    EXPECT_TRUE(gc->isGameover);
}
