// The screen effects on the fixed frame: the white-out's hold and clear, the shake's decay and how a
// second blast joins a running shake, the HUD banner's float, the floating score and the slider label.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/register_types.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/kit.h"
#include "platform/kit/look_controller.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"
#include "ui/camera_effects.h"
#include "ui/screen_effects.h"

namespace {

// Steps a real engine by hand at 60 frames a second and checks what the screen effects do to
// opacity, position, scale, rotation and text against times worked out from their rates. A fixture
// builds its own engine and scene and adds the effect to an object; where the effect starts on
// being shown, that object is hidden first, then the test activates it, runs frames and compares
// readings of the engine clock. Type registration is shared by the whole process. Time bounds
// leave about a frame of slack, because a change is seen at the end of a frame.
constexpr double kFrame = 1.0 / 60.0;

struct EffectsScene {
    EffectsScene() : scene(engine.createScene("Effects")) {
        // The static's initialiser runs once per process, so a test that builds several fixtures,
        // as the fade test does, does not register the types again.
        static const bool registered = [] {
            kit::registerTypes();
            registerGameTypes();
            return true;
        }();
        (void)registered;
        engine.log().setEcho(false);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kFrame);
    }
    // Engine time, not wall time: the difference of two readings depends on the frames run between
    // them, however slow the machine is.
    double now() const { return engine.time().time; }

    // Must stay declared above scene. Members are initialised in declaration order, and scene is
    // bound to what this engine's createScene returns.
    engine::Engine engine;
    engine::Scene& scene;
};

// The game's overlay: a root the game controller shows, with the white image under it.
struct FlashOverlay : EffectsScene {
    // Leaves the overlay hidden with a clear image, so the white seen later comes from the
    // controller. The controller sits on the child, and the root's activation is what starts it.
    FlashOverlay() {
        root = &scene.createObject("FlashEffect");
        auto& white = scene.createObject("White", root.get());
        image = &white.addComponent<ui::Image>();
        image->color = {1, 1, 1, 0};
        white.addComponent<FlashEffectController>();
        root->setActive(false);
        frames(1);
    }
    void show() {
        // Going off first makes the next call a real change from hidden to shown even when the
        // overlay is already up.
        root->setActive(false); // the game restarts a white-out under way
        root->setActive(true);
    }
    // Runs until the overlay hides itself; the last time it was fully white and the time it hid.
    void runOut(double& lastWhite, double& hidden) {
        // -1 stands for "never happened". Left in place, it makes the caller's time differences
        // negative, so their checks fail instead of passing on a stale value.
        lastWhite = hidden = -1;
        // 600 frames are 10 s, far beyond the 1.2 s of a white-out, so an overlay that never hides
        // ends the loop and is reported as -1.
        for (int i = 0; i < 600 && root->activeSelf(); ++i) {
            frames(1);
            // Overwritten on each fully white frame, so the final value is the end of the hold,
            // not its beginning.
            if (image->color.a == 1.0f) lastWhite = now();
        }
        hidden = root->activeSelf() ? -1 : now();
    }
    engine::Ref<engine::SceneObject> root;
    engine::Ref<ui::Image> image;
};

TEST(FlashEffect, WhiteAtOnceHeldFor0_7sThenClearsIn0_5sAndHidesTheOverlay) {
    FlashOverlay f;
    // Read before show(), so the first frame of the effect already counts as 1/60 s.
    double shown = f.now();
    f.show();
    f.frames(1);
    EXPECT_EQ(f.image->color.a, 1.0f) << "white on the first frame";
    double lastWhite = 0, hidden = 0;
    f.runOut(lastWhite, hidden);
    // 0.7 s is 42 frames, so with one frame of slack a last white frame from 41 to 43 passes.
    // Hiding at 1.2 s is frame 72, again give or take one.
    EXPECT_NEAR(lastWhite - shown, 0.7, kFrame + 1e-6);
    EXPECT_NEAR(hidden - shown, 1.2, kFrame + 1e-6);
    EXPECT_EQ(f.image->color.a, 0.0f);

    // Shown again after it hid: the same effect, not a stale one.
    shown = f.now();
    f.show();
    f.runOut(lastWhite, hidden);
    EXPECT_NEAR(lastWhite - shown, 0.7, kFrame + 1e-6);
    EXPECT_NEAR(hidden - shown, 1.2, kFrame + 1e-6);
}

TEST(FlashEffect, ASecondFlashWhileWhiteHoldsWhiteFor0_7sAfterIt) {
    FlashOverlay f;
    f.show();
    f.frames(24); // 0.4 s
    // The times below count from here. Had the first flash's timer survived, white would end 0.3 s
    // after this point and the overlay would hide after 0.8 s.
    double second = f.now();
    f.show();
    double lastWhite = 0, hidden = 0;
    f.runOut(lastWhite, hidden);
    EXPECT_NEAR(lastWhite - second, 0.7, kFrame + 1e-6);
    EXPECT_NEAR(hidden - second, 1.2, kFrame + 1e-6);
}

TEST(FlashEffect, ASecondFlashWhileClearingTurnsWhiteAgainAtOnce) {
    FlashOverlay f;
    f.show();
    f.frames(54); // 0.9 s: part-way through clearing
    // 0.9 s is 0.2 s into the 0.5 s clear. The two asserts prove that the image is partly clear,
    // without which turning white again would show nothing.
    ASSERT_LT(f.image->color.a, 1.0f);
    ASSERT_GT(f.image->color.a, 0.0f);
    f.show();
    f.frames(1);
    EXPECT_EQ(f.image->color.a, 1.0f);
}

struct ShakeRig : EffectsScene {
    ShakeRig() {
        auto& rig = scene.createObject("Rig");
        shaker = &rig.addComponent<ShakeCamera>();
        frames(1);
    }
    bool tilted() const {
        // An exact comparison works because the rig is created without a rotation. It also means
        // that the shake has to put back the identity itself, not a rotation close to it.
        return shaker->transform().localRotation() != engine::kIdentity;
    }
    engine::Ref<ShakeCamera> shaker;
};

TEST(ShakeCamera, ADurationOf1ShakesForAbout4_6sThenReturnsToRest) {
    ShakeRig r;
    EXPECT_EQ(ShakeCamera::instance.get(), r.shaker.get());
    r.shaker->shakeAmount = 2;
    r.shaker->shakeDuration = 1;
    double started = r.now();
    r.shaker->ShakeCameraMine();
    bool everTilted = false;
    // The i == 0 part lets the first frame run even if isRunning is not yet set. The 600-frame cap
    // stops a shake that never ends.
    for (int i = 0; i < 600 && (r.shaker->isRunning || i == 0); ++i) {
        r.frames(1);
        everTilted = everTilted || r.tilted();
    }
    EXPECT_TRUE(everTilted);
    EXPECT_FALSE(r.shaker->isRunning);
    // (1 - dt)^n = 0.01 gives n = ln 0.01 / ln(1 - 1/60) frames, about 4.57 s.
    double expected = std::log(0.01) / std::log(1.0 - kFrame) * kFrame;
    // The formula gives about 274 frames. Two frames of slack cover the start and the frame on
    // which the end is noticed.
    EXPECT_NEAR(r.now() - started, expected, 2 * kFrame);
    EXPECT_FALSE(r.tilted()) << "back at rest";
    // Shrinking along with the duration to a hundredth takes the amplitude from 2 to about 0.02,
    // which is below this bound.
    EXPECT_LT(r.shaker->shakeAmount, 0.05f) << "the amplitude shrank with the duration";
}

TEST(ShakeCamera, ABlastDuringAShakeOnlyRaisesTheStartValuesOfTheRunningShake) {
    ShakeRig r;
    r.shaker->ShakeCameraMine(2, 1);
    r.frames(30);
    ASSERT_TRUE(r.shaker->isRunning);
    // Both values are read after half a second of decay and before the second blast, because that
    // call changes them at once. The duration is then about (59/60)^30 = 0.604, so the new start
    // is about 1.104, not 1.5.
    float amountBefore = r.shaker->shakeAmount;
    float durationBefore = r.shaker->shakeDuration;
    r.shaker->ShakeCameraMine(3, 0.5f);
    EXPECT_FLOAT_EQ(r.shaker->startAmount, amountBefore + 3);
    EXPECT_FLOAT_EQ(r.shaker->startDuration, durationBefore + 0.5f);
    EXPECT_FLOAT_EQ(r.shaker->shakeDuration, durationBefore + 0.5f);
    r.frames(1);
    // One routine continues with the new values: one decay step, not two.
    EXPECT_NEAR(r.shaker->shakeDuration, (durationBefore + 0.5f) * (1 - kFrame), 1e-5);
    // Still 1 although the duration has just lost a sixtieth, which holds when the percentage is
    // taken ahead of the same frame's decay.
    EXPECT_NEAR(r.shaker->shakePercentage, 1.0f, 1e-5);
}

struct Banner : EffectsScene {
    Banner() {
        auto& hud = scene.createObject("HUD");
        hud.addComponent<ui::Rect>().size = {1920, 1080};
        obj = &scene.createObject("HeadShotBanner", &hud);
        rect = &obj->addComponent<ui::Rect>();
        // Well away from the float's start at 50, so a banner found near 50 was put there by the
        // controller.
        rect->anchoredPosition = {0, 250};
        text = &obj->addComponent<ui::Text>();
        // Three different channel values, so a change to the colour could be told from a change to
        // the opacity.
        text->color = {1, 0.35f, 0.23f, 1};
        obj->addComponent<HUDTextEffectController>();
        obj->setActive(false);
        frames(1);
    }
    engine::Ref<engine::SceneObject> obj;
    engine::Ref<ui::Rect> rect;
    engine::Ref<ui::Text> text;
};

// The float's first step runs as it is shown: at most one frame's move away from y = 50, full opacity.
void expectJustShown(const Banner& b) {
    // The banner starts 100 short of 150 and closes 1.6 of the gap per second, so one frame moves
    // it at most 100 × 1.6 / 60, about 2.67. The opacity loses at most 1.3 / 60, about 0.022.
    EXPECT_NEAR(b.rect->localPosition().y, 50, 100 * 1.6 * kFrame + 1e-4);
    EXPECT_NEAR(b.text->color.a, 1.0f, 1.3 * kFrame + 1e-6);
}

TEST(HUDTextEffect, FloatsFrom50FadesOutAndHidesItselfAtAbout1_44s) {
    Banner b;
    double shown = b.now();
    b.obj->setActive(true);
    expectJustShown(b);
    double clear = -1;
    for (int i = 0; i < 300 && b.obj->activeSelf(); ++i) {
        b.frames(1);
        // The clear < 0 test keeps the first fully clear frame. The comparison with 0 is exact, so
        // the fade must stop at 0 and not step past it.
        if (clear < 0 && b.text->color.a == 0.0f) clear = b.now();
    }
    ASSERT_FALSE(b.obj->activeSelf());
    // Fading at 1.3 per second ends after about 0.77 s, so the banner goes on rising unseen for
    // the rest of its 1.44 s.
    EXPECT_NEAR(clear - shown, 1.0 / 1.3, kFrame + 1e-6);
    // 150 - 100·(1 - 1.6·dt)^n reaches 140 after ln 0.1 / ln(1 - 1.6 dt) frames, hidden on the next.
    double expected = (std::ceil(std::log(0.1) / std::log(1.0 - 1.6 * kFrame)) + 1) * kFrame;
    // ln 0.1 / ln(1 - 1.6/60) is about 85.2, rounded up to 86, plus the hiding frame: 87 frames or
    // 1.45 s.
    EXPECT_NEAR(b.now() - shown, expected, kFrame + 1e-6);
    EXPECT_NEAR(b.now() - shown, 1.44, 0.05);
    EXPECT_FLOAT_EQ(b.text->color.r, 1.0f) << "only the opacity changes";
}

TEST(HUDTextEffect, ReShownWhileFloatingRestartsFrom50AtFullOpacity) {
    Banner b;
    b.obj->setActive(true);
    b.frames(30);
    // After 30 frames the height is about 106 and the opacity about 0.35, so the restart happens
    // in the middle of a float.
    ASSERT_GT(b.rect->localPosition().y, 100);
    ASSERT_LT(b.text->color.a, 1.0f);
    b.obj->setActive(false);
    b.obj->setActive(true);
    expectJustShown(b);
    double shown = b.now();
    for (int i = 0; i < 300 && b.obj->activeSelf(); ++i)
        b.frames(1);
    EXPECT_NEAR(b.now() - shown, 1.44, 0.05) << "a full float again";
}

TEST(ScoreText, RisesFadesAndIsDestroyedOneFadeTimeAfterCreation) {
    EffectsScene s;
    // Moves the clock off zero, so a lifetime counted from the engine's start instead of from
    // creation would miss the bound below.
    s.frames(5);
    auto& obj = s.scene.createObject("Score");
    engine::Ref<ui::Text> text = &obj.addComponent<ui::Text>();
    // Held as a Ref because it turns false once the component is destroyed, which is how the loop
    // and the last checks see the end.
    engine::Ref<ScoreTextScript> score = &obj.addComponent<ScoreTextScript>();
    double created = s.now();
    s.frames(30);
    ASSERT_TRUE(score);
    // Half a second at one unit per second gives 0.5 for both the opacity and the rise. The
    // tolerance is slightly more than one frame's step of 0.017.
    EXPECT_NEAR(text->color.a, 0.5f, 0.02f);
    EXPECT_NEAR(score->transform().localPosition().y, 0.5f, 0.02f);
    for (int i = 0; i < 120 && score; ++i)
        s.frames(1);
    EXPECT_FALSE(score);
    EXPECT_NEAR(s.now() - created, 1.0, kFrame + 1e-6);
}

TEST(FadeCovers, EachRunsToItsEndAtItsOwnRate) {
    struct Case {
        const char* name;
        float start, end;
        double seconds;
    };
    // The seconds follow from the distance and the rate: 0 to 1 at 0.75 per second takes 1.33 s, 1
    // to 0 at 0.5 takes 2 s, and 0 to 0.8 at 0.9 takes 0.89 s.
    const Case cases[] = {{"Fade_InController", 0, 1, 1 / 0.75}, {"FadeOutController", 1, 0, 2.0},
                          {"FadeInController", 0, 0.8f, 0.8 / 0.9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectsScene s;
        auto& obj = s.scene.createObject("Cover");
        engine::Ref<ui::Image> image = &obj.addComponent<ui::Image>();
        // The green of 0.4 is neither 0 nor 1, so the check at the end can tell a cover turned
        // black from one that kept its colour.
        image->color = {0.2f, 0.4f, 0.6f, 0.8f};
        std::string name = c.name;
        if (name == "Fade_InController") obj.addComponent<Fade_InController>();
        if (name == "FadeOutController") obj.addComponent<FadeOutController>();
        if (name == "FadeInController") obj.addComponent<FadeInController>();
        // Hidden for a frame before the measured start, so the fade is timed from its showing and
        // not from its creation.
        obj.setActive(false);
        s.frames(1);
        double shown = s.now();
        obj.setActive(true);
        float rate = static_cast<float>(std::abs(c.end - c.start) / c.seconds);
        // The first step may already have run on activation, hence one frame's change of slack.
        EXPECT_NEAR(image->color.a, c.start, rate * kFrame + 1e-6);
        double reached = -1;
        for (int i = 0; i < 300 && reached < 0; ++i) {
            s.frames(1);
            // Exact equality demands that the fade lands on its end value. One that stepped past
            // it would leave reached at -1 and fail.
            if (image->color.a == c.end) reached = s.now();
        }
        EXPECT_NEAR(reached - shown, c.seconds, kFrame + 1e-6);
        if (name == "FadeInController") EXPECT_FLOAT_EQ(image->color.g, 0.4f) << "keeps its colour";
        else EXPECT_EQ(image->color.g, 0.0f) << "black";
    }
}

TEST(SliderText, ShowsTheValueWithTwoDecimals) {
    struct Case {
        float value;
        const char* shown;
    };
    // 0.125 is exact in binary, so it is a true tie and has to go up to 0.13; rounding half to
    // even would give 0.12.
    const Case cases[] = {{0.5f, "0.50"}, {0.0f, "0.00"}, {1.0f, "1.00"}, {0.125f, "0.13"}, {0.333f, "0.33"}};
    EffectsScene s;
    auto& obj = s.scene.createObject("Value");
    engine::Ref<ui::Text> text = &obj.addComponent<ui::Text>();
    auto& label = obj.addComponent<SliderText>();
    for (const Case& c : cases) {
        label.SetText(c.value);
        EXPECT_EQ(text->text, c.shown) << c.value;
    }
}

TEST(SliderText, FollowsItsSliderWhenTheValueIsSetWithoutNotifying) {
    EffectsScene s;
    auto& sliderObj = s.scene.createObject("Slider");
    auto& slider = sliderObj.addComponent<ui::Slider>();
    slider.value = 0.5f;
    auto& obj = s.scene.createObject("Value");
    engine::Ref<ui::Text> text = &obj.addComponent<ui::Text>();
    obj.addComponent<SliderText>().slider = &slider;
    s.frames(1);
    EXPECT_EQ(text->text, "0.50");
    // No change event is raised here, so the label can catch up only by reading its slider during
    // the next frame.
    slider.setValueWithoutNotify(0.8f);
    s.frames(1);
    EXPECT_EQ(text->text, "0.80");
}

TEST(CamBlur, CapturesAfterTheNextFrameThenShowsThePanelUntilDisabled) {
    EffectsScene s;
    auto& cam = s.scene.createObject("Camera");
    auto& quad = s.scene.createObject("Quad");
    quad.setActive(false);
    auto& blur = cam.addComponent<CamBlurController>();
    blur.quadObj = &quad;
    s.frames(1);
    // The request is just a flag until a frame runs. That frame takes the capture, drops the flag
    // and turns the panel on.
    blur.blurScreen();
    EXPECT_TRUE(blur.updateTexture);
    s.frames(1);
    EXPECT_EQ(blur.captures, 1u);
    EXPECT_FALSE(blur.updateTexture);
    EXPECT_TRUE(quad.activeSelf());
    s.frames(3);
    EXPECT_EQ(blur.captures, 1u) << "one capture per request";
    blur.disableBlur();
    EXPECT_FALSE(quad.activeSelf());
}

TEST(WarningAnimation, PulsesEvery0_8sWhileShownAndStopsWhenHidden) {
    EffectsScene s;
    auto& obj = s.scene.createObject("Warning");
    obj.addComponent<WarningAnimationController>();
    // The frames (since showing) on which it shrank, over `n` frames; the spring back starts at once, so
    // a pulse shows as a drop from the frame before.
    int frame = 0;
    // Captures frame by reference and keeps counting across calls, so the count has to be reset
    // whenever a new showing starts.
    auto pulses = [&](int n) {
        std::vector<int> at;
        for (int i = 0; i < n; ++i) {
            float before = obj.transform().localScale().x;
            s.frames(1);
            ++frame;
            if (obj.transform().localScale().x < before - 0.1f) at.push_back(frame);
        }
        return at;
    };
    // 0.8 s is 48 frames, so 100 frames hold the pulses at 48 and 96; the next would come at 144.
    std::vector<int> seen = pulses(100);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[0], 48, 1);
    EXPECT_NEAR(seen[1], 96, 1);
    s.frames(12);
    EXPECT_FLOAT_EQ(obj.transform().localScale().x, 1.0f) << "back to full size in 0.2 s";
    obj.setActive(false);
    frame = 0;
    EXPECT_TRUE(pulses(100).empty()) << "hidden: no pulse";
    obj.setActive(true);
    // The showing before this ended after 112 frames. A timer that was merely paused would pulse
    // 32 frames in, at its old 144, and not at 48.
    frame = 0;
    seen = pulses(50);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0], 48, 1) << "counted from the new showing";
}

TEST(UIAim, ADragTurnsTheViewByATenthOfItsMovementAndOnlyWhileItLasts) {
    EffectsScene s;
    auto& player = s.scene.createObject("Player");
    auto& look = player.addComponent<kit::LookController>();
    auto& area = s.scene.createObject("TouchArea");
    auto& aim = area.addComponent<UI_Aim>();
    s.frames(1);
    ASSERT_EQ(aim.PlayerAim.get(), &look) << "found by itself";
    EXPECT_FALSE(look.canLook);

    ui::PointerEvent e;
    // The drag's starting point. The move to (530, 280) is 30 across and -20 down the axis, and a
    // tenth of that gives the 3 and -2 expected below.
    e.position = {500, 300};
    aim.beginDrag(e);
    e.position = {530, 280};
    aim.drag(e);
    aim.update(); // what the frame does, read before the look consumes it
    EXPECT_TRUE(look.canLook);
    EXPECT_FLOAT_EQ(look.horizontal, 3.0f);
    EXPECT_FLOAT_EQ(look.vertical, -2.0f);
    aim.update(); // no movement since the last frame
    EXPECT_FLOAT_EQ(look.horizontal, 0.0f);
    aim.endDrag(e);
    aim.update();
    EXPECT_FALSE(look.canLook);
}

} // namespace
