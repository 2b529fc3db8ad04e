// Child routines, order, stopping (from outside and from inside routines), exceptions and teardown.
#include "tests/unit/engine/routines_fixture.h"

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>

using engine::Routine;
using engine::RoutineHandle;
using engine::RoutineScheduler;
using namespace routines_test;

namespace {

using Log = std::vector<std::string>;

// The tag is taken by value because a reference could dangle once the coroutine suspends. With
// frames at 0 the body ends without waiting at all.
Routine child(Log* log, std::string tag, int frames) {
    log->push_back(tag + " begins");
    for (int i = 0; i < frames; ++i)
        co_await engine::nextFrame();
    log->push_back(tag + " ends");
}

// The child's waits are the parent's too: with childFrames at 2 the parent goes on in the second
// tick and ends in the third.
Routine parent(Log* log, int childFrames) {
    log->push_back("parent begins");
    co_await child(log, "child", childFrames);
    log->push_back("parent goes on");
    co_await engine::nextFrame();
    log->push_back("parent ends");
}

Routine grandparent(Log* log) {
    log->push_back("grandparent begins");
    co_await parent(log, 1);
    log->push_back("grandparent ends");
}

// Creating a Routine does not run its body, so "created" is logged before "named begins". Awaiting
// takes the routine over, hence the move.
Routine awaitNamed(Log* log) {
    Routine r = child(log, "named", 1);
    log->push_back("created");
    co_await std::move(r);
    log->push_back("after named");
}

// Stops the routine in *target (possibly itself or its parent) after one frame, then waits again.
Routine stopper(RoutineScheduler* s, Log* log, const RoutineHandle* target, int* destroyed) {
    // Counts the destruction of this frame, which lets a test see that a stopped routine was
    // really torn down and not just left unresumed.
    Guard g(destroyed);
    co_await engine::nextFrame();
    log->push_back("stopping");
    // The target is read through a pointer because a routine that stops itself is built before
    // start has returned its handle. The wait above gives the caller time to store it.
    s->stop(*target);
    // When the target is the running routine, the handle already counts as not running although
    // the body carries on to its next wait.
    log->push_back(s->isRunning(*target) ? "target still listed" : "still running until the next wait");
    co_await engine::nextFrame();
    log->push_back("after stop");
}

// Shares its counter with the child, so tearing down the whole chain adds 2.
Routine parentOfStopper(RoutineScheduler* s, Log* log, const RoutineHandle* target, int* destroyed) {
    Guard g(destroyed);
    co_await stopper(s, log, target, destroyed);
    log->push_back("parent after stopper");
}

// Ends right after the stop, without another wait. The scheduler therefore has to notice the stop
// when the child hands back, not at a suspension.
Routine stopAndReturn(RoutineScheduler* s, const RoutineHandle* target) {
    co_await engine::nextFrame();
    s->stop(*target);
}

Routine parentOfQuickStopper(RoutineScheduler* s, Log* log, const RoutineHandle* self) {
    co_await stopAndReturn(s, self);
    log->push_back("parent after its child stopped it");
}

// Stops the owner before its own first wait, so when another routine starts it, the stop happens
// inside that start call.
Routine stopOwnerAtOnce(RoutineScheduler* s, const void* owner, Log* log) {
    s->stopOwner(owner);
    log->push_back("B stopped A's owner");
    co_await engine::nextFrame();
    log->push_back("B goes on");
}

Routine startStopperOfSelf(RoutineScheduler* s, const void* self, Log* log, int* destroyed) {
    Guard g(destroyed);
    // The new routine has a null owner, so its stopOwner call hits this routine but not itself.
    // start returns only once the new routine reaches its first wait.
    s->start(stopOwnerAtOnce(s, self, log), nullptr);
    log->push_back("A runs on to its wait");
    co_await engine::nextFrame();
    log->push_back("A after wait");
}

Routine stopOwnerInside(RoutineScheduler* s, const void* owner, Log* log) {
    co_await engine::nextFrame();
    s->stopOwner(owner);
    // Awaiting a child counts as a wait, so a routine that has been stopped must end here before
    // the child's body begins.
    co_await child(log, "child after stopOwner", 1);
    log->push_back("after stopOwner");
}

// Starts another routine while the scheduler is walking its list, which may change the table under
// the walk.
Routine starterDuringTick(RoutineScheduler* s, Log* log, const void* owner) {
    co_await engine::nextFrame();
    s->start(tagEachFrame(log, "late", 1), owner);
    log->push_back("started late");
}

// With frames at 0 the exception leaves the body during start itself, otherwise during the tick of
// the last wait.
Routine throwAfterFrames(Log* log, int frames, std::string what) {
    for (int i = 0; i < frames; ++i)
        co_await engine::nextFrame();
    log->push_back("throwing");
    throw std::runtime_error(what);
}

Routine throwInt() {
    co_await engine::nextFrame();
    throw 42;
}

// A child's exception is thrown again in the parent at the co_await, so an ordinary try block can
// handle it; without one the parent fails in turn.
Routine parentOfThrower(Log* log, bool catchIt) {
    if (catchIt) {
        try {
            co_await throwAfterFrames(log, 1, "child broke");
        } catch (const std::exception& e) {
            log->push_back(std::string("parent caught ") + e.what());
        }
    } else {
        co_await throwAfterFrames(log, 1, "child broke");
    }
    log->push_back("parent goes on");
}

// A local whose destructor starts and stops routines on the scheduler tearing the frame down.
class Meddler {
public:
    Meddler(RoutineScheduler* s, const RoutineHandle* victim, Log* log) : s_(s), victim_(victim), log_(log) {}
    Meddler(const Meddler&) = delete;
    Meddler& operator=(const Meddler&) = delete;
    // Runs while the scheduler is destroying a frame, so both calls re-enter it in the middle of a
    // stop or of its own teardown.
    ~Meddler() {
        s_->stop(*victim_);
        s_->start(tagEachFrame(log_, "from destructor", 1), nullptr);
    }

private:
    RoutineScheduler* s_;
    const RoutineHandle* victim_;
    Log* log_;
};

Routine meddling(RoutineScheduler* s, const RoutineHandle* victim, Log* log, int* destroyed) {
    Guard g(destroyed);
    // Declared after the guard and so destroyed before it: the scheduler calls happen first, then
    // the frame is counted.
    Meddler m(s, victim, log);
    for (;;)
        co_await engine::nextFrame();
}

// Each level adds one after its child ends, so a chain of depth 2 ends with reached at 3.
Routine nest(int depth, int* reached) {
    if (depth == 0) {
        co_await engine::nextFrame();
        ++*reached;
    } else {
        co_await nest(depth - 1, reached);
        ++*reached;
    }
}

// Does not end by itself, so its guard counts only stops and scheduler teardown.
Routine forever(int* destroyed) {
    Guard g(destroyed);
    for (;;)
        co_await engine::nextFrame();
}

Routine foreverWithChild(int* destroyed) {
    Guard g(destroyed);
    co_await forever(destroyed);
}

// Waits on a condition that stops its own owner's routines (as deactivating the owner's object does) and
// then reports itself met.
Routine untilOwnerStopped(RoutineScheduler* s, const void* owner, Log* log, int* destroyed) {
    Guard g(destroyed);
    co_await engine::waitUntil([&] {
        // Called by the scheduler to ask whether the wait is over. The owner is stopped during
        // that question, and the true that follows must not resume the routine.
        s->stopOwner(owner);
        return true;
    });
    log->push_back("resumed after being stopped");
}

// After a frame, starts a sibling of the same owner from inside the tick, then waits for ever.
Routine startSiblingThenWait(RoutineScheduler* s, const void* owner, int* destroyed) {
    Guard g(destroyed);
    co_await engine::nextFrame();
    // The sibling has the same owner and the same counter, so a later stopOwner should raise
    // destroyed for both.
    s->start(forever(destroyed), owner, "sibling");
    for (;;)
        co_await engine::nextFrame();
}

// Leaves no trace in a log, and its lifetime is exact: it ends in the tick numbered by frames, or
// inside start for 0.
Routine liveFrames(int frames) {
    for (int i = 0; i < frames; ++i)
        co_await engine::nextFrame();
}

} // namespace

TEST_F(RoutinesTest, ChildRunsAtOnceAndParentGoesOnInTheTickTheChildEnds) {
    sched.start(parent(&log, 2), &ownerA);
    // Both lines are there before the first tick, as start runs the parent into the child and on
    // to the child's first wait.
    EXPECT_EQ(log, (Log{"parent begins", "child begins"}));
    frame();
    EXPECT_EQ(log.size(), 2u);
    frame();
    EXPECT_EQ(log, (Log{"parent begins", "child begins", "child ends", "parent goes on"}));
    frame();
    EXPECT_EQ(log.back(), "parent ends");
    EXPECT_EQ(sched.size(), 0u);
}

// The child ends without suspending, so the parent goes on within the same start call.
TEST_F(RoutinesTest, ChildWithoutWaitsDoesNotCostTheParentAFrame) {
    sched.start(parent(&log, 0), &ownerA);
    EXPECT_EQ(log, (Log{"parent begins", "child begins", "child ends", "parent goes on"}));
}

TEST_F(RoutinesTest, NestedChildrenUnwindInOrder) {
    sched.start(grandparent(&log), &ownerA);
    // One tick for the child's wait and one for the parent's own; the grandparent ends in the same
    // tick as the parent.
    frames(2);
    EXPECT_EQ(log, (Log{"grandparent begins", "parent begins", "child begins", "child ends", "parent goes on",
                        "parent ends", "grandparent ends"}));
}

TEST_F(RoutinesTest, NamedChildRunsOnlyWhenAwaited) {
    sched.start(awaitNamed(&log), &ownerA);
    EXPECT_EQ(log, (Log{"created", "named begins"}));
    frame();
    EXPECT_EQ(log.back(), "after named");
}

TEST_F(RoutinesTest, DeepChainsResumeWithoutGrowingTheStack) {
    // Each level handing control to the next through the scheduler's loop, not nested resume() calls:
    // this depth would overflow the stack otherwise, at -O0 and under the sanitizers at least.
    constexpr int kDepth = 100000;
    int reached = 0;
    sched.start(nest(kDepth, &reached), &ownerA);
    // start has gone down all levels, but none of them has passed its wait or its child yet.
    EXPECT_EQ(reached, 0);
    // A single tick resumes the innermost routine and then unwinds the whole chain.
    frame();
    EXPECT_EQ(reached, kDepth + 1);
    EXPECT_EQ(sched.size(), 0u);
}

TEST_F(RoutinesTest, TickResumesInStartOrder) {
    for (const char* tag : {"a", "b", "c"})
        sched.start(tagEachFrame(&log, tag, 1), &ownerA);
    // Drops what the routines logged during start, leaving only the ticks to compare.
    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"a+", "b+", "c+"}));
}

TEST_F(RoutinesTest, RoutineStartedDuringTickRunsAtOnceAndResumesNextFrame) {
    sched.start(starterDuringTick(&sched, &log, &ownerA), &ownerA);
    sched.start(tagEachFrame(&log, "after", 2), &ownerA);
    log.clear();
    frame();
    // The late routine logs at once inside the tick but is not resumed again in it, so "late+" is
    // missing here. On the next frame it comes after the routine that was started before it.
    EXPECT_EQ(log, (Log{"late", "started late", "after+"}));
    frame();
    EXPECT_EQ(log, (Log{"late", "started late", "after+", "after+", "late+"})); // start order
}

// All three routines share the name "fire", so the run by name also shows that the owner must
// match: b1 survives it.
TEST_F(RoutinesTest, StopFromOutsideByHandleNameAndOwner) {
    struct Case {
        const char* how;
        std::vector<std::string> survivors;
    };
    const Case cases[] = {
        {"handle", {"a2+", "b1+"}},
        {"name", {"b1+"}},
        {"owner", {"b1+"}},
    };
    for (const Case& c : cases) {
        Log l;
        // A fresh scheduler for each way of stopping, so that one case cannot affect the next.
        RoutineScheduler s(clock);
        RoutineHandle a1 = s.start(tagEachFrame(&l, "a1", 5), &ownerA, "fire");
        s.start(tagEachFrame(&l, "a2", 5), &ownerA, "fire");
        s.start(tagEachFrame(&l, "b1", 5), &ownerB, "fire");
        if (std::string(c.how) == "handle") s.stop(a1);
        if (std::string(c.how) == "name") s.stop(&ownerA, "fire");
        if (std::string(c.how) == "owner") s.stopOwner(&ownerA);
        // Neither the owner alone nor the name alone is enough, so this call stops nothing.
        s.stop(&ownerB, "other name");
        EXPECT_FALSE(s.isRunning(a1)) << c.how;
        EXPECT_EQ(s.size(), c.survivors.size()) << c.how;
        EXPECT_EQ(s.count(&ownerB), 1u) << c.how;
        l.clear();
        // This scheduler is local, so the clock is moved and the tick made by hand instead of
        // through frame().
        ++clock.frame;
        s.tick();
        EXPECT_EQ(l, c.survivors) << c.how;
        s.stop(a1); // again: harmless
    }
}

TEST_F(RoutinesTest, StopFromInsideEndsTheTargetAtItsNextWait) {
    // The handle exists before the routine because the routine keeps its address; start fills it
    // in before the first tick reads it.
    RoutineHandle self;
    self = sched.start(stopper(&sched, &log, &self, &destroyed), &ownerA);
    frames(3);
    EXPECT_EQ(log, (Log{"stopping", "still running until the next wait"}));
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(sched.isRunning(self));
}

TEST_F(RoutinesTest, ChildStoppingItsParentEndsTheWholeChain) {
    RoutineHandle root;
    root = sched.start(parentOfStopper(&sched, &log, &root, &destroyed), &ownerA);
    frames(3);
    EXPECT_EQ(log, (Log{"stopping", "still running until the next wait"}));
    // Parent and child each have a guard, and stopping the root from inside the child has to
    // destroy both frames.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(sched.size(), 0u);
}

TEST_F(RoutinesTest, ChildThatStopsItsParentAndEndsDoesNotHandBackToIt) {
    RoutineHandle root;
    root = sched.start(parentOfQuickStopper(&sched, &log, &root), &ownerA);
    frames(2);
    // The parent logs only after its child returns, so an empty log shows that control did not go
    // back to it.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(sched.size(), 0u);
}

TEST_F(RoutinesTest, StoppingASiblingLaterOrEarlierInTheWalk) {
    // The victim stands either before the stopper in the walk, already resumed this tick, or after
    // it, still to come. Both ways it must be gone when the tick ends.
    for (bool victimFirst : {false, true}) {
        Log l;
        int stopperDestroyed = 0, victimDestroyed = 0;
        RoutineHandle victim;
        RoutineScheduler s(clock);
        if (victimFirst) victim = s.start(forever(&victimDestroyed), &ownerB);
        s.start(stopper(&s, &l, &victim, &stopperDestroyed), &ownerA);
        if (!victimFirst) victim = s.start(forever(&victimDestroyed), &ownerB);
        ++clock.frame;
        s.tick();
        EXPECT_EQ(victimDestroyed, 1) << victimFirst;
        EXPECT_FALSE(s.isRunning(victim));
        // What remains is the stopper itself, which has gone on to its second wait.
        EXPECT_EQ(s.size(), 1u);
    }
}

TEST_F(RoutinesTest, RoutineStoppedByTheRoutineItStartsEndsAtItsFirstWait) {
    RoutineHandle a = sched.start(startStopperOfSelf(&sched, &ownerA, &log, &destroyed), &ownerA);
    // The routine was stopped during its own start call, so the handle that start returns is
    // already dead.
    EXPECT_FALSE(sched.isRunning(a));
    EXPECT_EQ(destroyed, 1);
    frame();
    EXPECT_EQ(log, (Log{"B stopped A's owner", "A runs on to its wait", "B goes on"}));
}

TEST_F(RoutinesTest, StopOwnerFromInsideStopsItselfAndItsSiblings) {
    sched.start(forever(&destroyed), &ownerA);
    sched.start(stopOwnerInside(&sched, &ownerA, &log), &ownerA);
    sched.start(forever(&destroyed), &ownerA);
    sched.start(tagEachFrame(&log, "b", 3), &ownerB);
    log.clear();
    frames(2);
    // Only the two forever routines have guards; the count of 0 for the owner below covers the
    // routine that made the call.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(sched.count(&ownerA), 0u);
    EXPECT_EQ(log, (Log{"b+", "b+"})) << "a stopped routine must not start the child it awaits";
}

TEST_F(RoutinesTest, ConditionThatStopsItsOwnRoutineEndsItWithoutResuming) {
    sched.start(untilOwnerStopped(&sched, &ownerA, &log, &destroyed), &ownerA);
    sched.start(tagEachFrame(&log, "b", 2), &ownerB);
    log.clear();
    // The stop happens while the scheduler evaluates the condition, that is, while the lambda and
    // the frame holding it are in use, yet the frame has to be gone after the tick.
    frame();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(sched.count(&ownerA), 0u);
    EXPECT_EQ(log, (Log{"b+"})) << "the stopped routine is not resumed; the walk goes on";
    frame();
    EXPECT_EQ(log, (Log{"b+", "b+"}));
}

TEST_F(RoutinesTest, DestructorsOfAStoppedFrameMayStartAndStopRoutines) {
    int victimDestroyed = 0;
    RoutineHandle victim = sched.start(forever(&victimDestroyed), &ownerB);
    RoutineHandle m = sched.start(meddling(&sched, &victim, &log, &destroyed), &ownerA);
    // Destroying this frame runs the Meddler, which stops the victim and starts a new routine, all
    // before stop returns.
    sched.stop(m);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(victimDestroyed, 1);
    EXPECT_EQ(log, (Log{"from destructor"}));
    frame();
    // The routine started from the destructor is a full entry and gets its turn on the next frame.
    EXPECT_EQ(log.back(), "from destructor+");
}

TEST_F(RoutinesTest, HandlesStayValidAcrossManyEndedRoutines) {
    RoutineHandle keep = sched.start(forever(&destroyed), &ownerA);
    std::vector<RoutineHandle> ended;
    for (int i = 0; i < 200; ++i) {
        // Even rounds end inside start and odd ones need a tick, while a tick comes only every
        // seventh round. Entries therefore end at mixed times and their places can be reused.
        ended.push_back(sched.start(tagEachFrame(&log, "short", i % 2), &ownerB));
        if (i % 7 == 0) frame();
    }
    RoutineHandle last = sched.start(forever(&destroyed), &ownerA);
    frames(2);
    EXPECT_TRUE(sched.isRunning(keep));
    EXPECT_TRUE(sched.isRunning(last));
    // An old handle must not match a newer routine that took over its place.
    for (RoutineHandle h : ended)
        EXPECT_FALSE(sched.isRunning(h));
    sched.stop(last);
    EXPECT_TRUE(sched.isRunning(keep));
    // Stopping the last routine must not touch the one that was there from the beginning.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(sched.size(), 1u);
}

TEST_F(RoutinesTest, ExceptionEndsOnlyThatRoutineAndReachesTheSink) {
    RoutineHandle bad = sched.start(throwAfterFrames(&log, 1, "no ammo"), &ownerA, "reload");
    sched.start(tagEachFrame(&log, "ok", 3), &ownerB);
    frames(3);
    EXPECT_FALSE(sched.isRunning(bad));
    // One entry, with the owner and name given at start, so a failure can be traced to its
    // routine.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].owner, &ownerA);
    EXPECT_EQ(failures[0].name, "reload");
    EXPECT_EQ(failures[0].what, "no ammo");
    EXPECT_EQ(std::count(log.begin(), log.end(), "ok+"), 3);
}

// The sink's own exception must not leave tick: the routine after the failed one still has to run,
// and the failed one still has to be removed.
TEST_F(RoutinesTest, ThrowingErrorSinkDoesNotBreakTheWalk) {
    sched.setErrorSink(
        [](const void*, std::string_view, std::string_view) { throw std::logic_error("sink"); });
    sched.start(throwAfterFrames(&log, 1, "first"), &ownerA);
    sched.start(tagEachFrame(&log, "after", 1), &ownerA);
    frame();
    EXPECT_EQ(log.back(), "after+");
    EXPECT_EQ(sched.size(), 0u);
}

TEST_F(RoutinesTest, ExceptionBeforeTheFirstWaitAndNonStandardExceptions) {
    RoutineHandle h = sched.start(throwAfterFrames(&log, 0, "at once"), &ownerA, "boot");
    // The failure happens within start, which does not throw but returns a handle that is no
    // longer running.
    EXPECT_FALSE(sched.isRunning(h));
    sched.start(throwInt(), &ownerB, "odd");
    frame();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].what, "at once");
    EXPECT_EQ(failures[1].name, "odd");
    // An int carries no text, so the sink gets a fixed message instead.
    EXPECT_EQ(failures[1].what, "unknown exception");
}

TEST_F(RoutinesTest, ParentAwaitingAFailedChildGetsTheError) {
    sched.start(parentOfThrower(&log, false), &ownerA, "outer");
    frame();
    // The error is reported once, under the name of the routine that was started, not a second
    // time for the child.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].name, "outer");
    EXPECT_EQ(failures[0].what, "child broke");
    EXPECT_EQ(log, (Log{"throwing"}));
    EXPECT_EQ(sched.size(), 0u);

    failures.clear();
    log.clear();
    sched.start(parentOfThrower(&log, true), &ownerA, "careful");
    frame();
    // A caught exception counts as handled and does not reach the sink.
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(log, (Log{"throwing", "parent caught child broke", "parent goes on"}));
}

TEST_F(RoutinesTest, DestroyingTheSchedulerDestroysEverySuspendedFrame) {
    int meddlerDestroyed = 0;
    {
        // Declared before the scheduler and so destroyed after it. The Meddler still reads this
        // handle while the scheduler's destructor is running.
        RoutineHandle victim;
        RoutineScheduler s(clock);
        s.start(forever(&destroyed), &ownerA);
        s.start(foreverWithChild(&destroyed), &ownerA);
        s.start(meddling(&s, &victim, &log, &meddlerDestroyed), &ownerB);
        victim = s.start(forever(&destroyed), &ownerB); // stopped by the meddler while the others go
        ++clock.frame;
        s.tick();
    }
    // One for the first forever, two for the parent with its child, and one for the victim. A
    // victim destroyed twice would give 5.
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(meddlerDestroyed, 1);
    EXPECT_TRUE(log.empty()) << "nothing starts while the scheduler is going away";
}

TEST_F(RoutinesTest, StopOwnerStopsExactlyItsLiveRoutinesAfterOthersEndedOrStartedDuringATick) {
    int bDestroyed = 0;
    sched.start(forever(&destroyed), &ownerA, "keep");
    sched.start(forever(&bDestroyed), &ownerB);
    sched.start(startSiblingThenWait(&sched, &ownerA, &destroyed), &ownerA);
    // Enough routines ending by themselves (some inside start, one by throwing) that the table is compacted
    // and the survivors move.
    for (int i = 0; i < 40; ++i)
        sched.start(tagEachFrame(&log, "short", i % 3), i % 2 ? &ownerA : &ownerB);
    sched.start(throwAfterFrames(&log, 1, "broke"), &ownerA);
    sched.start(forever(&bDestroyed), &ownerB);
    // Of the 20 odd rounds, the 7 divisible by 3 ended inside start, which leaves 13. The 2 are
    // "keep" and the starter, and the 1 is the routine about to throw.
    EXPECT_EQ(sched.count(&ownerA), 2u + 13u + 1u);
    frame(); // the sibling starts here
    // The sibling raises the long-lived ones to 3. Of the 13 short ones, the 7 with a single frame
    // have ended, leaving 6, and the thrower is gone.
    EXPECT_EQ(sched.count(&ownerA), 3u + 6u);
    frames(2);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(sched.count(&ownerA), 3u) << "keep, the starter and its sibling";
    EXPECT_EQ(sched.count(&ownerB), 2u);

    sched.stopOwner(&ownerA);
    // "keep", the starter and its sibling. The short routines have no guard and do not show in
    // this number.
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(bDestroyed, 0);
    EXPECT_EQ(sched.count(&ownerA), 0u);
    EXPECT_EQ(sched.count(&ownerB), 2u);
    EXPECT_EQ(sched.size(), 2u);
    sched.stopOwner(&ownerA); // nothing left: harmless
    EXPECT_EQ(sched.count(&ownerA), 0u);

    // The count starts again from zero, not from a stale or negative value.
    sched.start(forever(&destroyed), &ownerA);
    EXPECT_EQ(sched.count(&ownerA), 1u);
    frame();
    sched.stopOwner(&ownerA);
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(sched.count(&ownerA), 0u);
    EXPECT_EQ(bDestroyed, 0);
    sched.stopOwner(&ownerB);
    EXPECT_EQ(bDestroyed, 2);
    EXPECT_EQ(sched.size(), 0u);
}

TEST_F(RoutinesTest, CountsAndStopsMatchAModelOverRandomStartsEndsAndStops) {
    // Many owners (the null one too), so owners come and go from the owner table and collide in it.
    std::array<int, 40> owners{};
    // The index one past the array stands for the null owner, which is why kOwners is 41 and not
    // 40.
    auto ownerOf = [&](std::size_t k) -> const void* { return k == owners.size() ? nullptr : &owners[k]; };
    const std::size_t kOwners = owners.size() + 1;
    struct Model {
        RoutineHandle h;
        std::size_t owner;
        int name;
        uint64_t endFrame; // ends by itself in the tick of this frame
        bool stopped = false;
    };
    std::vector<Model> model;
    // A routine of length 3 started at frame 10 has endFrame 13: it is alive at 10, 11 and 12 and
    // gone after the tick of 13. Length 0 is not alive at all, as it ends inside start.
    auto alive = [&](const Model& m) { return !m.stopped && clock.frame < m.endFrame; };
    const std::string names[] = {"a", "b"};
    // A fixed seed repeats the same sequence on each run, so a reported step can be reproduced.
    std::mt19937 rng(7);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    for (int step = 0; step < 4000; ++step) {
        const std::size_t op = pick(20);
        if (op < 8) {
            // The range of owners grows with time: 4 at the start, one more each 50 steps, and all
            // 41 from step 1850 on. Early steps pile routines on few owners, later ones spread
            // them out.
            const std::size_t o = pick(std::min<std::size_t>(kOwners, 4 + static_cast<std::size_t>(step / 50)));
            const int name = static_cast<int>(pick(2));
            const int len = static_cast<int>(pick(8));
            Model m{sched.start(liveFrames(len), ownerOf(o), names[name]), o, name, clock.frame + len};
            model.push_back(m);
        } else if (op < 10 && !model.empty()) {
            // The pick may be a routine that has already ended or been stopped, so stale handles
            // are passed to stop as well.
            Model& m = model[pick(model.size())];
            sched.stop(m.h);
            m.stopped = true;
        } else if (op == 10) {
            const std::size_t o = pick(kOwners);
            sched.stopOwner(ownerOf(o));
            // Marking ended routines too does no harm, as they are not alive either way. Routines
            // started later get entries of their own.
            for (Model& m : model)
                m.stopped |= m.owner == o;
        } else if (op == 11) {
            const std::size_t o = pick(kOwners);
            const int name = static_cast<int>(pick(2));
            sched.stop(ownerOf(o), names[name]);
            for (Model& m : model)
                m.stopped |= m.owner == o && m.name == name;
        } else {
            // Taken for 12 to 19, and for 8 and 9 while the model is still empty.
            frame();
        }
        // Counted afresh from the model at each step, so an error in the scheduler's running
        // counts cannot carry over into the expected values.
        std::vector<std::size_t> expected(kOwners, 0);
        std::size_t total = 0;
        for (const Model& m : model) {
            if (alive(m)) {
                ++expected[m.owner];
                ++total;
            }
        }
        // ASSERT stops at the first step that differs, since later steps would only repeat the
        // same mismatch.
        ASSERT_EQ(sched.size(), total) << "step " << step;
        for (std::size_t o = 0; o < kOwners; ++o)
            ASSERT_EQ(sched.count(ownerOf(o)), expected[o]) << "step " << step << ", owner " << o;
    }
    // Checks the handle of each routine started during the run, long after most of their places
    // could have been reused.
    for (const Model& m : model)
        EXPECT_EQ(sched.isRunning(m.h), alive(m));
}
