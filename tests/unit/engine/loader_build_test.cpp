// Good content: object keys, fields and refs all set before any awake, wake order, template instances
// with overrides (also through a nested template), and copies made at run time.
#include "tests/unit/engine/loader_fixture.h"

#include "tests/support/alloc_counter.h"

namespace reflect {
namespace {

// An ASSERT that fails in a helper leaves just the helper, not the test that called it. That is
// why the loadLevels calls are wrapped in ASSERT_NO_FATAL_FAILURE: without it a test would go on
// with null pointers.
class LoaderBuildTest : public LoaderTest {
protected:
    void loadLevel() {
        engine::LoadResult r = load(contentDir() / "scenes" / "Level.json");
        ASSERT_TRUE(r.ok()) << ::testing::PrintToString(r.errors);
        ASSERT_EQ(r.roots.size(), 2u);
    }

    // A gameplay scene whose "Levels" holds Level01 and Level02.
    void loadLevels(const char* json, SceneObject*& one, SceneObject*& two) {
        auto r = engine::loadSceneText(engine, scene, json, "gameplay.json");
        ASSERT_TRUE(r.ok()) << ::testing::PrintToString(r.errors);
        // Looked up by path after the load, which also works for levels that are inactive or still
        // waiting to be built.
        one = find("Levels/Level01");
        two = find("Levels/Level02");
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
    }
};

TEST_F(LoaderBuildTest, EveryFieldAndRefIsSetBeforeAnyAwake) {
    loadLevel();
    Probe* spawner = get<Probe>("Spawner");
    ASSERT_NE(spawner, nullptr);
    // Spawner is the first object of the file and points at objects written after it.
    EXPECT_TRUE(spawner->otherSetAtAwake);
    EXPECT_TRUE(spawner->peerSetAtAwake);
    // The AtAwake fields keep what awake saw. The checks on other and peer below would pass even
    // if the refs were filled in after awake, so they cannot replace these.
    EXPECT_EQ(spawner->countAtAwake, 3);
    EXPECT_EQ(spawner->other.get(), find("Level/WP2"));
    EXPECT_EQ(spawner->peer.get(), get<Probe>("Level/Guard"));
    EXPECT_TRUE(get<Probe>("Level/Enemy1")->otherSetAtAwake) << "template refs too";
}

TEST_F(LoaderBuildTest, ObjectsWakeInFileOrderDepthFirstAndInactiveOnesWait) {
    loadLevel();
    // Each object gets awake and onEnable as a pair before the next object starts; the loader does
    // not run all the awakes first. Level/Hidden is inactive and must be absent here.
    const std::vector<std::string> expected = {
        "awake Spawner",          "onEnable Spawner",          "awake Level/Guard",  "onEnable Level/Guard",
        "awake Level/Enemy1",     "onEnable Level/Enemy1",     "awake Level/Enemy2", "onEnable Level/Enemy2",
        "awake Level/Squad/Lead", "onEnable Level/Squad/Lead",
    };
    EXPECT_EQ(journal(), expected);
    SceneObject* hidden = find("Level/Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->activeSelf());
    // Cleared so that the comparison below sees just what switching the object on adds.
    journal().clear();
    hidden->setActive(true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"awake Level/Hidden", "onEnable Level/Hidden"}));
}

TEST_F(LoaderBuildTest, ObjectKeysAndFieldValuesArrive) {
    loadLevel();
    SceneObject* level = find("Level");
    EXPECT_EQ(level->tag(), "Finish");
    EXPECT_EQ(level->layer(), 8);
    EXPECT_TRUE(level->isStatic());
    EXPECT_EQ(level->transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(level->transform().localScale(), Vec3(2, 2, 2));
    Vec3 f = level->transform().forward();
    // The rotation goes through floating-point sines and cosines, so the direction is compared
    // with a tolerance, unlike the position and scale, which are stored as given.
    EXPECT_NEAR(f.x, 1, 1e-5) << "yaw 90 turns forward to the right";
    EXPECT_NEAR(f.z, 0, 1e-5);

    Probe* guard = get<Probe>("Level/Guard");
    EXPECT_EQ(guard->motion, Motion::PATROL);
    ASSERT_EQ(guard->waypoints.size(), 2u);
    EXPECT_EQ(guard->waypoints[0].get(), find("Level/WP1"));
    EXPECT_EQ(guard->waypoints[1].get(), find("Level/WP2"));
    EXPECT_EQ(guard->other.get(), find("Level/Guard/Eyes"));
}

TEST_F(LoaderBuildTest, TemplateInstancesTakeOverridesAndKeepTheirRefsInside) {
    loadLevel();
    // Both enemies come from one template, but just Enemy1 has overrides. Enemy2 is the control:
    // if an override were written into the shared template instead of the instance, its count
    // would be 11 rather than 1.
    Probe* e1 = get<Probe>("Level/Enemy1");
    Probe* e2 = get<Probe>("Level/Enemy2");
    ASSERT_NE(e1, nullptr);
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(e1->count, 11) << "set #Probe";
    EXPECT_EQ(e2->count, 1) << "the template's value";
    EXPECT_EQ(e1->label, "patrol") << "fields the override leaves alone";
    EXPECT_EQ(find("Level/Enemy1")->tag(), "NPC");
    EXPECT_EQ(find("Level/Enemy1")->transform().localPosition(), Vec3(5, 0, 0));
    EXPECT_EQ(get<Marker>("Level/Enemy1/Gun/Muzzle")->id, 7) << "set Gun/Muzzle#Marker";
    EXPECT_EQ(get<Marker>("Level/Enemy2/Gun/Muzzle")->id, 1);

    // A ref written in a template is resolved from the instance that holds it. Resolving it once
    // for the template would leave both enemies pointing at the same gun.
    EXPECT_EQ(e1->other.get(), find("Level/Enemy1/Gun/Muzzle")) << "each copy points at its own gun";
    EXPECT_EQ(e2->other.get(), find("Level/Enemy2/Gun/Muzzle"));
    EXPECT_EQ(e1->peer.get(), e1) << "#Probe alone is the object itself";

    Marker* extra = get<Marker>("Level/Enemy1/Extra");
    ASSERT_NE(extra, nullptr) << "extra children of the instance";
    // Extra is written in the scene, yet its ref reaches a Marker that the template brought in, so
    // refs must be resolved after the instance is complete.
    EXPECT_EQ(extra->next.get(), get<Marker>("Level/Enemy1/Gun/Muzzle"));
    EXPECT_EQ(find("Level/Enemy2/Extra"), nullptr);
}

TEST_F(LoaderBuildTest, OverridesReachThroughANestedTemplateAndTheOuterOneWins) {
    loadLevel();
    Probe* lead = get<Probe>("Level/Squad/Lead");
    ASSERT_NE(lead, nullptr);
    // Overrides are merged field by field, not as whole blocks: count is set at both levels and
    // takes the scene's 5, while label is set by the squad alone and survives.
    EXPECT_EQ(lead->count, 5) << "the scene's set beats the squad template's set";
    EXPECT_EQ(lead->label, "lead") << "the squad template's set still applies where the scene is silent";
    // This override crosses two templates: the path runs through the squad's Lead into the parts
    // that Lead gets from its own template.
    EXPECT_EQ(get<Marker>("Level/Squad/Lead/Gun/Muzzle")->id, 9);
}

TEST_F(LoaderBuildTest, InstantiatingATemplateWakesTheCopyAtOnceWhereAsked) {
    loadLevel();
    journal().clear();
    SceneObject* parent = find("Level/WP1");
    std::string error;
    // The position is given in world space although there is a parent. WP1 sits under Level, which
    // is moved to (1, 2, 3), scaled by 2 and turned, so using (10, 0, 0) as a local position would
    // put the copy somewhere else.
    SceneObject* copy = engine::instantiate(engine, TemplateRef{"enemies/patrol"}, Vec3(10, 0, 0),
                                            engine::euler(0, 180, 0), parent, &error);
    ASSERT_NE(copy, nullptr) << error;
    EXPECT_EQ(copy->parent(), parent);
    EXPECT_EQ(copy->name(), "Patrol");
    Vec3 p = copy->transform().position();
    EXPECT_NEAR(p.x, 10, 1e-4) << "world position";
    EXPECT_NEAR(p.y, 0, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    // The wake calls are already in the journal when instantiate returns, so a caller can use the
    // copy at once without waiting for a frame.
    EXPECT_EQ(journal(), (std::vector<std::string>{"awake Level/WP1/Patrol", "onEnable Level/WP1/Patrol"}));
    auto* probe = copy->getComponent<Probe>();
    EXPECT_TRUE(probe->otherSetAtAwake);
    EXPECT_EQ(probe->other.get(), copy->find("Gun/Muzzle"));

    // An unknown name is an ordinary failure: the result is null and the reason is left in error.
    EXPECT_EQ(
        engine::instantiate(engine, TemplateRef{"enemies/none"}, Vec3(0), engine::kIdentity, nullptr, &error),
        nullptr);
    EXPECT_NE(error.find("unknown template 'enemies/none'"), std::string::npos) << error;
}

TEST_F(LoaderBuildTest, LevelsAreTemplatesFoundUnderTheContentRootAndStayInactiveAsAuthored) {
    SceneObject *one = nullptr, *two = nullptr;
    // levels/level01 is found directly under the content root, while a name such as enemies/patrol
    // lies in its templates folder. The first instance gives no name and ends up as Level01; the
    // second must be renamed, because two children of one parent may not share a name.
    ASSERT_NO_FATAL_FAILURE(loadLevels(R"([ { "name": "Levels", "children": [
        { "use": "template:levels/level01" },
        { "use": "template:levels/level01", "name": "Level02", "set": { "#Probe": { "label": "level 2" } } } ] } ])",
                                       one, two));
    EXPECT_FALSE(one->activeSelf());
    EXPECT_TRUE(journal().empty()) << "authored inactive: nothing wakes";
    // Read before the level is switched on: overrides are applied while building, not when the
    // object wakes.
    EXPECT_EQ(two->getComponent<Probe>()->label, "level 2");
    two->setActive(true);
    // Just Level02 appears. Switching on one instance must not wake the other, although both come
    // from the same template.
    EXPECT_EQ(journal(), (std::vector<std::string>{"awake Levels/Level02", "onEnable Levels/Level02"}));
    EXPECT_EQ(two->getComponent<Probe>()->other.get(), two->find("Start"));
    EXPECT_TRUE(two->getComponent<Probe>()->otherSetAtAwake);
}

TEST_F(LoaderBuildTest, LazyChildrenWaitAsEmptyStandInsAndBuildAsAuthoredWhenFirstSwitchedOn) {
    SceneObject *one = nullptr, *two = nullptr;
    // Refs cross the lazy border both ways: Hud points at Level02, which is not built yet, and
    // Level02 points at Hud, which is written after it. The inactive levels are held back; Shown
    // is active and serves as the contrast.
    ASSERT_NO_FATAL_FAILURE(loadLevels(R"([
        { "name": "Levels", "lazyChildren": true, "children": [
          { "use": "template:levels/level01", "name": "Level01", "active": false },
          { "use": "template:levels/level01", "name": "Level02", "active": false, "position": [0, 5, 0],
            "set": { "#Probe": { "label": "level 2", "peer": "Hud#Probe" } } },
          { "name": "Shown", "components": [ { "type": "Probe" } ] } ] },
        { "name": "Hud", "components": [ { "type": "Probe", "other": "Levels/Level02" } ] } ])",
                                       one, two));
    EXPECT_TRUE(two->buildPending());
    EXPECT_TRUE(two->components().empty());
    EXPECT_TRUE(two->children().empty());
    EXPECT_FALSE(find("Levels/Shown")->buildPending()) << "an active child is built at once";
    // Hud keeps this pointer from load time, so building the level later has to fill this same
    // object. Putting a new object in its place would leave the ref pointing at the old one.
    EXPECT_EQ(get<Probe>("Hud")->other.get(), two) << "a ref to the stand-in is a ref to the level";
    EXPECT_EQ(journal(), (std::vector<std::string>{"awake Levels/Shown", "onEnable Levels/Shown", "awake Hud",
                                                   "onEnable Hud"}));

    journal().clear();
    // The first switch-on builds the level, resolves its refs and then wakes it, in that order;
    // otherSetAtAwake below would be false if waking came before the refs.
    two->setActive(true);
    EXPECT_FALSE(two->buildPending());
    ASSERT_NE(two->getComponent<Probe>(), nullptr);
    EXPECT_EQ(two->getComponent<Probe>()->label, "level 2") << "the instance's overrides";
    EXPECT_EQ(two->getComponent<Probe>()->peer.get(), get<Probe>("Hud")) << "refs out of the level";
    EXPECT_EQ(two->getComponent<Probe>()->other.get(), two->find("Start")) << "refs inside it";
    EXPECT_TRUE(two->getComponent<Probe>()->otherSetAtAwake);
    // The position comes from the instance's own keys in the scene and has to survive the late
    // build.
    EXPECT_EQ(two->transform().localPosition(), Vec3(0, 5, 0));
    EXPECT_EQ(journal(), (std::vector<std::string>{"awake Levels/Level02", "onEnable Levels/Level02"}));
    EXPECT_TRUE(one->buildPending()) << "the level not played stays unbuilt";

    // A second round of off and on must not build again. The counts below would then be 2: one
    // child, Start, and one component, Probe, added twice.
    two->setActive(false);
    two->setActive(true);
    EXPECT_EQ(two->children().size(), 1u) << "built once";
    EXPECT_EQ(two->components().size(), 1u);
}

// Records just the prepare call, so a journal with one line proves that it ran once. The path is
// read at the time of the call, which also shows that the object already hangs in its place in the
// tree.
struct Readied : engine::Component {
    void prepare() override { journal().push_back("prepare " + object().path()); }
};

TEST_F(LoaderBuildTest, ALazyLevelsSwitchedOffPartsMakeReadyWhenItFirstWakesInPlay) {
    // The type must be registered before the text is loaded, or TestReadied would be reported as
    // an unknown component type.
    engine::registerType<Readied>("TestReadied");
    auto r = engine::loadSceneText(engine, scene, R"([ { "name": "World", "active": false, "children": [
        { "name": "Levels", "lazyChildren": true, "children": [
          { "name": "Level1", "active": false, "children": [
            { "name": "Bomb", "active": false, "components": [ { "type": "TestReadied" } ] } ] } ] } ] } ])",
                                   "ready.json");
    ASSERT_TRUE(r.ok()) << ::testing::PrintToString(r.errors);
    find("World")->setActive(true); // in play: the stand-in is made ready while still empty
    EXPECT_TRUE(journal().empty());
    find("World/Levels/Level1")->setActive(true);
    // Bomb is itself inactive and does not wake here, but it still has to be prepared when its
    // level is built, because the round of preparing for World has already passed.
    EXPECT_EQ(journal(), (std::vector<std::string>{"prepare World/Levels/Level1/Bomb"}));
}

TEST_F(LoaderBuildTest, CopyingALiveObjectRemapsRefsInsideAndKeepsRefsOutside) {
    // The tree is Tank, Turret, Barrel, with Outside apart from it. Each ref below is marked by
    // whether its target lies in the copied tree: inside refs must move to the matching part of
    // the copy, outside refs must stay.
    SceneObject& outside = make("Outside");
    SceneObject& root = make("Tank");
    SceneObject& turret = make("Turret", &root);
    SceneObject& barrel = make("Barrel", &turret);
    Probe& body = root.addComponent<Probe>();
    Probe& gun = turret.addComponent<Probe>();
    Marker& tip = barrel.addComponent<Marker>();
    Marker& far = outside.addComponent<Marker>();
    body.count = 4;
    body.label = "tank";
    body.other = &barrel;                                                     // inside
    body.peer = &gun;                                                         // inside, a component
    body.waypoints = {Ref<SceneObject>(&outside), Ref<SceneObject>(&turret)}; // outside, inside
    body.conditions.target = &root;                                           // inside, in a record
    gun.other = &outside;                                                     // outside
    gun.peer = &body;                                                         // inside
    tip.next = &far;                                                          // outside
    // Switched off so that the check on cGun shows the enabled flag is copied too, not reset to
    // its default.
    gun.setEnabled(false);
    journal().clear();

    std::string error;
    SceneObject* copy = engine::instantiate(root, Vec3(0, 5, 0), engine::kIdentity, nullptr, &error);
    ASSERT_NE(copy, nullptr) << error;
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_NE(copy, &root);
    // find on an object searches below that object, so these paths cannot reach the original's
    // Turret by mistake.
    SceneObject* cTurret = copy->find("Turret");
    SceneObject* cBarrel = copy->find("Turret/Barrel");
    ASSERT_NE(cBarrel, nullptr);
    auto* cBody = copy->getComponent<Probe>();
    auto* cGun = cTurret->getComponent<Probe>();
    auto* cTip = cBarrel->getComponent<Marker>();

    EXPECT_EQ(cBody->count, 4);
    EXPECT_EQ(cBody->label, "tank");
    EXPECT_EQ(cBody->other.get(), cBarrel);
    EXPECT_EQ(cBody->peer.get(), cGun);
    // One list mixes both kinds of ref, so each item has to be decided on its own. The target
    // checked after it sits in a nested record, which means remapping must walk into lists and
    // records, not just plain ref fields.
    ASSERT_EQ(cBody->waypoints.size(), 2u);
    EXPECT_EQ(cBody->waypoints[0].get(), &outside);
    EXPECT_EQ(cBody->waypoints[1].get(), cTurret);
    EXPECT_EQ(cBody->conditions.target.get(), copy);
    EXPECT_EQ(cGun->other.get(), &outside);
    EXPECT_EQ(cGun->peer.get(), cBody);
    EXPECT_EQ(cTip->next.get(), &far);
    EXPECT_FALSE(cGun->enabled());
    EXPECT_TRUE(cBody->otherSetAtAwake) << "fields are copied before the copy wakes";

    // the original is untouched
    EXPECT_EQ(body.other.get(), &barrel);
    EXPECT_EQ(gun.peer.get(), &body);
    // With no parent the copy is a root, so its world position is exactly the one passed in.
    EXPECT_EQ(copy->transform().position(), Vec3(0, 5, 0));
}

TEST_F(LoaderBuildTest, CopyingALiveObjectUnderItselfCopiesOnlyTheOriginalTree) {
    // The copy goes under the original itself or under one of its own children.
    for (const char* parentPath : {"Tank", "Tank/Turret"}) {
        // The tree is built anew in each round and destroyed at the end, copies included, so
        // findByPath has a single Tank to find.
        SceneObject& root = make("Tank");
        SceneObject& turret = make("Turret", &root);
        turret.addComponent<Marker>();
        SceneObject* parent = engine.findByPath(parentPath);
        ASSERT_NE(parent, nullptr);
        std::string error;
        SceneObject* copy = engine::instantiate(root, Vec3(0), engine::kIdentity, parent, &error);
        ASSERT_NE(copy, nullptr) << error;
        EXPECT_EQ(copy->parent(), parent) << parentPath;
        // With parent Tank, the original holds Turret and the copy once the call is done. A copy
        // that walked the live child list could pick itself up and have two children here.
        ASSERT_EQ(copy->children().size(), 1u) << parentPath;
        SceneObject* cTurret = copy->children()[0];
        EXPECT_EQ(cTurret->name(), "Turret");
        EXPECT_NE(cTurret->getComponent<Marker>(), nullptr);
        // With parent Tank/Turret, the copy hangs under the original Turret, so a copy that
        // included itself would show up under cTurret instead.
        EXPECT_TRUE(cTurret->children().empty()) << parentPath << ": the copy must not copy itself";
        engine.destroyImmediate(root);
    }
}

TEST_F(LoaderBuildTest, InstantiatingATemplateCostsTheSameHoweverManyRootsTheSceneHas) {
    long counts[2] = {};
    const int rootCounts[2] = {8, 1000};
    for (int k = 0; k < 2; ++k) {
        // Each round has its own engine, so tables grown in the first round cannot make the second
        // one cheaper.
        engine::Engine e; // the same history for both, but for the number of roots
        e.log().setEcho(false);
        engine::templateLibrary(e).setContentRoot(contentDir());
        engine::Scene& crowd = e.createScene("Crowd");
        for (int i = 0; i < rootCounts[k]; ++i)
            crowd.createObject("Bullet" + std::to_string(i));
        std::string error;
        ASSERT_NE(engine::instantiate(e, TemplateRef{"enemies/patrol"}, Vec3(0), engine::kIdentity, nullptr,
                                      &error),
                  nullptr)
            << error;                                     // reads the template and sizes the tables once
        SceneObject& spare = crowd.createObject("Spare"); // freed slots, so the measured copy needs none new
        for (int i = 0; i < 10; ++i)
            spare.addComponent<Marker>();
        e.destroyImmediate(spare);
        journal().clear();
        // The wake calls write to the journal during the measured copy. Reserving room first keeps
        // the growth of its vector out of the count.
        journal().reserve(64);
        testsupport::AllocationCounter counter;
        SceneObject* copy = engine::instantiate(e, TemplateRef{"enemies/patrol"}, Vec3(0), engine::kIdentity,
                                                nullptr, &error);
        // Read straight after the call, before the assertions can allocate memory of their own.
        counts[k] = counter.count();
        ASSERT_NE(copy, nullptr) << error;
        EXPECT_EQ(copy->getComponent<Probe>()->other.get(), copy->find("Gun/Muzzle"));
    }
    // Equal counts are expected, not just close ones. Collecting 1000 roots in a list would take
    // more growth steps than collecting 8, so such work shows up as a difference.
    EXPECT_EQ(counts[1], counts[0]) << "work for every root of the scene on each copy";
}

TEST_F(LoaderBuildTest, AModulesObjectKeyIsHandedItsValue) {
    // The handler gets the raw value of its key. To refuse it, the handler sets ctx.line and error
    // and returns false; the loader adds the file, the line and the key in front of the text.
    engine::addObjectKey("testRect", [](SceneObject& o, const engine::json::Value& v,
                                        engine::DecodeContext& ctx, std::string& error) {
        if (!v.isArray()) {
            ctx.line = v.line();
            error = "expected a list";
            return false;
        }
        o.setTag("rect" + std::to_string(v.items().size()));
        return true;
    });
    auto r = engine::loadSceneText(engine, scene, R"([ { "name": "A", "testRect": [1, 2] },
        { "name": "B", "testRect": 3 } ])",
                                   "rect.json");
    EXPECT_EQ(find("A")->tag(), "rect2");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], "rect.json:2: testRect: expected a list");
}

// The UI's click bindings as a module would write them: a record with a component ref, an operation
// name and free-form arguments, dispatched through the registry.
struct Binding {
    // A ref to the base class accepts a component of whatever type. The text after # picks one;
    // without it the object's first component is taken.
    Ref<engine::Component> target;
    std::string call;
    std::vector<engine::json::Value> args;
};
class Clicker : public engine::Component {
public:
    std::vector<Binding> onClick;
    // A binding that fails does not stop the ones after it. With an empty target the call is
    // skipped, so the entry added for it is an empty text.
    std::vector<std::string> click() {
        std::vector<std::string> errors;
        for (const Binding& b : onClick) {
            std::string error;
            if (!b.target || !engine::call(*b.target, b.call, b.args, error)) errors.push_back(error);
        }
        return errors;
    }
};

TEST_F(LoaderBuildTest, ClickBindingsLoadAsRecordsAndCallByName) {
    // The record has to be known before the load, since onClick is a list of Binding and its items
    // are read field by field.
    engine::registerRecord<Binding>("TestBinding")
        .field("target", &Binding::target)
        .field("call", &Binding::call)
        .field("args", &Binding::args);
    engine::registerType<Clicker>("TestClicker").field("onClick", &Clicker::onClick);
    auto r = engine::loadSceneText(engine, scene, R"([
        { "name": "Button", "components": [ { "type": "TestClicker", "onClick": [
            { "target": "GameController#Probe", "call": "Add", "args": [2] },
            { "target": "GameController", "call": "Add", "args": [3] },
            { "target": "GameController#Probe", "call": "Add", "args": ["x"] } ] } ] },
        { "name": "GameController", "components": [ { "type": "Marker" }, { "type": "Probe" } ] } ])",
                                   "bindings.json");
    ASSERT_TRUE(r.ok()) << ::testing::PrintToString(r.errors);
    auto* clicker = get<Clicker>("Button");
    auto* probe = get<Probe>("GameController");
    ASSERT_EQ(clicker->onClick.size(), 3u);
    EXPECT_EQ(clicker->onClick[0].target.get(), probe);
    EXPECT_EQ(clicker->onClick[1].target.get(), get<Marker>("GameController"))
        << "no #Type: the first component";
    // The first binding adds 2. The second reaches the Marker, which has no Add, and the third
    // fails while turning "x" into a number, before Add runs. So count ends at 2 and two errors
    // come back.
    std::vector<std::string> errors = clicker->click();
    EXPECT_EQ(probe->count, 2);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Marker has no operation 'Add' with 1 argument");
    EXPECT_EQ(errors[1], "Add: argument 1: expected a whole number, got a string");
}

} // namespace
} // namespace reflect
