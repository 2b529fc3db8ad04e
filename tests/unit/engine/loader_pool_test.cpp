// Pools: copies built ahead, handed out, and given back by destroy instead of being deleted.
#include <gtest/gtest.h>

#include "platform/engine/pool.h"
#include "tests/support/alloc_counter.h"
#include "tests/unit/engine/loader_fixture.h"

namespace reflect {
namespace {

// The fixture's content root must be set before this is resolved. reserve and take are given the
// ref, while waiting is asked with the same path as plain text.
const TemplateRef kPatrol{"enemies/patrol"};

class PoolTest : public LoaderTest {
protected:
    engine::Pools& pools() { return engine::Pools::of(engine); }
    // Destroyed copies go back to their pool when a frame ends, so tests run one between destroy
    // and any check of waiting.
    void frame() { engine.frame(1.0 / 60); }
};

TEST_F(PoolTest, AReservedCopyWaitsAsleepAndWakesWhereItIsTaken) {
    pools().reserve(kPatrol, 1, &scene);
    EXPECT_EQ(pools().waiting("enemies/patrol"), 1);
    EXPECT_TRUE(journal().empty()) << "nothing wakes in the pool";
    SceneObject* copy = pools().take(kPatrol, Vec3(3, 0, 1), engine::euler(0, 90, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(pools().waiting("enemies/patrol"), 0);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_NEAR(copy->transform().position().x, 3, 1e-5);
    // Both calls happen inside take, before any frame has run, and awake comes first.
    EXPECT_EQ(journal(), (std::vector<std::string>{"awake Patrol", "onEnable Patrol"}));
    EXPECT_EQ(copy->getComponent<Probe>()->other.get(), copy->find("Gun/Muzzle")) << "refs inside the copy";
}

TEST_F(PoolTest, ADestroyedCopyComesBackAtTheEndOfTheFrameAsIfNew) {
    pools().reserve(kPatrol, 1, &scene);
    SceneObject* copy = pools().take(kPatrol, Vec3(0), engine::kIdentity);
    ASSERT_NE(copy, nullptr);
    // start does not run in take. It needs a frame, so started would still be false here without
    // this one.
    frame();
    Probe* probe = copy->getComponent<Probe>();
    EXPECT_TRUE(probe->started());
    // The Refs are made before the destroy so they belong to this use of the copy. The raw
    // pointers stay usable afterwards because the objects are kept.
    Ref<SceneObject> oldRef(copy);
    Ref<Probe> oldProbe(probe);
    SceneObject* gun = copy->find("Gun");
    // Change both a pose and an active flag on a child, since the return to the pool must undo
    // each of them.
    gun->transform().setLocalPosition(Vec3(0, 9, 0));
    gun->setActive(false);
    engine.destroy(*copy);
    EXPECT_TRUE(oldRef) << "like a destroy: the copy reads live until the end of the frame";
    frame();
    EXPECT_FALSE(oldRef) << "refs to the used copy read null";
    EXPECT_FALSE(oldProbe);
    EXPECT_EQ(pools().waiting("enemies/patrol"), 1);
    // Only the root is switched off while waiting. The child's own flag goes back to its built
    // value, on.
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(gun->transform().localPosition(), Vec3(0)) << "the built pose is back";
    EXPECT_TRUE(gun->activeSelf());

    // The first use left awake and onEnable entries, which would hide what the second take adds.
    journal().clear();
    SceneObject* again = pools().take(kPatrol, Vec3(5, 0, 0), engine::kIdentity);
    EXPECT_EQ(again, copy) << "the same objects, used again";
    EXPECT_EQ(again->getComponent<Probe>()->other.get(), again->find("Gun/Muzzle"))
        << "refs inside the copy still point into it (a ragdoll's joints to their parts)";
    EXPECT_EQ(journal(), (std::vector<std::string>{"onEnable Patrol"})) << "awake runs once per copy";
    EXPECT_FALSE(probe->started());
    frame();
    EXPECT_TRUE(probe->started()) << "start runs at each use";
}

TEST_F(PoolTest, WithNoneWaitingANewCopyIsBuiltAndJoinsThePool) {
    // Nothing was reserved, so both takes have to build.
    SceneObject* a = pools().take(kPatrol, Vec3(0), engine::kIdentity);
    SceneObject* b = pools().take(kPatrol, Vec3(1, 0, 0), engine::kIdentity);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    engine.destroy(*a);
    engine.destroy(*b);
    frame();
    EXPECT_EQ(pools().waiting("enemies/patrol"), 2);
    EXPECT_EQ(scene.roots().size(), 2u) << "kept, not deleted";
}

TEST_F(PoolTest, ACopyGoesForGoodWithItsScene) {
    engine::Scene& other = engine.createScene("Other", 1);
    pools().reserve(kPatrol, 1, &other);
    engine.unloadScene(other);
    frame();
    EXPECT_EQ(pools().waiting("enemies/patrol"), 0);
    // The pool must not hand out the copy that went with the other scene, so a new one is built in
    // the fixture's scene.
    SceneObject* fresh = pools().take(kPatrol, Vec3(0), engine::kIdentity);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->scene(), &scene);
}

TEST_F(PoolTest, ACopyOfAnotherTemplateNeverComesOutOfTheWrongPool) {
    engine::Scene& other = engine.createScene("Other", 1);
    pools().reserve(kPatrol, 1, &other);
    engine.unloadScene(other);
    frame();
    pools().reserve(TemplateRef{"enemies/squad"}, 1, &scene); // may take the gone copy's record
    SceneObject* patrol = pools().take(kPatrol, Vec3(0), engine::kIdentity);
    ASSERT_NE(patrol, nullptr);
    // The name shows which template the copy came from. The squad copy still waiting shows that
    // this take did not use it up.
    EXPECT_EQ(patrol->name(), "Patrol");
    EXPECT_EQ(pools().waiting("enemies/squad"), 1);
}

TEST_F(PoolTest, TakingAndGivingBackAllocatesNothingOnceWarm) {
    pools().reserve(kPatrol, 2, &scene);
    // The frame at the end is part of the cycle: without it the next take would find nothing
    // waiting and would build, which allocates.
    auto cycle = [&] {
        SceneObject* a = pools().take(kPatrol, Vec3(0), engine::kIdentity);
        SceneObject* b = pools().take(kPatrol, Vec3(1, 0, 0), engine::kIdentity);
        engine.destroy(*a);
        engine.destroy(*b);
        frame();
    };
    for (int i = 0; i < 3; ++i)
        cycle();
    // Ten cycles wake two copies each and so add 20 onEnable entries. The 64 spare slots keep the
    // vector from growing while allocations are counted.
    journal().reserve(journal().size() + 64);
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 10; ++i)
        cycle();
    EXPECT_EQ(counter.count(), 0);
}

} // namespace
} // namespace reflect
