// The slide-in animation: its ease kinds, the back-and-forth kind, the spin and a restart while moving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/register_types.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/kit.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect.h"
#include "ui/ui_element_animation_controller.h"

namespace {

// Slides a panel from 0 to 100 in half a second of fixed frames and compares its height with the
// tween library's own curves. Building a Slide configures the animation while it is disabled and
// then enables it, which starts the move; the tests run frames and read the height, the spin or
// whether a tween is still alive. Disabling and enabling the animation again is what restarts it.
constexpr double kFrame = 1.0 / 60.0;

struct Slide {
    explicit Slide(tween::Ease type, bool rotate = false) : scene(engine.createScene("Slide")) {
        static const bool registered = [] {
            kit::registerTypes();
            registerGameTypes();
            return true;
        }();
        (void)registered;
        engine.log().setEcho(false);
        obj = &scene.createObject("Panel");
        rect = &obj->addComponent<ui::Rect>();
        anim = &obj->addComponent<UIElementAnimationController>();
        // Off while the fields are filled in, since enabling starts the move with the values it
        // finds.
        anim->setEnabled(false);
        anim->startPos = {0, 0, 0};
        anim->moveToPos = {0, 100, 0};
        // Acts as a duration in seconds: 0.5 makes the move last 30 frames, about 3.33 units a
        // frame for a linear one.
        anim->speed = 0.5f;
        anim->type = type;
        anim->isRotate = rotate;
        anim->setEnabled(true);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kFrame);
    }
    float y() const { return rect->anchoredPosition.y; }

    // Declared ahead of scene, which is initialised from it.
    engine::Engine engine;
    engine::Scene& scene;
    engine::Ref<engine::SceneObject> obj;
    engine::Ref<ui::Rect> rect;
    engine::Ref<UIElementAnimationController> anim;
};

TEST(SlideAnimation, EachEaseKindShapesTheMoveAndEndsOnTheTarget) {
    struct Case {
        tween::Ease type;
        bool overshoots; // passes the target on the way
    };
    const Case cases[] = {{tween::Ease::Linear, false},    {tween::Ease::InQuad, false},
                          {tween::Ease::OutQuad, false},   {tween::Ease::InOutCubic, false},
                          {tween::Ease::OutBack, true},    {tween::Ease::InExpo, false},
                          {tween::Ease::OutBounce, false}, {tween::Ease::OutElastic, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(tween::easeName(c.type)));
        Slide s(c.type);
        s.frames(8); // the move starts in the first frame: 8 of its 30 frames
        // On its own curve, give or take a frame.
        float a = tween::evaluate(c.type, 7.0f / 30) * 100, b = tween::evaluate(c.type, 9.0f / 30) * 100;
        // Frame 8 of a linear move is at 26.7, between 23.3 and 30. The lower bound takes the
        // smaller value because bouncing and elastic curves also fall in places.
        EXPECT_GE(s.y(), std::min(a, b) - 0.01f);
        EXPECT_LE(s.y(), std::max(a, b) + 0.01f);
        float highest = s.y();
        // Brings the total to 48 frames, 18 past the end of the move, so the panel is also seen at
        // rest.
        for (int i = 0; i < 40; ++i) {
            s.frames(1);
            highest = std::max(highest, s.y());
        }
        EXPECT_EQ(highest > 100.5f, c.overshoots) << highest;
        EXPECT_FLOAT_EQ(s.y(), 100.0f);
    }
}

TEST(SlideAnimation, PingPongGoesBackAndForthInsteadOfStopping) {
    Slide s(tween::Ease::PingPong);
    // The tolerance of 4 covers one frame's travel of about 3.33, which absorbs the extra frame.
    s.frames(1 + 30);
    EXPECT_NEAR(s.y(), 100, 4);
    s.frames(30);
    EXPECT_NEAR(s.y(), 0, 4) << "back at the start after one trip";
    s.frames(15);
    EXPECT_NEAR(s.y(), 50, 4);
    s.frames(600);
    EXPECT_TRUE(tween::isTweening(s.engine, *s.obj)) << "a hundred trips take 100 s";
}

TEST(SlideAnimation, RotatingSpinsThreeTurnsBackwardsInTwelveSecondsWhileMoving) {
    Slide s(tween::Ease::Linear, true);
    s.frames(1 + 31);
    EXPECT_FLOAT_EQ(s.y(), 100.0f);
    s.frames(60 * 3 - 31); // 3 s: a quarter of -1080 is -270, seen as +90
    // The spin covers 90 degrees a second, so the extra frame leaves it about 1.5 degrees off.
    EXPECT_NEAR(s.obj->transform().localEulerAngles().z, 90.0f, 1.6f); // a frame turns 1.5 degrees
    // 723 frames in total, three more than the 12 s need.
    s.frames(60 * 9 + 2);
    float z = s.obj->transform().localEulerAngles().z;
    // Whole turns bring the angle back to 0, which rounding can also show as just under 360.
    EXPECT_TRUE(z < 0.5f || z > 359.5f) << z;
    EXPECT_FALSE(tween::isTweening(s.engine, *s.obj));
}

TEST(SlideAnimation, ReEnabledWhileMovingRestartsFromTheStartWithOneMove) {
    Slide s(tween::Ease::Linear);
    s.frames(20); // two thirds of the way
    s.anim->setEnabled(false);
    s.anim->setEnabled(true);
    // Read before a frame has run: enabling by itself puts the panel back at its start.
    EXPECT_FLOAT_EQ(s.y(), 0.0f);
    s.frames(15); // the first move would have landed on 100 by now
    EXPECT_NEAR(s.y(), 50, 100.0f / 30 + 0.01f) << "only the new move drives it";
}

} // namespace
