// Turns the backend's events into what a phone would give the game: touches through the touch kit,
// presses on the HUD's buttons through the UI event system, the on-screen joystick's axes, and raw keys.
// Two layouts, switched with F2: touch (every finger and the mouse as one more finger) and desktop.
// Desktop, in play (the fire button is up and time runs): the pointer is captured and moves the view,
// left click holds the fire button whatever HUD element is under it, right button zooms while held,
// WASD walk and Shift runs, keys press the other HUD buttons, Esc pauses. On every other screen
// (briefing, pause, outcomes, dialogs, menus) the pointer is free and clicks press the UI; Esc resumes
// from the pause. A gamepad works in both; off play it moves a focus between the screen's buttons
// (D-pad or left stick), A presses the focused one and B presses the screen's back button. The HUD
// buttons are found by object name (a setting).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/game/backend.h"
#include "platform/engine/json.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/ui/event_system.h"

namespace engine {
class Engine;
class SceneObject;
} // namespace engine
namespace touch {
class Joystick;
}

namespace game {

enum class Layout { Touch, Desktop };

enum class Action { Fire, Reload, Grenade, SwitchWeapon, Run, Pause, Zoom, Flash, MedKit, PickUp, Plant, Resume, Count };
inline constexpr std::size_t kActionCount = static_cast<std::size_t>(Action::Count);

std::string_view actionName(Action a); // "fire", "reload", ... (the setting's keys)

// Object names of the HUD buttons each action presses.
struct ButtonMap {
    std::array<std::string, kActionCount> names{"FireBtn",  "ReloadBtn", "GrenadeBtn", "SwitchWeaponBtn",
                                                "RunBtn",   "PauseBtn",  "ZoomBtn",    "FlashBtn",
                                                "MedKitBtn", "PickUpBtn", "PlantBtn",  "ResumeBtn"};
    const std::string& operator[](Action a) const { return names[static_cast<std::size_t>(a)]; }
};

// Reads {"fire": "FireBtn", ...} over the defaults; unknown keys and non-string values are problems.
ButtonMap buttonMapFrom(const engine::json::Value* section, std::vector<std::string>& problems);

// Pointer ids the mapper uses (fingers of the backend take 1..kMaxFingers).
inline constexpr int kMouseFinger = 0;
inline constexpr int kMaxFingers = 10;
inline constexpr int kLookFinger = 100;     // mouse look
inline constexpr int kPadLookFinger = 101;  // right stick
inline constexpr int kActionPointer = 200;  // + action index: HUD button presses
inline constexpr int kPadPointer = 300;     // the gamepad's A on the focused button

class InputMapper {
public:
    explicit InputMapper(ButtonMap map = {});

    float padLookSpeed = 900;  // screen pixels per second of drag at full right-stick deflection
    float padDeadZone = 0.2f;  // stick share that reads as centred
    float walkShare = 0.7f;    // stick the movement keys give without Shift: below the game's run threshold
    float mouseSensitivity = 1; // the player's option: captured mouse motion times this
    bool invertLook = false;    // the player's option: mouse and right stick up look down

    Layout layout() const { return layout_; }
    void setLayout(Layout l); // what the old layout held is let go at the next apply
    void releaseAll() { layoutChanged_ = true; } // lets go of every finger, key and button at the next apply
    const ButtonMap& buttons() const { return map_; }

    void handle(const Event& e); // queues an event for the next apply

    // Feeds this frame's input into the engine; call once per frame before engine.frame(dt).
    void apply(engine::Engine& engine, float dt);

    // Desktop keys and the gamepad's left stick, clamped to the unit circle.
    engine::Vec2 moveAxes() const;
    bool overlayToggled() { return std::exchange(overlayToggled_, false); } // F3 since the last call
    bool actionHeld(Action a) const { return held_[static_cast<std::size_t>(a)]; }
    // Keys of the bindable actions (the options' names: reload, grenade, flash, medKit, switchWeapon,
    // pickUp, plant, pause), by key name; unknown names keep the default key.
    void bindKey(std::string_view action, std::string_view key);
    // Gamepad buttons of the same actions in play, by the options' names (a, b, x, y, back, start, lb, rb,
    // ls, rs, up, down, left, right; "" unbinds). A and the left stick always run.
    void bindPad(std::string_view action, std::string_view button);
    // Desktop layout in play with the pointer taken: the window should hide and hold the pointer.
    bool pointerCaptured() const { return captured_; }
    void pointerLost() { captured_ = false; } // the window lost focus or gave the pointer back
    bool layoutChanged() { return std::exchange(layoutNotice_, false); } // F2 since the last call
    // Play is on: the fire button is shown and time runs (not the briefing, pause, outcome or dialogs).
    bool inPlay(engine::Engine& e);
    // The button the gamepad's focus is on, off play; null when none.
    engine::SceneObject* focus() const { return focus_.get(); }
    // HUD elements drawn only in the touch layout: buttons the desktop controls replace.
    bool touchOnly(const engine::SceneObject& o) const;

private:
    struct Finger {
        int64_t backendId = 0;
        bool down = false;
        engine::Vec2 position{0, 0};
        double lastReport = 0;
    };

    void keyEvent(engine::Engine& e, const Event& ev);
    bool takeRebind(engine::Engine& e, input::Key k); // the options screen waits for this key
    bool takePadRebind(engine::Engine& e, PadButton b); // or for this gamepad button
    void refreshOptionsScreens(engine::Engine& e);
    Action boundAction(input::Key k) const;           // Action::Count when none
    void mouseEvent(engine::Engine& e, const Event& ev);
    void fingerEvent(engine::Engine& e, const Event& ev);
    void padEvent(engine::Engine& e, const Event& ev);
    void releaseLayout(engine::Engine& e);
    void updateJoysticks(engine::Engine& e);
    void updatePadLook(engine::Engine& e, float dt);

    // A finger through the touch kit: began / moved / ended at a screen point.
    void touchBegin(engine::Engine& e, int id, engine::Vec2 p);
    void touchMove(engine::Engine& e, int id, engine::Vec2 p);
    void touchEnd(engine::Engine& e, int id, engine::Vec2 p);
    Finger& finger(int id);
    static engine::Vec2 viewPoint(engine::Engine& e);

    void moveFocus(engine::Engine& e, engine::Vec2 dir); // to the nearest button that way
    void padBack(engine::Engine& e);                      // the screen's back/close/no/resume button
    void collectButtons(engine::Engine& e);              // visible interactable buttons into buttons_
    void beginLook(engine::Engine& e);                  // the look finger goes down on the crosshair
    void lookBy(engine::Engine& e, engine::Vec2 delta); // captured mouse motion turns the view
    void endLook(engine::Engine& e);

    void press(engine::Engine& e, Action a); // holds the HUD button
    void release(engine::Engine& e, Action a);
    void tap(engine::Engine& e, Action a); // pressed now, released at the next apply

    ButtonMap map_;
    Layout layout_ = Layout::Desktop;
    bool layoutChanged_ = false;
    bool overlayToggled_ = false;
    bool layoutNotice_ = false;
    bool captured_ = false;  // desktop: the pointer moves the view
    bool shift_ = false;     // desktop: Shift held, the keys run
    engine::Ref<engine::SceneObject> fireObj_;   // the fire button, found once per scene
    engine::Ref<engine::SceneObject> sceneMark_; // a root of the scene fireObj_ was looked up in
    bool fireFound_ = false;                     // fireObj_ was found there (and may die with it)
    std::size_t searchedCount_ = 0;              // the scene's object count at that search
    engine::Ref<engine::SceneObject> focus_;     // gamepad focus off play
    engine::Ref<engine::SceneObject> padPressed_; // what A holds down
    std::vector<ui::DrawItem> navItems_;          // scratch for focus moves (events only, never per frame)
    struct NavButton {
        engine::SceneObject* object;
        ui::Box box;
    };
    std::vector<NavButton> buttons_;
    bool stickArmed_ = true; // the left stick came back to the centre since its last focus move
    std::array<input::Key, kActionCount> keys_{}; // bound key per action (None: no key)
    std::array<PadButton, kActionCount> pads_{};  // bound gamepad button per action (Count: none)
    std::vector<Event> queue_;
    std::array<Finger, kMaxFingers + 1> fingers_{}; // [0] the mouse, [1..] backend fingers
    Finger look_{}, padLook_{};
    bool mouseOnUI_ = false;    // desktop: the left button went down on a UI element
    bool mouseFiring_ = false;  // desktop: the left button holds the fire button
    std::array<bool, 4> moveKeys_{}; // W A S D (arrows count too)
    engine::Vec2 leftStick_{0, 0}, rightStick_{0, 0};
    float leftTrigger_ = 0, rightTrigger_ = 0;
    std::array<bool, kActionCount> held_{};
    std::array<bool, kActionCount> tapped_{}; // release at the next apply
    std::array<engine::Ref<engine::SceneObject>, kActionCount> pressed_{};
    std::vector<engine::Ref<touch::Joystick>> joysticks_;
    std::vector<touch::Joystick*> scratch_;
    engine::Vec2 lastAxes_{0, 0};
    bool overriding_ = false;
    const void* joystickScene_ = nullptr; // active scene the joystick list was taken from
    double clock_ = 0;
};

// First active object with that name in the persistent scene, then in the loaded scenes.
engine::SceneObject* findActiveByName(engine::Engine& e, std::string_view name);

} // namespace game
