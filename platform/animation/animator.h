// Animator component: plays a controller from content on its object. Parameters, per-layer state
// queries and play() are what game code uses; animation events call operations by name on the object's
// components. Advanced after routines with scaled time, so it freezes at time scale 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/playback.h"
#include "platform/engine/codecs.h"
#include "platform/engine/component.h"

namespace anim {

class Animator : public engine::Component, private EventSink {
public:
    engine::AssetRef controller;  // "controller:NAME"
    float speed = 1;              // playback rate of every layer (0 holds the pose)
    bool applyRootMotion = false; // the clips move the body (read by movement and the renderer)
    bool unscaledTime = false;    // advance with real time, e.g. menus shown while paused

    void awake() override;
    void prepare() override { ensure(); } // its playback built before it wakes in play
    void onEnable() override;
    void onDisable() override;

    bool setController(std::string_view name); // switch controllers at run time; false if unknown

    void setFloat(std::string_view name, float value);
    void setBool(std::string_view name, bool value);
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    float getFloat(std::string_view name) const;
    bool getBool(std::string_view name) const;
    bool hasParameter(std::string_view name) const;

    void play(std::string_view state, int layer = -1, float normalizedTime = 0); // enter a state now
    std::string_view currentStateName(int layer) const; // "" for a bad layer or no controller
    bool isInState(int layer, std::string_view state) const;
    float normalizedTime(int layer) const; // seconds in the state / its length; past 1 once the clip ran out
    int layerCount() const;
    int layerIndex(std::string_view name) const; // -1 if absent

    void advance(float dt); // one step; the animation system calls it every frame while enabled
    Playback& playback();   // for tools and tests

    // By-name forms for content, events and the driver.
    void opSetFloat(std::string name, float value) { setFloat(name, value); }
    void opSetBool(std::string name, bool value) { setBool(name, value); }
    void opSetTrigger(std::string name) { setTrigger(name); }
    void opResetTrigger(std::string name) { resetTrigger(name); }
    bool opGetBool(std::string name) { return getBool(name); }
    float opGetFloat(std::string name) { return getFloat(name); }
    void opPlay(std::string state, int layer, float normalizedTime) { play(state, layer, normalizedTime); }
    void opPlay1(std::string state) { play(state); }
    std::string opStateName(int layer) { return std::string(currentStateName(layer)); }

private:
    void animationEvent(const Event& e) override;
    bool ensure() const; // builds the playback from `controller` on first use
    void missingParameter(std::string_view name, const char* kind) const;

    mutable Playback playback_;
    mutable bool tried_ = false;
    mutable std::string triedName_;
    mutable std::vector<std::string> reported_; // parameters already reported missing
    bool listed_ = false;
};

void registerTypes(); // Animator and its by-name operations

} // namespace anim
