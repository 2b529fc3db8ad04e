// Routines started through components: eager start, scaled and real waits, and how deactivation,
// stopping by name and destruction end them.

#include <stdexcept>
#include <string>

#include "platform/engine/registry.h"
#include "platform/engine/routine.h"
#include "tests/unit/engine/core_probe.h"

using namespace coretest;
using engine::Routine;
using engine::SceneObject;
using ::testing::ElementsAre;

namespace {

// Sets a flag when a routine frame holding it is destroyed.
struct FrameGuard {
    explicit FrameGuard(bool* f) : flag(f) {}
    ~FrameGuard() { *flag = true; }
    bool* flag;
};

class Runner : public engine::Component {
public:
    // tag is taken by value so that it is copied into the coroutine frame; a reference could
    // dangle by the time the wait ends.
    Routine scaled(double seconds, std::string tag) {
        calls->push_back(tag + ".begin");
        co_await engine::waitForSeconds(seconds);
        calls->push_back(tag + ".end");
    }
    Routine realtime(double seconds, std::string tag) {
        calls->push_back(tag + ".begin");
        co_await engine::waitForSecondsRealtime(seconds);
        calls->push_back(tag + ".end");
    }
    // The loop never returns, so guard goes only when the routine is stopped and its frame
    // destroyed. Starting it reaches the first wait without counting, so n frames give n ticks.
    // Both pointers must stay valid until the frame is gone.
    Routine count(int* ticks, bool* frameGone) {
        FrameGuard guard(frameGone);
        for (;;) {
            co_await engine::nextFrame();
            ++*ticks;
        }
    }
    // Waits first so that the error escapes inside engine.frame() and not inside startRoutine.
    Routine failLater() {
        co_await engine::nextFrame();
        throw std::runtime_error("kaput");
    }
    // Null unless set; scaled and realtime write through it, so a Runner without it may run only
    // the other routines.
    Calls* calls = nullptr;
};

class Routines : public EngineTest {
protected:
    Routines() : runner(make("R").addComponent<Runner>()) {
        engine::registerType<Runner>("CoreRunner");
        runner.calls = &calls;
    }
    std::size_t running() { return engine.routines().count(&runner); }
    Runner& runner;
    // These two are destroyed before the base fixture's engine, so a test has to end a routine
    // that points at them before it returns.
    int ticks = 0;
    bool frameGone = false;
};

TEST_F(Routines, StartRunsToTheFirstWaitAtOnce) {
    (void)runner.startRoutine(runner.scaled(1.0, "w"));
    EXPECT_THAT(calls, ElementsAre("w.begin"));
}

TEST_F(Routines, ScaledWaitEndsOnTheFrameItsTimeIsReached) {
    (void)runner.startRoutine(runner.scaled(1.0, "w"));
    frames(59); // one frame of tolerance below 60
    EXPECT_THAT(take(), ElementsAre("w.begin"));
    // 59 + 2 = 61 frames, one past the nominal 60, so a sum of steps that rounds just under 1 s
    // still ends the wait.
    frames(2);
    EXPECT_THAT(take(), ElementsAre("w.end"));
}

TEST_F(Routines, TimeScaleZeroFreezesScaledWaitsButNotRealtimeOnes) {
    engine.time().timeScale = 0;
    (void)runner.startRoutine(runner.scaled(0.5, "s"));
    (void)runner.startRoutine(runner.realtime(0.5, "r"));
    // 120 frames are 2 s of unscaled time, well past r's 0.5 s, while s has counted nothing.
    frames(120);
    EXPECT_THAT(take(), ElementsAre("s.begin", "r.begin", "r.end"));
    engine.time().timeScale = 1;
    // s still needs its full 0.5 s, or 30 frames: 29 fall short and 31 are enough.
    frames(29);
    EXPECT_THAT(take(), ElementsAre());
    frames(2);
    EXPECT_THAT(take(), ElementsAre("s.end"));
}

TEST_F(Routines, DeactivationStopsThemForGoodButDisablingDoesNot) {
    (void)runner.startRoutine(runner.count(&ticks, &frameGone));
    frames(3);
    EXPECT_EQ(ticks, 3);
    runner.setEnabled(false);
    frames(2);
    EXPECT_EQ(ticks, 5) << "a disabled component keeps its routines";
    runner.object().setActive(false);
    EXPECT_EQ(running(), 0u);
    EXPECT_TRUE(frameGone);
    runner.object().setActive(true);
    frames(3);
    EXPECT_EQ(ticks, 5) << "reactivation does not bring them back";
}

// Each stop comes between frames, so a, b and c tick once, twice and three times. The last frame
// shows that c stays at 3 after stopAllRoutines.
TEST_F(Routines, StopByNameHandleOrAll) {
    int a = 0, b = 0, c = 0;
    bool ga = false, gb = false, gc = false;
    (void)runner.startRoutine(runner.count(&a, &ga), "a");
    engine::RoutineHandle hb = runner.startRoutine(runner.count(&b, &gb), "b");
    (void)runner.startRoutine(runner.count(&c, &gc), "c");
    frames(1);
    runner.stopRoutine("a");
    frames(1);
    runner.stopRoutine(hb);
    frames(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    runner.stopAllRoutines();
    frames(1);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(running(), 0u);
}

// Names are kept inline up to a length and on the heap past it; both stop by their whole name.
TEST_F(Routines, NamesOfAnyLengthStopOnlyTheirOwn) {
    const std::string inlineMax(39, 'n');                  // the longest kept inline
    const std::string spillA = std::string(40, 'n') + "a"; // past it, differing only at the end
    // Sharing 40 leading characters, spillA and spillB would be confused by a comparison cut to
    // the inline length: stopping spillA would end both.
    const std::string spillB = std::string(40, 'n') + "b";
    int a = 0, b = 0, c = 0;
    bool ga = false, gb = false, gc = false;
    (void)runner.startRoutine(runner.count(&a, &ga), inlineMax);
    (void)runner.startRoutine(runner.count(&b, &gb), spillA);
    (void)runner.startRoutine(runner.count(&c, &gc), spillB);
    frames(1);
    runner.stopRoutine(std::string(38, 'n')); // a prefix names nothing
    runner.stopRoutine(spillA);
    frames(1);
    runner.stopRoutine(inlineMax);
    frames(1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 3);
    runner.stopAllRoutines(); // its frame writes to the flags above as it goes
}

TEST_F(Routines, DestroyEndsThemAtTheEndOfTheFrame) {
    (void)runner.startRoutine(runner.count(&ticks, &frameGone));
    engine.destroy(runner.object());
    frames(1);
    EXPECT_EQ(ticks, 1) << "still alive during the frame of the destroy";
    EXPECT_TRUE(frameGone);
    // Counts the whole engine, as runner refers to a destroyed component by now.
    EXPECT_EQ(engine.routines().size(), 0u);
}

TEST_F(Routines, AnEscapingErrorIsLoggedWithOwnerAndRoutineName) {
    (void)runner.startRoutine(runner.failLater(), "boom");
    // The routine resumes and throws here; the engine catches the error, so frames() returns
    // normally and the routine is dropped.
    frames(1);
    EXPECT_TRUE(logged("CoreRunner on R: routine boom: kaput"));
    EXPECT_EQ(running(), 0u);
}

TEST_F(Routines, StartingOnAnInactiveObjectIsRefused) {
    runner.object().setActive(false);
    engine::RoutineHandle h = runner.startRoutine(runner.scaled(1.0, "w"), "w");
    EXPECT_FALSE(h);
    // Calling scaled only creates the routine; its body waits for startRoutine to run it, so a
    // refusal leaves not even w.begin.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(logged("CoreRunner on R: startRoutine w: the object is inactive"));
}

} // namespace

TEST_F(Routines, DeactivatingOrDestroyingObjectsStopsOnlyTheirOwnRoutines) {
    constexpr int kOthers = 5;
    std::vector<Runner*> others;
    int otherTicks[kOthers] = {};
    bool otherGone[kOthers] = {};
    (void)runner.startRoutine(runner.count(&ticks, &frameGone));
    for (int i = 0; i < kOthers; ++i) {
        others.push_back(&make("O" + std::to_string(i)).addComponent<Runner>());
        (void)others.back()->startRoutine(others.back()->count(&otherTicks[i], &otherGone[i]));
    }
    bool secondGone = false;
    // runner owns the first and the last routine started, so stopping its own has to skip over
    // five others in between.
    int secondTicks = 0;
    (void)runner.startRoutine(runner.count(&secondTicks, &secondGone)); // after the others in start order
    std::vector<SceneObject*> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(&make("idle"));
        idle.back()->addComponent<Runner>();
    }
    frames(1);
    ASSERT_EQ(engine.routines().size(), 2u + kOthers);

    for (SceneObject* o : idle) // owning nothing: nothing stops
        o->setActive(false);
    EXPECT_EQ(engine.routines().size(), 2u + kOthers);
    others[1]->object().setActive(false);
    // The destroy waits for the end of the next frame, so others[3] ticks once more than
    // others[1], which stopped at once.
    engine.destroy(others[3]->object());
    frames(1);
    EXPECT_TRUE(otherGone[1]);
    EXPECT_TRUE(otherGone[3]);
    EXPECT_EQ(otherTicks[1], 1);
    EXPECT_EQ(otherTicks[3], 2) << "a destroyed object's routines run to the end of that frame";
    // others[1] is only inactive, so its pointer is still valid; others[3] now points at a
    // destroyed component and must not be used.
    EXPECT_EQ(engine.routines().count(others[1]), 0u);
    EXPECT_EQ(running(), 2u);
    EXPECT_EQ(engine.routines().size(), 2u + kOthers - 2);

    runner.object().setActive(false);
    EXPECT_TRUE(frameGone);
    EXPECT_TRUE(secondGone);
    EXPECT_EQ(running(), 0u);
    frames(1);
    for (int i : {0, 2, 4}) {
        EXPECT_FALSE(otherGone[i]) << i;
        EXPECT_EQ(otherTicks[i], 3) << i;
    }
    // 7 routines at first, less others[1] and others[3], less runner's two, leaves 3.
    EXPECT_EQ(engine.routines().size(), 3u);
    for (int i : {0, 2, 4}) // stopped here: their frames point at this test's locals
        others[i]->object().setActive(false);
    EXPECT_TRUE(otherGone[0] && otherGone[2] && otherGone[4]);
    EXPECT_EQ(engine.routines().size(), 0u);
}
