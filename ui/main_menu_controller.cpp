// MainMenuController. Sections: creation and lifecycle · navigation · settings, sound and links ·
// the top bar, balance and currency animations · music · registration.
#include "ui/main_menu_controller.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_prefs.h"
#include "core/globals.h"
#include "core/pref_keys.h"
#include "platform/engine/saturating.h"
#include "platform/animation/animator.h"
#include "platform/app/app_service.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/render/particle_emitter.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"
#include "services/ads_manager.h"
#include "ui/hud_format.h"
#include "ui/hud_widgets.h"
#include "ui/level_btn_controller.h"
#include "ui/weapon_popup_controller.h"

using hud::setShown;

namespace {

// Runs the main menu: it switches panels, pays out cash and keeps the shown values in step with
// the stored preferences. awake prepares the store, sounds and texts, and onEnable brings the menu
// in after a wait through showMainMenu. Taps then lead through level and gun selection to the load
// of the gameplay scene, with menuState telling the store screen which panel it replaces. Balance,
// score, sound and sensitivity live in the preference store, and the widgets are filled from it.
// Rewards go through showAddCurrencyParticles, which saves the money only after its animation.
constexpr float kTopBarShownY = -30;
// The bar travels 160 units between the two heights.
constexpr float kTopBarHiddenY = 130;
constexpr int kSpendParticles = 15;
// The balance box drops to half size and springs back to full size within kBalancePopSeconds.
constexpr float kBalancePopFrom = 0.5f;
constexpr float kBalancePopSeconds = 0.2f;
// The flying amount starts half as large again and shrinks to its normal size on the way.
constexpr float kFlyingLabelScale = 1.5f;
const engine::Vec3 kBalanceBoxSpot{500, 323, 0}; // where the flying amount lands, local to its parent

// The id as a query value: letters, digits and "-._~" pass, everything else is percent-encoded, so a
// setting can never add a parameter or a path of its own to the address.
std::string queryValue(std::string_view v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned so that the shift and mask below give 0 to 15. A signed char
    // above 127 would be negative and index outside kHex.
    for (unsigned char c : v) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then low half: '&' is 0x26, so it becomes "%26". A character of
            // several UTF-8 bytes gives one such group per byte.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Null when the engine has no app service, so callers check the result before using it.
app::App* appOf(engine::Engine& e) {
    auto* service = e.service<app::AppService>();
    return service ? &service->app() : nullptr;
}

// Opens settingKey's page with "?id=" + id through the app's allow-listed opener; an unset page or id
// only logs, so a build without store settings never opens a half address.
void openStorePage(engine::Engine& e, std::string_view settingKey, std::string_view idName,
                   std::string_view id) {
    // The missing service is tested first, so callers may pass an empty id when they had no app to
    // ask for one.
    app::App* application = appOf(e);
    if (!application) {
        e.log().error("MainMenuController: no app service to open the store page");
        return;
    }
    const std::string page = application->settings().getString(settingKey);
    if (page.empty() || id.empty()) {
        e.log().info("MainMenuController: " + std::string(settingKey) + " or the " + std::string(idName) +
                     " is not set; no store page opened");
        return;
    }
    // A page that already has a query, such as one ending in "?lang=en", gets "&id=", and a plain
    // one gets "?id=". Only the id is encoded; the page is used as configured.
    application->openURL(page + (page.find('?') == std::string::npos ? "?id=" : "&id=") + queryValue(id));
}

} // namespace

// ---- creation and lifecycle ----

void MainMenuController::awake() {
    prefs::Store& store = storeOf(engine());
    // The unlock is written before the clear, so with both flags set it is erased too. Both come
    // before the texts and the sound are read from the store below.
    if (isUnlockAll) store.setInt(keys::LevelsCleared, unlockLevels);
    if (isClearPlayerPrefs) store.deleteAll();
    Globals::levelsFailedOnTrot = 0;
    // The ads manager gets a plain pointer to this menu's object.
    if (AdsManager::Instance) AdsManager::Instance->CanvasObj = &object();

    // The sources are told apart by their order on the object: click, start of game, music.
    // Reordering the components swaps the sounds. With fewer than three, the remaining fields keep
    // what they were given elsewhere.
    std::vector<audio::AudioSource*> sources;
    object().getComponents<audio::AudioSource>(sources);
    if (sources.size() > 0) btnClick = sources[0];
    if (sources.size() > 1) startGameSound = sources[1];
    if (sources.size() > 2) music = sources[2];

    // Time is put back to normal speed whatever value it held before.
    engine().time().timeScale = 1;
    // The bar is sent away first; showMainMenu brings it back together with the menu panel.
    hideTopBar();
    updateDollarsText();
    UpdateScore();
    setUpSound();
    // Has to follow the source lookup above, because the fade ends at once when music is unset.
    startRoutine(fadeInMusic(), "fadeInMusic");
}

// Runs at each enabling, so the main menu panel comes up again after a disable. The subscription
// is paired with onDisable: while the menu is disabled, no video report reaches it.
void MainMenuController::onEnable() {
    startRoutine(showMainMenu(static_cast<float>(kFirstShowSeconds)), "showMainMenu");
    videoSubscription_.subscribe(*this, &MainMenuController::onRewardedVideo);
}

void MainMenuController::onDisable() {
    videoSubscription_.unsubscribe();
}

// Replaces the stored balance with cashValue; it does not add to it. The text is then refreshed
// from the store.
void MainMenuController::start() {
    if (!addCash) return;
    storeOf(engine()).setInt(keys::Dollars, cashValue);
    updateDollarsText();
}

// The count becomes part of the event name: with 7 levels cleared it ends in "Cleared_7". Without
// an ads manager nothing is sent.
void MainMenuController::onApplicationQuit() {
    if (!AdsManager::Instance) return;
    AdsManager::Instance->SetEvent("Game_Status_Quit_Levels_Cleared_" +
                                   std::to_string(storeOf(engine()).getInt(keys::LevelsCleared, 0)));
}

// ---- navigation ----

void MainMenuController::nextFromMainMenu() {
    playBtnClick();
    hideTopBar();
    setShown(mainMenuParent, false);
    setShown(levelSelectionParent, true);
    // Must follow the showing of the panel, since the buttons set their own marker as they appear
    // and this corrects the result.
    syncLevelMarkers();
}

void MainMenuController::syncLevelMarkers() {
    // The buttons pre-select as they show; a marker left on a level picked on an earlier visit would
    // make two, so only the level that will load keeps one.
    for (const engine::Ref<LevelBtnController>& b : levelBtns)
        if (b) setShown(b->selectedCircle, b->levelNumber == Globals::currentLevelNumber);
}

// The click sounds even when the level is refused. A refusal changes neither the markers nor the
// level to load.
void MainMenuController::levelSelected(int num) {
    playBtnClick();
    // One level beyond the cleared ones is open: with 4 cleared, 5 passes and 6 is refused. The
    // saturated sum keeps a count at the top of the int range from overflowing to a negative
    // limit.
    if (num > engine::addSaturated(storeOf(engine()).getInt(keys::LevelsCleared, 0), 1)) return; // locked
    // A number without a button is no level of this campaign; the level to load stays as it was.
    if (num < 1 || static_cast<std::size_t>(num) > levelBtns.size()) return;
    // Here the place in levelBtns decides, level 1 being entry 0, while syncLevelMarkers goes by
    // levelNumber. The list therefore has to be in level order for the two to agree.
    for (std::size_t i = 0; i < levelBtns.size(); ++i)
        if (levelBtns[i]) setShown(levelBtns[i]->selectedCircle, i + 1 == static_cast<std::size_t>(num));
    Globals::currentLevelNumber = num;
}

void MainMenuController::nextFromlevelSelection() {
    playBtnClick();
    // 1 stands for gun selection and 0 for the main menu; the store screen reads it to know which
    // panel to hide and bring back.
    menuState = 1;
    setShown(levelSelectionParent, false);
    showTopBar();
    setShown(gunSelectionParent, true);
    setShown(exitBtn, false);
    setShown(backBtn, true);
    // Called after the parent is shown, so the selector opens inside an active panel.
    if (weaponPopupController) weaponPopupController->openGunSelector();
}

void MainMenuController::backFomLevelSelection() {
    playBtnClick();
    menuState = 0;
    setShown(levelSelectionParent, false);
    // The panel returns through the same routine as at the first show, only with its own wait, so
    // the bar, the banner and the welcome check run again.
    startRoutine(showMainMenu(static_cast<float>(kBackShowSeconds)), "showMainMenu");
}

// Undoes the steps of nextFromlevelSelection on the panels, the bar and the two corner buttons.
// The markers are synced last, once the level buttons are showing again.
void MainMenuController::backeFromGunSelection() {
    playBtnClick();
    setShown(gunSelectionParent, false);
    hideTopBar();
    setShown(backBtn, false);
    setShown(exitBtn, true);
    setShown(levelSelectionParent, true);
    syncLevelMarkers();
}

// The start sound takes the place of the usual click. Everything after the loading check happens
// once per load.
void MainMenuController::nextFromGunSelection() {
    auto& scenes = engine::SceneManager::install(engine());
    if (scenes.isLoading()) return; // a second tap while the mission loads: no second advert or load
    if (startGameSound) startGameSound->play();
    setShown(loadingScreen, true);
    // Starting the fade-out also ends a fade-in that is still running, through the shared
    // musicFade_ count.
    startRoutine(fadeOutMusic(), "fadeOutMusic");
    if (AdsManager::Instance) {
        AdsManager::Instance->OnLoading();
        AdsManager::Instance->HideBannerRectangle();
    }
    scenes.loadSceneAsync("Gameplay"); // activates by itself once loaded
}

// The store replaces the panel that menuState names. With any other value it opens over what is
// there and leaves the bar alone.
void MainMenuController::showStoreOnClick() {
    playBtnClick();
    setShown(storeParent, true);
    if (menuState == 0) {
        hideTopBar();
        setShown(mainMenuParent, false);
    } else if (menuState == 1) {
        hideTopBar();
        setShown(gunSelectionParent, false);
    }
}

void MainMenuController::backFromStore() {
    playBtnClick();
    setShown(storeParent, false);
    if (menuState == 0) {
        showTopBar();
        setShown(mainMenuParent, true);
    } else if (menuState == 1) {
        showTopBar();
        // The pop-up is closed while its surroundings are hidden, so gun selection does not come
        // back with it open.
        setShown(mediPackPopUp, false);
        setShown(gunSelectionParent, true);
    }
}

// ---- settings, sound and links ----

void MainMenuController::settingsOnClick() {
    playBtnClick();
    prefs::Store& store = storeOf(engine());
    // Without notifying: showing the stored value is no change of it.
    if (sensitivitySlider) sensitivitySlider->setValueWithoutNotify(store.getFloat(keys::Sensitivity, 0.5f));
    setShown(mainMenuParent, false);
    hideTopBar();
    setShown(settingsObj, true);
    if (AdsManager::Instance) {
        AdsManager::Instance->OnSettingsScreen();
        AdsManager::Instance->SetEvent("Setting");
        AdsManager::Instance->SetEvent(hud::levelEventName("Pause_Level_", store.getInt(keys::LevelsCleared, 0)));
    }
}

// Nothing is saved here, since the slider and the sound button store their changes as they happen.
void MainMenuController::backFromSetting() {
    playBtnClick();
    setShown(settingsObj, false);
    showTopBar();
    setShown(mainMenuParent, true);
}

// Writes the slider's current value at each change; without a slider the stored one stays.
void MainMenuController::OnSensitivityValueChanged() {
    if (sensitivitySlider) storeOf(engine()).setFloat(keys::Sensitivity, sensitivitySlider->value);
}

void MainMenuController::soundsBtnOnClick() {
    prefs::Store& store = storeOf(engine());
    // A missing value counts as on, so the first tap ever stores 0. Any stored value other than 1
    // turns into 1.
    store.setInt(keys::Sound, store.getInt(keys::Sound, 1) == 1 ? 0 : 1);
    engine().log().info("Called");
    // setUpSound reads the store again, so the new value has to be written before it.
    setUpSound();
}

void MainMenuController::takeStartCashOnClick() {
    playBtnClick();
    setShown(welcomeMsgObj, false);
    prefs::Store& store = storeOf(engine());
    // A welcome that was already due when the cash was taken can show once more; it pays nothing then.
    if (store.getInt(keys::StartCashAwarded, 0) != 0) return;
    // The flag is stored before the animation starts, so a second tap during the flight returns
    // above and pays nothing.
    store.setInt(keys::StartCashAwarded, 1);
    startRoutine(showAddCurrencyParticles(kStartCash, 0));
}

void MainMenuController::watchVideoOnClick() {
    playBtnClick();
    // The cash follows the video's completed report (onRewardedVideo), not the tap.
    if (AdsManager::Instance) AdsManager::Instance->ShowRewardedVideo(RewardType::MainMenuCash, kVideoCash);
}

// Reports of other reward types and unfinished videos are dropped. The reported amount is ignored:
// the payment is kVideoCash, the same constant the request was made with.
void MainMenuController::onRewardedVideo(RewardVideoResults result, RewardType type, int) {
    if (result != RewardVideoResults::Completed || type != RewardType::MainMenuCash) return;
    startRoutine(showAddCurrencyParticles(kVideoCash, 0));
}

void MainMenuController::ExitGamePopUp() {
    setShown(exitPopUp, true);
    if (AdsManager::Instance) AdsManager::Instance->OnExitScreen();
}

// The app service is asked to quit when there is one; otherwise the engine is stopped directly.
void MainMenuController::OnYesBtnClick() {
    if (app::App* application = appOf(engine()))
        application->quit();
    else
        engine().quit();
}

void MainMenuController::OnNoBtnClick() {
    setShown(exitPopUp, false);
}

// Without an app the id is empty, and openStorePage then logs the missing service and opens
// nothing.
void MainMenuController::rateUsOnClick() {
    app::App* application = appOf(engine());
    openStorePage(engine(), "store.detailsPageUrl", "identifier", application ? application->identifier() : "");
}

void MainMenuController::moreGamesOnClick() {
    // The link belongs with the more-games advert; without the ads manager the button does nothing.
    if (!AdsManager::Instance) return;
    // The advert call comes first and happens even if the developer page turns out to be unset.
    AdsManager::Instance->OnMoreGames();
    app::App* application = appOf(engine());
    const std::string developer = application ? application->settings().getString("store.developerId") : "";
    openStorePage(engine(), "store.developerPageUrl", "developerId", developer);
}

void MainMenuController::ChangeConsentPopUp() {
    if (AdsManager::Instance) AdsManager::Instance->ShowConsentPopup();
}

// ---- the top bar, balance and currency animations ----

void MainMenuController::playBtnClick() {
    if (btnClick) btnClick->play();
}

// Each slide takes kTopBarSeconds whatever distance is left, so one that starts midway moves more
// slowly. x is always driven to 0.
void MainMenuController::slideTopBar(float y) {
    if (!topBar) return;
    tween::cancel(engine(), *topBar); // a quick back-and-forth ends where the last tap wanted it
    tween::moveAnchored(engine(), *topBar, engine::Vec2(0, y), static_cast<float>(kTopBarSeconds),
                        tween::Ease::Linear);
}

void MainMenuController::hideTopBar() {
    slideTopBar(kTopBarHiddenY);
}

void MainMenuController::showTopBar() {
    slideTopBar(kTopBarShownY);
}

// dollars is a copy for display; the store holds the balance, and a missing entry reads as 0. Code
// that changes the stored value calls this or sets both itself.
void MainMenuController::updateDollarsText() {
    dollars = storeOf(engine()).getInt(keys::Dollars, 0);
    hud::setNumber(totalDollarsText, dollars);
    engine().log().info("update dollars text");
}

void MainMenuController::UpdateScore() {
    score = storeOf(engine()).getInt(keys::CurrentScore, 0);
    hud::setNumber(totalScoreText, score);
}

// Called at start and after each toggle. Only a stored 1, or no entry at all, means on.
void MainMenuController::setUpSound() {
    const bool on = storeOf(engine()).getInt(keys::Sound, 1) == 1;
    // The listener's volume silences everything heard through it, so the music fades can go on
    // changing the source's own volume while sound is off.
    audio::Audio::of(engine()).setListenerVolume(on ? 1.0f : 0.0f);
    if (soundsImg) {
        soundsImg->sprite = on ? soundsOn : soundsOff;
        // Follows the sprite change, because the native size is that of the sprite now set.
        soundsImg->setNativeSize();
    }
}

// Also closes the adding of cash, despite its name. The burst and the pop of the balance box do
// not depend on each other, so either object may be unset.
void MainMenuController::showSpendCurrencyParticles() {
    if (spendCurrenyParticles) {
        spendCurrenyParticles->emit(kSpendParticles);
        if (auto* sound = spendCurrenyParticles->object().getComponent<audio::AudioSource>()) sound->play();
    }
    if (currencyParent) {
        // A pop still running is dropped before the scale is reset, otherwise it would go on
        // changing the scale against the new one. OutBack overshoots full size slightly before
        // settling.
        tween::cancel(engine(), *currencyParent);
        currencyParent->transform().setLocalScale(engine::Vec3(kBalancePopFrom));
        tween::scale(engine(), *currencyParent, engine::Vec3(1.0f), kBalancePopSeconds, tween::Ease::OutBack);
    }
}

// Does not look at the award flag itself; takeStartCashOnClick does that before paying.
void MainMenuController::GiveStartRewardPopup() {
    setShown(welcomeMsgObj, true);
}

// Shared by the first show and the return from level selection. The bar and the panel appear
// together after the wait.
engine::Routine MainMenuController::showMainMenu(float waitTime) {
    co_await engine::waitForSeconds(waitTime);
    showTopBar();
    setShown(mainMenuParent, true);
    // The pop-up is scheduled by its name as text, so the string and the method name have to
    // change together. While the cash is untaken, each return to the menu schedules it again.
    if (storeOf(engine()).getInt(keys::StartCashAwarded, 0) == 0) schedule("GiveStartRewardPopup", kWelcomeSeconds);
    if (AdsManager::Instance) AdsManager::Instance->ShowBannerBottom();
}

// Flies the amount to the balance box, plays the burst, then adds the money. The stored balance
// changes only at the end, so the number grows when the label lands.
engine::Routine MainMenuController::showAddCurrencyParticles(int amount, float startWait) {
    if (startWait > 0) co_await engine::waitForSeconds(startWait); // none: the label shows with the tap
    if (currencyToAdObj) {
        if (auto* label = currencyToAdObj->getComponentInChildren<ui::Text>(true)) hud::setNumber(label, amount);
        // A flight still running is cancelled before the label is moved back, or its tweens would
        // pull it away from the start again.
        tween::cancel(engine(), *currencyToAdObj);
        // Every flight starts where the label was authored, not where the last one landed.
        if (auto* rect = currencyToAdObj->getComponent<ui::Rect>()) {
            // Taken once, on the first flight, while the label still stands where it was placed.
            // Later flights would otherwise read the landing spot of the one before.
            if (!flyFrom_) flyFrom_ = rect->localPosition();
            rect->setLocalPosition(*flyFrom_);
        }
        currencyToAdObj->transform().setLocalScale(engine::Vec3(kFlyingLabelScale));
        // Shown only after text, position and scale are set, so the label never appears with the
        // values of the last flight.
        currencyToAdObj->setActive(true);
        const auto seconds = static_cast<float>(kCurrencyFlySeconds);
        tween::scale(engine(), *currencyToAdObj, engine::Vec3(1.0f), seconds, tween::Ease::Linear);
        // InBack draws back a little before it moves off. Both tweens last kCurrencyFlySeconds,
        // the same time the routine waits below.
        tween::moveLocal(engine(), *currencyToAdObj, kBalanceBoxSpot, seconds, tween::Ease::InBack);
    }
    // The wait also runs without a label, so the money arrives at the same moment either way.
    co_await engine::waitForSeconds(kCurrencyFlySeconds);
    showSpendCurrencyParticles();
    setShown(currencyToAdObj, false);
    // The balance is read after the wait, so a change made during the flight is kept and the
    // amount goes on top of it.
    prefs::Store& store = storeOf(engine());
    // Saturating: a balance near the top of the range stays there instead of turning negative.
    const int64_t sum = static_cast<int64_t>(store.getInt(keys::Dollars, 0)) + amount;
    // Worked through: 2147483600 + 100 is 2147483700 in 64 bits and is stored as 2147483647.
    dollars = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    store.setInt(keys::Dollars, dollars);
    hud::setNumber(totalDollarsText, dollars);
    engine().log().info("add currency");
}

// ---- music ----

// The latest fade wins: an earlier one still running stops at its next step, so the two never pull
// the volume both ways.
engine::Routine MainMenuController::fadeInMusic() {
    // Each fade takes a new number and runs only while it is the latest: a fade-in holding 1 stops
    // at its next check once a fade-out has taken 2. The number is taken before the test for
    // music, so even an empty fade ends the earlier one.
    const uint32_t fade = ++musicFade_;
    if (!music) co_return;
    music->volume = 0;
    music->play();
    // music is tested again in each round because it can go away between frames. The exact
    // comparison with 1 relies on moveTowards ending on the target itself.
    while (music && fade == musicFade_ && music->volume != 1.0f) {
        music->volume = engine::moveTowards(music->volume, 1.0f, kMusicFadePerSecond * engine().time().dt());
        co_await engine::nextFrame();
    }
}

// Starts from the current volume, so interrupting a fade-in causes no jump. The source is left
// playing at volume 0; nothing here stops it.
engine::Routine MainMenuController::fadeOutMusic() {
    const uint32_t fade = ++musicFade_;
    while (music && fade == musicFade_ && music->volume != 0.0f) {
        music->volume = engine::moveTowards(music->volume, 0.0f, kMusicFadePerSecond * engine().time().dt());
        co_await engine::nextFrame();
    }
}

// ---- registration ----

void registerMainMenuController() {
    // Members are entered under the names as spelled in the code, "backFomLevelSelection" and
    // "backeFromGunSelection" included. OnSensitivityValueChanged has two entries that differ in
    // their number of arguments. Run-time state such as flyFrom_, musicFade_ and
    // videoSubscription_ is not registered, nor are the helpers syncLevelMarkers and slideTopBar.
    engine::registerType<MainMenuController>("MainMenuController")
        .field("mainMenuParent", &MainMenuController::mainMenuParent)
        .field("levelSelectionParent", &MainMenuController::levelSelectionParent)
        .field("gunSelectionParent", &MainMenuController::gunSelectionParent)
        .field("loadingScreen", &MainMenuController::loadingScreen)
        .field("levelBtns", &MainMenuController::levelBtns)
        .field("topBar", &MainMenuController::topBar)
        .field("totalDollarsText", &MainMenuController::totalDollarsText)
        .field("totalScoreText", &MainMenuController::totalScoreText)
        .field("dollars", &MainMenuController::dollars)
        .field("score", &MainMenuController::score)
        .field("camBlur", &MainMenuController::camBlur)
        .field("camAnimator", &MainMenuController::camAnimator)
        .field("spendCurrenyParticles", &MainMenuController::spendCurrenyParticles)
        .field("currencyParent", &MainMenuController::currencyParent)
        .field("welcomeMsgObj", &MainMenuController::welcomeMsgObj)
        .field("currencyToAdObj", &MainMenuController::currencyToAdObj)
        .field("storeParent", &MainMenuController::storeParent)
        .field("menuState", &MainMenuController::menuState)
        .field("btnClick", &MainMenuController::btnClick)
        .field("startGameSound", &MainMenuController::startGameSound)
        .field("soundsOn", &MainMenuController::soundsOn)
        .field("soundsOff", &MainMenuController::soundsOff)
        .field("soundsImg", &MainMenuController::soundsImg)
        .field("music", &MainMenuController::music)
        .field("settingsObj", &MainMenuController::settingsObj)
        .field("sensitivitySlider", &MainMenuController::sensitivitySlider)
        .field("isClearPlayerPrefs", &MainMenuController::isClearPlayerPrefs)
        .field("isUnlockAll", &MainMenuController::isUnlockAll)
        .field("unlockLevels", &MainMenuController::unlockLevels)
        .field("weaponPopupController", &MainMenuController::weaponPopupController)
        .field("backBtn", &MainMenuController::backBtn)
        .field("exitBtn", &MainMenuController::exitBtn)
        .field("mediPackPopUp", &MainMenuController::mediPackPopUp)
        .field("exitPopUp", &MainMenuController::exitPopUp)
        .field("addCash", &MainMenuController::addCash)
        .field("cashValue", &MainMenuController::cashValue)
        .op("nextFromMainMenu", &MainMenuController::nextFromMainMenu)
        .op("levelSelected", &MainMenuController::levelSelected)
        .op("nextFromlevelSelection", &MainMenuController::nextFromlevelSelection)
        .op("backFomLevelSelection", &MainMenuController::backFomLevelSelection)
        .op("backeFromGunSelection", &MainMenuController::backeFromGunSelection)
        .op("nextFromGunSelection", &MainMenuController::nextFromGunSelection)
        .op("showStoreOnClick", &MainMenuController::showStoreOnClick)
        .op("backFromStore", &MainMenuController::backFromStore)
        .op("settingsOnClick", &MainMenuController::settingsOnClick)
        .op("backFromSetting", &MainMenuController::backFromSetting)
        .op("OnSensitivityValueChanged", &MainMenuController::OnSensitivityValueChanged)
        // A slider's value-changed binding passes the new value; the handler reads the slider itself.
        .op("OnSensitivityValueChanged", [](MainMenuController& self, float) { self.OnSensitivityValueChanged(); })
        .op("soundsBtnOnClick", &MainMenuController::soundsBtnOnClick)
        .op("takeStartCashOnClick", &MainMenuController::takeStartCashOnClick)
        .op("watchVideoOnClick", &MainMenuController::watchVideoOnClick)
        .op("ExitGamePopUp", &MainMenuController::ExitGamePopUp)
        .op("OnYesBtnClick", &MainMenuController::OnYesBtnClick)
        .op("OnNoBtnClick", &MainMenuController::OnNoBtnClick)
        .op("rateUsOnClick", &MainMenuController::rateUsOnClick)
        .op("moreGamesOnClick", &MainMenuController::moreGamesOnClick)
        .op("ChangeConsentPopUp", &MainMenuController::ChangeConsentPopUp)
        .op("playBtnClick", &MainMenuController::playBtnClick)
        .op("hideTopBar", &MainMenuController::hideTopBar)
        .op("showTopBar", &MainMenuController::showTopBar)
        .op("updateDollarsText", &MainMenuController::updateDollarsText)
        .op("UpdateScore", &MainMenuController::UpdateScore)
        .op("setUpSound", &MainMenuController::setUpSound)
        .op("showSpendCurrencyParticles", &MainMenuController::showSpendCurrencyParticles)
        .op("GiveStartRewardPopup", &MainMenuController::GiveStartRewardPopup)
        .op("showMainMenu", &MainMenuController::showMainMenu)
        .op("showAddCurrencyParticles", &MainMenuController::showAddCurrencyParticles)
        .op("fadeInMusic", &MainMenuController::fadeInMusic)
        .op("fadeOutMusic", &MainMenuController::fadeOutMusic);
}
