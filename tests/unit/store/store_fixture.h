// The store screens built in code: a gun carousel with four entries, the gun pop-up with its throwables
// and panels, a main menu that records what the store asks of it, and an ads manager that records the
// videos asked for. Prices and the preference store are set per test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/pref_keys.h"
#include "core/register_types.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/kit.h"
#include "platform/prefs/store.h"
#include "platform/ui/event_system.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "services/ads_manager.h"
#include "ui/main_menu_controller.h"
#include "ui/no_cah_panel.h"
#include "ui/weapon_popup_controller.h"
#include "ui/weapon_selection_btn_controller.h"
#include "ui/weapon_selection_controller.h"

namespace storetest {

// The time step given to the engine for each simulated frame, 60 to the second.
constexpr double kFrame = 1.0 / 60.0;

// The menu's side, inert apart from recording; "dollars N" carries the stored balance at the call.
struct RecordingMenu : MainMenuController {
    // Calls in the order they arrive, so a test can check sequence as well as number.
    std::vector<std::string> calls;
    prefs::Store* store = nullptr;
    void awake() override {}
    void onEnable() override {}
    void start() override {}
    void onDisable() override {}
    void playBtnClick() override { calls.push_back("click"); }
    void updateDollarsText() override {
        // The balance is read at the time of the call, which lets a test see whether the store was
        // written before the menu was told. A missing store gives "dollars -1", a value no balance
        // in these tests has.
        calls.push_back("dollars " + std::to_string(store ? store->getInt(keys::Dollars, 0) : -1));
    }
    void showSpendCurrencyParticles() override { calls.push_back("burst"); }
    // This and the next two are not overrides: buttons reach them by the names registered as ops
    // in registerStoreProbes(), so the names there and in a scene's bindings must match.
    void nextFromGunSelection() { calls.push_back("nextFromGunSelection"); }
    void showStoreOnClick() { calls.push_back("showStoreOnClick"); }
    void backFromStore() { calls.push_back("backFromStore"); }
    int count(const std::string& call) const {
        int n = 0;
        // Whole strings are compared, so "dollars 100" does not count towards "dollars".
        for (const auto& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }
};

// Asking for a video only records the request and gives no result. A test that needs an outcome
// raises OnRewardedVideoCallBack itself, and one that needs no video available sets hasVideo to
// false.
struct RecordingAds : AdsManager {
    std::vector<std::string> calls;
    bool hasVideo = true;
    bool HasRewardedVideo() override { return hasVideo; }
    void ShowRewardedVideo(RewardType t, int amount) override {
        calls.push_back("ShowRewardedVideo " + std::to_string(static_cast<int>(t)) + " " +
                        std::to_string(amount));
    }
};

// Runs once for every suite that uses the probes, possibly several times in one process, so the
// types registered directly below are looked up first.
inline void registerStoreProbes() {
    ui::registerTypes();
    kit::registerTypes();
    registerGameTypes();
    // The menu's own registration arrives with its behaviour; the probes need the name either way.
    if (!engine::registry().find("MainMenuController"))
        engine::registerType<MainMenuController>("MainMenuController");
    // Must follow the check above, because MainMenuController has to be a known name when it is
    // given as the base. That base is what lets a binding to "MainMenuController" find this
    // recorder.
    if (!engine::registry().find("RecordingMenu"))
        engine::registerType<RecordingMenu>("RecordingMenu")
            .base<MainMenuController>()
            .op("nextFromGunSelection", &RecordingMenu::nextFromGunSelection)
            .op("showStoreOnClick", &RecordingMenu::showStoreOnClick)
            .op("backFromStore", &RecordingMenu::backFromStore);
}

// GoogleTest makes a new fixture object for each test, so the engine, scene and preferences start
// fresh. Tests call build() before touching the object pointers, which are null until then.
class StoreFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerStoreProbes(); }

    StoreFixture() : scene(engine.createScene("MainMenu")) {
        engine.log().setEcho(false);
        // An in-memory store keeps tests away from any preference file and from each other. It is
        // in place before build(), so components find it when they wake.
        store = &engine.setService(prefs::Store::openInMemory());
        // Globals are static and would otherwise carry a level number from one test into the next.
        Globals::reset();
    }

    // These static references outlive the fixture. The destructor body runs before the members are
    // destroyed, so they are cleared while the engine and its objects still exist.
    ~StoreFixture() override {
        AdsManager::Instance.reset();
        WeaponSelectionController::instance.reset();
        WeaponPopupController::instance.reset();
    }

    // Builds the canvas with the menu, the carousel (inactive) and the pop-up (inactive); `before` runs
    // inside the load, before anything wakes.
    void build(std::vector<int> prices = {0, 900, 2000, 3500}, bool withAds = true,
               const std::function<void()>& before = {}) {
        // Opened before the first object is created, so components can be added and wired in any
        // order and wake only once the batch is finished.
        engine::Engine::LoadBatch batch(engine);
        if (withAds) {
            ads = &scene.createObject("AdsManager").addComponent<RecordingAds>();
            // Set only with withAds; otherwise `ads` stays null and the screens run without a
            // manager.
            AdsManager::Instance = ads;
        }
        canvas = &scene.createObject("Canvas");
        // The menu sits on the canvas, above both screens, and build() never sets their mainMenu:
        // they have to find it among their parents.
        menu = &canvas->addComponent<RecordingMenu>();
        menu->store = store;
        selection = &scene.createObject("GunSelection", canvas);

        carouselObj = &panel("Carousel", false, selection);
        carousel = &carouselObj->addComponent<WeaponSelectionController>();
        carousel->nextGunBtn = &panel("Next", true, carouselObj).addComponent<ui::Button>();
        // Bound by object, type name and op name, as a scene file does it, so a click goes through
        // the registry rather than a direct C++ call.
        carousel->nextGunBtn->onClick.push_back(
            {carouselObj, "WeaponSelectionController", "nextGunOnClick", {}});
        carousel->previosGunBtn = &panel("Previous", true, carouselObj).addComponent<ui::Button>();
        carousel->previosGunBtn->onClick.push_back(
            {carouselObj, "WeaponSelectionController", "previosGunOnClick", {}});
        auto& strip = panel("Strip", true, carouselObj);
        carousel->buttonsParent = &strip.addComponent<ui::Rect>();
        carousel->buttonsParent->anchoredPosition = {-675, 0};
        // The price list decides how many entries there are, and each entry's gunIndex equals its
        // place in `weapons`, which entry() relies on.
        for (int i = 0; i < static_cast<int>(prices.size()); ++i) {
            auto& o = panel("Entry" + std::to_string(i), true, &strip);
            o.addComponent<ui::Image>().setAlpha(0.7f);
            auto& e = o.addComponent<WeaponSelectionBtnController>();
            e.gunIndex = i;
            e.gunPrice = prices[static_cast<std::size_t>(i)];
            // Only the first entry starts as "selected"; the others start as "buy".
            const bool owned = i == 0; // the pistol comes with the game, selected
            e.selectButton = &panel("Select", false, &o);
            e.selectedText = &panel("Selected", owned, &o);
            e.buyObj = &panel("Buy", !owned, &o);
            e.gun3D = &panel("Preview", false, &o);
            carousel->weapons.emplace_back(&e);
        }

        popupObj = &panel("GunPopup", false, selection);
        popup = &popupObj->addComponent<WeaponPopupController>();
        popup->startButton = &panel("StartBtn", true, popupObj).addComponent<ui::Button>();
        popup->gunsWarningSign = &panel("Warning", false, popupObj);
        // One more icon than there are prices, since icon 0 is for no gun: four prices give icons
        // 0 to 4. Icon 2 starts visible so that a test can see the pop-up hide it.
        for (int i = 0; i <= static_cast<int>(prices.size()); ++i)
            popup->gunsIcons.emplace_back(&panel("Icon" + std::to_string(i), i == 2, popupObj));
        popup->gunsSlector = carouselObj;
        // The throwable blocks start in the opposite state to the one expected after opening, so a
        // pop-up that left them alone would be noticed.
        popup->grenadesUnlockBlock = &panel("Throwables", false, popupObj);
        popup->grandesLockedBlock = &panel("ThrowablesLocked", true, popupObj);
        popup->grenadeQuanityText = &label("GrenadeCount", popup->grenadesUnlockBlock.get());
        popup->flashbangQuantityText = &label("FlashCount", popup->grenadesUnlockBlock.get());
        noCashObj = &panel("NoCash", false, popupObj);
        auto& noCash = noCashObj->addComponent<NoCahPanel>();
        noCash.backBtn = &panel("Back", true, noCashObj).addComponent<ui::Button>();
        popup->noCashPanel = noCashObj;
        popup->noVideoEffect = &panel("NoVideo", false, popupObj);
        // A child of the selection, not of the pop-up, so switching off the pop-up object does not
        // hide it by itself.
        popup->mediPackPopUp = &panel("MediPackPopUp", false, selection);
        popup->mediPackQuantityText = &label("Count", popup->mediPackPopUp.get());
        // The way back from the carousel, wired last because the pop-up object is created after
        // it.
        carousel->weaponsMainPopupObj = popupObj;

        if (before) before();
        // Components on active objects wake from this point, with every reference above already
        // set. The carousel and the pop-up stay asleep until a test activates them.
        batch.finish();
    }

    engine::SceneObject& panel(const std::string& name, bool active, engine::SceneObject* parent) {
        auto& o = scene.createObject(name, parent);
        o.setActive(active);
        return o;
    }
    ui::Text& label(const std::string& name, engine::SceneObject* parent) {
        return scene.createObject(name, parent).addComponent<ui::Text>();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kFrame);
    }
    // The added half rounds to the nearest frame. Without it, a quotient a hair under 120 for two
    // seconds would be cut to 119.
    void runFor(double seconds) { frames(static_cast<int>(seconds / kFrame + 0.5)); }

    // The entry of gun i, and its state as "buy", "select" or "selected" (what the player can press).
    WeaponSelectionBtnController& entry(int i) { return *carousel->weapons[static_cast<std::size_t>(i)]; }
    std::string state(int i) {
        WeaponSelectionBtnController& e = entry(i);
        // Parts are joined with "+", so an entry that shows two states at once reads, for example,
        // "buy+selected" and fails a comparison with either one.
        std::string s;
        if (shown(e.buyObj)) s += "buy";
        if (shown(e.selectButton)) s += s.empty() ? "select" : "+select";
        if (shown(e.selectedText)) s += s.empty() ? "selected" : "+selected";
        return s;
    }
    // An empty reference counts as not shown. Only the object's own flag is read, so an object
    // under an inactive parent can still count as shown.
    static bool shown(const engine::Ref<engine::SceneObject>& o) { return o && o->activeSelf(); }
    std::vector<std::string> errorLines() {
        std::vector<std::string> out;
        for (const engine::LogLine& l : engine.log().since(0))
            if (l.level == engine::LogLevel::Error) out.push_back(l.text);
        return out;
    }
    // Pass a fallback that the test does not expect, such as -1, to tell a missing key from a
    // stored 0.
    int stored(const char* key, int fallback = 0) const { return store->getInt(key, fallback); }

    // Must stay declared before `scene`: members are initialised in declaration order, and the
    // constructor gets the scene from this engine.
    engine::Engine engine;
    engine::Scene& scene;
    prefs::Store* store = nullptr;
    RecordingAds* ads = nullptr;
    engine::SceneObject* canvas = nullptr;
    RecordingMenu* menu = nullptr;
    engine::SceneObject* selection = nullptr;
    engine::SceneObject* carouselObj = nullptr;
    WeaponSelectionController* carousel = nullptr;
    engine::SceneObject* popupObj = nullptr;
    WeaponPopupController* popup = nullptr;
    engine::SceneObject* noCashObj = nullptr;
};

} // namespace storetest
