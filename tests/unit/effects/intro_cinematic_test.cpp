// The intro's shot handlers: the chain of shots ending in the load of the agent scene, the fader's two
// halves, the sliding character and the starter's preference.
#include <gtest/gtest.h>

#include <string>

#include "core/game_prefs.h"
#include "core/register_types.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/kit.h"
#include "platform/prefs/store.h"
#include "platform/ui/graphic.h"
#include "ui/intro_cinematic.h"
#include "ui/screen_effects.h"

namespace {

// Exercises the intro's components by calling their handlers directly and then looking at the
// objects they switch or move. Each test builds its own IntroScene, creates objects, fills in the
// fields that link them, and runs frames only where an effect takes time. The engine, its
// preferences and its scene belong to that one test, while the type registration is shared by the
// whole process. Frames have a fixed length of a sixtieth of a second, so durations turn into
// exact frame counts.
constexpr double kFrame = 1.0 / 60.0;

struct IntroScene {
    IntroScene() {
        // A function-local static is initialised once, so the types are registered a single time
        // however many tests build an IntroScene.
        static const bool registered = [] {
            kit::registerTypes();
            registerGameTypes();
            return true;
        }();
        (void)registered;
        engine.log().setEcho(false);
        engine.setService(prefs::Store::openInMemory());
        manager = &engine::SceneManager::install(engine);
        std::string error;
        // The path is relative, so the test must run from the directory that holds content. EXPECT
        // is used because ASSERT returns from the function, which a constructor does not allow.
        EXPECT_TRUE(manager->setContentRoot("content", &error)) << error;
        scene = &engine.createScene("Intro");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kFrame);
    }
    // Owns what the two pointers below refer to, so they must not be used after it is gone.
    engine::Engine engine;
    engine::SceneManager* manager = nullptr;
    engine::Scene* scene = nullptr;
};

TEST(IntroCinematic, ThreeShotsChainAndTheLastLoadsTheAgentScene) {
    IntroScene s;
    // The objects are created and linked between here and finish, so the starter has its Anim1
    // before the first frame runs.
    engine::Engine::LoadBatch batch(s.engine);
    auto& loading = s.scene->createObject("LoadingScreen");
    loading.setActive(false);
    engine::Ref<engine::SceneObject> shots[3];
    engine::Ref<Anim_Changer> changers[3];
    for (int i = 0; i < 3; ++i) {
        shots[i] = &s.scene->createObject("Shot" + std::to_string(i + 1));
        changers[i] = &shots[i]->addComponent<Anim_Changer>();
        changers[i]->Parent = shots[i];
        changers[i]->loadingScreen = &loading;
        shots[i]->setActive(false);
    }
    // The third changer gets no Next. That is what makes it the last shot, the one that starts the
    // load instead of showing another.
    changers[0]->Next = shots[1];
    changers[1]->Next = shots[2];
    auto& starter = s.scene->createObject("Starter").addComponent<Animation_Controller>();
    starter.Anim1 = shots[0];
    batch.finish();
    s.frames(1);
    EXPECT_TRUE(shots[0]->activeSelf());
    EXPECT_EQ(storeOf(s.engine).getString("Animation"), "Played");

    changers[0]->Change_Anim();
    EXPECT_FALSE(shots[0]->activeSelf());
    EXPECT_TRUE(shots[1]->activeSelf());
    EXPECT_FALSE(shots[2]->activeSelf());
    changers[1]->Change_Anim();
    EXPECT_FALSE(shots[1]->activeSelf());
    EXPECT_TRUE(shots[2]->activeSelf());
    EXPECT_FALSE(s.manager->isLoading());

    changers[2]->Change_Anim();
    EXPECT_TRUE(shots[2]->activeSelf()) << "the last shot stays up under the loading panel";
    EXPECT_TRUE(loading.activeSelf());
    ASSERT_NE(s.manager->currentLoad(), nullptr);
    // No frame has run since the load was requested, so it is still pending and the intro's
    // objects can still be checked.
    EXPECT_EQ(s.manager->currentLoad()->sceneName, "AgentIntro");
}

TEST(IntroCinematic, FadeInThenFadeOutLeavesOnlyTheFadeFromBlack) {
    IntroScene s;
    auto& fader = s.scene->createObject("Fader");
    fader.addComponent<ui::Image>();
    auto& toBlack = fader.addComponent<Fade_InController>();
    auto& fromBlack = fader.addComponent<FadeOutController>();
    // Both fades start switched off, so each one that is on below was switched on by the changer.
    toBlack.setEnabled(false);
    fromBlack.setEnabled(false);
    auto& shot = s.scene->createObject("Shot");
    auto& changer = shot.addComponent<Anim_Changer>();
    changer.Fader = &fader;
    changer.Fade_In();
    EXPECT_TRUE(toBlack.enabled());
    EXPECT_FALSE(fromBlack.enabled());
    changer.Fade_Out();
    EXPECT_FALSE(toBlack.enabled());
    EXPECT_TRUE(fromBlack.enabled());
}

TEST(IntroCinematic, AFadeSwitchedOffHalfWayNoLongerPullsAgainstTheOther) {
    IntroScene s;
    auto& fader = s.scene->createObject("Fader");
    engine::Ref<ui::Image> image = &fader.addComponent<ui::Image>();
    fader.addComponent<Fade_InController>().setEnabled(false);
    fader.addComponent<FadeOutController>().setEnabled(false);
    auto& changer = s.scene->createObject("Shot").addComponent<Anim_Changer>();
    changer.Fader = &fader;
    changer.Fade_In();
    s.frames(30); // half way to black
    changer.Fade_Out();
    // Two seconds are 120 frames, and five more leave room for rounding. If the fade to black were
    // still enabled, it would keep raising the alpha and the exact 0 below would not be reached.
    s.frames(125); // the fade from black takes 2 s
    EXPECT_EQ(image->color.a, 0.0f);
}

TEST(IntroCinematic, TwoSecondsOfSlidingMoveTheCharacterThreeUnitsDownItsOwnAxis) {
    IntroScene s;
    auto& shot = s.scene->createObject("Shot4");
    auto& player = s.scene->createObject("Agent");
    player.transform().setPosition({1, 5, 2});
    player.transform().setEulerAngles({0, 0, 30}); // tilted: its own down is not the world's
    // Taken before the slide, as the direction that the whole movement is compared with.
    engine::Vec3 down = -player.transform().up();
    auto& slide = shot.addComponent<Cam4_Controller>();
    slide.Player = &player;
    s.frames(10);
    EXPECT_EQ(player.transform().position(), (engine::Vec3{1, 5, 2})) << "still until told to slide";
    slide.SlideDown();
    s.frames(120);
    slide.StopSlideDown();
    // Ten more frames at 1.5 units per second would add 0.25 units, well over the tolerance below,
    // so a slide that failed to stop would show.
    s.frames(10);
    engine::Vec3 moved = player.transform().position() - engine::Vec3{1, 5, 2};
    // Three units in 2 s is 1.5 units per second. The tolerance is one frame of travel, 0.025
    // units, plus a little for rounding.
    EXPECT_NEAR(glm::length(moved), 3.0f, 1.5f * kFrame + 1e-4);
    // The dot product of two unit vectors is 1 only when they point the same way. Sliding down the
    // world's axis would give cos 30°, about 0.87.
    EXPECT_NEAR(glm::dot(glm::normalize(moved), down), 1.0f, 1e-4);
}

TEST(IntroCinematic, OutOfRangeIndicesAreReportedAndChangeNothing) {
    IntroScene s;
    auto& shot = s.scene->createObject("Shot1");
    auto& enemies = shot.addComponent<CAm1AnimScript>();
    auto& enemy = s.scene->createObject("Enemy");
    enemy.setActive(false);
    // With a single entry, index 1 is the first one past the end, and index 0 shows that the
    // handler works when the index is valid.
    enemies.Enemy = {&enemy};
    enemies.ActiveEnemy1(1);
    EXPECT_FALSE(enemy.activeSelf());
    enemies.ActiveEnemy1(0);
    EXPECT_TRUE(enemy.activeSelf());
    shot.addComponent<Anim_Changer>().Play_Sound(3); // no sounds: reported, nothing played
}

} // namespace
