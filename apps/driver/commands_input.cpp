// The input commands, through the paths a player's fingers take: UI presses through the event system,
// raw touches through the touch list, keys through raw input, the stick through the joystick's override.
// Everything lands at the input phase of a coming frame, never in the middle of one.
#include <algorithm>

#include "apps/driver/driver_impl.h"
#include "apps/driver/have.h"
#include "apps/driver/select.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"

#if SP_HAVE_PLATFORM_UI
#include "platform/ui/event_system.h"
#include "platform/ui/text_focus.h"
#endif
#if SP_HAVE_TOUCH
#include "platform/touch/joystick.h"
#include "platform/touch/touch_input.h"
#endif
#if SP_HAVE_INPUT
#include "platform/input/raw_input.h"
#endif

namespace driver {

namespace {

using engine::SceneObject;

// Marked maybe_unused because a build with all input modules has no call to it, and noreturn
// because it ends by throwing.
[[maybe_unused]] [[noreturn]] void unavailable(const Args& a) {
    throw Fail(std::string(a.cmd()) + ": input module not available");
}

// InputPump::run handles an action once its frame is no later than the current one. A command
// handled while the count is 41 gets 42, so its action waits for the next frame even if this
// frame's input phase is still to come.
uint64_t nextFrame(const Session& s) {
    return s.engine.time().frameCount + 1;
}

#if SP_HAVE_PLATFORM_UI
// The object to press; a hidden one is still found, so the answer can say why it cannot be pressed.
SceneObject& pressTarget(Session& s, const Args& a) {
    std::string error;
    std::optional<Target> t = parseTarget(a.require("target"), error);
    if (!t) throw Fail(std::string(a.cmd()) + ": " + error);
    SceneObject* o = findOne(s.engine, *t, error);
    // The second search also accepts inactive objects and discards its own error. If it finds one,
    // blockedReason below supplies the refusal; if it finds nothing either, the error from the
    // first search is the one reported.
    if (!o && !t->inactive) {
        Target any = *t;
        any.inactive = true;
        std::string ignored;
        o = findOne(s.engine, any, ignored);
    }
    if (!o) throw Fail(std::string(a.cmd()) + ": " + error);
    if (auto why = ui::EventSystem::of(s.engine).blockedReason(*o))
        throw Fail(std::string(a.cmd()) + ": " + *why);
    return *o;
}

// The result points into p.held, so it is valid only until that vector is changed.
InputPump::Held* heldBy(InputPump& p, const SceneObject& o) {
    for (auto& h : p.held)
        if (h.target.get() == &o) return &h;
    return nullptr;
}
#endif

// Queues a press and a release one frame apart: a tap sent in frame 41 presses in 42 and lifts in
// 43. Both carry the same pointer id, which is how the release is matched to its press. Nothing is
// added to `held`, since the release is already queued.
void tap(Session& s, const Args& a, json::Value&) {
#if SP_HAVE_PLATFORM_UI
    SceneObject& o = pressTarget(s, a);
    const int pointer = s.input.freePointer();
    s.input.actions.push_back({engine::Ref<SceneObject>(&o), pointer, true, nextFrame(s)});
    s.input.actions.push_back({engine::Ref<SceneObject>(&o), pointer, false, nextFrame(s) + 1});
#else
    unavailable(a);
#endif
}

// A press is entered in `held` at once, although the event system sees it only in the next frame,
// so an "up" sent in the same frame already finds it. The release looks up the pointer id there,
// so the caller never has to handle ids.
void pointer(Session& s, const Args& a, json::Value&) {
#if SP_HAVE_PLATFORM_UI
    const bool down = a.choice("state", {"down", "up"}) == "down";
    if (down) {
        SceneObject& o = pressTarget(s, a);
        if (heldBy(s.input, o)) throw Fail("pointer: " + o.path() + " is already held down");
        const int id = s.input.freePointer();
        s.input.held.push_back({engine::Ref<SceneObject>(&o), id});
        s.input.actions.push_back({engine::Ref<SceneObject>(&o), id, true, nextFrame(s)});
        return;
    }
    std::string error;
    std::optional<Target> t = parseTarget(a.require("target"), error);
    if (!t) throw Fail("pointer: " + error);
    t->inactive = true; // releasing a button that has been hidden meanwhile is fine
    SceneObject* o = findOne(s.engine, *t, error);
    // The target is matched by object identity, so the name given for "up" may be written
    // differently from the one given for "down" as long as both find the same object.
    InputPump::Held* h = o ? heldBy(s.input, *o) : nullptr;
    if (!h) throw Fail("pointer: " + (o ? o->path() : quoted(t->asWritten)) + " is not held down by the driver");
    // Queued before the erase because h points into `held`. The queued action then keeps the id in
    // use, so freePointer does not hand it out before the release has run.
    s.input.actions.push_back({h->target, h->pointer, false, nextFrame(s)});
    s.input.held.erase(s.input.held.begin() + (h - s.input.held.data()));
#else
    unavailable(a);
#endif
}

// Reports straight to the touch list instead of using the action queue. The caller drives each
// phase itself and has to send "ended" or "canceled" to finish a finger, or use reset_input.
void touchCmd(Session& s, const Args& a, json::Value&) {
#if SP_HAVE_TOUCH
    touch::Touch t;
    t.fingerId = static_cast<int>(a.integer("finger", 0, 99));
    const std::string phase = a.choice("phase", {"began", "moved", "stationary", "ended", "canceled"});
    t.phase = phase == "began"        ? touch::Phase::Began
              : phase == "moved"      ? touch::Phase::Moved
              : phase == "stationary" ? touch::Phase::Stationary
              : phase == "ended"      ? touch::Phase::Ended
                                      : touch::Phase::Canceled;
    constexpr double kFar = 1e6; // pixels; anything beyond is a mistake, not a screen
    t.position = {static_cast<float>(a.number("x", -kFar, kFar)),
                  static_cast<float>(a.number("y", -kFar, kFar))};
    t.deltaPosition = {static_cast<float>(a.optNumber("dx", -kFar, kFar).value_or(0)),
                       static_cast<float>(a.optNumber("dy", -kFar, kFar).value_or(0))};
    // Without "dt" the touch is given the length of one host frame, and without "dx" and "dy" it
    // counts as not having moved.
    t.deltaTime = static_cast<float>(a.optNumber("dt", 0, 60).value_or(s.host.frameSeconds()));
    touch::TouchInput::of(s.engine).report(t);
#else
    unavailable(a);
#endif
}

// Offers the key to three receivers in turn: the host's own key map, then a focused text field,
// then raw input. The first two end the command if they take the key. A text field is offered
// presses only, so a release the host does not take goes to raw input.
void key(Session& s, const Args& a, json::Value&) {
#if SP_HAVE_INPUT
    const std::string name = a.string("key");
    const bool down = a.choice("state", {"down", "up"}) == "down";
    std::optional<input::Key> k = input::keyFromName(name);
    if (!k)
        throw Fail("key: unknown key \"" + name +
                   "\" (letters, digits, space, escape, return, tab, arrows, f1-f12, ...)");
    if (s.host.key(*k, down)) return;
#if SP_HAVE_PLATFORM_UI
    // Without a key map of the app's own, a focused text field still takes its edit keys.
    if (down && ui::TextFocus::of(s.engine).key(*k)) return;
#endif
    input::RawInput::of(s.engine).setKey(*k, down);
#else
    unavailable(a);
#endif
}

void typeCmd(Session& s, const Args& a, json::Value&) {
#if SP_HAVE_PLATFORM_UI
    const std::string text = a.string("text");
    if (!ui::TextFocus::of(s.engine).focused()) throw Fail("type: no text field has the keyboard focus");
    s.host.typeText(text);
#else
    unavailable(a);
#endif
}

void joystick(Session& s, const Args& a, json::Value&) {
#if SP_HAVE_TOUCH
    const auto x = static_cast<float>(a.number("x", -1, 1));
    const auto y = static_cast<float>(a.number("y", -1, 1));
    // Only stores the value; InputPump::run applies it to the joysticks in each frame. A stick at
    // 0, 0 is still held by the driver, in its centre, and only reset_input lets go of it.
    s.input.stick = engine::Vec2(x, y);
#else
    unavailable(a);
#endif
}

// Releases whatever the driver holds. Actions already queued stay in place, and the new releases
// go behind them, so a press still waiting for the next frame runs before its own release.
void resetInput(Session& s, const Args& a, json::Value&) {
#if SP_HAVE_PLATFORM_UI
    for (const auto& h : s.input.held)
        s.input.actions.push_back({h.target, h.pointer, false, nextFrame(s)});
    s.input.held.clear();
#endif
#if SP_HAVE_TOUCH
    touch::TouchInput::of(s.engine).releaseAll();
    // Cleared so that the next run does not put the override back on the joysticks released below.
    s.input.stick.reset();
    for (auto& j : s.input.sticks)
        if (touch::Joystick* stick = static_cast<touch::Joystick*>(j.get())) stick->clearOverride();
    s.input.sticks.clear();
#endif
#if SP_HAVE_INPUT
    input::RawInput::of(s.engine).releaseAll();
#endif
}

} // namespace

// Returns the lowest id from 1000 up that is neither held nor named in a queued action. With 1000
// held and a tap on 1001 still queued, the answer is 1002. Both lists are needed: a tap is only in
// the queue, and a held press is only in `held` once its action has run.
int InputPump::freePointer() const {
    constexpr int kFirst = 1000; // driver pointer ids sit above any finger's
    for (int id = kFirst;; ++id) {
        const bool used =
            std::any_of(held.begin(), held.end(), [&](const Held& h) { return h.pointer == id; }) ||
            std::any_of(actions.begin(), actions.end(), [&](const Action& a) { return a.pointer == id; });
        if (!used) return id;
    }
}

void InputPump::run(engine::Engine& e, engine::Engine::Phase) {
    const uint64_t now = e.time().frameCount;
#if SP_HAVE_PLATFORM_UI
    if (!actions.empty()) {
        auto& ui = ui::EventSystem::of(e);
        std::size_t done = 0;
        // Stops at the first action that is not due, which keeps the actions in the order they
        // were sent. With frames 42, 43, 42 queued, frame 42 runs only the first; the third waits
        // behind the second until 43.
        for (; done < actions.size() && actions[done].frame <= now; ++done) {
            Action& act = actions[done];
            SceneObject* o = act.target.get();
            if (act.down) {
                // Preset for the case where the object no longer exists, because pressObject is
                // then not called and cannot fill in a reason.
                std::string reason = "it is gone";
                if (!o || !ui.pressObject(*o, act.pointer, &reason)) {
                    e.log().error("driver: the press on " + (o ? o->path() : std::string("an object")) +
                                  " was refused: " + reason);
                    // The press never took hold, so the entry is dropped; a later "up" then
                    // answers that the object is not held. For a tap there is no entry to remove.
                    std::erase_if(held, [&](const Held& h) { return h.pointer == act.pointer; });
                }
            } else if (!o || !ui.releaseObject(*o, act.pointer)) {
                ui.pointerUp(act.pointer, engine::Vec2(0, 0)); // the object went: lift the finger anyway
            }
        }
        // Erased in one go after the loop, since `act` refers into the vector while it is being
        // worked through.
        actions.erase(actions.begin(), actions.begin() + static_cast<std::ptrdiff_t>(done));
    }
#endif
#if SP_HAVE_TOUCH
    // Only while the driver holds the stick: every live joystick, including ones that came with a
    // scene loaded since.
    if (stick) {
        std::vector<touch::Joystick*> found;
        e.findObjectsOfType(found);
        for (touch::Joystick* j : found) {
            j->setOverride(*stick);
            // Each joystick is recorded once, however many frames the stick is held, so that
            // reset_input can find it and clear its override.
            const bool known =
                std::any_of(sticks.begin(), sticks.end(), [&](const auto& r) { return r.get() == j; });
            if (!known) sticks.emplace_back(j);
        }
    }
#endif
    (void)now;
}

// Each entry gives the command's name, the arguments its handler reads, and the handler. A new
// argument has to be added both here and in the handler.
void addInputCommands(std::vector<Command>& out) {
    out.push_back({"tap", {"target"}, tap});
    out.push_back({"pointer", {"target", "state"}, pointer});
    out.push_back({"touch", {"finger", "phase", "x", "y", "dx", "dy", "dt"}, touchCmd});
    out.push_back({"key", {"key", "state"}, key});
    out.push_back({"type", {"text"}, typeCmd});
    out.push_back({"joystick", {"x", "y"}, joystick});
    out.push_back({"reset_input", {}, resetInput});
}

} // namespace driver
