// The tween service: one flat list of running tweens walked after routines. Finished and cancelled
// entries are dropped after the walk, so onComplete may start or cancel tweens safely.
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ref.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/ui/rect.h"

namespace tween {

using engine::Vec3;

// PingPong is a way of looping rather than a curve, so it becomes a linear ease with count round
// trips (0 or less runs without end). For the other kinds count is ignored.
Options Options::fromKind(Ease e, int count) {
    Options o;
    if (e == Ease::PingPong) {
        o.ease = Ease::Linear;
        o.loop = Loop::PingPong;
        o.loops = count;
    } else {
        o.ease = e;
    }
    return o;
}

namespace {

enum class Kind { Anchored, Local, World, Scale, RotateTo, RotateBy };

// One running or waiting animation. from and baseRotation mean nothing until begin captures them,
// which started records. dead only marks the entry; run or compactIfIdle erases it later.
struct Tween {
    Id id = 0;
    Kind kind = Kind::Local;
    engine::Ref<engine::SceneObject> target;
    Vec3 to{0, 0, 0};
    Vec3 from{0, 0, 0};
    engine::Quat baseRotation{1, 0, 0, 0}; // RotateBy turns from here
    float seconds = 0;
    float elapsed = 0; // since the delay ran out
    float delay = 0;
    Ease ease = Ease::Linear;
    Loop loop = Loop::None;
    int loops = 1;
    bool unscaled = false;
    bool started = false;
    bool dead = false;
    std::function<void()> onComplete;
};

// Gives the value that begin stores as the starting point. A rotate-by starts at zero because it
// animates an angle offset, not the rotation itself. Without a Rect an anchored tween reads zero,
// and writeValue then writes nothing.
Vec3 readValue(engine::SceneObject& o, Kind k) {
    auto& t = o.transform();
    switch (k) {
    case Kind::Anchored: {
        const auto* r = o.getComponent<ui::Rect>();
        return r ? Vec3(r->anchoredPosition, 0) : Vec3(0);
    }
    case Kind::Local: {
        if (const auto* r = o.getComponent<ui::Rect>()) return Vec3(r->localPosition(), t.localPosition().z);
        return t.localPosition();
    }
    case Kind::World:
        return t.position();
    case Kind::Scale:
        return t.localScale();
    case Kind::RotateTo:
        return t.localEulerAngles();
    case Kind::RotateBy:
        return Vec3(0);
    }
    return Vec3(0);
}

void writeValue(Tween& tw, engine::SceneObject& o, Vec3 v) {
    auto& t = o.transform();
    switch (tw.kind) {
    case Kind::Anchored:
        if (auto* r = o.getComponent<ui::Rect>()) r->anchoredPosition = engine::Vec2(v);
        break;
    case Kind::Local:
        if (auto* r = o.getComponent<ui::Rect>()) {
            r->setLocalPosition(engine::Vec2(v));
            // Reads x and y back after the rect's update, so this call changes z alone.
            t.setLocalPosition(Vec3(t.localPosition().x, t.localPosition().y, v.z));
        } else {
            t.setLocalPosition(v);
        }
        break;
    case Kind::World:
        t.setPosition(v);
        break;
    case Kind::Scale:
        t.setLocalScale(v);
        break;
    case Kind::RotateTo:
        t.setLocalEulerAngles(v);
        break;
    case Kind::RotateBy:
        // Built anew from baseRotation each frame, so rounding does not pile up; multiplying on
        // the right applies the offset in the object's own starting frame.
        t.setLocalRotation(tw.baseRotation * engine::euler(v));
        break;
    }
}

// Where a tween stands after `elapsed` seconds: the curve value and whether it is over.
float curveAt(const Tween& tw, float elapsed, bool& done) {
    // Keeps the division below defined for a zero-length tween, which then finishes as soon as
    // time passes, unless it loops forever.
    const float d = std::max(tw.seconds, 1e-6f);
    const int legsPerLoop = tw.loop == Loop::PingPong ? 2 : 1;
    // A leg is one run of the curve, and 0 legs stands for endless. Ping-pong with 2 loops of 1
    // second has 4 legs, so it is done at 4 seconds; at 1.25 it is in leg 1, where f = 0.25 is
    // flipped to 0.75.
    const int legs = tw.loop == Loop::None ? 1 : (tw.loops <= 0 ? 0 : tw.loops * legsPerLoop);
    const double legsDone = static_cast<double>(elapsed) / d;
    // The small tolerance lets a tween whose summed frame times land a hair short of the end
    // finish now, not a frame later.
    done = legs > 0 && legsDone >= legs - 1e-5;
    if (done) {
        // Ping-pong ends back at the start; everything else at the end of its curve.
        return tw.loop == Loop::PingPong ? evaluate(tw.ease, 0.0f) : evaluate(tw.ease, 1.0f);
    }
    const auto leg = static_cast<long>(std::floor(legsDone));
    float f = static_cast<float>(legsDone - static_cast<double>(leg));
    if (tw.loop == Loop::PingPong && (leg % 2) == 1) f = 1.0f - f;
    return evaluate(tw.ease, f);
}

// One per engine, kept as an engine service; of installs it on first use and hooks it into the
// AfterRoutines phase. walking_ tells the cancel calls whether run is in the middle of the list.
class TweenSystem final : public engine::Engine::System {
public:
    static TweenSystem& of(engine::Engine& e) {
        if (auto* s = e.service<TweenSystem>()) return *s;
        auto& s = e.setService(std::make_unique<TweenSystem>());
        e.addSystem(engine::Engine::Phase::AfterRoutines, &s, 10);
        return s;
    }

    // Ids count up from 1, so 0 matches no tween. Tweens already on the target are left alone: two
    // on the same property both write each frame, and the one started later wins.
    Id start(engine::SceneObject& target, Kind kind, Vec3 to, float seconds, Options o) {
        Tween tw;
        tw.id = ++lastId_;
        tw.kind = kind;
        tw.target = &target;
        tw.to = to;
        tw.seconds = std::max(seconds, 0.0f);
        tw.delay = std::max(o.delay, 0.0f);
        tw.ease = o.ease;
        tw.loop = o.loop;
        tw.loops = o.loops;
        tw.unscaled = o.unscaled;
        tw.onComplete = std::move(o.onComplete);
        // Without a delay the starting value is read now. With one, step reads it when the delay
        // runs out, so movement during the wait is taken into account.
        if (tw.delay <= 0) begin(tw, target);
        tweens_.push_back(std::move(tw));
        return tweens_.back().id;
    }

    // The target stays where the tween left it and onComplete is not called; an unknown or
    // finished id does nothing.
    void cancel(Id id) {
        for (auto& t : tweens_)
            if (t.id == id) t.dead = true;
        compactIfIdle();
    }
    int cancel(const engine::SceneObject& o) {
        int n = 0;
        for (auto& t : tweens_) {
            // Skipping dead entries keeps the count right inside an onComplete, where the finished
            // tween is still in the list.
            if (!t.dead && t.target.get() == &o) {
                t.dead = true;
                ++n;
            }
        }
        compactIfIdle();
        return n;
    }
    // Tweens still waiting out their delay count as well.
    bool isTweening(const engine::SceneObject& o) const {
        return std::any_of(tweens_.begin(), tweens_.end(),
                           [&](const Tween& t) { return !t.dead && t.target.get() == &o; });
    }
    int active() const {
        return static_cast<int>(
            std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.dead; }));
    }

    void run(engine::Engine& e, engine::Engine::Phase) override {
        const auto scaled = static_cast<float>(e.time().deltaTime);
        const auto real = static_cast<float>(e.time().unscaledDeltaTime);
        walking_ = true;
        // Index walk: onComplete may append tweens (they start moving next frame).
        const std::size_t count = tweens_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (tweens_[i].dead) continue;
            // A target that is gone ends its tweens without onComplete.
            engine::SceneObject* o = tweens_[i].target.get();
            if (!o) {
                tweens_[i].dead = true;
                continue;
            }
            step(e, i, *o, tweens_[i].unscaled ? real : scaled);
        }
        walking_ = false;
        tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead; }),
                      tweens_.end());
    }

private:
    static void begin(Tween& tw, engine::SceneObject& o) {
        tw.started = true;
        tw.from = readValue(o, tw.kind);
        if (tw.kind == Kind::RotateBy) tw.baseRotation = o.transform().localRotation();
        // Going from 350 to 10 gives a difference of 20, so the aim becomes 370 and the turn does
        // not run back through 340 degrees.
        if (tw.kind == Kind::RotateTo) {
            // Short way round per axis: aim at from + the wrapped difference.
            for (int a = 0; a < 3; ++a)
                tw.to[a] = tw.from[a] + engine::deltaAngle(tw.from[a], tw.to[a]);
        }
    }

    void step(engine::Engine& e, std::size_t i, engine::SceneObject& o, float dt) {
        Tween& tw = tweens_[i];
        // While time stands still nothing advances, not even a delay or a zero-length tween; the
        // negated test also turns away NaN.
        if (!(dt > 0.0f)) return;
        if (!tw.started) {
            // With 0.05 left and a frame of 0.08, delay becomes -0.03 and the tween starts 0.03
            // seconds in.
            tw.delay -= dt;
            if (tw.delay > 0) return;
            dt = -tw.delay; // the part of this frame after the delay
            begin(tw, o);
        }
        tw.elapsed += dt;
        bool done = false;
        const float c = curveAt(tw, tw.elapsed, done);
        // Writes an absolute value, so other changes to the property are overwritten each frame. c
        // may leave 0..1: going from 10 to 20, c = 1.1 gives 21.
        writeValue(tw, o, tw.from + (tw.to - tw.from) * c);
        if (!done) return;
        // Set before the callback, so that isTweening and cancel called from inside it no longer
        // see this tween.
        tw.dead = true;
        if (!tw.onComplete) return;
        // Moved out first because a start inside f can reallocate tweens_, which would destroy the
        // function while it runs and leave tw dangling; tw must not be used once f is called.
        auto f = std::move(tweens_[i].onComplete); // tweens_ may grow inside f
        // A std::exception is logged and the walk goes on, so one failing callback does not hold
        // up the other tweens.
        try {
            f();
        } catch (const std::exception& ex) {
            e.log().error(std::string("tween on ") + o.path() + ": onComplete: " + ex.what());
        }
    }

    void compactIfIdle() {
        // Erasing during the walk would shift entries under run's index; run clears the dead ones
        // itself at the end.
        if (walking_) return;
        tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead; }),
                      tweens_.end());
    }

    std::vector<Tween> tweens_;
    Id lastId_ = 0;
    bool walking_ = false;
};

} // namespace

Id moveAnchored(engine::Engine& e, engine::SceneObject& t, engine::Vec2 to, float s, Options o) {
    return TweenSystem::of(e).start(t, Kind::Anchored, Vec3(to, 0), s, std::move(o));
}
Id moveLocal(engine::Engine& e, engine::SceneObject& t, Vec3 to, float s, Options o) {
    return TweenSystem::of(e).start(t, Kind::Local, to, s, std::move(o));
}
Id moveWorld(engine::Engine& e, engine::SceneObject& t, Vec3 to, float s, Options o) {
    return TweenSystem::of(e).start(t, Kind::World, to, s, std::move(o));
}
Id scale(engine::Engine& e, engine::SceneObject& t, Vec3 to, float s, Options o) {
    return TweenSystem::of(e).start(t, Kind::Scale, to, s, std::move(o));
}
Id rotate(engine::Engine& e, engine::SceneObject& t, Vec3 to, float s, Options o) {
    return TweenSystem::of(e).start(t, Kind::RotateTo, to, s, std::move(o));
}
// deg is an offset from the rotation at the tween's start. The angles themselves are interpolated,
// so 360 on one axis makes a full turn, where rotate would take the short way.
Id rotateBy(engine::Engine& e, engine::SceneObject& t, Vec3 deg, float s, Options o) {
    return TweenSystem::of(e).start(t, Kind::RotateBy, deg, s, std::move(o));
}

void cancel(engine::Engine& e, Id id) {
    TweenSystem::of(e).cancel(id);
}
int cancel(engine::Engine& e, const engine::SceneObject& t) {
    return TweenSystem::of(e).cancel(t);
}
bool isTweening(engine::Engine& e, const engine::SceneObject& t) {
    return TweenSystem::of(e).isTweening(t);
}
// Includes tweens waiting out a delay, but not finished or cancelled ones still in the list. Like
// the calls above it goes through of, so even a query installs the service.
int activeCount(engine::Engine& e) {
    return TweenSystem::of(e).active();
}

// The spellings repeat the name table in easing.cpp and must be kept in step with it and with the
// enum. Here each name carries its value, so the order does not matter.
void registerTypes() {
    std::initializer_list<std::pair<const char*, Ease>> members = {{"Linear", Ease::Linear},
                                                                   {"InQuad", Ease::InQuad},
                                                                   {"OutQuad", Ease::OutQuad},
                                                                   {"InOutQuad", Ease::InOutQuad},
                                                                   {"InCubic", Ease::InCubic},
                                                                   {"OutCubic", Ease::OutCubic},
                                                                   {"InOutCubic", Ease::InOutCubic},
                                                                   {"InQuart", Ease::InQuart},
                                                                   {"OutQuart", Ease::OutQuart},
                                                                   {"InOutQuart", Ease::InOutQuart},
                                                                   {"InQuint", Ease::InQuint},
                                                                   {"OutQuint", Ease::OutQuint},
                                                                   {"InOutQuint", Ease::InOutQuint},
                                                                   {"InSine", Ease::InSine},
                                                                   {"OutSine", Ease::OutSine},
                                                                   {"InOutSine", Ease::InOutSine},
                                                                   {"InExpo", Ease::InExpo},
                                                                   {"OutExpo", Ease::OutExpo},
                                                                   {"InOutExpo", Ease::InOutExpo},
                                                                   {"InCirc", Ease::InCirc},
                                                                   {"OutCirc", Ease::OutCirc},
                                                                   {"InOutCirc", Ease::InOutCirc},
                                                                   {"InBounce", Ease::InBounce},
                                                                   {"OutBounce", Ease::OutBounce},
                                                                   {"InOutBounce", Ease::InOutBounce},
                                                                   {"InBack", Ease::InBack},
                                                                   {"OutBack", Ease::OutBack},
                                                                   {"InOutBack", Ease::InOutBack},
                                                                   {"InElastic", Ease::InElastic},
                                                                   {"OutElastic", Ease::OutElastic},
                                                                   {"InOutElastic", Ease::InOutElastic},
                                                                   {"Spring", Ease::Spring},
                                                                   {"Shake", Ease::Shake},
                                                                   {"Punch", Ease::Punch},
                                                                   {"PingPong", Ease::PingPong}};
    engine::registerEnum<Ease>("Ease", members);
}

} // namespace tween
