// Navigation on a 300-box level over 200 x 200 units: bake, cache restore, path queries against raw Detour,
// and crowd updates for 50 and 200 agents. "X/ours" and "X/raw" pairs are compared at the end of the run.
#include "bench/physics/ratio_reporter.h"
#include "platform/navigation/detour_access.h"
#include "platform/navigation/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <filesystem>
#include <random>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace nav;

namespace {

// Builds one fixed obstacle level and measures navigation work on it, from baking and cache
// restore to path queries and moving crowds. level() feeds mesh(), which bakes once and is shared
// by the path and crowd benchmarks; queries() picks its point pairs from that mesh. Fixed random
// seeds keep geometry, queries and agent routes the same between runs of one build, which the
// cache key also relies on. Path_ours and Path_raw walk the same query list so that their times
// can be compared.
Geometry level() {
    Geometry g;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> at(-95, 95), size(0.5f, 3), tall(0.5f, 2.5f);
    // The floor's top face lies at y = 0. With the 299 boxes below it makes up the 300.
    g.addBox({0, -0.5f, 0}, {100, 0.5f, 100});
    for (int i = 0; i < 299; ++i) {
        Vec3 half(size(rng), tall(rng), size(rng));
        // A centre height equal to the half height stands each box on the floor. Centres reach 95
        // and half widths stay below 3, so no box sticks out past the floor's edge at 100.
        g.addBox({at(rng), half.y, at(rng)}, half);
    }
    return g;
}

const NavMesh& mesh() {
    static NavMesh m;
    // Bakes on first use; a bake that leaves the mesh unloaded is tried again on the next call.
    if (!m.loaded()) m.bake(level(), BakeSettings{});
    return m;
}

// Start and end points on the mesh, far apart.
const std::vector<std::pair<Vec3, Vec3>>& queries() {
    static std::vector<std::pair<Vec3, Vec3>> q = [] {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> at(-90, 90);
        std::vector<std::pair<Vec3, Vec3>> v;
        // Runs until 256 pairs are accepted, however many are rejected. The count is a power of
        // two so that callers can wrap with & 255: query 256 is pair 0 again.
        while (v.size() < 256) {
            auto a = mesh().nearestPoint({at(rng), 0, at(rng)}, 2);
            auto b = mesh().nearestPoint({at(rng), 0, at(rng)}, 2);
            // Both ends must have a mesh point within the search range, and the length limit drops
            // pairs for which pathLength() reports a huge value.
            if (a && b && mesh().pathLength(*a, *b) < 1e6f) v.push_back({*a, *b});
        }
        return v;
    }();
    return q;
}

void Bake(benchmark::State& state) {
    Geometry g = level();
    for (auto _ : state) {
        NavMesh m;
        benchmark::DoNotOptimize(m.bake(g, BakeSettings{}));
    }
}
BENCHMARK(Bake)->Unit(benchmark::kMillisecond)->Iterations(3);

void CacheRestore(benchmark::State& state) {
    // The process id keeps runs going on at the same time from sharing, or deleting, each other's
    // directory.
    auto dir = std::filesystem::temp_directory_path() / ("sp-navbench-" + std::to_string(::getpid()));
    Geometry g = level();
    uint64_t key = g.hash(BakeSettings{});
    auto file = NavMesh::cacheFile(dir, key);
    // The key comes from a fresh level(), the data from mesh(). They belong together only because
    // both use the same seed and default BakeSettings.
    mesh().writeCache(file, key);
    for (auto _ : state) {
        NavMesh m;
        benchmark::DoNotOptimize(m.readCache(file, key));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(CacheRestore)->Unit(benchmark::kMicrosecond);

// Hashing the geometry is part of every load (it is the cache key).
void GeometryHash(benchmark::State& state) {
    Geometry g = level();
    for (auto _ : state)
        benchmark::DoNotOptimize(g.hash(BakeSettings{}));
}
BENCHMARK(GeometryHash)->Unit(benchmark::kMicrosecond);

void Path_ours(benchmark::State& state) {
    std::vector<Vec3> corners;
    // Reserved once outside the loop, with room for as many points as the raw variant allows.
    corners.reserve(256);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [a, b] = queries()[i++ & 255];
        benchmark::DoNotOptimize(mesh().findPath(a, b, corners));
    }
}
BENCHMARK(Path_ours)->Name("Path/ours");

void Path_raw(benchmark::State& state) {
    dtNavMeshQuery* q = dtAllocNavMeshQuery();
    q->init(NavMeshAccess::mesh(mesh()), 2048);
    dtQueryFilter filter;
    std::vector<dtPolyRef> polys(256);
    // Detour writes three floats per path point, so 256 points need 768 floats; the limit passed
    // to findStraightPath() must not exceed this.
    std::vector<float> straight(256 * 3);
    float ext[3] = {2, 4, 2};
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [a, b] = queries()[i++ & 255];
        dtPolyRef ra, rb;
        float pa[3], pb[3];
        // Passing &a.x relies on Vec3 storing x, y and z as consecutive floats.
        q->findNearestPoly(&a.x, ext, &filter, &ra, pa);
        q->findNearestPoly(&b.x, ext, &filter, &rb, pb);
        int n = 0, ns = 0;
        q->findPath(ra, rb, pa, pb, &filter, polys.data(), &n, 256);
        q->findStraightPath(pa, pb, polys.data(), n, straight.data(), nullptr, nullptr, &ns, 256);
        benchmark::DoNotOptimize(std::as_const(ns));
    }
    // Detour's query object is allocated by hand, so it has to be released by hand too.
    dtFreeNavMeshQuery(q);
}
BENCHMARK(Path_raw)->Name("Path/raw");

// Agents walking between random points in a 60 x 60 area; a new destination on arrival.
void CrowdUpdate(benchmark::State& state) {
    int n = int(state.range(0));
    bool avoidance = state.range(1) != 0;
    // Capacity for 256 agents covers the largest case below, 200.
    Crowd crowd(mesh(), 256);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> at(-30, 30);
    auto somewhere = [&] {
        // Retries until a random spot has mesh nearby, so callers always get a valid point.
        for (;;)
            if (auto p = mesh().nearestPoint({at(rng), 0, at(rng)}, 2)) return *p;
    };
    AgentParams p;
    p.avoidance = avoidance;
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) {
        ids.push_back(crowd.add(somewhere(), p));
        crowd.setDestination(ids.back(), somewhere());
    }
    for (int i = 0; i < 60; ++i)
        crowd.update(1.0f / 60); // paths found, everyone walking
    for (auto _ : state) {
        crowd.update(1.0f / 60);
        state.PauseTiming();
        // An exact zero is taken as arrival. The new destination is set untimed, but any work it
        // leaves for the next update() is measured.
        for (int id : ids)
            if (crowd.remainingDistance(id) == 0.0f) crowd.setDestination(id, somewhere());
        state.ResumeTiming();
    }
    state.counters["agents"] = double(n);
}
BENCHMARK(CrowdUpdate)
    ->Args({50, 1})
    ->Args({200, 1})
    ->Args({50, 0})
    ->Args({200, 0})
    ->Unit(benchmark::kMicrosecond);

// What an agent's remaining distance costs when game code reads it every frame.
void RemainingDistance(benchmark::State& state) {
    Crowd crowd(mesh(), 64);
    const auto& [a, b] = queries()[0];
    int id = crowd.add(a, AgentParams{});
    crowd.setDestination(id, b);
    // Ten steps are only a sixth of a second. The timed loop never updates the crowd, so each call
    // sees the same state.
    for (int i = 0; i < 10; ++i)
        crowd.update(1.0f / 60);
    for (auto _ : state)
        benchmark::DoNotOptimize(crowd.remainingDistance(id));
}
BENCHMARK(RemainingDistance);

} // namespace

// A main of its own, in place of BENCHMARK_MAIN(), lets the ratio reporter handle the results.
int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv);
}
