// Per-routine costs of the scheduler with 10 000 routines: resuming a one-frame wait, polling a wait that
// is not due, and start + stop.
#include "platform/engine/routine.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
