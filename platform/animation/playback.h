// One animator's running state over a shared controller: parameter values and, per layer, the current
// state and the seconds spent in it. Advanced by the animator with scaled frame time; allocation-free.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/animation/controller.h"

namespace anim {

// Receives the events whose time a layer's clip passes.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void animationEvent(const Event& e) = 0;
};

class Playback {
public:
    void
    reset(std::shared_ptr<const Controller> controller); // parameters to defaults, layers to their defaults
    const Controller* controller() const { return controller_.get(); }

    bool setFloat(std::string_view name, float v); // false when there is no such float
    bool setBool(std::string_view name, bool v);   // false when there is no such bool
    bool setTrigger(std::string_view name);        // stays set until a transition uses it or it is reset
    bool resetTrigger(std::string_view name);
    float getFloat(std::string_view name) const; // 0 when absent
    bool getBool(std::string_view name) const;   // false when absent (a set trigger reads true)
    bool hasParam(std::string_view name) const;

    // Enters `state` on `layer` (-1: the first layer that has it) at the given normalised time.
    bool play(std::string_view state, int layer = -1, float normalizedTime = 0);

    int layerCount() const { return static_cast<int>(layers_.size()); }
    std::string_view stateName(int layer) const; // "" for a bad layer
    float normalizedTime(int layer) const;       // seconds in state / length; keeps growing past 1
    bool isInState(int layer, std::string_view state) const;
    float stateSeconds(int layer) const;

    // Runs transitions and moves every layer on by dt × speed; events go to sink. Nothing at dt <= 0.
    void advance(float dt, float speed, EventSink* sink);

private:
    struct LayerState {
        int state = 0;
        float time = 0;     // seconds into the current state
        bool fresh = true;  // entered and not advanced yet: an event at the entry time still fires
        unsigned epoch = 0; // bumped on every entry, so event callbacks that switch states stop the walk
    };

    bool conditionsHold(const Transition& t) const;
    void consumeTriggers(const Transition& t);
    void enter(int layer, int state, float time);
    bool tryTransitions(int layer, bool atEnd);
    bool hasAtEnd(int layer, int state) const;
    void fireEvents(int layer, const State& s, float from, float to, bool inclusive, EventSink* sink);

    std::shared_ptr<const Controller> controller_;
    std::vector<float> values_; // per parameter; bools and triggers as 0 / 1
    std::vector<LayerState> layers_;
};

} // namespace anim
