// The main menu: first launch and the start cash, level locking, settings events, the store round trip,
// the video cash, the store links, the start of a mission, the music fades, the developer switches, the
// marker pulse, the intro's start button and the campaign length the level list is built from.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/pref_keys.h"
#include "core/register_types.h"
#include "platform/app/app.h"
#include "platform/app/app_service.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/kit.h"
#include "platform/prefs/store.h"
#include "platform/render/particle_emitter.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"
#include "services/ads_manager.h"
#include "ui/intro_scene_controller.h"
#include "ui/level_btn_animation_controller.h"
#include "ui/level_btn_controller.h"
#include "ui/level_list_builder.h"
#include "ui/main_menu_controller.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
// The fixture builds this many level buttons, so the lists of locked levels in the cases below end
// at 8.
constexpr int kButtons = 8;
constexpr const char* kData = "tests/data/menu";

// What the menu asks of the ads manager, in order.
struct RecordingAds : AdsManager {
    std::vector<std::string> calls;
    void ShowBannerBottom() override { calls.push_back("ShowBannerBottom"); }
    void HideBannerRectangle() override { calls.push_back("HideBannerRectangle"); }
    void ShowRewardedVideo(RewardType t, int amount) override {
        // The reward type is written as its number, so a test compares text such as
        // "ShowRewardedVideo 7 100".
        calls.push_back("ShowRewardedVideo " + std::to_string(static_cast<int>(t)) + " " + std::to_string(amount));
    }
    void SetEvent(std::string name) override { calls.push_back("SetEvent " + name); }
    void ShowConsentPopup() override { calls.push_back("ShowConsentPopup"); }
    void OnLoading() override { calls.push_back("OnLoading"); }
    void OnMoreGames() override { calls.push_back("OnMoreGames"); }
    void OnExitScreen() override { calls.push_back("OnExitScreen"); }
    void OnSettingsScreen() override { calls.push_back("OnSettingsScreen"); }
};

// Holds an engine with an in-memory store and a menu made by build(). Tests press buttons by
// calling the controller's methods, then run frames and look at panels, store and recorded
// adverts. Nothing moves between frames, so delays are measured in engine time.
class MenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kit::registerTypes();
        registerGameTypes();
    }

    MenuTest() : scene(engine.createScene("MainMenu")) {
        engine.log().setEcho(false);
        // The engine keeps the store, and the pointer is only for looking into it. Being in
        // memory, it starts empty for each test and leaves nothing on disk.
        store = &engine.setService(prefs::Store::openInMemory());
        // Globals is static and would otherwise carry the chosen level over from the previous
        // test.
        Globals::reset();
        std::string error;
        EXPECT_TRUE(engine::SceneManager::install(engine).setContentRoot(kData, &error)) << error;
    }
    // The static pointer refers to an object in this fixture's engine. The destructor body runs
    // before the members are destroyed, so the pointer is cleared while that object still exists.
    ~MenuTest() override { AdsManager::Instance.reset(); }

    // The menu scene with every panel it points at; `before` runs before anything wakes.
    void build(bool withAds = true, const std::function<void(MainMenuController&)>& before = {}) {
        // Objects made inside the batch do not wake until finish(). The menu needs this, because
        // it is added before the panels, texts and sounds that its fields are then pointed at.
        engine::Engine::LoadBatch batch(engine);
        if (withAds) {
            ads = &scene.createObject("AdsManager").addComponent<RecordingAds>();
            AdsManager::Instance = ads;
        }
        canvas = &scene.createObject("Canvas");
        // The order of these three matters: the menu takes the object's audio sources as click,
        // start sound and music, and swapping two lines would swap their roles.
        click = &canvas->addComponent<audio::AudioSource>();
        startSound = &canvas->addComponent<audio::AudioSource>();
        music = &canvas->addComponent<audio::AudioSource>();
        menu = &canvas->addComponent<MainMenuController>();
        MainMenuController& m = *menu;
        m.mainMenuParent = &panel("MainMenu", false);
        m.levelSelectionParent = &panel("LevelSelection", false);
        for (int n = 1; n <= kButtons; ++n) {
            auto& b = panel("Level" + std::to_string(n), true, m.levelSelectionParent.get());
            auto& c = b.addComponent<LevelBtnController>();
            c.levelNumber = n;
            c.selectedCircle = &panel("Selected", false, &b);
            c.lockImage = &panel("Lock", false, &b);
            m.levelBtns.emplace_back(&c);
        }
        m.gunSelectionParent = &panel("GunSelection", false);
        m.mediPackPopUp = &panel("MediPack", false, m.gunSelectionParent.get());
        m.loadingScreen = &panel("Loading", false);
        m.topBar = &panel("TopBar", true);
        topBarRect = &m.topBar->addComponent<ui::Rect>();
        // 130 is the bar's hidden height. It slides to -30 when shown, a travel of 160 units.
        topBarRect->anchoredPosition = {0, 130};
        m.currencyParent = &panel("Balance", true, m.topBar.get());
        m.totalDollarsText = &label("Dollars", m.currencyParent.get());
        m.totalScoreText = &label("Score", m.topBar.get());
        m.welcomeMsgObj = &panel("Welcome", false);
        m.currencyToAdObj = &panel("CurrencyToAdd", false);
        // -132 stands for the height authored in the scene, from which each flight of the amount
        // has to start.
        m.currencyToAdObj->addComponent<ui::Rect>().anchoredPosition = {0, -132};
        flyingLabel = &label("Amount", m.currencyToAdObj.get());
        m.storeParent = &panel("Store", false);
        m.settingsObj = &panel("Settings", false);
        m.sensitivitySlider = &panel("Slider", true, m.settingsObj.get()).addComponent<ui::Slider>();
        m.soundsImg = &panel("SoundIcon", true, m.settingsObj.get()).addComponent<ui::Image>();
        m.soundsOn = engine::AssetRef{"sprite", "sound_on"};
        m.soundsOff = engine::AssetRef{"sprite", "sound_off"};
        m.backBtn = &panel("BackBtn", false);
        m.exitBtn = &panel("ExitBtn", true);
        m.exitPopUp = &panel("ExitPopUp", false);
        auto& particles = scene.createObject("Particles");
        particlesObj = &particles;
        m.spendCurrenyParticles = &particles.addComponent<render::ParticleEmitter>();
        // With no play on waking, the particles counted later come from the spending burst alone.
        // The limit of 30 leaves room for its 15.
        m.spendCurrenyParticles->playOnAwake = false;
        m.spendCurrenyParticles->loop = false;
        m.spendCurrenyParticles->maxParticles = 30;
        particles.addComponent<audio::AudioSource>();
        // The callback runs after the wiring and before finish(), the last moment at which
        // switches can be set that the menu reads as it wakes.
        if (before) before(m);
        batch.finish();
    }

    // Removes what build() made, so a case can build the menu again with other switches.
    void teardown() {
        if (!menu) return;
        // The panels are children of the canvas and go with it, while the particles were created
        // beside it and need their own call. An ads object from build(true) is not removed here.
        engine.destroyImmediate(*canvas);
        engine.destroyImmediate(*particlesObj);
        // A null menu is what tells the cases that share one menu, and the check above, that
        // nothing is built.
        menu = nullptr;
    }

    engine::SceneObject& panel(const std::string& name, bool active, engine::SceneObject* parent = nullptr) {
        // Without a parent the panel goes under the canvas, so the canvas must exist before the
        // first call.
        auto& o = scene.createObject(name, parent ? parent : canvas);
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
    // Rounds to the nearest whole frame: 3.1 s is 186 frames. A time that is no multiple of 1/60 s
    // can be off by up to half a frame.
    void runFor(double seconds) { frames(static_cast<int>(seconds / kFrame + 0.5)); }
    // Game time at the first frame (within `limit` seconds) after which pred holds; -1 if never.
    double timeUntil(const std::function<bool()>& pred, double limit = 10) {
        // The condition is tested before each frame, so if it already holds the current time comes
        // back and no frame runs. The test after the loop covers the last frame.
        for (int i = 0; i < static_cast<int>(limit / kFrame); ++i) {
            if (pred()) return engine.time().time;
            engine.frame(kFrame);
        }
        return pred() ? engine.time().time : -1;
    }
    // Looks at the object's own switch and not at its parents, so a lock image counts as shown
    // even while the level list around it is hidden. An unset reference counts as hidden.
    static bool shown(const engine::Ref<engine::SceneObject>& o) { return o && o->activeSelf(); }
    int dollars() const { return store->getInt(keys::Dollars, 0); }
    // Returns all the marked levels in button order instead of the first, so a second marker left
    // on by mistake makes the comparison fail.
    std::vector<std::string> markers() const {
        std::vector<std::string> out;
        for (const auto& b : menu->levelBtns)
            if (shown(b->selectedCircle)) out.push_back(std::to_string(b->levelNumber));
        return out;
    }
    std::vector<int> locked() const {
        std::vector<int> out;
        for (const auto& b : menu->levelBtns)
            if (shown(b->lockImage)) out.push_back(b->levelNumber);
        return out;
    }
    // The app service on the test's build identity, with these settings.
    app::App& installApp(const std::string& settings) {
        app::Options o;
        o.contentDir = kData;
        o.userSettings = false;
        auto& service = app::AppService::install(engine, std::make_unique<app::App>(o));
        EXPECT_TRUE(service.app().settings().loadText(settings));
        return service.app();
    }

    // The engine must stay above the scene: members are initialised in this order, and the scene
    // reference comes from a call on the engine.
    engine::Engine engine;
    engine::Scene& scene;
    prefs::Store* store = nullptr;
    RecordingAds* ads = nullptr;
    engine::SceneObject* canvas = nullptr;
    engine::SceneObject* particlesObj = nullptr;
    audio::AudioSource* click = nullptr;
    audio::AudioSource* startSound = nullptr;
    audio::AudioSource* music = nullptr;
    MainMenuController* menu = nullptr;
    ui::Rect* topBarRect = nullptr;
    ui::Text* flyingLabel = nullptr;
};

// ---- first launch and the start cash ----

TEST_F(MenuTest, FirstLaunchShowsTheMenuAfterTwoSecondsAndTheWelcomeAfterThree) {
    build();
    EXPECT_TRUE(menu->btnClick.get() == click && menu->startGameSound.get() == startSound &&
                menu->music.get() == music)
        << "the object's audio sources are taken in order";
    // The engine's clock starts at zero with the test, so the returned times are compared directly
    // with 2 and 3 seconds.
    const double menuAt = timeUntil([&] { return shown(menu->mainMenuParent); });
    EXPECT_NEAR(menuAt, 2.0, kFrame + 1e-9);
    EXPECT_FALSE(shown(menu->welcomeMsgObj));
    const double welcomeAt = timeUntil([&] { return shown(menu->welcomeMsgObj); });
    EXPECT_NEAR(welcomeAt, 3.0, kFrame + 1e-9);
    EXPECT_EQ(ads->calls, std::vector<std::string>{"ShowBannerBottom"});
    EXPECT_FLOAT_EQ(topBarRect->anchoredPosition.y, -30) << "the top bar slides in with the menu";

    // The store has no cleared levels yet, so opening the list leaves level 1 open, marks it and
    // locks the other seven.
    menu->nextFromMainMenu();
    EXPECT_EQ(markers(), std::vector<std::string>{"1"});
    EXPECT_EQ(locked(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Globals::currentLevelNumber, 1);
}

TEST_F(MenuTest, StartCashIsPaidOnceHalfASecondAfterTheTap) {
    build();
    runFor(3.1);
    ASSERT_TRUE(shown(menu->welcomeMsgObj));
    const double tappedAt = engine.time().time;
    menu->takeStartCashOnClick();
    EXPECT_FALSE(shown(menu->welcomeMsgObj));
    // The award is recorded at the tap, half a second before the money arrives, so a second tap
    // during the flight already finds it taken.
    EXPECT_EQ(store->getInt(keys::StartCashAwarded, 0), 1);
    EXPECT_TRUE(shown(menu->currencyToAdObj));
    EXPECT_EQ(flyingLabel->text, "300");
    const double paidAt = timeUntil([&] { return dollars() != 0; });
    EXPECT_NEAR(paidAt - tappedAt, 0.5, kFrame + 1e-9);
    EXPECT_EQ(dollars(), 300);
    EXPECT_EQ(menu->totalDollarsText->text, "300");
    EXPECT_FALSE(shown(menu->currencyToAdObj));

    // A second tap (the welcome shown again by a pending call) and a trip to the level list pay nothing
    // more and bring no new welcome.
    menu->takeStartCashOnClick();
    menu->nextFromMainMenu();
    menu->backFomLevelSelection();
    // Two seconds are well over the half-second flight, so a second payment or a new welcome would
    // have shown by now.
    runFor(2);
    EXPECT_EQ(dollars(), 300);
    EXPECT_FALSE(shown(menu->welcomeMsgObj));
}

TEST_F(MenuTest, EveryFlightOfTheAmountStartsWhereTheLabelWasAuthored) {
    build();
    auto* rect = menu->currencyToAdObj->getComponent<ui::Rect>();
    for (int i = 0; i < 2; ++i) {
        menu->startRoutine(menu->showAddCurrencyParticles(10, 0));
        // Read before a frame has run, so this is the starting point. If a flight began where the
        // previous one ended, the second pass would not find -132.
        EXPECT_FLOAT_EQ(rect->localPosition().y, -132) << "flight " << i;
        runFor(0.6);
    }
    EXPECT_EQ(dollars(), 20) << "overlapping or not, each gain adds its own amount";
}

// ---- level locking ----

TEST_F(MenuTest, LevelsOpenOneAfterTheLastClearedAndTheNextIsPreselected) {
    // With n levels cleared, levels up to n + 1 are open and n + 1 is preselected. After 4, levels
    // 6 to 8 are locked and 5 is marked; tapping 7 changes nothing, while tapping 3 moves both the
    // marker and the current level.
    struct Case {
        int cleared;
        std::vector<int> locked;
        std::vector<std::string> preselected; // markers on entering
        int tap;
        int currentAfter;
        std::vector<std::string> markersAfter;
    };
    const Case cases[] = {
        {0, {2, 3, 4, 5, 6, 7, 8}, {"1"}, 2, 1, {"1"}},
        {4, {6, 7, 8}, {"5"}, 7, 5, {"5"}},
        {4, {6, 7, 8}, {"5"}, 3, 3, {"3"}},
        {4, {6, 7, 8}, {"5"}, 5, 5, {"5"}},
        // Everything cleared: nothing pre-selects itself, the previous choice (1 at start) stays marked.
        {8, {}, {"1"}, 8, 8, {"8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cleared " + std::to_string(c.cleared) + ", tap " + std::to_string(c.tap));
        // Puts the current level back to 1, so a row does not inherit the previous row's choice.
        // The last row depends on it, since there the old choice stays marked.
        Globals::reset();
        store->setInt(keys::LevelsCleared, c.cleared);
        if (!menu) build(false);
        // The list is hidden first so that the next call really shows it again. Activating an
        // object that is already active would not make the buttons reread the store.
        menu->levelSelectionParent->setActive(false);
        menu->nextFromMainMenu(); // the buttons look at the store each time the list shows
        EXPECT_EQ(locked(), c.locked);
        EXPECT_EQ(markers(), c.preselected);
        menu->levelSelected(c.tap);
        EXPECT_EQ(Globals::currentLevelNumber, c.currentAfter);
        EXPECT_EQ(markers(), c.markersAfter);
    }
}

TEST_F(MenuTest, ComingBackToTheLevelListLeavesOneMarker) {
    store->setInt(keys::LevelsCleared, 4);
    build();
    menu->nextFromMainMenu();
    menu->levelSelected(2);
    menu->backFomLevelSelection();
    menu->nextFromMainMenu(); // level 5 pre-selects itself again
    // If the marker on level 2 had survived the trip to the main menu, this list would be 2 and 5.
    EXPECT_EQ(markers(), std::vector<std::string>{"5"});
    EXPECT_EQ(Globals::currentLevelNumber, 5);
}

// ---- settings, sound, exit and quit ----

TEST_F(MenuTest, SettingsShowTheStoredSensitivityAndNameTheClearedLevelsWithTwoDigits) {
    struct Case {
        int cleared;
        const char* event;
    };
    // 9 and 10 sit on either side of the padding: one digit gets a leading zero, two digits stay
    // as they are. One menu serves all rows, so the count must be read from the store at each
    // click.
    for (Case c : {Case{12, "Pause_Level_12"}, Case{3, "Pause_Level_03"}, Case{9, "Pause_Level_09"},
                   Case{10, "Pause_Level_10"}, Case{0, "Pause_Level_00"}}) {
        SCOPED_TRACE(c.cleared);
        store->setInt(keys::LevelsCleared, c.cleared);
        store->setFloat(keys::Sensitivity, 0.8f);
        if (!menu) build();
        ads->calls.clear();
        menu->settingsOnClick();
        EXPECT_EQ(ads->calls, (std::vector<std::string>{"OnSettingsScreen", "SetEvent Setting",
                                                        std::string("SetEvent ") + c.event}));
        EXPECT_FLOAT_EQ(menu->sensitivitySlider->value, 0.8f);
        EXPECT_TRUE(shown(menu->settingsObj));
        EXPECT_FALSE(shown(menu->mainMenuParent));
        menu->backFromSetting();
        EXPECT_FALSE(shown(menu->settingsObj));
        EXPECT_TRUE(shown(menu->mainMenuParent));
    }
    // Nothing connects the slider to the menu here, so the change handler is called by hand after
    // the value is set. It writes the sensitivity to the store at once.
    menu->sensitivitySlider->setValue(0.25f);
    menu->OnSensitivityValueChanged();
    EXPECT_FLOAT_EQ(store->getFloat(keys::Sensitivity, 0), 0.25f);
}

TEST_F(MenuTest, SoundButtonFlipsTheStoredSwitchTheIconAndTheListener) {
    struct Case {
        int before;
        int after;
        float volume;
        const char* icon;
    };
    build();
    // Only a stored 1 counts as on. The odd value 5 is treated like 0, so the click turns the
    // sound on and stores 1.
    for (Case c : {Case{1, 0, 0.0f, "sound_off"}, Case{0, 1, 1.0f, "sound_on"}, Case{5, 1, 1.0f, "sound_on"}}) {
        SCOPED_TRACE(c.before);
        store->setInt(keys::Sound, c.before);
        menu->soundsBtnOnClick();
        EXPECT_EQ(store->getInt(keys::Sound, -1), c.after);
        EXPECT_FLOAT_EQ(audio::Audio::of(engine).listenerVolume(), c.volume);
        EXPECT_EQ(menu->soundsImg->sprite.name, c.icon);
    }
    // The click also has to leave the line "Called" in the log. Turning the echo off in the
    // constructor does not stop lines from being recorded, and since(0) reads them from the
    // beginning.
    const auto lines = engine.log().since(0);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const engine::LogLine& l) { return l.text == "Called"; }));
}

TEST_F(MenuTest, ExitAsksFirstAndYesQuitsWithTheClearedLevelsEvent) {
    store->setInt(keys::LevelsCleared, 4);
    build();
    menu->ExitGamePopUp();
    EXPECT_TRUE(shown(menu->exitPopUp));
    EXPECT_EQ(ads->calls, std::vector<std::string>{"OnExitScreen"});
    menu->OnNoBtnClick();
    EXPECT_FALSE(shown(menu->exitPopUp));
    EXPECT_FALSE(engine.quitRequested());
    ads->calls.clear();
    menu->OnYesBtnClick();
    EXPECT_TRUE(engine.quitRequested());
    // This event carries the plain number, 4 and not 04, unlike the two-digit names sent when the
    // settings open.
    EXPECT_EQ(ads->calls, std::vector<std::string>{"SetEvent Game_Status_Quit_Levels_Cleared_4"});
}

// ---- panels ----

TEST_F(MenuTest, TheStoreReturnsToWhereItWasOpenedWithTheTopBar) {
    // menuState tells the store where to return: 0 for the main menu, 1 for gun selection.
    struct Case {
        int menuState;
        const char* origin;
    };
    build();
    for (Case c : {Case{0, "MainMenu"}, Case{1, "GunSelection"}}) {
        SCOPED_TRACE(c.origin);
        if (c.menuState == 1) {
            menu->nextFromMainMenu();
            menu->nextFromlevelSelection();
            // The popup is left open on purpose. Returning from the store must show gun selection
            // again without it.
            menu->mediPackPopUp->setActive(true);
        } else {
            menu->mainMenuParent->setActive(true);
        }
        EXPECT_EQ(menu->menuState, c.menuState);
        engine::SceneObject* origin = canvas->child(c.origin);
        menu->showTopBar();
        // The slide takes 0.15 s, so after 0.2 s the bar rests at -30 and the next slide starts
        // from a known place.
        runFor(0.2);
        menu->showStoreOnClick();
        EXPECT_TRUE(shown(menu->storeParent));
        EXPECT_FALSE(origin->activeSelf());
        runFor(0.075);
        // Halfway from -30 to 130 is 50. The tolerance is one frame of travel, 160 / 0.15 / 60 or
        // about 17.8 units, needed because 0.075 s is four and a half frames.
        EXPECT_NEAR(topBarRect->anchoredPosition.y, 50, 160.0 / 0.15 * kFrame) << "halfway, linear";
        runFor(0.075 + kFrame);
        EXPECT_FLOAT_EQ(topBarRect->anchoredPosition.y, 130);
        menu->backFromStore();
        EXPECT_FALSE(shown(menu->storeParent));
        EXPECT_TRUE(origin->activeSelf());
        EXPECT_FALSE(shown(menu->mediPackPopUp));
        runFor(0.15 + kFrame);
        EXPECT_FLOAT_EQ(topBarRect->anchoredPosition.y, -30);
        // Hides the panel again so that the next row's checks do not see this row's origin.
        origin->setActive(false);
    }
}

TEST_F(MenuTest, BackAndForthBetweenLevelListAndGunSelectionSwapsTheBottomButtons) {
    build();
    menu->nextFromMainMenu();
    menu->nextFromlevelSelection();
    EXPECT_TRUE(shown(menu->gunSelectionParent));
    EXPECT_FALSE(shown(menu->levelSelectionParent));
    EXPECT_TRUE(shown(menu->backBtn));
    EXPECT_FALSE(shown(menu->exitBtn));
    menu->backeFromGunSelection();
    EXPECT_FALSE(shown(menu->gunSelectionParent));
    EXPECT_TRUE(shown(menu->levelSelectionParent));
    EXPECT_FALSE(shown(menu->backBtn));
    EXPECT_TRUE(shown(menu->exitBtn));
    // menuState is still 1 in the level list after coming back from gun selection. It returns to 0
    // on leaving the list for the main menu.
    EXPECT_EQ(menu->menuState, 1);
    menu->backFomLevelSelection();
    EXPECT_EQ(menu->menuState, 0);
    EXPECT_NEAR(timeUntil([&] { return shown(menu->mainMenuParent); }) - engine.time().time, 0, 1e-9);
}

// ---- the video cash and the store links ----

TEST_F(MenuTest, TheVideoCashIsPaidOnlyForACompletedMainMenuVideo) {
    struct Case {
        RewardVideoResults result;
        RewardType type;
        int paid;
    };
    build();
    int expected = 0;
    // Payment needs both a completed video and the main menu's reward type. The last row is a
    // completed video for another reward, which the menu hears about too and must ignore.
    for (Case c : {Case{RewardVideoResults::Completed, RewardType::MainMenuCash, 100},
                   Case{RewardVideoResults::Skipped, RewardType::MainMenuCash, 0},
                   Case{RewardVideoResults::Failed, RewardType::MainMenuCash, 0},
                   Case{RewardVideoResults::Completed, RewardType::Shield, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + static_cast<int>(c.result));
        ads->calls.clear();
        menu->watchVideoOnClick();
        EXPECT_EQ(ads->calls, std::vector<std::string>{"ShowRewardedVideo 7 100"});
        runFor(1);
        EXPECT_EQ(dollars(), expected) << "the tap alone pays nothing";
        const double reportedAt = engine.time().time;
        // The recording ads manager plays no video, so the test raises the result itself, as the
        // answer to the tap.
        ads->OnRewardedVideoCallBack.raise(c.result, c.type, 100);
        expected += c.paid;
        if (c.paid) {
            EXPECT_NEAR(timeUntil([&] { return dollars() == expected; }) - reportedAt, 0.5, kFrame + 1e-9);
        }
        // Running on for a second catches a late payment in the unpaid rows and a double one in
        // the paid row.
        runFor(1);
        EXPECT_EQ(dollars(), expected);
    }
}

TEST_F(MenuTest, WithoutTheAdsManagerTheVideoAndMoreGamesButtonsDoNothing) {
    // The store settings are complete, so a missing address cannot explain why no page opens: the
    // absent ads manager alone has to hold the button back.
    app::App& application = installApp(R"({"store": {"developerId": "dev", "developerPageUrl": "https://s.test/dev"}})");
    build(false);
    menu->watchVideoOnClick();
    menu->moreGamesOnClick();
    menu->settingsOnClick();
    menu->ChangeConsentPopUp();
    runFor(1);
    EXPECT_EQ(dollars(), 0);
    EXPECT_TRUE(application.openedUrls().empty());
    for (const engine::LogLine& l : engine.log().since(0))
        EXPECT_NE(l.level, engine::LogLevel::Error) << l.text;
}

TEST_F(MenuTest, StoreLinksCarryTheirIdAsOneQueryValue) {
    // The id is percent-encoded: a space becomes %20, & becomes %26 and = becomes %3D, so "Dev&Co
    // id=2" cannot split into a second parameter. With no page address or no developer id nothing
    // opens, yet the more-games tap is still passed to the ads manager.
    struct Case {
        const char* settings;
        void (MainMenuController::*tap)();
        std::vector<std::string> opened;
        std::vector<std::string> adsCalls;
    };
    const Case cases[] = {
        {R"({"store": {"detailsPageUrl": "https://s.test/store/apps/details"}})", &MainMenuController::rateUsOnClick,
         {"https://s.test/store/apps/details?id=test.strike%20point"}, {}},
        {R"({"store": {"detailsPageUrl": ""}})", &MainMenuController::rateUsOnClick, {}, {}},
        {R"({"store": {"developerId": "Dev&Co id=2", "developerPageUrl": "https://s.test/store/apps/dev"}})",
         &MainMenuController::moreGamesOnClick, {"https://s.test/store/apps/dev?id=Dev%26Co%20id%3D2"}, {"OnMoreGames"}},
        {R"({"store": {"developerId": "", "developerPageUrl": "https://s.test/store/apps/dev"}})",
         &MainMenuController::moreGamesOnClick, {}, {"OnMoreGames"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Each row installs a new app with its own settings and reads the opened addresses from
        // that one. The menu is built once, so it has to look the app up at each tap.
        app::App& application = installApp(c.settings);
        if (!menu) build();
        ads->calls.clear();
        (menu->*c.tap)();
        std::vector<std::string> opened;
        for (const app::OpenedUrl& u : application.openedUrls())
            opened.push_back(u.url);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(ads->calls, c.adsCalls);
    }
}

// ---- into the mission ----

TEST_F(MenuTest, StartCoversTheScreenCallsTheLoadingAdvertAndOpensTheGameplayScene) {
    build();
    runFor(2.5); // the music is up
    ASSERT_FLOAT_EQ(music->volume, 1.0f);
    ads->calls.clear();
    menu->nextFromGunSelection();
    EXPECT_TRUE(shown(menu->loadingScreen));
    EXPECT_EQ(ads->calls, (std::vector<std::string>{"OnLoading", "HideBannerRectangle"}));
    const auto* load = engine::SceneManager::install(engine).currentLoad();
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->sceneName, "Gameplay");
    menu->nextFromGunSelection(); // a second tap starts no second load and no second advert
    // The same load object, not merely a load of the same scene, shows that the second tap was
    // ignored.
    EXPECT_EQ(engine::SceneManager::install(engine).currentLoad(), load);
    EXPECT_EQ(ads->calls, (std::vector<std::string>{"OnLoading", "HideBannerRectangle"}));
    frames(1);
    EXPECT_LT(music->volume, 1.0f) << "the music fades out while the scene loads";
    frames(10);
    ASSERT_TRUE(engine.activeScene());
    EXPECT_EQ(engine.activeScene()->name(), "Gameplay") << "the load activates by itself";
}

TEST_F(MenuTest, MusicFadesInAtHalfAVolumePerSecond) {
    build();
    EXPECT_FLOAT_EQ(music->volume, 0.0f);
    // The volume is compared exactly, so the fade has to end on 1 itself and not just near it.
    // From 0 at 0.5 per second that takes 2 s.
    EXPECT_NEAR(timeUntil([&] { return music->volume == 1.0f; }), 2.0, kFrame + 1e-6);
    // Started again at full volume, the fade-in begins from 0, so one second brings it to 0.5. The
    // fade-out must then stop it, or both would pull at the volume; going down from 0.5 takes the
    // 1 s expected below.
    menu->startRoutine(menu->fadeInMusic());
    runFor(1);
    menu->startRoutine(menu->fadeOutMusic()); // takes over from the fade-in halfway up
    EXPECT_NEAR(music->volume, 0.5f, 0.01f);
    const double from = engine.time().time;
    EXPECT_NEAR(timeUntil([&] { return music->volume == 0.0f; }) - from, 1.0, kFrame + 1e-6);
}

// ---- developer switches ----

TEST_F(MenuTest, DeveloperSwitchesUnlockThenClearThenSetTheBalance) {
    struct Case {
        bool unlockAll, clear, addCash;
        std::optional<int> cleared; // stored "LevelsCleared" afterwards; nullopt = no key
        int dollars;
    };
    // The switches act in a fixed order. Unlocking stores 5 cleared levels and leaves the 70
    // dollars, clearing then wipes both keys, and the cash switch replaces the balance with 1234
    // instead of adding to the 70.
    const Case cases[] = {
        {true, false, false, 5, 70},
        {true, true, false, std::nullopt, 0}, // the erase comes after the unlock
        {false, false, true, 2, 1234},
        {false, false, false, 2, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.unlockAll) + std::to_string(c.clear) + std::to_string(c.addCash));
        store->deleteAll();
        store->setInt(keys::LevelsCleared, 2);
        store->setInt(keys::Dollars, 70);
        // The switches are read while a menu starts up, so each row needs a new one. On the first
        // row there is nothing to remove and the call returns at once.
        teardown();
        build(false, [&](MainMenuController& m) {
            m.isUnlockAll = c.unlockAll;
            m.isClearPlayerPrefs = c.clear;
            m.addCash = c.addCash;
            m.cashValue = 1234;
        });
        frames(1);
        // An erased key is told apart from a stored 0, which getInt with a default of 0 could not
        // do.
        EXPECT_EQ(store->hasKey(keys::LevelsCleared), c.cleared.has_value());
        if (c.cleared) {
            EXPECT_EQ(store->getInt(keys::LevelsCleared, -1), *c.cleared);
        }
        EXPECT_EQ(dollars(), c.dollars);
        EXPECT_EQ(menu->totalDollarsText->text, std::to_string(c.dollars));
    }
}

TEST_F(MenuTest, SpendingBurstsFifteenParticlesAndPopsTheBalanceBox) {
    build();
    menu->showSpendCurrencyParticles();
    // Read without running a frame: the burst and the jump to half scale happen inside the call,
    // and the box then grows back to full size over 0.2 s.
    EXPECT_EQ(menu->spendCurrenyParticles->particleCount(), 15);
    EXPECT_FLOAT_EQ(menu->currencyParent->transform().localScale().x, 0.5f);
    runFor(0.2 + kFrame);
    EXPECT_FLOAT_EQ(menu->currencyParent->transform().localScale().x, 1.0f);
}

// ---- the marker pulse and the intro ----

TEST(LevelBtnAnimation, TheMarkerSwingsBetweenFullAndThirtyPercentAtOneAndAHalfPerSecond) {
    kit::registerTypes();
    registerGameTypes();
    engine::Engine engine;
    engine.log().setEcho(false);
    engine::Scene& scene = engine.createScene("Menu");
    auto& marker = scene.createObject("Selected");
    auto* image = &marker.addComponent<ui::Image>();
    marker.addComponent<LevelBtnAnimationController>();
    // Each leg of 0.7 takes 0.7 / 1.5 s = 28 frames.
    auto framesUntil = [&](float alpha) {
        for (int i = 1; i <= 200; ++i) {
            engine.frame(kFrame);
            // The exact comparison works because the swing stops on 0.3 and 1.0 at its ends. If it
            // overshot them, the count would run to 200 and give -1.
            if (image->color.a == alpha) return i;
        }
        return -1;
    };
    // The three calls carry on from one another, so each measures one leg: down, up and down
    // again.
    EXPECT_NEAR(framesUntil(0.3f), 28, 1);
    EXPECT_NEAR(framesUntil(1.0f), 28, 1);
    EXPECT_NEAR(framesUntil(0.3f), 28, 1);
    marker.setActive(false);
    const float held = image->color.a;
    for (int i = 0; i < 10; ++i)
        engine.frame(kFrame);
    EXPECT_EQ(image->color.a, held) << "hidden, it stops";
}

TEST_F(MenuTest, TheIntroStartButtonCoversTheScreenAndOpensTheMainMenu) {
    engine::SceneObject* cover = nullptr;
    IntroSceneController* intro = nullptr;
    {
        // The batch ends with this block, so the cover is already assigned and hidden when the
        // intro wakes.
        engine::Engine::LoadBatch batch(engine);
        auto& obj = scene.createObject("Intro");
        intro = &obj.addComponent<IntroSceneController>();
        cover = &scene.createObject("Cover", &obj);
        cover->setActive(false);
        intro->loadingScreen = cover;
    }
    intro->startGameOnClick();
    EXPECT_TRUE(cover->activeSelf());
    frames(10);
    ASSERT_TRUE(engine.activeScene());
    EXPECT_EQ(engine.activeScene()->name(), "MainMenu");
    // The fixture's own scene is also called MainMenu, so the name alone would not prove a load.
    // The marker object is not created in this test, so finding it shows that the scene came from
    // the content folder.
    EXPECT_TRUE(engine.findByPath("MainMenuMarker"));
}

// ---- the campaign the level list is built from ----

TEST_F(MenuTest, TheCampaignLengthIsTheGameControllersLevelList) {
    // A length of nullopt means the scene yields none, and error is then a piece of text that the
    // message must contain.
    struct Case {
        const char* scene;
        std::optional<int> length;
        const char* error;
    };
    // Asked again and in turn, as the menu does at every visit: each scene's own length each time.
    for (Case c : {Case{"Campaign", 7, ""}, Case{"Holes", 2, ""}, Case{"Holes", 2, ""}, Case{"Campaign", 7, ""},
                   Case{"NoCampaign", std::nullopt, "no GameController"}, Case{"Campaign", 7, ""},
                   Case{"Missing", std::nullopt, "cannot be read"}}) {
        SCOPED_TRACE(c.scene);
        std::string error;
        // Campaign is asked again after other scenes and after a failure, so neither a length
        // remembered from another scene nor an earlier error may leak into the answer.
        EXPECT_EQ(levels::campaignLength(engine, c.scene, error), c.length);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

} // namespace
