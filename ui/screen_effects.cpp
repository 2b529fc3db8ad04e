/*
 * Animates one object's opacity, position or scale over successive frames. Most effects are
 * routines started in onEnable, which first stops whatever an earlier showing left running, so
 * each restart begins from a known state; fadeAlpha does the stepping for the flash, the covers
 * and the authored-opacity fade. The pulse combines a repeating schedule with a tween, while the
 * score text and the slider label work from per-frame callbacks. The effects share no state with
 * each other.
 */
#include "ui/screen_effects.h"

#include <cmath>
#include <cstdio>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/render/mesh_renderer.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"

namespace {

float frameTime(engine::Component& c) {
    return c.engine().time().dt();
}

// Moves g's opacity to target at perSecond, one step a frame, landing exactly on it.
engine::Routine fadeAlpha(engine::Ref<ui::Graphic> g, float target, float perSecond) {
    // The reference is tested again after each wait, so the routine ends quietly if the graphic
    // has gone meanwhile, and a null one ends it at once. The exact float comparison relies on
    // moveTowards stopping at the target instead of stepping past it.
    while (g && g->color.a != target) {
        // At 0.75 per second and a frame of 0.02 s each step is 0.015, so going from 0 to 1 takes
        // 67 frames, about 1.3 s.
        g->color.a = engine::moveTowards(g->color.a, target, perSecond * g->engine().time().dt());
        co_await engine::nextFrame();
    }
}

} // namespace

// ---- Flash-bang white-out ----

void FlashEffectController::onEnable() {
    // An earlier fadeOut that is still waiting would otherwise hide the parent in the middle of
    // the new flash. Both routines then start together, with fadeOut sleeping through the hold
    // while fadeIn works.
    stopAllRoutines();
    startRoutine(fadeIn(), "fadeIn");
    startRoutine(fadeOut(), "fadeOut");
}

engine::Routine FlashEffectController::fadeIn() {
    auto* image = object().getComponent<ui::Image>();
    if (!image) co_return;
    // At 100 per second a frame of 0.01 s or longer goes from clear to white in one step.
    co_await fadeAlpha(image, 1.0f, kInPerSecond);
}

engine::Routine FlashEffectController::fadeOut() {
    // The hold counts from the moment of enabling, not from the end of the fade-in, so the whole
    // effect lasts about 0.7 + 1 / 2 = 1.2 s.
    co_await engine::waitForSeconds(kHoldSeconds);
    // The fade-in may still be landing on 1 at very low frame rates; it ends before this one takes over.
    stopRoutine("fadeIn");
    if (auto* image = object().getComponent<ui::Image>()) co_await fadeAlpha(image, 0.0f, kOutPerSecond);
    // Runs even without an image, so the overlay is taken away in that case too.
    if (engine::SceneObject* p = object().parent()) p->setActive(false);
}

// ---- Fade covers ----

void Fade_InController::onEnable() {
    engine().log().info("Fading in");
    // Set before the routine starts, so the cover never shows the opacity a previous run ended on.
    if (auto* image = object().getComponent<ui::Image>()) image->color = {0.0f, 0.0f, 0.0f, 0.0f};
    stopAllRoutines();
    startRoutine(fade(), "fade");
}

engine::Routine Fade_InController::fade() {
    // A missing image arrives as a null reference, which fadeAlpha answers by ending at once. From
    // clear to opaque takes 1 / 0.75, about 1.33 s.
    co_await fadeAlpha(object().getComponent<ui::Image>(), 1.0f, kPerSecond);
}

void FadeOutController::onEnable() {
    if (auto* image = object().getComponent<ui::Image>()) image->color = {0.0f, 0.0f, 0.0f, 1.0f};
    stopAllRoutines();
    startRoutine(fade(), "fade");
}

engine::Routine FadeOutController::fade() {
    // From opaque to clear takes 1 / 0.5 = 2 s.
    co_await fadeAlpha(object().getComponent<ui::Image>(), 0.0f, kPerSecond);
}

// The image wins when both references are set, so a text label is faded only without one.
ui::Graphic* FadeInController::graphic() const {
    if (image) return image.get();
    return text.get();
}

void FadeInController::onEnable() {
    // References that were assigned beforehand are kept; the object's own components are searched
    // only when both are empty, the image first.
    if (!image && !text) {
        image = object().getComponent<ui::Image>();
        if (!image) text = object().getComponent<ui::Text>();
    }
    ui::Graphic* g = graphic();
    if (!g) return;
    // The colour has to be read before the opacity is zeroed below. Reading it again on a later
    // showing could pick up a half-finished fade and make that the new target.
    if (!captured_) {
        col = g->color;
        targetAlpha = col.a;
        captured_ = true;
    }
    // The fade runs at a fixed speed, so its length follows the authored opacity: 0.45 is reached
    // in 0.5 s, 0.9 in 1 s.
    g->color.a = 0.0f;
    stopAllRoutines();
    startRoutine(fade(), "fade");
}

engine::Routine FadeInController::fade() {
    co_await fadeAlpha(graphic(), targetAlpha, kPerSecond);
}

// ---- HUD banner ----

void HUDTextEffectController::awake() {
    if (!text) text = object().getComponent<ui::Text>();
    if (!sound) sound = object().getComponent<audio::AudioSource>();
    if (text) col = text->color;
}

void HUDTextEffectController::onEnable() {
    if (sound) sound->play();
    if (text) text->color.a = 1.0f;
    if (auto* rect = object().getComponent<ui::Rect>())
        rect->setLocalPosition({0.0f, kStartY});
    else
        transform().setLocalPosition({0.0f, kStartY, 0.0f});
    stopAllRoutines();
    startRoutine(floatUp(), "floatUp");
}

// Each frame covers dt * 1.6 of the distance still left, so the rise slows down as it nears 150.
// The hide height of 140 lies below that target so the loop does end: from 50, the remaining 100
// units shrink to 10 after about 1.4 s. The text is already clear after 1 / 1.3, about 0.77 s.
engine::Routine HUDTextEffectController::floatUp() {
    for (;;) {
        auto* rect = object().getComponent<ui::Rect>();
        engine::Vec3 pos = rect ? engine::Vec3{rect->localPosition(), 0.0f} : transform().localPosition();
        if (pos.y >= kHideY) {
            object().setActive(false);
            co_return;
        }
        float dt = frameTime(*this);
        pos = engine::lerp(pos, engine::Vec3{0.0f, kTargetY, 0.0f}, dt * kFloatRate);
        if (rect)
            rect->setLocalPosition({pos.x, pos.y});
        else
            transform().setLocalPosition(pos);
        if (text) text->color.a = engine::moveTowards(text->color.a, 0.0f, kFadePerSecond * dt);
        co_await engine::nextFrame();
    }
}

// ---- Pulsing warning ----

void WarningAnimationController::onEnable() {
    // Enabling twice must not leave two schedules pulsing the same object.
    cancelScheduled("animate");
    // The first pulse comes after 0.8 s, not at the moment of showing.
    scheduleRepeating("animate", kEverySeconds, kEverySeconds);
}

void WarningAnimationController::onDisable() {
    cancelScheduled("animate");
}

void WarningAnimationController::animate() {
    // A tween still running would fight over the scale with the value set on the next line.
    tween::cancel(engine(), object());
    transform().setLocalScale(engine::Vec3{kSmallScale});
    // OutBack overshoots full size slightly before settling on it, which gives the springy look.
    tween::scale(engine(), object(), engine::Vec3{1.0f}, kBackSeconds, tween::Ease::OutBack);
}

// ---- Floating score ----

void ScoreTextScript::awake() {
    startTime = static_cast<float>(engine().time().time);
}

void ScoreTextScript::update() {
    float dt = frameTime(*this);
    // Moves one unit per second along the direction up() returns.
    transform().setLocalPosition(transform().localPosition() + transform().up() * dt);
    // With fadeTime 2 and 0.5 s elapsed, alpha is 1 - 0.25 = 0.75. A fadeTime of zero or less
    // avoids the division and gives 0, so the object is destroyed on its first update.
    float alpha = fadeTime > 0 ? 1.0f - (static_cast<float>(engine().time().time) - startTime) / fadeTime : 0.0f;
    // The colour is written as white each frame, so an authored tint does not survive.
    engine::Color white{1.0f, 1.0f, 1.0f, alpha};
    if (auto* label = object().getComponent<ui::Text>()) label->color = white;
    if (auto* mesh = object().getComponent<render::MeshRenderer>()) mesh->color = white;
    if (alpha <= 0.0f) engine().destroy(object());
}

// ---- Slider label ----

std::string effects::twoDecimals(float value) {
    // The largest float has 39 digits before the point; with sign, point, two decimals and
    // terminator that makes 44 characters, so the text fits.
    char buf[48];
    // Halves round away from zero (0.125 shows as 0.13), not to the even neighbour printf would pick.
    double hundredths = std::round(static_cast<double>(value) * 100.0);
    std::snprintf(buf, sizeof buf, "%.2f", hundredths / 100.0);
    return buf;
}

void SliderText::SetText(float value) {
    // Remembered even when there is no label, so lateUpdate does not repeat a value that was just
    // passed in.
    shown_ = value;
    hasShown_ = true;
    if (auto* label = object().getComponent<ui::Text>()) label->text = effects::twoDecimals(value);
}

// hasShown_ forces the first write: a slider standing at 0 equals the initial shown_ and would
// otherwise leave the label as authored.
void SliderText::lateUpdate() {
    // Only a change writes the label, so a still slider costs a comparison a frame.
    if (slider && (!hasShown_ || slider->value != shown_)) SetText(slider->value);
}

void registerScreenEffects() {
    engine::registerType<FlashEffectController>("FlashEffectController")
        .op("fadeIn", &FlashEffectController::fadeIn)
        .op("fadeOut", &FlashEffectController::fadeOut);
    engine::registerType<Fade_InController>("Fade_InController").op("fade", &Fade_InController::fade);
    engine::registerType<FadeOutController>("FadeOutController").op("fade", &FadeOutController::fade);
    engine::registerType<FadeInController>("FadeInController")
        .field("text", &FadeInController::text)
        .field("image", &FadeInController::image)
        .field("col", &FadeInController::col)
        .field("targetAlpha", &FadeInController::targetAlpha)
        .op("fade", &FadeInController::fade);
    engine::registerType<HUDTextEffectController>("HUDTextEffectController")
        .field("text", &HUDTextEffectController::text)
        .field("col", &HUDTextEffectController::col)
        .field("sound", &HUDTextEffectController::sound)
        .op("floatUp", &HUDTextEffectController::floatUp);
    engine::registerType<WarningAnimationController>("WarningAnimationController")
        .op("animate", &WarningAnimationController::animate);
    engine::registerType<ScoreTextScript>("ScoreTextScript")
        .field("fadeTime", &ScoreTextScript::fadeTime)
        .field("startTime", &ScoreTextScript::startTime);
    engine::registerType<SliderText>("SliderText")
        .field("slider", &SliderText::slider)
        .op("SetText", &SliderText::SetText);
}
