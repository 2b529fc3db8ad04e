/*
 * Moves each layer of a shared controller through its states by the frame time. For each layer an
 * ordinary transition may fire first; then its clock moves, events in the crossed window go to the
 * sink, and a clip end can hand leftover time to another state. Parameters are stored as floats,
 * index-matched to the controller's params, and layer states match its layers, so reset has to
 * supply a controller before the other calls have an effect. State changes go through enter, which
 * bumps the layer's epoch; comparing epochs reveals that an event callback switched states.
 */
#include "platform/animation/playback.h"

#include <algorithm>
#include <cmath>

namespace anim {

namespace {
// Floor for clip lengths, so a zero-length state divides by 0.0001 instead of by zero.
constexpr float kMinLength = 1e-4f;
}

void Playback::reset(std::shared_ptr<const Controller> controller) {
    controller_ = std::move(controller);
    values_.clear();
    layers_.clear();
    // Without a controller both lists stay empty: layerCount() is 0, setters answer false and
    // advance returns at once.
    if (!controller_) return;
    for (const auto& p : controller_->params)
        values_.push_back(p.initial);
    for (const auto& l : controller_->layers) {
        LayerState s;
        s.state = l.initial;
        layers_.push_back(s);
    }
}

bool Playback::setFloat(std::string_view name, float v) {
    const int i = controller_ ? controller_->findParam(name) : -1;
    // A missing controller and an unknown name both give -1, so one test covers them. It has to
    // come before the type test, which indexes with i.
    if (i < 0 || controller_->params[i].type != ParamType::Float) return false;
    values_[i] = v;
    return true;
}

bool Playback::setBool(std::string_view name, bool v) {
    const int i = controller_ ? controller_->findParam(name) : -1;
    if (i < 0 || controller_->params[i].type != ParamType::Bool) return false;
    values_[i] = v ? 1.0f : 0.0f;
    return true;
}

bool Playback::setTrigger(std::string_view name) {
    const int i = controller_ ? controller_->findParam(name) : -1;
    if (i < 0 || controller_->params[i].type != ParamType::Trigger) return false;
    values_[i] = 1.0f;
    return true;
}

bool Playback::resetTrigger(std::string_view name) {
    const int i = controller_ ? controller_->findParam(name) : -1;
    if (i < 0 || controller_->params[i].type != ParamType::Trigger) return false;
    values_[i] = 0.0f;
    return true;
}

float Playback::getFloat(std::string_view name) const {
    const int i = controller_ ? controller_->findParam(name) : -1;
    // The type is not tested: a bool or trigger reads as its stored 0 or 1.
    return i < 0 ? 0.0f : values_[i];
}

bool Playback::getBool(std::string_view name) const {
    const int i = controller_ ? controller_->findParam(name) : -1;
    return i >= 0 && controller_->params[i].type != ParamType::Float && values_[i] != 0.0f;
}

bool Playback::hasParam(std::string_view name) const {
    return controller_ && controller_->findParam(name) >= 0;
}

bool Playback::play(std::string_view state, int layer, float normalizedTime) {
    if (!controller_) return false;
    // A negative layer searches from 0 until some layer knows the state; a given layer is tried
    // once, because the break below ends the loop.
    for (int l = layer < 0 ? 0 : layer; l < layerCount(); ++l) {
        const int s = controller_->layers[l].findState(state);
        if (s >= 0) {
            const float len = std::max(controller_->layers[l].states[s].length, kMinLength);
            // Turns normalised time into seconds: 0.5 of a 2 s clip enters at 1 s. Negative values
            // become 0, but values above 1 are kept, so 1.5 enters at 3 s, where a non-looping
            // clip has already passed its end and advance reports none.
            enter(l, s, std::max(0.0f, normalizedTime) * len);
            return true;
        }
        if (layer >= 0) break;
    }
    return false;
}

std::string_view Playback::stateName(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return controller_->layers[layer].states[layers_[layer].state].name;
}

float Playback::normalizedTime(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0;
    const auto& s = controller_->layers[layer].states[layers_[layer].state];
    return layers_[layer].time / std::max(s.length, kMinLength);
}

bool Playback::isInState(int layer, std::string_view state) const {
    return layer >= 0 && layer < layerCount() && stateName(layer) == state;
}

float Playback::stateSeconds(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[layer].time : 0.0f;
}

// Conditions are joined by "and", and an empty list holds.
bool Playback::conditionsHold(const Transition& t) const {
    for (const auto& c : t.when) {
        const float v = values_[c.param];
        switch (c.test) {
        case Test::Trigger:
            if (v == 0.0f) return false;
            break;
        case Test::BoolIs:
            if ((v != 0.0f) != c.is) return false;
            break;
        case Test::FloatGreater:
            // The negated comparison makes a NaN value fail the condition, here and in the test
            // below.
            if (!(v > c.threshold)) return false;
            break;
        case Test::FloatLess:
            if (!(v < c.threshold)) return false;
            break;
        }
    }
    return true;
}

// Parameters are shared by the layers, so a trigger used by layer 0 already reads as unset when
// layer 1 is tried in the same advance.
void Playback::consumeTriggers(const Transition& t) {
    for (const auto& c : t.when)
        if (c.test == Test::Trigger) values_[c.param] = 0.0f;
}

void Playback::enter(int layer, int state, float time) {
    auto& ls = layers_[layer];
    ls.state = state;
    ls.time = time;
    // Re-entering the current state also sets fresh and a new epoch; comparing state indices alone
    // would miss such a restart.
    ls.fresh = true;
    ++ls.epoch;
}

bool Playback::tryTransitions(int layer, bool atEnd) {
    const Layer& l = controller_->layers[layer];
    const int current = layers_[layer].state;
    // List order is priority: the first transition that passes the tests wins. A negative from
    // matches whatever state the layer is in.
    for (const auto& t : l.transitions) {
        if (t.atEnd != atEnd) continue;
        if (t.from >= 0 && t.from != current) continue;
        if (!conditionsHold(t)) continue;
        // A bool or float condition that keeps holding must not restart the state it leads to every
        // frame; only a trigger re-enters the state it is already in.
        if (t.from < 0 && t.to == current) {
            const bool triggered = std::any_of(t.when.begin(), t.when.end(),
                                               [](const Condition& c) { return c.test == Test::Trigger; });
            if (!triggered) continue;
        }
        // Triggers are cleared after the last test has passed, so a rejected transition leaves
        // them set for a later one.
        consumeTriggers(t);
        enter(layer, t.to, 0.0f);
        return true;
    }
    return false;
}

// Counts exits that name this state; one with a negative from does not by itself make advance stop
// a looping clip at its cycle end.
bool Playback::hasAtEnd(int layer, int state) const {
    for (const auto& t : controller_->layers[layer].transitions)
        if (t.atEnd && t.from == state) return true;
    return false;
}

void Playback::fireEvents(int layer, const State& s, float from, float to, bool inclusive, EventSink* sink) {
    if (!sink || s.events.empty() || to < from) return;
    const unsigned epoch = layers_[layer].epoch;
    const float len = std::max(s.length, kMinLength);
    // The window is open at from and closed at to, so an event on the border of two steps fires in
    // the first one and not again. A state just entered has no earlier step, hence inclusive.
    auto inWindow = [&](float t) { return (t > from || (inclusive && t == from)) && t <= to; };
    if (!s.loop) {
        for (const auto& e : s.events) {
            if (!inWindow(e.time)) continue;
            sink->animationEvent(e);
            if (layers_[layer].epoch != epoch) return;
        }
        return;
    }
    const auto firstCycle = static_cast<long>(std::floor(from / len));
    const auto lastCycle = static_cast<long>(std::floor(to / len));
    // Event times are shifted by whole cycles. With a 2 s loop, a step from 1.5 to 4.5 visits
    // cycles 0 to 2, and an event at 0.5 is tested at 0.5, 2.5 and 4.5 and fires twice.
    for (long c = firstCycle; c <= lastCycle; ++c) {
        for (const auto& e : s.events) {
            if (!inWindow(static_cast<float>(c) * len + e.time)) continue;
            sink->animationEvent(e);
            if (layers_[layer].epoch != epoch) return;
        }
    }
}

void Playback::advance(float dt, float speed, EventSink* sink) {
    if (!controller_ || !(dt > 0.0f)) return;
    for (int l = 0; l < layerCount(); ++l) {
        // Tried once per layer before time moves, so a state entered here gets the whole dt.
        // States reached by a hop below wait for the next advance before their ordinary
        // transitions are tried.
        tryTransitions(l, false);
        float remaining = dt;
        // A clip ending mid-frame hands the rest of the frame to the next state; the bound keeps a chain
        // of very short clips from spinning.
        for (int hop = 0; hop < 4 && remaining > 0.0f; ++hop) {
            auto& ls = layers_[l];
            const State& s = controller_->layers[l].states[ls.state];
            const float len = std::max(s.length, kMinLength);
            const float rate = speed * s.speed;
            // A stopped layer leaves before fresh is cleared, so an event at the entry time still
            // fires once the layer moves.
            if (!(rate > 0.0f)) break;
            const float from = ls.time;
            const float to = from + remaining * rate;
            const bool inclusive = ls.fresh;
            const unsigned epoch = ls.epoch;
            // Clock and flag are written before events fire: a callback that enters a state sets
            // its own time and fresh, and writing them afterwards would overwrite those.
            ls.fresh = false;
            ls.time = to;
            remaining = 0.0f;
            // The clip's end inside this step: its length once, or the end of the current cycle of a
            // looping state that has a way out at its end.
            float end = -1.0f;
            if (!s.loop && from < len && to >= len)
                end = len;
            else if (s.loop && hasAtEnd(l, ls.state)) {
                // For a 2 s loop at 3 s this is (1 + 1) * 2 = 4, so a step to 4.5 is split at 4.
                const float cycleEnd = (std::floor(from / len) + 1.0f) * len;
                if (to >= cycleEnd) end = cycleEnd;
            }
            fireEvents(l, s, from, end >= 0 ? end : to, inclusive, sink);
            if (layers_[l].epoch != epoch || end < 0) break; // an event switched states, or the clip goes on
            // Clip seconds go back to frame seconds, since the next state may run at another
            // speed. At rate 2, 0.5 s from 1.6 reaches 2.6; with the end at 2, 0.3 s is left.
            const float overflow = (to - end) / rate;
            // Transitions at the end go before the state's own next, which looping states ignore.
            // The comma expression makes the void enter count as true.
            if (tryTransitions(l, true) || (!s.loop && s.next >= 0 && (enter(l, s.next, 0.0f), true))) {
                remaining = overflow;
            } else if (s.loop) {
                // The window starts at end without including it, because the first call already
                // fired an event lying exactly there.
                fireEvents(l, s, end, to, false, sink); // no way out held: the loop goes on
            }
        }
    }
}

} // namespace anim
