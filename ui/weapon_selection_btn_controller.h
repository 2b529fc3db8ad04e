// One entry of the store carousel: an item with its price, its preview and the select / selected / buy
// buttons. The entry in view is lit and shows its preview; the others are dimmed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace engine {
class SceneObject;
}
namespace ui {
class Text;
}

class WeaponSelectionBtnController : public engine::Component {
public:
    std::string weaponName; // display name; no operation reads it
    int32_t gunIndex = 0;   // position in the carousel's entries; what "SelectedGunIndex" stores
    int32_t gunPrice = 0;   // price in Dollars
    engine::Ref<engine::SceneObject> selectButton; // select button (owned, not the selected gun)
    engine::Ref<engine::SceneObject> selectedText; // selected mark
    engine::Ref<engine::SceneObject> buyObj;       // buy button; shown while the item is not owned
    engine::Ref<engine::SceneObject> gun3D;        // preview, shown while the entry is in view
    std::string stockKey;            // stored count this entry sells ("ShieldPurchased"); "" = none
    engine::Ref<ui::Text> stockText; // shows that count

    // Opacity of the entry's own image: lit in view, dimmed otherwise, changing at kFadeRate per second.
    static constexpr float kDimmed = 0.5f;
    static constexpr float kLit = 0.9f;
    static constexpr float kFadeRate = 1.0f;

    void onEnable() override;
    void onDisable() override;

    virtual void setUpNewIndex(int index); // index = the carousel's entry in view
    engine::Routine fadeIn();
    engine::Routine fadeOut();

    bool owned() const; // its buy button is hidden

private:
    enum class Fade { None, In, Out };
    void startFade(Fade f);
    engine::Routine fade(float from, float to);

    Fade pendingFade_ = Fade::None; // asked for while the entry was still waking with its carousel
};

void registerWeaponSelectionBtnController();
