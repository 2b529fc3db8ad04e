// The loading screen against the engine's real staged loader: one root built per frame, so progress
// walks 0.1, 0.2, ..., exactly 0.5, 0.6, then holds at exactly 0.9 until the screen allows activation.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/register_types.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/kit.h"
#include "platform/ui/graphic.h"
#include "services/ads_manager.h"
#include "ui/loading.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Counts loading adverts into storage the test owns, since the boot scene (and this) goes away.
struct CountingAds : AdsManager {
    int* count = nullptr;
    void OnLoading() override { ++*count; }
};

// What the screen showed on one frame.
struct Shown {
    float fill;
    std::string text;
    int adverts; // adverts so far
};

class LoadingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kit::registerTypes();
        registerGameTypes();
    }

    LoadingTest() {
        engine.log().setEcho(false);
        manager = &engine::SceneManager::install(engine);
        std::string error;
        EXPECT_TRUE(manager->setContentRoot("tests/data/hud/loading", &error)) << error;
        manager->setObjectsPerFrame(1);
        recorder.test = this;
        engine.addSystem(engine::Engine::Phase::Presentation, &recorder);
    }
    ~LoadingTest() override {
        engine.removeSystem(&recorder);
        AdsManager::Instance.reset();
    }

    // The boot scene, built in code at `buildIndex`, with the screen, its two widgets and the ads manager.
    void build(int buildIndex = 0, bool withAds = true, std::string firstScene = "") {
        engine::Scene& boot = engine.createScene("Boot", buildIndex);
        engine::Engine::LoadBatch batch(engine);
        if (withAds) {
            auto& ads = boot.createObject("AdsManager").addComponent<CountingAds>();
            ads.count = &adverts;
            AdsManager::Instance = &ads;
        }
        auto& canvas = boot.createObject("Canvas");
        text = &boot.createObject("Percent", &canvas).addComponent<ui::Text>();
        fill = &boot.createObject("Filler", &canvas).addComponent<ui::Image>();
        fill->fillAmount = -1; // tells "never written" apart from a progress of 0
        screen = &canvas.addComponent<Loading>();
        screen->LoadingPercentage = text.get();
        screen->LoadingFiller = fill.get();
        if (!firstScene.empty()) screen->firstScene = firstScene;
        batch.finish();
    }

    bool booted() const { return engine.activeScene() && engine.activeScene()->name() == "Boot"; }

    // Frames until the boot scene is replaced (at most `limit`); returns what the screen presented on
    // each of them, the activation frame included (presentation comes before the end of the frame).
    std::vector<Shown> runLoad(int limit = 40) {
        recorder.seen.clear();
        for (int i = 0; i < limit && booted(); ++i)
            engine.frame(kFrame);
        return recorder.seen;
    }

    // Reads the screen where the client would draw it.
    struct Recorder : engine::Engine::System {
        LoadingTest* test = nullptr;
        std::vector<Shown> seen;
        void run(engine::Engine&, engine::Engine::Phase) override {
            if (test->screen) seen.push_back({test->fill->fillAmount, test->text->text, test->adverts});
        }
    };
    Recorder recorder; // before the engine, so it outlives it

    engine::Engine engine;
    engine::SceneManager* manager = nullptr;
    int adverts = 0;
    engine::Ref<Loading> screen;
    engine::Ref<ui::Text> text;
    engine::Ref<ui::Image> fill;
};

TEST(LoadingPercentText, RoundsToTwoDecimalsInShortestForm) {
    struct Case {
        float progress;
        const char* text;
    };
    const Case cases[] = {
        {0.9f, "90 %"},    {0.455f, "45.5 %"},  {0.12345f, "12.35 %"}, {0.0f, "0 %"},
        {1.0f, "100 %"},   {0.1f, "10 %"},      {0.6f, "60 %"},        {0.65f, "65 %"},
        {0.00004f, "0 %"}, {0.0001f, "0.01 %"}, {0.33333f, "33.33 %"}, {0.5f, "50 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loading::percentText(c.progress), c.text) << "progress " << c.progress;
}

// How a load is started, and what it should end in.
struct LoadCase {
    const char* label;
    const char* firstScene;  // non-null: set on the screen; it starts the load itself (boot index 0)
    engine::json::Value arg; // otherwise: the argument of a LoadScene call by name (boot outside the list)
    const char* target;
    bool advert;
};
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.label;
}

class LoadingCaseTest : public LoadingTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadingCaseTest, ShowsProgressFiresTheGameplayAdvertOnceAndActivatesAtNinety) {
    const LoadCase& c = GetParam();
    if (c.firstScene) {
        build(0, true, c.firstScene);
    } else {
        build(-1);
        std::string error;
        std::vector<engine::json::Value> args{c.arg};
        ASSERT_TRUE(engine::call(*screen, "LoadScene", args, error)) << error;
    }
    std::vector<Shown> seen = runLoad();

    // The boot scene gave way to the target, alone.
    ASSERT_FALSE(booted()) << "never activated";
    ASSERT_EQ(engine.scenes().size(), 1u);
    EXPECT_EQ(engine.activeScene()->name(), c.target);
    EXPECT_EQ(adverts, c.advert ? 1 : 0);

    // Every frame shows the progress it read, as the fill and as the percentage.
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].text, loading::percentText(seen[i].fill)) << "frame " << i;
        if (i) {
            EXPECT_GE(seen[i].fill, seen[i - 1].fill) << "frame " << i;
        }
    }

    // The load passed through exactly 0.5 without the advert; the advert came on the next frame, the
    // first above 0.5, and never again.
    std::size_t half = 0;
    while (half < seen.size() && seen[half].fill != 0.5f)
        ++half;
    ASSERT_LT(half + 1, seen.size()) << "no frame at exactly 0.5";
    EXPECT_EQ(seen[half].adverts, 0);
    EXPECT_GT(seen[half + 1].fill, 0.5f);
    for (std::size_t i = half + 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].adverts, c.advert ? 1 : 0) << "frame " << i;

    // Activation (the last frame recorded) on the frame the screen first read 0.9, or the next.
    std::size_t ready = 0;
    while (ready < seen.size() && seen[ready].fill != 0.9f)
        ++ready;
    ASSERT_LT(ready, seen.size()) << "never showed 0.9";
    EXPECT_EQ(seen[ready].text, "90 %");
    EXPECT_LE(seen.size() - 1, ready + 1) << "activation later than a frame after 0.9";
    EXPECT_GE(seen.size() - 1, ready) << "activation before 0.9";
}

INSTANTIATE_TEST_SUITE_P(
    Loads, LoadingCaseTest,
    ::testing::Values(
        LoadCase{"start_default_first_scene", "", {}, "MainMenu", false},
        LoadCase{"start_first_scene_Gameplay", "Gameplay", {}, "Gameplay", true},
        LoadCase{"name_MainMenu", nullptr, engine::json::Value::string("MainMenu"), "MainMenu", false},
        LoadCase{"name_Gameplay", nullptr, engine::json::Value::string("Gameplay"), "Gameplay", true},
        LoadCase{"index_1_MainMenu", nullptr, engine::json::Value::integer(1), "MainMenu", false},
        LoadCase{"index_2_Gameplay", nullptr, engine::json::Value::integer(2), "Gameplay", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LoadingTest, FirstSceneDefaultsToTheMainMenu) {
    build(-1);
    EXPECT_EQ(screen->firstScene, "MainMenu");
    EXPECT_EQ(engine::getField(*screen, "firstScene").asString(), "MainMenu");
}

TEST_F(LoadingTest, OutsideTheBootSceneNothingLoadsByItself) {
    build(1, true, "Gameplay");
    for (int i = 0; i < 10; ++i)
        engine.frame(kFrame);
    EXPECT_EQ(screen->asynchOperation, nullptr);
    EXPECT_FALSE(manager->isLoading());
    EXPECT_EQ(fill->fillAmount, -1);
    EXPECT_TRUE(booted());
}

TEST_F(LoadingTest, WithoutAnAdsManagerTheAdvertIsSkippedAndTheLoadStillFinishes) {
    build(0, false, "Gameplay");
    runLoad();
    ASSERT_FALSE(booted());
    EXPECT_EQ(engine.activeScene()->name(), "Gameplay");
    EXPECT_EQ(adverts, 0);
}

TEST_F(LoadingTest, ShowAdsDropsOnceTheAdvertIsDue) {
    build(0, false, "Gameplay");
    engine.frame(kFrame);
    EXPECT_TRUE(screen->ShowAds);
    while (booted() && fill->fillAmount <= 0.5f) {
        EXPECT_TRUE(screen->ShowAds) << "at " << fill->fillAmount;
        engine.frame(kFrame);
    }
    ASSERT_TRUE(booted());
    EXPECT_FALSE(screen->ShowAds);
}

TEST_F(LoadingTest, ASecondLoadReplacesTheHandleAndTheAdvertFlag) {
    build(-1);
    screen->LoadScene(std::string("Gameplay"));
    engine::AsyncOperation* first = screen->asynchOperation;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(screen->ShowAds);
    EXPECT_FALSE(first->allowSceneActivation);
    screen->LoadScene(std::string("MainMenu"));
    ASSERT_NE(screen->asynchOperation, first);
    EXPECT_EQ(screen->asynchOperation->sceneName, "MainMenu");
    EXPECT_FALSE(screen->asynchOperation->allowSceneActivation);
    EXPECT_FALSE(screen->ShowAds);
    screen->LoadScene(2);
    EXPECT_EQ(screen->asynchOperation->sceneName, "Gameplay");
    EXPECT_TRUE(screen->ShowAds);
}

} // namespace
