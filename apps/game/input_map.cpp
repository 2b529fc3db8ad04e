/*
 * Turns keyboard, mouse, finger and gamepad events into what the game's touch interface
 * understands: presses of named UI buttons, reported touches and joystick overrides. handle() only
 * queues; apply() does the work once per frame, first ending the last frame's taps, then sending
 * each event to its device's handler, then settling triggers, focus, joysticks and pad look.
 * press(), release() and tap() share the held, tapped and pressed-object tables, so each press is
 * matched by a release on the same object. inPlay() decides whether the mouse and the pad drive
 * the game or its menus.
 */
#include "apps/game/input_map.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/input/raw_input.h"
#include "platform/prefs/store.h"
#include "platform/render/screen.h"
#include "platform/touch/joystick.h"
#include "platform/touch/touch_input.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text_focus.h"
#include "ui/player_options.h"

namespace game {

using engine::Vec2;
using input::Key;

namespace {

// The position of a name is the value of its Action, since the code casts between the two; a new
// action has to be added at the same place in both.
constexpr std::array<std::string_view, kActionCount> kActionNames{
    "fire", "reload", "grenade", "switchWeapon", "run", "pause", "zoom", "flash", "medKit", "pickUp", "plant", "resume"};

// Depth first, hidden objects included: inPlay() has to find the fire button even while it is not
// shown.
engine::SceneObject* findAny(engine::SceneObject& o, std::string_view name) {
    if (o.name() == name) return &o;
    for (engine::SceneObject* c : o.children())
        if (engine::SceneObject* hit = findAny(*c, name)) return hit;
    return nullptr;
}

engine::SceneObject* findIn(engine::SceneObject& o, std::string_view name) {
    // An inactive object hides its whole subtree, so the search does not go below it.
    if (!o.activeInHierarchy()) return nullptr;
    if (o.name() == name) return &o;
    for (engine::SceneObject* c : o.children())
        if (engine::SceneObject* hit = findIn(*c, name)) return hit;
    return nullptr;
}

engine::SceneObject* findInScene(engine::Scene& s, std::string_view name) {
    for (engine::SceneObject* r : s.roots())
        if (engine::SceneObject* hit = findIn(*r, name)) return hit;
    return nullptr;
}

// Shortens a vector longer than 1 and leaves smaller ones alone, so a half-pushed stick stays half
// pushed.
Vec2 clampUnit(Vec2 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    return len > 1.0f ? v / len : v;
}

} // namespace

std::string_view actionName(Action a) {
    return kActionNames[static_cast<std::size_t>(a)];
}

// Starts from the default names and replaces only valid entries. A bad entry is reported in
// `problems` and skipped, so one mistake does not cost the rest of the section.
ButtonMap buttonMapFrom(const engine::json::Value* section, std::vector<std::string>& problems) {
    ButtonMap map;
    if (!section) return map;
    if (!section->isObject()) {
        problems.push_back("client.buttons: expected an object of action names to button names");
        return map;
    }
    for (const auto& [key, value] : section->members()) {
        auto it = std::find(kActionNames.begin(), kActionNames.end(), key);
        if (it == kActionNames.end()) {
            problems.push_back("client.buttons: unknown action \"" + key + "\"");
        } else if (!value.isString() || value.asString().empty()) {
            problems.push_back("client.buttons." + key + ": expected a button's object name");
        } else {
            map.names[static_cast<std::size_t>(it - kActionNames.begin())] = value.asString();
        }
    }
    return map;
}

engine::SceneObject* findActiveByName(engine::Engine& e, std::string_view name) {
    // The persistent scene comes first, so its button wins over one of the same name in a loaded
    // scene.
    if (engine::SceneObject* hit = findInScene(e.persistentScene(), name)) return hit;
    for (const auto& s : e.scenes())
        if (engine::SceneObject* hit = findInScene(*s, name)) return hit;
    return nullptr;
}

InputMapper::InputMapper(ButtonMap map) : map_(std::move(map)) {
    // None marks an action without a key, and Count an action without a pad button. Fire and Zoom
    // get neither here; the mouse and the triggers drive them directly.
    keys_.fill(Key::None);
    keys_[static_cast<std::size_t>(Action::Reload)] = Key::R;
    keys_[static_cast<std::size_t>(Action::Grenade)] = Key::G;
    keys_[static_cast<std::size_t>(Action::Flash)] = Key::V;
    keys_[static_cast<std::size_t>(Action::MedKit)] = Key::H;
    keys_[static_cast<std::size_t>(Action::SwitchWeapon)] = Key::Q;
    keys_[static_cast<std::size_t>(Action::PickUp)] = Key::E;
    keys_[static_cast<std::size_t>(Action::Plant)] = Key::B;
    keys_[static_cast<std::size_t>(Action::Pause)] = Key::Escape;
    pads_.fill(PadButton::Count);
    pads_[static_cast<std::size_t>(Action::Reload)] = PadButton::X;
    pads_[static_cast<std::size_t>(Action::Grenade)] = PadButton::B;
    pads_[static_cast<std::size_t>(Action::SwitchWeapon)] = PadButton::Y;
    pads_[static_cast<std::size_t>(Action::Pause)] = PadButton::Start;
    pads_[static_cast<std::size_t>(Action::Flash)] = PadButton::LeftShoulder;
    pads_[static_cast<std::size_t>(Action::MedKit)] = PadButton::RightShoulder;
    // Room is taken up front, so ordinary frames do not allocate while they queue events or
    // collect buttons.
    queue_.reserve(64);
    navItems_.reserve(256);
    buttons_.reserve(64);
    joysticks_.reserve(4);
    scratch_.reserve(4);
}

void InputMapper::setLayout(Layout l) {
    if (l == layout_) return;
    layout_ = l;
    // Only a flag, because letting go of buttons and touches needs the engine; apply() does that
    // before it handles the next event.
    layoutChanged_ = true;
    layoutNotice_ = true;
}

namespace {

std::optional<std::size_t> actionIndex(std::string_view action) {
    const auto it = std::find(kActionNames.begin(), kActionNames.end(), action);
    if (it == kActionNames.end()) return std::nullopt;
    return static_cast<std::size_t>(it - kActionNames.begin());
}

// One key (or pad button), one action: whatever had it before lets it go.
template <class T> void bindIn(std::array<T, kActionCount>& table, std::size_t action, T value, T none) {
    // Clearing comes before setting, so binding an action to the value it already has keeps it.
    for (T& other : table)
        if (other == value) other = none;
    table[action] = value;
}

template <class T> Action actionIn(const std::array<T, kActionCount>& table, T value, T none) {
    // Actions without a binding all hold `none`, so looking it up would wrongly return the first
    // of them.
    if (value == none) return Action::Count;
    for (std::size_t i = 0; i < kActionCount; ++i)
        if (table[i] == value) return static_cast<Action>(i);
    return Action::Count;
}

} // namespace

void InputMapper::bindKey(std::string_view action, std::string_view key) {
    const std::optional<std::size_t> i = actionIndex(action);
    const std::optional<Key> k = input::keyFromName(key);
    // An unknown action or key name changes nothing.
    if (i && k) bindIn(keys_, *i, *k, Key::None);
}

void InputMapper::bindPad(std::string_view action, std::string_view button) {
    const std::optional<std::size_t> i = actionIndex(action);
    if (!i) return;
    // An empty name unbinds the action.
    if (button.empty()) {
        pads_[*i] = PadButton::Count;
        return;
    }
    const auto name = std::find(kPadButtonNames.begin(), kPadButtonNames.end(), button);
    if (name != kPadButtonNames.end())
        bindIn(pads_, *i, static_cast<PadButton>(name - kPadButtonNames.begin()), PadButton::Count);
}

Action InputMapper::boundAction(Key k) const {
    return actionIn(keys_, k, Key::None);
}

// While the options screen waits for a key, the next key pressed goes to the waiting action. True
// means the key was used up here and must do nothing else.
bool InputMapper::takeRebind(engine::Engine& e, Key k) {
    auto* store = e.service<prefs::Store>();
    if (!store) return false;
    const std::string action = store->getString(options::kAwaitingKey);
    if (action.empty()) return false;
    // Cleared before anything else, so exactly one key is taken, even when it is refused.
    store->deleteKey(options::kAwaitingKey);
    // Esc leaves the binding as it was; F2 and F3 stay the client's own.
    if (k != Key::Escape && k != Key::F2 && k != Key::F3) {
        PlayerOptions o = PlayerOptions::load(*store);
        if (o.setKey(action, input::keyName(k))) o.save(*store);
    } else {
        PlayerOptions::load(*store).save(*store); // the screen shows the old key again
    }
    refreshOptionsScreens(e);
    return true;
}

// The pad's counterpart of takeRebind(). A button without a name in kPadButtonNames is left alone
// and the wait goes on.
bool InputMapper::takePadRebind(engine::Engine& e, PadButton b) {
    auto* store = e.service<prefs::Store>();
    if (!store || static_cast<std::size_t>(b) >= kPadButtonNames.size()) return false;
    const std::string action = store->getString(options::kAwaitingKey);
    if (action.empty()) return false;
    store->deleteKey(options::kAwaitingKey);
    PlayerOptions o = PlayerOptions::load(*store);
    // A and the left stick run; B backs out and leaves the binding as it was.
    if (b != PadButton::A && b != PadButton::LeftStick && b != PadButton::B)
        o.setPad(action, kPadButtonNames[static_cast<std::size_t>(b)]);
    // Saved for refused buttons too, with the binding unchanged, before the screens are refreshed.
    o.save(*store);
    refreshOptionsScreens(e);
    return true;
}

void InputMapper::refreshOptionsScreens(engine::Engine& e) {
    std::vector<OptionsMenu*> menus;
    e.findObjectsOfType(menus);
    for (OptionsMenu* m : menus)
        m->refresh();
}

// In play means that the fire button exists, is visible and game time runs. A pause, a dialog that
// hides the button or a menu scene all make it false.
bool InputMapper::inPlay(engine::Engine& e) {
    engine::Scene* scene = e.activeScene();
    // The first root object stands for the scene: when it differs from the remembered one, the
    // stored button is out of date.
    engine::SceneObject* mark = scene && !scene->roots().empty() ? scene->roots().front() : nullptr;
    // Looked up again only when the scene changed or the button went away, never per frame.
    // A scene still loading (staged over frames) may not hold the button yet: without it, look again
    // whenever the scene has more objects.
    const std::size_t count = scene ? scene->objectCount() : 0;
    // Three reasons to search again: another scene, a found button that has been destroyed, or no
    // button yet and a changed object count. A scene that grows from 40 to 55 objects is searched
    // once at each size, then not again while it stays at 55.
    if (mark != sceneMark_.get() || (fireFound_ && !fireObj_) || (!fireObj_ && count != searchedCount_)) {
        sceneMark_ = mark;
        searchedCount_ = count;
        fireObj_ = nullptr;
        if (scene)
            for (engine::SceneObject* r : scene->roots())
                if (engine::SceneObject* hit = findAny(*r, map_[Action::Fire])) {
                    fireObj_ = hit;
                    break;
                }
        fireFound_ = static_cast<bool>(fireObj_);
    }
    return fireObj_ && fireObj_->activeInHierarchy() && e.time().timeScale > 0;
}

// Picks out the on-screen controls that the desktop layout has no use for; in the touch layout the
// answer is false for every object.
bool InputMapper::touchOnly(const engine::SceneObject& o) const {
    if (layout_ != Layout::Desktop) return false;
    if (o.getComponent<touch::Joystick>()) return true;
    // Keys and the mouse do what these do, and in play a click never reaches them anyway; the counters
    // at the top keep the throwables' stock in view.
    for (Action a : {Action::Fire, Action::Reload, Action::Run, Action::Zoom, Action::SwitchWeapon, Action::Grenade,
                     Action::Flash, Action::Pause})
        if (o.name() == map_[a]) return true;
    return o.name() == "AutoAimBtn";
}

// Events wait here until apply(), so their effects all happen at one point of the frame.
void InputMapper::handle(const Event& e) {
    queue_.push_back(e);
}

Vec2 InputMapper::moveAxes() const {
    Vec2 keys{0, 0};
    if (layout_ == Layout::Desktop) {
        keys.y += moveKeys_[0] ? 1.0f : 0.0f;
        keys.x -= moveKeys_[1] ? 1.0f : 0.0f;
        keys.y -= moveKeys_[2] ? 1.0f : 0.0f;
        keys.x += moveKeys_[3] ? 1.0f : 0.0f;
        // Keys walk; Shift gives the full stick, past the game's run threshold.
        const float len = std::sqrt(keys.x * keys.x + keys.y * keys.y);
        // Dividing by the length keeps diagonals from being faster: W and D together give (0.71,
        // 0.71) times the share, not (1, 1).
        if (len > 0) keys *= (shift_ ? 1.0f : walkShare) / len;
    }
    Vec2 stick = leftStick_;
    // The stick counts as soon as one axis leaves the dead zone, and then both axes are used as
    // they are.
    if (std::abs(stick.x) < padDeadZone && std::abs(stick.y) < padDeadZone) stick = {0, 0};
    // Keys and stick add up, but together never exceed a full push.
    return clampUnit(keys + stick);
}

void InputMapper::apply(engine::Engine& e, float dt) {
    clock_ += dt;
    // Taps from the last frame come up now, so a button sees one whole frame pressed.
    for (std::size_t i = 0; i < kActionCount; ++i)
        if (tapped_[i]) {
            // R pressed in one frame is pressed on its button in that frame and let go here in the
            // next.
            tapped_[i] = false;
            release(e, static_cast<Action>(i));
        }
    // A layout change made between frames is settled before the queue, so no old touch or held
    // button meets the new layout's events.
    if (layoutChanged_) {
        layoutChanged_ = false;
        releaseLayout(e);
    }
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        const Event ev = queue_[i]; // handlers may switch layouts; the queue itself is not touched
        switch (ev.type) {
        case EventType::KeyDown:
        case EventType::KeyUp: keyEvent(e, ev); break;
        case EventType::MouseDown:
        case EventType::MouseUp:
        case EventType::MouseMove: mouseEvent(e, ev); break;
        case EventType::FingerDown:
        case EventType::FingerMove:
        case EventType::FingerUp: fingerEvent(e, ev); break;
        case EventType::PadAxis:
        case EventType::PadButtonDown:
        case EventType::PadButtonUp: padEvent(e, ev); break;
        case EventType::TextInput: ui::TextFocus::of(e).type(ev.text); break;
        default: break;
        }
        // The same again after each event: if F2 is followed by a click in one frame, the click
        // already finds the old layout released.
        if (layoutChanged_) {
            layoutChanged_ = false;
            releaseLayout(e);
        }
    }
    queue_.clear();
    // The pointer is also given up when the layout changed. Ending the look and the fire here
    // matters because the mouse-up may arrive only after play has stopped.
    if (captured_ && (layout_ != Layout::Desktop || !inPlay(e))) {
        // Off play the pointer is free again (pause, outcome, dialogs); a click in play takes it back.
        captured_ = false;
        endLook(e);
        if (mouseFiring_) release(e, Action::Fire);
        mouseFiring_ = false;
        // A tapped zoom is left to the tap release at the start of the next apply().
        if (held_[static_cast<std::size_t>(Action::Zoom)] && !tapped_[static_cast<std::size_t>(Action::Zoom)])
            release(e, Action::Zoom);
    }
    // Triggers hold fire and zoom past half travel.
    const bool fire = rightTrigger_ > 0.5f, zoom = leftTrigger_ > 0.5f;
    // Acts only when the trigger and the held state differ. Without the mouseFiring_ check, an
    // untouched trigger would let go of the fire button held by the mouse.
    if (fire != held_[static_cast<std::size_t>(Action::Fire)] && !mouseFiring_)
        fire ? press(e, Action::Fire) : release(e, Action::Fire);
    if (zoom != held_[static_cast<std::size_t>(Action::Zoom)]) zoom ? press(e, Action::Zoom) : release(e, Action::Zoom);
    if (!inPlay(e)) {
        // The left stick moves the focus one button per push off play.
        const float m = std::max(std::abs(leftStick_.x), std::abs(leftStick_.y));
        // Two thresholds make one push one step: the stick moves the focus past 0.6 and has to
        // come back under 0.3 before it can again. Resting near one limit does not make the focus
        // run.
        if (m < 0.3f) {
            stickArmed_ = true;
        } else if (m > 0.6f && stickArmed_) {
            stickArmed_ = false;
            moveFocus(e, std::abs(leftStick_.x) > std::abs(leftStick_.y) ? Vec2{leftStick_.x > 0 ? 1.0f : -1.0f, 0}
                                                                        : Vec2{0, leftStick_.y > 0 ? 1.0f : -1.0f});
        }
    } else if (focus_) {
        // Play has no menu focus, so the next screen starts afresh with its middle button.
        focus_ = nullptr;
    }
    // These two run last, on the stick and key states that this frame's events have left.
    updateJoysticks(e);
    updatePadLook(e, dt);
}

void InputMapper::keyEvent(engine::Engine& e, const Event& ev) {
    const bool down = ev.type == EventType::KeyDown;
    // A focused text field takes Backspace, Enter and Escape, and the keys that make characters (they
    // come again as text); the function keys still work. Releases pass, so nothing stays held.
    if (down && ui::TextFocus::of(e).focused()) {
        // The field sees the key first; what it does not take is still swallowed below, unless it
        // is a function key.
        if (ui::TextFocus::of(e).key(ev.key)) return;
        // The comparison relies on F1 to F12 standing in a row in Key.
        if (ev.key < Key::F1 || ev.key > Key::F12) return;
    }
    // Ahead of the F2 and F3 shortcuts, so that while a binding is awaited these keys end the wait
    // instead of switching the layout or the overlay.
    if (down && !ev.repeat && takeRebind(e, ev.key)) return;
    if (down && !ev.repeat) {
        if (ev.key == Key::F2) {
            setLayout(layout_ == Layout::Desktop ? Layout::Touch : Layout::Desktop);
            return;
        }
        if (ev.key == Key::F3) {
            overlayToggled_ = true;
            return;
        }
    }
    // 0 to 3 mean up, left, down and right, the order in which moveAxes() reads moveKeys_.
    int move = -1;
    switch (ev.key) {
    case Key::W:
    case Key::Up: move = 0; break;
    case Key::A:
    case Key::Left: move = 1; break;
    case Key::S:
    case Key::Down: move = 2; break;
    case Key::D:
    case Key::Right: move = 3; break;
    default: break;
    }
    const bool shift = ev.key == Key::LeftShift || ev.key == Key::RightShift;
    const Action action = boundAction(ev.key);
    // The game's own development keys (A alerts every terrorist, F fires) must not see the keys the
    // desktop layout plays with.
    if (layout_ != Layout::Desktop || (move < 0 && !shift && action == Action::Count))
        input::RawInput::of(e).setKey(ev.key, down);
    // In the touch layout keys reach the game only as raw input; bindings and movement belong to
    // the desktop layout.
    if (layout_ != Layout::Desktop) return;
    // Movement is decided before the bindings, so an action bound to W or an arrow key would not
    // fire from it.
    if (move >= 0) {
        moveKeys_[static_cast<std::size_t>(move)] = down;
        return;
    }
    if (shift) {
        shift_ = down;
        return;
    }
    // Key repeat is ignored, so a key held down taps its action once.
    if (action == Action::Count || ev.repeat) return;
    if (action == Action::PickUp || action == Action::Plant) { // held as long as the key
        down ? press(e, action) : release(e, action);
        return;
    }
    if (!down) return;
    if (action != Action::Pause) {
        tap(e, action);
    } else if (inPlay(e)) {
        // The pointer and the look finger are let go before the pause button is tapped, so no look
        // touch stays down behind the pause screen.
        captured_ = false;
        endLook(e);
        tap(e, Action::Pause);
    } else if (e.time().timeScale == 0) {
        tap(e, Action::Resume); // only where a resume button is shown: the pause screen
    }
}

void InputMapper::mouseEvent(engine::Engine& e, const Event& ev) {
    input::RawInput& raw = input::RawInput::of(e);
    // Raw input follows the mouse in both layouts, whatever the click is used for below.
    raw.setMousePosition(ev.position);
    if (ev.type != EventType::MouseMove) raw.setMouseButton(ev.button, ev.type == EventType::MouseDown);

    if (layout_ == Layout::Touch) {
        // Only the left button acts as a finger; the others do nothing in the touch layout.
        if (ev.button != 0 && ev.type != EventType::MouseMove) return;
        if (ev.type == EventType::MouseDown) touchBegin(e, kMouseFinger, ev.position);
        else if (ev.type == EventType::MouseUp) touchEnd(e, kMouseFinger, ev.position);
        else if (fingers_[0].down) touchMove(e, kMouseFinger, ev.position);
        return;
    }
    // Desktop in play: the view and the gun. The first click only takes the pointer.
    if (inPlay(e)) {
        // The release goes to the screen where the press began, though play has started since;
        // otherwise that touch would stay down.
        if (mouseOnUI_ && ev.type == EventType::MouseUp && ev.button == 0) {
            touchEnd(e, kMouseFinger, ev.position); // a press that began on a screen before play
            mouseOnUI_ = false;
            return;
        }
        if (ev.type == EventType::MouseDown && ev.button == 0) {
            // Until the pointer is taken, clicks do not fire and motion does not turn the view.
            if (!captured_) {
                captured_ = true;
                beginLook(e); // so the first motion already turns the view
                return;
            }
            // Remembers that the mouse holds the fire button, so that apply() does not let the
            // idle trigger release it.
            mouseFiring_ = true;
            press(e, Action::Fire);
        } else if (ev.type == EventType::MouseUp && ev.button == 0) {
            if (mouseFiring_) release(e, Action::Fire);
            mouseFiring_ = false;
        } else if (ev.button == 1 && ev.type != EventType::MouseMove && captured_) {
            // The game's zoom button toggles: pressed on the way down and again on the way up.
            tap(e, Action::Zoom);
        } else if (ev.type == EventType::MouseMove && captured_) {
            lookBy(e, Vec2(ev.delta.x, invertLook ? -ev.delta.y : ev.delta.y) * mouseSensitivity);
        }
        return;
    }
    // Any other screen: the left button presses the UI under it.
    if (ev.type == EventType::MouseDown && ev.button == 0) {
        // Motion and release reach the UI only after a press that began there.
        mouseOnUI_ = true;
        touchBegin(e, kMouseFinger, ev.position);
    } else if (ev.type == EventType::MouseUp && ev.button == 0) {
        // Both kinds of press are closed here, because a shot begun in play can end on a screen
        // that opened meanwhile.
        if (mouseOnUI_) touchEnd(e, kMouseFinger, ev.position);
        if (mouseFiring_) release(e, Action::Fire);
        mouseOnUI_ = mouseFiring_ = false;
    } else if (ev.type == EventType::MouseMove && mouseOnUI_) {
        touchMove(e, kMouseFinger, ev.position);
    }
}

void InputMapper::beginLook(engine::Engine& e) {
    // Harmless to call again while the look is running, so lookBy() can call it every time.
    if (look_.down) return;
    look_.down = true;
    look_.position = viewPoint(e);
    look_.lastReport = clock_;
    touch::TouchInput::of(e).report({kLookFinger, touch::Phase::Began, look_.position, {0, 0}, 0});
}

void InputMapper::lookBy(engine::Engine& e, Vec2 delta) {
    // The look finger stays on the crosshair, where no button is, and reports the mouse's motion.
    const Vec2 at = viewPoint(e);
    // A Moved must never come without a Began before it; this covers motion that arrives after the
    // look was ended.
    beginLook(e);
    touch::TouchInput::of(e).report(
        {kLookFinger, touch::Phase::Moved, at, delta, static_cast<float>(clock_ - look_.lastReport)});
    look_.lastReport = clock_;
}

void InputMapper::endLook(engine::Engine& e) {
    if (!look_.down) return;
    look_.down = false;
    touch::TouchInput::of(e).report(
        {kLookFinger, touch::Phase::Ended, look_.position, {0, 0}, static_cast<float>(clock_ - look_.lastReport)});
}

void InputMapper::fingerEvent(engine::Engine& e, const Event& ev) {
    // Real touches work in either layout; each backend finger takes a small id for as long as it is down.
    int id = -1;
    // Ids 1 to kMaxFingers are real fingers, and slot 0 is the mouse. The backend's own id is only
    // compared while the slot is down, so it may be reused later.
    for (int i = 1; i <= kMaxFingers; ++i)
        if (fingers_[static_cast<std::size_t>(i)].down && fingers_[static_cast<std::size_t>(i)].backendId == ev.finger) id = i;
    if (ev.type == EventType::FingerDown) {
        if (id >= 0) touchEnd(e, id, ev.position); // a lost up: close the old touch first
        id = -1;
        for (int i = 1; i <= kMaxFingers && id < 0; ++i)
            if (!fingers_[static_cast<std::size_t>(i)].down) id = i;
        // A finger without a free slot is dropped; its moves and its release then match no slot
        // and are ignored as well.
        if (id < 0) return; // more fingers than a phone tracks
        fingers_[static_cast<std::size_t>(id)].backendId = ev.finger;
        touchBegin(e, id, ev.position);
    } else if (id >= 0) {
        ev.type == EventType::FingerUp ? touchEnd(e, id, ev.position) : touchMove(e, id, ev.position);
    }
}

void InputMapper::padEvent(engine::Engine& e, const Event& ev) {
    // Axis events only store the newest value. apply() reads it once after the queue, so several
    // motions in one frame count as the last one.
    if (ev.type == EventType::PadAxis) {
        switch (ev.axis) {
        case PadAxis::LeftX: leftStick_.x = ev.value; break;
        case PadAxis::LeftY: leftStick_.y = ev.value; break;
        case PadAxis::RightX: rightStick_.x = ev.value; break;
        case PadAxis::RightY: rightStick_.y = ev.value; break;
        case PadAxis::TriggerLeft: leftTrigger_ = ev.value; break;
        case PadAxis::TriggerRight: rightTrigger_ = ev.value; break;
        default: break;
        }
        return;
    }
    const bool down = ev.type == EventType::PadButtonDown;
    if (down && takePadRebind(e, ev.padButton)) return;
    // Off play the pad uses fixed buttons, so the player's bindings cannot make a menu
    // unreachable.
    if (!inPlay(e)) {
        // Menus, briefing, pause, outcomes, dialogs: a focus the D-pad moves, A presses, B backs.
        switch (ev.padButton) {
        case PadButton::DPadUp: if (down) moveFocus(e, {0, 1}); break;
        case PadButton::DPadDown: if (down) moveFocus(e, {0, -1}); break;
        case PadButton::DPadLeft: if (down) moveFocus(e, {-1, 0}); break;
        case PadButton::DPadRight: if (down) moveFocus(e, {1, 0}); break;
        case PadButton::A:
            // Without a focus, A first picks the button nearest the middle and then presses it
            // with the same push.
            if (down && !focus_) moveFocus(e, {0, 0});
            if (down && focus_ && !padPressed_) {
                // The pressed object is remembered apart from the focus, so the release reaches it
                // even when the focus has moved on.
                padPressed_ = focus_.get();
                ui::EventSystem::of(e).pressObject(*focus_, kPadPointer);
            } else if (!down && padPressed_) {
                ui::EventSystem::of(e).releaseObject(*padPressed_, kPadPointer);
                padPressed_ = nullptr;
            }
            break;
        case PadButton::B: if (down) padBack(e); break;
        case PadButton::Start: if (down && e.time().timeScale == 0) tap(e, Action::Resume); break;
        default: break;
        }
        return;
    }
    // Run is held for as long as the button, and it is checked before the bindings, so these two
    // buttons cannot serve another action.
    if (ev.padButton == PadButton::A || ev.padButton == PadButton::LeftStick) {
        down ? press(e, Action::Run) : release(e, Action::Run);
        return;
    }
    const Action action = actionIn(pads_, ev.padButton, PadButton::Count);
    if (action == Action::Count) return;
    // These two last as long as the button is down; every other bound action is a tap, which ends
    // by itself.
    if (action == Action::PickUp || action == Action::Plant) {
        down ? press(e, action) : release(e, action);
    } else if (down) {
        tap(e, action);
    }
}

// Rebuilds the list of buttons that can take the focus from what the UI is about to draw. Nearly
// transparent, disabled and empty ones are left out, so the focus does not land on something the
// player cannot see or use.
void InputMapper::collectButtons(engine::Engine& e) {
    navItems_.clear();
    buttons_.clear();
    ui::EventSystem::of(e).collectDrawList(navItems_);
    for (const ui::DrawItem& item : navItems_) {
        if (!item.object || !item.graphic || item.alpha <= 0.01f) continue;
        const auto* b = item.object->getComponent<ui::Button>();
        if (!b || !b->isInteractable()) continue;
        const ui::Box box = item.placement.box();
        if (box.max.x <= box.min.x || box.max.y <= box.min.y) continue;
        buttons_.push_back({item.object, box});
    }
}

// Collects the buttons anew on each call, since the screen may have changed since the last push. A
// stored focus that is no longer among them counts as none.
void InputMapper::moveFocus(engine::Engine& e, Vec2 dir) {
    collectButtons(e);
    if (buttons_.empty()) {
        focus_ = nullptr;
        return;
    }
    const NavButton* current = nullptr;
    for (const NavButton& b : buttons_)
        if (b.object == focus_.get()) current = &b;
    if (!current || (dir.x == 0 && dir.y == 0)) {
        // Nothing focused yet: the button nearest the middle of the screen (a screen's main action).
        const Vec2 mid = viewPoint(e);
        const NavButton* best = &buttons_.front();
        for (const NavButton& b : buttons_)
            if (glm::length(b.box.center() - mid) < glm::length(best->box.center() - mid)) best = &b;
        focus_ = best->object;
        return;
    }
    const Vec2 from = current->box.center();
    const NavButton* best = nullptr;
    float bestScore = 0;
    for (const NavButton& b : buttons_) {
        if (&b == current) continue;
        const Vec2 d = b.box.center() - from;
        const float len = glm::length(d);
        // A button at the same place has no direction, and skipping it also avoids dividing by
        // almost zero.
        if (len < 1) continue;
        const float along = glm::dot(d, dir) / len; // cosine to the asked direction
        // A cosine of 0.3 lets in buttons up to about 72 degrees off the asked direction.
        if (along < 0.3f) continue;
        // For example, a button 100 away straight ahead scores 100, while one 60 away at a cosine
        // of 0.5 scores 60 * 2 = 120 and loses.
        const float score = len * (1 + 2 * (1 - along)); // near and straight ahead wins
        if (!best || score < bestScore) {
            best = &b;
            bestScore = score;
        }
    }
    // With nothing in that direction the focus stays where it is; it does not wrap around.
    if (best) focus_ = best->object;
}

// The words are tried in order over all buttons, so a "Back" anywhere wins over a "Close". Part of
// a name is enough, with upper and lower case kept apart. Press and release follow at once, making
// a complete click.
void InputMapper::padBack(engine::Engine& e) {
    collectButtons(e);
    // The way back out of a screen has one of these names in every scene of the game.
    for (std::string_view word : {"Back", "Close", "No", "Resume", "Home", "Ok"})
        for (const NavButton& b : buttons_)
            if (b.object->name().find(word) != std::string::npos) {
                ui::EventSystem::of(e).pressObject(*b.object, kPadPointer);
                ui::EventSystem::of(e).releaseObject(*b.object, kPadPointer);
                return;
            }
}

// Closes whatever the old layout left open: touches, the look, held actions and movement keys.
// Without it, a button whose release goes to the new layout would stay pressed.
void InputMapper::releaseLayout(engine::Engine& e) {
    // Ended at its last known position, so the closing report carries no motion.
    for (int i = 0; i <= kMaxFingers; ++i)
        if (fingers_[static_cast<std::size_t>(i)].down) touchEnd(e, i, fingers_[static_cast<std::size_t>(i)].position);
    endLook(e);
    for (std::size_t i = 0; i < kActionCount; ++i)
        if (held_[i]) release(e, static_cast<Action>(i));
    moveKeys_ = {};
    shift_ = false;
    mouseOnUI_ = mouseFiring_ = false;
    captured_ = false;
}

void InputMapper::updateJoysticks(engine::Engine& e) {
    const Vec2 axes = moveAxes();
    const bool want = axes.x != 0 || axes.y != 0;
    // With no input and no override to undo, nothing has to be done. The frame after the stick
    // comes to rest still gets past this line and clears the override.
    if (!want && !overriding_) return;
    // The joystick list is taken again only when the stick moves or the scene changed, never per frame.
    const bool stale = joystickScene_ != e.activeScene() ||
                       std::any_of(joysticks_.begin(), joysticks_.end(), [](const auto& j) { return !j; });
    // A joystick that was destroyed also makes the list stale. An empty list is tried again only
    // when the axes change, not in each frame that a key is held.
    if (stale || (axes != lastAxes_ && joysticks_.empty())) {
        joystickScene_ = e.activeScene();
        scratch_.clear();
        e.findObjectsOfType<touch::Joystick>(scratch_);
        joysticks_.clear();
        for (touch::Joystick* j : scratch_)
            joysticks_.emplace_back(j);
    }
    for (auto& j : joysticks_) {
        if (!j) continue;
        if (want) j->setOverride(axes);
        else j->clearOverride();
    }
    // Remembers that an override is set, so that the next call knows it has one to clear.
    overriding_ = want;
    lastAxes_ = axes;
}

void InputMapper::updatePadLook(engine::Engine& e, float dt) {
    // One axis past the dead zone is enough, as in moveAxes().
    const bool active = std::abs(rightStick_.x) >= padDeadZone || std::abs(rightStick_.y) >= padDeadZone;
    const engine::Vec2 centre{0, 0};
    // The first frame only puts the finger down; turning starts in the next one, as with a real
    // touch.
    if (active && !padLook_.down) {
        padLook_.down = true;
        padLook_.position = viewPoint(e);
        touch::TouchInput::of(e).report({kPadLookFinger, touch::Phase::Began, padLook_.position, centre, 0});
        padLook_.lastReport = clock_;
    } else if (active) {
        // The stick gives a speed, so it is multiplied by the frame's time to turn equally fast at
        // any frame rate.
        const Vec2 d = Vec2(rightStick_.x, invertLook ? -rightStick_.y : rightStick_.y) * padLookSpeed * dt;
        padLook_.position += d;
        touch::TouchInput::of(e).report(
            {kPadLookFinger, touch::Phase::Moved, padLook_.position, d, static_cast<float>(clock_ - padLook_.lastReport)});
        padLook_.lastReport = clock_;
    } else if (padLook_.down) {
        padLook_.down = false;
        touch::TouchInput::of(e).report({kPadLookFinger, touch::Phase::Ended, padLook_.position, centre,
                                         static_cast<float>(clock_ - padLook_.lastReport)});
    }
}

Vec2 InputMapper::viewPoint(engine::Engine& e) {
    // The screen's centre: where the crosshair is, never a button.
    return render::screen(e).size() * 0.5f;
}

InputMapper::Finger& InputMapper::finger(int id) {
    if (id == kLookFinger) return look_;
    // Clamped, so an id out of range lands on an end slot and not outside the array.
    return fingers_[static_cast<std::size_t>(std::clamp(id, 0, kMaxFingers))];
}

void InputMapper::touchBegin(engine::Engine& e, int id, Vec2 p) {
    Finger& f = finger(id);
    // A touch still open on this id is ended first, so every Began has its Ended.
    if (f.down) touchEnd(e, id, f.position);
    f.down = true;
    f.position = p;
    f.lastReport = clock_;
    touch::TouchInput::of(e).report({id, touch::Phase::Began, p, {0, 0}, 0});
}

void InputMapper::touchMove(engine::Engine& e, int id, Vec2 p) {
    Finger& f = finger(id);
    if (!f.down) return;
    // The motion is taken from the last reported position, so the deltas of a touch add up to its
    // whole path.
    const Vec2 d = p - f.position;
    f.position = p;
    touch::TouchInput::of(e).report({id, touch::Phase::Moved, p, d, static_cast<float>(clock_ - f.lastReport)});
    f.lastReport = clock_;
}

void InputMapper::touchEnd(engine::Engine& e, int id, Vec2 p) {
    Finger& f = finger(id);
    // Ending a touch twice reports it once.
    if (!f.down) return;
    const Vec2 d = p - f.position;
    f.down = false;
    f.position = p;
    touch::TouchInput::of(e).report({id, touch::Phase::Ended, p, d, static_cast<float>(clock_ - f.lastReport)});
}

void InputMapper::press(engine::Engine& e, Action a) {
    const std::size_t i = static_cast<std::size_t>(a);
    if (held_[i]) return;
    // Marked as held even when no button of that name is active. That way a trigger held down does
    // not search for it again each frame, and a button that appears later is not pressed by an old
    // pull.
    held_[i] = true;
    engine::SceneObject* target = findActiveByName(e, map_[a]);
    // The object itself is kept, so release() finds the same button after it was renamed or
    // hidden, or after another took its name.
    pressed_[i] = target;
    // Each action has its own pointer number, so several buttons can be held at once, such as run
    // and fire.
    if (target) ui::EventSystem::of(e).pressObject(*target, kActionPointer + static_cast<int>(i));
}

void InputMapper::release(engine::Engine& e, Action a) {
    const std::size_t i = static_cast<std::size_t>(a);
    if (!held_[i]) return;
    held_[i] = false;
    tapped_[i] = false;
    // The object may have been destroyed since the press; then only the tables are cleared.
    if (engine::SceneObject* target = pressed_[i].get())
        ui::EventSystem::of(e).releaseObject(*target, kActionPointer + static_cast<int>(i));
    pressed_[i] = nullptr;
}

void InputMapper::tap(engine::Engine& e, Action a) {
    const std::size_t i = static_cast<std::size_t>(a);
    // An action that is already held is left alone, since marking it as tapped would end the hold
    // in the next frame.
    if (held_[i]) return;
    press(e, a);
    // The release follows at the start of the next apply(), which gives the button a full frame
    // pressed.
    tapped_[i] = true;
}

} // namespace game
