// Refs: valid until the end of the frame of a destroy, null afterwards and after their engine is gone,
// never confused with a later object in the same slot, and throwing NullRefError when dereferenced null.

#include "tests/unit/engine/core_probe.h"

using namespace coretest;
using engine::NullRefError;
using engine::Ref;
using engine::SceneObject;

namespace {

using Refs = EngineTest;

TEST_F(Refs, DestroyedTargetReadsLiveUntilTheEndOfTheFrameThenNull) {
    SceneObject& o = make("A");
    Probe& p = probe(o, "a");
    Ref<SceneObject> ro(&o);
    Ref<Probe> rp(&p);
    Ref<engine::Component> rc(rp); // to a base
    bool liveInLateUpdate = false;
    p.react = [&](Probe&, std::string_view hook) {
        if (hook == "update") engine.destroy(o);
        if (hook == "lateUpdate") liveInLateUpdate = static_cast<bool>(ro);
        if (hook == "onDestroy") {
            EXPECT_TRUE(rp) << "still reachable from its own onDestroy";
        }
    };
    frames(1);
    EXPECT_TRUE(liveInLateUpdate);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc);
    EXPECT_EQ(rp.get(), nullptr);
    EXPECT_THROW((void)rp->label(), NullRefError);
    EXPECT_THROW((void)*ro, NullRefError);
}

TEST_F(Refs, DeadRefEqualsNullAndNotALaterObjectInTheSameSlot) {
    Ref<SceneObject> dead(&make("A"));
    engine::Handle old = dead.handle();
    engine.destroyImmediate(*dead.get());
    SceneObject& b = make("B"); // most likely reuses the freed slot
    Ref<SceneObject> live(&b);
    EXPECT_TRUE(dead == nullptr);
    EXPECT_TRUE(dead == Ref<SceneObject>());
    EXPECT_FALSE(dead == live);
    EXPECT_NE(live.handle(), old) << "same slot maybe, never the same generation";
    EXPECT_TRUE(live == &b);
    live.reset();
    EXPECT_FALSE(live);
    EXPECT_TRUE(b.alive());
}

TEST(RefsAcrossEngines, NullOnceTheirEngineIsGoneAndNeverRevivedByTheNext) {
    Ref<SceneObject> obj;
    Ref<engine::Component> comp;
    Calls calls;
    {
        engine::Engine first;
        first.log().setEcho(false);
        SceneObject& o = first.createScene("S").createObject("A");
        obj = &o;
        comp = &o.addComponent<Probe>(calls, "a");
        first.keepAcrossScenes(o); // the persistent scene goes down with its engine too
        ASSERT_TRUE(obj && comp);
    }
    EXPECT_FALSE(obj);
    EXPECT_FALSE(comp);
    engine::Engine second;
    second.log().setEcho(false);
    for (int i = 0; i < 8; ++i)
        second.createScene("S").createObject("B").addComponent<Probe>(calls, "b");
    EXPECT_FALSE(obj);
    EXPECT_FALSE(comp);
}

TEST(RefsWithoutTarget, DefaultAndNullAreFalseAndThrowOnUse) {
    Ref<SceneObject> a;
    Ref<SceneObject> b = nullptr;
    EXPECT_FALSE(a);
    EXPECT_TRUE(a == b);
    EXPECT_THROW((void)a->name(), NullRefError);
}

} // namespace
