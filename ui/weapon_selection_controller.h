// The store carousel: a vertical strip of entries with previous / next arrows. It selects the gun taken
// into missions ("SelectedGunIndex") and sells guns, shields, grenades and medical kits for Dollars; a
// rewarded video gives a shield. The same component runs the store's grid, where no arrows are set.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "services/ads_manager.h"
#include "services/reward_types.h"

namespace engine {
class SceneObject;
}
namespace ui {
class Button;
class Rect;
class Text;
} // namespace ui
class MainMenuController;
class WeaponSelectionBtnController;

class WeaponSelectionController : public engine::Component {
public:
    static inline engine::Ref<WeaponSelectionController> instance; // the first one enabled

    int32_t currentGunIndex = 0;                                    // entry in view
    engine::Ref<ui::Button> nextGunBtn;                             // next arrow
    engine::Ref<ui::Button> previosGunBtn;                          // previous arrow
    engine::Ref<ui::Rect> buttonsParent;                            // the strip of entries; moved to scroll
    std::vector<engine::Ref<WeaponSelectionBtnController>> weapons; // entries, in carousel order
    engine::Ref<engine::SceneObject> weaponsMainPopupObj;           // the gun pop-up, shown when done
    engine::Ref<MainMenuController> mainMenu; // click, balance display, spend burst; unset = the one above
    engine::Ref<ui::Text> dollarsText; // balance shown inside the panel (the top bar hides in the store)

    // The strip's anchored position for entry k is (kStripX, kStripStep × k), reached in kScrollSeconds.
    static constexpr float kStripX = -675.0f;
    static constexpr float kStripStep = 470.0f;
    static constexpr float kScrollSeconds = 0.4f;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    virtual void updateButtonsInfo();
    virtual void nextGunOnClick();
    virtual void previosGunOnClick();
    virtual void doneSelection();
    virtual void selectWeapon(int index);
    virtual void purchaseWeapon(int index);
    virtual void PurchaseShields(int index);
    virtual void PurchaseMedicalKits(int index);
    virtual void buyGrenadeOnClick(int index);
    virtual void RewardedVideo();
    virtual void OnRewardedVideoCallBack(RewardVideoResults result, RewardType type, int val);

private:
    void playClick();
    void buyStock(int index, const char* key, const char* boughtLine); // shields, medical kits
    void spent(int dollarsLeft); // stores the balance and refreshes its displays
    void showCounts();           // the balance label and the entries' stock labels
    void scrollTo(int index);
    void markSelected(int index); // index selected; every other owned entry selectable
    void restoreOwned();          // guns bought in earlier visits
    WeaponSelectionBtnController* entry(int index) const;

    RewardedVideoSubscription videoSubscription_;
};

void registerWeaponSelectionController();
