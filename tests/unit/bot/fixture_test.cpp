// The bot on its own small campaign (tests/data/bot): it starts the mission from the briefing, wins it,
// switches to the gun a mission asks for and lets go when switched off — all through the finger's
// paths, so without it nothing happens at all.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <cstdlib>
#include <unistd.h>

#include "apps/sim/bot.h"
#include "core/game_controller.h"
#include "core/globals.h"
#include "core/level_controller.h"
#include "core/moble_input_controller.h"
#include "core/register_types.h"
#include "enemies/enemy_base.h"
#include "enemies/ship_enemy.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_manager.h"
#include "platform/kit/input_state.h"
#include "platform/kit/kit.h"
#include "platform/kit/weapon_holder.h"
#include "platform/navigation/nav_system.h"
#include "platform/physics/physics_system.h"
#include "platform/prefs/store.h"
#include "platform/render/render_world.h"
#include "platform/touch/joystick.h"
#include "platform/tween/tween.h"
#include "platform/ui/event_system.h"
#include "ui/ui_controller.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kMissionFrames = 300 * 60;

class BotFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        render::registerTypes();
        ui::registerTypes();
        touch::registerTypes();
        audio::registerTypes();
        anim::registerTypes();
        tween::registerTypes();
        physics::registerTypes();
        nav::registerTypes();
        kit::registerTypes();
        registerGameTypes();
    }

    BotFixture()
        : cache_(std::filesystem::temp_directory_path() / ("sp-bot-nav-" + std::to_string(::getpid()))) {
        engine.log().setEcho(getenv("BOT_ECHO") != nullptr);
        Globals::reset();
        engine.setService(prefs::Store::openInMemory());
        engine::SceneManager::install(engine).setContentRoot("tests/data/bot");
        std::vector<std::string> errors;
        EXPECT_TRUE(content::loadAssets(engine, "tests/data/bot", errors)) << errors.front();
        std::filesystem::create_directories(cache_);
        nav::install(engine, cache_);
    }
    ~BotFixture() override {
        std::error_code ec;
        std::filesystem::remove_all(cache_, ec);
    }

    void open(int level) {
        Globals::currentLevelNumber = level;
        // A staged load, as the game loads it: the navmesh is baked in one of its stages.
        engine::AsyncOperation& op = engine::SceneManager::install(engine).loadSceneAsync("Gameplay");
        for (int i = 0; i < 1000 && !op.isDone; ++i)
            engine.frame(kFrame);
        ASSERT_TRUE(op.isDone && op.scene);
        ASSERT_TRUE(GameController::instance);
    }
    // Frames until the mission is decided; the frames run.
    int playOut(int limit = kMissionFrames) {
        int n = 0;
        for (; n < limit && !GameController::instance->missionCompleted() &&
               !GameController::instance->isGameover;
             ++n)
            engine.frame(kFrame);
        return n;
    }

    std::filesystem::path cache_;
    engine::Engine engine;
};

TEST_F(BotFixture, WithoutTheBotTheBriefingWaitsAndNobodyMoves) {
    open(1);
    bot::Bot bot(engine); // there, but off
    const engine::Vec3 start = GameController::instance->fpsPlayer->transform().position();
    const auto moved = [&] {
        const engine::Vec3 now = GameController::instance->fpsPlayer->transform().position();
        return std::hypot(now.x - start.x, now.z - start.z); // standing settles the capsule a little
    };
    for (int i = 0; i < 20 * 60; ++i)
        engine.frame(kFrame);
    UIController& ui = *GameController::instance->ui;
    EXPECT_TRUE(ui.levelStartParent->activeInHierarchy());
    EXPECT_FALSE(ui.hudParent->activeInHierarchy());
    EXPECT_LT(moved(), 1e-3);
    EXPECT_EQ(GameController::instance->level->killedEnemies, 0);
}

TEST_F(BotFixture, StartsTheMissionAndWinsTheYardWalkingRoundTheWall) {
    open(1);
    engine::SceneObject* found = engine.findByPath("Levels/Level1/Soldier3");
    ASSERT_NE(found, nullptr);
    const engine::Ref<ShipEnemy> hidden(found->getComponent<ShipEnemy>());
    const engine::Vec3 spot = found->transform().position();
    bot::Bot bot(engine);
    bot.setEnabled(true);
    GameController& gc = *GameController::instance;
    float wandered = 0, furthest = -100; // how far he moved while alive; how far north the player got
    int frames = 0;
    for (; frames < kMissionFrames && !gc.missionCompleted() && !gc.isGameover; ++frames) {
        engine.frame(kFrame);
        if (hidden && !hidden->Dead)
            wandered = std::max(wandered, glm::distance(hidden->transform().position(), spot));
        furthest = std::max(furthest, gc.fpsPlayer->transform().position().z);
    }
    ASSERT_TRUE(gc.missionCompleted()) << "after " << frames << " frames; last: " << bot.lastAction();
    EXPECT_EQ(gc.level->killedEnemies, 3);
    // The one behind the wall stayed there: the bot went to where it could see him.
    EXPECT_LT(wandered, 0.3f);
    EXPECT_GT(furthest, -8.0f); // it left the start at z -12
    EXPECT_FALSE(gc.isGameover);
    // Hands off once the mission is decided: the stick is back to the player and no finger is down
    // (a pointer lifted in a frame still counts as over the interface in that frame).
    engine.frame(kFrame);
    engine.frame(kFrame);
    EXPECT_FALSE(ui::EventSystem::of(engine).isAnyPointerOverUI());
    EXPECT_EQ(gc.input->walker->axes(), engine::Vec2(0, 0));
}

TEST_F(BotFixture, FightsScriptedGunmenAndShootsTheHeadThatShowsOverCover) {
    open(4);
    auto gunman = [&](const char* name) {
        engine::SceneObject* o = engine.findByPath(std::string("Levels/Level4/") + name);
        EXPECT_NE(o, nullptr) << name;
        return engine::Ref<EnemyBase>(o ? o->getComponent<EnemyBase>() : nullptr);
    };
    const engine::Ref<EnemyBase> standing = gunman("Standing"), hider = gunman("Hider");
    ASSERT_TRUE(standing && hider);
    bot::Bot bot(engine);
    bot.setEnabled(true);
    GameController& gc = *GameController::instance;
    const int frames = playOut();
    ASSERT_TRUE(gc.missionCompleted()) << "after " << frames << " frames; last: " << bot.lastAction();
    EXPECT_TRUE(standing->isDead);
    EXPECT_TRUE(hider->isDead) << "the gunmen in sight come before the soldier out of sight";
    // Behind the wall only the hider's head shows: that is where the bot's shots went.
    EXPECT_GE(gc.headShots, 1);
}

TEST_F(BotFixture, SwitchesToTheRequiredGunAndAimsForTheHead) {
    open(2);
    GameController& gc = *GameController::instance;
    engine.frame(kFrame);
    ASSERT_EQ(gc.playerWeapons->currentSlot, 1); // the pistol in hand at the start
    bot::Bot bot(engine);
    bot.setEnabled(true);
    const int frames = playOut();
    ASSERT_TRUE(gc.missionCompleted()) << "after " << frames << " frames; last: " << bot.lastAction();
    EXPECT_EQ(gc.playerWeapons->currentSlot, 2);
    EXPECT_EQ(gc.level->specialGunKilled, 2);
    EXPECT_GE(gc.level->KilledByHeadShots, 1);
}

TEST_F(BotFixture, ThrowsAGrenadeWhenTheMissionWantsAGrenadeKill) {
    engine.service<prefs::Store>()->setInt("Grenades", 2); // bought in the store
    open(3);
    GameController& gc = *GameController::instance;
    ASSERT_EQ(gc.grenadeCount, 2);
    bot::Bot bot(engine);
    bot.setEnabled(true);
    const int frames = playOut();
    ASSERT_TRUE(gc.missionCompleted()) << "after " << frames << " frames; last: " << bot.lastAction();
    EXPECT_EQ(gc.level->killedWithGrenade, 1);
    EXPECT_EQ(gc.grenadeCount, 1); // one throw did it
}

TEST_F(BotFixture, SwitchedOffItLetsGoOfEverything) {
    open(1);
    bot::Bot bot(engine);
    bot.setEnabled(true);
    GameController& gc = *GameController::instance;
    for (int i = 0; i < 7 * 60 && !gc.level->allEnemiesActive && gc.level->killedEnemies == 0; ++i)
        engine.frame(kFrame);
    ASSERT_TRUE(gc.ui->hudParent->activeInHierarchy()); // it started the mission
    bot.setEnabled(false);
    engine.frame(kFrame);
    engine.frame(kFrame);
    EXPECT_FALSE(gc.playerWeapons->input->fireHold);
    EXPECT_EQ(gc.input->walker->axes(), engine::Vec2(0, 0));
    EXPECT_EQ(gc.playerWeapons->input->lookX, 0);
}

} // namespace
