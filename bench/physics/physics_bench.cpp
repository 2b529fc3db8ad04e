// Physics against raw Bullet on the same 300-box level: closest ray casts, a step with 50 awake bodies,
// 500 projectiles stepping by rays; and the soldiers' arena at 10, 50 and 200 soldiers. "X/ours" and
// "X/raw" pairs are compared at the end of the run, repetition by repetition.
#include "bench/physics/arena.h"
#include "bench/physics/ratio_reporter.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/world.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

using namespace physics;

namespace {

// A box as its centre and half extents. Every world here is built from this form, so they all hold
// the same geometry. Shape and btBoxShape take half extents as they are; the engine's BoxCollider
// takes the full size, so those callers double it.
struct BoxSpec {
    Vec3 pos, half;
};

// 300 boxes over 200 x 200 units on a floor, the same every run.
const std::vector<BoxSpec>& level() {
    // Built once, on the first call, and shared by all the benchmarks of a run.
    static std::vector<BoxSpec> boxes = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> at(-95, 95), size(0.5f, 3), tall(0.5f, 2.5f);
        std::vector<BoxSpec> v;
        // The floor's centre lies at y = -0.5 with a half height of 0.5, which puts its top face
        // at y = 0.
        v.push_back({{0, -0.5f, 0}, {100, 0.5f, 100}});
        for (int i = 0; i < 299; ++i) {
            Vec3 half(size(rng), tall(rng), size(rng));
            // Using half.y as the centre height stands the box on the floor: a half height of 2
            // spans y from 0 to 4. Centres stay within 95 and half widths within 3, so a box
            // reaches at most 98 and never overhangs the floor's edge at 100.
            v.push_back({{at(rng), half.y, at(rng)}, half});
        }
        return v;
    }();
    return boxes;
}

struct Ray {
    Vec3 from, dir;
};

// Rays 100 units long from head height, in every direction.
const std::vector<Ray>& rays() {
    // The count, 1024, is a power of two because callers wrap their index with & 1023: query 1024
    // takes ray 0 again. Change the count and the masks must change with it.
    static std::vector<Ray> v = [] {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> at(-90, 90), d(-1, 1);
        std::vector<Ray> r;
        for (int i = 0; i < 1024; ++i) {
            // Scaling y down before normalising keeps the rays shallow, so they tend to cross the
            // level rather than run straight into the floor or the sky.
            Vec3 dir(d(rng), d(rng) * 0.2f, d(rng));
            r.push_back({{at(rng), 1.6f, at(rng)}, glm::normalize(dir)});
        }
        return r;
    }();
    return v;
}

// The world keeps pointers to the four objects declared above it, so they must be constructed
// before it and destroyed after it. Bullet does not own shapes or bodies either; the two vectors
// do, with bodies last so that they go before the shapes they use.
struct RawWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    RawWorld() {
        // Bullet then refreshes the bounding boxes of active bodies only, so a step does not go
        // over the 300 static boxes.
        world.setForceUpdateAllAabbs(false);
        world.setGravity(btVector3(0, -9.81f, 0));
        for (const BoxSpec& b : level())
            add(b.pos, b.half, 0);
    }
    // The bodies vector is destroyed before the world, being declared after it, so the bodies have
    // to leave the world here while both still exist.
    ~RawWorld() {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
    // A mass of 0 makes a static body, which keeps zero inertia; the movers pass 1. The returned
    // pointer stays valid as the vectors grow, since they hold owning pointers rather than the
    // bodies themselves.
    btRigidBody* add(Vec3 p, Vec3 half, float mass) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shapes.back()->calculateLocalInertia(mass, inertia);
        // With no motion state, the body starts from the transform set in the construction info.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.back().get(), inertia);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
};

void fillWorld(World& w) {
    for (const BoxSpec& b : level()) {
        Shape s;
        s.halfExtents = b.half;
        BodyDesc d;
        d.shapes = {&s, 1};
        d.position = b.pos;
        w.addBody(d);
    }
}

void Raycast_ours(benchmark::State& state) {
    World w;
    fillWorld(w);
    std::size_t i = 0, hits = 0;
    RayHit hit;
    for (auto _ : state) {
        const Ray& r = rays()[i++ & 1023];
        // Adds 1 for a hit and 0 for a miss; handing the sum to DoNotOptimize after the loop keeps
        // the queries from being dropped as unused work.
        hits += w.raycast(r.from, r.dir, 100, kAllLayers, hit);
    }
    benchmark::DoNotOptimize(std::as_const(hits));
}
BENCHMARK(Raycast_ours)->Name("Raycast/ours");

// Through the engine-facing query: flush check, collider and rigid body lookup included.
void RaycastEngine_ours(benchmark::State& state) {
    engine::Engine e;
    engine::Scene& scene = e.createScene("bench");
    for (const BoxSpec& b : level()) {
        auto& o = scene.createObject("Box");
        o.setStatic(true);
        o.transform().setPosition(b.pos);
        o.addComponent<BoxCollider>().size = b.half * 2.0f;
    }
    // Done before the loop so that this flush is not part of the timed queries.
    PhysicsSystem::of(e).flush();
    std::size_t i = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const Ray& r = rays()[i++ & 1023];
        hits += raycast(e, r.from, r.dir, 100, kAllLayers, hit);
    }
    benchmark::DoNotOptimize(std::as_const(hits));
}
BENCHMARK(RaycastEngine_ours)->Name("RaycastEngine/ours");

void Raycast_raw(benchmark::State& state) {
    RawWorld w;
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Ray& r = rays()[i++ & 1023];
        btVector3 from(r.from.x, r.from.y, r.from.z);
        // Bullet wants an end point instead of a direction and a length. The directions are unit
        // vectors, so times 100 gives the same reach as the other side's query.
        btVector3 to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * 100;
        // The callback remembers the closest hit so far and ignores farther ones, so each ray
        // needs a fresh one.
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        w.world.rayTest(from, to, cb);
        hits += cb.hasHit();
    }
    benchmark::DoNotOptimize(std::as_const(hits));
}
BENCHMARK(Raycast_raw)->Name("Raycast/raw");
// The same function under a second name: the reporter finds a twin by replacing "/ours" with
// "/raw", so RaycastEngine/ours needs its own raw entry.
BENCHMARK(Raycast_raw)->Name("RaycastEngine/raw");

// 50 boxes drifting without gravity inside the level, so they stay awake and keep meeting things.
std::vector<std::pair<Vec3, Vec3>> movers() {
    // Seeded anew on each call, so the three benchmarks that use it start from the same boxes and
    // velocities.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(-40, 40), v(-3, 3);
    std::vector<std::pair<Vec3, Vec3>> m;
    // Start heights cycle through five layers from 1.5 to 5.5: box 7 gets 1.5 + 2 = 3.5.
    for (int i = 0; i < 50; ++i)
        m.push_back({{at(rng), 1.5f + float(i % 5), at(rng)}, {v(rng), 0, v(rng)}});
    return m;
}

void Step50_ours(benchmark::State& state) {
    World w;
    fillWorld(w);
    w.setGravity({0, 0, 0});
    std::vector<BodyId> ids;
    for (auto& [p, v] : movers()) {
        Shape s;
        s.halfExtents = Vec3(0.4f);
        BodyDesc d;
        d.kind = BodyKind::Dynamic;
        d.shapes = {&s, 1};
        d.position = p;
        // Matches the zero angular damping set on the raw side.
        d.angularDamping = 0;
        ids.push_back(w.addBody(d));
        w.setVelocity(ids.back(), v);
    }
    // The world is not reset between iterations: each one continues from where the last step left
    // the boxes.
    for (auto _ : state)
        w.step(1.0f / 60);
    benchmark::DoNotOptimize(std::as_const(ids));
}
BENCHMARK(Step50_ours)->Name("Step50/ours");

void Step50_raw(benchmark::State& state) {
    RawWorld w;
    w.world.setGravity(btVector3(0, 0, 0));
    for (auto& [p, v] : movers()) {
        btRigidBody* b = w.add(p, Vec3(0.4f), 1);
        b->setLinearVelocity(btVector3(v.x, v.y, v.z));
        b->setDamping(0, 0);
    }
    // With 0 as the maximum of substeps, Bullet takes exactly one step of the given length and
    // carries no leftover time into the next call.
    for (auto _ : state)
        w.world.stepSimulation(1.0f / 60, 0, 1.0f / 60);
}
BENCHMARK(Step50_raw)->Name("Step50/raw");

// The whole physics frame of an engine: sync, one step, event diffing, transform write-back.
void EngineFrame50_ours(benchmark::State& state) {
    engine::Engine e;
    engine::Scene& scene = e.createScene("bench");
    for (const BoxSpec& b : level()) {
        auto& o = scene.createObject("Box");
        o.setStatic(true);
        o.transform().setPosition(b.pos);
        o.addComponent<BoxCollider>().size = b.half * 2.0f;
    }
    PhysicsSystem::of(e).world().setGravity({0, 0, 0});
    std::vector<Rigidbody*> bodies;
    for (auto& [p, v] : movers()) {
        auto& o = scene.createObject("Mover");
        o.transform().setPosition(p);
        // Full size, the same box as the half extent of 0.4 in the Step50 pair.
        o.addComponent<BoxCollider>().size = Vec3(0.8f);
        auto& rb = o.addComponent<Rigidbody>();
        rb.angularDrag = 0;
        rb.setVelocity(v);
        bodies.push_back(&rb);
    }
    for (auto _ : state)
        e.frame(1.0 / 60);
    benchmark::DoNotOptimize(std::as_const(bodies));
}
BENCHMARK(EngineFrame50_ours)->Name("EngineFrame50/ours");
// The twin is the bare Bullet step, so this ratio also shows what the engine's frame adds around
// the simulation.
BENCHMARK(Step50_raw)->Name("EngineFrame50/raw");

// 500 bullets in flight, each stepping by one ray per 1/60 s at 120 units per second; a bullet that hits
// something or flies out of the level starts again from a muzzle. Per iteration: one frame of all 500.
struct Bullets {
    std::vector<Vec3> pos, vel;
    // Respawns draw from this one sequence in order, so two runs get the same bullets for as long
    // as their hits and exits come in the same order.
    std::mt19937 rng{3};
    Bullets() {
        for (int i = 0; i < 500; ++i) {
            pos.emplace_back();
            vel.emplace_back();
            respawn(std::size_t(i));
        }
    }
    void respawn(std::size_t i) {
        std::uniform_real_distribution<float> at(-80, 80), d(-1, 1);
        pos[i] = {at(rng), 1.4f, at(rng)};
        vel[i] = glm::normalize(Vec3(d(rng), d(rng) * 0.05f, d(rng))) * 120.0f;
    }
    // Height is not tested. A bullet at exactly 100 still counts as inside.
    bool outside(Vec3 p) const { return std::abs(p.x) > 100 || std::abs(p.z) > 100; }
};
constexpr float kFrame = 1.0f / 60;

void Projectiles500_ours(benchmark::State& state) {
    World w;
    fillWorld(w);
    Bullets b;
    RayHit hit;
    std::size_t hits = 0;
    // stepProjectile moves the position itself, so outside() looks at the new place. A hit and an
    // exit both count once and respawn the bullet once.
    for (auto _ : state)
        for (std::size_t i = 0; i < b.pos.size(); ++i)
            if (w.stepProjectile(b.pos[i], b.vel[i], kFrame, kAllLayers, hit) || b.outside(b.pos[i])) {
                hits++;
                b.respawn(i);
            }
    benchmark::DoNotOptimize(std::as_const(hits));
}
BENCHMARK(Projectiles500_ours)->Name("Projectiles500/ours");

void Projectiles500_raw(benchmark::State& state) {
    RawWorld w;
    Bullets b;
    std::size_t hits = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < b.pos.size(); ++i) {
            // One frame's travel is 120 / 60 = 2 units, and the ray covers just that stretch.
            Vec3 p = b.pos[i], to = p + b.vel[i] * kFrame;
            btVector3 from(p.x, p.y, p.z), end(to.x, to.y, to.z);
            btCollisionWorld::ClosestRayResultCallback cb(from, end);
            w.world.rayTest(from, end, cb);
            // A bullet that hits stops at the contact point, otherwise it takes the full step;
            // this must be stored before the bounds test below.
            b.pos[i] = cb.hasHit() ? Vec3(cb.m_hitPointWorld.x(), cb.m_hitPointWorld.y(), cb.m_hitPointWorld.z())
                                   : to;
            if (cb.hasHit() || b.outside(b.pos[i])) {
                hits++;
                b.respawn(i);
            }
        }
    benchmark::DoNotOptimize(std::as_const(hits));
}
BENCHMARK(Projectiles500_raw)->Name("Projectiles500/raw");

// The soldiers' arena (bench/physics/arena.h). Per iteration: one frame (moves, rays, bullets, one step
// with its trigger events); the frame cost must grow linearly with the soldiers.
void Arena(benchmark::State& state) {
    const int n = int(state.range(0));
    // The arena keeps a reference to the layout, so the layout is declared first and outlives it.
    const bench::ArenaLayout layout(n);
    bench::Arena arena(layout);
    for (auto _ : state)
        arena.frame();
    benchmark::DoNotOptimize(arena.events());
    state.counters["soldiers"] = double(n);
}
// The count becomes the end of the name, as in Arena/50, which the reporter parses to print
// growth. Linear cost would show about x5 from 10 to 50 and x4 from 50 to 200.
BENCHMARK(Arena)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv);
}
