// WeaponSelectionController: the carousel's arrows and scrolling, the gun selection, and the purchases
// (guns, shields, medical kits, grenades) with the shield for a rewarded video. Registration at the end.
#include "ui/weapon_selection_controller.h"

#include <string>

#include "core/game_prefs.h"
#include "core/pref_keys.h"
#include "platform/engine/saturating.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "services/ads_manager.h"
#include "ui/hud_widgets.h"
#include "ui/main_menu_controller.h"
#include "ui/weapon_selection_btn_controller.h"

using hud::setShown;

// ---- Lifecycle ----

void WeaponSelectionController::awake() {
    // The panels live under the menu's canvas; a scene that leaves the field unset means that menu.
    if (!mainMenu) mainMenu = object().getComponentInParent<MainMenuController>();
}

void WeaponSelectionController::onEnable() {
    // As long as this reference is set, carousels enabled later leave it alone.
    if (!instance) instance = this;
    // Buttons are restored from the store before anything else, because owned() reads the buy
    // button's state and later selections rely on it.
    restoreOwned();
    updateButtonsInfo();
    showCounts();
    prefs::Store& store = storeOf(engine());
    if (!store.hasKey(keys::UserFirstTime)) store.setInt(keys::UserFirstTime, 0);

    videoSubscription_.subscribe(*this, &WeaponSelectionController::OnRewardedVideoCallBack);
}

void WeaponSelectionController::onDisable() {
    videoSubscription_.unsubscribe();
}

void WeaponSelectionController::restoreOwned() {
    // Only guns carry a select button; other entries are stock and stay on sale.
    prefs::Store& store = storeOf(engine());
    // A missing selection reads as gun 0 here, so that gun gets the selected mark if it is owned.
    const int selected = store.getInt(keys::SelectedGunIndex, 0);
    for (const auto& w : weapons) {
        if (!w || !w->selectButton) continue;
        // A gun counts as owned if its buy button is already hidden, as for one set up that way in
        // the scene, or if its purchase is stored as 1. Others keep their buttons as they are.
        if (!w->owned() && store.getInt(keys::gunBought(w->gunIndex), 0) != 1) continue;
        setShown(w->buyObj, false);
        setShown(w->selectButton, w->gunIndex != selected);
        setShown(w->selectedText, w->gunIndex == selected);
    }
}

// ---- Carousel ----

void WeaponSelectionController::updateButtonsInfo() {
    // With three entries, index 0 switches off the previous arrow and index 2 the next one; a
    // single entry switches off both. Each arrow may be unset, as in the grid, and the entries are
    // still told which of them is in view.
    const int last = static_cast<int>(weapons.size()) - 1;
    if (previosGunBtn) previosGunBtn->interactable = currentGunIndex != 0;
    if (nextGunBtn) nextGunBtn->interactable = currentGunIndex != last;
    for (const auto& w : weapons)
        if (w) w->setUpNewIndex(currentGunIndex);
}

void WeaponSelectionController::nextGunOnClick() {
    playClick();
    // The arrow is switched off at the end; a call by name stops there too.
    if (currentGunIndex >= static_cast<int>(weapons.size()) - 1) return;
    // The index changes first because updateButtonsInfo reads it to set the arrows and to choose
    // which entry lights up.
    currentGunIndex += 1;
    scrollTo(currentGunIndex);
    updateButtonsInfo();
    engine().log().info(std::to_string(currentGunIndex));
}

void WeaponSelectionController::previosGunOnClick() {
    playClick();
    // Stops at the first entry even when the method is called by name and not through the arrow.
    if (currentGunIndex <= 0) return;
    currentGunIndex -= 1;
    scrollTo(currentGunIndex);
    updateButtonsInfo();
    engine().log().info("clicked");
}

// Any move still running on the strip is cancelled first, or two tweens would write its position
// during quick presses. The new one starts from wherever the strip is. Entry 2 puts it at (-675,
// 940). Without a strip nothing scrolls, but the index still changes.
void WeaponSelectionController::scrollTo(int index) {
    if (!buttonsParent) return;
    tween::cancel(engine(), buttonsParent->object());
    tween::moveAnchored(engine(), buttonsParent->object(),
                        engine::Vec2(kStripX, kStripStep * static_cast<float>(index)), kScrollSeconds,
                        tween::Ease::OutBack);
}

void WeaponSelectionController::doneSelection() {
    playClick();
    // The gun pop-up reads the stored selection when it is enabled, so a gun chosen here appears
    // there without being passed along.
    setShown(weaponsMainPopupObj, true);
    object().setActive(false);
}

// ---- Selection and purchases ----

void WeaponSelectionController::selectWeapon(int index) {
    playClick();
    // The choice is stored at once, not when the player presses done, so leaving the carousel
    // another way keeps it.
    storeOf(engine()).setInt(keys::SelectedGunIndex, index);
    markSelected(index);
}

// Exactly one of select and selected shows on each owned gun. Entries that are neither chosen nor
// owned are skipped, so their buy buttons stay as they were.
void WeaponSelectionController::markSelected(int index) {
    for (const auto& w : weapons) {
        if (!w) continue;
        if (w->gunIndex == index) {
            setShown(w->selectButton, false);
            setShown(w->selectedText, true);
        } else if (w->owned()) {
            setShown(w->selectButton, true);
            setShown(w->selectedText, false);
        }
    }
}

// The index serves as list position, as stored selection and as the number in the purchase key, so
// an entry's gunIndex must equal its place in the list.
void WeaponSelectionController::purchaseWeapon(int index) {
    WeaponSelectionBtnController* item = entry(index);
    if (!item) return;
    prefs::Store& store = storeOf(engine());
    const int d = store.getInt(keys::Dollars, 0);
    // At a price of 500, a balance of 500 is refused and 501 buys the gun, leaving 1. A refusal is
    // only logged: no click, no panel.
    const int p = item->gunPrice;
    // A balance equal to the price is not enough.
    if (!(p < d)) {
        engine().log().info("purchase by currency" + std::to_string(d));
        return;
    }
    playClick();
    engine().log().info("purchased item index: " + std::to_string(index));
    // Buying also selects the gun. The purchase key is what restoreOwned looks for on later
    // visits.
    store.setInt(keys::SelectedGunIndex, index);
    store.setInt(keys::gunBought(index), 1);
    spent(d - p);
    // Hiding the buy button is what makes owned() true, so this gun gets its select button back
    // when another is chosen later. markSelected then turns the previously selected gun's mark
    // back into a select button.
    setShown(item->buyObj, false);
    markSelected(index);
}

// The index supplies the price; the stock that grows is fixed by the key. The entry's label
// follows only if its stockKey names the same key.
void WeaponSelectionController::PurchaseShields(int index) {
    buyStock(index, keys::ShieldPurchased, "bought shield: ");
}

void WeaponSelectionController::PurchaseMedicalKits(int index) {
    // Sold like shields; the gameplay scene's medical kit button takes from this stock.
    buyStock(index, keys::Medical, "bought medical kit: ");
}

// Unlike a gun purchase, this leaves the entry's buttons and the selection alone, so the item can
// be bought again and again.
void WeaponSelectionController::buyStock(int index, const char* key, const char* boughtLine) {
    WeaponSelectionBtnController* item = entry(index);
    if (!item) return;
    prefs::Store& store = storeOf(engine());
    const int d = store.getInt(keys::Dollars, 0);
    // As for guns, a balance equal to the price is not enough.
    if (!(item->gunPrice < d)) {
        engine().log().info("purchase by currency" + std::to_string(d));
        return;
    }
    playClick();
    const int count = engine::addSaturated(store.getInt(key, 0), 1); // an absent key counts as none
    // The count is stored before spent is called, because spent ends by redrawing the stock labels
    // from the store.
    store.setInt(key, count);
    spent(d - item->gunPrice);
    engine().log().info(boughtLine + std::to_string(count));
}

// The click plays before the price is checked, so a refused purchase is still heard; the other
// purchases click only when they succeed.
void WeaponSelectionController::buyGrenadeOnClick(int index) {
    playClick();
    WeaponSelectionBtnController* item = entry(index);
    if (!item) return;
    prefs::Store& store = storeOf(engine());
    const int d = store.getInt(keys::Dollars, 0);
    // Here a balance equal to the price is enough; no spend burst.
    if (d < item->gunPrice) return;
    // With a price and balance of 500 the purchase goes through and leaves 0. The balance is
    // stored before the menu's display is refreshed.
    store.setInt(keys::Dollars, d - item->gunPrice);
    if (mainMenu) mainMenu->updateDollarsText();
    store.setInt(keys::Grenades, engine::addSaturated(store.getInt(keys::Grenades, 0), 1));
    // This path does not go through spent, so it has to refresh the panel's own labels itself.
    showCounts();
}

// Takes the balance that remains, not the cost: with 800 Dollars and a price of 500 the caller
// passes 300.
void WeaponSelectionController::spent(int dollarsLeft) {
    storeOf(engine()).setInt(keys::Dollars, dollarsLeft);
    if (mainMenu) {
        mainMenu->updateDollarsText();
        mainMenu->showSpendCurrencyParticles();
    }
    showCounts();
}

// Everything shown is read from the store, so callers must store their changes first. Entries with
// an empty stockKey, such as guns, have no count to show and are skipped.
void WeaponSelectionController::showCounts() {
    const prefs::Store& store = storeOf(engine());
    hud::setNumber(dollarsText, store.getInt(keys::Dollars, 0));
    for (const auto& w : weapons)
        if (w && !w->stockKey.empty()) hud::setNumber(w->stockText, store.getInt(w->stockKey, 0));
}

// ---- Rewarded video ----

void WeaponSelectionController::RewardedVideo() {
    // With no ads manager or no video ready, nothing happens and no notice is shown. The shield
    // itself is added in OnRewardedVideoCallBack.
    if (!AdsManager::Instance) return;
    if (AdsManager::Instance->HasRewardedVideo())
        AdsManager::Instance->ShowRewardedVideo(RewardType::Shield, 1);
}

void WeaponSelectionController::OnRewardedVideoCallBack(RewardVideoResults result, RewardType type, int val) {
    (void)val; // one shield per video, whatever the amount reported
    // Both conditions must hold: completed videos for throwables carry another type and add no
    // shield.
    if (result != RewardVideoResults::Completed || type != RewardType::Shield) return;
    prefs::Store& store = storeOf(engine());
    store.setInt(keys::ShieldPurchased, engine::addSaturated(store.getInt(keys::ShieldPurchased, 0), 1));
    showCounts();
}

// ---- Helpers ----

void WeaponSelectionController::playClick() {
    if (mainMenu) mainMenu->playBtnClick();
}

// Turns a list position into an entry; five entries accept 0 to 4. The result is null for an index
// outside the list, which is logged, and also for an empty slot, which is not. Callers must test
// it before reading the price.
WeaponSelectionBtnController* WeaponSelectionController::entry(int index) const {
    if (index < 0 || index >= static_cast<int>(weapons.size())) {
        engine().log().error("WeaponSelectionController: no entry " + std::to_string(index));
        return nullptr;
    }
    return weapons[static_cast<std::size_t>(index)].get();
}

// Buttons and calls by name reach the class through these strings, so each must keep the member's
// exact spelling. Private helpers such as spent and buyStock are not registered and are reached
// through the public operations.
void registerWeaponSelectionController() {
    engine::registerType<WeaponSelectionController>("WeaponSelectionController")
        .field("currentGunIndex", &WeaponSelectionController::currentGunIndex)
        .field("nextGunBtn", &WeaponSelectionController::nextGunBtn)
        .field("previosGunBtn", &WeaponSelectionController::previosGunBtn)
        .field("buttonsParent", &WeaponSelectionController::buttonsParent)
        .field("weapons", &WeaponSelectionController::weapons)
        .field("weaponsMainPopupObj", &WeaponSelectionController::weaponsMainPopupObj)
        .field("mainMenu", &WeaponSelectionController::mainMenu)
        .field("dollarsText", &WeaponSelectionController::dollarsText)
        .op("updateButtonsInfo", &WeaponSelectionController::updateButtonsInfo)
        .op("nextGunOnClick", &WeaponSelectionController::nextGunOnClick)
        .op("previosGunOnClick", &WeaponSelectionController::previosGunOnClick)
        .op("doneSelection", &WeaponSelectionController::doneSelection)
        .op("selectWeapon", &WeaponSelectionController::selectWeapon)
        .op("purchaseWeapon", &WeaponSelectionController::purchaseWeapon)
        .op("PurchaseShields", &WeaponSelectionController::PurchaseShields)
        .op("PurchaseMedicalKits", &WeaponSelectionController::PurchaseMedicalKits)
        .op("buyGrenadeOnClick", &WeaponSelectionController::buyGrenadeOnClick)
        .op("RewardedVideo", &WeaponSelectionController::RewardedVideo)
        .op("OnRewardedVideoCallBack", &WeaponSelectionController::OnRewardedVideoCallBack);
}
