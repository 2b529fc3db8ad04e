// When each kind of wait ends, on the fixed 1/60 s frame.
#include "tests/unit/engine/routines_fixture.h"

#include <cmath>
#include <limits>
#include <stdexcept>

using engine::Routine;
using engine::RoutineClock;
using namespace routines_test;

namespace {

// Records the frame on which a timed wait ends.
Routine waitThenRecord(const RoutineClock* clock, double seconds, bool realtime, uint64_t* endedOn) {
    if (realtime) {
        co_await engine::waitForSecondsRealtime(seconds);
    } else {
        co_await engine::waitForSeconds(seconds);
    }
    *endedOn = clock->frame;
}

// Each wait starts on the frame the one before it ended, so a frame lost to rounding in a single
// wait would add up over the count.
Routine tenthsThenRecord(const RoutineClock* clock, int count, uint64_t* endedOn) {
    for (int i = 0; i < count; ++i)
        co_await engine::waitForSeconds(0.1);
    *endedOn = clock->frame;
}

// The predicate counts itself before it reads the flag, so the poll that ends the wait is included
// in polls. It captures the parameters by reference, which works because they live in the
// coroutine frame for as long as the wait does.
Routine untilFlag(const RoutineClock* clock, const bool* flag, int* polls, uint64_t* endedOn) {
    co_await engine::waitUntil([&] {
        ++*polls;
        return *flag;
    });
    *endedOn = clock->frame;
}

Routine whileFlag(const RoutineClock* clock, const bool* flag, int* polls, uint64_t* endedOn) {
    co_await engine::waitWhile([&] {
        ++*polls;
        return *flag;
    });
    *endedOn = clock->frame;
}

class Request : public engine::Waitable {
public:
    bool isDone() const override { return done; }
    bool done = false;
};

Routine waitRequest(const RoutineClock* clock, const Request* request, uint64_t* endedOn) {
    co_await engine::waitFor(*request);
    *endedOn = clock->frame;
}

Routine catchPredicateError(std::vector<std::string>* log) {
    try {
        co_await engine::waitUntil([]() -> bool { throw std::runtime_error("sensor gone"); });
    } catch (const std::exception& e) {
        log->push_back(std::string("caught ") + e.what());
    }
    // C++ forbids co_await inside a catch handler, so this wait stands after it. It also shows
    // that the routine can suspend again after a failed wait.
    co_await engine::nextFrame();
    log->push_back("went on");
}

} // namespace

TEST_F(RoutinesTest, StartRunsAtOnceUpToTheFirstWaitAndTickResumesOnTheNextFrame) {
    auto h = sched.start(tagEachFrame(&log, "a", 2), &ownerA, "a");
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(sched.isRunning(h));
    sched.tick(); // same frame: nothing is due
    EXPECT_EQ(log.size(), 1u);
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a+"}));
    frame();
    // The second resume leaves the loop and runs off the end of the routine, so it is gone in the
    // same tick, with no extra frame.
    EXPECT_FALSE(sched.isRunning(h));
    EXPECT_EQ(sched.size(), 0u);
}

TEST_F(RoutinesTest, RoutineWithoutWaitsEndsInsideStart) {
    auto h = sched.start(tagEachFrame(&log, "x", 0), &ownerA);
    EXPECT_TRUE(h);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FALSE(sched.isRunning(h));
    EXPECT_EQ(sched.size(), 0u);
}

TEST_F(RoutinesTest, TimedWaitEndsOnTheFirstFrameReachingItsLengthAndLastsAtLeastOneFrame) {
    struct Case {
        double seconds;
        bool realtime;
        uint64_t frame;
    };
    // The expected frame is the length divided by 1/60 s, rounded up, and at least 1: 0.5 s gives
    // 30, and 1.5 frames gives 2 because frame 1 falls short. Sums of 1/60 are inexact in binary,
    // so the 60 and 600 cases also check that rounding error costs no extra frame.
    const Case cases[] = {
        {1.0, false, 60}, {1.0, true, 60},  {0.5, false, 30},  {0.1, false, 6},          {kFrame, false, 1},
        {0.0, false, 1},  {-2.0, false, 1}, {0.0001, true, 1}, {1.5 * kFrame, false, 2}, {10.0, false, 600},
    };
    for (const Case& c : cases) {
        RoutineClock clk;
        // Zero cannot mark an unfinished wait here, since the start frame is itself number 0 and a
        // wait ending too early would record it.
        constexpr uint64_t kNotYet = ~uint64_t(0);
        uint64_t endedOn = kNotYet;
        engine::RoutineScheduler s(clk);
        s.start(waitThenRecord(&clk, c.seconds, c.realtime, &endedOn), &ownerA);
        s.tick(); // a second tick on the start frame must not end even a zero wait
        for (int i = 0; i < 1000 && endedOn == kNotYet; ++i) {
            ++clk.frame;
            clk.time += kFrame;
            clk.realtime += kFrame;
            s.tick();
        }
        EXPECT_EQ(endedOn, c.frame) << c.seconds << (c.realtime ? " s realtime" : " s");
    }
}

TEST_F(RoutinesTest, NanOrNegativeWaitLastsOneFrameAndInfinityNeverEnds) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr uint64_t kNever = ~uint64_t(0);
    struct Case {
        double seconds;
        bool realtime;
        double timeScale;
        uint64_t frame; // kNever: still waiting after 1000 frames
    };
    // NaN compares false with everything, so a plain test of the clock against an end time would
    // never pass; these cases pin it to one frame, even at time scale 0. 1e300 is finite but far
    // beyond the roughly 16.7 s that 1000 frames cover.
    const Case cases[] = {
        {kNan, false, 1.0, 1},   {kNan, true, 1.0, 1},     {-kNan, false, 1.0, 1}, {kNan, false, 0.0, 1},
        {kNan, true, 0.0, 1},    {-kInf, false, 1.0, 1},   {-kInf, true, 1.0, 1},  {-1e-9, false, 1.0, 1},
        {kInf, false, 1.0, kNever}, {kInf, true, 1.0, kNever}, {1e300, false, 1.0, kNever},
    };
    for (const Case& c : cases) {
        RoutineClock clk;
        uint64_t endedOn = kNever;
        engine::RoutineScheduler s(clk);
        s.start(waitThenRecord(&clk, c.seconds, c.realtime, &endedOn), &ownerA);
        s.tick(); // not on the start frame
        for (int i = 0; i < 1000 && endedOn == kNever; ++i) {
            ++clk.frame;
            clk.time += kFrame * c.timeScale;
            clk.realtime += kFrame;
            s.tick();
        }
        EXPECT_EQ(endedOn, c.frame) << c.seconds << (c.realtime ? " s realtime" : " s") << " at time scale "
                                    << c.timeScale;
        EXPECT_EQ(s.size(), c.frame == kNever ? 1u : 0u) << c.seconds;
    }
}

TEST_F(RoutinesTest, TenWaitsOfATenthCostNoMoreFramesThanOneSecond) {
    uint64_t tenths = 0, second = 0;
    sched.start(tenthsThenRecord(&clock, 10, &tenths), &ownerA);
    sched.start(waitThenRecord(&clock, 1.0, false, &second), &ownerA);
    // Seventy frames leave room for the failing outcome: if each 0.1 s wait took 7 frames instead
    // of 6, the last would end on frame 70, past the 60 of the single second.
    frames(70);
    ASSERT_NE(second, 0u);
    EXPECT_GE(tenths, 59u);
    EXPECT_LE(tenths, second);
}

TEST_F(RoutinesTest, FrozenTimeHoldsScaledWaitsButNotRealtimeWaits) {
    uint64_t scaled = 0, real = 0;
    sched.start(waitThenRecord(&clock, 0.5, false, &scaled), &ownerA);
    sched.start(waitThenRecord(&clock, 0.5, true, &real), &ownerA);
    // Realtime still gains 1/60 s a frame and reaches 0.5 s on frame 30, while the scaled clock
    // stands still for all 120.
    frames(120, 0.0);
    EXPECT_EQ(real, 30u);
    EXPECT_EQ(scaled, 0u);
    // 29/60 s is still short of 0.5 s; the next frame makes 30/60, so the wait ends on frame 120 +
    // 30 = 150.
    frames(29);
    EXPECT_EQ(scaled, 0u);
    frame();
    EXPECT_EQ(scaled, 150u);
}

TEST_F(RoutinesTest, HalfTimeScaleDoublesAScaledWait) {
    uint64_t scaled = 0;
    sched.start(waitThenRecord(&clock, 0.5, false, &scaled), &ownerA);
    frames(100, 0.5);
    EXPECT_EQ(scaled, 60u);
}

TEST_F(RoutinesTest, ConditionWaitsPollOncePerFrameFromTheNextFrame) {
    struct Case {
        bool until;
        bool flagAtStart;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        RoutineClock clk;
        bool flag = c.flagAtStart;
        int polls = 0;
        uint64_t endedOn = 0;
        engine::RoutineScheduler s(clk);
        s.start(c.until ? untilFlag(&clk, &flag, &polls, &endedOn) : whileFlag(&clk, &flag, &polls, &endedOn),
                &ownerA);
        EXPECT_EQ(polls, 0) << "waits last at least one frame, so no poll inside start";
        for (int f = 1; f <= 10; ++f) {
            // The flip comes before the tick, so the poll of frame 5 already sees it: four polls
            // that go on waiting and one that ends it. Only the frame number moves, as these waits
            // need no elapsed time.
            if (f == 5) flag = !flag;
            ++clk.frame;
            s.tick();
        }
        EXPECT_EQ(endedOn, 5u) << (c.until ? "waitUntil" : "waitWhile");
        EXPECT_EQ(polls, 5);
    }
}

TEST_F(RoutinesTest, ConditionAlreadyMetStillWaitsOneFrame) {
    bool flag = true;
    int polls = 0;
    uint64_t endedOn = 0;
    sched.start(untilFlag(&clock, &flag, &polls, &endedOn), &ownerA);
    // The flag is true from the beginning, yet start leaves the result at 0 because the predicate
    // is first asked on the next frame.
    EXPECT_EQ(endedOn, 0u);
    frame();
    EXPECT_EQ(endedOn, 1u);
}

TEST_F(RoutinesTest, WaitForEndsOnTheFrameTheWaitableIsDone) {
    Request request;
    request.done = true; // done already: still one frame
    uint64_t first = 0, second = 0;
    sched.start(waitRequest(&clock, &request, &first), &ownerA);
    frame();
    EXPECT_EQ(first, 1u);
    request.done = false;
    sched.start(waitRequest(&clock, &request, &second), &ownerA);
    frames(3);
    EXPECT_EQ(second, 0u);
    request.done = true;
    frame();
    // The second wait starts on frame 1, stays pending through frames 2 to 4 and ends on 5, the
    // first frame after done is set.
    EXPECT_EQ(second, 5u);
}

TEST_F(RoutinesTest, PredicateExceptionIsRethrownInsideTheRoutine) {
    sched.start(catchPredicateError(&log), &ownerA, "sensor");
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"caught sensor gone"}));
    frame();
    EXPECT_EQ(log.back(), "went on");
    EXPECT_TRUE(failures.empty());
}
