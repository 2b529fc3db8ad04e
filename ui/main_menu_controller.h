// The main menu scene's controller: its panels (main menu, level selection, gun selection, store,
// settings, exit confirmation, the start-cash welcome), the top bar with the balance and the score, the
// menu music, the currency animations and the way into the gameplay scene.
//
// Operations are virtual so tests (and the store) can watch what the menu is asked to do.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/ui/graphic.h"
#include "services/ads_manager.h"
#include "services/reward_types.h"

namespace engine {
class SceneObject;
}
namespace ui {
class Slider;
}
namespace render {
class ParticleEmitter;
}
namespace anim {
class Animator;
}
class AdsManager;
class LevelBtnController;
class WeaponPopupController;

class MainMenuController : public engine::Component {
public:
    engine::Ref<engine::SceneObject> mainMenuParent;       // main menu
    engine::Ref<engine::SceneObject> levelSelectionParent; // level selection
    engine::Ref<engine::SceneObject> gunSelectionParent;   // gun selection (carousel and pop-up)
    engine::Ref<engine::SceneObject> loadingScreen;        // cover shown while the gameplay scene loads
    std::vector<engine::Ref<LevelBtnController>> levelBtns; // the level buttons, index 0 = level 1
    engine::Ref<engine::SceneObject> topBar;               // balance and score; slid by tweens
    engine::Ref<ui::Text> totalDollarsText;                // Dollars balance
    engine::Ref<ui::Text> totalScoreText;                  // score
    int32_t dollars = 0;                                   // last balance read
    int32_t score = 0;                                     // last score read
    engine::Ref<engine::Component> camBlur;                // camera blur; nothing here drives it
    engine::Ref<anim::Animator> camAnimator;          // camera animator; nothing here drives it
    engine::Ref<render::ParticleEmitter> spendCurrenyParticles; // currency burst, with an audio source
    engine::Ref<engine::SceneObject> currencyParent;       // balance box in the top bar (pops on a change)
    engine::Ref<engine::SceneObject> welcomeMsgObj;        // start-cash welcome pop-up
    engine::Ref<engine::SceneObject> currencyToAdObj;      // flying amount label (its child has the text)
    engine::Ref<engine::SceneObject> storeParent;          // store
    int32_t menuState = 0;                     // 0 came from the main menu, 1 from the gun selection
    engine::Ref<audio::AudioSource> btnClick;  // click; the object's first audio source
    engine::Ref<audio::AudioSource> startGameSound; // start sound; the second one
    engine::AssetRef soundsOn;                 // sound icon while on
    engine::AssetRef soundsOff;                // sound icon while off
    engine::Ref<ui::Image> soundsImg;          // sound icon
    engine::Ref<audio::AudioSource> music;     // menu music; the third one
    engine::Ref<engine::SceneObject> settingsObj;   // settings
    engine::Ref<ui::Slider> sensitivitySlider;      // look sensitivity, 0..1
    bool isClearPlayerPrefs = false;                // developer switch: erase the store at scene start
    bool isUnlockAll = false;                       // developer switch: "LevelsCleared" = unlockLevels
    int32_t unlockLevels = 5;                       // with isUnlockAll
    engine::Ref<WeaponPopupController> weaponPopupController; // the gun pop-up
    engine::Ref<engine::SceneObject> backBtn;       // back button of the shared bottom bar
    engine::Ref<engine::SceneObject> exitBtn;       // exit button of the shared bottom bar
    engine::Ref<engine::SceneObject> mediPackPopUp; // hidden when the store returns to the gun selection
    engine::Ref<engine::SceneObject> exitPopUp;     // exit confirmation
    bool addCash = false;                           // developer switch: balance = cashValue at start
    int32_t cashValue = 0;                          // with addCash

    // Amounts and timings of the menu's own rules.
    static constexpr int32_t kStartCash = 300;
    static constexpr int32_t kVideoCash = 100;
    static constexpr double kTopBarSeconds = 0.15;
    static constexpr double kFirstShowSeconds = 2.0;  // after the scene opens
    static constexpr double kBackShowSeconds = 0.2;   // after leaving the level selection
    static constexpr double kWelcomeSeconds = 1.0;    // after the main menu shows
    static constexpr double kCurrencyFlySeconds = 0.5;
    static constexpr float kMusicFadePerSecond = 0.5f;

    // Lifecycle.
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void onApplicationQuit() override;

    // Navigation.
    virtual void nextFromMainMenu();
    virtual void levelSelected(int num);
    virtual void nextFromlevelSelection();
    virtual void backFomLevelSelection();
    virtual void backeFromGunSelection();
    virtual void nextFromGunSelection();
    virtual void showStoreOnClick();
    virtual void backFromStore();
    virtual void settingsOnClick();
    virtual void backFromSetting();
    virtual void OnSensitivityValueChanged();
    virtual void soundsBtnOnClick();
    virtual void takeStartCashOnClick();
    virtual void watchVideoOnClick();
    virtual void ExitGamePopUp();
    virtual void OnYesBtnClick();
    virtual void OnNoBtnClick();
    virtual void rateUsOnClick();
    virtual void moreGamesOnClick();
    virtual void ChangeConsentPopUp();

    // Display.
    virtual void playBtnClick();                // the click sound (btnClick)
    virtual void hideTopBar();
    virtual void showTopBar();
    virtual void updateDollarsText();           // the balance label from stored "Dollars"
    virtual void UpdateScore();
    virtual void setUpSound();
    virtual void showSpendCurrencyParticles();  // the spend burst and the balance box pop
    virtual void GiveStartRewardPopup();

    // Timed routines.
    virtual engine::Routine showMainMenu(float waitTime);
    virtual engine::Routine showAddCurrencyParticles(int amount, float startWait);
    virtual engine::Routine fadeInMusic();
    virtual engine::Routine fadeOutMusic();

private:
    void onRewardedVideo(RewardVideoResults result, RewardType type, int amount);
    void slideTopBar(float y);
    void syncLevelMarkers();

    RewardedVideoSubscription videoSubscription_;
    uint32_t musicFade_ = 0;              // the fade running now; an older one stops
    std::optional<engine::Vec2> flyFrom_; // where the flying amount starts, as authored
};

void registerMainMenuController();
