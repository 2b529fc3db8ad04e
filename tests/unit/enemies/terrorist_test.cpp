// Terrorists: set-up and alerting, the shot loop, the point lists, blinding, the assault and tactical
// routines, damage with the alert chain, the health bar and the dead body's push.
#include "enemy_fixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <glm/geometric.hpp>

#include "enemies/bullet_normal.h"
#include "enemies/enemy_locator.h"
#include "enemies/terrorist_controller.h"
#include "enemies/terrorist_stance.h"
#include "platform/input/raw_input.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "tests/support/alloc_counter.h"

using namespace enemytest;
using engine::Vec3;
using Behave = TerroristController::Behave;
using Kind = TerroristController::Enemies;

namespace {

// Drives terrorists built from components and the game's own animator controller, and reads back
// their animator parameters, agent destinations, sounds and public state. Tests usually create one
// with terrorist(), run 61 frames so that the one-second set-up is over, then call getAlert() or
// damageHit() and watch a routine step by step. The animator flag "IsShoot" links the two halves:
// routines set it and the shot loop fires while it is on. Tests with several cases spread their
// terrorists along x and switch each finished one off, so that alerts and sounds do not mix.
engine::AssetRef clip(const char* name) {
    return engine::AssetRef{"audio", name};
}

class Terrorists : public EnemyWorld {
protected:
    // Runs once for the whole suite. It hides the function of the same name in EnemyWorld, so that
    // one has to be called by hand or its registrations would be missing.
    static void SetUpTestSuite() {
        EnemyWorld::SetUpTestSuite();
        ui::registerTypes(); // the health bar's template
        // The game's own controller, so the tests drive the parameters and states content declares.
        std::ifstream in("content/animators/terrorist.json");
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto c = anim::parseController(text.str(), "terrorist", "content/animators/terrorist.json", error);
        ASSERT_TRUE(c) << error;
        // Registered under the name "terrorist", by which the Animator in terrorist() refers to
        // it.
        anim::controllers().add(c);
    }

    void SetUp() override {
        buildFloor();
        // What the terrorists take for the player: they look for the tag "target". At z = -20 it
        // stays clear of the places where the tests let them walk.
        target = &scene.createObject("Target");
        target->setTag("target");
        target->transform().setPosition({0, 1.5f, -20});
    }

    // Builds a ready terrorist. The defaults are set first and configure runs after them, so a
    // test can override whatever it needs.
    TerroristController& terrorist(Vec3 at, const std::function<void(TerroristController&)>& configure = {}) {
        auto& o = scene.createObject("Terrorist" + std::to_string(++made));
        // Kept inactive while it is put together, so that no component starts before its
        // neighbours and settings are in place. Switching it on at the end starts everything at
        // once.
        o.setActive(false);
        o.transform().setPosition(at);
        auto& agent = o.addComponent<nav::NavMeshAgent>();
        agent.radius = 0.4f;
        // High acceleration and turning speed keep the walks close to distance divided by speed,
        // which the timings in the tests rely on.
        agent.acceleration = 200;
        agent.angularSpeed = 720;
        o.addComponent<anim::Animator>().controller = engine::AssetRef{"controller", "terrorist"};
        o.addComponent<audio::AudioSource>();
        // Only with a canvas in the scene, so addScreen() has to come before the first call of
        // this function.
        if (withBar) o.addComponent<EnemyLocator>().healthPanel = engine::TemplateRef{"ui/enemy_health_bar"};
        auto& t = o.addComponent<TerroristController>();
        t.FireSound = {clip("shot")};
        t.AlertSounds = {clip("alert")};
        t.HitSound = {clip("hit")};
        t.DeadSound = {clip("dead")};
        if (configure) configure(t);
        o.setActive(true);
        return t;
    }

    // Way points at those spots.
    std::vector<engine::Ref<engine::SceneObject>> points(std::initializer_list<Vec3> at) {
        std::vector<engine::Ref<engine::SceneObject>> out;
        for (Vec3 p : at) {
            auto& o = scene.createObject("Point" + std::to_string(++pointsMade));
            o.transform().setPosition(p);
            out.push_back(&o);
        }
        return out;
    }

    // A canvas tagged "MainCanvas" and a camera looking along +z from the origin.
    void addScreen() {
        auto& c = scene.createObject("Canvas");
        c.setTag("MainCanvas");
        c.addComponent<ui::Canvas>();
        camera = &scene.createObject("Camera");
        // Ten units behind the origin, so terrorists placed near z = 0 are in view and their bars
        // have a place on the screen.
        camera->transform().setPosition({0, 1.6f, -10});
        camera->addComponent<render::Camera>();
        // From here on terrorist() adds an EnemyLocator; those made earlier stay without a bar.
        withBar = true;
    }

    static anim::Animator& animOf(TerroristController& t) { return *t.Anim; }
    // True while the shot loop is allowed to fire, which is not the same as a shot in this frame.
    static bool shooting(TerroristController& t) { return t.Anim->getBool("IsShoot"); }

    // Runs frames until seconds have passed, calling each(frame) after every frame.
    template <class F> void run(double seconds, F each) {
        // Rounded and not cut off, so a product that lands just below a whole number does not lose
        // a frame.
        const int n = static_cast<int>(std::lround(seconds * 60));
        for (int i = 1; i <= n; ++i) {
            engine.frame(kFrame);
            // Called after the frame with a count from 1, so the number equals the frames that
            // have passed.
            each(i);
        }
    }

    // The distinct destinations the agent was given, in order, while running.
    struct DestinationLog {
        std::vector<Vec3> seen;
        void note(TerroristController& t) {
            if (!t.navAgent) return;
            const Vec3 d = t.navAgent->destination();
            // The origin is taken to mean that no target was given yet, so the points used with
            // this log must not lie there.
            if (d == Vec3(0.0f)) return;
            // Only repeats in a row are dropped. A, A, B, A is kept as A, B, A, so going back to
            // an earlier point still shows.
            if (seen.empty() || seen.back() != d) seen.push_back(d);
        }
    };

    // Presses and releases A, which takes two frames in all. The code under test reacts to the
    // release, so holding the key alone would not be enough.
    static void releaseKeyA(engine::Engine& e) {
        input::RawInput::of(e).setKey(input::Key::A, true);
        e.frame(kFrame);
        input::RawInput::of(e).setKey(input::Key::A, false);
        e.frame(kFrame); // the release shows in this frame
    }

    engine::SceneObject* target = nullptr;
    engine::SceneObject* camera = nullptr;
    bool withBar = false;
    int made = 0;
    int pointsMade = 0;
};

} // namespace

// ---------------------------------------------------------------- set-up and alerting

TEST_F(Terrorists, NothingAlertsItInItsFirstSecondAndTheSameActionAlertsItAfterwards) {
    struct Case {
        const char* name;
        bool byKey;
    };
    // Two ways to raise the same alarm, a hit and the key, both of which have to respect the first
    // second.
    for (const Case c : {Case{"hit", false}, Case{"key A", true}}) {
        SCOPED_TRACE(c.name);
        auto& t = terrorist({static_cast<float>(made) * 4, 0, 0}, [](TerroristController& x) {
            x.TypeOfEnemies = Kind::Chief;
        });
        const auto alert = [&] {
            if (c.byKey)
                releaseKeyA(engine);
            else
                t.damageHit(1, Vec3(0, 0, 1), Vec3(0), nullptr, true, false, false);
        };
        // 50 frames are about 0.83 s, still inside the quiet first second, even with the two
        // frames that the key needs.
        frames(50);
        alert();
        EXPECT_FALSE(t.isScheduled("AlerfSoundWithDelay"));
        // Brings the total to 62 frames, or 64 with the key, so the second has passed.
        frames(12);
        ASSERT_TRUE(t.canAlertOther) << "set-up enables alerting after 1 s; the early try did nothing";
        // The kind Chief is turned into the group name "Chiefs" during set-up.
        EXPECT_EQ(t.MyName, "Chiefs");
        alert();
        // The flag is used up by the alarm, so one terrorist raises it only once.
        EXPECT_FALSE(t.canAlertOther);
        EXPECT_TRUE(t.isScheduled("AlerfSoundWithDelay"));
        t.object().setActive(false); // keep the next case to itself
    }
}

TEST_F(Terrorists, AlertingTwiceKeepsTheRunningRoutineAndOneAlertSound) {
    auto& t = terrorist({0, 0, 0}, [](TerroristController& x) { x.TypeOfEnemies = Kind::Chief; });
    frames(61);
    mark();
    t.getAlert();
    frames(18); // 0.3 s
    t.getAlert();
    frames(18); // 0.6 s after the first: a restarted Chief would still be at its first step
    EXPECT_EQ(t.CurrentBehave, Behave::AIMING_PLAYER);
    frames(180);
    // Three more seconds give a second scheduled sound time to play, if there were one.
    EXPECT_EQ(played("alert"), 1);
}

TEST_F(Terrorists, AGroupNameOfNoGroupStopsThePatrolAndKeepsTheBehaviour) {
    struct Case {
        Kind kind;
        const char* name;
        bool runsARoutine;
    };
    // Select and CustomCover leave MyName as the scene set it, and that name picks the routine. An
    // unknown name picks none, while CustomCover named "Chiefs" runs the chiefs' routine.
    const Case cases[] = {{Kind::Select, "Nobody", false},
                          {Kind::CustomCover, "nobody", false},
                          {Kind::CustomCover, "Chiefs", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const float x = static_cast<float>(made) * 8;
        auto walk = points({{x, 0, 4}, {x, 0, 8}});
        auto& t = terrorist({x, 0, 0}, [&](TerroristController& e) {
            e.TypeOfEnemies = c.kind;
            e.MyName = c.name;
            e.CurrentBehave = Behave::WALKING;
            e.WalkingPoints = walk;
        });
        frames(61);
        EXPECT_EQ(t.MyName, c.name) << "these kinds keep the scene's name";
        EXPECT_TRUE(t.IsPlayerWalking);
        t.getAlert();
        // Taken after the alert, because the patrol may have handed out a point before it.
        const int index = t.walkingIndex;
        // Ten seconds, enough for a patrol that was still alive to reach a point and ask for the
        // next.
        frames(600);
        if (c.runsARoutine) {
            EXPECT_NE(t.CurrentBehave, Behave::WALKING);
        } else {
            // The behaviour still says WALKING although nothing drives it any more, so this value
            // alone does not prove that a patrol is running.
            EXPECT_EQ(t.CurrentBehave, Behave::WALKING);
            EXPECT_EQ(t.walkingIndex, index) << "no patrol routine hands out further points";
        }
        t.object().setActive(false);
    }
}

// ---------------------------------------------------------------- shot loop, blinding

TEST_F(Terrorists, FirstShotComesJustAfterTheFireRateThenOneEveryFireRate) {
    auto& t = terrorist({0, 0, 0});
    frames(61);
    mark();
    // Set by hand, which runs the shot loop without a routine deciding when to shoot.
    animOf(t).setBool("IsShoot", true);
    std::vector<int> shotFrames;
    int count = 0;
    // The shots fall near frames 121, 242 and 363. A fourth would need about 484, and 7 s end at
    // 420.
    run(7.0, [&](int frame) {
        // Notes the frame in which the count grows, which is the frame of the shot.
        if (played("shot") > count) {
            count = played("shot");
            shotFrames.push_back(frame);
        }
    });
    ASSERT_EQ(shotFrames.size(), 3u);
    EXPECT_NEAR(shotFrames[0], 121, 1) << "strictly more than 2 s";
    EXPECT_NEAR(shotFrames[1] - shotFrames[0], 121, 1);
    EXPECT_NEAR(shotFrames[2] - shotFrames[1], 121, 1);
    // Each shot takes one round from a clip of 15, so 12 are left.
    EXPECT_EQ(t.FireBurst, 15 - 3);
    animOf(t).setBool("IsShoot", false);
    const float kept = t.bulletTime;
    frames(30);
    // The time already waited is kept, so the next shooting goes on from there and does not start
    // at zero.
    EXPECT_EQ(t.bulletTime, kept) << "the timer holds while not shooting";
}

TEST_F(Terrorists, ASecondFlashKeepsTheTimeLeftAndTheBlindnessEndsWithTheFirst) {
    auto& t = terrorist({0, 0, 0}, [](TerroristController& x) { x.flashSound = {clip("hit")}; });
    frames(61);
    t.MakeEnemyFlash();
    EXPECT_TRUE(animOf(t).getBool("isFlash"));
    // Two of the five seconds pass before the second flash.
    frames(120);
    t.MakeEnemyFlash(); // 2 s in: 3 s left, not 5
    int endedAt = -1;
    run(6.0, [&](int frame) {
        if (endedAt < 0 && !t.isFlashed) endedAt = frame;
    });
    // 5 s minus the 2 s already gone leave 180 frames. A restart would have ended at 300.
    EXPECT_NEAR(endedAt, 180, 1);
    EXPECT_FALSE(animOf(t).getBool("isFlash"));
    EXPECT_FLOAT_EQ(t.flashTime, 5.0f) << "reset for the next flash";
}

// ---------------------------------------------------------------- point lists

TEST_F(Terrorists, AlertPointsStopAtTheEndAndCoverPointsWrapWithPingPong) {
    struct Case {
        const char* name;
        bool cover;
        bool pingPong;
        std::vector<int> handedOut; // point per call, -1 = nothing
        bool crouchAfter;
    };
    // Three points each. Without ping-pong the alert list runs dry after the third call and lets
    // the terrorist crouch. With it the list starts over at 0, it does not run backwards, and
    // crouching stays off.
    const Case cases[] = {{"alert list", false, false, {0, 1, 2, -1, -1}, true},
                          {"cover list with ping-pong", true, true, {0, 1, 2, 0, 1}, false},
                          {"alert list with ping-pong", false, true, {0, 1, 2, 0, 1}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float x = static_cast<float>(made) * 10;
        auto list = points({{x, 0, 3}, {x + 2, 0, 6}, {x, 0, 9}});
        auto& t = terrorist({x, 0, 0}, [&](TerroristController& e) {
            e.PingPong = c.pingPong;
            (c.cover ? e.CoverPoints : e.AlertPoints) = list;
        });
        // The agent reference is filled when the terrorist starts, so it can be used only after
        // that.
        frames(2);
        for (std::size_t call = 0; call < c.handedOut.size(); ++call) {
            // Remembered per call, so that a call which hands out nothing can be shown to leave
            // the target alone.
            const Vec3 before = t.navAgent->destination();
            t.runing(c.cover ? "Cover" : "Alert");
            const int want = c.handedOut[call];
            if (want < 0)
                EXPECT_EQ(t.navAgent->destination(), before) << "call " << call;
            else
                EXPECT_EQ(t.navAgent->destination(), list[std::size_t(want)]->transform().position())
                    << "call " << call;
            if (call == 2) {
                // With three points the third call empties the list, so this is where canCrouch
                // has to change or stay.
                EXPECT_EQ(t.canCrouch, c.crouchAfter) << "the third call";
            }
        }
        // Tells which list the last point came from: set by "Cover", clear after "Alert".
        EXPECT_EQ(t.isGoToCover, c.cover);
        EXPECT_EQ(animOf(t).getFloat("Vertical"), t._runSpeedAnim) << "a point handed out runs";
        t.object().setActive(false);
    }
}

// ---------------------------------------------------------------- assault routines

TEST_F(Terrorists, ChiefsRunToBothAlertPointsInTheFirstCycleThenShootFromTheLast) {
    auto alert = points({{0, 0, 6}, {5, 0, 6}});
    auto& t = terrorist({0, 0, 0}, [&](TerroristController& e) {
        e.TypeOfEnemies = Kind::Chief;
        e.AlertPoints = alert;
        e.ReloadSound = {clip("dead")};
    });
    frames(61);
    t.getAlert();
    DestinationLog log;
    // Counts frames and not shots: each frame in which the terrorist may fire while it stands at
    // the last point.
    int shotsAtLast = 0;
    run(40.0, [&](int) {
        log.note(t);
        if (shooting(t) && glm::distance(t.transform().position(), alert[1]->transform().position()) < 0.6f)
            ++shotsAtLast;
    });
    // Forty seconds cover several cycles, yet only two targets may appear, so the points are not
    // used a second time.
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[0], alert[0]->transform().position());
    EXPECT_EQ(log.seen[1], alert[1]->transform().position());
    EXPECT_TRUE(t.canCrouch);
    // More than one second of shooting in total, so a brief flicker of the flag does not pass.
    EXPECT_GT(shotsAtLast, 60) << "it keeps shooting from its last point";
}

TEST_F(Terrorists, ASoldierWithOnePointUsesItUpAtOnceAndThenCrouchesAndShootsInPlace) {
    auto alert = points({{0, 0, 6}});
    auto& t = terrorist({0, 0, 0}, [&](TerroristController& e) {
        e.TypeOfEnemies = Kind::Soldier;
        e.AlertPoints = alert;
    });
    frames(61);
    t.getAlert();
    // The first step comes 0.5 s after the alert, which is 30 frames, plus one to see its effect.
    frames(31); // after the first 0.5 s: the first run on
    // With a single point the first call already empties the list, so crouching is allowed while
    // the run is still going on.
    EXPECT_TRUE(t.canCrouch);
    EXPECT_EQ(t.navAgent->destination(), alert[0]->transform().position());
    bool crouchBranch = false;
    // Remembers whether Crouching was seen at all, because the behaviour may have moved on by the
    // end of the run.
    run(40.0, [&](int) { crouchBranch = crouchBranch || t.CurrentBehave == Behave::Crouching; });
    EXPECT_TRUE(crouchBranch);
}

TEST_F(Terrorists, RangersCrouchFromZeroToFourSecondsBetweenVolleys) {
    auto& t = terrorist({0, 0, 0}, [](TerroristController& e) { e.TypeOfEnemies = Kind::Ranger; });
    frames(61);
    t.getAlert();
    // Crouch lengths in whole seconds. A set is used because the order and the number of repeats
    // are random.
    std::set<long> crouches;
    int down = -1;
    bool wasCrouched = false;
    // Long on purpose: the lengths are drawn at random, and each of the five has to turn up at
    // least once.
    run(400.0, [&](int frame) {
        const bool c = animOf(t).getBool("isCrouch");
        if (c && !wasCrouched) down = frame;
        // The length is known when the terrorist stands up again. A crouch of 0 s still shows for
        // a frame and rounds to 0.
        if (!c && wasCrouched && down >= 0) crouches.insert(std::lround((frame - down) / 60.0));
        wasCrouched = c;
    });
    EXPECT_EQ(crouches, (std::set<long>{0, 1, 2, 3, 4}));
    EXPECT_EQ(t.CurrentBehave, Behave::StandingRoof);
    const Vec3 at = t.transform().position();
    EXPECT_LT(std::hypot(at.x, at.z), 0.05f) << "it never leaves its place";
}

TEST_F(Terrorists, CommandorsFireThroughTheReloadAndChiefsDoNot) {
    for (const Kind kind : {Kind::Commandor, Kind::Chief}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const float x = static_cast<float>(made) * 10;
        auto& t = terrorist({x, 0, 0}, [&](TerroristController& e) {
            e.TypeOfEnemies = kind;
            // A short interval makes it all but certain that shots fall into the reload when
            // nothing holds them back.
            e.fireRate = 0.1f;
        });
        frames(61);
        mark();
        t.getAlert();
        int duringReload = 0, shots = 0;
        run(20.0, [&](int) {
            const int now = played("shot");
            // Layer 3 is the aiming layer, where the reload clip plays. The state is read after
            // the frame, so a shot counts here when the clip is playing at the end of the frame in
            // which it sounded.
            if (now > shots && animOf(t).currentStateName(3) == "Rifle_Reload_2") ++duringReload;
            shots = now;
        });
        EXPECT_GT(shots, 0);
        if (kind == Kind::Commandor)
            EXPECT_GT(duringReload, 0);
        else
            EXPECT_EQ(duringReload, 0);
        t.object().setActive(false);
    }
}

TEST_F(Terrorists, RocketLauncherBlendsItsPosesAndGoesOnAtOnceWhenAlreadyThere) {
    struct Case {
        float start;
        std::vector<float> poses; // distinct "StandingPose" values of the first cycle
    };
    // Starting from 0, the pose jumps to 0.5, then climbs through 1/6 to 0.3 and ends at 0.4.
    // Starting from 0.3, that blend has nothing to do, so 1/6 and 0.3 do not appear and 0.4
    // follows directly.
    const Case cases[] = {{0.0f, {0.0f, 0.5f, 1.0f / 6.0f, 0.3f, 0.4f}}, {0.3f, {0.0f, 0.5f, 0.4f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        auto& t = terrorist({static_cast<float>(made) * 6, 0, 0}, [&](TerroristController& e) {
            e.TypeOfEnemies = Kind::rocketLauncher;
            e.smoothDelta = c.start;
        });
        frames(61);
        mark();
        t.getAlert();
        // The pose before the first step counts as the first value, since only changes are
        // recorded below.
        std::vector<float> seen{animOf(t).getFloat("StandingPose")};
        run(8.0 + 4 + 11 + 1, [&](int) {
            const float p = animOf(t).getFloat("StandingPose");
            // Values closer than 1e-4 count as the same pose, and eight entries are more than the
            // expectations need.
            if (std::fabs(p - seen.back()) > 1e-4f && seen.size() < 8) seen.push_back(p);
            EXPECT_FALSE(shooting(t));
        });
        ASSERT_GE(seen.size(), c.poses.size());
        for (std::size_t i = 0; i < c.poses.size(); ++i)
            EXPECT_NEAR(seen[i], c.poses[i], 1e-4f) << i;
        EXPECT_EQ(played("shot"), 0);
        t.object().setActive(false);
    }
}

// ---------------------------------------------------------------- tactical routines

TEST_F(Terrorists, TacticalRangesDrawWholeSecondsBelowTheSecondEnd) {
    struct Case {
        std::vector<int32_t> range;
        std::set<long> want;
    };
    // The second end is left out, so {3, 6} gives 3, 4 or 5. Equal ends give that value. A list
    // with fewer than two entries has no range and gives -1.
    const Case cases[] = {{{3, 6}, {3, 4, 5}}, {{4, 4}, {4}}, {{5}, {-1}}, {{}, {-1}}};
    auto& t = terrorist({0, 0, 0});
    for (const Case& c : cases) {
        std::set<long> got;
        // With 200 draws, missing one of three values is practically impossible.
        for (int i = 0; i < 200; ++i)
            got.insert(std::lround(t.rangeWait(c.range)));
        EXPECT_EQ(got, c.want) << c.range.size();
    }
}

namespace {
// A "Tactical" terrorist that hides and fires in place with short times; `more` adjusts it.
void tactical(TerroristController& e) {
    e.TypeOfEnemies = Kind::Tactical;
    e.AlertTime = 0;
    // As the second end is excluded, each {1, 2} here is a fixed 1 s, which makes the cycles
    // predictable.
    e.AttackDelay = {1, 2};
    e.CoverDelay = {1, 2};
    e.FireTime = {1, 2};
    // A pattern read cycle by cycle: 1 hides in place, 0 goes to a cover point.
    e.Hide_And_Fire = {1};
    e.Up_Down = {0};
    e.CoverInOut = {0};
    e.fireRate = 100; // no shots: these tests watch the moves
}
} // namespace

TEST_F(Terrorists, TacticalUsesEachAttackPointOnceThenPausesInPlace) {
    auto alert = points({{0, 0, 5}, {4, 0, 5}, {4, 0, 0}});
    auto& t = terrorist({0, 0, 0}, [&](TerroristController& e) {
        tactical(e);
        e.AlertPoints = alert;
    });
    frames(61);
    t.getAlert();
    DestinationLog log;
    // There are three attack points, so from the fourth cycle on no new one is left and the place
    // should no longer change.
    std::vector<Vec3> atCycle; // where each cycle from the fourth on began
    // Read after the alert, so that only later changes of the counter are taken as new cycles.
    int cycles = t.AttackingCount;
    run(60.0, [&](int) {
        log.note(t);
        if (t.AttackingCount != cycles) {
            cycles = t.AttackingCount;
            if (cycles >= 4) atCycle.push_back(t.transform().position());
        }
    });
    // Each point is handed out once and the list does not start over, even though the run goes on
    // for a minute.
    ASSERT_EQ(log.seen.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(log.seen[i], alert[i]->transform().position());
    ASSERT_GE(atCycle.size(), 2u);
    // Compares the first and the last of these cycles; a slow drift over many cycles would add up
    // and show here.
    EXPECT_LT(glm::distance(atCycle.front(), atCycle.back()), 0.6f) << "no more moves";
}

TEST_F(Terrorists, TacticalHideAndFirePatternAlternatesHidingInPlaceAndTakingCover) {
    auto alert = points({{0, 0, 5}, {4, 0, 5}, {4, 0, 0}});
    auto cover = points({{-4, 0, 2}, {-4, 0, 6}});
    auto& t = terrorist({0, 0, 0}, [&](TerroristController& e) {
        tactical(e);
        e.AlertPoints = alert;
        e.CoverPoints = cover;
        e.Hide_And_Fire = {1, 0};
    });
    frames(61);
    t.getAlert();
    DestinationLog log;
    run(80.0, [&](int) { log.note(t); });
    const auto a = [&](int i) { return alert[std::size_t(i)]->transform().position(); };
    const auto c = [&](int i) { return cover[std::size_t(i)]->transform().position(); };
    // The first cycle attacks from point 0 and hides there. The second attacks from point 1 and
    // takes cover 0. The third attacks from point 2 and hides there. The fourth has no attack
    // point left and goes to cover 1.
    const std::vector<Vec3> want{a(0), a(1), c(0), a(2), c(1)};
    // More targets may follow, so only the beginning is compared.
    ASSERT_GE(log.seen.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(log.seen[i], want[i]) << i;
}

TEST_F(Terrorists, OnStartGoCoverGoesToCoverCrouchedAndNeverToAnAttackPoint) {
    auto alert = points({{0, 0, 5}, {4, 0, 5}});
    auto cover = points({{-4, 0, 2}, {-4, 0, 6}});
    auto& t = terrorist({0, 0, 0}, [&](TerroristController& e) {
        tactical(e);
        e.AlertPoints = alert;
        e.CoverPoints = cover;
        e.OnStartGoCover = true;
        e.Hide_And_Fire = {0};
        // A fixed 2 s in cover, long enough to tell the first stay from what comes after it.
        e.CoverDelay = {2, 3};
    });
    frames(61);
    t.getAlert();
    frames(2); // the hesitation of 0 s lasts a frame
    EXPECT_TRUE(t.DontGoToAtack);
    // The first target must already be a cover point, although attack points are available.
    EXPECT_EQ(t.navAgent->destination(), cover[0]->transform().position());
    bool shotInFirstStay = false, crouchedInCover = false;
    DestinationLog log;
    run(60.0, [&](int) {
        log.note(t);
        // OnStartGoCover stays set until the first stay is over, so it marks the time in which no
        // shot may be fired.
        if (t.OnStartGoCover && shooting(t)) shotInFirstStay = true;
        // One logged target means that the terrorist is still at its first cover point. Together
        // with the two flags this picks the time after the first stay and before the next move.
        if (t.WaitForCoverDelay == false && t.OnStartGoCover == false && log.seen.size() == 1)
            crouchedInCover = crouchedInCover || animOf(t).getBool("isCrouch");
    });
    EXPECT_FALSE(shotInFirstStay);
    EXPECT_TRUE(crouchedInCover);
    EXPECT_FALSE(t.OnStartGoCover);
    // Checks the whole minute, since an attack point handed out in a later cycle would be just as
    // wrong as one at the start.
    for (const Vec3& d : log.seen)
        for (const auto& p : alert)
            EXPECT_NE(d, p->transform().position());
}

TEST_F(Terrorists, CoverInOutTakesOverAfterTheFirstShootingOrOnTheFirstArrivalInCover) {
    struct Case {
        const char* name;
        bool attackToCoverHide;
        bool coverFirst; // a cover point was handed out before the leaning began
    };
    // In the first case the leaning begins at the attack point, before a cover point was given
    // out. In the second the terrorist reaches cover first and leans there.
    for (const Case c : {Case{"after shooting", false, false}, Case{"on arrival in cover", true, true}}) {
        SCOPED_TRACE(c.name);
        const float x = static_cast<float>(made) * 12;
        auto alert = points({{x, 0, 5}});
        auto cover = points({{x - 4, 0, 2}});
        auto& t = terrorist({x, 0, 0}, [&](TerroristController& e) {
            tactical(e);
            e.AlertPoints = alert;
            e.CoverPoints = cover;
            e.Hide_And_Fire = {0};
            e.isCoverInOut = true;
            e.AttackToCover_Hide = c.attackToCoverHide;
            e.CoverInOut = {1};
        });
        frames(61);
        t.getAlert();
        bool leaned = false, coverBeforeLean = false;
        run(20.0, [&](int) {
            // Only the first lean is looked at, because isGoToCover may change later on.
            if (!leaned && animOf(t).getBool("isCoverRight")) {
                leaned = true;
                coverBeforeLean = t.isGoToCover;
                EXPECT_EQ(t.CurrentBehave, Behave::TacticalCover);
            }
        });
        EXPECT_TRUE(leaned);
        // isGoToCover is set when a cover point is handed out, so it tells which of the two ways
        // led to the lean.
        EXPECT_EQ(coverBeforeLean, c.coverFirst);
        t.object().setActive(false);
    }
}

TEST_F(Terrorists, TacticalExpertWalksToItsOneMovingFirePointOnceAndShootsFromThereForGood) {
    auto alert = points({{0, 0, 4}});
    auto moving = points({{4, 0, 4}});
    auto& t = terrorist({0, 0, 0}, [&](TerroristController& e) {
        e.TypeOfEnemies = Kind::TacticalExpert;
        e.AlertTime = 0;
        e.FireTime = {1, 2};
        e.AlertPoints = alert;
        e.MoveWhileFire = moving;
        e.fireRate = 0.2f;
    });
    frames(61);
    mark();
    t.getAlert();
    DestinationLog log;
    int volleys = 0;
    bool was = false;
    run(20.0, [&](int) {
        log.note(t);
        // Counts the moments when shooting begins, so one long burst is one volley.
        if (shooting(t) && !was) ++volleys;
        was = shooting(t);
    });
    // One attack point and one moving-fire point. A third entry would mean that the terrorist was
    // sent somewhere again.
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[1], moving[0]->transform().position());
    EXPECT_GE(volleys, 5) << "a volley every cycle from the moving-fire point";
    EXPECT_EQ(t.CurrentBehave, Behave::TacticalMoveAndFire);
}

TEST_F(Terrorists, AnEmptyClipCostsTwoSecondsAndIsRefilledAtTheEndOfAShootingTime) {
    struct Case {
        int burst;
        double gap; // seconds from the end of shooting to the next lean
    };
    // A full clip goes straight into the next lean, an empty one adds the two seconds of the
    // reload.
    for (const Case c : {Case{15, 0.0}, Case{0, 2.0}}) {
        SCOPED_TRACE(c.burst);
        auto& t = terrorist({static_cast<float>(made) * 6, 0, 0}, [&](TerroristController& e) {
            tactical(e);
            e.FireTime = {1, 2};
            e.CoverDelay = {1, 2};
        });
        frames(61);
        // Set after the set-up and before the routine starts. With a fireRate of 100 s no shot
        // changes the number during the run.
        t.FireBurst = c.burst;
        const int begun = 0;
        t.startRoutine(t.TacticalCoverInOut(), "TacticalCoverInOut");
        // A cycle: lean 1 s, back 1 s, stand 0.5 s, shoot 1 s, then the reload if the clip is empty.
        int secondLean = -1;
        // Starts as true because the routine begins with a lean; otherwise that first lean would
        // be taken for the second.
        bool lean = true;
        run(8.0, [&](int frame) {
            const bool l = animOf(t).getBool("isCoverLeft");
            if (l && !lean && secondLean < 0) secondLean = frame;
            lean = l;
        });
        ASSERT_GE(secondLean, 0);
        // 1 + 1 + 0.5 + 1 = 3.5 s are 210 frames for the full clip; with the reload it is 5.5 s,
        // or 330 frames.
        EXPECT_NEAR(secondLean - begun, (3.5 + c.gap) * 60, 1);
        EXPECT_EQ(t.FireBurst, 15);
        t.object().setActive(false);
    }
}

// ---------------------------------------------------------------- damage, alert chain, bar, body

TEST_F(Terrorists, AHitToZeroKillsAndALesserHitLeavesItsShareOnTheBar) {
    addScreen();
    struct Case {
        float damage;
        bool dies;
        float fill;
    };
    // 100 points empty the health exactly and must kill. 99.5 leave 0.5 of 100, which is 0.005 of
    // the bar.
    for (const Case c : {Case{100, true, 0}, Case{99.5f, false, 0.005f}}) {
        SCOPED_TRACE(c.damage);
        auto& t = terrorist({static_cast<float>(made) * 3, 0, 0});
        frames(61);
        // The bar is made during set-up, so it is fetched afterwards.
        auto* bar = t.HealthLocator->Bar.get();
        ASSERT_NE(bar, nullptr);
        t.damageHit(c.damage, Vec3(0, 0, 1), Vec3(0), nullptr, true, false, false);
        EXPECT_EQ(t.dead, c.dies);
        if (c.dies) {
            EXPECT_EQ(t.Health, 0.0f);
            // The bar is removed one frame later, not within the call.
            frames(1);
            EXPECT_FALSE(t.HealthLocator->HP) << "without a body template the terrorist stays, its bar goes";
        } else {
            EXPECT_NEAR(bar->fillAmount, c.fill, 1e-5f);
        }
    }
}

TEST_F(Terrorists, TheFirstHitAlertsEveryTerroristAndLaterHitsAlertNobody) {
    struct Case {
        const char* name;
        float firstDamage;
    };
    // The alarm has to go out even when the hit that causes it kills at once.
    for (const Case c : {Case{"wounding", 10}, Case{"killing", 100}}) {
        SCOPED_TRACE(c.name);
        std::vector<TerroristController*> group;
        for (int i = 0; i < 3; ++i)
            group.push_back(&terrorist({static_cast<float>(made) * 3, 0, 10}));
        frames(61);
        group[0]->damageHit(c.firstDamage, Vec3(0, 0, 1), Vec3(0), nullptr, true, false, false);
        for (auto* t : group)
            EXPECT_FALSE(t->canAlertOther);
        // Only a survivor can be hit a second time, so this part is left out for the killing case.
        if (c.firstDamage < 100) {
            auto& late = terrorist({static_cast<float>(made) * 3, 0, 10});
            // Gives the newcomer its own set-up second. Before that its flag is off anyway, and
            // the check would mean nothing.
            frames(61);
            group[0]->damageHit(10, Vec3(0, 0, 1), Vec3(0), nullptr, true, false, false);
            EXPECT_TRUE(late.canAlertOther) << "a hit on an alerted terrorist alerts nobody";
            late.object().setActive(false);
        }
        // Clears the field, so that the next case sees only its own three terrorists.
        for (auto* t : group)
            t->object().setActive(false);
    }
}

TEST_F(Terrorists, AHeadShotKillLogsGotItAndPlaysADeathSound) {
    auto& t = terrorist({0, 0, 0});
    frames(61);
    // Only the last flag, the head shot, differs from an ordinary kill.
    t.damageHit(100, Vec3(0, 0, 1), Vec3(0), nullptr, true, false, true);
    // The message is written at Error level, so a search at another level would not find it.
    EXPECT_TRUE(engine.log().contains("Got it", engine::LogLevel::Error));
    EXPECT_EQ(played("dead"), 1);
}

TEST_F(Terrorists, AHitBarShowsAtOnceFadesWithinASecondAndIsForcedHiddenByItsTimer) {
    addScreen();
    struct Case {
        const char* name;
        double hitAfterSetup; // seconds
        double look1, alpha1; // seconds after the hit, and the opacity then
        double look2, alpha2;
    };
    // The set-up call starts a timer of about 2 s that hides the bar when it runs out. A hit at
    // 2.5 s finds it expired and starts a new one, so the fade runs its full second: 0.5 after
    // half of it, then 0. A hit at 1.5 s falls into the old timer: 0.6 after 0.4 s, but already 0
    // at 0.55 s, where the fade alone would give 0.45.
    const Case cases[] = {{"fresh timer", 2.5, 0.5, 0.5, 1.0, 0.0},
                          {"timer running since set-up", 1.5, 0.4, 0.6, 0.55, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives x = -1 and x = 1, both in front of the camera, so the screen position can be
        // compared.
        auto& t = terrorist({static_cast<float>(made) * 2 - 1, 0, 0});
        frames(61);
        EXPECT_EQ(t.HealthLocator->CG->alpha, 0.0f) << "the set-up call keeps it hidden";
        frames(static_cast<int>(std::lround(c.hitAfterSetup * 60)));
        t.damageHit(10, Vec3(0, 0, 1), Vec3(0), nullptr, true, false, false);
        // Checked before a frame runs, as the bar has to appear within the call.
        EXPECT_EQ(t.HealthLocator->CG->alpha, 1.0f);
        frames(static_cast<int>(std::lround(c.look1 * 60)));
        EXPECT_NEAR(t.HealthLocator->CG->alpha, c.alpha1, 0.02);
        frames(static_cast<int>(std::lround((c.look2 - c.look1) * 60)));
        EXPECT_NEAR(t.HealthLocator->CG->alpha, c.alpha2, 0.02);
        // It stands over the terrorist on the screen.
        const Vec3 s = camera->getComponent<render::Camera>()->worldToScreenPoint(
            t.transform().position() + Vec3(0, t.HealthLocator->healthPanelOffset, 0));
        // The bar stands on the projected point: its middle matches in x and its lower edge in y.
        const ui::Box box = t.HealthLocator->HP->getComponent<ui::Rect>()->screenBox();
        EXPECT_NEAR((box.min.x + box.max.x) * 0.5f, s.x, 1.0f);
        EXPECT_NEAR(box.min.y, s.y, 1.0f);
        t.object().setActive(false);
        // Removes the bar as well, so none is left on the canvas for the next case.
        t.HealthLocator->DestroyHealthBar();
    }
}

TEST_F(Terrorists, ABombKillPushesTheBodyAwayFromAPointBelowThePlayer) {
    auto& t = terrorist({0, 0, 0}, [](TerroristController& e) {
        e.deadReplacement = engine::TemplateRef{"enemies/soldier_body"};
    });
    frames(61);
    const Vec3 playerAt(3, 1, -6);
    // The first of the three flags at the end of the call that is set here beyond the usual one
    // marks the bomb.
    t.damageHit(100, playerAt, playerAt, nullptr, true, true, false);
    ASSERT_TRUE(t.deadRagdoll);
    std::vector<physics::Rigidbody*> bodies;
    // The flag includes inactive children, so no part of the body is missed.
    t.deadRagdoll->getComponentsInChildren<physics::Rigidbody>(bodies, true);
    ASSERT_FALSE(bodies.empty());
    // The push starts 2.5 below the player, at (3, -1.5, -6). From there to the terrorist at the
    // origin is (-3, 1.5, 6), so the body also goes up and not only back.
    const Vec3 want = glm::normalize(Vec3(0, 0, 0) - (playerAt - Vec3(0, 2.5f, 0)));
    for (physics::Rigidbody* rb : bodies) {
        const Vec3 v = rb->velocity();
        ASSERT_GT(glm::length(v), 0.0f);
        // A cosine of 0.99 allows about 8 degrees, and all parts are held to the same direction.
        EXPECT_GT(glm::dot(glm::normalize(v), want), 0.99f) << rb->object().name();
    }
    frames(1);
    // This is the first terrorist made in the test, so the running number gives it this name.
    EXPECT_FALSE(engine.findByPath("Terrorist1")) << "the live terrorist is gone";
}

TEST_F(Terrorists, AlertedTerroristsAllocateNothingPerFrameBetweenTheirSteps) {
    addScreen(); // their health bars follow them too
    // Far enough away that those who run to it are still on their way while the allocations are
    // counted.
    auto alert = points({{0, 0, 30}});
    std::vector<TerroristController*> group;
    for (Kind k : {Kind::Chief, Kind::Commandor, Kind::Soldier, Kind::Ranger, Kind::Tactical}) {
        group.push_back(&terrorist({static_cast<float>(made) * 3, 0, 0}, [&](TerroristController& e) {
            tactical(e);
            // tactical() sets a kind, a fireRate and a FireTime of its own, so these lines have to
            // come after it.
            e.TypeOfEnemies = k;
            e.AlertPoints = alert;
            e.fireRate = 1000;
            e.FireTime = {30, 31};
        }));
    }
    frames(61);
    // One hit is enough, since the alarm spreads to the whole group.
    group[0]->damageHit(1, Vec3(0, 0, 1), Vec3(0), nullptr, true, false, false);
    frames(40); // past the first steps
    for (auto* t : group)
        t->cancelScheduled("AlerfSoundWithDelay"); // a sound is a game operation, not frame work
    testsupport::AllocationCounter counter;
    // A short window, so that it fits between two steps of the routines, where only the work of
    // each frame is left.
    frames(10);
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(Terrorists, NoShotIsTakenWhileTheRifleReloadPlaysOnTheAimingLayer) {
    auto& t = terrorist({0, 0, 0}, [](TerroristController& e) { e.CurrentBehave = Behave::AIMING_PLAYER; });
    // 61 frames for the set-up and one more for the behaviour to act.
    frames(62);
    EXPECT_TRUE(shooting(t)) << "arrived where it stands: it faces and shoots the player";
    animOf(t).setTrigger("ReloadTrg");
    frames(1); // the reload starts at the animators' step, after this frame's aiming
    ASSERT_EQ(animOf(t).currentStateName(3), "Rifle_Reload_2");
    // The aiming of this frame had already raised the flag before the reload began. Lowered by
    // hand, it comes back only if the behaviour raises it during the clip.
    animOf(t).setBool("IsShoot", false);
    // Starts at 1 for the frame in which the reload began, before the loop.
    int heldFor = 1;
    run(3.0, [&](int) {
        if (animOf(t).currentStateName(3) == "Rifle_Reload_2") {
            EXPECT_FALSE(shooting(t));
            ++heldFor;
        }
    });
    // The clip lasts 1.6 s, which is 96 frames.
    EXPECT_NEAR(heldFor, 1.6 * 60, 2) << "the reload clip's length";
    EXPECT_TRUE(shooting(t)) << "and it shoots again after it";
}

TEST_F(Terrorists, BulletsLeaveTheMuzzleTowardThePlayerWithinTheSpreadAndScatterWhileBlind) {
    struct Case {
        const char* name;
        float spread;  // degrees
        bool blinded;  // offsets of whole units in [-2, 1] on each axis
        float maxAngle;
    };
    // The spread applies to two axes of 4 degrees each, so the widest angle is the diagonal, 4
    // times the root of 2 or about 5.66. While blind, the bullets start from shifted places but
    // still fly parallel to the line from muzzle to target.
    const Case cases[] = {{"no spread", 0, false, 0.01f}, {"spread", 4, false, 4 * 1.4143f}, {"blinded", 0, true, 0.01f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& t = terrorist({static_cast<float>(made) * 4, 0, 0}, [&](TerroristController& e) {
            e.bullet = engine::TemplateRef{"enemies/bullet"};
            e.bulletInaccuracy = c.spread;
            e.bulletInaccuracyWhileFlashed = 2;
            e.fireRate = 0.05f;
        });
        auto& muzzle = scene.createObject("Muzzle", &t.object());
        muzzle.transform().setLocalPosition({0, 1.3f, 0.6f});
        t.bulletSpawnPoint = &muzzle;
        frames(61);
        // The blindness lasts 5 s, longer than the 2 s that the shots below may take.
        if (c.blinded) t.MakeEnemyFlash();
        animOf(t).setBool("IsShoot", true);
        float widest = 0;
        std::set<int> offsets;
        int shots = 0;
        mark();
        // At 0.05 s a shot comes every three or four frames, so 120 frames are enough for 30
        // shots.
        for (int i = 0; i < 120 && shots < 30; ++i) {
            frames(1);
            if (played("shot") == shots) continue;
            shots = played("shot");
            std::vector<bulletNormal*> bullets;
            engine.findObjectsOfType(bullets);
            // Bullets come from a pool, so creation order does not say which one is new: the one fired
            // this frame has not started yet.
            auto fresh = std::find_if(bullets.begin(), bullets.end(), [](bulletNormal* x) { return !x->started(); });
            ASSERT_NE(fresh, bullets.end());
            engine::Transform& b = (*fresh)->transform();
            const Vec3 offset = b.position() - muzzle.transform().position();
            for (float v : {offset.x, offset.y, offset.z}) {
                // The shift is in whole units, so a fraction would mean that something else moved
                // the bullet.
                EXPECT_NEAR(v, std::round(v), 1e-4f);
                offsets.insert(static_cast<int>(std::lround(v)));
            }
            // Worked out again for each shot, because the muzzle turns with the terrorist.
            const Vec3 toPlayer = glm::normalize(target->transform().position() - muzzle.transform().position());
            widest = std::max(widest, engine::angle(b.forward(), toPlayer));
        }
        EXPECT_EQ(shots, 30);
        EXPECT_LE(widest, c.maxAngle);
        if (c.spread > 0) {
            EXPECT_GT(widest, c.spread * 0.5f) << "the spread is used";
        }
        if (c.blinded)
            EXPECT_EQ(offsets, (std::set<int>{-2, -1, 0, 1}));
        else
            EXPECT_EQ(offsets, std::set<int>{0});
        t.object().setActive(false);
    }
}

TEST_F(Terrorists, WithoutATargetNoBulletFlies) {
    // Done before the terrorist exists, because it looks for its target during set-up.
    target->setTag("Untagged");
    auto& t = terrorist({0, 0, 0}, [](TerroristController& e) {
        e.bullet = engine::TemplateRef{"enemies/bullet"};
        e.fireRate = 0.1f;
    });
    // A muzzle is given, so the missing target is the only reason left for no bullet.
    t.bulletSpawnPoint = &t.object();
    frames(61);
    EXPECT_FALSE(t.player);
    animOf(t).setBool("IsShoot", true);
    mark();
    frames(60);
    std::vector<bulletNormal*> bullets;
    engine.findObjectsOfType(bullets);
    // The shot loop goes on and sounds as usual; only the bullet is left out.
    EXPECT_GT(played("shot"), 0);
    EXPECT_TRUE(bullets.empty());
}

TEST_F(Terrorists, TheStanceLowersTheUpperBodyWhenCrouchedAndTiltsItToTheLeaningSide) {
    struct Case {
        const char* name;
        const char* flag;
        float dx, dy; // where the head ends up against standing, in the terrorist's frame
    };
    const Case cases[] = {{"crouch", "isCrouch", 0, -0.5f},
                          {"lean right", "isCoverRight", 0.3f, -0.02f},
                          {"lean left", "isCoverLeft", -0.3f, -0.02f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::SceneObject* head = nullptr;
        auto& t = terrorist({static_cast<float>(made) * 4, 0, 0}, [&](TerroristController& e) {
            // The pose pivot sits 0.8 above the feet and the head 0.88 above the pivot, so a tilt
            // of the pivot swings the head sideways and a drop lowers both.
            auto& pose = scene.createObject("Pose", &e.object());
            pose.transform().setLocalPosition({0, 0.8f, 0});
            head = &scene.createObject("Head", &pose);
            head->transform().setLocalPosition({0, 0.88f, 0});
            auto& stance = e.object().addComponent<TerroristStance>();
            stance.pose = &pose;
        });
        frames(2);
        // Measured in the terrorist's own frame, so that turning toward the target does not count
        // as movement of the head.
        const Vec3 standing = t.transform().inverseTransformPoint(head->transform().position());
        animOf(t).setBool(c.flag, true);
        // 1.5 s, time enough for the stance to reach its end position.
        frames(90);
        const Vec3 now = t.transform().inverseTransformPoint(head->transform().position());
        EXPECT_NEAR(now.y - standing.y, c.dy, 0.06f);
        EXPECT_NEAR(now.x - standing.x, c.dx, 0.05f);
        animOf(t).setBool(c.flag, false);
        frames(90);
        const Vec3 back = t.transform().inverseTransformPoint(head->transform().position());
        // The offset must go back to where it began, or repeated crouching and leaning would shift
        // the body bit by bit.
        EXPECT_NEAR(glm::distance(back, standing), 0.0f, 0.02f) << "and back up";
        t.object().setActive(false);
    }
}
