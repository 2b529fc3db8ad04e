// Small effects that animate one object each and start when that object is shown: the flash-bang
// white-out, the black fade covers, the floating HUD banner, the pulsing warning, the floating score
// text and the slider's value label. They stop or hide themselves when done, so the rest of the game
// triggers them by showing their object.
#pragma once

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/ui/graphic.h"

// The white-out: full white at once, held 0.7 s, cleared in 0.5 s, then the overlay's parent is hidden.
// Showing it again during the effect restarts it.
class FlashEffectController : public engine::Component {
public:
    static constexpr float kInPerSecond = 100.0f;
    static constexpr double kHoldSeconds = 0.7;
    static constexpr float kOutPerSecond = 2.0f;

    void onEnable() override;

    engine::Routine fadeIn();
    engine::Routine fadeOut();
};

// Fade to black: from clear to opaque at 0.75 per second.
class Fade_InController : public engine::Component {
public:
    void onDisable() override { stopAllRoutines(); } // switched off: the other half of a fader takes over
    static constexpr float kPerSecond = 0.75f;
    void onEnable() override;
    engine::Routine fade();
};

// Fade from black: from opaque to clear at 0.5 per second.
class FadeOutController : public engine::Component {
public:
    void onDisable() override { stopAllRoutines(); } // switched off: the other half of a fader takes over
    static constexpr float kPerSecond = 0.5f;
    void onEnable() override;
    engine::Routine fade();
};

// Fades an image (or, without one, a text label) in from clear to its authored opacity.
class FadeInController : public engine::Component {
public:
    static constexpr float kPerSecond = 0.9f;
    engine::Ref<ui::Text> text;
    engine::Ref<ui::Image> image;
    engine::Color col{1.0f};  // the authored colour, taken when enabled
    float targetAlpha = 1.0f; // the authored opacity, taken when enabled

    void onEnable() override;
    void onDisable() override { stopAllRoutines(); }
    engine::Routine fade();

private:
    ui::Graphic* graphic() const;
    bool captured_ = false; // the authored colour is read once; a re-show fades to the same opacity
};

// A banner that pops up at y = 50 with its sound, floats up while fading and hides itself at y = 140.
class HUDTextEffectController : public engine::Component {
public:
    static constexpr float kStartY = 50.0f;
    static constexpr float kTargetY = 150.0f;
    static constexpr float kHideY = 140.0f;
    static constexpr float kFloatRate = 1.6f;   // share of the way to the target per second
    static constexpr float kFadePerSecond = 1.3f;

    engine::Ref<ui::Text> text;
    engine::Color col{1.0f};
    engine::Ref<audio::AudioSource> sound;

    void awake() override;
    void onEnable() override;
    engine::Routine floatUp();
};

// Pulses its object: every 0.8 s it shrinks to 0.6 and springs back to full size in 0.2 s.
class WarningAnimationController : public engine::Component {
public:
    static constexpr double kEverySeconds = 0.8;
    static constexpr float kSmallScale = 0.6f;
    static constexpr float kBackSeconds = 0.2f;

    void onEnable() override;
    void onDisable() override;
    void animate();
};

// A score floating up in the world, fading to nothing over fadeTime and then destroyed.
class ScoreTextScript : public engine::Component {
public:
    float fadeTime = 1.0f;
    float startTime = 0.0f;

    void awake() override;
    void update() override;
};

namespace ui {
class Slider;
}

// Shows a slider's value with two decimals on its object's text label. With `slider` set it also
// follows values set without notifying (a menu loading the stored setting), so the label never lies.
class SliderText : public engine::Component {
public:
    engine::Ref<ui::Slider> slider;

    void SetText(float value);
    void lateUpdate() override;

private:
    float shown_ = 0;
    bool hasShown_ = false;
};

namespace effects {
std::string twoDecimals(float value); // 0.5 gives "0.50"
}

void registerScreenEffects();
