// The physics components on a live engine: event dispatch, lifecycle, time scale, queries, ragdoll template.
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/engine/transform.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using namespace physics;
using engine::Vec3;

namespace {

// At time scale 1 one such frame makes one physics step, so 60 frames are one second.
constexpr double kFrame = 1.0 / 60.0;

// Records what physics tells its object.
struct Probe : engine::Component {
    // Holds "enter", "exit" or "hit" plus the other object's name, in order of arrival. Tests
    // compare the whole list where order or extra calls matter, and use count() where only the
    // number does.
    std::vector<std::string> calls;
    // Filled only by collision events, one entry per "hit" and in step with normals. A probe that
    // throws gets neither, since record() leaves the handler first.
    std::vector<float> speeds;
    std::vector<Vec3> normals;
    bool throws = false;
    void onTriggerEnter(Collider& c) override { record("enter " + c.object().name()); }
    void onTriggerExit(Collider& c) override { record("exit " + c.object().name()); }
    void onCollisionEnter(const Collision& c) override {
        record("hit " + c.object->name());
        speeds.push_back(c.relativeSpeed);
        normals.push_back(c.normal);
    }
    void record(std::string s) {
        calls.push_back(std::move(s));
        // Thrown after the entry is stored, so a failing probe still shows that it was called.
        if (throws) throw std::runtime_error("probe failed");
    }
    int count(const std::string& s) const { return int(std::count(calls.begin(), calls.end(), s)); }
};

// Each test gets a new engine and scene, so no bodies, contacts or time scale carry over from one
// test to the next.
class Physics : public ::testing::Test {
protected:
    engine::Engine engine;
    // Initialised from engine, so it has to stay declared after it.
    engine::Scene& scene = engine.createScene("test");

    static void SetUpTestSuite() { registerTypes(); }
    // Only the echo is switched off. The log still keeps its entries, which the throwing-handler
    // test searches.
    void SetUp() override { engine.log().setEcho(false); }

    // The scene owns the object; the reference is only borrowed. Physics has nothing to work on
    // until the caller adds a collider or a body.
    engine::SceneObject& make(const std::string& name, Vec3 pos, bool isStatic = false) {
        engine::SceneObject& o = scene.createObject(name);
        o.transform().setPosition(pos);
        o.setStatic(isStatic);
        return o;
    }
    engine::SceneObject& floor() {
        auto& o = make("Floor", {0, -0.5f, 0}, true);
        // Component boxes take full sizes, not half extents: 1 high around y = -0.5 puts the top
        // at y = 0.
        o.addComponent<BoxCollider>().size = {40, 1, 40};
        return o;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kFrame);
    }
};

} // namespace

TEST_F(Physics, TriggerEventsReachEveryActiveComponentOfBothObjectsOncePerVisit) {
    floor();
    auto& zone = make("Zone", {0, 1, 3});
    auto& box = zone.addComponent<BoxCollider>();
    box.isTrigger = true;
    // Spans z from 2 to 4, so the walk from 0 to 6 and back passes right through it twice.
    box.size = {2, 2, 2};
    auto& zoneProbe = zone.addComponent<Probe>();
    auto& player = make("Player", {0, 1.01f, 0});
    player.addComponent<CharacterController>();
    auto& p1 = player.addComponent<Probe>();
    auto& p2 = player.addComponent<Probe>();
    auto& off = player.addComponent<Probe>();
    // A disabled component on an active object must hear nothing, while its two enabled siblings
    // both do.
    off.setEnabled(false);
    auto* cc = player.getComponent<CharacterController>();
    for (int visit = 0; visit < 2; ++visit) {
        float dir = visit == 0 ? 1.0f : -1.0f;
        for (int i = 0; i < 60; ++i) {
            // Here move() takes the displacement for one frame, 0.1 units, and comes before the
            // frame so that the physics phase sees the new position.
            cc->move(Vec3(0, 0, dir * 6.0f * float(kFrame))); // 6 units across and out
            engine.frame(kFrame);
        }
    }
    for (Probe* p : {&p1, &p2}) {
        // One enter per visit, not one per frame of overlap.
        EXPECT_EQ(p->count("enter Zone"), 2);
        EXPECT_EQ(p->count("exit Zone"), 2);
    }
    EXPECT_EQ(zoneProbe.count("enter Player"), 2);
    EXPECT_EQ(zoneProbe.count("exit Player"), 2);
    EXPECT_TRUE(off.calls.empty());
}

TEST_F(Physics, TwoTriggersTouchingReportEachOther) {
    auto& a = make("A", {0, 5, 0});
    // The default radius is 0.5, so the pair touches below a distance of 1: apart at 3,
    // overlapping at 0.8. Neither object has a Rigidbody.
    auto& sa = a.addComponent<SphereCollider>();
    sa.isTrigger = true;
    auto& pa = a.addComponent<Probe>();
    auto& b = make("B", {3, 5, 0});
    auto& sb = b.addComponent<SphereCollider>();
    sb.isTrigger = true;
    auto& pb = b.addComponent<Probe>();
    frames(2);
    EXPECT_TRUE(pa.calls.empty());
    b.transform().setPosition({0.8f, 5, 0});
    frames(2);
    // The full list is compared, so the second frame of overlap must not add another enter.
    EXPECT_EQ(pa.calls, std::vector<std::string>{"enter B"});
    EXPECT_EQ(pb.calls, std::vector<std::string>{"enter A"});
}

TEST_F(Physics, DeactivatingOrDestroyingEndsContactsWithoutEvents) {
    auto& zone = make("Zone", {0, 1, 0});
    zone.addComponent<BoxCollider>().isTrigger = true;
    auto& zoneProbe = zone.addComponent<Probe>();
    auto& visitor = make("Visitor", {0, 1, 0});
    visitor.addComponent<SphereCollider>().radius = 0.2f;
    auto& rb = visitor.addComponent<Rigidbody>();
    rb.isKinematic = true;
    auto& visitorProbe = visitor.addComponent<Probe>();
    frames(2);
    ASSERT_EQ(zoneProbe.calls, std::vector<std::string>{"enter Visitor"});
    // Switching the visitor off ends the overlap without an exit on either side.
    visitor.setActive(false);
    frames(3);
    EXPECT_EQ(zoneProbe.count("exit Visitor"), 0);
    EXPECT_EQ(visitorProbe.count("exit Zone"), 0);
    visitor.setActive(true); // a new visit
    frames(2);
    // A second enter shows that the old contact was forgotten. Had it only been paused, the return
    // would count as the same visit and stay silent.
    EXPECT_EQ(zoneProbe.count("enter Visitor"), 2);
    engine.destroy(visitor);
    frames(3);
    EXPECT_EQ(zoneProbe.count("exit Visitor"), 0);
    // Only the zone's body is left; destroying the visitor must also take its body out of the
    // world.
    EXPECT_EQ(PhysicsSystem::of(engine).world().bodyCount(), 1u);
}

TEST_F(Physics, ACallbackDestroyingItsPartnerStopsFurtherEventsToIt) {
    auto& zone = make("Zone", {0, 1, 0});
    zone.addComponent<BoxCollider>().isTrigger = true;
    struct Killer : engine::Component {
        // Switches the partner off in the middle of dispatch. The visitor's own probe is still
        // waiting for its enter at that point, so activity has to be checked again before each
        // delivery, not once per event.
        void onTriggerEnter(Collider& c) override { c.object().setActive(false); }
    };
    zone.addComponent<Killer>();
    auto& visitor = make("Visitor", {0, 1, 0});
    visitor.addComponent<SphereCollider>().radius = 0.2f;
    visitor.addComponent<Rigidbody>().isKinematic = true;
    auto& probe = visitor.addComponent<Probe>();
    frames(3);
    EXPECT_TRUE(probe.calls.empty()); // deactivated before its own turn came
}

TEST_F(Physics, AThrowingHandlerIsLoggedAndTheOthersStillHear) {
    auto& zone = make("Zone", {0, 1, 0});
    zone.addComponent<BoxCollider>().isTrigger = true;
    auto& visitor = make("Visitor", {0, 1, 0});
    visitor.addComponent<SphereCollider>().radius = 0.2f;
    visitor.addComponent<Rigidbody>().isKinematic = true;
    auto& bad = visitor.addComponent<Probe>();
    // The throwing probe is added before the good one, so the exception comes up while the good
    // one is still waiting for its call.
    bad.throws = true;
    auto& good = visitor.addComponent<Probe>();
    frames(2);
    EXPECT_EQ(good.calls, std::vector<std::string>{"enter Zone"});
    // The log entry joins the name of the handler and the text of the exception.
    EXPECT_TRUE(engine.log().contains("onTriggerEnter: probe failed", engine::LogLevel::Error));
}

TEST_F(Physics, CollisionEnterCarriesTheImpactSpeedToBothSides) {
    auto& ground = floor();
    auto& groundProbe = ground.addComponent<Probe>();
    // The sphere's radius is 0.5, so its bottom starts 3 units above the floor. The fall takes
    // about 0.78 s, or 47 frames, and the rest of the 90 lets it settle.
    auto& ball = make("Ball", {0, 3.5f, 0});
    ball.addComponent<SphereCollider>();
    ball.addComponent<Rigidbody>();
    auto& ballProbe = ball.addComponent<Probe>();
    frames(90);
    // Exactly one hit: settling on the floor must not raise a second enter. This also guards the
    // [0] accesses below.
    ASSERT_EQ(ballProbe.count("hit Floor"), 1);
    ASSERT_EQ(groundProbe.count("hit Ball"), 1);
    // Free fall gives v = sqrt(2 * g * h), about 7.67 for 3 units. The tolerance is the speed
    // gained in one and a half steps, as contact falls somewhere inside a step.
    float expected = std::sqrt(2 * 9.81f * 3.0f);
    EXPECT_NEAR(ballProbe.speeds[0], expected, 9.81f * float(kFrame) * 1.5f);
    EXPECT_FLOAT_EQ(groundProbe.speeds[0], ballProbe.speeds[0]);
    EXPECT_GT(ballProbe.normals[0].y, 0.9f);                 // pointing at the ball
    EXPECT_LT(groundProbe.normals[0].y, -0.9f);              // pointing at the floor
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f); // came to rest on it, transform written back
}

TEST_F(Physics, AKinematicMoverHitsWithTheSpeedOfItsTransform) {
    auto& ball = make("Ball", {3, 1, 0});
    ball.addComponent<SphereCollider>();
    // Without gravity the ball waits at the mover's height, as there is no floor here.
    ball.addComponent<Rigidbody>().useGravity = false;
    auto& ballProbe = ball.addComponent<Probe>();
    auto& mover = make("Mover", {0, 1, 0});
    mover.addComponent<BoxCollider>();
    mover.addComponent<Rigidbody>().isKinematic = true;
    // Lets physics take in both bodies at their starting poses before the mover's first shift.
    frames(1);
    // The faces start 2 units apart, so at 5 units per second the hit comes after about 24 frames.
    // The loop ends at the first event, and the cap of 60 stops a miss from running on.
    for (int i = 0; i < 60 && ballProbe.calls.empty(); ++i) {
        mover.transform().setPosition(mover.transform().position() + Vec3(5 * kFrame, 0, 0));
        engine.frame(kFrame);
    }
    ASSERT_EQ(ballProbe.count("hit Mover"), 1);
    // Nobody sets a velocity on the mover; the 5 has to be worked out from how far its transform
    // moved per frame.
    EXPECT_NEAR(ballProbe.speeds[0], 5.0f, 0.1f);
    frames(10);
    EXPECT_GT(ball.getComponent<Rigidbody>()->velocity().x, 1.0f); // pushed away
}

TEST_F(Physics, TimeScaleZeroFreezesTheSimulation) {
    auto& ball = make("Ball", {0, 10, 0});
    ball.addComponent<SphereCollider>();
    ball.addComponent<Rigidbody>();
    frames(10);
    float y = ball.transform().position().y;
    EXPECT_LT(y, 10.0f);
    engine.time().timeScale = 0;
    frames(30);
    EXPECT_EQ(PhysicsSystem::of(engine).stepsLastFrame(), 0);
    // Exact equality is meant: with no step run, nothing may write the transform, not even a
    // rounding change.
    EXPECT_EQ(ball.transform().position().y, y);
    engine.time().timeScale = 1;
    frames(1);
    EXPECT_LT(ball.transform().position().y, y);
}

TEST_F(Physics, OneStepPerFixedFrameOfScaledTime) {
    make("Ball", {0, 10, 0}).addComponent<SphereCollider>();
    // Steps follow scaled time at 60 per second: 60 frames of 1/30 s are 2 s, so 120 steps, and 60
    // frames of 1/60 s at scale 0.25 are 0.25 s, so 15. The cases share one engine, and the
    // tolerance of one step absorbs rounding.
    struct Case {
        double frame, scale;
        int steps; // over 60 frames
    };
    for (Case c :
         {Case{1.0 / 60, 1, 60}, Case{1.0 / 30, 1, 120}, Case{1.0 / 120, 1, 30}, Case{1.0 / 60, 0.25, 15}}) {
        engine.time().timeScale = c.scale;
        int steps = 0;
        for (int i = 0; i < 60; ++i) {
            engine.frame(c.frame);
            steps += PhysicsSystem::of(engine).stepsLastFrame();
        }
        EXPECT_NEAR(steps, c.steps, 1) << c.frame << " x" << c.scale;
    }
}

TEST_F(Physics, QueriesReportCollidersRigidBodiesAndLayers) {
    floor();
    auto& wall = make("Wall", {0, 1, 5}, true);
    wall.addComponent<BoxCollider>().size = {4, 2, 0.1f};
    auto& crate = make("Crate", {0, 1, 3});
    crate.setLayer(8);
    crate.addComponent<BoxCollider>();
    auto& crateBody = crate.addComponent<Rigidbody>();
    crateBody.useGravity = false;
    auto& zone = make("Zone", {0, 1, 1.5f});
    zone.addComponent<SphereCollider>().isTrigger = true;
    zone.getComponent<SphereCollider>()->radius = 0.25f;

    RaycastHit hit;
    // No frame has run yet, so the query itself must see objects just created. The zone is nearer
    // but is a trigger, which is skipped unless asked for.
    ASSERT_TRUE(raycast(engine, {0, 1, 0}, {0, 0, 1}, 100, kDefaultMask, hit)); // before any frame
    EXPECT_EQ(hit.object()->name(), "Crate");
    EXPECT_EQ(hit.rigidbody, &crateBody);
    EXPECT_NEAR(hit.distance, 2.5f, 0.01f);
    ASSERT_TRUE(raycast(engine, {0, 1, 0}, {0, 0, 1}, 100, kDefaultMask, hit, false,
                        crate.getComponent<BoxCollider>()->body())); // looking past itself
    EXPECT_EQ(hit.object()->name(), "Wall");
    ASSERT_TRUE(raycast(engine, {0, 1, 0}, {0, 0, 1}, 100, kDefaultMask & ~layerBit(8), hit));
    EXPECT_EQ(hit.object()->name(), "Wall");
    // The wall has a collider but no Rigidbody, so this must be reset to null and not keep the
    // crate's from the earlier hit.
    EXPECT_EQ(hit.rigidbody, nullptr);
    ASSERT_TRUE(raycast(engine, {0, 1, 0}, {0, 0, 1}, 100, kDefaultMask, hit, true));
    EXPECT_EQ(hit.object()->name(), "Zone");
    // A layer change made by game code is seen by the next frame.
    crate.setLayer(2);
    engine.frame(kFrame);
    // Layer 2 is outside the default mask, so the ray now passes the crate and reaches the wall.
    ASSERT_TRUE(raycast(engine, {0, 1, 0}, {0, 0, 1}, 100, kDefaultMask, hit));
    EXPECT_EQ(hit.object()->name(), "Wall");
    std::vector<Collider*> found;
    // With a radius of 0.6 around the crate's centre, the floor (1 away), the zone and the wall
    // all stay out of reach.
    EXPECT_EQ(overlapSphere(engine, {0, 1, 3}, 0.6f, kAllLayers, found), 1);
    EXPECT_EQ(found[0]->object().name(), "Crate");
    EXPECT_FALSE(lineOfSight(engine, {0, 1, 0}, {0, 1, 10}));
    // The line ends at 4.5, short of the wall at 4.95, and the mask leaves out the crate.
    EXPECT_TRUE(lineOfSight(engine, {0, 1, 0}, {0, 1, 4.5f}, kDefaultMask & ~layerBit(2)));
    ASSERT_TRUE(sphereCast(engine, {0, 1, 0}, 0.3f, {0, 0, 1}, 100, layerBit(0), hit));
    EXPECT_EQ(hit.object()->name(), "Wall");
    // A disabled collider is gone from queries at once.
    wall.getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_FALSE(raycast(engine, {0, 1, 0}, {0, 0, 1}, 100, layerBit(0), hit));
}

TEST_F(Physics, IgnoredPairPassesThrough) {
    auto& ground = floor();
    auto& ball = make("Ball", {0, 0.6f, 0});
    auto& col = ball.addComponent<SphereCollider>();
    ball.addComponent<Rigidbody>();
    auto& probe = ball.addComponent<Probe>();
    // Set before the first frame, so the pair never gets a chance to collide. The ball starts just
    // 0.1 above the floor.
    PhysicsSystem::of(engine).ignoreCollision(col, *ground.getComponent<BoxCollider>());
    frames(60);
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_LT(ball.transform().position().y, -1.0f);
}

TEST_F(Physics, ImpulseMovesARestingCrate) {
    floor();
    auto& crate = make("Crate", {0, 0.5f, 0});
    crate.addComponent<BoxCollider>();
    auto& rb = crate.addComponent<Rigidbody>();
    rb.mass = 2;
    frames(180);
    // The crate has to be asleep first, so that the push also proves an impulse wakes it.
    ASSERT_TRUE(rb.isSleeping());
    rb.addForce({0, 0, 6}, ForceMode::Impulse);
    // Impulse divided by mass, 6 / 2 = 3, and readable at once, before any step has run.
    EXPECT_NEAR(rb.velocity().z, 3.0f, 1e-4f);
    frames(180);
    EXPECT_GT(crate.transform().position().z, 0.3f);
    // Friction has to bring it to rest again within three seconds.
    EXPECT_NEAR(rb.velocity().z, 0.0f, 0.05f);
}

TEST_F(Physics, CharacterControllerSlidesClimbsAndReportsAFall) {
    floor();
    auto& wall = make("Wall", {0, 2, 3}, true);
    wall.addComponent<BoxCollider>().size = {20, 4, 1};
    auto& stepObj = make("Step", {-4, 0.125f, 0}, true);
    stepObj.addComponent<BoxCollider>().size = {2, 0.25f, 4};
    auto& ledge = make("Ledge", {6, 1.5f, 0}, true);
    ledge.addComponent<BoxCollider>().size = {2, 3, 2};
    auto& player = make("Player", {0, 1.01f, 0});
    auto& cc = player.addComponent<CharacterController>();
    frames(1);
    uint8_t flags = 0;
    for (int i = 0; i < 90; ++i) { // diagonally into the wall (reached after 60 frames), then along it
        // simpleMove takes a velocity in units per second, where move takes one frame's
        // displacement.
        cc.simpleMove({2, 0, 2});
        flags |= cc.collisionFlags();
        engine.frame(kFrame);
    }
    EXPECT_TRUE(flags & kCollidedSides);
    EXPECT_LE(player.transform().position().z, 2.5f - 0.5f + 1e-3f);
    EXPECT_NEAR(player.transform().position().x, 3.0f, 0.1f); // the along-wall part kept its speed
    // The step spans x from -5 to -3 with its top at 0.25. Two units of walking from -6 end at its
    // middle, x = -4.
    cc.teleport({-6, 1.01f, 0});
    for (int i = 0; i < 60; ++i) { // up the step
        cc.simpleMove({2, 0, 0});
        engine.frame(kFrame);
    }
    EXPECT_NEAR(player.transform().position().y, 1.25f, 0.05f);
    // The ledge's top is at 3, so the centre rests at 4. The last 0.01 down to it must not count
    // as a landing, or the total below would be two.
    cc.teleport({6, 4.01f, 0});
    int landings = 0;
    for (int i = 0; i < 120; ++i) { // off the ledge
        cc.simpleMove({3, 0, 0});
        landings += cc.landedThisMove();
        engine.frame(kFrame);
    }
    EXPECT_EQ(landings, 1);
    EXPECT_NEAR(cc.lastFallDistance(), 3.0f, 0.2f);
    EXPECT_TRUE(cc.isGrounded());
}

TEST_F(Physics, RagdollTemplateFallsAndSettlesWithinThreeSeconds) {
    floor();
    // A relative path, so the test depends on the directory it is run from. It has to be set
    // before the template is instantiated.
    engine::templateLibrary(engine).setContentRoot("tests/data");
    std::string error;
    engine::SceneObject* doll = engine::instantiate(engine, engine::TemplateRef{"physics/ragdoll"},
                                                    {0, 1.2f, 0}, engine::Quat(1, 0, 0, 0), nullptr, &error);
    ASSERT_NE(doll, nullptr) << error;
    std::vector<Rigidbody*> parts;
    doll->getComponentsInChildren<Rigidbody>(parts);
    // Nine bodies and eight joints: every part but one hangs from another, so the doll is a single
    // connected tree.
    ASSERT_EQ(parts.size(), 9u);
    // Taken before the first frame, since gravity moves the parts from then on.
    std::vector<Vec3> start;
    for (Rigidbody* r : parts)
        start.push_back(r->transform().position());
    engine.frame(kFrame);
    std::vector<Joint*> joints;
    doll->getComponentsInChildren<Joint>(joints);
    ASSERT_EQ(joints.size(), 8u);
    for (Joint* j : joints)
        ASSERT_TRUE(j->connectedBody) << j->object().name();
    // A sideways shove to the chest, so that the doll has to topple and not just drop straight
    // down.
    doll->find("Pelvis/Chest")->getComponent<Rigidbody>()->addForce({0, 0, 15}, ForceMode::Impulse);
    frames(3 * 60);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& name = parts[i]->object().name();
        // Three signs of a stable doll for each part: it has nearly stopped, it was not flung
        // away, and it did not sink through the floor.
        EXPECT_LT(glm::length(parts[i]->velocity()), 0.5f) << name;
        EXPECT_LT(glm::length(parts[i]->transform().position() - start[i]), 5.0f) << name;
        EXPECT_GT(parts[i]->transform().position().y, 0.0f) << name;
    }
    // Joints hold: the head stays by the chest.
    Vec3 head = doll->find("Pelvis/Chest/Head")->transform().position();
    Vec3 chest = doll->find("Pelvis/Chest")->transform().position();
    EXPECT_LT(glm::length(head - chest), 0.5f);
}

TEST_F(Physics, KinematicSwitchOffMakesAPartFall) {
    floor();
    auto& part = make("Part", {0, 3, 0});
    part.addComponent<SphereCollider>().radius = 0.2f;
    auto& rb = part.addComponent<Rigidbody>();
    rb.isKinematic = true;
    frames(30);
    // A kinematic body is not moved by the simulation, so after half a second of gravity the
    // height is still exactly the same.
    EXPECT_EQ(part.transform().position().y, 3.0f);
    rb.isKinematic = false; // the ragdoll switch
    // Falling 2.8 units takes about 0.76 s, or 46 frames, which leaves some 14 to settle at the
    // radius, 0.2.
    frames(60);
    EXPECT_NEAR(part.transform().position().y, 0.2f, 0.05f);
}

TEST_F(Physics, ImpulseRightAfterTheKinematicSwitchReachesTheBody) {
    auto& part = make("Part", {0, 3, 0});
    part.addComponent<SphereCollider>().radius = 0.2f;
    auto& rb = part.addComponent<Rigidbody>();
    rb.isKinematic = true;
    rb.mass = 2;
    frames(2);
    rb.isKinematic = false; // switched and pushed in the same call, before the next step
    // The switch is only a field write and no frame follows it, so addForce itself has to notice
    // that the body is now dynamic. Otherwise the push would be lost on a kinematic body.
    rb.addForce({10, 0, 0}, ForceMode::Impulse);
    // 10 / 2 = 5; one frame at that speed then covers 0.083 units, above the 0.05 asked for below.
    EXPECT_NEAR(rb.velocity().x, 5.0f, 1e-4f);
    frames(1);
    EXPECT_GT(part.transform().position().x, 0.05f);
}

// At 100 units per second each step covers 1.67 units, far more than the wall's 0.1 thickness.
// Testing only the end points could jump over it, so each step casts a ray along its path.
TEST_F(Physics, ProjectileRayStepsHitAThinWall) {
    auto& wall = make("Wall", {0, 1, 10}, true);
    wall.addComponent<BoxCollider>().size = {4, 4, 0.1f};
    Vec3 pos(0, 1, 0.5f);
    RaycastHit hit;
    bool stopped = false;
    for (int i = 0; i < 60 && !stopped; ++i)
        stopped = stepProjectile(engine, pos, {0, 0, 100}, float(kFrame), kDefaultMask, hit);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(hit.object(), &wall);
    // On a hit, pos is moved to the point of impact, the near face at 10 - 0.05, and not to the
    // end of the step.
    EXPECT_NEAR(pos.z, 9.95f, 1e-3f);
}

TEST_F(Physics, HitZonesOnChildObjectsReportTheirOwnColliderAndTheEnclosingBody) {
    auto& enemy = make("Enemy", {0, 0, 5});
    auto& body = enemy.addComponent<Rigidbody>();
    body.isKinematic = true;
    // The collider sits on a child that has no Rigidbody of its own, so the hit must name the
    // child as object and the parent's body as rigidbody.
    auto& head = scene.createObject("Head", &enemy);
    head.setTag("Head");
    head.transform().setLocalPosition({0, 1.7f, 0});
    head.addComponent<SphereCollider>().radius = 0.15f;
    RaycastHit hit;
    ASSERT_TRUE(raycast(engine, {0, 1.7f, 0}, {0, 0, 1}, 20, kDefaultMask, hit));
    EXPECT_EQ(hit.object(), &head);
    EXPECT_EQ(hit.rigidbody, &body);
    // The zone follows its moving parent.
    enemy.transform().setPosition({2, 0, 5});
    // The parent's move reaches the child's collider in this frame. After it the old place must be
    // empty and the new one, 2 units to the side, must be hit.
    engine.frame(kFrame);
    EXPECT_FALSE(raycast(engine, {0, 1.7f, 0}, {0, 0, 1}, 20, kDefaultMask, hit));
    ASSERT_TRUE(raycast(engine, {2, 1.7f, 0}, {0, 0, 1}, 20, kDefaultMask, hit));
    EXPECT_EQ(hit.object(), &head);
}
