/*
 * Loads, saves and edits the player's settings and runs the screen that shows them. The screen
 * keeps a working copy: a handler changes one value in it, the whole copy is saved and the
 * revision changes, then the copy is loaded again and fills the widgets. Loading replaces numbers
 * out of range and unknown names with defaults, so the screen shows what a later load would give.
 * Bindings are kept as differences from the default tables, with one set of helpers for keys and
 * gamepad buttons.
 */
#include "ui/player_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/game_prefs.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/input/raw_input.h"
#include "platform/prefs/store.h"
#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"
#include "ui/hud_widgets.h"

namespace {

constexpr std::string_view kMaster = "Option.MasterVolume", kMusic = "Option.MusicVolume",
                           kEffects = "Option.EffectsVolume", kFullscreen = "Option.Fullscreen",
                           kWidth = "Option.WindowWidth", kHeight = "Option.WindowHeight",
                           kFrameCap = "Option.FrameCap", kVsync = "Option.VSync", kFov = "Option.FieldOfView",
                           kInvert = "Option.InvertLook", kMouse = "Option.MouseSensitivity",
                           kTextSize = "Option.TextSize", kColourSafe = "Option.ColourSafe",
                           kCaptions = "Option.Captions";

constexpr std::array<std::array<int, 2>, 5> kWindowSizes{{{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {1024, 768}}};
constexpr std::array<int, 5> kFrameCaps{30, 60, 120, 144, 0};

// A stored real inside [lo, hi] and finite, else the default: the preference file is outside input.
float realIn(const prefs::Store& s, std::string_view key, float def, float lo, float hi) {
    // The value is not clamped: a stored field of view of 120 loads as 60, not 100. Both ends are
    // allowed, so a setting saved at its limit survives.
    const float v = s.getFloat(key, def);
    return std::isfinite(v) && v >= lo && v <= hi ? v : def;
}
int wholeIn(const prefs::Store& s, std::string_view key, int def, int lo, int hi) {
    const int v = s.getInt(key, def);
    return v >= lo && v <= hi ? v : def;
}
bool flag(const prefs::Store& s, std::string_view key, bool def) {
    return s.getInt(key, def ? 1 : 0) != 0;
}
// Bindings are saved by action name, so a new order of the action table leaves them intact; the
// default tables, though, are matched to it by position.
std::string keyKey(std::string_view action) {
    return "Option.Key." + std::string(action);
}
std::string padKey(std::string_view action) {
    return "Option.Pad." + std::string(action);
}
bool padName(std::string_view name) {
    return std::find(kPadButtonNames.begin(), kPadButtonNames.end(), name) != kPadButtonNames.end();
}
constexpr std::string_view kNoButton = "none"; // stored for an action whose default button was taken away
int actionIndex(std::string_view action) {
    const auto it = std::find(kBindableActions.begin(), kBindableActions.end(), action);
    return it == kBindableActions.end() ? -1 : static_cast<int>(it - kBindableActions.begin());
}
void say(const engine::Ref<ui::Text>& label, std::string_view text) {
    if (label && label->text != text) label->text = std::string(text);
}
void place(const engine::Ref<ui::Slider>& slider, float v) {
    // The slider handlers store and refresh, so a notifying set here would start another save from
    // inside refresh().
    if (slider) slider->setValueWithoutNotify(v); // filling the screen is no change by the player
}

} // namespace

PlayerOptions PlayerOptions::load(const prefs::Store& s) {
    PlayerOptions o;
    o.masterVolume = realIn(s, kMaster, o.masterVolume, 0, 1);
    o.musicVolume = realIn(s, kMusic, o.musicVolume, 0, 1);
    o.effectsVolume = realIn(s, kEffects, o.effectsVolume, 0, 1);
    o.fullscreen = flag(s, kFullscreen, o.fullscreen);
    o.windowWidth = wholeIn(s, kWidth, o.windowWidth, 640, 7680);
    o.windowHeight = wholeIn(s, kHeight, o.windowHeight, 360, 4320);
    o.frameCap = wholeIn(s, kFrameCap, o.frameCap, 0, 1000);
    o.vsync = flag(s, kVsync, o.vsync);
    o.fieldOfView = realIn(s, kFov, o.fieldOfView, 50, 100);
    o.invertLook = flag(s, kInvert, o.invertLook);
    o.mouseSensitivity = realIn(s, kMouse, o.mouseSensitivity, 0.2f, 3);
    o.textSize = realIn(s, kTextSize, o.textSize, 0.8f, 1.3f);
    o.colourSafe = flag(s, kColourSafe, o.colourSafe);
    o.captions = flag(s, kCaptions, o.captions);
    for (std::size_t i = 0; i < kBindableActions.size(); ++i) {
        const std::string k = s.getString(keyKey(kBindableActions[i]));
        if (input::keyFromName(k)) o.keys[i] = k; // an unknown name keeps the default
        const std::string b = s.getString(padKey(kBindableActions[i]));
        // kNoButton has to pass too. If it were dropped, an action that had lost its default
        // button would get it back on loading and share it with the action that took it.
        if (padName(b) || b == kNoButton) o.pad[i] = b;
    }
    return o;
}

void PlayerOptions::save(prefs::Store& s) const {
    s.setFloat(kMaster, masterVolume);
    s.setFloat(kMusic, musicVolume);
    s.setFloat(kEffects, effectsVolume);
    s.setInt(kFullscreen, fullscreen ? 1 : 0);
    s.setInt(kWidth, windowWidth);
    s.setInt(kHeight, windowHeight);
    s.setInt(kFrameCap, frameCap);
    s.setInt(kVsync, vsync ? 1 : 0);
    s.setFloat(kFov, fieldOfView);
    s.setInt(kInvert, invertLook ? 1 : 0);
    s.setFloat(kMouse, mouseSensitivity);
    s.setFloat(kTextSize, textSize);
    s.setInt(kColourSafe, colourSafe ? 1 : 0);
    s.setInt(kCaptions, captions ? 1 : 0);
    for (std::size_t i = 0; i < kBindableActions.size(); ++i) {
        // Empty means the default, so the key is deleted; otherwise an earlier choice would stay
        // in the store and load again.
        if (keys[i].empty()) s.deleteKey(keyKey(kBindableActions[i]));
        else s.setString(keyKey(kBindableActions[i]), keys[i]);
        if (pad[i].empty()) s.deleteKey(padKey(kBindableActions[i]));
        else s.setString(padKey(kBindableActions[i]), pad[i]);
    }
    // Written last, when the values are already in place. Readers look for a changed number, not a
    // larger one, so going back to 0 after INT32_MAX is enough and avoids signed overflow.
    const int r = options::revision(s);
    s.setInt(options::kRevision, r == INT32_MAX ? 0 : r + 1);
}

namespace {

using Bindings = std::array<std::string, kBindableActions.size()>;
using Defaults = std::array<std::string_view, kBindableActions.size()>;

// What action u is bound to: its own choice, else its default; "" when `none` took the default away.
std::string_view boundAt(const Bindings& bound, const Defaults& defaults, std::size_t u, std::string_view none) {
    // Emptiness is tested first, so the empty `none` that the keys pass never matches: an action
    // without a key of its own has its default.
    if (bound[u].empty()) return defaults[u];
    if (bound[u] == none) return {};
    return bound[u];
}

// One key (or button), one action: whoever had the value takes action u's old one (the two swap).
void rebindAt(Bindings& bound, const Defaults& defaults, std::size_t u, std::string_view value,
              std::string_view none) {
    const std::string previous(boundAt(bound, defaults, u, none));
    // With the defaults, giving reload "g" finds previous "r": grenade stores "r" and reload "g".
    // Giving reload "r" again puts both back on their defaults, so both entries become empty. On
    // the pad, pickUp has no default button; when it takes "x", reload gets nothing in return and
    // stores "none", since an empty entry would mean "x" again.
    for (std::size_t j = 0; j < bound.size(); ++j)
        if (j != u && boundAt(bound, defaults, j, none) == value)
            bound[j] = previous == defaults[j] ? "" : previous.empty() ? std::string(none) : previous;
    bound[u] = value == defaults[u] ? "" : std::string(value);
}

} // namespace

std::string_view PlayerOptions::keyFor(std::string_view action) const {
    const int i = actionIndex(action);
    // The view points into this object's strings or the default table; copy it before rebinding or
    // letting the object go.
    return i < 0 ? std::string_view() : boundAt(keys, kDefaultKeys, static_cast<std::size_t>(i), {});
}

bool PlayerOptions::setKey(std::string_view action, std::string_view key) {
    const int i = actionIndex(action);
    // A refused call changes nothing. A successful one changes only this object until save() is
    // called.
    if (i < 0 || !input::keyFromName(key)) return false;
    rebindAt(keys, kDefaultKeys, static_cast<std::size_t>(i), key, {}); // every action has a default key
    return true;
}

std::string_view PlayerOptions::padFor(std::string_view action) const {
    const int i = actionIndex(action);
    return i < 0 ? std::string_view() : boundAt(pad, kDefaultPad, static_cast<std::size_t>(i), kNoButton);
}

bool PlayerOptions::setPad(std::string_view action, std::string_view button) {
    const int i = actionIndex(action);
    if (i < 0 || !padName(button)) return false;
    rebindAt(pad, kDefaultPad, static_cast<std::size_t>(i), button, kNoButton);
    return true;
}

int options::revision(const prefs::Store& store) {
    return store.getInt(kRevision, 0);
}

// ---- the options screen ----

void OptionsMenu::onEnable() {
    refresh();
}

void OptionsMenu::refresh() {
    // Reading the store again picks up changes made elsewhere, such as a newly bound key, and
    // discards edits in current_ that were not saved.
    current_ = PlayerOptions::load(storeOf(engine()));
    const PlayerOptions& o = current_;
    place(masterSlider, o.masterVolume);
    place(musicSlider, o.musicVolume);
    place(effectsSlider, o.effectsVolume);
    place(fieldOfViewSlider, o.fieldOfView);
    place(mouseSlider, o.mouseSensitivity);
    place(textSizeSlider, o.textSize);
    say(fullscreenText, o.fullscreen ? "ON" : "OFF");
    char line[48];
    std::snprintf(line, sizeof line, "%d x %d", o.windowWidth, o.windowHeight);
    say(windowSizeText, line);
    if (o.frameCap > 0) std::snprintf(line, sizeof line, "%d FPS", o.frameCap);
    say(frameCapText, o.frameCap > 0 ? std::string_view(line) : "UNCAPPED");
    say(vsyncText, o.vsync ? "ON" : "OFF");
    say(invertText, o.invertLook ? "ON" : "OFF");
    say(colourText, o.colourSafe ? "COLOUR-SAFE" : "STANDARD");
    say(captionsText, o.captions ? "ON" : "OFF");
    if (!keysParent) return;
    const std::string awaiting = storeOf(engine()).getString(options::kAwaitingKey);
    for (engine::SceneObject* row : keysParent->children()) {
        auto* label = row->getComponentInChildren<ui::Text>(true); // children wake after this screen
        if (!label || actionIndex(row->name()) < 0) continue;
        // With the defaults the reload row reads "R / X", pause "ESC / START" and pickUp, which
        // has no button, just "E".
        std::string key(o.keyFor(row->name()) == "escape" ? "esc" : o.keyFor(row->name()));
        if (const std::string_view button = o.padFor(row->name()); !button.empty()) key += " / " + std::string(button);
        for (char& c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        label->text = awaiting == row->name() ? "PRESS..." : key;
    }
}

void OptionsMenu::store() {
    // All options are written, not just the changed one. Whatever alters the store while the
    // screen is open has to be followed by refresh(), or the next change here writes the older
    // values over it.
    current_.save(storeOf(engine()));
    refresh();
}

void OptionsMenu::setMasterVolume(float v) {
    // Each slider handler clamps to the range load() accepts, and the two must stay equal. A field
    // of view of 110 is saved as 100; unclamped, it would be saved as 110 and the refresh in
    // store() would turn it into 60.
    current_.masterVolume = std::clamp(v, 0.0f, 1.0f);
    store();
}
void OptionsMenu::setMusicVolume(float v) {
    current_.musicVolume = std::clamp(v, 0.0f, 1.0f);
    store();
}
void OptionsMenu::setEffectsVolume(float v) {
    current_.effectsVolume = std::clamp(v, 0.0f, 1.0f);
    store();
}
void OptionsMenu::setFieldOfView(float v) {
    current_.fieldOfView = std::clamp(v, 50.0f, 100.0f);
    store();
}
void OptionsMenu::setMouseSensitivity(float v) {
    current_.mouseSensitivity = std::clamp(v, 0.2f, 3.0f);
    store();
}
void OptionsMenu::setTextSize(float v) {
    current_.textSize = std::clamp(v, 0.8f, 1.3f);
    store();
}
void OptionsMenu::toggleFullscreen() {
    current_.fullscreen = !current_.fullscreen;
    store();
}
void OptionsMenu::nextWindowSize() {
    // A size outside the table, such as 1366 x 768, matches nothing and leads to the first entry,
    // 1280 x 720. The last, 1024 x 768, leads there too: (4 + 1) % 5 = 0.
    std::size_t next = 0;
    for (std::size_t i = 0; i < kWindowSizes.size(); ++i)
        if (kWindowSizes[i][0] == current_.windowWidth && kWindowSizes[i][1] == current_.windowHeight)
            next = (i + 1) % kWindowSizes.size();
    current_.windowWidth = kWindowSizes[next][0];
    current_.windowHeight = kWindowSizes[next][1];
    store();
}
void OptionsMenu::nextFrameCap() {
    const auto it = std::find(kFrameCaps.begin(), kFrameCaps.end(), current_.frameCap);
    // From 60 the next cap is 120 and from 144 it is 0, uncapped. From 0, or from a cap outside
    // the table such as 90, it is 30.
    current_.frameCap = it == kFrameCaps.end() || it + 1 == kFrameCaps.end() ? kFrameCaps.front() : *(it + 1);
    store();
}
void OptionsMenu::toggleVsync() {
    current_.vsync = !current_.vsync;
    store();
}
void OptionsMenu::toggleInvertLook() {
    current_.invertLook = !current_.invertLook;
    store();
}
void OptionsMenu::toggleColourSafe() {
    current_.colourSafe = !current_.colourSafe;
    store();
}
void OptionsMenu::toggleCaptions() {
    current_.captions = !current_.captions;
    store();
}
void OptionsMenu::rebindKey(std::string action) {
    if (actionIndex(action) < 0) return;
    // This only marks the action as waiting; no key is read here. The mark must be written before
    // store(), whose refresh turns the row into "PRESS...". A second call replaces the action that
    // was waiting.
    storeOf(engine()).setString(options::kAwaitingKey, action);
    store();
}
void OptionsMenu::resetOptions() {
    // Fresh options have empty bindings, so the save deletes the stored key and button choices.
    // The waiting mark goes before the refresh, or its row would still read "PRESS...".
    current_ = PlayerOptions{};
    storeOf(engine()).deleteKey(options::kAwaitingKey);
    store();
}

void OptionsMenu::open() {
    object().setActive(true); // its enable step fills the widgets
}

void OptionsMenu::close() {
    // Drops a rebind still waiting, so no action stays marked once the screen is hidden. The
    // options were already saved by their handlers.
    storeOf(engine()).deleteKey(options::kAwaitingKey);
    object().setActive(false);
}

void registerOptionsMenu() {
    // Scene content refers to fields and handlers by these strings, so changing one breaks the
    // content that uses it.
    engine::registerType<OptionsMenu>("OptionsMenu")
        .field("masterSlider", &OptionsMenu::masterSlider)
        .field("musicSlider", &OptionsMenu::musicSlider)
        .field("effectsSlider", &OptionsMenu::effectsSlider)
        .field("fieldOfViewSlider", &OptionsMenu::fieldOfViewSlider)
        .field("mouseSlider", &OptionsMenu::mouseSlider)
        .field("textSizeSlider", &OptionsMenu::textSizeSlider)
        .field("fullscreenText", &OptionsMenu::fullscreenText)
        .field("windowSizeText", &OptionsMenu::windowSizeText)
        .field("frameCapText", &OptionsMenu::frameCapText)
        .field("vsyncText", &OptionsMenu::vsyncText)
        .field("invertText", &OptionsMenu::invertText)
        .field("colourText", &OptionsMenu::colourText)
        .field("captionsText", &OptionsMenu::captionsText)
        .field("keysParent", &OptionsMenu::keysParent)
        .op("setMasterVolume", &OptionsMenu::setMasterVolume)
        .op("setMusicVolume", &OptionsMenu::setMusicVolume)
        .op("setEffectsVolume", &OptionsMenu::setEffectsVolume)
        .op("setFieldOfView", &OptionsMenu::setFieldOfView)
        .op("setMouseSensitivity", &OptionsMenu::setMouseSensitivity)
        .op("setTextSize", &OptionsMenu::setTextSize)
        .op("toggleFullscreen", &OptionsMenu::toggleFullscreen)
        .op("nextWindowSize", &OptionsMenu::nextWindowSize)
        .op("nextFrameCap", &OptionsMenu::nextFrameCap)
        .op("toggleVsync", &OptionsMenu::toggleVsync)
        .op("toggleInvertLook", &OptionsMenu::toggleInvertLook)
        .op("toggleColourSafe", &OptionsMenu::toggleColourSafe)
        .op("toggleCaptions", &OptionsMenu::toggleCaptions)
        .op("rebindKey", &OptionsMenu::rebindKey)
        .op("resetOptions", &OptionsMenu::resetOptions)
        .op("open", &OptionsMenu::open)
        .op("close", &OptionsMenu::close)
        .op("refresh", &OptionsMenu::refresh);
}
