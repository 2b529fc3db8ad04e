// The scene manager: build list, loads by name and index, staged background loads that hold at 0.9
// until activation is allowed and activate at the end of that frame, load stages, persistent objects.
#include <unistd.h>

#include <fstream>

#include "platform/engine/scene_manager.h"
#include "tests/unit/engine/loader_fixture.h"

namespace reflect {
namespace {

// The manager belongs to the engine and is held here by reference. The fixture sets the content
// root before each test, and build.json there fixes the build list the tests load from: Boot 0,
// Menu 1, Level 2.
class ScenesTest : public ReflectTest {
protected:
    ScenesTest() : manager(engine::SceneManager::install(engine)) {
        std::string error;
        // A constructor cannot use ASSERT_*, which returns from the function, so a bad root is
        // recorded here and the test body still runs.
        EXPECT_TRUE(manager.setContentRoot(contentDir(), &error)) << error;
    }
    std::vector<std::string> sceneNames() const {
        std::vector<std::string> out;
        for (const auto& s : engine.scenes())
            out.push_back(s->name());
        return out;
    }
    engine::SceneManager& manager;
};

TEST_F(ScenesTest, TheBuildListComesFromBuildJson) {
    EXPECT_EQ(manager.buildScenes(), (std::vector<std::string>{"Boot", "Menu", "Level"}));
    EXPECT_EQ(manager.buildIndexOf("Menu"), 1);
    // Names are matched with case, and -1 stands for a name not in the list.
    EXPECT_EQ(manager.buildIndexOf("menu"), -1);
    EXPECT_EQ(&engine::SceneManager::install(engine), &manager) << "one per engine";

    std::string error;
    EXPECT_FALSE(manager.setContentRoot(dataDir() / "broken", &error));
    EXPECT_NE(error.find("build.json: cannot read the file"), std::string::npos) << error;
}

TEST_F(ScenesTest, LoadingByNameOrIndexReplacesTheOtherScenes) {
    engine::Scene* boot = manager.loadScene(0);
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot->name(), "Boot");
    EXPECT_EQ(boot->buildIndex(), 0);
    EXPECT_EQ(engine.activeScene(), boot);
    EXPECT_EQ(sceneNames(), std::vector<std::string>{"Boot"}) << "the fixture's own scene is unloaded";
    EXPECT_NE(engine.findByPath("Keeper"), nullptr);

    engine::Scene* menu = manager.loadScene("Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(manager.lastErrors().empty()) << ::testing::PrintToString(manager.lastErrors());
    EXPECT_EQ(sceneNames(), std::vector<std::string>{"Menu"});
    EXPECT_EQ(engine.findByPath("Keeper"), nullptr);
    auto* probe = engine.findByPath("Menu")->getComponent<Probe>();
    EXPECT_EQ(probe->other.get(), engine.findByPath("Canvas/HUD/AmmoText"));

    EXPECT_EQ(manager.loadScene("Nowhere"), nullptr);
    EXPECT_NE(manager.lastErrors().at(0).find("'Nowhere' is not in the build list"), std::string::npos);
    EXPECT_EQ(manager.loadScene(3), nullptr);
    EXPECT_EQ(sceneNames(), std::vector<std::string>{"Menu"}) << "a failed load leaves the scene alone";
}

TEST_F(ScenesTest, LoadingFromInsideAFrameSwapsScenesWithoutPullingTheCallerAway) {
    manager.loadScene("Boot");
    // A menu button's handler: loads the next scene from inside update.
    struct Loader : engine::Component {
        engine::SceneManager* manager = nullptr;
        engine::Scene* loaded = nullptr;
        void update() override {
            // The manager pointer is set after the component is added, which is why it is checked
            // for null; the check on loaded keeps later updates from loading again.
            if (manager && !loaded) loaded = manager->loadScene("Menu");
            label = object().name(); // still safe to touch its own object here
        }
        std::string label;
    };
    // A Ref turns false once its target is destroyed, so it can be tested after the swap, where a
    // raw pointer would dangle.
    Ref<Loader> caller(&engine.findByPath("BootCam")->addComponent<Loader>());
    caller->manager = &manager;
    frames(1);
    EXPECT_FALSE(caller) << "the old scene is gone at the end of the frame";
    EXPECT_EQ(sceneNames(), std::vector<std::string>{"Menu"});
    ASSERT_NE(engine.findByPath("Menu"), nullptr);
    EXPECT_EQ(engine.activeScene()->name(), "Menu");
    frames(1);
}

TEST_F(ScenesTest, AnAdditiveLoadKeepsTheScenesAlreadyThere) {
    manager.loadScene("Boot");
    ASSERT_NE(manager.loadScene("Menu", true), nullptr);
    EXPECT_EQ(sceneNames(), (std::vector<std::string>{"Boot", "Menu"}));
    EXPECT_EQ(engine.activeScene()->name(), "Boot") << "the active scene stays";
    auto& op = manager.loadSceneAsync("Level", true);
    // The frame cap makes a load that never finishes fail the checks below instead of hanging the
    // test; the other polling loops do the same.
    for (int i = 0; i < 20 && !op.isDone; ++i)
        frames(1);
    EXPECT_EQ(sceneNames(), (std::vector<std::string>{"Boot", "Menu", "Level"}));
}

TEST_F(ScenesTest, PersistentObjectsSurviveALoad) {
    manager.loadScene("Boot");
    SceneObject* keeper = engine.findByPath("Keeper");
    ASSERT_NE(keeper, nullptr);
    // Must come before the load: a scene replaced by a load takes along whatever has not been
    // marked by then.
    engine.keepAcrossScenes(*keeper);
    Ref<SceneObject> kept(keeper);
    Ref<SceneObject> cam(engine.findByPath("BootCam"));
    manager.loadScene("Menu");
    frames(1);
    EXPECT_TRUE(kept) << "kept across scenes";
    EXPECT_FALSE(cam) << "the rest of Boot is gone";
    EXPECT_EQ(engine.findByPath("Keeper"), kept.get());

    auto& op = manager.loadSceneAsync("Level");
    for (int i = 0; i < 20 && !op.isDone; ++i)
        frames(1);
    ASSERT_TRUE(op.isDone);
    EXPECT_TRUE(kept) << "and across a background load";
}

TEST_F(ScenesTest, ABackgroundLoadHoldsAtNinetyPercentUntilAllowedThenActivatesAtTheEndOfThatFrame) {
    manager.loadScene("Boot");
    manager.setObjectsPerFrame(2); // Level has 2 roots and ~20 objects: creation spans frames
    engine::AsyncOperation& op = manager.loadSceneAsync("Level");
    // Set before the first frame runs, so the load cannot activate before the test has looked at
    // the hold.
    op.allowSceneActivation = false;
    EXPECT_EQ(op.progress, 0.0f);
    EXPECT_FALSE(op.isDone);

    std::vector<float> seen;
    // At 2 objects a frame, about 20 objects need some 10 frames, so 12 frames are enough to reach
    // the hold and stay in it for a moment.
    for (int i = 0; i < 12; ++i) {
        frames(1);
        seen.push_back(op.progress);
        EXPECT_FALSE(op.isDone);
        EXPECT_TRUE(journal().empty() || journal().back().find("Level") == std::string::npos)
            << "nothing of the new scene wakes before activation";
    }
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]) << "monotonic";
    EXPECT_LT(seen.front(), 0.9f) << "staged: not done in one frame";
    EXPECT_EQ(op.progress, 0.9f) << "exactly 0.9 while held";
    EXPECT_NE(engine.findByPath("Keeper"), nullptr) << "the old scene is still there";
    EXPECT_EQ(engine.activeScene()->name(), "Boot");

    // Allow it from inside a frame (as a menu button would): active at the end of that same frame.
    struct Allow : engine::Component {
        engine::AsyncOperation* op = nullptr;
        void update() override {
            if (op) op->allowSceneActivation = true;
            op = nullptr;
        }
    };
    SceneObject& button = engine.activeScene()->createObject("Button"); // the fixture's scene is gone
    button.addComponent<Allow>().op = &op;
    // Cleared so that the first entry below is the first wake of the activation, not one from
    // Boot.
    journal().clear();
    // The flag is raised during update and the scene swap follows at the end of the same frame, so
    // one frame is enough.
    frames(1);
    EXPECT_TRUE(op.isDone);
    EXPECT_EQ(op.progress, 1.0f);
    ASSERT_NE(engine.activeScene(), nullptr);
    EXPECT_EQ(engine.activeScene()->name(), "Level");
    EXPECT_EQ(sceneNames(), std::vector<std::string>{"Level"});
    EXPECT_EQ(engine.findByPath("Keeper"), nullptr);
    ASSERT_FALSE(journal().empty());
    EXPECT_EQ(journal().front(), "awake Spawner") << "woken in file order";
    EXPECT_TRUE(engine.findByPath("Spawner")->getComponent<Probe>()->otherSetAtAwake);
    EXPECT_TRUE(op.errors.empty()) << ::testing::PrintToString(op.errors);
}

TEST_F(ScenesTest, LoadStagesRunBetweenCreationAndActivationWithRealProgress) {
    manager.loadScene("Boot");
    std::vector<std::string> calls;
    // A stage is called again until it returns true. Here step 0 reports 0.5 and returns false,
    // step 1 reports 1.0 and returns true, which gives the two entries in calls.
    manager.addLoadStage("bake", [&](engine::LoadStageContext& ctx) {
        // sees the built scene, nothing awake, refs already set
        calls.push_back("bake " + std::to_string(ctx.step));
        auto* spawner = ctx.scene.findByPath("Spawner");
        // The lambda returns bool, so ASSERT_NE would not compile here; the if below guards the
        // use of spawner instead.
        EXPECT_NE(spawner, nullptr);
        if (spawner) {
            EXPECT_NE(spawner->getComponent<Probe>()->other.get(), nullptr);
        }
        EXPECT_TRUE(journal().empty());
        ctx.progress = 0.5f * static_cast<float>(ctx.step + 1);
        return ctx.step == 1;
    });
    // The lambda has no return statement, so bool has to be spelled out as its return type. The
    // throw becomes an entry in op.errors, named after the stage.
    manager.addLoadStage("fails",
                         [&](engine::LoadStageContext&) -> bool { throw std::runtime_error("no disk"); });
    journal().clear();
    engine::AsyncOperation& op = manager.loadSceneAsync("Level");
    op.allowSceneActivation = false;
    std::vector<float> seen;
    for (int i = 0; i < 10; ++i) {
        frames(1);
        seen.push_back(op.progress);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"bake 0", "bake 1"}));
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_EQ(op.progress, 0.9f);
    EXPECT_FALSE(op.isDone);
    op.allowSceneActivation = true;
    frames(1);
    EXPECT_TRUE(op.isDone);
    ASSERT_EQ(op.errors.size(), 1u);
    EXPECT_EQ(op.errors[0], "load stage fails: no disk") << "a failing stage is reported, the load goes on";
}

TEST_F(ScenesTest, AStagedLoadLeavesWhatStaysSwitchedOffUnprepared) {
    // A scene's own load does not make its switched-off parts ready (a level waiting for its mission):
    // only a switch-on in play does.
    manager.loadScene("Boot");
    engine::AsyncOperation& op = manager.loadSceneAsync("Level");
    frames(10);
    ASSERT_TRUE(op.isDone);
    SceneObject* hidden = engine.findByPath("Level/Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->getComponent<Probe>()->prepared, 0);

    auto& group = engine.activeScene()->createObject("Group");
    // Both objects are switched off before the probe is added, so group.setActive(true) is the
    // first switch-on it sees. The inner object stays off itself, yet its probe is prepared along
    // with the part that came on.
    group.setActive(false);
    auto& later = engine.activeScene()->createObject("Later", &group);
    later.setActive(false);
    Probe& probe = later.addComponent<Probe>();
    group.setActive(true);
    EXPECT_EQ(probe.prepared, 1) << "switched on in play: its switched-off part is made ready";
}

TEST_F(ScenesTest, ARoutineCanAwaitABackgroundLoad) {
    manager.loadScene("Boot");
    struct Waiter : engine::Component {
        int phase = 0;
        engine::Routine waitFor(const engine::AsyncOperation* op) {
            phase = 1;
            co_await engine::waitFor(op->done());
            phase = 2;
        }
    };
    // The waiter lives in the persistent scene because the load replaces Boot, and a waiter there
    // would be destroyed before it could resume.
    auto& waiter = engine.persistentScene().createObject("Waiter").addComponent<Waiter>();
    engine::AsyncOperation& op = manager.loadSceneAsync("Menu");
    waiter.startRoutine(waiter.waitFor(&op));
    EXPECT_EQ(waiter.phase, 1);
    int frame = 0;
    while (!op.isDone && frame < 20) {
        frames(1);
        ++frame;
        // The operation becomes done at the end of a frame, after that frame's routines have been
        // resumed. The phase is therefore checked only while the load is pending, and one more
        // frame is run below.
        if (!op.isDone) {
            EXPECT_EQ(waiter.phase, 1);
        }
    }
    ASSERT_TRUE(op.isDone);
    frames(1);
    EXPECT_EQ(waiter.phase, 2) << "resumes on the frame after activation";
}

// The parsed scene file is kept while the file is unchanged; an edited file is read again, a broken one
// fails its load with the parser's line.
TEST_F(ScenesTest, AStagedLoadReusesTheParsedFileUntilItChanges) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folders;
    // the copy lets the test edit Menu.json without touching the shared content.
    const fs::path root = fs::temp_directory_path() / ("sp-scenes-cache-" + std::to_string(::getpid()));
    // fs::copy fails when a file already exists, so leftovers from an earlier process with the
    // same id have to go first.
    fs::remove_all(root);
    fs::copy(contentDir(), root, fs::copy_options::recursive);
    ASSERT_TRUE(manager.setContentRoot(root));
    auto loadMenu = [&] {
        engine::AsyncOperation& op = manager.loadSceneAsync("Menu");
        for (int i = 0; i < 20 && !op.isDone; ++i)
            frames(1);
        return &op;
    };
    auto first = manager.document("Menu");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(loadMenu()->scene);
    EXPECT_EQ(manager.document("Menu"), first) << "not parsed again";

    {
        // The temporary stream is closed at the end of the statement, so the new text is written
        // out before the manager looks at the file.
        std::ofstream(root / "scenes" / "Menu.json") << "[ { \"name\": \"EditedMenu\" } ]\n";
    }
    EXPECT_NE(manager.document("Menu"), first);
    EXPECT_TRUE(loadMenu()->scene);
    EXPECT_NE(engine.findByPath("EditedMenu"), nullptr);

    {
        // The array and object are left open, so parsing fails and document gives null; the load
        // then ends with no scene and the parser's message last in errors.
        std::ofstream(root / "scenes" / "Menu.json") << "[ { \"name\": \n";
    }
    EXPECT_EQ(manager.document("Menu"), nullptr);
    const engine::AsyncOperation* broken = loadMenu();
    EXPECT_EQ(broken->scene, nullptr);
    ASSERT_FALSE(broken->errors.empty());
    EXPECT_NE(broken->errors.back().find("Menu.json:"), std::string::npos) << broken->errors.back();
    fs::remove_all(root);
}

TEST_F(ScenesTest, AnUnknownSceneGivesADoneOperationWithAnError) {
    engine::AsyncOperation& op = manager.loadSceneAsync("Nowhere");
    // No frame has run: a name missing from the build list fails at once, so a caller that waits
    // on isDone does not hang.
    EXPECT_TRUE(op.isDone);
    EXPECT_EQ(op.scene, nullptr);
    ASSERT_EQ(op.errors.size(), 1u);
    EXPECT_TRUE(logged("'Nowhere' is not in the build list"));
}

TEST_F(ScenesTest, BackgroundLoadsQueueAndRunOneAfterAnother) {
    engine::AsyncOperation& a = manager.loadSceneAsync("Boot");
    engine::AsyncOperation& b = manager.loadSceneAsync(1);
    // Only the second load is waited for. Neither load is additive, so the last one to activate is
    // the scene that remains, and finding Menu alone shows that Boot went first.
    for (int i = 0; i < 30 && !b.isDone; ++i)
        frames(1);
    EXPECT_TRUE(a.isDone);
    EXPECT_TRUE(b.isDone);
    EXPECT_EQ(sceneNames(), std::vector<std::string>{"Menu"});
}

} // namespace
} // namespace reflect
