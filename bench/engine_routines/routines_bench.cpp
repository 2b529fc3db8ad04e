// Per-routine costs of the scheduler with 10 000 routines: resuming a one-frame wait, polling a wait that
// is not due, and start + stop; and what stopping an owner without routines costs while 10 000 routines of
// other owners live (a level unloading), on the scheduler and through the engine.
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRoutines = 10000;

engine::Routine everyFrame(long* resumes) {
    for (;;) {
        co_await engine::nextFrame();
        ++*resumes;
    }
}

engine::Routine longWait() {
    co_await engine::waitForSeconds(1e9);
}

engine::Routine untilSet(const bool* flag) {
    co_await engine::waitUntil([&] { return *flag; });
}

void BM_ResumeOneFrameWait(benchmark::State& state) {
    engine::RoutineClock clock;
    engine::RoutineScheduler s(clock);
    long resumes = 0;
    int owner = 0;
    for (int i = 0; i < kRoutines; ++i)
        s.start(everyFrame(&resumes), &owner);
    for (auto _ : state) {
        ++clock.frame;
        s.tick();
    }
    benchmark::DoNotOptimize(resumes);
    state.SetItemsProcessed(state.iterations() * kRoutines);
}
BENCHMARK(BM_ResumeOneFrameWait);

void BM_PollTimedWaitNotDue(benchmark::State& state) {
    engine::RoutineClock clock;
    engine::RoutineScheduler s(clock);
    int owner = 0;
    for (int i = 0; i < kRoutines; ++i)
        s.start(longWait(), &owner);
    for (auto _ : state) {
        ++clock.frame;
        clock.time += 1.0 / 60;
        s.tick();
    }
    state.SetItemsProcessed(state.iterations() * kRoutines);
}
BENCHMARK(BM_PollTimedWaitNotDue);

void BM_PollConditionNotMet(benchmark::State& state) {
    engine::RoutineClock clock;
    engine::RoutineScheduler s(clock);
    bool flag = false;
    int owner = 0;
    for (int i = 0; i < kRoutines; ++i)
        s.start(untilSet(&flag), &owner);
    for (auto _ : state) {
        ++clock.frame;
        s.tick();
    }
    benchmark::DoNotOptimize(flag);
    state.SetItemsProcessed(state.iterations() * kRoutines);
}
BENCHMARK(BM_PollConditionNotMet);

void BM_StartStop(benchmark::State& state) {
    engine::RoutineClock clock;
    engine::RoutineScheduler s(clock);
    long resumes = 0;
    int owner = 0;
    std::vector<engine::RoutineHandle> handles(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (auto& h : handles)
            h = s.start(everyFrame(&resumes), &owner);
        for (auto h : handles)
            s.stop(h);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// 100 as well, to tell the cost of the calls from cache misses over 10 000 frames.
BENCHMARK(BM_StartStop)->Arg(100)->Arg(kRoutines);

// stopOwner on N owners that have no routine, M routines of other owners live; per stopOwner.
void BM_StopOwnerWithoutRoutines(benchmark::State& state) {
    engine::RoutineClock clock;
    engine::RoutineScheduler s(clock);
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto m = static_cast<std::size_t>(state.range(1));
    std::vector<int> busy(m), idle(n);
    for (std::size_t i = 0; i < m; ++i)
        s.start(longWait(), &busy[i]);
    for (auto _ : state) {
        for (int& o : idle)
            s.stopOwner(&o);
    }
    if (s.size() != m) state.SkipWithError("a live routine was stopped");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StopOwnerWithoutRoutines)->Args({kRoutines, kRoutines});

class Idle : public engine::Component {};

class Busy : public engine::Component {
public:
    void onEnable() override { startRoutine(longWait()); }
};

// Deactivating N objects whose component has no routine while M objects each run one; per deactivation
// (reactivating them again is not timed).
void BM_DeactivateObjectsWithoutRoutines(benchmark::State& state) {
    engine::Engine e;
    e.log().setEcho(false);
    engine::Scene& scene = e.createScene("Bench");
    std::vector<engine::SceneObject*> idle;
    for (int i = 0; i < state.range(1); ++i)
        scene.createObject("busy").addComponent<Busy>();
    for (int i = 0; i < state.range(0); ++i) {
        idle.push_back(&scene.createObject("idle"));
        idle.back()->addComponent<Idle>();
    }
    for (auto _ : state) {
        for (engine::SceneObject* o : idle)
            o->setActive(false);
        state.PauseTiming();
        for (engine::SceneObject* o : idle)
            o->setActive(true);
        state.ResumeTiming();
    }
    if (e.routines().size() != static_cast<std::size_t>(state.range(1)))
        state.SkipWithError("the busy objects' routines are not all live");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeactivateObjectsWithoutRoutines)->Args({kRoutines, kRoutines});

} // namespace

BENCHMARK_MAIN();
