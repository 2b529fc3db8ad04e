// Shared fixture for the routine tests: a hand-driven clock on a fixed 1/60 s frame, a scheduler and an
// error sink that records what it is told.
#pragma once

#include "platform/engine/routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace routines_test {

constexpr double kFrame = 1.0 / 60.0;

struct Failure {
    const void* owner;
    std::string name;
    std::string what;
};

class RoutinesTest : public ::testing::Test {
protected:
    RoutinesTest() {
        sched.setErrorSink([this](const void* owner, std::string_view name, std::string_view what) {
            failures.push_back(Failure{owner, std::string(name), std::string(what)});
        });
    }

    // One frame: the clock advances (scaled by timeScale), then the scheduler ticks.
    void frame(double timeScale = 1.0) {
        ++clock.frame;
        clock.time += kFrame * timeScale;
        clock.realtime += kFrame;
        sched.tick();
    }
    void frames(int n, double timeScale = 1.0) {
        for (int i = 0; i < n; ++i)
            frame(timeScale);
    }

    // Everything a routine may touch is declared before the scheduler, so it outlives the frames.
    engine::RoutineClock clock;
    std::vector<Failure> failures;
    std::vector<std::string> log;
    int destroyed = 0; // Guards torn down
    int ownerA = 0;    // addresses used as owners
    int ownerB = 0;
    engine::RoutineScheduler sched{clock};
};

// Records its destruction, to see which frames were torn down.
class Guard {
public:
    explicit Guard(int* destroyed) : destroyed_(destroyed) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { ++*destroyed_; }

private:
    int* destroyed_;
};

// Appends tag to log, then once more with "+" after each of n frames.
inline engine::Routine tagEachFrame(std::vector<std::string>* log, std::string tag, int n) {
    log->push_back(tag);
    for (int i = 0; i < n; ++i) {
        co_await engine::nextFrame();
        log->push_back(tag + "+");
    }
}

} // namespace routines_test
