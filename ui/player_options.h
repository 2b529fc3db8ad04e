// The player's own settings of the desktop game — volumes, window, frame rate, view, look, text, colours,
// captions and key bindings — stored under keys of their own ("Option." ...), so none of the game's keys
// change meaning. The options screen (OptionsMenu) writes them and bumps "Option.Revision"; the desktop
// client reads them again whenever that number changes and applies them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace prefs {
class Store;
}
namespace ui {
class Slider;
class Text;
} // namespace ui

// Actions a key can be bound to, by the name the settings use; the defaults are the README's.
inline constexpr std::array<std::string_view, 8> kBindableActions{"reload", "grenade", "flash", "medKit",
                                                                  "switchWeapon", "pickUp", "plant", "pause"};
inline constexpr std::array<std::string_view, 8> kDefaultKeys{"r", "g", "v", "h", "q", "e", "b", "escape"};
// Gamepad buttons by the same actions ("" = none); the names the options store.
inline constexpr std::array<std::string_view, 8> kDefaultPad{"x", "b", "lb", "rb", "y", "", "", "start"};
inline constexpr std::array<std::string_view, 14> kPadButtonNames{"a",  "b",  "x",  "y",    "back", "start", "lb",
                                                                  "rb", "ls", "rs", "up", "down", "left",  "right"};

struct PlayerOptions {
    float masterVolume = 1;     // 0..1, times every sound
    float musicVolume = 0.8f;   // 0..1, the music
    float effectsVolume = 1;    // 0..1, everything else
    bool fullscreen = false;    // the window covers the screen
    int windowWidth = 1280;     // window pixels, 640..7680
    int windowHeight = 720;     // 360..4320
    int frameCap = 60;          // frames per second; 0 = uncapped
    bool vsync = true;          // wait for the display's refresh
    float fieldOfView = 60;     // degrees of the unzoomed view, 50..100
    bool invertLook = false;    // mouse and right stick up look down
    float mouseSensitivity = 1; // the desktop mouse's look, 0.2..3 (touch keeps the game's slider)
    float textSize = 1;         // labels, 0.8..1.3 (still kept inside their panels)
    bool colourSafe = false;    // blue / orange / sky instead of green / red / yellow for health
    bool captions = false;      // a line at the bottom names sounds that carry meaning
    std::array<std::string, kBindableActions.size()> keys{}; // key names by action; "" = the default
    std::array<std::string, kBindableActions.size()> pad{};  // gamepad button names by action; "" = the default

    static PlayerOptions load(const prefs::Store& store); // defaults for what is absent or out of range
    void save(prefs::Store& store) const;                 // every value, then Option.Revision + 1
    std::string_view keyFor(std::string_view action) const; // bound or default key name; "" if unknown
    bool setKey(std::string_view action, std::string_view key); // false for an unknown action or key
    std::string_view padFor(std::string_view action) const;     // bound or default button name; "" if none
    bool setPad(std::string_view action, std::string_view button); // false for an unknown action or button
};

namespace options {
inline constexpr std::string_view kRevision = "Option.Revision";
inline constexpr std::string_view kAwaitingKey = "Option.AwaitingKey"; // action waiting for its new key
int revision(const prefs::Store& store);
} // namespace options

// The options screen: sliders and toggles bound by name in content to these handlers; each change is
// stored at once. Fields point at the widgets it fills when it opens.
class OptionsMenu : public engine::Component {
public:
    engine::Ref<ui::Slider> masterSlider;      // 0..1
    engine::Ref<ui::Slider> musicSlider;       // 0..1
    engine::Ref<ui::Slider> effectsSlider;     // 0..1
    engine::Ref<ui::Slider> fieldOfViewSlider; // 50..100
    engine::Ref<ui::Slider> mouseSlider;       // 0.2..3
    engine::Ref<ui::Slider> textSizeSlider;    // 0.8..1.3
    engine::Ref<ui::Text> fullscreenText;      // "ON" / "OFF"
    engine::Ref<ui::Text> windowSizeText;      // "1280 x 720"
    engine::Ref<ui::Text> frameCapText;        // "60 FPS" / "UNCAPPED"
    engine::Ref<ui::Text> vsyncText;
    engine::Ref<ui::Text> invertText;
    engine::Ref<ui::Text> colourText;          // "STANDARD" / "COLOUR-SAFE"
    engine::Ref<ui::Text> captionsText;
    engine::Ref<engine::SceneObject> keysParent; // children named after actions, each with a Text below

    void onEnable() override;

    void setMasterVolume(float v);
    void setMusicVolume(float v);
    void setEffectsVolume(float v);
    void setFieldOfView(float v);
    void setMouseSensitivity(float v);
    void setTextSize(float v);
    void toggleFullscreen();
    void nextWindowSize();
    void nextFrameCap();
    void toggleVsync();
    void toggleInvertLook();
    void toggleColourSafe();
    void toggleCaptions();
    void rebindKey(std::string action); // the next key (or gamepad button) pressed becomes the action's
    void resetOptions();                // every option back to its default
    void open();                        // shows the screen (the OPTIONS buttons of the menu and the pause)
    void close();                       // hides the screen (its BACK button)
    void refresh();                     // the widgets from the stored values

private:
    PlayerOptions current_;
    void store();
};

void registerOptionsMenu();
