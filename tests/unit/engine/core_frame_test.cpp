// The frame: phase order, time keeping, update order type by type, changes during the walk, and
// failure isolation at callback boundaries.

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/engine/registry.h"
#include "platform/engine/routine.h"
#include "tests/unit/engine/core_probe.h"

using namespace coretest;
using engine::Engine;
using engine::Ref;
using engine::SceneObject;
using ::testing::ElementsAre;

namespace {

using Frame = EngineTest;

// Records the phase it is run in.
struct PhaseSystem : Engine::System {
    // The system keeps only a pointer to the log and the engine gets only a pointer to the system,
    // so both must outlive the frames that use them.
    PhaseSystem(Calls& c, std::string n) : calls(&c), name(std::move(n)) {}
    void run(Engine&, Engine::Phase) override { calls->push_back(name); }
    Calls* calls;
    std::string name;
};

// A registered type with an operation to schedule and a routine to start.
class Staged : public engine::Component {
public:
    explicit Staged(Calls* c = nullptr) : calls(c) {}
    void Mark() { calls->push_back("scheduled"); }
    // Runs up to the co_await when started and logs when resumed. The resumed half reads calls
    // through this, so the component must still be alive then.
    engine::Routine waitOnce() {
        co_await engine::nextFrame();
        calls->push_back("routine");
    }
    Calls* calls;
};

TEST_F(Frame, PhasesRunInTheDocumentedOrder) {
    // The operation name registered here is what schedule("Mark", 0) looks up below; the string
    // and the member function are tied together nowhere else.
    engine::registerType<Staged>("CoreStaged").op("Mark", &Staged::Mark);
    PhaseSystem input(calls, "input"), physics(calls, "physics"), after(calls, "afterRoutines"),
        present(calls, "presentation"), end(calls, "endOfFrame");
    // Added out of order on purpose: the phase decides, not the add order.
    engine.addSystem(Engine::Phase::EndOfFrame, &end);
    engine.addSystem(Engine::Phase::Presentation, &present);
    engine.addSystem(Engine::Phase::AfterRoutines, &after);
    engine.addSystem(Engine::Phase::Physics, &physics);
    engine.addSystem(Engine::Phase::Input, &input);
    SceneObject& o = make("A");
    Probe& p = probe(o, "a");
    Staged& s = o.addComponent<Staged>(&calls);
    // This first frame gets the probe's one-time start call out of the way, so the frame checked
    // below holds only recurring calls.
    frames(1);
    s.schedule("Mark", 0);
    (void)s.startRoutine(s.waitOnce());
    // destroy() is deferred: the probe still gets update and lateUpdate in the coming frame, and
    // its onDisable and onDestroy come after the endOfFrame system.
    engine.destroy(p);
    take();
    frames(1);
    EXPECT_THAT(take(),
                ElementsAre("input", "physics", "a.update", "scheduled", "routine", "afterRoutines",
                            "a.lateUpdate", "presentation", "endOfFrame", "a.onDisable", "a.onDestroy"));
    // With physics removed, the other four systems keep their places. The scheduled call and the
    // routine were one-shot and the probe is gone, so nothing else logs.
    engine.removeSystem(&physics);
    frames(1);
    EXPECT_THAT(take(), ElementsAre("input", "afterRoutines", "presentation", "endOfFrame"));
}

TEST_F(Frame, SystemsInOnePhaseRunByOrderThenAddOrder) {
    PhaseSystem a(calls, "a"), b(calls, "b"), c(calls, "c");
    // Lower numbers run first, so b at -1 leads although it was added second. The tie at 5 falls
    // back to add order, a before c.
    engine.addSystem(Engine::Phase::Input, &a, 5);
    engine.addSystem(Engine::Phase::Input, &b, -1);
    engine.addSystem(Engine::Phase::Input, &c, 5);
    frames(1);
    EXPECT_THAT(take(), ElementsAre("b", "a", "c"));
}

// Adds another system to its own phase the first time it runs.
struct AddingSystem : PhaseSystem {
    AddingSystem(Calls& c, int order) : PhaseSystem(c, "adder"), order(order) {}
    void run(Engine& e, Engine::Phase phase) override {
        PhaseSystem::run(e, phase);
        // std::exchange returns the old value and stores false, so late is added on the first run
        // only; a plain test of pending would add it again every frame.
        if (std::exchange(pending, false)) e.addSystem(phase, &late, order);
    }
    bool pending = true;
    int order;
    // Reading calls here is fine because the PhaseSystem base is constructed before this member.
    PhaseSystem late{*calls, "late"};
};

TEST_F(Frame, ASystemAddedWhileItsPhaseRunsJoinsOnTheNextRunInItsPlace) {
    for (int order : {-1, 9}) { // before and after the adding one
        PhaseSystem first(calls, "first");
        AddingSystem adder(calls, order);
        engine.addSystem(Engine::Phase::Input, &first, 0);
        engine.addSystem(Engine::Phase::Input, &adder, 5);
        frames(1);
        // late is missing in both passes: order 9 would still lie ahead of the running adder, yet
        // it must wait for the next frame.
        EXPECT_THAT(take(), ElementsAre("first", "adder")) << order;
        frames(1);
        // Order -1 sorts ahead of first at 0, and order 9 sorts behind adder at 5.
        if (order < 5)
            EXPECT_THAT(take(), ElementsAre("late", "first", "adder"));
        else
            EXPECT_THAT(take(), ElementsAre("first", "adder", "late"));
        // The fixture's engine lives on into the second pass while these locals do not, so entries
        // left behind would point at dead objects.
        engine.removeSystem(&first);
        engine.removeSystem(&adder);
        engine.removeSystem(&adder.late);
    }
}

TEST_F(Frame, TimeAccumulatesScaledAndUnscaled) {
    for (int i = 0; i < 600; ++i)
        engine.frame(0.1);
    EXPECT_EQ(engine.time().frameCount, 600u);
    EXPECT_NEAR(engine.time().time, 60.0, 1e-9) << "double accumulation keeps 0.1 steps exact enough";
    // From here the two totals part: a 0.1 step at scale 0.5 adds 0.05 to time, giving 60.05, but
    // the full 0.1 to unscaledTime, giving 60.1.
    engine.time().timeScale = 0.5;
    engine.frame(0.1);
    EXPECT_DOUBLE_EQ(engine.time().deltaTime, 0.05);
    EXPECT_DOUBLE_EQ(engine.time().unscaledDeltaTime, 0.1);
    EXPECT_NEAR(engine.time().time, 60.05, 1e-9);
    EXPECT_NEAR(engine.time().unscaledTime, 60.1, 1e-9);
    EXPECT_NEAR(engine.time().realtimeSinceStartup, 60.1, 1e-9);
    EXPECT_NEAR(engine.clock().time, 60.05, 1e-9);
    EXPECT_NEAR(engine.clock().realtime, 60.1, 1e-9);
    EXPECT_EQ(engine.clock().frame, 601u);
    // Multiplying by zero gives exactly zero, so the checks below can compare for equality without
    // a tolerance.
    engine.time().timeScale = 0;
    engine.frame(0.1);
    EXPECT_EQ(engine.time().deltaTime, 0.0);
    EXPECT_EQ(engine.time().dt(), 0.0f);
}

TEST_F(Frame, SmoothDeltaTimeFollowsAStepChangeGradually) {
    for (int i = 0; i < 10; ++i)
        engine.frame(0.02);
    EXPECT_NEAR(engine.time().smoothDeltaTime, 0.02, 1e-9);
    engine.frame(0.1);
    double s = engine.time().smoothDeltaTime;
    EXPECT_GT(s, 0.02);
    EXPECT_LT(s, 0.1);
    // The gap of at most 0.08 has to shrink below 1e-6 within these 100 frames, so the smoothing
    // may lag but must converge.
    for (int i = 0; i < 100; ++i)
        engine.frame(0.1);
    EXPECT_NEAR(engine.time().smoothDeltaTime, 0.1, 1e-6);
}

// Two probe types whose order numbers are fixed before any is created.
class Second : public Probe {
    using Probe::Probe;
};
class First : public Probe {
    using Probe::Probe;
};
// Has no update of its own: it must not be walked at all.
class Quiet : public engine::Component {};

TEST_F(Frame, UpdateRunsTypeByTypeThenCreationOrder) {
    // Describing a type fixes its order number, so First is described before Second. The ASSERT
    // stops the test if something else had already numbered them the other way round.
    int firstOrder = engine::describeComponentType<First>();
    int secondOrder = engine::describeComponentType<Second>();
    ASSERT_LT(firstOrder, secondOrder);
    // Creation alternates between the types, so plain creation order would give s1, f1, s2, f2 and
    // could not pass for the expected grouping.
    make("x").addComponent<Second>(calls, "s1");
    make("x").addComponent<First>(calls, "f1");
    make("x").addComponent<Second>(calls, "s2");
    make("x").addComponent<First>(calls, "f2");
    frames(1);
    take();
    frames(1);
    EXPECT_THAT(take(), ElementsAre("f1.update", "f2.update", "s1.update", "s2.update", "f1.lateUpdate",
                                    "f2.lateUpdate", "s1.lateUpdate", "s2.lateUpdate"));
}

TEST(FrameOrder, ReEnabledComponentKeepsItsCreationPlace) {
    // With two entries the disabled one is swept from the list, with three it stays as a tombstone:
    // both ways it must come back in front.
    for (int others : {1, 2}) {
        Calls calls;
        Engine e;
        e.log().setEcho(false);
        engine::Scene& s = e.createScene("S");
        Probe& a = s.createObject("A").addComponent<Probe>(calls, "a");
        for (int i = 0; i < others; ++i)
            s.createObject("B").addComponent<Probe>(calls, "b");
        e.frame(0.01);
        a.setEnabled(false);
        // This frame walks the list while the probe is disabled, before it is enabled again.
        e.frame(0.01);
        a.setEnabled(true);
        // Drops what enabling logged, so index 0 is the first call of the next frame.
        calls.clear();
        e.frame(0.01);
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], "a.update") << others;
        // One a.update and the updates of the others come first: with two others, indexes 0 to 2
        // are updates and a.lateUpdate is at 3.
        EXPECT_EQ(calls[static_cast<std::size_t>(others) + 1], "a.lateUpdate") << others;
    }
}

TEST_F(Frame, ChangesDuringTheWalkTakeEffectSafely) {
    SceneObject& a = make("A");
    SceneObject& b = make("B");
    Probe& pa = probe(a, "a");
    probe(b, "b");
    frames(1);
    take();
    pa.react = [&](Probe&, std::string_view hook) {
        // The hook also fires for other callbacks, such as a's own lateUpdate and onDisable;
        // without this filter they would repeat the changes.
        if (hook != "update") return;
        b.setActive(false);    // later in the list: skipped this frame
        probe(make("C"), "c"); // joins now, starts next frame
        engine.destroy(a);     // still finishes this frame
        pa.react = nullptr;
    };
    frames(1);
    EXPECT_THAT(take(), ElementsAre("a.update", "b.onDisable", "c.awake", "c.onEnable", "a.lateUpdate",
                                    "a.onDisable", "a.onDestroy"));
    frames(1);
    // b stays inactive and a is gone, so only c logs, with its start directly ahead of its first
    // update.
    EXPECT_THAT(take(), ElementsAre("c.start", "c.update", "c.lateUpdate"));
}

TEST_F(Frame, DestroyImmediateOfALaterComponentDuringUpdateIsSkippedNotCalled) {
    SceneObject& a = make("A");
    SceneObject& b = make("B");
    Probe& pa = probe(a, "a");
    probe(b, "b");
    frames(1);
    take();
    pa.react = [&](Probe&, std::string_view hook) {
        // Unlike destroy(), this runs b's onDisable and onDestroy inside the call, in the middle
        // of the walk, so they land between a.update and a.lateUpdate.
        if (hook == "update") engine.destroyImmediate(b);
    };
    frames(1);
    EXPECT_THAT(take(), ElementsAre("a.update", "b.onDisable", "b.onDestroy", "a.lateUpdate"));
}

// Throws from its hooks; registered so the error line carries its name.
class Thrower : public engine::Component {
public:
    void update() override {
        // With useNull set, the access through the null reference throws first, so the "boom" line
        // is not reached.
        if (useNull) (void)nullTarget->name();
        throw std::runtime_error("boom");
    }
    void onEnable() override { throw std::logic_error("bad enable"); }
    Ref<SceneObject> nullTarget;
    bool useNull = false;
};

TEST_F(Frame, ExceptionsAreLoggedWithTypePathAndOperationAndTheFrameGoesOn) {
    engine::registerType<Thrower>("CoreThrower");
    SceneObject& root = make("Root");
    probe(make("Before"), "before");
    // onEnable throws inside this call, yet addComponent still returns the component, which stays
    // enabled and is updated in the next frame.
    Thrower& t = make("Bad", &root).addComponent<Thrower>();
    probe(make("After"), "after");
    EXPECT_TRUE(logged("CoreThrower on Root/Bad: onEnable: bad enable"));
    take();
    frames(1);
    EXPECT_TRUE(logged("CoreThrower on Root/Bad: update: boom"));
    EXPECT_THAT(take(), ElementsAre("before.start", "after.start", "before.update", "after.update",
                                    "before.lateUpdate", "after.lateUpdate"));
    SceneObject& gone = make("Gone");
    t.nullTarget = &gone;
    t.useNull = true;
    // The reference was set to a live object and reads as null once that object is destroyed, so
    // using it raises a reportable error.
    engine.destroyImmediate(gone);
    frames(1);
    EXPECT_TRUE(logged("CoreThrower on Root/Bad: update: null reference"));
    // Two probes with one update and one lateUpdate each make four; their start calls were used up
    // in the earlier frame.
    EXPECT_EQ(take().size(), 4u) << "the others still updated";
}

TEST_F(Frame, UnregisteredTypesReportAsComponent) {
    // Local is never passed to registerType, so the error line has only the general name
    // "Component" to show.
    class Local : public engine::Component {
        void start() override { throw std::runtime_error("x"); }
    };
    make("O").addComponent<Local>();
    frames(1);
    EXPECT_TRUE(logged("Component on O: start: x"));
}

class PrivateUpdate : public engine::Component {
    void update() override {}
};
class InheritsUpdate : public Probe {
    using Probe::Probe;
};

TEST(HookMask, SeesOverridesIncludingInheritedAndPrivateOnes) {
    EXPECT_EQ(engine::hookMask<Quiet>(), 0u);
    // Exact equality also shows that the other hooks Probe has, such as start and onEnable, add no
    // bits to the mask.
    EXPECT_EQ(engine::hookMask<InheritsUpdate>(), engine::kHookUpdate | engine::kHookLateUpdate);
    EXPECT_NE(engine::hookMask<PrivateUpdate>() & engine::kHookUpdate, 0u);
}

TEST_F(Frame, TypeAddedWithoutItsHooksKnownStillUpdatesCorrectly) {
    // The untyped addComponent cannot see overrides: such components are walked until their base hook
    // runs once, which takes them out of the list without disturbing the others.
    class Untyped : public engine::Component {};
    probe(make("A"), "a");
    make("U").addComponent(std::make_unique<Untyped>());
    probe(make("B"), "b");
    // The first frame takes the untyped component out of the list; the next two show that nobody
    // was skipped or called twice, hence exactly three calls each.
    frames(3);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "b.update"), 3);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.lateUpdate"), 3);
}

} // namespace
