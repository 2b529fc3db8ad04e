// Lifecycle order: awake/onEnable/start/update/lateUpdate/onDisable/onDestroy, activation (late, nested,
// in batches), disabled components and destruction.

#include "tests/unit/engine/core_probe.h"

using namespace coretest;
using engine::Ref;
using engine::SceneObject;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Lifecycle = EngineTest;

TEST_F(Lifecycle, LiveObjectRunsFullOrderOnceEach) {
    SceneObject& o = make("A");
    probe(o, "a");
    EXPECT_THAT(take(), ElementsAre("a.awake", "a.onEnable"));
    frames(2);
    // start is held until the first frame and runs once just before the first update, so two
    // frames give one start and two update/lateUpdate pairs.
    EXPECT_THAT(take(), ElementsAre("a.start", "a.update", "a.lateUpdate", "a.update", "a.lateUpdate"));
    o.setActive(false);
    EXPECT_THAT(take(), ElementsAre("a.onDisable"));
    frames(1);
    EXPECT_THAT(take(), IsEmpty());
    o.setActive(true); // awake and start do not run again
    frames(1);
    EXPECT_THAT(take(), ElementsAre("a.onEnable", "a.update", "a.lateUpdate"));
    engine.destroy(o);
    EXPECT_THAT(take(), IsEmpty()) << "destroy waits for the end of the frame";
    frames(1);
    EXPECT_THAT(take(), ElementsAre("a.update", "a.lateUpdate", "a.onDisable", "a.onDestroy"));
}

TEST_F(Lifecycle, InactiveObjectWaitsForActivationThenParentsBeforeChildren) {
    SceneObject& root = make("Root");
    root.setActive(false);
    SceneObject& child = make("Child", &root);
    SceneObject& grand = make("Grand", &child);
    probe(root, "root");
    probe(child, "child");
    probe(grand, "grand");
    frames(2);
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_FALSE(grand.activeInHierarchy());
    root.setActive(true);
    // Activation finishes one object before it goes down to its child: root gets awake and
    // onEnable before child gets awake.
    EXPECT_THAT(take(), ElementsAre("root.awake", "root.onEnable", "child.awake", "child.onEnable",
                                    "grand.awake", "grand.onEnable"));
    frames(1);
    EXPECT_THAT(take(),
                ElementsAre("root.start", "child.start", "grand.start", "root.update", "child.update",
                            "grand.update", "root.lateUpdate", "child.lateUpdate", "grand.lateUpdate"));
}

// Two flags count here: a parent's activation reaches only children whose own flag is on, so child
// needs its own setActive(true) as well.
TEST_F(Lifecycle, ChildInactiveSelfStaysAsleepWhenParentActivates) {
    SceneObject& root = make("Root");
    root.setActive(false);
    SceneObject& child = make("Child", &root);
    child.setActive(false);
    probe(child, "child");
    root.setActive(true);
    EXPECT_THAT(take(), IsEmpty());
    child.setActive(true);
    EXPECT_THAT(take(), ElementsAre("child.awake", "child.onEnable"));
}

// The probe records a hook before it reacts, so b's hooks appear after a.update and before
// a.lateUpdate. Activation takes effect at once, but b gets no start, update or lateUpdate in the
// frame that is already running.
TEST_F(Lifecycle, ActivationInsideACallbackRunsNestedAndStartsNextFrame) {
    SceneObject& b = make("B");
    b.setActive(false);
    probe(b, "b");
    SceneObject& a = make("A");
    Probe& pa = probe(a, "a");
    pa.react = [&](Probe&, std::string_view hook) {
        if (hook == "update") b.setActive(true);
    };
    take();
    frames(1);
    EXPECT_THAT(take(), ElementsAre("a.start", "a.update", "b.awake", "b.onEnable", "a.lateUpdate"));
    pa.react = nullptr;
    frames(1);
    // b was created first, so it comes first within the type.
    EXPECT_THAT(take(), ElementsAre("b.start", "b.update", "a.update", "b.lateUpdate", "a.lateUpdate"));
}

// late is activated from inside first.awake, so its awake and onEnable both complete before first
// gets its own onEnable. second sits on the same object as first but still has to wait for that
// whole nested chain.
TEST_F(Lifecycle, ObjectActivatedInAwakeOfAnotherIsAwakenedBeforeTheRestGoesOn) {
    SceneObject& late = make("Late");
    late.setActive(false);
    probe(late, "late");
    SceneObject& a = make("A");
    a.setActive(false);
    Probe& first = probe(a, "first");
    probe(a, "second");
    first.react = [&](Probe&, std::string_view hook) {
        if (hook == "awake") late.setActive(true);
    };
    a.setActive(true);
    EXPECT_THAT(take(), ElementsAre("first.awake", "late.awake", "late.onEnable", "first.onEnable",
                                    "second.awake", "second.onEnable"));
}

// b is awakened on the spot because the activation of o is already under way when a.awake adds it.
// That activation must then not awaken b again, which is why b.awake and b.onEnable appear once
// each.
TEST_F(Lifecycle, ComponentAddedInAwakeOfAnotherIsAwakenedOnceNested) {
    SceneObject& o = make("A");
    o.setActive(false);
    Probe& a = probe(o, "a");
    a.react = [&](Probe&, std::string_view hook) {
        if (hook == "awake") probe(o, "b");
    };
    o.setActive(true);
    EXPECT_THAT(take(), ElementsAre("a.awake", "b.awake", "b.onEnable", "a.onEnable"));
}

// B is created in the middle of the start phase and still joins it: b.start comes before the first
// update, unlike an object activated during update, which has to wait for the next frame.
TEST_F(Lifecycle, ObjectsCreatedInStartStartInTheSameFrame) {
    Probe& a = probe(make("A"), "a");
    a.react = [&](Probe&, std::string_view hook) {
        if (hook == "start") probe(make("B"), "b");
    };
    take();
    frames(1);
    EXPECT_THAT(take(), ElementsAre("a.start", "b.awake", "b.onEnable", "b.start", "a.update", "b.update",
                                    "a.lateUpdate", "b.lateUpdate"));
}

TEST_F(Lifecycle, LoadBatchRunsNothingUntilFinishThenFileOrderDepthFirst) {
    SceneObject& live = make("Live");
    Ref<Probe> seenByAwake;
    {
        engine::Engine::LoadBatch batch(engine);
        SceneObject& root = make("Root");
        SceneObject& c1 = make("C1", &root);
        SceneObject& g1 = make("G1", &c1);
        SceneObject& c2 = make("C2", &root);
        SceneObject& off = make("Off");
        off.setActive(false);
        Probe& pr = probe(root, "root");
        probe(c1, "c1");
        probe(g1, "g1");
        Probe& pc2 = probe(c2, "c2");
        probe(off, "off");
        probe(live, "live"); // added to a live object during the batch: deferred too
        // Refs set during loading are visible to every awake, even one pointing at a later object.
        pr.react = [&, target = Ref<Probe>(&pc2)](Probe&, std::string_view hook) {
            if (hook == "awake") seenByAwake = target;
        };
        EXPECT_TRUE(engine.loading());
        EXPECT_FALSE(root.activeInHierarchy());
        EXPECT_THAT(take(), IsEmpty());
        batch.finish();
        // The root tree goes down one branch before the next: g1, under c1, precedes c2. live
        // comes last although its object is older than the batch.
        EXPECT_THAT(take(),
                    ElementsAre("root.awake", "root.onEnable", "c1.awake", "c1.onEnable", "g1.awake",
                                "g1.onEnable", "c2.awake", "c2.onEnable", "live.awake", "live.onEnable"));
        batch.finish(); // once only
        EXPECT_THAT(take(), IsEmpty());
    }
    EXPECT_TRUE(seenByAwake);
    EXPECT_FALSE(engine.loading());
}

// inner leaves its scope while outer is still open, so the hooks stay queued until outer.finish()
// releases them.
TEST_F(Lifecycle, NestedBatchesRunAtTheOutermostFinish) {
    engine::Engine::LoadBatch outer(engine);
    {
        engine::Engine::LoadBatch inner(engine);
        probe(make("A"), "a");
    }
    EXPECT_THAT(take(), IsEmpty());
    outer.finish();
    EXPECT_THAT(take(), ElementsAre("a.awake", "a.onEnable"));
}

TEST_F(Lifecycle, DisabledComponentIsAwakenedButNotEnabledOrUpdated) {
    SceneObject& o = make("A");
    // Built by hand because probe() would add an enabled component, and onEnable would run before
    // the test could disable it.
    auto owned = std::make_unique<Probe>(calls, "a");
    owned->setEnabled(false);
    Probe& p = static_cast<Probe&>(o.addComponent(std::move(owned)));
    EXPECT_FALSE(p.isActiveAndEnabled());
    frames(2);
    // awake depends on the object being active, not on the component's enabled flag; onEnable,
    // start and the updates need both.
    EXPECT_THAT(take(), ElementsAre("a.awake"));
    p.setEnabled(true);
    frames(1);
    EXPECT_THAT(take(), ElementsAre("a.onEnable", "a.start", "a.update", "a.lateUpdate"));
    p.setEnabled(false);
    frames(1);
    EXPECT_THAT(take(), ElementsAre("a.onDisable"));
}

// The pending start survives being disabled: the first frame passes it by without using it up, and
// it runs in the first frame after the second onEnable. awake is not repeated.
TEST_F(Lifecycle, ComponentDisabledBeforeItsFirstFrameStartsOnlyOnceEnabledAgain) {
    Probe& p = probe(make("A"), "a");
    p.setEnabled(false);
    frames(1);
    p.setEnabled(true);
    frames(1);
    EXPECT_THAT(take(), ElementsAre("a.awake", "a.onEnable", "a.onDisable", "a.onEnable", "a.start",
                                    "a.update", "a.lateUpdate"));
}

// The object is destroyed without its probe ever having been active, so there is no awake to pair
// with and no hook runs at all.
TEST_F(Lifecycle, ComponentAddedToInactiveObjectWaitsAndOnDestroyNeedsAwake) {
    SceneObject& o = make("A");
    o.setActive(false);
    probe(o, "a");
    engine.destroy(o);
    frames(1);
    EXPECT_THAT(take(), IsEmpty()) << "never awakened, so no onDisable/onDestroy";
}

TEST_F(Lifecycle, DestroyTearsDownTheTreeParentsFirstAtTheEndOfTheFrame) {
    SceneObject& root = make("Root");
    SceneObject& child = make("Child", &root);
    probe(root, "root");
    probe(child, "child");
    frames(1);
    take();
    Ref<SceneObject> childRef(&child);
    engine.destroy(root);
    engine.destroy(root); // a second request is ignored
    EXPECT_TRUE(childRef);
    frames(1);
    // Teardown makes two passes over the tree, onDisable for both objects and then onDestroy for
    // both, so a child is already disabled when its parent's onDestroy runs.
    EXPECT_THAT(take(),
                ElementsAre("root.update", "child.update", "root.lateUpdate", "child.lateUpdate",
                            "root.onDisable", "child.onDisable", "root.onDestroy", "child.onDestroy"));
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(scene.roots().empty());
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObject) {
    SceneObject& o = make("A");
    Probe& a = probe(o, "a");
    probe(o, "b");
    frames(1);
    take();
    engine.destroy(a);
    frames(1);
    EXPECT_THAT(take(), ElementsAre("a.update", "b.update", "a.lateUpdate", "b.lateUpdate", "a.onDisable",
                                    "a.onDestroy"));
    ASSERT_EQ(o.components().size(), 1u);
    frames(1);
    EXPECT_THAT(take(), ElementsAre("b.update", "b.lateUpdate"));
}

// a.onDestroy asks for b's destruction while the end-of-frame pass is running. That pass must pick
// up the new request, so b is torn down before frame() returns instead of a frame later.
TEST_F(Lifecycle, OnDestroyMayDestroyOthersInTheSamePass) {
    SceneObject& a = make("A");
    SceneObject& b = make("B");
    Probe& pa = probe(a, "a");
    probe(b, "b");
    pa.react = [&](Probe&, std::string_view hook) {
        if (hook == "onDestroy") engine.destroy(b);
    };
    take();
    engine.destroy(a);
    engine.frame(0);
    EXPECT_THAT(take(),
                ElementsAre("a.start", "b.start", "a.update", "b.update", "a.lateUpdate", "b.lateUpdate",
                            "a.onDisable", "a.onDestroy", "b.onDisable", "b.onDestroy"));
    EXPECT_TRUE(scene.roots().empty());
}

TEST_F(Lifecycle, DestroyWithDelayCountsScaledTime) {
    SceneObject& o = make("A");
    Ref<SceneObject> ref(&o);
    engine.destroy(o, 0.5);
    // At 1/60 s a frame, 0.5 s is 30 frames; 29 make about 0.483 s, just short.
    frames(29);
    EXPECT_TRUE(ref);
    engine.time().timeScale = 0;
    frames(30);
    EXPECT_TRUE(ref) << "paused time does not count";
    engine.time().timeScale = 1;
    // The total is now 31 running frames, about 0.517 s; the spare frame absorbs rounding in the
    // summed steps.
    frames(2);
    EXPECT_FALSE(ref);
}

// Moving o changes whether its hierarchy is active, so the hooks run inside setParent, without a
// frame. o was awakened before the move, so coming back gives onEnable alone.
TEST_F(Lifecycle, ReparentingUnderInactiveParentDisablesAndBackEnables) {
    SceneObject& off = make("Off");
    off.setActive(false);
    SceneObject& o = make("A");
    probe(o, "a");
    take();
    o.setParent(&off);
    EXPECT_FALSE(o.activeInHierarchy());
    EXPECT_THAT(take(), ElementsAre("a.onDisable"));
    o.setParent(nullptr);
    EXPECT_THAT(take(), ElementsAre("a.onEnable"));
    EXPECT_EQ(scene.roots().back(), &o);
}

// a switches its own object off from onEnable. a gets its onDisable at once, and the activation
// must stop there: b is not even awakened.
TEST_F(Lifecycle, DisablingDuringOnEnableIsHonoured) {
    SceneObject& o = make("A");
    o.setActive(false);
    Probe& p = probe(o, "a");
    probe(o, "b");
    p.react = [&](Probe&, std::string_view hook) {
        if (hook == "onEnable") o.setActive(false);
    };
    o.setActive(true);
    EXPECT_THAT(take(), ElementsAre("a.awake", "a.onEnable", "a.onDisable"));
    EXPECT_FALSE(o.activeInHierarchy());
    p.react = nullptr;
    o.setActive(true);
    EXPECT_THAT(take(), ElementsAre("a.onEnable", "b.awake", "b.onEnable"));
}

// The second quit() adds nothing, and off's probe, never awakened, is not told.
TEST_F(Lifecycle, QuitTellsEveryAwakenedComponentOnce) {
    probe(make("A"), "a");
    SceneObject& off = make("Off");
    off.setActive(false);
    probe(off, "off");
    take();
    engine.quit();
    engine.quit();
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_THAT(take(), ElementsAre("a.onApplicationQuit"));
}

TEST_F(Lifecycle, EngineTeardownRunsOnDisableAndOnDestroy) {
    // Outlives the engine because the probe still writes to it from the engine's destructor.
    Calls local;
    {
        engine::Engine e;
        e.log().setEcho(false);
        e.createScene("S").createObject("A").addComponent<Probe>(local, "a");
    }
    EXPECT_THAT(local, ElementsAre("a.awake", "a.onEnable", "a.onDisable", "a.onDestroy"));
}

} // namespace
