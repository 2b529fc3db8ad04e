// physics::World on plain data: queries against a small level, pair events, forces, joints, projectiles.
#include "platform/physics/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace physics;

namespace {

// Length of one step. Loop counts below read as time: 60 steps make one second.
constexpr float kDt = 1.0f / 60.0f;

Shape box(Vec3 half) {
    Shape s;
    s.type = ShapeType::Box;
    s.halfExtents = half;
    return s;
}
Shape sphere(float r) {
    Shape s;
    s.type = ShapeType::Sphere;
    s.radius = r;
    return s;
}
// The height includes the caps, which the overlap cases rely on: the pillar of height 2 centred at
// y = 1 ends at y = 2.
Shape capsule(float r, float h, int axis = 1) {
    Shape s;
    s.type = ShapeType::Capsule;
    s.radius = r;
    s.height = h;
    s.axis = axis;
    return s;
}

// Names stand in for the owning component; tests read them back through user pointers.
struct Level {
    World world;
    std::vector<std::string> names; // stable: reserved up front
    // Bodies keep raw pointers to these strings. Growing past 64 names would reallocate the vector
    // and leave the earlier pointers dangling, so a level has to stay within that number.
    Level() { names.reserve(64); }

    // Adds a body with one shape and returns its id. The defaults give a static solid on layer 0,
    // so a test spells out just what it changes.
    BodyId add(const std::string& name, Shape s, Vec3 pos, BodyKind kind = BodyKind::Static, int layer = 0,
               bool trigger = false, float mass = 1.0f) {
        names.push_back(name);
        BodyDesc d;
        d.kind = kind;
        // Points at the by-value parameter, which lives until this function returns.
        d.shapes = {&s, 1};
        d.position = pos;
        d.layer = layer;
        d.trigger = trigger;
        d.mass = mass;
        // Taken after the push, so it is the address of the stored string and not of the caller's
        // argument.
        d.user = &names.back();
        return world.addBody(d);
    }
    // A null pointer reads as "none", the same word the ray cases use for a miss.
    static std::string nameOf(void* user) { return user ? *static_cast<std::string*>(user) : "none"; }
};

// The query fixture: a floor, a thin wall, a thick wall on layer 8, a trigger, a sphere and a capsule.
struct QueryLevel : Level {
    // Seen from {0, 1, 0}, the distances the cases expect follow from these placements: the
    // trigger's surface is at 2.5 - 0.5 = 2, the thin wall's face at 5 - 0.05 = 4.95, the thick
    // wall's at 9.5, and the ball and the pillar are each 4.5 away along x. The floor's top is y =
    // 0. Moving anything here means recomputing the cases.
    QueryLevel() {
        add("floor", box({20, 0.5f, 20}), {0, -0.5f, 0});
        add("thinWall", box({2, 1, 0.05f}), {0, 1, 5});
        add("thickWall", box({2, 1, 0.5f}), {0, 1, 10}, BodyKind::Static, 8);
        add("trigger", sphere(0.5f), {0, 1, 2.5f}, BodyKind::Static, 0, true);
        add("ball", sphere(0.5f), {5, 1, 0}, BodyKind::Static, 9);
        add("pillar", capsule(0.5f, 2.0f), {-5, 1, 0}, BodyKind::Static, 10);
    }
};

} // namespace

// One ray against the query level. Distance and normal are compared when a hit is expected; rows
// expecting "none" leave them empty.
struct RayCase {
    const char* what;
    Vec3 origin, dir;
    float maxDistance;
    uint32_t mask;
    bool triggers;
    const char* expect; // "none" for no hit
    float distance;
    Vec3 normal;
};

class RaycastCases : public ::testing::TestWithParam<RayCase> {};

// Checks that the name, distance, point and normal of the closest hit agree with one another, and
// that a miss is reported through the return value.
TEST_P(RaycastCases, ClosestHitHonoursMaskTriggersAndDistance) {
    const RayCase& c = GetParam();
    QueryLevel level;
    RayHit hit;
    bool got = level.world.raycast(c.origin, c.dir, c.maxDistance, c.mask, hit, c.triggers);
    // The hit's user pointer is read only after a successful cast, as a miss promises nothing
    // about the hit.
    ASSERT_EQ(got ? Level::nameOf(hit.user) : "none", c.expect) << c.what;
    if (!got) return;
    EXPECT_NEAR(hit.distance, c.distance, 3e-3f) << c.what; // convex shapes carry a margin
    // The direction is normalised here because a row may pass a longer one. The zero direction
    // never gets this far, since that row expects a miss.
    EXPECT_NEAR(glm::length(hit.point - (c.origin + glm::normalize(c.dir) * c.distance)), 0.0f, 3e-3f)
        << c.what;
    EXPECT_NEAR(glm::dot(hit.normal, c.normal), 1.0f, 1e-3f) << c.what;
}

// A mask holds one bit per layer, bit n for layer n. Clearing bit 0 drops the floor, the thin wall
// and the trigger and leaves the thick wall, the ball and the pillar.
constexpr uint32_t kNotDefault = ~1u;
// Two rows bracket the limit on length: with the wall's face at 4.95, a ray of 4.94 misses and one
// of 4.96 hits. The mask rows remove the nearer body and expect the next one along the ray, or
// nothing.
INSTANTIATE_TEST_SUITE_P(
    QueryLevel, RaycastCases,
    ::testing::Values(
        RayCase{"the thin wall is the first solid",
                {0, 1, 0},
                {0, 0, 1},
                100,
                kAllLayers,
                false,
                "thinWall",
                4.95f,
                {0, 0, -1}},
        RayCase{"direction need not be unit length",
                {0, 1, 0},
                {0, 0, 7},
                100,
                kAllLayers,
                false,
                "thinWall",
                4.95f,
                {0, 0, -1}},
        RayCase{"triggers only when asked",
                {0, 1, 0},
                {0, 0, 1},
                100,
                kAllLayers,
                true,
                "trigger",
                2.0f,
                {0, 0, -1}},
        RayCase{"mask skips layer 0",
                {0, 1, 0},
                {0, 0, 1},
                100,
                kNotDefault,
                false,
                "thickWall",
                9.5f,
                {0, 0, -1}},
        RayCase{"just short of the wall", {0, 1, 0}, {0, 0, 1}, 4.94f, kAllLayers, false, "none", 0, {}},
        RayCase{"just reaching the wall",
                {0, 1, 0},
                {0, 0, 1},
                4.96f,
                kAllLayers,
                false,
                "thinWall",
                4.95f,
                {0, 0, -1}},
        RayCase{
            "down onto the floor", {3, 5, 3}, {0, -1, 0}, 100, kAllLayers, false, "floor", 5.0f, {0, 1, 0}},
        RayCase{"sphere on layer 9", {0, 1, 0}, {1, 0, 0}, 100, kAllLayers, false, "ball", 4.5f, {-1, 0, 0}},
        RayCase{
            "sphere masked out", {0, 1, 0}, {1, 0, 0}, 100, kAllLayers & ~(1u << 9), false, "none", 0, {}},
        RayCase{"capsule side", {0, 1, 0}, {-1, 0, 0}, 100, 1u << 10, false, "pillar", 4.5f, {1, 0, 0}},
        RayCase{"empty mask hits nothing", {3, 5, 3}, {0, -1, 0}, 100, 0, false, "none", 0, {}},
        RayCase{"zero direction hits nothing", {3, 5, 3}, {0, 0, 0}, 100, kAllLayers, false, "none", 0, {}},
        RayCase{"infinite distance is clamped",
                {3, 5, 3},
                {0, -1, 0},
                INFINITY,
                kAllLayers,
                false,
                "floor",
                5.0f,
                {0, 1, 0}}));

// The distance of a sphere cast is how far the centre travels before the surface touches, so it
// falls short of a ray's distance by the radius: 4.95 - 0.4 = 4.55. Triggers count just when the
// last argument asks for them, as with rays.
TEST(Queries, SphereCastStopsWhereTheSphereTouches) {
    QueryLevel level;
    RayHit hit;
    ASSERT_TRUE(level.world.sphereCast({0, 1, 0}, 0.4f, {0, 0, 1}, 100, kAllLayers, hit));
    EXPECT_EQ(Level::nameOf(hit.user), "thinWall");
    EXPECT_NEAR(hit.distance, 4.95f - 0.4f, 2e-2f);
    ASSERT_TRUE(level.world.sphereCast({0, 1, 0}, 0.4f, {0, 0, 1}, 100, kAllLayers, hit, true));
    EXPECT_EQ(Level::nameOf(hit.user), "trigger");
    // Contact would come after 4.55 units, so a cast of 4 ends before it. The trigger on the way
    // is skipped because this call leaves triggers off.
    EXPECT_FALSE(level.world.sphereCast({0, 1, 0}, 0.4f, {0, 0, 1}, 4.0f, kAllLayers, hit));
    // A wide sphere grazes the ball beside a ray that would miss it.
    ASSERT_TRUE(level.world.sphereCast({0, 1.8f, 0}, 0.5f, {1, 0, 0}, 100, 1u << 9, hit));
    EXPECT_EQ(Level::nameOf(hit.user), "ball");
    // Both casts run at y = 1.8, which is 0.8 above the ball's centre. The ray clears the ball's
    // radius of 0.5; the sphere adds 0.5 of its own and reaches 1.0.
    EXPECT_FALSE(level.world.raycast({0, 1.8f, 0}, {1, 0, 0}, 100, 1u << 9, hit));
}

struct OverlapCase {
    const char* what;
    Vec3 center;
    float radius;
    uint32_t mask;
    bool triggers;
    // Listed in alphabetical order, because the test sorts the names it found before comparing.
    std::vector<std::string> expect;
};

class OverlapCases : public ::testing::TestWithParam<OverlapCase> {};

// Places a sphere near each shape, on both sides of touching. Cases inside a shape's bounding box
// but outside the shape would fail if the world answered from its bounds alone.
TEST_P(OverlapCases, ExactShapesNotBounds) {
    const OverlapCase& c = GetParam();
    QueryLevel level;
    std::vector<BodyId> found;
    int n = level.world.overlapSphere(c.center, c.radius, c.mask, found, c.triggers);
    EXPECT_EQ(n, int(found.size()));
    std::vector<std::string> names;
    for (BodyId id : found)
        names.push_back(Level::nameOf(level.world.user(id)));
    // Sorting keeps the test independent of the order in which the world lists the bodies.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.expect) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    QueryLevel, OverlapCases,
    ::testing::Values(
        OverlapCase{"touches the wall face", {0, 1, 4.46f}, 0.5f, kAllLayers, false, {"thinWall"}},
        OverlapCase{"a hair short of the wall face", {0, 1, 4.44f}, 0.5f, kAllLayers, false, {}},
        OverlapCase{"inside the trigger, triggers off", {0, 1, 2.5f}, 0.1f, kAllLayers, false, {}},
        OverlapCase{"inside the trigger, triggers on", {0, 1, 2.5f}, 0.1f, kAllLayers, true, {"trigger"}},
        // The box corner region: inside the bounds of the ball but outside the ball itself.
        OverlapCase{"bounds corner of the ball", {5.45f, 1.45f, 0.45f}, 0.05f, kAllLayers, false, {}},
        OverlapCase{"on the capsule's cap", {-5, 2.05f, 0}, 0.1f, kAllLayers, false, {"pillar"}},
        OverlapCase{"above the capsule's cap", {-5, 2.15f, 0}, 0.1f, kAllLayers, false, {}},
        OverlapCase{"bounds corner of the capsule", {-4.6f, 1.9f, 0}, 0.05f, kAllLayers, false, {}},
        OverlapCase{
            "floor and wall together", {0, 0.1f, 4.9f}, 0.2f, kAllLayers, false, {"floor", "thinWall"}},
        OverlapCase{"floor masked out", {0, 0.1f, 4.9f}, 0.2f, 0, false, {}}));

TEST(Queries, LineOfSightIgnoresTriggersAndRespectsMask) {
    QueryLevel level;
    EXPECT_TRUE(level.world.lineOfSight({0, 1, 0}, {0, 1, 4}, kAllLayers)); // through the trigger
    EXPECT_FALSE(level.world.lineOfSight({0, 1, 0}, {0, 1, 6}, kAllLayers));
    // With layer 0 masked out the thin wall no longer blocks, and the segment ends at z = 6,
    // before the thick wall's face at 9.5.
    EXPECT_TRUE(level.world.lineOfSight({0, 1, 0}, {0, 1, 6}, kNotDefault));
    // A segment of no length counts as clear, so two points that coincide see each other.
    EXPECT_TRUE(level.world.lineOfSight({0, 1, 0}, {0, 1, 0}, kAllLayers));
}

// An id held after its body is gone must stay invalid even when a new body takes over the same
// index. Callers can therefore keep an id and ask valid() before using it.
TEST(Queries, RemovedAndReusedSlotsAreNotReported) {
    QueryLevel level;
    RayHit hit;
    ASSERT_TRUE(level.world.raycast({0, 1, 0}, {0, 0, 1}, 100, kAllLayers, hit));
    BodyId wall = hit.body;
    level.world.removeBody(wall);
    EXPECT_FALSE(level.world.valid(wall));
    // Placed at z = 7, ahead of the thick wall, so the next ray must find it at the spot where
    // nothing stood before.
    BodyId again = level.add("replacement", box({2, 1, 0.05f}), {0, 1, 7});
    EXPECT_EQ(again.index, wall.index); // slot reused, id is not
    EXPECT_FALSE(level.world.valid(wall));
    ASSERT_TRUE(level.world.raycast({0, 1, 0}, {0, 0, 1}, 100, kAllLayers, hit));
    EXPECT_EQ(Level::nameOf(hit.user), "replacement");
}

// The new layer must count in the very next query, with no step in between. The old mask then
// finds nothing along this ray, because the thick wall is on layer 8 and the trigger is not asked
// for.
TEST(Queries, LayerChangeTakesEffect) {
    QueryLevel level;
    RayHit hit;
    ASSERT_TRUE(level.world.raycast({0, 1, 0}, {0, 0, 1}, 100, 1u, hit));
    BodyId wall = hit.body;
    level.world.setLayer(wall, 2);
    EXPECT_FALSE(level.world.raycast({0, 1, 0}, {0, 0, 1}, 100, 1u, hit));
    ASSERT_TRUE(level.world.raycast({0, 1, 0}, {0, 0, 1}, 100, 1u << 2, hit));
    // Changing the layer keeps the id, so references held elsewhere still name the same body.
    EXPECT_TRUE(hit.body == wall);
}

// ---------------------------------------------------------------- pair events

namespace {

// Running totals of pair events. The world is read and not changed, so take belongs after each
// step exactly once: a skipped step could lose its events, and a second call would count the same
// ones twice.
struct Tally {
    int enters = 0, exits = 0, collisions = 0;
    float speed = 0;
    void take(const World& w) {
        for (const ContactEvent& e : w.events()) {
            if (e.type == EventType::TriggerEnter) ++enters;
            if (e.type == EventType::TriggerExit) ++exits;
            if (e.type == EventType::CollisionEnter) {
                ++collisions;
                // Keeps the speed of the latest collision seen; a test that wants the first impact
                // has to stop stepping there.
                speed = glm::length(e.relativeVelocity);
            }
        }
    }
};

} // namespace

// Who goes through the zone: a solid or a trigger, moved by hand or simulated, against a static or
// a kinematic zone.
struct VisitCase {
    const char* what;
    BodyKind visitorKind;
    bool visitorTrigger;
    bool zoneStatic;
};

class TriggerVisits : public ::testing::TestWithParam<VisitCase> {};

// Drives the visitor across the zone in steps of 0.1. The zone reaches 1 and the visitor 0.25, so
// they touch while x is within 1.25 of the centre, and starting and ending at 3 leaves clear space
// on both sides.
TEST_P(TriggerVisits, EnterAndExitOncePerVisit) {
    const VisitCase& c = GetParam();
    Level level;
    // Without gravity a dynamic visitor stays on the line its poses set.
    level.world.setGravity({0, 0, 0});
    BodyId zone = level.add("zone", box({1, 1, 1}), {0, 0, 0},
                            c.zoneStatic ? BodyKind::Static : BodyKind::Kinematic, 0, true);
    BodyId visitor = level.add("visitor", sphere(0.25f), {-3, 0, 0}, c.visitorKind, 0, c.visitorTrigger);
    Tally tally;
    for (int visit = 1; visit <= 2; ++visit) {
        // Across the zone and out the far side, then back: two visits, each one enter and one exit.
        for (int i = 0; i <= 60; ++i) {
            // Sixty steps of 0.1 cover the six units from one side to the other. The second visit
            // starts at x = 3, where the first one ended, so the turn adds no jump.
            float x = (visit == 1 ? -3.0f : 3.0f) + (visit == 1 ? 1 : -1) * 0.1f * i;
            level.world.setPose(visitor, {x, 0, 0}, Quat(1, 0, 0, 0));
            // A dynamic body would also move by its own velocity during the step; clearing it
            // leaves the pose in charge.
            if (c.visitorKind == BodyKind::Dynamic) level.world.setVelocity(visitor, {0, 0, 0});
            level.world.step(kDt);
            tally.take(level.world);
        }
        // The tally is not reset between visits, so after visit n both totals must be n. A
        // repeated enter or a missing exit shows up here.
        EXPECT_EQ(tally.enters, visit) << c.what;
        EXPECT_EQ(tally.exits, visit) << c.what;
    }
    // A trigger pair must not be reported as a collision as well, even when the visitor is solid.
    EXPECT_EQ(tally.collisions, 0);
    (void)zone;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, TriggerVisits,
    ::testing::Values(VisitCase{"kinematic solid through static trigger", BodyKind::Kinematic, false, true},
                      VisitCase{"dynamic solid through static trigger", BodyKind::Dynamic, false, true},
                      VisitCase{"trigger through kinematic trigger", BodyKind::Kinematic, true, false},
                      VisitCase{"trigger through static trigger", BodyKind::Kinematic, true, true}));

// A big detector sphere around boxes, a capsule and a falling ball: every one enters, yet the only
// contact generation left is the ball's with the floor.
TEST(Pairs, TriggerOverlapsNeedNoContactGeneration) {
    Level level;
    level.add("floor", box({20, 0.5f, 20}), {0, -0.5f, 0});
    level.add("detector", sphere(8), {0, 1, 0}, BodyKind::Kinematic, 0, true);
    level.add("zone", box({0.3f, 0.4f, 0.2f}), {0.2f, 1.2f, 0}, BodyKind::Kinematic);
    level.add("near edge", box({0.5f, 0.5f, 0.5f}), {6.6f, 1, 0}, BodyKind::Kinematic);
    level.add("walker", capsule(0.4f, 1.8f), {0, 1, 7.5f}, BodyKind::Kinematic);
    // Falls 1.75 units to the floor in about 0.6 s, so the contact exists well before the 60 steps
    // are over. It stays within the detector's radius of 8 all the way.
    level.add("ball", sphere(0.25f), {-2, 2, 0}, BodyKind::Dynamic);
    level.add("outside", box({0.5f, 0.5f, 0.5f}), {8.6f, 1, 0}, BodyKind::Kinematic);
    Tally tally;
    for (int i = 0; i < 60; ++i) {
        level.world.step(kDt);
        tally.take(level.world);
    }
    EXPECT_EQ(tally.enters, 5); // floor, zone, near edge, walker, ball; not the box 8.1 m away
    EXPECT_EQ(tally.exits, 0);
    // Trigger pairs are settled by the shape test alone and hold no contact points. A higher count
    // would mean that one of the five overlaps, or a kinematic body near the floor, is paying for
    // contact generation.
    EXPECT_EQ(level.world.contactManifoldCount(), 1u);
}

// The zone spans y = -1 to 1 and so overlaps the floor from the start, yet neither body can move.
// Such a pair reports nothing, which keeps a level's fixed triggers from announcing the geometry
// they are placed in.
TEST(Pairs, StaticTriggerOverStaticGeometryStaysQuiet) {
    Level level;
    level.add("floor", box({5, 0.5f, 5}), {0, -0.5f, 0});
    level.add("zone", box({1, 1, 1}), {0, 0, 0}, BodyKind::Static, 0, true);
    Tally tally;
    for (int i = 0; i < 10; ++i) {
        level.world.step(kDt);
        tally.take(level.world);
    }
    EXPECT_EQ(tally.enters, 0);
}

// Removes the visitor while it is inside the zone, with its pair still open. No exit follows, so
// code that counts occupants must handle removal itself instead of waiting for one.
TEST(Pairs, RemovingABodyEndsItsPairsWithoutEvents) {
    Level level;
    level.world.setGravity({0, 0, 0});
    level.add("zone", box({1, 1, 1}), {0, 0, 0}, BodyKind::Static, 0, true);
    BodyId visitor = level.add("visitor", sphere(0.25f), {0, 0, 0}, BodyKind::Kinematic);
    Tally tally;
    level.world.step(kDt);
    tally.take(level.world);
    ASSERT_EQ(tally.enters, 1);
    level.world.removeBody(visitor);
    for (int i = 0; i < 5; ++i) {
        level.world.step(kDt);
        tally.take(level.world);
    }
    EXPECT_EQ(tally.exits, 0);
    // A new body in the same slot is a new visitor.
    level.add("again", sphere(0.25f), {0, 0, 0}, BodyKind::Kinematic);
    level.world.step(kDt);
    tally.take(level.world);
    // The total rises from 1 to 2: the earlier visitor's state must not carry over to the new body
    // and swallow its enter.
    EXPECT_EQ(tally.enters, 2);
}

// A trigger pair whose bodies stand still keeps its state without being tested again; one rebuilt in
// place (no longer ignored, or given new shapes) is tested afresh though neither body moved.
TEST(Pairs, StillTriggerPairKeepsItsStateAndARebuiltOneIsTestedAgain) {
    Level level;
    level.world.setGravity({0, 0, 0});
    BodyId zone = level.add("zone", box({1, 1, 1}), {0, 0, 0}, BodyKind::Kinematic, 0, true);
    BodyId visitor = level.add("visitor", sphere(0.25f), {1.1f, 0, 0}, BodyKind::Kinematic);
    // Each of the two keeps another pair throughout, so both are looked at in every step.
    level.add("post", sphere(0.25f), {-1.1f, 0, 0}, BodyKind::Kinematic);
    level.add("other zone", box({0.2f, 0.2f, 0.2f}), {1.4f, 0, 0}, BodyKind::Kinematic, 0, true);
    Tally tally;
    // Steps and tallies together, so no step's events are lost whatever count a phase uses.
    auto run = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            level.world.step(kDt);
            tally.take(level.world);
        }
    };
    run(30);
    EXPECT_EQ(tally.enters, 3); // zone-visitor, zone-post, other zone-visitor
    EXPECT_EQ(tally.exits, 0) << "still touching while nothing moves";
    // Counts start afresh here; the totals below cover the ignoring and the changes of shape, not
    // the first contacts.
    tally = {};
    // Ignoring the pair ends it while the bodies still overlap. That is silent as well: the check
    // for zero exits further down covers this phase too.
    level.world.setIgnorePair(zone, visitor, true);
    run(2);
    level.world.setIgnorePair(zone, visitor, false);
    run(2);
    EXPECT_EQ(tally.enters, 1) << "no longer ignored, in place";
    Shape small = sphere(0.05f); // 1.05 from the centre: clear of the zone
    // The small sphere spans 1.05 to 1.15 and fits between the zone's edge at 1 and the other
    // zone's at 1.2, so this one change ends both of the visitor's pairs.
    level.world.setShapes(visitor, {&small, 1});
    run(2);
    EXPECT_EQ(tally.enters, 1);
    EXPECT_EQ(tally.exits, 0) << "a rebuilt body's pairs end silently";
    Shape big = sphere(0.25f);
    level.world.setShapes(visitor, {&big, 1});
    run(2);
    EXPECT_EQ(tally.enters, 3) << "grown back in place"; // both zones again
    // A real move away does report exits, one for each zone; the post stays where it is and adds
    // none.
    level.world.setPose(visitor, {3, 0, 0}, Quat(1, 0, 0, 0));
    run(2);
    EXPECT_EQ(tally.exits, 2);
}

// A kinematic body's velocity comes from its last two poses at every step: moving, standing still after a
// move, told a velocity while standing, turning, and moving again after standing.
TEST(Pairs, KinematicVelocityFollowsItsPosesStepByStep) {
    World w;
    Shape s = box({0.5f, 0.5f, 0.5f});
    BodyDesc d;
    d.kind = BodyKind::Kinematic;
    d.shapes = {&s, 1};
    BodyId b = w.addBody(d);
    const Quat still(1, 0, 0, 0);
    const Quat turned = glm::angleAxis(glm::radians(6.0f), Vec3(0, 1, 0));
    struct Step {
        const char* what;
        Vec3 to;
        Quat rotation;
        Vec3 linear, angular; // expected after the step
        bool told = false;    // given a velocity of its own before the step
    };
    // The rows run in order on one body, each starting from the pose the last one left. A row that
    // repeats the pose must bring the velocity back to zero, so inserting or moving rows changes
    // what the next one expects.
    const Step steps[] = {
        {"at rest", {0, 0, 0}, still, {0, 0, 0}, {0, 0, 0}},
        {"still", {0, 0, 0}, still, {0, 0, 0}, {0, 0, 0}},
        {"moved", {1, 0, 0}, still, {60, 0, 0}, {0, 0, 0}},
        {"stopped", {1, 0, 0}, still, {0, 0, 0}, {0, 0, 0}},
        {"still again", {1, 0, 0}, still, {0, 0, 0}, {0, 0, 0}},
        {"told a velocity while still", {1, 0, 0}, still, {0, 0, 0}, {0, 0, 0}, true},
        {"turned", {1, 0, 0}, turned, {0, 0, 0}, {0, glm::radians(6.0f) * 60, 0}},
        {"stopped turning", {1, 0, 0}, turned, {0, 0, 0}, {0, 0, 0}},
        {"moved up", {1, 0.5f, 0}, turned, {0, 30, 0}, {0, 0, 0}},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(k.what);
        w.moveKinematic(b, k.to, k.rotation);
        // Set after the move and before the step, so the step has the last word: the pose did not
        // change, and the velocity told here must be gone afterwards.
        if (k.told) {
            w.setVelocity(b, {5, 0, 0});
            w.setAngularVelocity(b, {0, 3, 0});
        }
        w.step(kDt);
        const Vec3 v = w.velocity(b), a = w.angularVelocity(b);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(v[i], k.linear[i], 0.01f);
            EXPECT_NEAR(a[i], k.angular[i], 0.01f);
        }
    }
}

// Turns ignoring on for a resting contact and off again. The pair must stop acting at once, and
// must count as a new contact when it comes back.
TEST(Pairs, IgnoredPairNeitherTouchesNorReports) {
    Level level;
    BodyId floor = level.add("floor", box({5, 0.5f, 5}), {0, -0.5f, 0});
    // Centred at 0.45 with a radius of 0.5, the ball starts 0.05 deep in the floor, so the first
    // step already yields the collision.
    BodyId ball = level.add("ball", sphere(0.5f), {0, 0.45f, 0}, BodyKind::Dynamic);
    Tally tally;
    level.world.step(kDt);
    tally.take(level.world);
    ASSERT_EQ(tally.collisions, 1);
    level.world.setIgnorePair(ball, floor, true);
    for (int i = 0; i < 60; ++i) {
        level.world.step(kDt);
        tally.take(level.world);
    }
    EXPECT_EQ(tally.collisions, 1);
    EXPECT_LT(level.world.position(ball).y, -2.0f); // fell through
    level.world.setIgnorePair(ball, floor, false);
    // Put back to the starting overlap with its falling speed cleared, so the first step after
    // this repeats the first contact and should report it again.
    level.world.setPose(ball, {0, 0.45f, 0}, Quat(1, 0, 0, 0));
    level.world.setVelocity(ball, {0, 0, 0});
    level.world.step(kDt);
    tally.take(level.world);
    EXPECT_EQ(tally.collisions, 2);
}

// One entry of the layer table, with layer numbers from 0 up to 31, the last bit of a mask.
struct LayerCase {
    int floorLayer, ballLayer;
    bool collide;
};

class LayerMatrix : public ::testing::TestWithParam<LayerCase> {};

// Drops a ball from y = 2 for two seconds. If the layers collide it rests with its centre near
// 0.5, above the 0.4 asked for; if not it is far below the floor by then.
TEST_P(LayerMatrix, BodiesOfLayersThatDoNotCollidePassThrough) {
    const LayerCase& c = GetParam();
    Level level;
    // Set before the bodies are added, so their pair is formed under the rule being tested.
    level.world.setLayerCollision(c.floorLayer, c.ballLayer, c.collide);
    level.add("floor", box({5, 0.5f, 5}), {0, -0.5f, 0}, BodyKind::Static, c.floorLayer);
    BodyId ball = level.add("ball", sphere(0.5f), {0, 2, 0}, BodyKind::Dynamic, c.ballLayer);
    for (int i = 0; i < 120; ++i)
        level.world.step(kDt);
    EXPECT_EQ(level.world.position(ball).y > 0.4f, c.collide);
    EXPECT_EQ(level.world.layersCollide(c.ballLayer, c.floorLayer), c.collide); // symmetric
}

INSTANTIATE_TEST_SUITE_P(Pairs, LayerMatrix,
                         ::testing::Values(LayerCase{0, 0, true}, LayerCase{0, 9, false},
                                           LayerCase{31, 9, false}, LayerCase{8, 8, false},
                                           LayerCase{8, 9, true}));

class CollisionSpeed : public ::testing::TestWithParam<float> {};

// Drops a ball through a known gap and compares the reported speed with free fall, v = sqrt(2 g
// h): a drop of 2 gives about 6.26. The event must carry the speed from before the contact was
// solved, as afterwards the floor has already taken it away.
TEST_P(CollisionSpeed, RelativeSpeedIsTheImpactSpeed) {
    float drop = GetParam();
    Level level;
    level.add("floor", box({5, 0.5f, 5}), {0, -0.5f, 0});
    level.add("ball", sphere(0.5f), {0, 0.5f + drop, 0}, BodyKind::Dynamic);
    Tally tally;
    // Ends at the first contact, because a bounce would overwrite the speed. The limit of 240
    // steps is ample: the longest drop, 5 units, takes about one second.
    for (int i = 0; i < 240 && tally.collisions == 0; ++i) {
        level.world.step(kDt);
        tally.take(level.world);
    }
    ASSERT_EQ(tally.collisions, 1);
    float expected = std::sqrt(2 * 9.81f * drop);
    // Gravity changes the speed by 9.81 / 60, about 0.16, in a step, and contact is noticed at a
    // step's end. One and a half steps of slack cover that.
    EXPECT_NEAR(tally.speed, expected, 9.81f * kDt * 1.5f) << "drop " << drop;
}

INSTANTIATE_TEST_SUITE_P(Pairs, CollisionSpeed, ::testing::Values(0.5f, 2.0f, 5.0f));

// ---------------------------------------------------------------- forces

struct ForceCase {
    ForceMode mode;
    float amount;
    float expectSpeed; // right after the call, mass 2
};

class ForceModes : public ::testing::TestWithParam<ForceCase> {};

// Lets a crate fall asleep on the floor, pushes it and follows it until friction stops it. A force
// on a sleeping body has to wake it, or the push would be lost.
TEST_P(ForceModes, ImpulseOnARestingBodyWakesAndMovesIt) {
    const ForceCase& c = GetParam();
    Level level;
    level.add("floor", box({50, 0.5f, 50}), {0, -0.5f, 0});
    BodyId crate =
        level.add("crate", box({0.5f, 0.5f, 0.5f}), {0, 0.5f, 0}, BodyKind::Dynamic, 0, false, 2.0f);
    // Four seconds for the crate to settle and sleep. The sleep is asserted, since on a crate
    // still awake the waking would go untested.
    for (int i = 0; i < 240; ++i)
        level.world.step(kDt);
    ASSERT_TRUE(level.world.isSleeping(crate));
    Vec3 start = level.world.position(crate);
    level.world.addForce(crate, {0, 0, c.amount}, c.mode);
    EXPECT_FALSE(level.world.isSleeping(crate));
    // These two modes change the velocity inside the call. The other two are applied by the step,
    // so for them there is nothing to check yet.
    if (c.mode == ForceMode::Impulse || c.mode == ForceMode::VelocityChange) {
        EXPECT_NEAR(level.world.velocity(crate).z, c.expectSpeed, 1e-4f);
    }
    level.world.step(kDt);
    EXPECT_NEAR(level.world.velocity(crate).z, c.expectSpeed, 0.15f); // one step of floor friction at most
    for (int i = 0; i < 300; ++i)
        level.world.step(kDt);
    Vec3 moved = level.world.position(crate) - start;
    EXPECT_GT(moved.z, 0.05f);
    EXPECT_NEAR(moved.x, 0.0f, 0.05f);
    EXPECT_NEAR(glm::length(level.world.velocity(crate)), 0.0f, 0.05f); // friction stopped it
}

// Two of the modes divide by the mass of 2: an impulse of 4 gives a speed of 2. The other two
// ignore it: a velocity change of 4 gives 4, and an acceleration of 300 over 1/60 s gives 5. The
// 0.1 taken off leaves room for the floor's friction during that step.
INSTANTIATE_TEST_SUITE_P(Forces, ForceModes,
                         ::testing::Values(ForceCase{ForceMode::Impulse, 4.0f, 2.0f},
                                           ForceCase{ForceMode::VelocityChange, 4.0f, 4.0f},
                                           // a force acts over one step: 600 N * dt / 2 kg = 5 units/s
                                           ForceCase{ForceMode::Force, 600.0f, 5.0f - 0.1f},
                                           ForceCase{ForceMode::Acceleration, 300.0f, 5.0f - 0.1f}));

// A torque's axis is given in world space, however the body is turned. The cube is tilted by 40
// degrees, so an axis read in its own frame would show up as spin about x and z. No step is taken,
// which means both modes used here act at the call.
TEST(Forces, TorqueImpulseSpinsAboutTheWorldAxis) {
    Level level;
    level.world.setGravity({0, 0, 0});
    Quat tilted = glm::angleAxis(glm::radians(40.0f), glm::normalize(Vec3(1, 0, 1)));
    Shape s = box({0.5f, 0.5f, 0.5f});
    BodyDesc d;
    d.kind = BodyKind::Dynamic;
    d.shapes = {&s, 1};
    d.rotation = tilted;
    d.angularDamping = 0;
    BodyId cube = level.world.addBody(d);
    level.world.addTorque(cube, {0, 1, 0}, ForceMode::Impulse);
    Vec3 w = level.world.angularVelocity(cube);
    EXPECT_GT(w.y, 0.0f);
    // With equal inertia about every axis, spin follows the torque's direction exactly. A long box
    // would turn off axis here even with correct code.
    EXPECT_NEAR(glm::length(Vec3(w.x, 0, w.z)), 0.0f, 1e-4f); // a cube's inertia is round
    level.world.addTorque(cube, {0, 0, 3}, ForceMode::VelocityChange);
    EXPECT_NEAR(level.world.angularVelocity(cube).z, 3.0f, 1e-4f);
}

// Switches gravity off for one body while the world keeps its own, then on again in flight.
TEST(Forces, GravityOffBodyFloats) {
    Level level;
    BodyId b = level.add("float", sphere(0.5f), {0, 5, 0}, BodyKind::Dynamic);
    level.world.setUseGravity(b, false);
    for (int i = 0; i < 60; ++i)
        level.world.step(kDt);
    EXPECT_NEAR(level.world.position(b).y, 5.0f, 1e-4f);
    level.world.setUseGravity(b, true);
    for (int i = 0; i < 60; ++i)
        level.world.step(kDt);
    // The bound works out to y = 2. A second of free fall covers about 4.9 units and brings the
    // body close to y = 0, so the margin is wide.
    EXPECT_LT(level.world.position(b).y, 1.0f + 5.0f - 4.0f);
}

// ---------------------------------------------------------------- ragdoll

TEST(Joints, RagdollFallsAndComesToRestWithinThreeSeconds) {
    Level level;
    level.add("floor", box({20, 0.5f, 20}), {0, -0.5f, 0});
    struct Part {
        const char* name;
        Shape shape;
        Vec3 pos;
        float mass;
    };
    // Added to the height of each part and each joint anchor alike, so the figure can be raised
    // without changing its proportions.
    float y = 1.2f; // dropped from above the floor
    std::vector<Part> parts = {
        {"pelvis", box({0.18f, 0.12f, 0.1f}), {0, 1.0f + y, 0}, 3},
        {"chest", box({0.2f, 0.18f, 0.11f}), {0, 1.35f + y, 0}, 3},
        {"head", sphere(0.12f), {0, 1.68f + y, 0}, 1},
        {"thighL", capsule(0.08f, 0.45f), {-0.1f, 0.72f + y, 0}, 1.5f},
        {"thighR", capsule(0.08f, 0.45f), {0.1f, 0.72f + y, 0}, 1.5f},
        {"shinL", capsule(0.07f, 0.45f), {-0.1f, 0.28f + y, 0}, 1},
        {"shinR", capsule(0.07f, 0.45f), {0.1f, 0.28f + y, 0}, 1},
        {"armL", capsule(0.06f, 0.5f, 0), {-0.48f, 1.45f + y, 0}, 1},
        {"armR", capsule(0.06f, 0.5f, 0), {0.48f, 1.45f + y, 0}, 1},
    };
    std::vector<BodyId> ids;
    for (const Part& p : parts) {
        BodyDesc d;
        d.kind = BodyKind::Dynamic;
        d.shapes = {&p.shape, 1};
        d.position = p.pos;
        d.mass = p.mass;
        d.linearDamping = 0.05f;
        d.angularDamping = 0.3f;
        ids.push_back(level.world.addBody(d));
    }
    // Joins two parts by their index in the list, so the bodies must exist first. A failed
    // assertion in here leaves the lambda and not the test; the remaining joints would still be
    // added.
    auto joint = [&](int a, int b, Vec3 worldAnchor, Vec3 axis, JointType type) {
        JointDesc j;
        j.type = type;
        j.a = ids[a];
        j.b = ids[b];
        // The anchor is handed over relative to the first part. Subtracting positions is enough
        // because the parts are created without rotation.
        j.anchor = worldAnchor - parts[a].pos;
        j.axis = axis;
        j.lowLimit = -90;
        j.highLimit = 0;
        ASSERT_TRUE(level.world.addJoint(j));
    };
    // For a cone the axis points from the first part towards the second: up the spine, down the
    // thighs, outwards along the arms. For the knees it is the line the hinge turns about, here x.
    joint(0, 1, {0, 1.15f + y, 0}, {0, 1, 0}, JointType::Cone);
    joint(1, 2, {0, 1.55f + y, 0}, {0, 1, 0}, JointType::Cone);
    joint(0, 3, {-0.1f, 0.95f + y, 0}, {0, -1, 0}, JointType::Cone);
    joint(0, 4, {0.1f, 0.95f + y, 0}, {0, -1, 0}, JointType::Cone);
    joint(3, 5, {-0.1f, 0.5f + y, 0}, {1, 0, 0}, JointType::Hinge);
    joint(4, 6, {0.1f, 0.5f + y, 0}, {1, 0, 0}, JointType::Hinge);
    joint(1, 7, {-0.22f, 1.45f + y, 0}, {-1, 0, 0}, JointType::Cone);
    joint(1, 8, {0.22f, 1.45f + y, 0}, {1, 0, 0}, JointType::Cone);
    level.world.addForce(ids[1], {0, 0, 15}, ForceMode::Impulse); // a shove so it does not land upright
    for (int i = 0; i < 3 * 60; ++i)
        level.world.step(kDt);
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_LT(glm::length(level.world.velocity(ids[i])), 0.5f) << parts[i].name;
        // Catches a figure that was thrown apart or slid away and came to rest elsewhere, which
        // the speed check alone would pass.
        EXPECT_LT(glm::length(level.world.position(ids[i]) - parts[i].pos), 5.0f) << parts[i].name;
        EXPECT_GT(level.world.position(ids[i]).y, 0.0f) << parts[i].name << " sank through the floor";
    }
}

// Bodies are removed with no call to drop the joint first. The world has to take the joint out
// along with its body, or the next step would solve a constraint on a body that is gone.
TEST(Joints, RemovingABodyRemovesItsJoints) {
    Level level;
    level.world.setGravity({0, -9.81f, 0});
    BodyId anchor = level.add("anchor", box({0.1f, 0.1f, 0.1f}), {0, 5, 0}, BodyKind::Dynamic);
    level.world.setUseGravity(anchor, false);
    BodyId weight = level.add("weight", sphere(0.2f), {0, 4, 0}, BodyKind::Dynamic);
    JointDesc j;
    j.type = JointType::Fixed;
    j.a = weight;
    // An empty id as the second body means the world itself. The weight therefore hangs in place
    // at y = 4 although gravity pulls on it.
    j.b = {};
    ASSERT_TRUE(level.world.addJoint(j)); // pinned to the world
    for (int i = 0; i < 60; ++i)
        level.world.step(kDt);
    EXPECT_NEAR(level.world.position(weight).y, 4.0f, 0.05f);
    level.world.removeBody(anchor);
    level.world.removeBody(weight);
    level.world.step(kDt); // no dangling constraint
    EXPECT_EQ(level.world.bodyCount(), 0u);
}

// A jointed pair (a ragdoll's two parts) rocking gently sleeps soon after it slows; a lone body at the
// same speeds keeps Bullet's stricter rule, and a joint taken away takes the jointed rule with it.
TEST(Joints, JointedPartsSleepSoonerThanALoneBody) {
    // Gives a lone box and a jointed pair the same drift and counts steps until sleep, then
    // repeats the count for one part after its joint is removed. Gravity is off and the bodies do
    // not touch, so speed and joints alone decide.
    Level level;
    level.world.setGravity({0, 0, 0});
    BodyId lone = level.add("lone", box({0.2f, 0.2f, 0.2f}), {0, 1, 5}, BodyKind::Dynamic);
    BodyId partA = level.add("part a", box({0.2f, 0.2f, 0.2f}), {0, 1, 0}, BodyKind::Dynamic);
    BodyId partB = level.add("part b", box({0.2f, 0.2f, 0.2f}), {0.5f, 1, 0}, BodyKind::Dynamic);
    JointDesc j;
    j.type = JointType::Fixed;
    j.a = partA;
    j.b = partB;
    const JointId joint = level.world.addJoint(j);
    ASSERT_TRUE(joint);
    // Each drifts at 1.5 m/s: below the jointed parts' sleeping speed, above a lone body's.
    auto push = [&] {
        for (BodyId b : {lone, partA, partB})
            level.world.setVelocity(b, {0, 0, 1.5f});
    };
    // Returns the first step after which the body sleeps. If two seconds pass without that it
    // returns 999, which fails each of the upper bounds below and so reads as never.
    auto stepsToSleep = [&](BodyId b) {
        for (int i = 1; i <= 120; ++i) {
            level.world.step(kDt);
            if (level.world.isSleeping(b)) return i;
        }
        return 999;
    };
    push();
    const int jointed = stepsToSleep(partA);
    EXPECT_LE(jointed, 15) << "about 0.15 s";
    EXPECT_TRUE(level.world.isSleeping(partB)) << "the two sleep together";
    // Looked at after the same number of steps as the pair, so the difference comes from the joint
    // and not from the time given.
    EXPECT_FALSE(level.world.isSleeping(lone)) << "a lone body at 1.5 m/s stays awake";

    // The pair is asleep at this point, so the part has to be woken before its new velocity can be
    // timed.
    level.world.removeJoint(joint);
    level.world.wakeUp(partA);
    level.world.setVelocity(partA, {0, 0, 0.5f});
    const int alone = stepsToSleep(partA);
    // At 0.5 m/s the part is slow enough to sleep on its own, so this measures how long it must
    // stay slow: at least 30 steps, against at most 15 while jointed.
    EXPECT_GE(alone, 30) << "Bullet's half second once the joint is gone";
    EXPECT_LT(alone, 999);
}

// ---------------------------------------------------------------- projectiles

class NoTunnel : public ::testing::TestWithParam<float> {};

// The wall fills z = 9.95 to 10.05, while one step covers 100 / 60 = 1.67 units. Landing points
// alone would miss it: from 0.4 the sixth step goes from 8.73 to 10.4, and from 1.6 it goes from
// 9.93 to 11.6. The step must sweep its whole path and leave the position on the near face.
TEST_P(NoTunnel, BulletAtHundredUnitsPerSecondStopsAtAThinWall) {
    float startZ = GetParam();
    Level level;
    level.add("wall", box({2, 2, 0.05f}), {0, 1, 10});
    Vec3 pos(0, 1, startZ);
    Vec3 vel(0, 0, 100);
    RayHit hit;
    bool stopped = false;
    for (int i = 0; i < 60 && !stopped; ++i)
        stopped = level.world.stepProjectile(pos, vel, kDt, kAllLayers, hit);
    ASSERT_TRUE(stopped) << "start " << startZ;
    EXPECT_EQ(Level::nameOf(hit.user), "wall");
    EXPECT_NEAR(pos.z, 9.95f, 1e-3f);
}

// Starts chosen so a plain 1.67-unit step would land before, inside and beyond the wall.
INSTANTIATE_TEST_SUITE_P(Projectiles, NoTunnel, ::testing::Values(0.0f, 0.4f, 0.95f, 1.6f, 8.3f, 9.9f));

// A step that starts a hair in front of a face: a floor below or a wall ahead, at the speeds of a
// grenade dropping after a bounce, a thrown grenade and a bullet.
struct NearFaceCase {
    const char* surface;
    float gap;    // metres between the start and the face
    float speed;  // units per second along the step
};

class NearFace : public ::testing::TestWithParam<NearFaceCase> {};

// Takes a single step, so a face missed at close range cannot be made up for by a later one.
TEST_P(NearFace, StepStartingCloseToAFaceStopsOnIt) {
    const NearFaceCase& c = GetParam();
    Level level;
    const bool floor = std::string(c.surface) == "floor";
    // The floor's top face is y = 0; the wall's near face is z = 5.
    if (floor)
        level.add("face", box({10, 0.5f, 10}), {0, -0.5f, 0});
    else
        level.add("face", box({10, 2, 0.25f}), {0, 1, 5.25f});
    const Vec3 dir = floor ? Vec3(0, -1, 0) : Vec3(0, 0, 1);
    const Vec3 facePoint = floor ? Vec3(0.3f, 0, 0.2f) : Vec3(0.3f, 1, 5);
    // Backs off from a point on the face against the direction of travel, which makes the gap
    // exact for the floor and the wall alike.
    Vec3 pos = facePoint - dir * c.gap;
    RayHit hit;
    const bool stopped = level.world.stepProjectile(pos, dir * c.speed, kDt, kAllLayers, hit);
    ASSERT_TRUE(stopped) << c.surface << " gap " << c.gap << " speed " << c.speed;
    EXPECT_EQ(Level::nameOf(hit.user), "face");
    // The normal must face the way the projectile came from, as a bounce would need; a hit found
    // from inside the box could point the other way.
    EXPECT_NEAR(glm::dot(hit.normal, -dir), 1.0f, 1e-3f);
    // Stopped on the face, never beyond it.
    EXPECT_LE(glm::dot(pos - facePoint, dir), 1e-3f) << c.surface << " gap " << c.gap;
    // Stopping may not throw the projectile back behind its start either. Measured along the
    // travel, it ends between the start and the face, give or take a millimetre.
    EXPECT_GE(glm::dot(pos - facePoint, dir), -c.gap - 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Projectiles, NearFace,
    ::testing::Values(NearFaceCase{"floor", 0.005f, 2}, NearFaceCase{"floor", 0.01f, 2},
                      NearFaceCase{"floor", 0.015f, 2}, NearFaceCase{"floor", 0.05f, 6},
                      NearFaceCase{"floor", 0.005f, 15}, NearFaceCase{"floor", 0.01f, 15},
                      NearFaceCase{"floor", 0.015f, 15}, NearFaceCase{"floor", 0.05f, 15},
                      NearFaceCase{"wall", 0.005f, 2}, NearFaceCase{"wall", 0.01f, 2},
                      NearFaceCase{"wall", 0.015f, 2}, NearFaceCase{"wall", 0.05f, 6},
                      NearFaceCase{"wall", 0.005f, 15}, NearFaceCase{"wall", 0.01f, 15},
                      NearFaceCase{"wall", 0.015f, 15}, NearFaceCase{"wall", 0.05f, 100}));

// The counterpart to stopping at close range: a projectile that has just bounced starts on or near
// the floor and moves away from it. Taking that floor as a hit would glue it down.
TEST(Projectiles, StepLeavingAFaceIsNotStoppedByIt) {
    Level level;
    level.add("floor", box({10, 0.5f, 10}), {0, -0.5f, 0});
    for (float gap : {0.0f, 0.005f, 0.02f}) {
        Vec3 pos(0, gap, 0);
        RayHit hit;
        EXPECT_FALSE(level.world.stepProjectile(pos, {0, 3, 2}, kDt, kAllLayers, hit)) << gap;
        // The full step is made: 3 units per second upwards add 0.05 to the height, whatever the
        // gap was.
        EXPECT_NEAR(pos.y, gap + 3 * kDt, 1e-5f);
    }
}

// The same wall against a simulated body instead of a projectile step. From z = 0.3 at 1.67 units
// a step, the sixth step would end at 10.3, wholly beyond the far face at 10.05, so checking end
// positions alone would let it through.
TEST(Projectiles, FastRigidBodyDoesNotPassAThinWall) {
    Level level;
    level.world.setGravity({0, 0, 0});
    level.add("wall", box({2, 2, 0.05f}), {0, 1, 10});
    BodyId bullet = level.add("bullet", sphere(0.05f), {0, 1, 0.3f}, BodyKind::Dynamic, 0, false, 0.01f);
    level.world.setVelocity(bullet, {0, 0, 100});
    Tally tally;
    for (int i = 0; i < 30; ++i) {
        level.world.step(kDt);
        tally.take(level.world);
    }
    EXPECT_LT(level.world.position(bullet).z, 10.0f);
    // One contact and one event: the bullet neither slips past unreported nor counts as hitting
    // the wall again while it stays there or bounces off.
    EXPECT_EQ(tally.collisions, 1);
}
