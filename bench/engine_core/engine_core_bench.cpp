// Engine core costs: per-component update overhead against a plain loop over structs doing the same
// work, and heap allocations in an idle frame (global operator new is counted in this binary).
//
// The summary printed at the end gives the engine/virtual-call and engine/plain ratios and allocations per
// idle frame.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/routine.h"

// ---- allocation counting ----
namespace {
std::atomic<long long> gAllocations{0};
}

void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr double kStep = 1.0 / 60;

// The same work both ways: integrate and wrap.
struct Mover {
    float position = 0;
    float velocity = 1;
    void step(float dt) {
        position += velocity * dt;
        if (position > 100.0f) position -= 200.0f;
    }
};

class MoverComponent : public engine::Component {
public:
    void update() override { mover.step(engine().time().dt()); }
    Mover mover;
};

// A second and third type, to show the cost of several types in one scene.
class MoverB : public MoverComponent {};
class MoverC : public MoverComponent {};

void quiet(engine::Engine& e) {
    e.log().setEcho(false);
}

void BM_PlainLoop(benchmark::State& state) {
    std::vector<Mover> movers(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < movers.size(); ++i)
        movers[i].velocity = 1.0f + static_cast<float>(i % 7);
    float dt = static_cast<float>(kStep);
    for (auto _ : state) {
        for (auto& m : movers)
            m.step(dt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainLoop)->Arg(10000);

// The same work behind a virtual call per object of the same size as the component, allocated one
// by one, three types mixed so the call cannot be devirtualised: the floor for calling behaviours
// through a base class.
struct VirtualMover {
    virtual ~VirtualMover() = default;
    virtual void step(float dt) = 0;
    Mover mover;
};
template <int K> struct VirtualMoverOf final : VirtualMover {
    void step(float dt) override { mover.step(dt * static_cast<float>(K)); }
    char pad[sizeof(MoverComponent) - sizeof(VirtualMover)];
};

void BM_VirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<VirtualMover>> movers;
    for (int i = 0; i < state.range(0); ++i) {
        switch (i % 3) {
        case 0:
            movers.push_back(std::make_unique<VirtualMoverOf<1>>());
            break;
        case 1:
            movers.push_back(std::make_unique<VirtualMoverOf<2>>());
            break;
        default:
            movers.push_back(std::make_unique<VirtualMoverOf<3>>());
            break;
        }
        movers.back()->mover.velocity = 1.0f + static_cast<float>(i % 7);
    }
    float dt = static_cast<float>(kStep);
    for (auto _ : state) {
        for (auto& m : movers)
            m->step(dt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VirtualLoop)->Arg(10000);

// One engine frame with N updating components; everything else in the frame is empty.
void BM_EngineUpdate(benchmark::State& state) {
    engine::Engine e;
    quiet(e);
    engine::Scene& s = e.createScene("Bench");
    int types = static_cast<int>(state.range(1));
    for (int i = 0; i < state.range(0); ++i) {
        engine::SceneObject& o = s.createObject("o");
        MoverComponent* m;
        switch (i % types) {
        case 0:
            m = &o.addComponent<MoverComponent>();
            break;
        case 1:
            m = &o.addComponent<MoverB>();
            break;
        default:
            m = &o.addComponent<MoverC>();
            break;
        }
        m->mover.velocity = 1.0f + static_cast<float>(i % 7);
    }
    e.frame(kStep); // starts
    for (auto _ : state)
        e.frame(kStep);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EngineUpdate)->Args({10000, 1})->Args({10000, 3});

// The same with every object created first and the components added afterwards, so components sit
// next to each other in memory: the difference to the above is memory layout, not the walk.
void BM_EngineUpdatePacked(benchmark::State& state) {
    engine::Engine e;
    quiet(e);
    engine::Scene& s = e.createScene("Bench");
    std::vector<engine::SceneObject*> objects;
    for (int i = 0; i < state.range(0); ++i) objects.push_back(&s.createObject("o"));
    for (std::size_t i = 0; i < objects.size(); ++i)
        objects[i]->addComponent<MoverComponent>().mover.velocity = 1.0f + static_cast<float>(i % 7);
    e.frame(kStep);
    for (auto _ : state) e.frame(kStep);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EngineUpdatePacked)->Arg(10000);

// A routine that wakes every frame, and one that sleeps far in the future.
class Idler : public engine::Component {
public:
    void update() override { ++ticks; }
    void lateUpdate() override { ++ticks; }
    engine::Routine everyFrame() {
        for (;;) {
            co_await engine::nextFrame();
            ++ticks;
        }
    }
    engine::Routine sleeper() { co_await engine::waitForSeconds(1e9); }
    long ticks = 0;
};

long long gIdleAllocsPerFrame = -1;

// Steady state of a populated scene: updates, late updates, routines resuming and waiting, lookups by
// tag. Must not touch the heap.
void BM_IdleFrame(benchmark::State& state) {
    engine::Engine e;
    quiet(e);
    engine::Scene& s = e.createScene("Bench");
    for (int i = 0; i < 1000; ++i) {
        engine::SceneObject& o = s.createObject("o" + std::to_string(i));
        if (i % 10 == 0) o.setTag("Enemy");
        Idler& c = o.addComponent<Idler>();
        if (i % 4 == 0) (void)c.startRoutine(c.everyFrame());
        if (i % 4 == 1) (void)c.startRoutine(c.sleeper());
        if (i % 50 == 0) o.addComponent<MoverComponent>();
    }
    for (int i = 0; i < 10; ++i)
        e.frame(kStep); // warm up: starts, list growth
    long long before = gAllocations.load();
    long long frames = 0;
    for (auto _ : state) {
        e.frame(kStep);
        benchmark::DoNotOptimize(e.findWithTag("Enemy"));
        ++frames;
    }
    long long allocs = gAllocations.load() - before;
    gIdleAllocsPerFrame = frames ? allocs / frames + (allocs % frames != 0) : 0;
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
    if (allocs != 0) state.SkipWithError("the idle frame allocated");
}
BENCHMARK(BM_IdleFrame);

// Keeps each run's time per item, so the summary can give ratios.
class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            // Single runs, or the median when repeated.
            bool wanted = r.run_type == Run::RT_Iteration ? r.repetitions <= 1 : r.aggregate_name == "median";
            auto it = r.counters.find("items_per_second");
            if (wanted && it != r.counters.end() && it->second.value > 0)
                nsPerItem[r.run_name.function_name + "/" + r.run_name.args] = 1e9 / it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nsPerItem;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto plain = reporter.nsPerItem.find("BM_PlainLoop/10000");
    auto virt = reporter.nsPerItem.find("BM_VirtualLoop/10000");
    std::printf("\nsummary (target: the engine's update at most 2x the virtual-call loop)\n");
    for (const auto& [name, ns] : reporter.nsPerItem) {
        std::printf("  %-32s %7.2f ns per component", name.c_str(), ns);
        if (virt != reporter.nsPerItem.end() && name != virt->first && name != "BM_PlainLoop/10000")
            std::printf("   (%.2fx the virtual-call loop)", ns / virt->second);
        if (plain != reporter.nsPerItem.end() && name != plain->first)
            std::printf("   (%.1fx the plain loop)", ns / plain->second);
        std::printf("\n");
    }
    if (gIdleAllocsPerFrame >= 0)
        std::printf("  idle frame: %lld heap allocations per frame\n", gIdleAllocsPerFrame);
    benchmark::Shutdown();
    return 0;
}
