// nav::NavMesh and nav::Crowd on plain geometry: bake, queries, cache, agents.
#include "platform/navigation/nav_mesh.h"

#include "platform/navigation/detour_access.h"

#include <DetourNavMeshQuery.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace nav;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A 40 x 40 floor, a 12-wide wall across the middle, and a raised island nobody can reach.
Geometry room() {
    Geometry g;
    // addBox takes the centre and half extents, unlike BoxCollider::size, which is the full size.
    // This box is 40 x 40 with its top at y = 0.
    g.addBox({0, -0.5f, 0}, {20, 0.5f, 20});
    g.addBox({0, 1, 0}, {6, 1, 0.5f});
    g.addBox({15, 2.5f, 15}, {2, 0.5f, 2}); // top at 3: far above the climb height
    return g;
}

// The first caller bakes the mesh and later calls in the same process share it, so it is handed
// out as const. While it is not loaded, each call tries again and reports the error in the test
// that asked.
const NavMesh& roomMesh() {
    static NavMesh mesh;
    if (!mesh.loaded()) {
        std::string error;
        EXPECT_TRUE(mesh.bake(room(), BakeSettings{}, &error)) << error;
    }
    return mesh;
}

// Distance ignoring height: the mesh floats up to a voxel above the floor.
float flat(Vec3 a, Vec3 b) {
    return glm::length(Vec3(a.x - b.x, 0, a.z - b.z));
}

// Height is ignored. Callers pass a margin of 0.3, a little under the agent radius of 0.4, which
// leaves room for the voxel rounding of the mesh border.
bool insideWall(Vec3 p, float margin) {
    return std::abs(p.x) < 6 + margin && std::abs(p.z) < 0.5f + margin;
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("sp-nav-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        // The name of a parameterised test contains a slash, as in "/0", so the path can be two
        // levels deep and both have to be created.
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    // Counts regular files directly in the directory, so a temporary file left beside the cache
    // would show up in the number.
    int files() const {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(path))
            n += e.is_regular_file();
        return n;
    }
};

} // namespace

struct NearestCase {
    const char* what;
    Vec3 point;
    float radius;
    bool found;
    Vec3 expect; // when found, compared with a tolerance of one cell
};

class NearestPoint : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestPoint, FindsTheMeshWithinTheRadiusOnly) {
    const NearestCase& c = GetParam();
    auto p = roomMesh().nearestPoint(c.point, c.radius);
    ASSERT_EQ(p.has_value(), c.found) << c.what;
    // Cases that expect nothing end here, so their empty expect is never compared.
    if (!p) return;
    EXPECT_NEAR(p->x, c.expect.x, 0.25f) << c.what;
    EXPECT_NEAR(p->y, c.expect.y, 0.25f) << c.what;
    EXPECT_NEAR(p->z, c.expect.z, 0.25f) << c.what;
    // The radius limits the true distance, height included: from 1.2 above the floor a radius of
    // 1.5 finds it and 1.0 does not.
    EXPECT_LE(glm::length(*p - c.point), c.radius + 1e-4f) << c.what;
}

// At the edge the mesh also ends one agent radius early, at 20 - 0.4 = 19.6. From x = 21 that is
// 1.4 away and within the radius of 2; from 25 it is 5.4 away.
INSTANTIATE_TEST_SUITE_P(
    Room, NearestPoint,
    ::testing::Values(NearestCase{"on the floor", {3, 0, 5}, 0.5f, true, {3, 0, 5}},
                      NearestCase{"above the floor", {3, 1.2f, 5}, 1.5f, true, {3, 0, 5}},
                      NearestCase{"above the floor, radius too small", {3, 1.2f, 5}, 1.0f, false, {}},
                      // The mesh stops one agent radius (0.4) short of the wall.
                      NearestCase{"against the wall", {2, 0, -0.6f}, 1.0f, true, {2, 0, -0.9f}},
                      NearestCase{"beyond the floor's edge", {21, 0, 0}, 2.0f, true, {19.6f, 0, 0}},
                      NearestCase{"far beyond the edge", {25, 0, 0}, 2.0f, false, {}},
                      NearestCase{"zero radius", {3, 0, 5}, 0.0f, false, {}}));

TEST(Paths, GoAroundTheWall) {
    std::vector<Vec3> corners;
    ASSERT_EQ(roomMesh().findPath({0, 0, -5}, {0, 0, 5}, corners), PathStatus::Complete);
    // Two corners would be a straight line through the wall, so a path round it needs at least one
    // more.
    ASSERT_GE(corners.size(), 3u);
    EXPECT_NEAR(glm::length(corners.back() - Vec3(0, 0, 5)), 0.0f, 0.2f);
    // Checks points along each leg at steps of a twentieth, since corners clear of the wall do not
    // prove that the line between them is.
    for (std::size_t i = 1; i < corners.size(); ++i)
        for (float t = 0; t <= 1; t += 0.05f)
            EXPECT_FALSE(insideWall(glm::mix(corners[i - 1], corners[i], t), 0.3f)) << "leg " << i;
    float len = roomMesh().pathLength({0, 0, -5}, {0, 0, 5});
    // The lower bound bends at the wall's end, x = 6, and comes to about 15.1; the upper one bends
    // half a unit further out and comes to about 17.4. The straight line would be 10.
    EXPECT_GT(len, 2 * std::sqrt(6.0f * 6.0f + 5.0f * 5.0f) - 0.5f);
    EXPECT_LT(len, 2 * std::sqrt(6.5f * 6.5f + 5.0f * 5.0f) + 1.0f);
}

TEST(Paths, UnreachableTargetGivesAPartialPathAndNoLength) {
    std::vector<Vec3> corners;
    // The island's top at height 3 cannot be climbed, so the search gives a path that ends short
    // of it and says so.
    EXPECT_EQ(roomMesh().findPath({0, 0, -5}, {15, 3, 15}, corners), PathStatus::Partial);
    NavMesh empty;
    EXPECT_EQ(empty.findPath({0, 0, -5}, {0, 0, 5}, corners), PathStatus::Failed);
    // The vector was last used for the partial path, so a failed search has to clear it rather
    // than leave old corners behind.
    EXPECT_TRUE(corners.empty());
    EXPECT_TRUE(std::isinf(empty.pathLength({0, 0, -5}, {0, 0, 5})));
}

class RandomPoint : public ::testing::TestWithParam<Vec3> {};

// The random offset is passed in by the caller, which makes each case repeatable.
TEST_P(RandomPoint, LandsOnTheMeshInsideTheSphere) {
    Vec3 center(-10, 0.5f, -10);
    float radius = 3.0f;
    auto p = roomMesh().randomPointInSphere(center, radius, GetParam());
    ASSERT_TRUE(p.has_value());
    // The result may lie outside the sphere, up to twice the radius from the centre.
    EXPECT_LE(glm::length(*p - center), radius * 2 + 1e-3f);
    EXPECT_NEAR(p->y, 0.0f, 0.2f);
    // Such a small radius finds something only if the point already lies on the mesh.
    EXPECT_TRUE(roomMesh().nearestPoint(*p, 0.05f).has_value());
}

// The offsets lie in the unit ball: its centre, two points on its surface and two just inside,
// with squared lengths of 0.97 and 0.99. (0, -1, 0) points straight down, towards the underside of
// the floor.
INSTANTIATE_TEST_SUITE_P(Room, RandomPoint,
                         ::testing::Values(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, -1, 0),
                                           Vec3(0.6f, 0.6f, -0.5f), Vec3(-0.7f, 0.1f, 0.7f)));

// ---------------------------------------------------------------- cache

TEST(Cache, SecondLoadRestoresWithoutBaking) {
    TempDir dir;
    Geometry g = room();
    NavMesh first;
    ASSERT_EQ(first.loadOrBake(g, BakeSettings{}, dir.path), NavMesh::Source::Baked);
    EXPECT_EQ(dir.files(), 1); // the cache file and no temporary left behind
    NavMesh second;
    ASSERT_EQ(second.loadOrBake(g, BakeSettings{}, dir.path), NavMesh::Source::Restored);
    // Equal path lengths show that the restored mesh answers as the baked one does.
    EXPECT_FLOAT_EQ(first.pathLength({0, 0, -5}, {0, 0, 5}), second.pathLength({0, 0, -5}, {0, 0, 5}));
    // Other geometry or other settings are another key.
    BakeSettings wider;
    wider.agentRadius = 0.6f;
    NavMesh third;
    EXPECT_EQ(third.loadOrBake(g, wider, dir.path), NavMesh::Source::Baked);
    g.addBox({-10, 0.5f, 10}, {1, 0.5f, 1});
    // The same object is loaded again with changed geometry, so loadOrBake must not settle for the
    // mesh it already holds.
    EXPECT_EQ(third.loadOrBake(g, BakeSettings{}, dir.path), NavMesh::Source::Baked);
    // One file per key: the room, the room with the wider agent, and the room with the extra box.
    // The restore in between added none.
    EXPECT_EQ(dir.files(), 3);
}

struct Damage {
    const char* what;
    long offset; // where to write; negative = from the end
    int byte;    // -1 = truncate there instead
};

class BadCache : public ::testing::TestWithParam<Damage> {};

// Bakes a good file, damages it in one place, then checks that reading it fails, that loading
// bakes instead, and that the new bake has replaced the damaged file.
TEST_P(BadCache, FallsBackToBakingAndRepairsTheFile) {
    const Damage& d = GetParam();
    TempDir dir;
    Geometry g = room();
    // The cache file's name comes from the hash of geometry and settings, so the test needs the
    // same key to find the file that loadOrBake wrote.
    uint64_t key = g.hash(BakeSettings{});
    auto file = NavMesh::cacheFile(dir.path, key);
    {
        NavMesh m;
        ASSERT_EQ(m.loadOrBake(g, BakeSettings{}, dir.path), NavMesh::Source::Baked);
    }
    auto size = long(std::filesystem::file_size(file));
    // Negative offsets count back from the end: -40 is the byte 40 before it, and -1 with
    // truncation cuts off just the last byte.
    long at = d.offset < 0 ? size + d.offset : d.offset;
    if (d.byte < 0) {
        std::filesystem::resize_file(file, std::uintmax_t(at));
    } else {
        // Opening for both reading and writing keeps the existing content. With out alone the file
        // would be emptied, and each case would test an empty file.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(at);
        char c = char(d.byte);
        f.write(&c, 1);
    }
    NavMesh m;
    EXPECT_FALSE(m.readCache(file, key)) << d.what;
    EXPECT_EQ(m.loadOrBake(g, BakeSettings{}, dir.path), NavMesh::Source::Baked) << d.what;
    // An infinite length fails this comparison, so it also shows that a path was found.
    EXPECT_TRUE(m.pathLength({0, 0, -5}, {0, 0, 5}) < 100) << d.what;
    NavMesh again;
    // A fresh object can restore only if the bake above wrote a good file over the damaged one.
    EXPECT_EQ(again.loadOrBake(g, BakeSettings{}, dir.path), NavMesh::Source::Restored) << d.what;
}

// The offsets follow the file's layout: the header fields start at 0, 4, 8 and 16, and the tile at
// 32. Cutting at 20 therefore ends inside the header.
INSTANTIATE_TEST_SUITE_P(Cache, BadCache,
                         ::testing::Values(Damage{"magic", 0, 'X'}, Damage{"version", 4, 9},
                                           Damage{"hash", 8, 0x55}, Damage{"size field", 16, 0x7f},
                                           Damage{"a byte of the tile", -40, 0xa5},
                                           Damage{"the tile's own magic", 32, 0}, Damage{"empty file", 0, -1},
                                           Damage{"truncated header", 20, -1},
                                           Damage{"truncated tile", -1, -1}));

TEST(Cache, RestoreRejectsGarbage) {
    NavMesh m;
    std::vector<uint8_t> junk(16, 0xab);
    EXPECT_FALSE(m.restore(junk));
    // The second buffer is much longer, so a check for a minimum size is not enough to turn it
    // down.
    junk.assign(4096, 0);
    EXPECT_FALSE(m.restore(junk));
    EXPECT_FALSE(m.loaded());
}

// ---------------------------------------------------------------- agents

namespace {

// The crowd is declared first because the agent is added to it. The agent starts 5 in front of the
// wall, and the usual target (0, 0, 5) lies straight behind it.
struct Walk {
    Crowd crowd{roomMesh(), 16};
    int agent = crowd.add({0, 0, -5}, AgentParams{});
};

} // namespace

// A destination lands where Detour's nearest-poly query over the crowd's whole box puts it, wherever it is
// asked for: on the floor, above it within and beyond the step height, off the edge, by the wall, at the
// island out of reach, under the floor.
TEST(Agents, DestinationsSnapAsTheWholeQueryBoxWould) {
    Crowd crowd{roomMesh(), 16}; // its box: 4 x 3 x 4 either way of the point
    // The filter admits polygons with any flag set and excludes none, so only position decides the
    // reference answer.
    dtQueryFilter filter;
    filter.setIncludeFlags(0xffff);
    filter.setExcludeFlags(0);
    const float ext[3] = {4, 3, 4};
    int compared = 0;
    // The grid runs to 24.5, past the floor's edge at 20. At x = -24.5 the mesh is 4.9 away, more
    // than the box's 4, so points with no answer are compared too.
    for (float x = -24.5f; x <= 24.5f; x += 1.3f)
        for (float z = -24.5f; z <= 24.5f; z += 1.9f)
            for (float y : {-3.5f, -0.6f, 0.0f, 0.35f, 0.9f, 1.6f, 2.2f, 2.9f, 3.4f, 4.5f}) {
                const Vec3 p(x, y, z);
                dtPolyRef ref = 0;
                float pt[3];
                NavMeshAccess::query(roomMesh())->findNearestPoly(&p.x, ext, &filter, &ref, pt);
                const std::optional<Vec3> got = crowd.snap(p);
                ASSERT_EQ(got.has_value(), ref != 0) << p.x << " " << p.y << " " << p.z;
                // A zero reference means that nothing was found and pt holds no result to compare.
                if (!ref) continue;
                ++compared;
                // Exact equality is intended: snap must give the very point Detour gives, not one
                // close to it.
                EXPECT_EQ(*got, Vec3(pt[0], pt[1], pt[2])) << p.x << " " << p.y << " " << p.z;
            }
    // Guards against a pass in which hardly any point found the mesh.
    EXPECT_GT(compared, 1000);
}

TEST(Agents, WalkAroundTheWallToTheTarget) {
    Walk w;
    ASSERT_GE(w.agent, 0);
    EXPECT_TRUE(std::isinf(w.crowd.remainingDistance(w.agent))); // no path yet
    Vec3 target(0, 0.7f, 5); // above the floor: snapped for the path, read back as asked
    ASSERT_TRUE(w.crowd.setDestination(w.agent, target));
    EXPECT_EQ(w.crowd.destination(w.agent), target);
    float last = std::numeric_limits<float>::infinity();
    float firstLength = -1;
    int frames = 0;
    // Infinity is greater than 0, so the loop also runs while the path is still being planned.
    for (; frames < 30 * 60 && w.crowd.remainingDistance(w.agent) > 0; ++frames) {
        w.crowd.update(kDt);
        Vec3 p = w.crowd.position(w.agent);
        ASSERT_FALSE(insideWall(p, 0.3f)) << "frame " << frames;
        ASSERT_TRUE(roomMesh().nearestPoint(p, 0.05f).has_value()) << "left the mesh at frame " << frames;
        float left = w.crowd.remainingDistance(w.agent);
        if (std::isinf(left)) continue;
        // -1 marks the length as not yet known; the first finite distance is kept as the length of
        // the whole way.
        if (firstLength < 0) firstLength = left;
        EXPECT_LE(left, last + 0.02f) << "frame " << frames;
        last = left;
    }
    EXPECT_EQ(w.crowd.remainingDistance(w.agent), 0.0f);
    EXPECT_GT(firstLength, 14.0f); // the way round, not through
    EXPECT_LT(flat(w.crowd.position(w.agent), Vec3(0, 0, 5)), 0.1f);
    EXPECT_EQ(w.crowd.destination(w.agent), target);
    // It took about the path length at its speed, not much more.
    EXPECT_LT(frames * kDt, firstLength / AgentParams{}.speed + 2.5f);
}

TEST(Agents, StopHoldsThePathAndResumeFinishesIt) {
    Walk w;
    ASSERT_TRUE(w.crowd.setDestination(w.agent, {0, 0, 5}));
    for (int i = 0; i < 60; ++i)
        w.crowd.update(kDt);
    float before = w.crowd.remainingDistance(w.agent);
    ASSERT_TRUE(std::isfinite(before));
    w.crowd.setStopped(w.agent, true);
    // Speed 3.5 at 8 units/s^2 stops within 0.44 s; allow one frame.
    int toStop = int(std::ceil(AgentParams{}.speed / AgentParams{}.acceleration / kDt)) + 1;
    // 3.5 / 8 s is 26.25 frames, rounded up to 27, plus one: 28 updates.
    for (int i = 0; i < toStop; ++i)
        w.crowd.update(kDt);
    EXPECT_NEAR(glm::length(w.crowd.velocity(w.agent)), 0.0f, 1e-3f);
    Vec3 held = w.crowd.position(w.agent);
    for (int i = 0; i < 60; ++i)
        w.crowd.update(kDt);
    EXPECT_NEAR(glm::length(w.crowd.position(w.agent) - held), 0.0f, 1e-3f);
    float stoppedLeft = w.crowd.remainingDistance(w.agent);
    // A stopped agent keeps its path, so the distance is finite and above 0. Dropping the path
    // would make it infinite.
    EXPECT_TRUE(std::isfinite(stoppedLeft));
    EXPECT_GT(stoppedLeft, 0.0f);
    w.crowd.setStopped(w.agent, false);
    for (int i = 0; i < 30 * 60 && w.crowd.remainingDistance(w.agent) > 0; ++i)
        w.crowd.update(kDt);
    EXPECT_EQ(w.crowd.remainingDistance(w.agent), 0.0f);
    EXPECT_LT(flat(w.crowd.position(w.agent), Vec3(0, 0, 5)), 0.1f);
}

// The remaining distance must reach 0 at the stopping distance, not at the target. The way to
// (-10, 0, -5) runs clear of the wall, so the gap can be measured as a straight line.
TEST(Agents, StoppingDistanceArrivesShort) {
    Walk w;
    AgentParams p;
    p.stoppingDistance = 2.0f;
    w.crowd.setParams(w.agent, p);
    ASSERT_TRUE(w.crowd.setDestination(w.agent, {-10, 0, -5}));
    for (int i = 0; i < 20 * 60 && w.crowd.remainingDistance(w.agent) > 0; ++i)
        w.crowd.update(kDt);
    EXPECT_EQ(w.crowd.remainingDistance(w.agent), 0.0f);
    float gap = flat(w.crowd.position(w.agent), Vec3(-10, 0, -5));
    // Braking may carry the agent up to half a unit past the stopping distance of 2, but it may
    // hardly stop before it.
    EXPECT_GT(gap, 1.5f);
    EXPECT_LT(gap, 2.1f);
}

TEST(Agents, NoPathCases) {
    Walk w;
    EXPECT_FALSE(w.crowd.setDestination(w.agent, {40, 0, 40})); // nowhere near the mesh
    // A refused destination leaves the agent as it was, with no path and none pending.
    EXPECT_TRUE(std::isinf(w.crowd.remainingDistance(w.agent)));
    EXPECT_FALSE(w.crowd.pathPending(w.agent));
    ASSERT_TRUE(w.crowd.setDestination(w.agent, {0, 0, 5}));
    // No update has run since the destination was set, so this also covers dropping a request that
    // is not planned yet.
    w.crowd.resetPath(w.agent);
    EXPECT_TRUE(std::isinf(w.crowd.remainingDistance(w.agent)));
    EXPECT_EQ(w.crowd.add({0, 0, 40}, AgentParams{}), -1); // off the mesh
    w.crowd.remove(w.agent);
    EXPECT_EQ(w.crowd.count(), 0);
    // The index of a removed agent may still be asked about and gives infinity, as for an agent
    // without a path.
    EXPECT_TRUE(std::isinf(w.crowd.remainingDistance(w.agent)));
}

TEST(Agents, WarpKeepsTheDestination) {
    Walk w;
    ASSERT_TRUE(w.crowd.setDestination(w.agent, {0, 0, 5}));
    w.crowd.update(kDt);
    // The new spot is on the target's side of the wall, so the old route from (0, 0, -5) no longer
    // fits and the agent needs one from here.
    ASSERT_TRUE(w.crowd.warp(w.agent, {10, 0, 8}));
    EXPECT_LT(flat(w.crowd.position(w.agent), Vec3(10, 0, 8)), 0.05f);
    // setDestination is not called again; the agent can arrive only if the warp kept its target.
    for (int i = 0; i < 20 * 60 && w.crowd.remainingDistance(w.agent) > 0; ++i)
        w.crowd.update(kDt);
    EXPECT_LT(flat(w.crowd.position(w.agent), Vec3(0, 0, 5)), 0.1f);
}

TEST(Agents, PathIsPendingUntilTheCrowdHasPlannedIt) {
    Walk w;
    EXPECT_FALSE(w.crowd.pathPending(w.agent));
    EXPECT_FALSE(w.crowd.hasPath(w.agent));
    ASSERT_TRUE(w.crowd.setDestination(w.agent, {0, 0, 5}));
    EXPECT_TRUE(w.crowd.pathPending(w.agent));
    EXPECT_TRUE(std::isinf(w.crowd.remainingDistance(w.agent)));  // no path yet
    int frames = 0;
    // Planning happens in update, not in setDestination. The limit of 10 frames makes a path that
    // stays pending fail the check below instead of looping forever.
    while (w.crowd.pathPending(w.agent) && frames < 10) {
        w.crowd.update(kDt);
        ++frames;
    }
    EXPECT_FALSE(w.crowd.pathPending(w.agent));
    EXPECT_TRUE(w.crowd.hasPath(w.agent));
    EXPECT_TRUE(std::isfinite(w.crowd.remainingDistance(w.agent)));
}
