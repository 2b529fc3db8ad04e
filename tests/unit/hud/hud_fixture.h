// A small gameplay scene built in code for the HUD: the interface component with every panel, label,
// button and slider it points at, an inert game controller with the kit's player and one level, and an
// ads manager that records what the screens ask of it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/game_controller.h"
#include "core/globals.h"
#include "core/level_controller.h"
#include "core/register_types.h"
#include "missions/plant_bomb.h"
#include "missions/timer_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/input_state.h"
#include "platform/kit/kit.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon.h"
#include "platform/kit/weapon_holder.h"
#include "platform/prefs/store.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"
#include "services/ads_manager.h"
#include "ui/ui_controller.h"

namespace hudtest {

constexpr double kFrame = 1.0 / 60.0;

// The game controller's side without its mission set-up; records the bomb-in-hands switch.
struct InertGameController : GameController {
    // One entry per call, in order, so comparing with {true} also proves that the switch was made
    // exactly once.
    std::vector<bool> bombSituations;
    // The empty overrides keep the base controller's own lifecycle code from running, which leaves
    // it with just the references build() assigns.
    void awake() override {}
    void start() override {}
    void onEnable() override {}
    void onDisable() override {}
    void update() override {}
    // Not marked override, unlike the methods above; SetUpTestSuite registers it as an op so that
    // a call by name can find it.
    void EnableBombSituation(bool isEnable) { bombSituations.push_back(isEnable); }
};

// Records the planting button's calls.
struct RecordingPlantBomb : PlantBomb {
    std::vector<std::string> calls;
    // The trigger's name is copied at the time of the call: pressing on an object called BombSpot
    // records "press BombSpot", and an empty reference on release records "release none".
    void StartBombPlanting(bool isStartPlant, engine::Ref<engine::SceneObject> triggerObj) {
        calls.push_back(std::string(isStartPlant ? "press " : "release ") +
                        (triggerObj ? triggerObj->name() : "none"));
    }
};

// The ads manager's side, as text, with the stored Dollars at the time of each call where it matters.
struct RecordingAds : AdsManager {
    std::vector<std::string> calls;
    // The answer HasRewardedVideo() gives; set it to false to exercise a screen with no video to
    // offer.
    bool hasVideo = true;
    std::function<std::string()> context; // appended to each call when set
    // Calling an empty std::function throws, hence the check before context() is used.
    void note(std::string s) { calls.push_back(context ? s + context() : s); }
    void ShowBannerBottom() override { note("ShowBannerBottom"); }
    // The question itself is recorded, so a test that compares the whole list has to expect this
    // entry as well.
    bool HasRewardedVideo() override {
        note("HasRewardedVideo");
        return hasVideo;
    }
    // The reward type is written as its number: a type whose value is 1 with an amount of 50 gives
    // "ShowRewardedVideo 1 50".
    void ShowRewardedVideo(RewardType t, int amount) override {
        note("ShowRewardedVideo " + std::to_string(static_cast<int>(t)) + " " + std::to_string(amount));
    }
    void SetEvent(std::string name) override { note("SetEvent " + name); }
    void ShowRateUsPopUp() override { note("ShowRateUsPopUp"); }
    void OnGameFail() override { note("OnGameFail"); }
    void OnGameComplete() override { note("OnGameComplete"); }
};

// GoogleTest creates a new fixture object for each test, so each one has its own engine, store and
// scene. Only static state, such as Globals and AdsManager::Instance, needs explicit resetting.
class HudFixture : public ::testing::Test {
protected:
    // Runs once before the first test of a suite, and would run again for each further suite
    // derived from this fixture.
    static void SetUpTestSuite() {
        kit::registerTypes();
        registerGameTypes();
        engine::registerType<InertGameController>("InertGameController")
            .base<GameController>()
            .op("EnableBombSituation", &InertGameController::EnableBombSituation);
        engine::registerType<RecordingPlantBomb>("RecordingPlantBomb")
            .base<PlantBomb>()
            .op("StartBombPlanting", &RecordingPlantBomb::StartBombPlanting);
    }

    // The scene is a reference, so it must be bound in the initializer list, and this works
    // because engine is declared before it and is already constructed.
    HudFixture() : scene(engine.createScene("Gameplay")) {
        engine.log().setEcho(false);
        store = &engine.setService(prefs::Store::openInMemory());
        // Globals outlive a test: one that sets currentLevelNumber to 5 would otherwise pass that
        // level on to the next.
        Globals::reset();
    }

    // The destructor body runs before the members are destroyed, so the static reference is
    // dropped while the engine still exists, and the next test does not start with this one's ads
    // manager.
    ~HudFixture() override { AdsManager::Instance.reset(); }

    // Builds the scene; `before` runs inside the load, before anything wakes (the store is set up there).
    void build(bool withAds = true, const std::function<void()>& before = {}) {
        // Holds back waking until finish(), so objects can be created first and connected later.
        // Without it the HUD could be enabled before its panels were assigned.
        engine::Engine::LoadBatch batch(engine);
        // When withAds is false, both ads and AdsManager::Instance stay unset, which lets a test
        // enable the HUD with no ads manager.
        if (withAds) {
            ads = &scene.createObject("AdsManager").addComponent<RecordingAds>();
            AdsManager::Instance = ads;
        }
        // Has to exist before the first panel() call, because panel() falls back to it as the
        // parent.
        canvas = &scene.createObject("Canvas");
        // Neither source is assigned to the controller here. The enable test expects btnClick to
        // be the first one on the canvas and counterSound the second, so the order of these two
        // lines matters.
        click = &canvas->addComponent<audio::AudioSource>();
        counter = &canvas->addComponent<audio::AudioSource>();
        hud = &canvas->addComponent<UIController>();
        UIController& u = *hud;

        // The flags are the starting state that tests measure changes from: the play HUD begins
        // shown, the screens that replace it hidden.
        u.hudParent = &panel("Hud", true);
        u.levelStartParent = &panel("LevelStart", false);
        // A parent must be assigned before it is read like this; a null one would silently place
        // the panel directly under the canvas.
        u.startMissionBtn = &panel("StartMission", true, u.levelStartParent.get());
        u.missionCompleteParent = &panel("MissionComplete", false);
        u.hpParent = &panel("HP", true, u.hudParent.get());
        u.gameOverParent = &panel("GameOver", false);
        u.hintMenuParent = &panel("Hint", false);
        u.hintBtnObj = &panel("HintButton", true, u.hintMenuParent.get());
        u.hintDeatilObj = &panel("HintDetail", false, u.hintMenuParent.get());
        u.hintDetailText = &label("HintDetailText", u.hintDeatilObj.get());
        u.missionDetailText = &label("MissionDetail", u.levelStartParent.get());
        engine::SceneObject* mc = u.missionCompleteParent.get();
        u.levelClearHeading = &panel("LevelClear", false, mc);
        u.enemiesKilledRow = &panel("KillsRow", false, mc);
        u.headShotsRow = &panel("HeadShotsRow", false, mc);
        u.healtBonusRow = &panel("HealthRow", false, mc);
        u.buttonParent = &panel("Buttons", false, mc);
        u.totalRewardParent = &panel("TotalReward", false, mc);
        u.totalRewardText = &label("TotalRewardText", u.totalRewardParent.get());
        // A recognisable starting text, so a test can tell whether the label has been written to.
        u.totalRewardText->text = "authored";
        u.enemiesKilledVal = &label("KillsVal", u.enemiesKilledRow.get());
        u.headShotsVal = &label("HeadShotsVal", u.headShotsRow.get());
        u.healthRemainingVal = &label("HealthVal", u.healtBonusRow.get());
        u.enemiesKilledBonus = &label("KillsBonus", u.enemiesKilledRow.get());
        u.headShotsBonus = &label("HeadShotsBonus", u.headShotsRow.get());
        u.healthRemainingBonus = &label("HealthBonus", u.healtBonusRow.get());
        u.centerLine = &panel("CenterLine", false, mc);
        u.hostageLevelCompleteParent = &panel("HostageComplete", false);
        u.loadingScreen = &panel("Loading", false);
        u.timerObj = &panel("Timer", false);
        timer = &u.timerObj->addComponent<TimerController>();
        // The text sits on the same object as the timer, so activating timerObj brings up both.
        timer->timerText = &u.timerObj->addComponent<ui::Text>();
        u.flashbangBtn = &panel("FlashBtn", false, u.hudParent.get());
        u.grenadeBtn = &panel("GrenadeBtn", false, u.hudParent.get());
        u.flashBangInstructionPopup = &panel("FlashInstructions", false);
        u.ammoText = &label("Ammo", u.hudParent.get());
        u.ammoFillImage = &panel("AmmoFill", true, u.hudParent.get()).addComponent<ui::Image>();
        u.HPText = &label("HPText", u.hpParent.get());
        u.grenadeCountText = &label("GrenadeCount", u.grenadeBtn.get());
        u.flashbangCountText = &label("FlashCount", u.flashbangBtn.get());
        u.headShotEffect = &panel("HeadShot", false);
        u.bombBtn = &panel("BombBtn", false, u.hudParent.get());
        // The controller holds the object rather than the button, so the component has to be
        // looked up on it.
        u.bombBtn->addComponent<ui::Button>();
        u.plantBombCompletedParent = &panel("BombCleared", false);
        u.pauseMenuParent = &panel("Pause", false);
        u.doubleRewardBtn = &panel("DoubleReward", true, u.buttonParent.get()).addComponent<ui::Button>();
        u.sensitivityslider = &panel("Sensitivity", true, u.pauseMenuParent.get()).addComponent<ui::Slider>();
        u.soundsImg = &panel("SoundIcon", true, u.pauseMenuParent.get()).addComponent<ui::Image>();
        u.soundsOn = engine::AssetRef{"sprite", "sound_on"};
        u.soundsOff = engine::AssetRef{"sprite", "sound_off"};
        // A child of the canvas and not of the Hud panel, so hiding the HUD leaves the joystick's
        // own state alone and it has to be switched separately.
        u.joystickParent = &panel("Joystick", true);
        u.autoAimBtn = &panel("AutoAim", true, u.hudParent.get()).addComponent<ui::Button>();
        u.shieldValue = &label("ShieldValue", u.hudParent.get());
        u.shieldParent = &panel("Shield", false, u.hudParent.get());
        u.shieldCount = &label("ShieldCount", u.hudParent.get());
        u.mediCount = &label("MediCount", u.hudParent.get());
        u.mediStore = &panel("MediStore", false);
        u.newBombButton = &panel("NewBomb", false, u.hudParent.get());
        u.bombHUD = &panel("BombHUD", false);
        u.bombTimer = &panel("BombFiller", false, u.bombHUD.get()).addComponent<ui::Image>();
        u.bombTimeText = &label("BombTime", u.bombHUD.get());
        // The controller is handed just the two children below; the fade tests expect this shared
        // parent to be switched along with them.
        fadeRoot = &panel("Fade", false);
        u.fadeIn = &panel("FadeIn", false, fadeRoot);
        u.fadeOut = &panel("FadeOut", false, fadeRoot);

        // The kit's player under its rig, with a weapon holder and the look and input components.
        rig = &scene.createObject("PlayerRig");
        fps = &scene.createObject("FPSPlayer", rig);
        fps->setTag("Player");
        body = &fps->addComponent<kit::PlayerBody>();
        look = &fps->addComponent<kit::LookController>();
        weaponsObj = &scene.createObject("Weapons", fps);
        kitInput = &weaponsObj->addComponent<kit::InputState>();
        kitInput->shootButton = &panel("FireBtn", true, u.hudParent.get());
        holder = &weaponsObj->addComponent<kit::WeaponHolder>();
        holder->input = kitInput;
        // Slot numbers index this vector directly, so slot 7 needs at least eight entries. Those
        // not filled below stay empty.
        holder->weapons.resize(9);
        for (int slot : {1, 2, 7}) {
            auto& w =
                scene.createObject("Gun" + std::to_string(slot), weaponsObj).addComponent<kit::Weapon>();
            w.slot = slot;
            // Gives 10, 20 and 70 rounds for slots 1, 2 and 7, so a displayed count identifies its
            // weapon.
            w.magazine = 10 * slot;
            w.kind = slot == 7 ? kit::WeaponKind::Knife : kit::WeaponKind::Gun;
            holder->weapons[static_cast<std::size_t>(slot)] = &w;
        }
        u.smoothMouseLook = look;
        u.inputControl = kitInput;

        // One level, kept inactive: the HUD reads only its start point, trigger and gun.
        levelObj = &scene.createObject("Level3");
        levelObj->setActive(false);
        level = &levelObj->addComponent<LevelController>();
        startPoint = &scene.createObject("Start", levelObj);
        startPoint->transform().setPosition({30, 0, 5});
        level->playerStartingPosition = startPoint;
        level->initialtGunId = 2;

        gc = &scene.createObject("GameController").addComponent<InertGameController>();
        // The links run both ways: the controller gets the HUD here, and the HUD gets the
        // controller through u.gc below.
        gc->ui = hud;
        gc->level = level;
        gc->mainPlayer = rig;
        gc->fpsPlayer = fps;
        gc->playerWeapons = holder;
        u.gc = gc;

        auto& pbObj = scene.createObject("PlantBomb");
        // The recorder overrides no lifecycle methods, unlike the game controller; its object
        // stays inactive, and calls made on it are recorded all the same.
        pbObj.setActive(false);
        plantBomb = &pbObj.addComponent<RecordingPlantBomb>();
        u.plantBomb = plantBomb;

        // Last chance to seed the store for the first enable, which finish() brings about. Values
        // written later are picked up when the canvas is switched off and on.
        if (before) before();
        batch.finish();
    }

    // Sets only the object's own flag, so a panel created active under a hidden parent still
    // counts as active in shown().
    engine::SceneObject& panel(const std::string& name, bool active, engine::SceneObject* parent = nullptr) {
        auto& o = scene.createObject(name, parent ? parent : canvas);
        o.setActive(active);
        return o;
    }
    // Has no fallback to the canvas, unlike panel(): the parent is passed on as given.
    ui::Text& label(const std::string& name, engine::SceneObject* parent) {
        return scene.createObject(name, parent).addComponent<ui::Text>();
    }

    // Frames have a fixed length whatever the wall clock does. They still run when timeScale is 0,
    // which is how tests check that something waits on game time.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kFrame);
    }
    // Frames of 1/60 s until `seconds` of game time have passed since now.
    void runFor(double seconds) { frames(static_cast<int>(seconds / kFrame + 0.5)); }

    // Looks at the object's own flag and not at its parents, and an empty reference counts as not
    // shown.
    static bool shown(const engine::Ref<engine::SceneObject>& o) { return o && o->activeSelf(); }

    // Must stay ahead of scene, which is created from it; being declared first, it is also
    // destroyed last.
    engine::Engine engine;
    engine::Scene& scene;
    // This and the pointers below are borrowed and are not deleted here. The constructor sets the
    // store, build() the others.
    prefs::Store* store = nullptr;
    RecordingAds* ads = nullptr;
    engine::SceneObject* canvas = nullptr;
    audio::AudioSource* click = nullptr;
    audio::AudioSource* counter = nullptr;
    UIController* hud = nullptr;
    TimerController* timer = nullptr;
    engine::SceneObject* fadeRoot = nullptr;
    engine::SceneObject* rig = nullptr;
    engine::SceneObject* fps = nullptr;
    engine::SceneObject* weaponsObj = nullptr;
    kit::PlayerBody* body = nullptr;
    kit::LookController* look = nullptr;
    kit::InputState* kitInput = nullptr;
    kit::WeaponHolder* holder = nullptr;
    engine::SceneObject* levelObj = nullptr;
    engine::SceneObject* startPoint = nullptr;
    LevelController* level = nullptr;
    InertGameController* gc = nullptr;
    RecordingPlantBomb* plantBomb = nullptr;
};

} // namespace hudtest
