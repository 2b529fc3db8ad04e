// Tweens: move (anchored, local or world position), scale and rotate one object over a duration along
// an easing curve, optionally looping (ping-pong there and back, or restarting). Advanced after
// routines in scaled time, so they freeze at time scale 0. Starting one allocates; playing does not.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/engine/math.h"
#include "platform/tween/easing.h"

namespace engine {
class Engine;
class SceneObject;
} // namespace engine

namespace tween {

enum class Loop { None, PingPong, Restart };

struct Options {
    Ease ease = Ease::Linear;
    Loop loop = Loop::None;
    int loops = 1;                    // ping-pong: trips there and back; restart: runs; 0 = forever
    float delay = 0;                  // seconds before it starts (the start value is taken then)
    bool unscaled = false;            // advance in real time (menus while paused)
    std::function<void()> onComplete; // after the last step, not when cancelled

    Options() = default;
    Options(Ease e) : ease(e) {} // NOLINT: an ease alone is the common case
    // From an ease kind content picked: PingPong there means a linear ping-pong of `count` trips.
    static Options fromKind(Ease e, int count = 100);
};

using Id = uint64_t; // 0 = none

Id moveAnchored(engine::Engine& e, engine::SceneObject& target, engine::Vec2 to, float seconds,
                Options o = {});
Id moveLocal(engine::Engine& e, engine::SceneObject& target, engine::Vec3 to, float seconds, Options o = {});
Id moveWorld(engine::Engine& e, engine::SceneObject& target, engine::Vec3 to, float seconds, Options o = {});
Id scale(engine::Engine& e, engine::SceneObject& target, engine::Vec3 to, float seconds, Options o = {});
// Turns to local Euler angles `to` (degrees), taking the short way round on each axis.
Id rotate(engine::Engine& e, engine::SceneObject& target, engine::Vec3 to, float seconds, Options o = {});
// Turns by `degrees` about the local axes from where it is now; whole turns count (-1080 spins thrice).
Id rotateBy(engine::Engine& e, engine::SceneObject& target, engine::Vec3 degrees, float seconds,
            Options o = {});

void cancel(engine::Engine& e, Id id);
int cancel(engine::Engine& e, const engine::SceneObject& target); // every tween on it; how many
bool isTweening(engine::Engine& e, const engine::SceneObject& target);
int activeCount(engine::Engine& e);

void registerTypes(); // the Ease enum for content fields

} // namespace tween
