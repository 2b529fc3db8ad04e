// InputState: the commands the kit reads every frame. The game's on-screen controls fill it; the HUD's
// buttons call its setters by name. Presses are level flags the writer sets and clears; the kit acts on
// their rising edge.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
namespace ui {
class Text;
class Image;
} // namespace ui

namespace kit {

class InputState : public engine::Component {
public:
    bool fireHold = false;                         // keep firing the current weapon
    bool reloadPress = false;                      // start a reload
    bool sprintHold = false;                       // run
    bool zoomHold = false;                         // aim down the sights
    bool crouchHold = false;                       // crouch
    bool grenadeHold = false;                      // hold the armed throwable raised; releasing it throws
    bool selectNextPress = false;                  // switch to the next owned weapon
    bool selectGrenadePress = false;               // cycle the throwable kind
    bool usePress = false;                         // pick up the item in front of the player
    bool useHold = false;                          // the pick-up control is held
    float moveX = 0;                               // strafe axis, -1..1
    float moveY = 0;                               // forward axis, -1..1
    float lookX = 0;                               // look rotation for this frame, horizontal
    float lookY = 0;                               // look rotation for this frame, vertical
    bool autoShoot = false;                        // fire by itself while a target is under the crosshair
    bool canShoot = false;                         // the shoot button's permission to fire
    engine::Ref<engine::SceneObject> shootButton;  // shown only while automatic fire is off
    engine::Ref<engine::SceneObject> pickUpButton; // shown while a pick-up is in reach
    engine::Ref<ui::Text> pickUpText;              // the pick-up button's label
    engine::Ref<ui::Text> bulletText;              // "left/total" of the current weapon
    engine::Ref<ui::Image> bulletBar;              // filled to left / total

    void Shoot(bool value) { canShoot = value; }
    void Crouch(bool value) { crouchHold = value; }
    void Zoom(bool value) { zoomHold = value; }
    void Reload(bool value) { reloadPress = value; }
    void SelectGrenade(bool value) { grenadeHold = value; }
    void SwitchWeapon(bool value) { selectNextPress = value; }
    void PickWeapon(bool value);                         // use press/hold; on true UpdateAmo after 1 s
    void UpdateAmo();                                    // the ammunition update hook
    void WeaponOperateState(bool value);                 // automatic fire on/off, shoot button follows
    void ShowPickUpButton(bool value, std::string text); // the pick-up button and its label
    void setBulletInfo(int32_t totalInClip, int32_t remainingInMag); // bullet text and bar
    void StopFire();                                                 // the stop-fire hook

    static constexpr double kUpdateAmoDelay = 1.0; // seconds from a pick-up to the ammunition update
};

} // namespace kit
