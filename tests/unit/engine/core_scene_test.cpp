// Scenes and lookups: tags, typed searches, paths, persistent objects, unloading; services; and the
// transform through a parent chain.

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>

#include "tests/unit/engine/core_probe.h"

using namespace coretest;
using engine::Engine;
using engine::SceneObject;
using engine::Vec3;
using ::testing::ElementsAre;

namespace {

using Scenes = EngineTest;

// Adds nothing but a type of its own: a search for Probe has to find it as well, while a search
// for Special has to pass over plain Probes.
class Special : public Probe {
    using Probe::Probe;
};

TEST_F(Scenes, FindWithTagSeesActiveObjectsInCreationOrderAndRetags) {
    SceneObject& a = make("A");
    SceneObject& b = make("B");
    SceneObject& c = make("C");
    // Tags are given in the order C, A, B, so a result in creation order cannot be mistaken for
    // one in tagging order.
    c.setTag("Enemy");
    a.setTag("Enemy");
    b.setTag("Enemy");
    EXPECT_EQ(engine.findWithTag("Enemy"), &a);
    a.setActive(false);
    EXPECT_EQ(engine.findWithTag("Enemy"), &b);
    std::vector<SceneObject*> all;
    engine.findAllWithTag("Enemy", all);
    EXPECT_THAT(all, ElementsAre(&b, &c));
    // The new tag has to take B out of the Enemy matches at once. A is still inactive, so C
    // becomes the first match.
    b.setTag("Player");
    EXPECT_EQ(engine.findWithTag("Enemy"), &c);
    EXPECT_TRUE(b.compareTag("Player"));
    engine.destroyImmediate(c);
    // A still carries the tag here, but it is inactive and so does not count.
    EXPECT_EQ(engine.findWithTag("Enemy"), nullptr);
    EXPECT_EQ(engine.findWithTag("enemy"), nullptr);
}

TEST_F(Scenes, FindObjectsOfTypeIsActiveOnlyInCreationOrderAcrossScenes) {
    engine::Scene& other = engine.createScene("Other", 1);
    Probe& p1 = probe(make("A"), "p1");
    // Made between p1 and p2 but in the second scene. The expected order p1, s1, p2 therefore
    // shows that matches are merged by creation and not listed scene by scene.
    Special& s1 = other.createObject("S").addComponent<Special>(calls, "s1");
    SceneObject& off = make("Off");
    off.setActive(false);
    // The component is added when its object is already inactive, and the search still has to
    // leave it out.
    probe(off, "hidden");
    Probe& p2 = probe(make("B"), "p2");
    std::vector<Probe*> found;
    engine.findObjectsOfType(found);
    EXPECT_THAT(found, ElementsAre(&p1, &s1, &p2));
    std::vector<Special*> specials;
    engine.findObjectsOfType(specials);
    EXPECT_THAT(specials, ElementsAre(&s1));
    EXPECT_EQ(engine.findObjectOfType<Probe>(), &p1);
    EXPECT_EQ(engine.findObjectOfType<Engine::System>(), nullptr);
}

// Destroyed components and objects leave the typed searches at once, however many go, and what is added
// later still comes in creation order.
TEST_F(Scenes, FindObjectsOfTypeForgetsTheDestroyed) {
    std::vector<Probe*> made;
    for (int i = 0; i < 9; ++i)
        made.push_back(&probe(make("P" + std::to_string(i)), "p"));
    // Both ways of destroying are covered: this one takes effect through the frame that follows,
    // the loop below without any frame. Together they remove six of the nine, leaving 3, 6 and 8.
    engine.destroy(*made[0]);
    engine.frame(1.0 / 60);
    for (int i : {1, 2, 4, 5, 7})
        engine.destroyImmediate(made[std::size_t(i)]->object());
    // The object is older than those of made[6] and made[8], yet its new component is expected
    // after theirs. The order follows when a component was added, not when its object was made.
    Probe& late = probe(made[3]->object(), "late");
    std::vector<Probe*> found;
    engine.findObjectsOfType(found);
    EXPECT_THAT(found, ElementsAre(made[3], made[6], made[8], &late));
    EXPECT_EQ(engine.findObjectOfType<Probe>(), made[3]);
    // This hides both Probes of the object, the old one and the late one, so the first match
    // passes to made[6].
    made[3]->object().setActive(false);
    EXPECT_EQ(engine.findObjectOfType<Probe>(), made[6]);
}

TEST_F(Scenes, PathsResolveThroughSameNamedSiblingsAndPersistentFirst) {
    SceneObject& ui = make("UI");
    make("Panel", &ui); // a first Panel without the child
    SceneObject& panel2 = make("Panel", &ui);
    SceneObject& button = make("Button", &panel2);
    // The first Panel has no Button, so the walk must go on to the next sibling of the same name
    // instead of giving up there.
    EXPECT_EQ(engine.findByPath("UI/Panel/Button"), &button);
    EXPECT_EQ(ui.find("Panel/Button"), &button);
    EXPECT_EQ(button.path(), "UI/Panel/Button");
    EXPECT_EQ(engine.findByPath("UI/Nope"), nullptr);
    EXPECT_EQ(engine.findByPath(""), nullptr);

    SceneObject& kept = engine.createScene("Later").createObject("UI");
    engine.keepAcrossScenes(kept);
    // Two roots are now called UI, and the kept one is the younger. Getting it back shows that
    // persistent objects are searched before those of ordinary scenes.
    EXPECT_EQ(engine.findByPath("UI"), &kept);
}

TEST_F(Scenes, UnloadDestroysItsObjectsButKeepsPersistentOnes) {
    SceneObject& stay = make("Stay");
    probe(stay, "stay");
    SceneObject& child = make("Child", &stay);
    probe(make("Go"), "go");
    engine.keepAcrossScenes(child); // moves the whole tree from its root
    EXPECT_EQ(stay.scene(), &engine.persistentScene());
    EXPECT_EQ(child.scene(), &engine.persistentScene());
    // Throws away the calls recorded during setup, so that the next check sees only what the
    // unload causes.
    take();
    engine.unloadScene(scene);
    // No frame has run since the unload, so outside a callback it works at once. Nothing from
    // "stay" may appear, since its tree left the scene beforehand.
    EXPECT_THAT(take(), ElementsAre("go.onDisable", "go.onDestroy"));
    EXPECT_TRUE(engine.scenes().empty());
    EXPECT_EQ(engine.activeScene(), nullptr);
    EXPECT_EQ(engine.findByPath("Stay/Child"), &child);
    frames(1);
    // This is the first frame of the test, so the survivor still gets its start call, and gets it
    // before its first update.
    EXPECT_THAT(take(), ElementsAre("stay.start", "stay.update", "stay.lateUpdate"));
}

TEST_F(Scenes, ReparentingIntoAnotherSceneMovesTheWholeSubtree) {
    engine::Scene& other = engine.createScene("Other");
    SceneObject& holder = other.createObject("Holder");
    SceneObject& o = make("O");
    SceneObject& child = make("Child", &o);
    probe(child, "child");
    o.setParent(&holder);
    EXPECT_EQ(child.scene(), &other);
    // The moved root must also leave the old scene's root list, not just point to its new scene.
    EXPECT_TRUE(scene.roots().empty());
    take();
    engine.unloadScene(scene);
    EXPECT_TRUE(calls.empty()) << "nothing of the moved tree belonged to the unloaded scene";
    EXPECT_EQ(engine.findByPath("Holder/O/Child"), &child);
}

TEST_F(Scenes, UnloadFromInsideACallbackWaitsForTheEndOfTheFrame) {
    Probe& p = probe(make("A"), "a");
    p.react = [&](Probe&, std::string_view hook) {
        // The request is made in the middle of a frame. The component still receives lateUpdate
        // afterwards, and onDisable and onDestroy follow only then.
        if (hook == "update") engine.unloadScene(scene);
    };
    take();
    frames(1);
    EXPECT_THAT(take(), ElementsAre("a.start", "a.update", "a.lateUpdate", "a.onDisable", "a.onDestroy"));
    EXPECT_TRUE(engine.scenes().empty());
}

TEST_F(Scenes, AnObjectKeptAfterAnUnloadInTheSameCallbackSurvivesIt) {
    SceneObject& player = make("Player");
    // Tells after the frame whether the player still exists, which a plain reference could not do.
    // It is tested before it is used below.
    engine::Ref<SceneObject> kept(&player);
    probe(player, "player");
    Probe& p = probe(make("Door"), "door");
    p.react = [&](Probe&, std::string_view hook) {
        if (hook != "update") return;
        // The order of these two calls is the point: the unload is asked for while the player
        // still belongs to the scene, and the player is moved out before the frame ends. What
        // counts is which scene an object is in when the unload is carried out.
        engine.unloadScene(scene);
        engine.keepAcrossScenes(player);
    };
    take();
    frames(1);
    EXPECT_THAT(take(),
                ElementsAre("player.start", "door.start", "player.update", "door.update", "player.lateUpdate",
                            "door.lateUpdate", "door.onDisable", "door.onDestroy"));
    ASSERT_TRUE(kept) << "kept across scenes before the end of the frame";
    EXPECT_EQ(engine.findByPath("Player"), kept.get());
    EXPECT_FALSE(kept->destroyPending());
    frames(1);
    // No second start: the player goes on as the same running object, and the door is silent.
    EXPECT_THAT(take(), ElementsAre("player.update", "player.lateUpdate"));
}

TEST_F(Scenes, ASceneUnloadedFromAnOnDestroyOfAnUnloadingSceneGoesInTheSamePass) {
    engine::Scene& hud = engine.createScene("Hud");
    // Bar is made before the level's object, so its calls come first in the frame, although its
    // destruction comes last.
    probe(hud.createObject("Bar"), "bar");
    Probe& p = probe(make("Level"), "level");
    p.react = [&](Probe&, std::string_view hook) {
        // Two requests in a chain: the one from update waits for the end of the frame, and
        // carrying it out triggers onDestroy, which asks for the second. The pass must pick up
        // requests that arrive while it is running.
        if (hook == "update") engine.unloadScene(scene);
        if (hook == "onDestroy") engine.unloadScene(hud); // the level takes its HUD with it
    };
    take();
    frames(1);
    EXPECT_THAT(take(), ElementsAre("bar.start", "level.start", "bar.update", "level.update",
                                    "bar.lateUpdate", "level.lateUpdate", "level.onDisable",
                                    "level.onDestroy", "bar.onDisable", "bar.onDestroy"));
    EXPECT_TRUE(engine.scenes().empty());
    frames(1);
    EXPECT_TRUE(take().empty()) << "nothing of the unloaded HUD still runs";
}

TEST_F(Scenes, UnloadingTheActiveSceneHandsOverToAnotherLoadedOneAtOnceEvenInsideACallback) {
    for (bool insideCallback : {false, true}) {
        engine::Scene& level = engine.createScene(insideCallback ? "Level2" : "Level1");
        engine.setActiveScene(&level);
        // Starts out as the level itself, so the check below fails if the callback never runs.
        engine::Scene* seen = &level;
        if (insideCallback) {
            Probe& p = probe(level.createObject("Exit"), "exit");
            // The lambda holds references to variables of this loop round, so the frame that calls
            // it has to run before the round ends.
            p.react = [&](Probe&, std::string_view hook) {
                if (hook != "update") return;
                engine.unloadScene(level);
                // Read inside the callback, while the destruction is still waiting: the change of
                // active scene must not wait with it.
                seen = engine.activeScene();
            };
            frames(1);
        } else {
            engine.unloadScene(level);
            seen = engine.activeScene();
        }
        // The fixture's scene is the one other scene loaded in both rounds, since Level1 is gone
        // before Level2 is made.
        EXPECT_EQ(seen, &scene) << (insideCallback ? "inside" : "outside") << " a callback";
    }
}

// Counts its destructions in an int owned by the test, which can still be read once the engine and
// its services are gone.
struct Counter {
    explicit Counter(int* d) : destroyed(d) {}
    ~Counter() { ++*destroyed; }
    int value = 0;
    int* destroyed;
};

// Reads its service in onDestroy: services must outlive every object.
class UsesCounter : public engine::Component {
    // There is no null check, so this depends on the service still being there when the engine's
    // destructor destroys the objects.
    void onDestroy() override { ++engine().service<Counter>()->value; }
};

TEST(Services, KeyedByTypeReplacedAndDestroyedAfterEveryObject) {
    int destroyed = 0;
    {
        // The inner scope ends the engine's life before the final count is read.
        Engine e;
        EXPECT_EQ(e.service<Counter>(), nullptr);
        e.setService(std::make_unique<Counter>(&destroyed));
        // The same type is the same key, so this takes the place of the first Counter instead of
        // standing beside it.
        Counter& second = e.setService(std::make_unique<Counter>(&destroyed));
        EXPECT_EQ(destroyed, 1) << "the replaced one goes at once";
        EXPECT_EQ(e.service<Counter>(), &second);
        e.createScene("S").createObject("A").addComponent<UsesCounter>();
    }
    // One destruction came from the replacement, the other from the end of the engine.
    EXPECT_EQ(destroyed, 2);
}

// Compares each component on its own with an absolute tolerance of 0.0001, enough to absorb the
// rounding of the rotations below.
bool near(Vec3 a, Vec3 b) {
    return glm::all(glm::epsilonEqual(a, b, 1e-4f));
}

TEST_F(Scenes, TransformComposesParentRotationScaleAndKeepsWorldOnReparent) {
    SceneObject& parent = make("P");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setLocalRotation(engine::euler(0, 90, 0)); // yaw 90: forward becomes +X
    parent.transform().setLocalScale({2, 2, 2});
    SceneObject& child = make("C", &parent);
    child.transform().setLocalPosition({0, 0, 1});
    // Scale first, then rotation, then translation: (0,0,1) doubles to (0,0,2), the yaw turns it
    // to (2,0,0), and the parent's position brings it to (12,0,0).
    EXPECT_TRUE(near(child.transform().position(), {12, 0, 0}));
    EXPECT_TRUE(near(child.transform().forward(), {1, 0, 0}));
    EXPECT_TRUE(near(child.transform().lossyScale(), {2, 2, 2}));
    // The same steps backwards: (12,0,0) less the position is (2,0,0), turned back it is (0,0,2),
    // and halved it is (0,0,1).
    EXPECT_TRUE(near(parent.transform().inverseTransformPoint({12, 0, 0}), {0, 0, 1}));

    // A world position has to be converted to a local one under the parent. Here that is
    // (0,2.5,-5), which the parent's scale, turn and offset bring back to (0,5,0).
    child.transform().setPosition({0, 5, 0});
    EXPECT_TRUE(near(child.transform().position(), {0, 5, 0}));
    // By default the world placement is kept, so without a parent the local values take over the
    // world ones, including the scale of 2 that came from the parent.
    child.setParent(nullptr);
    EXPECT_TRUE(near(child.transform().localPosition(), {0, 5, 0}));
    EXPECT_TRUE(near(child.transform().localScale(), {2, 2, 2}));
    // With false the local values stay as they are, and it is the world placement that jumps.
    child.setParent(&parent, false);
    EXPECT_TRUE(near(child.transform().localPosition(), {0, 5, 0}));

    SceneObject& looker = make("L");
    looker.transform().lookAt({0, 0, -3});
    EXPECT_TRUE(near(looker.transform().forward(), {0, 0, -1}));
}

TEST_F(Scenes, ComponentLookupsWalkTheHierarchy) {
    SceneObject& root = make("Root");
    SceneObject& mid = make("Mid", &root);
    SceneObject& leaf = make("Leaf", &mid);
    Special& s = leaf.addComponent<Special>(calls, "s");
    Probe& p = probe(root, "p");
    EXPECT_EQ(root.getComponentInChildren<Special>(), &s);
    // Special derives from Probe, so the leaf's own component already matches and the search does
    // not reach the root.
    EXPECT_EQ(leaf.getComponentInParent<Probe>(), &s) << "self first";
    EXPECT_EQ(mid.getComponentInParent<Probe>(), &p);
    mid.setActive(false);
    // The leaf was not switched off itself, but an inactive parent is enough to hide it. Passing
    // true in the next check includes inactive objects.
    EXPECT_EQ(root.getComponentInChildren<Special>(), nullptr);
    EXPECT_EQ(root.getComponentInChildren<Special>(true), &s);
    std::vector<Probe*> all;
    root.getComponentsInChildren(all, true);
    // s was added before p, yet p comes first: the order is that of the hierarchy, parent before
    // child.
    EXPECT_THAT(all, ElementsAre(&p, &s));
}

namespace {
// The world placement worked out afresh from the local values up the chain.
engine::Mat4 chainMatrix(const SceneObject& o) {
    const engine::Transform& t = o.transform();
    // With column vectors the rightmost factor acts first: scale, then rotation, then translation.
    engine::Mat4 m = glm::translate(engine::Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                     glm::scale(engine::Mat4(1.0f), t.localScale());
    // The parent's matrix goes on the left, so a point passes through the object's own values
    // first and the root's last.
    return o.parent() ? chainMatrix(*o.parent()) * m : m;
}
// Multiplies the rotations alone, parent first, and leaves scale out. Normalising at each level
// keeps rounding from building up along the chain. A root's local rotation is returned unchanged.
engine::Quat chainRotation(const SceneObject& o) {
    return o.parent() ? glm::normalize(chainRotation(*o.parent()) * o.transform().localRotation())
                      : o.transform().localRotation();
}
} // namespace

// Anything that moves an object in the world, its own change or one above it, moves its world stamp on;
// reading its placement does not.
TEST_F(Scenes, WorldStampMovesWithEveryChangeOfPlacementUpTheChain) {
    SceneObject& root = make("Root");
    SceneObject& mid = make("Mid", &root);
    SceneObject& leaf = make("Leaf", &mid);
    SceneObject& other = make("Other");
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases run in this order on the same objects and build on each other: the new parent's
    // move reaches the leaf only because the case before it put the leaf there.
    const Case cases[] = {
        {"own local position", [&] { leaf.transform().setLocalPosition({1, 0, 0}); }},
        {"own world position", [&] { leaf.transform().setPosition({2, 0, 0}); }},
        {"own rotation", [&] { leaf.transform().setRotation(engine::euler({0, 30, 0})); }},
        {"own local rotation", [&] { leaf.transform().setLocalEulerAngles({0, 40, 0}); }},
        {"own turn", [&] { leaf.transform().rotate({0, 5, 0}); }},
        {"own look", [&] { leaf.transform().lookAt({5, 0, 9}); }},
        {"own translation", [&] { leaf.transform().translate({0, 1, 0}); }},
        {"own scale", [&] { leaf.transform().setLocalScale({2, 2, 2}); }},
        {"parent's position", [&] { mid.transform().setLocalPosition({0, 3, 0}); }},
        {"root's rotation", [&] { root.transform().setLocalRotation(engine::euler({10, 0, 0})); }},
        {"new parent", [&] { leaf.setParent(&other, false); }},
        {"new parent's move", [&] { other.transform().translate({1, 1, 1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the reads, which may work out and store world values. The stamp has to be
        // the same after them and greater after the change.
        const uint64_t before = leaf.transform().worldStamp();
        (void)leaf.transform().position();
        (void)leaf.transform().rotation();
        EXPECT_EQ(leaf.transform().worldStamp(), before) << "reading";
        c.change();
        EXPECT_GT(leaf.transform().worldStamp(), before);
        // What was read before the change is not handed out again.
        EXPECT_EQ(leaf.transform().localToWorld(), chainMatrix(leaf));
        // The fourth column of the matrix holds the translation. The comparison is exact, so
        // reordering the arithmetic in chainMatrix could fail it through rounding alone.
        EXPECT_EQ(leaf.transform().position(), engine::Vec3(chainMatrix(leaf)[3]));
        // Rotations get a small tolerance, unlike the matrix. The difference is taken by
        // component, so a quaternion of opposite sign would fail even though it stands for the
        // same rotation.
        const engine::Quat d = leaf.transform().rotation() - chainRotation(leaf);
        EXPECT_LT(std::abs(d.w) + std::abs(d.x) + std::abs(d.y) + std::abs(d.z), 1e-6f);
    }
    const uint64_t leafNow = leaf.transform().worldStamp();
    // By now the leaf hangs under other, so a change to its former parent must leave its stamp
    // alone.
    mid.transform().setLocalPosition({9, 9, 9}); // no longer above the leaf
    EXPECT_EQ(leaf.transform().worldStamp(), leafNow);
}

// An interface that is not the component's first base: a cast to it moves the pointer.
struct Tagged {
    virtual ~Tagged() = default;
    // Read back through the looked-up pointer: one that was not moved to the Tagged part would
    // read other memory than this 7.
    int tagValue = 7;
};
struct TaggedProbe : Tagged, Probe {
    using Probe::Probe;
};

// Lookups go by the stored type number after the first sight of each type; every later answer must be
// what dynamic_cast gives, for derived types, interfaces at an offset and misses alike.
TEST_F(Scenes, ComponentLookupsByTypeNumberAgreeWithDynamicCast) {
    std::vector<SceneObject*> objects;
    // Three objects with the same components: the first brings the first lookups of each type, the
    // others repeat them and have to get matching answers.
    for (int i = 0; i < 3; ++i) {
        SceneObject& o = make("O" + std::to_string(i));
        probe(o, "plain");
        o.addComponent<TaggedProbe>(calls, "tagged");
        o.addComponent<Special>(calls, "special");
        objects.push_back(&o);
    }
    for (SceneObject* o : objects) {
        // The indexes below rely on the order of adding: 0 is plain, 1 is tagged, 2 is special.
        engine::Component* tagged = o->components()[1].get();
        EXPECT_EQ(o->getComponent<Tagged>(), dynamic_cast<Tagged*>(tagged));
        EXPECT_EQ(o->getComponent<Tagged>()->tagValue, 7);
        EXPECT_EQ(o->getComponent<Special>(), dynamic_cast<Special*>(o->components()[2].get()));
        // All three components are Probes, so the first one added must win.
        EXPECT_EQ(o->getComponent<Probe>(), dynamic_cast<Probe*>(o->components()[0].get()));
        // Misses need checking too: the tagged component is a Probe but not a Special, and the
        // plain one is no Tagged.
        EXPECT_EQ(engine::componentCast<Special>(tagged), nullptr);
        EXPECT_EQ(engine::componentCast<Tagged>(o->components()[0].get()), nullptr);
        std::vector<Tagged*> all;
        o->getComponents(all);
        EXPECT_THAT(all, ElementsAre(dynamic_cast<Tagged*>(tagged)));
    }
}

} // namespace
