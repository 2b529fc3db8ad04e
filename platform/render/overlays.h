// What the game asks the renderer to draw over the 3D view besides the UI: health bars over the objects
// that report a health fraction, the flash-bang white-out, and the player's feedback (a marker when a
// shot hits an enemy, a red edge on the side damage came from). Header-only, so it joins every module
// that includes it; headless runs keep the values for tests and the driver.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"

namespace render {

// Implemented by a game component that wants a bar over its object; it adds itself to
// Overlays::healthBars in onEnable and removes itself in onDisable.
class HealthBarSource {
public:
    virtual ~HealthBarSource() = default;
    virtual float healthFraction() const = 0;          // 0..1; the bar's filled share
    virtual engine::Vec3 healthBarPosition() const = 0; // world point the bar is centred over
    virtual bool healthBarVisible() const { return true; }
};

class Overlays {
public:
    static Overlays& of(engine::Engine& e) { // installed on first use
        if (auto* o = e.service<Overlays>()) return *o;
        return e.setService(std::make_unique<Overlays>());
    }

    float whiteOut = 0;                              // 0..1: opacity of the full-screen white-out
    engine::Color whiteOutColor{1.0f, 1.0f, 1.0f, 1.0f}; // its colour (alpha scaled by whiteOut)
    engine::Vec2 healthBarSize{80, 10};              // screen pixels at a 1080-pixel-tall screen
    double hitMarkerAt = -1;                         // unscaled game time of the last hit on an enemy
    double damageAt = -1;                            // unscaled game time the player last took damage
    bool damageHasSource = false;                    // damageFrom holds where it came from
    engine::Vec3 damageFrom{0, 0, 0};                // world point of the attacker or the shot's origin

    // The player's recent shots, for tracers and impacts (a small ring; the oldest is overwritten).
    struct Shot {
        engine::Vec3 from{0, 0, 0}, to{0, 0, 0};
        bool hit = false; // `to` is where it struck something (else the end of its range)
        int layer = 0;    // the layer of what it struck
        double at = -1;   // game time of the shot
    };
    static constexpr int kShots = 16;
    Shot shots[kShots];
    int nextShot = 0;
    void markShot(const engine::Engine& e, engine::Vec3 from, engine::Vec3 to, bool hit, int layer) {
        shots[nextShot] = {from, to, hit, layer, e.time().time};
        nextShot = (nextShot + 1) % kShots;
    }

    void markHit(const engine::Engine& e) { hitMarkerAt = e.time().unscaledTime; }
    void markDamage(const engine::Engine& e, const engine::Vec3* from) {
        damageAt = e.time().unscaledTime;
        damageHasSource = from != nullptr;
        if (from) damageFrom = *from;
    }

    void addHealthBar(HealthBarSource* s) {
        if (std::find(bars_.begin(), bars_.end(), s) == bars_.end()) bars_.push_back(s);
    }
    void removeHealthBar(HealthBarSource* s) { bars_.erase(std::remove(bars_.begin(), bars_.end(), s), bars_.end()); }
    const std::vector<HealthBarSource*>& healthBars() const { return bars_; } // add order

private:
    std::vector<HealthBarSource*> bars_;
};

} // namespace render
