// WeaponPopupController: filling the pop-up from the store, the way back to the carousel, throwables for
// Dollars or for a rewarded video, and the medical kit pop-up. Registration at the end.
#include "ui/weapon_popup_controller.h"

#include <string>

#include "core/game_prefs.h"
#include "core/globals.h"
#include "core/pref_keys.h"
#include "platform/engine/saturating.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "services/ads_manager.h"
#include "ui/hud_widgets.h"
#include "ui/main_menu_controller.h"

using hud::setNumber;
using hud::setShown;

// ---- Lifecycle ----

void WeaponPopupController::awake() {
    // A menu set in the scene is kept; the search up through the parents is a fallback. If it
    // finds none the field stays empty, which is why each use of mainMenu tests it first.
    if (!mainMenu) mainMenu = object().getComponentInParent<MainMenuController>();
}

void WeaponPopupController::onEnable() {
    // The first pop-up enabled keeps this reference; one enabled later does not replace it.
    if (!instance) instance = this;
    for (const auto& icon : gunsIcons)
        setShown(icon, false);
    // On a store without the first-time key, gun 0 is selected before checkGunStats runs.
    // Otherwise that call would read the missing selection as -1 and switch the start button off.
    prefs::Store& store = storeOf(engine());
    if (!store.hasKey(keys::FirstTime)) {
        store.setInt(keys::FirstTime, 0);
        store.setInt(keys::SelectedGunIndex, 0);
    }
    checkGunStats();

    // Throwable videos pay through AddGrenade when they complete.
    videoSubscription_.subscribe(*this, &WeaponPopupController::OnRewardedVideoCallBack);
}

// Pairs with the subscription made in onEnable, so the reward callback is registered only between
// enabling and disabling.
void WeaponPopupController::onDisable() {
    videoSubscription_.unsubscribe();
    // Its panels do not outlive a visit: leaving by the menu's back button must not bring them back later.
    setShown(noCashPanel, false);
    setShown(mediPackPopUp, false);
}

// ---- Filling the pop-up ----

void WeaponPopupController::checkGunStats() {
    prefs::Store& store = storeOf(engine());
    // A missing key reads as -1, the value for no gun; 0 is a real gun, so it could not serve as
    // the default.
    const int s = store.getInt(keys::SelectedGunIndex, -1);
    const int level = Globals::currentLevelNumber;
    selectedGunIndex = s;

    // One icon at a time: 0 for no gun, k + 1 for gun k (an index without an icon shows none).
    const int icon = s == -1 ? 0 : s + 1;
    // Every icon is set on each pass, so the one shown before is hidden without remembering it.
    // With gun 2 stored, icon is 3 and the others go dark.
    for (int i = 0; i < static_cast<int>(gunsIcons.size()); ++i)
        setShown(gunsIcons[static_cast<std::size_t>(i)], i == icon);

    if (s == -1) {
        // Without a gun the mission cannot be started from this button, and the warning sign shows
        // whatever the level.
        if (startButton) startButton->interactable = false;
        setShown(gunsWarningSign, true);
    } else {
        // The sign is cleared first and raised again by the level test, so an earlier warning does
        // not linger after a better gun is chosen. Gun 1 passes at level 8 and is warned about at
        // level 9; gun 2 gets no warning at any level.
        setShown(gunsWarningSign, false);
        if (startButton) startButton->interactable = true;
        // Advice only: the start button stays enabled.
        if ((level >= kFirstGunWeakFrom && s == 0) || (level >= kSecondGunWeakFrom && s <= 1))
            setShown(gunsWarningSign, true);
    }

    if (store.getInt(keys::LevelsCleared, 0) < 0) {
        setShown(grandesLockedBlock, true);
        setShown(grenadesUnlockBlock, false);
    } else {
        setShown(grandesLockedBlock, false);
        setShown(grenadesUnlockBlock, true);
        // A missing count shows as 0. The labels are filled here and after each purchase or
        // reward, so a count changed elsewhere appears at the next checkGunStats.
        setNumber(grenadeQuanityText, store.getInt(keys::Grenades, 0));
        setNumber(flashbangQuantityText, store.getInt(keys::Flashbang, 0));
    }
}

void WeaponPopupController::openGunSelector() {
    playClick();
    object().setActive(false);
    setShown(gunsSlector, true);
}

// ---- Throwables ----

void WeaponPopupController::buyGrenadeOnClick() {
    buyThrowable(false);
}

void WeaponPopupController::buyFlashbangOnClick() {
    buyThrowable(true);
}

// Shared by both buy buttons; the flag picks the stock key and the label. A balance equal to the
// price is enough: 600 Dollars buys one and leaves 0, while 599 opens the no-cash panel and
// changes nothing in the store.
void WeaponPopupController::buyThrowable(bool isFlash) {
    playClick();
    prefs::Store& store = storeOf(engine());
    const int d = store.getInt(keys::Dollars, 0);
    if (d < kThrowablePrice) {
        setShown(noCashPanel, true);
        return;
    }
    // The new balance is stored before the menu is told to refresh, since updateDollarsText is
    // given no amount.
    store.setInt(keys::Dollars, d - kThrowablePrice);
    if (mainMenu) {
        mainMenu->updateDollarsText();
        mainMenu->showSpendCurrencyParticles();
    }
    const char* key = isFlash ? keys::Flashbang : keys::Grenades;
    // The addition saturates, so a stock already at the integer limit stays there instead of
    // wrapping to a negative count.
    const int count = engine::addSaturated(store.getInt(key, 0), 1);
    store.setInt(key, count);
    setNumber(isFlash ? flashbangQuantityText : grenadeQuanityText, count);
}

// Either network having a video is enough to go ahead, and both cases go through the same ads
// manager call. Nothing is credited here: the reward type passed on comes back in
// OnRewardedVideoCallBack, which uses it to choose the stock.
void WeaponPopupController::WatchVideo(bool isFlashBang) {
    if (!AdsManager::Instance) return;
    AdsManager& ads = *AdsManager::Instance;
    if (ads.HasRewardedVideo() || hud::secondNetworkHasVideo(engine())) {
        ads.ShowRewardedVideo(isFlashBang ? RewardType::FlashBang : RewardType::DamageGrenade,
                              kVideoThrowables);
        return;
    }
    // The notice is hidden by a delayed call that names its method as a string. That string has to
    // match the name OffEffect is registered under at the end of the file.
    setShown(noVideoEffect, true);
    schedule("OffEffect", kNoVideoSeconds);
}

void WeaponPopupController::OnRewardedVideoCallBack(RewardVideoResults result, RewardType type, int val) {
    (void)val; // the offer was three, whatever the amount reported
    // A video that was not completed pays nothing. Completed videos for other rewards, such as the
    // carousel's shield, match neither test below and leave the throwables alone.
    if (result != RewardVideoResults::Completed) return;
    if (type == RewardType::FlashBang) AddGrenade(true, kVideoThrowables);
    if (type == RewardType::DamageGrenade) AddGrenade(false, kVideoThrowables);
}

// Credits throwables without touching Dollars. The amount comes from the caller, and the video
// callback passes three: a stock of 4 becomes 7, is stored and goes straight to the matching
// label.
void WeaponPopupController::AddGrenade(bool isFlash, int amount) {
    engine().log().info(std::string("bool is : ") + (isFlash ? "True" : "False") +
                        "amount is : " + std::to_string(amount));
    if (mainMenu) mainMenu->showSpendCurrencyParticles();
    prefs::Store& store = storeOf(engine());
    const char* key = isFlash ? keys::Flashbang : keys::Grenades;
    const int count = engine::addSaturated(store.getInt(key, 0), amount);
    store.setInt(key, count);
    setNumber(isFlash ? flashbangQuantityText : grenadeQuanityText, count);
}

void WeaponPopupController::OffEffect() {
    setShown(noVideoEffect, false);
}

// ---- Medical kits ----

void WeaponPopupController::openMediPackPopUp() {
    playClick();
    // The count is read at each opening and set before the panel is shown, so kits bought since
    // the last visit are included.
    setNumber(mediPackQuantityText, storeOf(engine()).getInt(keys::Medical, 0));
    setShown(mediPackPopUp, true);
}

void WeaponPopupController::closeMediPackPopUp() {
    playClick();
    setShown(mediPackPopUp, false);
}

// Without a menu the click is silent and the calling action still goes on.
void WeaponPopupController::playClick() {
    if (mainMenu) mainMenu->playBtnClick();
}

// The strings are the names by which fields and operations are reached from outside the class.
// They repeat the members' spelling exactly, odd ones included, so renaming a member means
// checking whatever refers to the old string.
void registerWeaponPopupController() {
    engine::registerType<WeaponPopupController>("WeaponPopupController")
        .field("startButton", &WeaponPopupController::startButton)
        .field("gunsWarningSign", &WeaponPopupController::gunsWarningSign)
        .field("gunsIcons", &WeaponPopupController::gunsIcons)
        .field("selectedGunIndex", &WeaponPopupController::selectedGunIndex)
        .field("gunsSlector", &WeaponPopupController::gunsSlector)
        .field("grenadesUnlockBlock", &WeaponPopupController::grenadesUnlockBlock)
        .field("grandesLockedBlock", &WeaponPopupController::grandesLockedBlock)
        .field("grenadeQuanityText", &WeaponPopupController::grenadeQuanityText)
        .field("flashbangQuantityText", &WeaponPopupController::flashbangQuantityText)
        .field("mainMenu", &WeaponPopupController::mainMenu)
        .field("noCashPanel", &WeaponPopupController::noCashPanel)
        .field("noVideoEffect", &WeaponPopupController::noVideoEffect)
        .field("mediPackPopUp", &WeaponPopupController::mediPackPopUp)
        .field("mediPackQuantityText", &WeaponPopupController::mediPackQuantityText)
        .op("checkGunStats", &WeaponPopupController::checkGunStats)
        .op("openGunSelector", &WeaponPopupController::openGunSelector)
        .op("buyGrenadeOnClick", &WeaponPopupController::buyGrenadeOnClick)
        .op("buyFlashbangOnClick", &WeaponPopupController::buyFlashbangOnClick)
        .op("WatchVideo", &WeaponPopupController::WatchVideo)
        .op("AddGrenade", &WeaponPopupController::AddGrenade)
        .op("OffEffect", &WeaponPopupController::OffEffect)
        .op("openMediPackPopUp", &WeaponPopupController::openMediPackPopUp)
        .op("closeMediPackPopUp", &WeaponPopupController::closeMediPackPopUp)
        .op("OnRewardedVideoCallBack", &WeaponPopupController::OnRewardedVideoCallBack);
}
