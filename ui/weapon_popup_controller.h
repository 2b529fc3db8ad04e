// The gun pop-up before a mission: the selected gun's icon, the weak-gun warning, the throwable stock
// with its buy and video buttons, and the start button (the main menu's handler starts the mission).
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
class Text;
} // namespace ui
class MainMenuController;

class WeaponPopupController : public engine::Component {
public:
    static inline engine::Ref<WeaponPopupController> instance; // the first one enabled

    engine::Ref<ui::Button> startButton;                     // starts the mission (the menu's handler)
    engine::Ref<engine::SceneObject> gunsWarningSign;        // weak-gun warning
    std::vector<engine::Ref<engine::SceneObject>> gunsIcons; // 0 = no gun; k + 1 = gun index k
    int32_t selectedGunIndex = 0;                            // stored "SelectedGunIndex" as last read
    engine::Ref<engine::SceneObject> gunsSlector;            // the carousel
    engine::Ref<engine::SceneObject> grenadesUnlockBlock;    // throwables section, open
    engine::Ref<engine::SceneObject> grandesLockedBlock;     // throwables section, locked
    engine::Ref<ui::Text> grenadeQuanityText;                // grenades in stock
    engine::Ref<ui::Text> flashbangQuantityText;             // flash-bangs in stock
    engine::Ref<MainMenuController> mainMenu; // click, balance display, spend burst; unset = the one above
    engine::Ref<engine::SceneObject> noCashPanel;   // not-enough-cash panel
    engine::Ref<engine::SceneObject> noVideoEffect; // notice that no video is available
    engine::Ref<engine::SceneObject> mediPackPopUp; // medical kit pop-up of the gun selection
    engine::Ref<ui::Text> mediPackQuantityText;     // medical kits in stock, on that pop-up

    static constexpr int kThrowablePrice = 600;  // Dollars for one grenade or flash-bang
    static constexpr int kVideoThrowables = 3;   // paid by a completed throwable video
    static constexpr double kNoVideoSeconds = 2; // the no-video notice stays this long
    // The weak-gun advice: gun index 0 from level 3, index 0 or 1 from level 9.
    static constexpr int kFirstGunWeakFrom = 3;
    static constexpr int kSecondGunWeakFrom = 9;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    virtual void checkGunStats();
    virtual void openGunSelector(); // hide the pop-up, show the carousel
    virtual void buyGrenadeOnClick();
    virtual void buyFlashbangOnClick();
    virtual void WatchVideo(bool isFlashBang);
    virtual void AddGrenade(bool isFlash, int amount);
    virtual void OffEffect();
    virtual void openMediPackPopUp();
    virtual void closeMediPackPopUp();
    virtual void OnRewardedVideoCallBack(RewardVideoResults result, RewardType type, int val);

private:
    void playClick();
    void buyThrowable(bool isFlash);

    RewardedVideoSubscription videoSubscription_;
};

void registerWeaponPopupController();
