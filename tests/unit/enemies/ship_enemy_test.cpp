// The patrol soldier: health, shooting by ray, patrol timing, pose blending, firing spots, death.
#include "enemy_fixture.h"

#include <cmath>
#include <set>

#include <glm/geometric.hpp>

#include "enemies/ragdol_settings.h"
#include "platform/engine/routine.h"
#include "platform/indicators/indicators.h"
#include "platform/kit/body_remover.h"
#include "platform/kit/player_movement.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "tests/support/alloc_counter.h"

using namespace enemytest;
using engine::Vec3;
using Movement = ShipEnemy::Movement;
using Alert = ShipEnemy::AlertBehaviour;

namespace {

// Steps patrol soldiers through simulated frames and checks what can be observed from outside:
// health, sounds, pose values, agent targets, and objects created or removed. A typical test
// builds a soldier through a configuring lambda, runs a frame or two so that it starts, calls
// CanAlert when a fight is wanted, then mark() to count sounds from that moment on. Time is
// counted in frames, sixty to the second, so many limits leave room for a frame or two of
// rounding.
class PatrolSoldier : public EnemyWorld {
protected:
    // Runs before each test body, so the soldiers are created on a floor that already exists.
    void SetUp() override { buildFloor(); }

    // Frames until pred holds; returns how many ran, or -1 after `limit`.
    template <class Pred> int runUntil(Pred pred, int limit = 600) {
        for (int i = 1; i <= limit; ++i) {
            // The frame runs before the predicate is asked, so a predicate that already holds
            // still costs one frame and the smallest success is 1.
            engine.frame(kFrame);
            if (pred()) return i;
        }
        // Negative, so that a caller can tell a timeout from a real frame count by its sign.
        return -1;
    }
};

} // namespace

TEST_F(PatrolSoldier, HealthAtZeroIsAliveAndTheNextHitKills) {
    auto& s = soldier({0, 0, 0});
    frames(2);
    auto* body = zone(s, "Body").getComponent<HitPoint>();
    mark();
    // Four hits of 25 take exactly 100, which brings the total to 0 without going past it. Death
    // is tied to the next hit, not to reaching zero.
    for (int i = 0; i < 4; ++i)
        body->ApplyDamage(25.0f, false);
    EXPECT_EQ(s.TotalHelath, 0.0f);
    EXPECT_FALSE(s.Dead);
    EXPECT_TRUE(s.Alerted) << "a hit alerts a calm soldier";
    EXPECT_GE(played("hit"), 1);
    // The fifth hit finds the total at 0 and kills. The total must stay at 0 and not drop to -25.
    body->ApplyDamage(25.0f, false);
    EXPECT_TRUE(s.Dead);
    EXPECT_EQ(s.TotalHelath, 0.0f);
    body->ApplyDamage(25.0f, false); // a dead soldier takes nothing more
    EXPECT_EQ(s.TotalHelath, 0.0f);
}

TEST_F(PatrolSoldier, FirstShotThatReachesThePlayerOnlyFindsItThenEveryShotHurts) {
    auto& player = addPlayer({0, 1, 3});
    auto& s = soldier({0, 0, 0}, [](ShipEnemy& e) { e.damageTopPlayer = 0.5f; });
    frames(1);
    s.CanAlert(true);
    mark();
    // Waits for the sound instead of a fixed frame, so that the checks below look at the very
    // frame in which the ray was cast.
    ASSERT_GT(runUntil([&] { return played("shot") == 1; }), 0);
    // The first ray that reaches the player only stores it in damagePlayerRef; damage starts with
    // the second shot.
    EXPECT_EQ(player.hitPoints, 100.0f);
    EXPECT_EQ(s.damagePlayerRef.get(), &player);
    EXPECT_TRUE(s.Muzzle->activeSelf()) << "the muzzle flashes in the frame of the shot";
    frames(1);
    EXPECT_FALSE(s.Muzzle->activeSelf());
    // Together with the single frame above this makes 60 frames after the first shot.
    frames(59);
    // Twelve frames per shot at 0.2 s: five more shots in the next second, each with its sound.
    EXPECT_EQ(played("shot"), 6);
    // Six shots were heard but the first did no harm, so 5 * 0.5 = 2.5 points are gone and 97.5
    // remain.
    EXPECT_FLOAT_EQ(player.hitPoints, 100.0f - 5 * 0.5f);
    EXPECT_TRUE(engine.log().contains("Do Fire 3", engine::LogLevel::Info));
}

TEST_F(PatrolSoldier, ShotsSoundEvenWhenTheyMissAndAShotIntoCoverMakesItChase) {
    struct Case {
        const char* name;
        float x;
        bool wallBetween;
        // The AlertMotions value expected after the shots; both soldiers start with
        // CHANGE_POSITIONS.
        Alert after;
    };
    // The two set-ups stand 24 units apart and run side by side, so the wall of one is not in the
    // other's line of fire.
    const Case cases[] = {{"ray hits nothing", -12, false, Alert::CHANGE_POSITIONS},
                          {"ray hits a wall", 12, true, Alert::FOLLOWER}};
    std::vector<ShipEnemy*> made;
    for (const Case& c : cases) {
        // A target tagged "Player" with nothing to hit, so only the wall can stop the ray.
        auto& target = scene.createObject(std::string("Target ") + c.name);
        target.setTag("Player");
        target.transform().setPosition({c.x, 1.5f, 4});
        // Halfway between the soldier at z = 0 and its target at z = 4, and 3 high, so it covers
        // the target's height of 1.5.
        if (c.wallBetween) wall({c.x, 1, 2}, {4, 3, 0.2f});
        made.push_back(&soldier({c.x, 0, 0}, [&](ShipEnemy& e) {
            e.BasicBehavior = Movement::WALKER;
            e.AlertMotions = Alert::CHANGE_POSITIONS;
            // Much longer than the test runs, so the patrol timing does not move the soldier on.
            e.StayTime = 100;
            e.PlayerTaregt = &target;
        }));
    }
    frames(1);
    for (ShipEnemy* s : made)
        s->CanAlert(true);
    mark();
    // At 12 frames a shot, 61 frames hold five shots per soldier, with one frame to spare for
    // rounding.
    frames(61);
    EXPECT_EQ(played("shot"), 2 * 5) << "five shots a second each, hit or miss";
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // made was filled in the order of cases, so the same index joins a soldier to its
        // expectation.
        EXPECT_EQ(made[i]->AlertMotions, cases[i].after);
    }
    EXPECT_TRUE(engine.log().contains("Do Fire 2", engine::LogLevel::Info));
}

TEST_F(PatrolSoldier, PatrolSoldierLeavesAtOnceWhenItsWalkOutlastedTheStayTime) {
    struct Case {
        const char* name;
        float x;
        float walk; // distance to the second point
        bool leavesAtOnce;
    };
    // At 2 units a second the 8 unit walk takes about 4 s, longer than the 2 s stay, so nothing of
    // the stay is left on arrival. The 1 unit walk takes about 0.5 s and leaves roughly 1.5 s, or
    // 90 frames, of standing.
    const Case cases[] = {{"long walk", -10, 8, true}, {"short walk", 10, 1, false}};
    std::vector<ShipEnemy*> made;
    for (const Case& c : cases)
        made.push_back(&soldier({c.x, 0, -10},
                                [](ShipEnemy& e) {
                                    e.BasicBehavior = Movement::WALKER;
                                    e.StayTime = 2;
                                    e.walkSpeed = 2;
                                },
                                {{c.x, 0, -10}, {c.x, 0, -10 + c.walk}}));
    // Frame numbers of the first arrival at the second point and of the first departure from it;
    // -1 means it has not happened yet.
    std::vector<int> arrived(made.size(), -1), left(made.size(), -1);
    for (int f = 1; f <= 900; ++f) {
        engine.frame(kFrame);
        for (std::size_t i = 0; i < made.size(); ++i) {
            ShipEnemy& s = *made[i];
            auto* agent = s.object().getComponent<nav::NavMeshAgent>();
            // The nextPoint test keeps the starting point from counting as an arrival. The value
            // is kept once set, so later rounds of the patrol do not overwrite it.
            if (s.nextPoint == 1 && arrived[i] < 0 && agent->remainingDistance() <= 0.2f) arrived[i] = f;
            // Departure shows as nextPoint going back to 0, and counts only after the arrival was
            // seen.
            if (arrived[i] >= 0 && left[i] < 0 && s.nextPoint == 0) left[i] = f;
        }
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_GT(arrived[i], 0);
        ASSERT_GT(left[i], 0);
        if (cases[i].leavesAtOnce)
            EXPECT_LE(left[i] - arrived[i], 1);
        else
            EXPECT_GT(left[i] - arrived[i], 30) << "a short walk leaves time to stand at the point";
    }
}

TEST_F(PatrolSoldier, PatrollingAllocatesNothingPerFrame) {
    auto& s = soldier({0, 0, -10}, [](ShipEnemy& e) { e.BasicBehavior = Movement::WALKER; },
                      {{0, 0, -10}, {0, 0, 10}});
    // Short, so that the soldier sets off for the far point within the 90 warm-up frames.
    s.StayTime = 0.1f;
    frames(90); // on its way to the far point
    // Makes sure the measured frames are spent walking and not standing at the first point.
    ASSERT_EQ(s.nextPoint, 1);
    // Counting begins here, after set-up and warm-up, whose allocations are allowed.
    testsupport::AllocationCounter counter;
    frames(60);
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(PatrolSoldier, RandomPointsWithTwoWaypointsAlternateAndOneWaypointIsKept) {
    auto& two = soldier({-5, 0, 0}, [](ShipEnemy& e) { e.randomizePoints = true; }, {{-5, 0, 0}, {-5, 0, 4}});
    auto& one = soldier({5, 0, 0}, [](ShipEnemy& e) { e.randomizePoints = true; });
    frames(1);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        two.startRoutine(two.NextPoint(), "NextPoint");
        // NextPoint counts as finished when the engine holds no routine for this soldier. A
        // timeout gives -1 and stops the test.
        ASSERT_GE(runUntil([&] { return engine.routines().count(&two) == 0; }, 120), 0);
        seen.push_back(two.currentIndex);
    }
    // The draw leaves out the point the soldier is at, so with two points it can only swap between
    // them.
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0, 1, 0}));
    // The random draw moves currentIndex and leaves nextPoint, the index of the ordered patrol,
    // untouched.
    EXPECT_EQ(two.nextPoint, 0);

    one.startRoutine(one.NextPoint(), "NextPoint");
    // No frame has run since the start, so the routine must have ended inside startRoutine itself.
    // A draw that waited for a different index would never end here.
    EXPECT_EQ(engine.routines().count(&one), 0u) << "nothing else to draw: done at once";
    EXPECT_EQ(one.currentIndex, 0);
    EXPECT_EQ(one.object().getComponent<nav::NavMeshAgent>()->destination(), one.CurrentWaypoints[0]);
}

TEST_F(PatrolSoldier, CroucherAtItsStopBlendsTowardFourAndFires) {
    addPlayer({0, 1, 4});
    auto& s = soldier({0, 0, 0}, [](ShipEnemy& e) {
        e.BasicBehavior = Movement::WALKER;
        e.AlertMotions = Alert::CROUCHER;
        e.StayTime = 100;
        // One unit of pose per second makes the largest step in a frame 1/60, which the loop below
        // can check directly.
        e.speedOfChangeState = 1.0f;
    });
    frames(1);
    s.CanAlert(true);
    mark();
    const float first = stateId(s);
    float last = first;
    for (int f = 0; f < 60; ++f) {
        engine.frame(kFrame);
        const float now = stateId(s);
        // The value may only rise on its way to 4; a swing back would show as a jerk in the pose.
        EXPECT_GE(now, last);
        EXPECT_LE(now - last, 1.0f / 60 + 1e-4f) << "at most speedOfChangeState per second";
        last = now;
    }
    // Sixty steps of 1/60 add up to 1, with two steps of tolerance for the first and last frame.
    EXPECT_NEAR(last - first, 1.0f, 2.0f / 60);
    EXPECT_TRUE(s.canFire);
    frames(240);
    // Compared exactly: the blend has to stop on 4 and not hover around it.
    EXPECT_EQ(stateId(s), 4.0f);
    // Five seconds at five shots a second give 25 at the most, so 20 leaves room for a late start.
    EXPECT_GE(played("shot"), 20);
}

TEST_F(PatrolSoldier, StandingFollowerMovesOnEveryTimeToChangePositionSecondsOfFiring) {
    addPlayer({0, 1, 3});
    auto& s = soldier({0, 0, 0}, [](ShipEnemy& e) { e.timeToChangePosition = 1.0f; });
    frames(1);
    s.CanAlert(true);
    std::vector<int> picks;
    bool was = false;
    for (int f = 1; f <= 270; ++f) {
        engine.frame(kFrame);
        // Counts only the frame in which isChangingPos turns true, so a long move is one pick and
        // not many.
        if (s.isChangingPos && !was) picks.push_back(f);
        was = s.isChangingPos;
    }
    // 270 frames are 4.5 s, which fits three or four picks one second apart.
    ASSERT_GE(picks.size(), 3u);
    EXPECT_LE(picks.size(), 4u);
    for (std::size_t i = 1; i < picks.size(); ++i)
        EXPECT_GE(picks[i] - picks[i - 1], 60 - 1);
}

TEST_F(PatrolSoldier, StandingChaserFiresAtAStillAndAStrafingPlayer) {
    struct Case {
        const char* name;
        float distance;  // from the soldier at the start
        float strafe;    // the player's sideways speed, reversing every second; 0 = still
    };
    const Case cases[] = {
        {"still, in range", 4, 0}, {"strafing, in range", 4, 3}, {"strafing, out of range", 9, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Vec3 at(0, 1, c.distance);
        addPlayer(at);
        auto& s = soldier({0, 0, 0}); // IDLE and FOLLOWER: it stands until alerted, then chases
        frames(1);
        s.CanAlert(true);
        mark();
        auto* capsule = player->getComponent<physics::CharacterController>();
        for (int f = 0; f < 360; ++f) {
            // The integer division gives the number of whole seconds, so frames 0 to 59 move right
            // and 60 to 119 move back. At speed 3 the player swings between 0 and 3 units from its
            // start.
            const float dir = (f / 60) % 2 == 0 ? 1.0f : -1.0f;
            at.x += dir * c.strafe * static_cast<float>(kFrame);
            // Moved before the frame, so the soldier aims at the position of the current frame.
            capsule->teleport(at);
            engine.frame(kFrame);
        }
        // The case at distance 9 has to close in first, so the limit is far below the 30 shots
        // that six seconds allow.
        EXPECT_GE(played("shot"), 10) << "in six seconds";
        engine.destroy(s.object());
        engine.destroy(*player);
        // Lets the removal take effect before the next case builds its own soldier and player.
        frames(1);
    }
}

TEST_F(PatrolSoldier, SoldierWithoutWaypointsIdlesWhenCalmAndFightsFromWhereItStands) {
    struct Case {
        const char* name;
        Movement movement;
        Alert alert;
        bool alerted;
    };
    const Case cases[] = {
        {"calm walker", Movement::WALKER, Alert::FOLLOWER, false},
        {"calm stander", Movement::IDLE, Alert::CROUCHER, false},
        {"alerted walker, croucher", Movement::WALKER, Alert::CROUCHER, true},
        {"alerted walker, changing positions", Movement::WALKER, Alert::CHANGE_POSITIONS, true},
        {"alerted stander, croucher", Movement::IDLE, Alert::CROUCHER, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addPlayer({0, 1, 4});
        auto& s = soldier({0, 0, 0}, [&](ShipEnemy& e) {
            e.BasicBehavior = c.movement;
            e.AlertMotions = c.alert;
            // Removes the points that soldier() supplied, which is the situation under test.
            e.Waypoints.clear();
            e.idleID = 1;
            // Two units a second over the 180 frames below give 6 units of travel, enough to reach
            // pose 3 or 4 and settle on it.
            e.speedOfChangeState = 2.0f;
            // Keeps the timed change of position out of the three seconds.
            e.timeToChangePosition = 100;
        });
        frames(1);
        if (c.alerted) s.CanAlert(true);
        mark();
        frames(180);
        EXPECT_LT(glm::distance(s.transform().position(), Vec3(0, 0, 0)), 0.3f) << "it stays where it is";
        if (c.alerted) {
            EXPECT_TRUE(s.canFire);
            EXPECT_GE(played("shot"), 10);
            // 4 is the pose a croucher ends in, 3 the one of a soldier that stands and fires.
            EXPECT_EQ(stateId(s), c.alert == Alert::CROUCHER ? 4.0f : 3.0f);
        } else {
            EXPECT_FALSE(s.canFire);
            EXPECT_EQ(played("shot"), 0);
            EXPECT_EQ(stateId(s), 1.0f) << "its idle pose, not the walk";
        }
        engine.destroy(s.object());
        engine.destroy(*player);
        frames(1);
    }
}

TEST_F(PatrolSoldier, DeathDropsTheGunLeavesAPosedBodyAndRemovesTheSoldier) {
    addPlayer({0, 1, 6});
    auto& movement = player->addComponent<kit::PlayerMovement>();
    auto& s = soldier({2, 0, 0}, [&](ShipEnemy& e) {
        e.FPSWalker = &movement;
        e.removeBody = true;
        e.destroyTime = 1.0f;
    });
    frames(2);
    // Both references turn empty when their object is destroyed, so they can still be tested after
    // the soldier is gone.
    engine::Ref<engine::SceneObject> soldierObj = &s.object();
    engine::Ref<engine::SceneObject> gun = s.GunObject;
    EXPECT_TRUE(indicators::Indicators::of(engine).has(s.object()));
    s.getDamage(150.0f, &zone(s, "Body"), false);
    ASSERT_TRUE(s.Dead);

    ASSERT_TRUE(s.dead);
    // The dying soldier still exists until the next frame, so its bones can be compared with those
    // of the body here. Nothing may read s, hips or spine after that frame.
    engine::SceneObject& body = *s.dead;
    EXPECT_EQ(body.getComponent<RagdolSettings>()->bodyMesh->material,
              s.Textures[std::size_t(s.selectedTexture)]);
    const engine::SceneObject& hips = *s.object().child("Hips");
    const engine::SceneObject& bodyHips = *body.child("Hips");
    EXPECT_LT(glm::distance(bodyHips.transform().position(), hips.transform().position()), 1e-4f);
    const auto& spine = *hips.child("mixamorig:Spine");
    const auto& bodySpine = *bodyHips.child("mixamorig:Spine");
    EXPECT_LT(glm::distance(bodySpine.transform().position(), spine.transform().position()), 1e-4f);
    // The absolute value is needed because a quaternion and its negative describe the same
    // rotation.
    EXPECT_GT(std::abs(glm::dot(bodySpine.transform().rotation(), spine.transform().rotation())), 0.9999f);
    EXPECT_TRUE(s.RemoveBodyComponent->enabled());
    EXPECT_EQ(s.RemoveBodyComponent->stayTime, 1.0f);
    EXPECT_FALSE(indicators::Indicators::of(engine).has(s.object()));

    // Without a parent the gun no longer goes away together with the soldier.
    EXPECT_EQ(gun->parent(), nullptr);
    auto* gunBody = gun->getComponent<physics::Rigidbody>();
    ASSERT_TRUE(gunBody);
    EXPECT_FALSE(gunBody->isKinematic);

    frames(1);
    EXPECT_FALSE(soldierObj) << "the body replaces the soldier at once";
    ASSERT_TRUE(gun);
    // Pushed away from the player (who stands at +z).
    EXPECT_LT(bodySpine.getComponent<physics::Rigidbody>()->velocity().z, 0.0f);
    frames(60);
    EXPECT_FALSE(gun) << "the gun goes destroyTime after the death";
}

TEST_F(PatrolSoldier, WithoutABodyTemplateTheSoldierGoesAfterDestroyTime) {
    auto& s = soldier({0, 0, 0}, [](ShipEnemy& e) {
        // An empty template, so no body can replace the soldier and the soldier itself has to stay
        // for a while.
        e.deadReplacement = {};
        e.destroyTime = 0.5f;
    });
    frames(1);
    engine::Ref<engine::SceneObject> soldierObj = &s.object();
    s.getDamage(101.0f, &zone(s, "Legs"), false);
    frames(1);
    EXPECT_TRUE(soldierObj);
    // 31 frames have now passed since the death, just over the 0.5 s of destroyTime.
    frames(30);
    EXPECT_FALSE(soldierObj);
}

TEST_F(PatrolSoldier, ShootingAtThePlayerAllocatesNothing) {
    addPlayer({0, 1, 3});
    auto& s = soldier({0, 0, 0});
    frames(1);
    s.CanAlert(true);
    mark();
    ASSERT_GT(runUntil([&] { return played("shot") == 8; }), 0); // the player is found and hurt from now on
    // The test backend's record of plays grows as it fills; emptied, it keeps its room.
    audio::Audio::of(engine).nullBackend()->clear();
    mark();
    testsupport::AllocationCounter counter;
    frames(60);
    EXPECT_EQ(counter.count(), 0);
    // Proves that the measured second really contained shooting; a silent soldier would pass the
    // allocation check for nothing.
    EXPECT_EQ(played("shot"), 5);
}

TEST_F(PatrolSoldier, HitReactionHoldsFireUntilItEnds) {
    addPlayer({0, 1, 3});
    // Enough health that the wound causes a reaction and not a death.
    auto& s = soldier({0, 0, 0}, [](ShipEnemy& e) { e.TotalHelath = 1000; });
    frames(1);
    s.CanAlert(true);
    mark();
    ASSERT_GT(runUntil([&] { return played("shot") == 1; }), 0);
    s.getDamage(1.0f, &zone(s, "Body"), false);
    EXPECT_GE(s.hitTrg, 1);
    EXPECT_LE(s.hitTrg, 3);
    // Gives the animator time to enter the reaction before OnHit is read.
    frames(2);
    EXPECT_TRUE(s.OnHit);
    mark();
    // The reaction clip lasts 0.4 s: no shot meanwhile.
    const int held = runUntil([&] { return !s.OnHit; }, 60);
    ASSERT_GT(held, 0);
    EXPECT_EQ(played("shot"), 0);
    // 0.4 s are 24 frames; two either way cover the frames already spent above.
    EXPECT_NEAR(held, 24, 2);
    frames(30);
    EXPECT_GE(played("shot"), 1) << "firing resumes after the reaction";
}
