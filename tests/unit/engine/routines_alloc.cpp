// Steady-state frames allocate nothing: counted with the test allocation counter.
#include "tests/unit/engine/routines_fixture.h"

#include "tests/support/alloc_counter.h"

using engine::Routine;
using engine::RoutineClock;
using namespace routines_test;

using testsupport::AllocationCounter;

namespace {

// The count goes through a pointer, so the caller's variable must outlive the routine.
Routine everyFrame(int* resumes) {
    for (;;) {
        co_await engine::nextFrame();
        ++*resumes;
    }
}

// Waits on both the scaled and the real-time clock, so both kinds of timer run while allocations
// are counted.
Routine everyTenth(int* resumes) {
    for (;;) {
        co_await engine::waitForSeconds(0.1);
        co_await engine::waitForSecondsRealtime(0.05);
        ++*resumes;
    }
}

// The lambda refers to the clock parameter, which lives in the coroutine frame and so stays valid
// across the wait.
Routine untilOdd(const RoutineClock* clock, int* resumes) {
    for (;;) {
        co_await engine::waitUntil([&] { return clock->frame % 2 == 1; });
        ++*resumes;
    }
}

} // namespace

TEST_F(RoutinesTest, SteadyStateTicksAllocateNothing) {
    int resumes = 0;
    for (int i = 0; i < 100; ++i) {
        // The long name may allocate here, at the start, but must not be copied again on each
        // tick.
        sched.start(everyFrame(&resumes), &ownerA, "a routine name too long for small strings");
        sched.start(everyTenth(&resumes), &ownerA);
        sched.start(untilOdd(&clock, &resumes), &ownerB);
    }
    // Lets tables reach their working size before counting begins.
    frames(10);
    resumes = 0;
    {
        AllocationCounter counter;
        frames(100);
        EXPECT_EQ(counter.count(), 0);
    }
    // The 100 everyFrame routines alone give 10000 resumes in 100 frames, so the strict comparison
    // needs the timed or conditional ones to run too.
    EXPECT_GT(resumes, 100 * 100); // the counter saw real work
}

#ifndef SP_SANITIZE // frames come from the heap under the sanitizers, so use-after-free shows
namespace {

Routine oneFrame() {
    co_await engine::nextFrame();
}

// Each round creates and ends a child frame, which would cost an allocation per frame without
// reuse.
Routine childEachFrame(int* resumes) {
    for (;;) {
        co_await oneFrame();
        ++*resumes;
    }
}

} // namespace

TEST_F(RoutinesTest, PooledFramesMakeChildrenAndRestartsAllocationFree) {
    int resumes = 0;
    for (int i = 0; i < 50; ++i)
        sched.start(childEachFrame(&resumes), &ownerA);
    frames(10);
    for (int round = 0; round < 3; ++round) { // warm the pool and the entry table
        for (int i = 0; i < 100; ++i)
            sched.stop(sched.start(everyFrame(&resumes), &ownerB));
    }
    AllocationCounter counter;
    frames(50);
    // Starting and stopping must also be free once the pool is warm.
    for (int i = 0; i < 100; ++i)
        sched.stop(sched.start(everyFrame(&resumes), &ownerB));
    EXPECT_EQ(counter.count(), 0);
    EXPECT_GE(resumes, 50 * 50);
}
#endif
