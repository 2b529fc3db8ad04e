// A small gameplay scene built in code: five level objects, a HUD that records what the game asks of it,
// the kit's player with a weapon holder, and the game controller wired to all of them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/game_controller.h"
#include "core/globals.h"
#include "core/level_controller.h"
#include "core/level_meta.h"
#include "core/moble_input_controller.h"
#include "core/register_types.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/input_state.h"
#include "platform/kit/kit.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon.h"
#include "platform/kit/weapon_holder.h"
#include "platform/prefs/store.h"
#include "platform/ui/graphic.h"
#include "services/ads_manager.h"
#include "ui/ui_controller.h"

namespace gametest {

// One simulated frame at 60 per second, the unit behind every frame count in the tests: 90 frames
// make 1.5 s.
constexpr double kFrame = 1.0 / 60.0;

// The HUD side of the game controller's calls, as text ("updateHealth 60").
struct RecordingHud : UIController {
    // Entries stay in call order, and nothing here clears them, so counts run from the moment the
    // HUD is built.
    std::vector<std::string> calls;
    void note(std::string s) { calls.push_back(std::move(s)); }
    // Needs the whole entry, arguments included, while count() and last() match on its beginning.
    bool saw(const std::string& s) const { return std::find(calls.begin(), calls.end(), s) != calls.end(); }
    // Matches by prefix, so "updateHealth" counts calls with any value. A short prefix such as
    // "show" would also count several different methods.
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls)
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Searches from the newest entry back. An empty string means that no entry begins with the
    // prefix.
    std::string last(const std::string& prefix) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->rfind(prefix, 0) == 0) return *it;
        return {};
    }

    // The co_return makes this a coroutine, so the entry is written when its body runs. It then
    // ends without waiting on anything, and no HUD animation holds up the caller.
    engine::Routine showLevelStartDetails(std::string message) override {
        note("showLevelStartDetails " + message);
        co_return;
    }
    engine::Routine showHud() override {
        note("showHud");
        co_return;
    }
    // The six numbers are joined by single spaces in parameter order, so a test can compare the
    // whole result screen as one string.
    engine::Routine showMissionCompleteUI(int a, int b, int c, int d, int e, int f) override {
        note("showMissionCompleteUI " + std::to_string(a) + " " + std::to_string(b) + " " +
             std::to_string(c) + " " + std::to_string(d) + " " + std::to_string(e) + " " + std::to_string(f));
        co_return;
    }
    void showGameOver() override { note("showGameOver"); }
    void doubleReward() override { note("doubleReward"); }
    // Written as left/total, for example "updateAmmoInfo 3/30".
    void updateAmmoInfo(int left, int total) override {
        note("updateAmmoInfo " + std::to_string(left) + "/" + std::to_string(total));
    }
    void updateHealth(int h) override { note("updateHealth " + std::to_string(h)); }
    void UpdateShieldValue(int v) override { note("UpdateShieldValue " + std::to_string(v)); }
    void updateGrenadeCounter(int v) override { note("updateGrenadeCounter " + std::to_string(v)); }
    void updateFlashCounter(int v) override { note("updateFlashCounter " + std::to_string(v)); }
    void showGrenadeBtns() override { note("showGrenadeBtns"); }
    void showHintDetails(std::string t) override { note("showHintDetails " + t); }
    void showPauseMenu() override { note("showPauseMenu"); }
};

// The ads manager's side, as text.
struct RecordingAds : AdsManager {
    std::vector<std::string> calls;
    void SetEvent(std::string name) override { calls.push_back("SetEvent " + name); }
    // The reward type is recorded as its underlying integer, so reordering the enum changes the
    // expected text.
    void ShowRewardedVideo(RewardType t, int amount) override {
        calls.push_back("ShowRewardedVideo " + std::to_string(int(t)) + " " + std::to_string(amount));
    }
    // Only the name is kept; the other strings and the asset are dropped, so tests can't check
    // them through this log.
    void ShowPopUp(std::string name, std::string, std::string, std::string, std::string,
                   engine::AssetRef) override {
        calls.push_back("ShowPopUp " + name);
    }
};

// Each test gets its own engine, scene and in-memory store. Apart from store, the pointers below
// stay null until build() has run, so a test calls that first and steps time with frames()
// afterwards.
class GameFixture : public ::testing::Test {
protected:
    // Runs once per suite, before any fixture is constructed. A derived fixture with its own
    // SetUpTestSuite hides this one and has to call it explicitly.
    static void SetUpTestSuite() {
        kit::registerTypes();
        registerGameTypes();
    }

    GameFixture() : scene(engine.createScene("Gameplay")) {
        engine.log().setEcho(false);
        // Installed in the constructor, so a test can put saved values in place before build()
        // wakes the components.
        store = &engine.setService(prefs::Store::openInMemory());
        // Globals are static and outlive a test, so values left by the previous one are cleared
        // here.
        Globals::reset();
    }

    // Builds the scene; `configure` sets level data before anything wakes.
    void build(int levelNumber, const std::function<void(LevelMeta&, int)>& configure = {}) {
        Globals::currentLevelNumber = levelNumber;
        // Opened before the first object and finished after the last reference is wired, so
        // components don't wake half connected.
        engine::Engine::LoadBatch batch(engine);
        auto& hudObj = scene.createObject("Canvas");
        hud = &hudObj.addComponent<RecordingHud>();
        hud->shieldParent = &panel("ShieldParent", hudObj, false);
        hud->headShotEffect = &panel("HeadShot", hudObj, false);
        hud->mediStore = &panel("MediStore", hudObj, false);
        hud->joystickParent = &panel("Joystick", hudObj, true);
        hud->hudParent = &panel("Hud", hudObj, false);
        hud->hintMenuParent = &panel("Hint", hudObj, true);
        hud->shieldCount = &panel("ShieldCount", hudObj, true).addComponent<ui::Text>();
        hud->mediCount = &panel("MediCount", hudObj, true).addComponent<ui::Text>();
        hud->HPText = &panel("HP", hudObj, true).addComponent<ui::Text>();

        auto& rig = scene.createObject("PlayerRig");
        auto& fps = scene.createObject("FPSPlayer", &rig);
        fps.setTag("Player");
        body = &fps.addComponent<kit::PlayerBody>();
        auto& weaponsObj = scene.createObject("Weapons", &fps);
        kitInput = &weaponsObj.addComponent<kit::InputState>();
        holder = &weaponsObj.addComponent<kit::WeaponHolder>();
        holder->input = kitInput;
        // Nine entries let a slot number serve directly as the index. Entries 0 and 6 get no
        // weapon, so the game code also meets a gap in the middle.
        holder->weapons.resize(9);
        for (int slot = 1; slot <= 8; ++slot) {
            if (slot == 6) continue;
            auto& w =
                scene.createObject("Gun" + std::to_string(slot), &weaponsObj).addComponent<kit::Weapon>();
            w.slot = slot;
            // Each magazine size is distinct, so an ammo figure identifies its gun: slot 3 holds
            // 30.
            w.magazine = 10 * slot;
            w.kind = slot == 7 ? kit::WeaponKind::Knife : kit::WeaponKind::Gun;
            holder->weapons[static_cast<std::size_t>(slot)] = &w;
        }

        auto& levelsRoot = scene.createObject("Levels");
        std::vector<engine::Ref<engine::SceneObject>> levelRefs;
        for (int n = 1; n <= 5; ++n) {
            auto& lo = scene.createObject("Level" + std::to_string(n), &levelsRoot);
            lo.setActive(false); // authored inactive: the game controller opens the chosen one
            auto& meta = lo.addComponent<LevelMeta>();
            auto& lc = lo.addComponent<LevelController>();
            auto& startPoint = scene.createObject("Start", &lo);
            // The x coordinate tells the levels apart: level 3 starts at (30, 0, 5).
            startPoint.transform().setPosition({float(n) * 10, 0, 5});
            lc.playerStartingPosition = &startPoint;
            lc.missionDetails = "mission " + std::to_string(n);
            lc.hintText = "hint " + std::to_string(n);
            // Called for all five levels, so the callback must check the number if it wants just
            // one. It runs after the defaults above and can replace them. The HUD, player and
            // weapons exist by now, but gc is still null.
            if (configure) configure(meta, n);
            levelRefs.push_back(&lo);
        }

        auto& gcObj = scene.createObject("GameController");
        auto& inputObj = scene.createObject("MobileInput");
        mobile = &inputObj.addComponent<MobleInputController>();
        // The same input state as the weapon holder's, so what the mobile buttons write is what
        // the weapons read.
        mobile->input = kitInput;
        gc = &gcObj.addComponent<GameController>();
        gc->levels = levelRefs;
        gc->mainPlayer = &rig;
        gc->fpsPlayer = &fps;
        gc->ui = hud;
        gc->input = mobile;
        gc->playerWeapons = holder;
        // This list counts from zero, unlike the holder's: index 0 is slot 1, and index 5 is the
        // empty slot 6.
        for (int slot = 1; slot <= 8; ++slot)
            gc->weapons.push_back(holder->weapons[static_cast<std::size_t>(slot)]);
        auto& musicObj = scene.createObject("Music");
        music = &musicObj.addComponent<audio::AudioSource>();
        gc->music = music;
        auto& flash = scene.createObject("FlashEffect");
        flash.setActive(false);
        gc->falseEffectObj = &flash;
        batch.finish();
        // Read after the batch is finished, because the controller chooses its level as it wakes.
        // This is a plain copy and doesn't follow a later change of gc->level.
        level = gc->level.get();
    }

    engine::SceneObject& panel(const std::string& name, engine::SceneObject& parent, bool active) {
        auto& o = scene.createObject(name, &parent);
        o.setActive(active);
        return o;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kFrame);
    }

    // Must stay declared before scene: members are initialised in declaration order, and the
    // constructor gets scene from this engine.
    engine::Engine engine;
    engine::Scene& scene;
    prefs::Store* store = nullptr;
    RecordingHud* hud = nullptr;
    kit::PlayerBody* body = nullptr;
    kit::InputState* kitInput = nullptr;
    kit::WeaponHolder* holder = nullptr;
    MobleInputController* mobile = nullptr;
    GameController* gc = nullptr;
    LevelController* level = nullptr;
    audio::AudioSource* music = nullptr;
};

// Kill conditions only: n kills, h head shots.
inline void killLevel(LevelMeta& m, int kills, int headShots = -1) {
    m.levelConditions.isKillEnemies = true;
    m.levelConditions.totalEnemies = kills;
    // The default of -1 leaves the head shot condition untouched, whereas 0 switches it on with a
    // count of zero.
    if (headShots >= 0) {
        m.levelConditions.isKillWithHeadShot = true;
        m.levelConditions.headShotCount = headShots;
    }
}

} // namespace gametest
