// The scripted enemies: the shot on its timer, the four behaviours, grenade and flash-bang reactions,
// bullet deaths with and without a ragdoll, the older variant with its companions, and the level waking
// them all.
#include "enemy_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/globals.h"
#include "core/level_controller.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_controller.h"
#include "enemies/enemy_gun_muzzel_controller.h"
#include "enemies/enemy_hider.h"
#include "enemies/enemy_movement_controller.h"
#include "enemies/enemy_runner.h"
#include "enemies/enemy_running_controller.h"
#include "enemies/enemy_stationary.h"
#include "enemies/enemy_strafer.h"
#include "enemies/enemy_take_position_controller.h"
#include "platform/engine/transform.h"
#include "platform/physics/rigidbody.h"

using namespace enemytest;
using engine::Vec3;

namespace {

// Builds enemies in code and measures their fire by the health the player loses. Shared globals
// are reset both before and after each test, because the flash-bang test changes the current level
// number, which would otherwise reach later tests.
class ScriptedEnemy : public EnemyWorld {
protected:
    void SetUp() override {
        Globals::reset();
        buildFloor();
    }
    void TearDown() override { Globals::reset(); }

    // An enemy at `at` facing +z: hit boxes Rig/Body and Rig/Head, a muzzle with its flash, the
    // scripted animator, EnemyBase and the behaviour T. `configure` runs before it wakes.
    template <class T>
    EnemyBase& enemy(Vec3 at, const std::function<void(EnemyBase&, T&)>& configure = {},
                     bool ragdoll = false) {
        auto& root = scene.createObject("Scripted" + std::to_string(++made));
        // The object stays inactive while it is put together, so that its components wake at the
        // end with every field, hit box and configure change already in place.
        root.setActive(false);
        root.transform().setPosition(at);
        root.addComponent<anim::Animator>().controller = engine::AssetRef{"controller", "scripted_enemy"};
        auto& base = root.addComponent<EnemyBase>();
        auto& behaviour = root.addComponent<T>();
        auto& rig = scene.createObject("Rig", &root);
        for (auto [name, tag, y, size] : {std::tuple{"Body", "EnemyBody", 1.1f, Vec3(0.5f, 0.8f, 0.3f)},
                                          std::tuple{"Head", "EnemyHead", 1.7f, Vec3(0.3f, 0.3f, 0.3f)}}) {
            auto& part = scene.createObject(name, &rig);
            part.setTag(tag);
            part.setLayer(8);
            part.transform().setLocalPosition({0, y, 0});
            auto& box = part.template addComponent<physics::BoxCollider>();
            box.size = size;
            // A ragdoll enemy gets kinematic bodies on its parts and leaves the base's collider
            // list empty. Without a ragdoll the boxes go into that list, which the death tests
            // then check for being switched off.
            if (ragdoll) {
                auto& rb = part.template addComponent<physics::Rigidbody>();
                rb.isKinematic = true;
                rb.mass = 2;
            } else {
                base.colliders.push_back(&box);
            }
        }
        auto& muzzle = scene.createObject("BulletPoint", &root);
        muzzle.transform().setLocalPosition({0, 1.4f, 0.5f});
        auto& flash = scene.createObject("Flash", &muzzle);
        flash.setActive(false);
        flash.addComponent<EnemyGunMuzzelController>();
        base.bulletPoint = &muzzle;
        base.fireSound = engine::AssetRef{"audio", "shot"};
        // playerAt puts the player on layer 3 and the hit boxes above are on layer 8, so a shot
        // can reach the player without stopping at the enemy's own boxes.
        base.enemyShootLayerMask = {0, 3};
        base.hasRagdoll = ragdoll;
        // The flags follow from T, so at most one of the four is set and it matches the behaviour
        // that was added.
        base.isStationary = std::is_same_v<T, EnemyStationary>;
        base.isStraffer = std::is_same_v<T, EnemyStrafer>;
        base.isRunner = std::is_same_v<T, EnemyRunner>;
        base.isHider = std::is_same_v<T, EnemyHider>;
        // Runs after the defaults so that a test can override them. The check matters because
        // calling an empty std::function throws.
        if (configure) configure(base, behaviour);
        root.setActive(true);
        return base;
    }

    // Dereferences the result directly, so T must be the behaviour the enemy was built with.
    template <class T> static T& of(EnemyBase& e) { return *e.object().getComponent<T>(); }
    static engine::SceneObject& part(EnemyBase& e, const char* name) {
        return *e.object().child("Rig")->child(name);
    }
    // Relies on the flash being the first child of the muzzle, as enemy() builds it.
    static engine::SceneObject& flash(EnemyBase& e) { return *e.bulletPoint->children().front(); }

    // Must run before a test uses `player`. The 1000 points keep him alive through long firing
    // runs, so that every hit still shows as a loss of health.
    kit::PlayerBody& playerAt(Vec3 at) {
        auto& body = addPlayer(at);
        player->setLayer(3);
        body.hitPoints = 1000;
        body.maxHitPoints = 1000;
        return body;
    }

    // The frames at which the player lost health over `seconds`, counted from now.
    std::vector<int> hitFrames(kit::PlayerBody& body, double seconds,
                               const std::function<void(int)>& each = {}) {
        // A hit is seen as a drop in health across one frame, so two hits in the same frame give
        // one entry. Frames count from 1, and `each` runs after the frame has been stepped.
        std::vector<int> at;
        float last = body.hitPoints;
        // Rounds instead of truncating, because the frame time is not exact in binary and a
        // quotient just under a whole number would lose a frame. At 60 frames a second, 6.5 s
        // gives 390.
        const int n = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 1; i <= n; ++i) {
            engine.frame(kFrame);
            if (body.hitPoints < last) at.push_back(i);
            last = body.hitPoints;
            if (each) each(i);
        }
        return at;
    }

    int made = 0;
};

// Allows a frame either way, since a timer added up from rounded frame times can come due slightly
// early or late.
bool nearFrame(int actual, int expected) {
    return std::abs(actual - expected) <= 1;
}

} // namespace

// ---------------------------------------------------------------- the shot

TEST_F(ScriptedEnemy, StationaryFiresEveryFireSpeedAfterNoticingAndEachHitShowsTheFlashBriefly) {
    // The window of 6.5 s is 390 frames, so shots are due at 120, 240 and 360 and the next one, at
    // 480, falls outside it. Three hits of 7 leave the player with 979.
    auto& body = playerAt({0, 1, 8});
    auto& e = enemy<EnemyStationary>({0, 0, 0}, [](EnemyBase& b, EnemyStationary&) {
        b.fireSpeed = 2;
        b.fireStrength = 7;
    });
    frames(1);
    e.sawPlayerInRange(player);
    mark();
    bool flashSeen = false;
    int flashFrames = 0;
    const auto shots = hitFrames(body, 6.5, [&](int) {
        if (flash(e).activeSelf()) {
            flashSeen = true;
            ++flashFrames;
        }
    });
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_TRUE(nearFrame(shots[0], 120) && nearFrame(shots[1], 240) && nearFrame(shots[2], 360))
        << shots[0] << " " << shots[1] << " " << shots[2];
    EXPECT_FLOAT_EQ(body.hitPoints, 1000 - 3 * 7);
    EXPECT_EQ(played("shot"), 3);
    EXPECT_TRUE(flashSeen);
    // A tenth of a second is 6 frames, so three flashes give about 18, with one frame of slack for
    // each.
    EXPECT_NEAR(flashFrames, 3 * 6, 3) << "each flash hides itself a tenth of a second after the shot";
}

// The wall stands halfway between the two and covers the muzzle's height. Three shots come due in
// the 3.5 s, and each is stopped without a sound or a flash.
TEST_F(ScriptedEnemy, AShotThatMissesThePlayerPlaysAndShowsNothingAndTheTimerGoesOn) {
    auto& body = playerAt({0, 1, 8});
    wall({0, 1, 4}, {4, 4, 0.2f});
    auto& e = enemy<EnemyStationary>({0, 0, 0}, [](EnemyBase& b, EnemyStationary&) { b.fireSpeed = 1; });
    frames(1);
    e.sawPlayerInRange(player);
    mark();
    bool flashSeen = false;
    const auto shots = hitFrames(body, 3.5, [&](int) { flashSeen = flashSeen || flash(e).activeSelf(); });
    EXPECT_TRUE(shots.empty());
    EXPECT_EQ(played("shot"), 0);
    EXPECT_FALSE(flashSeen);
    EXPECT_TRUE(of<EnemyStationary>(e).isScheduled("Fire")) << "it keeps trying";
}

// The player stands straight ahead, but sawPlayerInRange is not called, so the enemy has no
// target. Calling fireAtPlayer directly shows that the shot itself checks for one, not just the
// timer.
TEST_F(ScriptedEnemy, WithoutATargetNothingIsFired) {
    auto& body = playerAt({0, 1, 8});
    auto& e = enemy<EnemyStationary>({0, 0, 0});
    frames(1);
    mark();
    e.fireAtPlayer();
    EXPECT_EQ(body.hitPoints, 1000);
    EXPECT_EQ(played("shot"), 0);
}

// The enemy stands 4 up and the player 8 m away at height 1. A level shot from the muzzle, at
// about 5.4, passes over him; aiming down from the centre reaches him.
TEST_F(ScriptedEnemy, OnlyAnEnemyAboveGroundAimsDownFromItsCentre) {
    auto& body = playerAt({0, 1, 8});
    struct Case {
        bool aboveGround;
        bool hits;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.aboveGround);
        auto& e = enemy<EnemyStationary>({0, 4, 0}, [&](EnemyBase& b, EnemyStationary&) {
            b.isAboveGround = c.aboveGround;
            // It turns its own position's line onto the player, so the centre sits on that line.
            auto& centre = scene.createObject("Centre", &b.object());
            centre.transform().setLocalPosition({0, 0, 0.5f});
            b.centerPoint = &centre;
        });
        frames(1);
        e.sawPlayerInRange(player);
        frames(60); // it turns toward the player: level, or down at him too
        // Read after the turning time, so that a shot from the enemy's own timer during those 60
        // frames is not taken for the one fired by hand below.
        const float before = body.hitPoints;
        e.fireAtPlayer();
        EXPECT_EQ(body.hitPoints < before, c.hits);
        // Both cases use the same spot, so the first enemy is switched off before the second
        // arrives; otherwise it could go on firing at the player.
        e.object().setActive(false);
    }
}

// Runs the same blocked shot twice. Aiming from the muzzle side stays silent, while aiming from
// the centre plays the sound although the wall took the shot. The player is unhurt in both, so the
// sound is no proof of a hit on him.
TEST_F(ScriptedEnemy, OlderEnemyAimingFromItsCentreShowsEveryShotThatHitsAnything) {
    auto& body = playerAt({0, 1, 8});
    wall({0, 1, 4}, {4, 4, 0.2f});
    struct Case {
        bool fromCentre;
        int sounds;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.fromCentre);
        auto& root = scene.createObject("Older");
        root.setActive(false);
        auto& centre = scene.createObject("Centre", &root);
        centre.transform().setLocalPosition({0, 1.2f, 0.5f});
        auto& older = root.addComponent<EnemyController>();
        older.isAboveGround = c.fromCentre;
        older.centerPoint = &centre;
        older.fireSound = engine::AssetRef{"audio", "shot"};
        root.setActive(true);
        frames(1);
        // The target is set directly instead of through sawPlayerInRange, so the test exercises
        // the single shot below and not the reaction to noticing.
        older.target = player;
        mark();
        older.fireAtPlayer();
        EXPECT_EQ(played("shot"), c.sounds) << "the wall takes the shot";
        EXPECT_EQ(body.hitPoints, 1000);
        root.setActive(false);
    }
}

// ---------------------------------------------------------------- behaviours

TEST_F(ScriptedEnemy, StraferNeverFiresWhileMovingAndFiresBetweenItsStrafes) {
    // The enemy strafes along x between -2 and 2. The run lasts 30 s, so that the random intervals
    // of up to 2 s give several rounds of moving and standing whatever values are drawn.
    auto& body = playerAt({0, 1, 10});
    auto& e = enemy<EnemyStrafer>({-2, 0, 0}, [](EnemyBase& b, EnemyStrafer& s) {
        b.fireSpeed = 0.4f;
        s.maxMoveToPos = {2, 0, 0};
        s.startWait = 0.2f;
        s.strafIntervalMin = 0.5f, s.strafIntervalMax = 2;
        s.fireIntervalMin = 0.3f, s.fireIntervalMax = 2;
    });
    auto& strafer = of<EnemyStrafer>(e);
    frames(1);
    e.sawPlayerInRange(player);
    int shotsWhileMoving = 0, shots = 0, movingFrames = 0;
    // The limits start the wrong way round so that the first position replaces both.
    float minX = 10, maxX = -10;
    float last = body.hitPoints;
    for (int i = 0; i < 60 * 30; ++i) {
        const Vec3 before = e.transform().position();
        engine.frame(kFrame);
        const float x = e.transform().position().x;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        // A frame counts as moving if the position changed or canMove is set, so a shot fired in
        // the frame where a strafe begins or is still flagged would also be caught.
        const bool moved = glm::distance(before, e.transform().position()) > 1e-5f || strafer.canMove;
        if (moved) ++movingFrames;
        if (body.hitPoints < last) {
            ++shots;
            if (moved) ++shotsWhileMoving;
        }
        last = body.hitPoints;
    }
    EXPECT_GT(shots, 5) << "it fires while it stands";
    EXPECT_EQ(shotsWhileMoving, 0);
    EXPECT_GT(movingFrames, 120);
    EXPECT_GE(minX, -2.05f) << "it keeps to its line";
    EXPECT_LE(maxX, 2.05f);
    EXPECT_GT(maxX - minX, 2.0f);
}

// The stay of 0.6 to 0.8 s is longer than the 0.3 s between shots, which leaves time to fire at
// each stop. The route ends by returning to entry 0 and then begins again at entry 1.
TEST_F(ScriptedEnemy, RunnerWithThreePointsRunsBackToItsStartAndStartsOver) {
    auto& body = playerAt({0, 1, 12});
    const Vec3 start{0, 0, 0}, a{4, 0, 0}, b{4, 0, 4}, c{-4, 0, 4};
    auto& e = enemy<EnemyRunner>(start, [&](EnemyBase& base, EnemyRunner& r) {
        base.fireSpeed = 0.3f;
        // The 99 is a placeholder that the runner overwrites with its start position, as checked
        // after the first frame.
        r.moveToPoints = {Vec3(99), a, b, c};
        r.startDelay = 0.2f;
        r.stayTimeMin = 0.6f, r.stayTimeMax = 0.8f;
    });
    auto& runner = of<EnemyRunner>(e);
    frames(1);
    EXPECT_EQ(runner.moveToPoints[0], start) << "entry 0 is the start position";
    e.sawPlayerInRange(player);
    std::vector<int> visits; // indices of the points it stood at, in order
    auto* animator = e.object().getComponent<anim::Animator>();
    bool wasRunning = false;
    int shotsWhileRunning = 0;
    float last = body.hitPoints;
    for (int i = 0; i < 60 * 20 && visits.size() < 6; ++i) {
        engine.frame(kFrame);
        const bool running = animator->getBool("Run");
        if (body.hitPoints < last && running) ++shotsWhileRunning;
        last = body.hitPoints;
        // A stop is the frame in which "Run" falls from true to false. The points are at least 4 m
        // apart and the tolerance is 0.1 m, so one stop adds at most one index; a stop away from
        // all of them adds none.
        if (wasRunning && !running) {
            const Vec3 at = e.transform().position();
            for (int k = 0; k < 4; ++k)
                if (glm::distance(at, runner.moveToPoints[static_cast<std::size_t>(k)]) <= 0.1f)
                    visits.push_back(k);
        }
        wasRunning = running;
    }
    EXPECT_EQ(visits, (std::vector<int>{1, 2, 3, 0, 1, 2}));
    EXPECT_EQ(shotsWhileRunning, 0);
    EXPECT_LT(body.hitPoints, 1000) << "it fires while it stands at its points";
}

// The stay time of 0.3 s is shorter than the 0.5 s between shots, so steady fire shows that the
// stay no longer ends once the last point is reached.
TEST_F(ScriptedEnemy, RunnerThatStopsAtLastStaysThereFiring) {
    auto& body = playerAt({0, 1, 12});
    auto& e = enemy<EnemyRunner>({0, 0, 0}, [&](EnemyBase& base, EnemyRunner& r) {
        base.fireSpeed = 0.5f;
        r.moveToPoints = {Vec3(0), {3, 0, 0}};
        r.startDelay = 0.1f;
        r.stayTimeMin = r.stayTimeMax = 0.3f;
        r.stopAtLast = true;
    });
    frames(1);
    e.sawPlayerInRange(player);
    // Two seconds to cover the 3 m and settle. The 5 s measured after that hold ten shots of the
    // default 5 damage, give or take one shot.
    frames(120);
    const float before = body.hitPoints;
    frames(300);
    EXPECT_NEAR(glm::distance(e.transform().position(), Vec3(3, 0, 0)), 0, 0.1f);
    EXPECT_NEAR(before - body.hitPoints, 10 * 5, 5 + 1e-3f) << "a shot every half second";
}

// One round of hiding and firing lasts at most 1.5 + 2 = 3.5 s plus any transition, so 15 s leaves
// ample room for two returns to cover.
TEST_F(ScriptedEnemy, HiderFiresOnlyOutOfCover) {
    auto& body = playerAt({0, 1, 10});
    auto& e = enemy<EnemyHider>({0, 0, 0}, [](EnemyBase& b, EnemyHider& h) {
        b.fireSpeed = 0.25f;
        h.hideTimeMin = 1, h.hideTimeMax = 1.5f;
        h.fireTimeMin = 1.5f, h.fireTimeMax = 2;
    });
    auto* animator = e.object().getComponent<anim::Animator>();
    frames(1);
    e.sawPlayerInRange(player);
    EXPECT_TRUE(animator->getBool("crouch"));
    int shotsInCover = 0, shots = 0, covers = 0;
    // Noticing the player puts the hider into cover at once. Starting from true keeps that first
    // crouch out of the count, so `covers` holds returns only.
    bool wasCrouched = true;
    float last = body.hitPoints;
    for (int i = 0; i < 60 * 15; ++i) {
        engine.frame(kFrame);
        const bool crouched = animator->getBool("crouch");
        if (body.hitPoints < last) {
            ++shots;
            if (crouched) ++shotsInCover;
        }
        if (crouched && !wasCrouched) ++covers;
        wasCrouched = crouched;
        last = body.hitPoints;
    }
    EXPECT_GT(shots, 4);
    EXPECT_EQ(shotsInCover, 0);
    EXPECT_GE(covers, 2) << "it goes back into cover again and again";
}

// ---------------------------------------------------------------- grenades

TEST_F(ScriptedEnemy, GrenadeDamageFollowsTheDistance) {
    // The rows fit the size of 120 - 1200 / distance: at 2 m it is 120 - 600 = -480, at 10 m it is
    // 0, and at 20 m it is 60. The sign is dropped for the loss of health but kept in the log. The
    // 5000 passed in does not set the loss, or these enemies with 1000 HP would die.
    struct Case {
        float distance;
        int damage;
    };
    const Case cases[] = {{10, 0}, {5, 120}, {20, 60}, {2, 480}, {40, 90}};
    int x = -25;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        auto& e =
            enemy<EnemyStationary>({float(x), 0, 0}, [](EnemyBase& b, EnemyStationary&) { b.HP = 1000; });
        x += 10;
        frames(1);
        e.hitByGrenade(5000, e.transform().position() + Vec3(0, 0, c.distance));
        EXPECT_EQ(e.HP, 1000 - c.damage);
        EXPECT_FALSE(e.isDead);
    }
    EXPECT_TRUE(engine.log().contains("-480", engine::LogLevel::Info)) << "the signed value is logged";
}

// The distance is zero here, so the enemy is killed outright and HP is set to 0, however high it
// was. The first argument is 0 too, so the death comes from the distance alone.
TEST_F(ScriptedEnemy, GrenadeAtTheEnemysOwnSpotKillsWithoutDividingByZero) {
    playerAt({0, 1, 10});
    auto& e = enemy<EnemyStationary>({0, 0, 0}, [](EnemyBase& b, EnemyStationary&) { b.HP = 50000; });
    frames(1);
    // Noticing first gives the enemy a target and a scheduled shot, so that the checks below show
    // the death clearing them.
    e.sawPlayerInRange(player);
    e.hitByGrenade(0, e.transform().position());
    EXPECT_TRUE(e.isDead);
    EXPECT_EQ(e.HP, 0);
    EXPECT_FALSE(e.target);
    EXPECT_TRUE(e.animator->applyRootMotion);
    for (auto& c : e.colliders)
        EXPECT_FALSE(c->enabled());
    EXPECT_FALSE(of<EnemyStationary>(e).isScheduled("Fire"));
}

// ---------------------------------------------------------------- flash-bangs

TEST_F(ScriptedEnemy, FlashBlindsForATimeSetByTheDistanceAndAlwaysTenSecondsOnLevelFive) {
    // The rows fit 16 minus the whole metres, held between 2 and 10 s: 12 m gives 4, 13.5 m gives
    // 3, 3 m would give 13 and is cut to 10, and 30 m is raised to 2. Level 5 gives 10 at any of
    // the distances tried.
    struct Case {
        float distance;
        int level;
        float seconds;
    };
    const Case cases[] = {{3, 1, 10}, {12, 1, 4}, {6, 2, 10},  {10, 1, 6}, {13.5f, 1, 3},
                          {14, 1, 2}, {30, 1, 2}, {30, 5, 10}, {12, 5, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " m on level " << c.level);
        // Set before the flash-bang, because the duration depends on it.
        Globals::currentLevelNumber = c.level;
        auto& e = enemy<EnemyStationary>({0, 0, 0});
        frames(1);
        e.hitByFlash(e.transform().position() + Vec3(c.distance, 0, 0));
        EXPECT_TRUE(e.isFlashed);
        EXPECT_FLOAT_EQ(e.flashDuration, c.seconds);
        e.object().setActive(false);
    }
    EXPECT_TRUE(engine.log().contains("Hit by flash", engine::LogLevel::Info));
}

// At 12 m the blindness lasts 4 s, which is 240 frames. The check at 3.9 s (234 frames) finds the
// enemy still blinded, and 7 more frames go one past the end.
TEST_F(ScriptedEnemy, FlashedEnemyStopsFiringIgnoresNoticingAndRecoversOnTime) {
    auto& body = playerAt({0, 1, 8});
    auto& e = enemy<EnemyStationary>({0, 0, 0}, [](EnemyBase& b, EnemyStationary&) { b.fireSpeed = 0.5f; });
    auto& stationary = of<EnemyStationary>(e);
    frames(1);
    e.hitByFlash(e.transform().position() + Vec3(0, 0, 12)); // 4 s
    e.sawPlayerInRange(player);
    EXPECT_FALSE(e.target) << "noticing is ignored while blinded";
    EXPECT_FALSE(stationary.isScheduled("Fire"));
    EXPECT_FALSE(stationary.canLookAtPlayer);
    const auto shots = hitFrames(body, 3.9);
    EXPECT_TRUE(shots.empty());
    EXPECT_TRUE(e.isFlashed);
    frames(7);
    EXPECT_FALSE(e.isFlashed) << "back 4 s after the flash-bang";
    EXPECT_TRUE(stationary.canLookAtPlayer);
    // The test does not report the player a second time, so the recovery itself puts the shot back
    // on its timer.
    EXPECT_TRUE(stationary.isScheduled("Fire"));
}

// A flash-bang at 20 m blinds for the minimum of 2 s. The 6 s that follow reach well past the
// recovery, so standing still by then is not just the blindness.
TEST_F(ScriptedEnemy, FlashInterruptsAStrafeAndTheStraferDoesNotMoveAgain) {
    playerAt({0, 1, 10});
    auto& e = enemy<EnemyStrafer>({-2, 0, 0}, [](EnemyBase&, EnemyStrafer& s) {
        s.maxMoveToPos = {2, 0, 0};
        s.startWait = 0.1f;
    });
    auto& strafer = of<EnemyStrafer>(e);
    frames(1);
    e.sawPlayerInRange(player);
    frames(30);
    // Without this the test could pass on a strafer that had not started to move.
    ASSERT_TRUE(strafer.canMove);
    e.hitByFlash(e.transform().position() + Vec3(20, 0, 0)); // 2 s
    const Vec3 at = e.transform().position();
    frames(60 * 6);
    EXPECT_FALSE(strafer.canMove);
    EXPECT_LT(glm::distance(at, e.transform().position()), 1e-4f);
    EXPECT_FALSE(e.isFlashed);
    // The text has to match the log's own spelling, capitals included.
    EXPECT_TRUE(engine.log().contains("REcovered", engine::LogLevel::Info));
}

// The flash goes off at the enemy's own spot, where a living one would be blinded for longest. The
// missing removeFlash timer shows that the call stops before it schedules anything.
TEST_F(ScriptedEnemy, ADeadEnemyIsNotBlinded) {
    auto& e = enemy<EnemyStationary>({0, 0, 0});
    frames(1);
    e.takeHit(1000, &part(e, "Body"), {0, 0, 1});
    e.hitByFlash(e.transform().position());
    EXPECT_FALSE(e.isFlashed);
    EXPECT_FALSE(e.isScheduled("removeFlash"));
}

// The enemy stands 2 above the ground, so looking straight at a point on the plane would tilt it
// downward. Twenty draws are checked because the direction is random.
TEST_F(ScriptedEnemy, RandomRotationLooksAtAPointOnTheGroundPlane) {
    auto& e = enemy<EnemyStationary>({0, 2, 0});
    frames(1);
    for (int i = 0; i < 20; ++i) {
        e.giveRandomRotation();
        const Vec3 f = e.transform().forward();
        EXPECT_NEAR(f.y, 0, 1e-5f) << "it turns only about the vertical";
    }
}

// ---------------------------------------------------------------- bullets and death

TEST_F(ScriptedEnemy, BulletDeathStopsTheBehaviourAndLaterDamageIsIgnored) {
    // HP goes 100, 40, -20. Bullets leave the negative remainder, unlike a grenade at the enemy's
    // own spot, which sets 0. The head costs the same 60 as the body, so takeHit does not scale by
    // part.
    auto& body = playerAt({0, 1, 8});
    auto& e = enemy<EnemyStationary>({0, 0, 0}, [](EnemyBase& b, EnemyStationary&) {
        b.HP = 100;
        b.fireSpeed = 0.5f;
    });
    auto& stationary = of<EnemyStationary>(e);
    frames(1);
    e.sawPlayerInRange(player);
    e.takeHit(60, &part(e, "Body"), {0, 0, 1});
    EXPECT_FALSE(e.isDead);
    e.takeHit(60, &part(e, "Head"), {0, 0, 1});
    EXPECT_TRUE(e.isDead);
    EXPECT_EQ(e.HP, -20);
    EXPECT_FALSE(stationary.canLookAtPlayer);
    for (auto& c : e.colliders)
        EXPECT_FALSE(c->enabled());
    e.takeHit(60, &part(e, "Body"), {0, 0, 1});
    // At 2 m this would take another 480 from a living enemy.
    e.hitByGrenade(0, e.transform().position() + Vec3(0, 0, 2));
    EXPECT_EQ(e.HP, -20) << "a dead enemy takes nothing more";
    // At a shot every half second, a living enemy would fire about six times in these 3 s.
    EXPECT_TRUE(hitFrames(body, 3).empty()) << "and fires no more";
}

// The direction has length 1 and the part a mass of 2, so the push gives 0.6 * 5 / 2 = 1.5 along x
// and 0.8 * 5 / 2 = 2 along z.
TEST_F(ScriptedEnemy, RagdollBulletDeathPushesTheHitPartFiveTimesTheDirection) {
    auto& e = enemy<EnemyStationary>({0, 0, 0}, {}, true);
    frames(2);
    EXPECT_TRUE(e.colliders.empty());
    auto* bodyRb = part(e, "Body").getComponent<physics::Rigidbody>();
    auto* headRb = part(e, "Head").getComponent<physics::Rigidbody>();
    const Vec3 dir{0.6f, 0, 0.8f};
    e.takeHit(1000, &part(e, "Body"), dir);
    // Every part has to leave its kinematic state, since a kinematic body ignores forces and would
    // neither fall nor take the push.
    EXPECT_FALSE(bodyRb->isKinematic);
    EXPECT_FALSE(headRb->isKinematic);
    EXPECT_FALSE(e.animator->enabled());
    // Read before another frame runs, so gravity and contacts have not yet changed the velocity.
    const Vec3 v = bodyRb->velocity();
    EXPECT_NEAR(v.x, dir.x * 5 / bodyRb->mass, 0.05f);
    EXPECT_NEAR(v.z, dir.z * 5 / bodyRb->mass, 0.05f);
    EXPECT_NEAR(glm::length(headRb->velocity()), 0, 1e-4f) << "only the hit part is pushed";
}

// ---------------------------------------------------------------- the older variant

TEST_F(ScriptedEnemy, OlderMoverAlternatesMovingAndFiringAndNeverFiresWhileMoving) {
    // The older enemy is put together by hand, because enemy() builds only on EnemyBase. The 4 m
    // at speed 2 take about 2 s each way, so 12 s hold several rounds of moving and firing.
    auto& body = playerAt({0, 1, 10});
    auto& root = scene.createObject("Older");
    root.setActive(false);
    root.transform().setPosition({-2, 0, 0});
    root.addComponent<anim::Animator>().controller = engine::AssetRef{"controller", "scripted_enemy"};
    auto& mover = root.addComponent<EnemyMovementController>();
    mover.maxMoveTo = {2, 0, 0};
    mover.movementSpeed = 2;
    mover.startWait = 0.2f;
    auto& older = root.addComponent<EnemyController>();
    // The controller is given its mover explicitly; both sit on the same object and work as a
    // pair.
    older.enemyMovement = &mover;
    older.fireSpeed = 0.2f;
    older.bulletDamage = 3;
    older.enemyShootLayerMask = {0, 3};
    root.setActive(true);
    frames(1);
    older.sawPlayerInRange(player);
    int moving = 0, shots = 0, shotsWhileMoving = 0;
    float last = body.hitPoints;
    for (int i = 0; i < 60 * 12; ++i) {
        const Vec3 before = root.transform().position();
        engine.frame(kFrame);
        const bool moved = glm::distance(before, root.transform().position()) > 1e-5f;
        if (moved) ++moving;
        if (body.hitPoints < last) {
            ++shots;
            if (moved) ++shotsWhileMoving;
        }
        last = body.hitPoints;
    }
    EXPECT_GT(moving, 60);
    EXPECT_GT(shots, 5);
    EXPECT_EQ(shotsWhileMoving, 0);
}

// Both variants hang under one level object, and a single call on its LevelController is meant to
// reach them all. The last stationary enemy has no parent and serves as the control.
TEST_F(ScriptedEnemy, TheLevelsActivationWakesEveryScriptedEnemyOfBothVariants) {
    auto& body = playerAt({0, 1, 12});
    auto& level = scene.createObject("Level");
    auto& stationary = enemy<EnemyStationary>({-6, 0, 0});
    stationary.object().setParent(&level);
    auto& runner = enemy<EnemyRunner>({6, 0, 0}, [](EnemyBase&, EnemyRunner& r) {
        r.moveToPoints = {Vec3(0), {6, 0, 3}};
        r.startDelay = 0.1f;
    });
    runner.object().setParent(&level);
    auto& spot = scene.createObject("Spot", &level);
    spot.transform().setPosition({0, 0, 2});
    auto& older = scene.createObject("OlderTaker", &level);
    older.setActive(false);
    older.addComponent<anim::Animator>().controller = engine::AssetRef{"controller", "scripted_enemy"};
    auto& taker = older.addComponent<EnemyTakePositionController>();
    taker.positionToTake = &spot;
    taker.startWaitTime = 0.2f;
    taker.movementSpeed = 2;
    auto& olderController = older.addComponent<EnemyController>();
    olderController.cantMove = true;
    olderController.fireSpeed = 0.5f;
    olderController.enemyShootLayerMask = {0, 3};
    older.setActive(true);
    // One of the older kind that takes a position but has no spot only takes up the walk.
    auto& walker = scene.createObject("OlderWalker", &level);
    walker.setActive(false);
    walker.transform().setPosition({-4, 0, 6});
    auto& walkerAnimator = walker.addComponent<anim::Animator>();
    walkerAnimator.controller = engine::AssetRef{"controller", "scripted_enemy"};
    auto& inPlace = walker.addComponent<EnemyTakePositionController>();
    inPlace.startWaitTime = 0.5f;
    walker.addComponent<EnemyController>().cantMove = true;
    walker.setActive(true);
    auto& outside = enemy<EnemyStationary>({0, 0, -5});
    // One frame lets the enemies start before the level wakes them.
    frames(1);

    // The player walking into the level's activation trigger (or the first shot) wakes them.
    level.addComponent<LevelController>().playerEnterInRange(player);
    EXPECT_EQ(stationary.target.get(), player);
    EXPECT_EQ(runner.target.get(), player);
    EXPECT_EQ(olderController.target.get(), player);
    EXPECT_FALSE(outside.target) << "only the level's own enemies wake";
    // The older enemy needs 0.2 s of waiting and about 1 s for the 2 m to its spot, so 3 s is
    // ample.
    frames(60 * 3);
    EXPECT_LT(glm::distance(older.transform().position(), spot.transform().position()), 0.2f)
        << "the older enemy took its position";
    EXPECT_GT(glm::distance(runner.transform().position(), Vec3(6, 0, 0)), 1) << "the runner is on its way";
    EXPECT_LT(body.hitPoints, 1000);
    EXPECT_TRUE(walkerAnimator.getBool("walkLeftWhileAiming"));
    // The position is recorded even though there is no spot to walk to.
    EXPECT_EQ(inPlace.initialPos, Vec3(-4, 0, 6));
    EXPECT_EQ(walker.transform().position(), Vec3(-4, 0, 6)) << "without a spot it does not move";
}

// Unlike EnemyRunner, whose entry 0 is replaced by the start position, this route's entry 0 is
// already the first place to run to.
TEST_F(ScriptedEnemy, OlderRunnerRunsToItsNextPointAndAimsFromThere) {
    playerAt({0, 1, 12});
    auto& root = scene.createObject("OlderRunner");
    root.setActive(false);
    root.addComponent<anim::Animator>().controller = engine::AssetRef{"controller", "scripted_enemy"};
    auto& route = root.addComponent<EnemyRunningController>();
    route.moveToPoints = {{3, 0, 0}, {3, 0, 3}};
    route.firstRunDelay = 0.5f;
    auto& older = root.addComponent<EnemyController>();
    older.enemyRunning = &route;
    root.setActive(true);
    frames(1);
    older.sawPlayerInRange(player);
    // The flag is set as soon as the player is noticed, before the delay has passed or the enemy
    // has moved.
    EXPECT_TRUE(older.isRunning);
    // The delay of 0.5 s is 30 frames, so after 29 the enemy must still be exactly at its start.
    frames(29);
    EXPECT_EQ(root.transform().position(), Vec3(0)) << "the first run waits firstRunDelay";
    frames(60 * 2);
    EXPECT_FALSE(older.isRunning);
    EXPECT_LT(glm::distance(root.transform().position(), Vec3(3, 0, 0)), 0.1f);
}
