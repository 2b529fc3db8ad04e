/*
 * Merges the touches reported between frames into one list per frame, then plays that list out to
 * the UI event system and the joysticks. Reports only queue up in pending_; beginFrame, run by the
 * engine at the input phase, ages the old touches, applies the queue in order and calls dispatch.
 * touches_ therefore holds still between two input phases. extra_ runs parallel to touches_, so
 * the two must be grown, shrunk and compacted together.
 */
#include "platform/touch/touch_input.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/touch/joystick.h"
#include "platform/ui/event_system.h"

namespace touch {

namespace {

class TouchSystem final : public engine::Engine::System {
public:
    explicit TouchSystem(TouchInput& in) : in_(in) {}
    void run(engine::Engine&, engine::Engine::Phase) override { in_.beginFrame(); }

private:
    TouchInput& in_;
};

// input is declared before system because members are built in that order and system keeps a
// reference to input.
struct TouchService {
    explicit TouchService(engine::Engine& e) : input(e) {}
    TouchInput input;
    TouchSystem system{input};
};

bool isEnd(Phase p) {
    return p == Phase::Ended || p == Phase::Canceled;
}

} // namespace

TouchInput::TouchInput(engine::Engine& e) : engine_(&e) {
    touches_.reserve(10);
    extra_.reserve(10);
    pending_.reserve(16);
}

TouchInput& TouchInput::of(engine::Engine& e) {
    if (auto* s = e.service<TouchService>()) return s->input;
    auto& s = e.setService(std::make_unique<TouchService>(e));
    e.addSystem(engine::Engine::Phase::Input, &s.system, 0);
    return s.input;
}

void TouchInput::report(const Touch& t) {
    pending_.push_back(t);
}

// Queues an Ended copy of each live touch, so the ends reach the UI and the joysticks by the
// normal path at the next beginFrame; touches_ itself is unchanged until then.
void TouchInput::releaseAll() {
    for (const auto& t : touches_) {
        if (isEnd(t.phase)) continue;
        Touch end = t;
        end.phase = Phase::Ended;
        end.deltaPosition = engine::Vec2(0, 0);
        pending_.push_back(end);
    }
}

const Touch* TouchInput::find(int fingerId) const {
    for (const auto& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// Looks the event system up without installing it, so the answer is false while there is none.
bool TouchInput::isPointerOverUI(int fingerId) const {
    auto* ui = engine_->service<ui::EventSystem>();
    return ui && ui->isPointerOverUI(fingerId);
}

void TouchInput::addJoystick(Joystick* j) {
    if (std::find(joysticks_.begin(), joysticks_.end(), j) == joysticks_.end()) joysticks_.push_back(j);
}

void TouchInput::removeJoystick(Joystick* j) {
    auto it = std::find(joysticks_.begin(), joysticks_.end(), j);
    if (it != joysticks_.end()) joysticks_.erase(it);
}

void TouchInput::beginFrame() {
    const auto frameDt = static_cast<float>(engine_->time().unscaledDeltaTime);
    // Last frame's ended fingers leave; the rest stand still unless they report.
    std::size_t w = 0;
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        if (isEnd(touches_[i].phase)) continue;
        touches_[w] = touches_[i];
        touches_[w].phase = Phase::Stationary;
        touches_[w].deltaPosition = engine::Vec2(0, 0);
        touches_[w].deltaTime = frameDt;
        extra_[w].began = false;
        ++w;
    }
    touches_.resize(w);
    extra_.resize(w);
    for (const Touch& p : pending_) {
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const Touch& t) { return t.fingerId == p.fingerId; });
        // A finger's first report makes a new entry. If that report is already Ended, the entry
        // still counts as began, so dispatch sends both down and up; if it is Moved or Stationary,
        // it is turned into Began.
        if (it == touches_.end() || (p.phase == Phase::Began && isEnd(it->phase))) {
            if (it != touches_.end()) { // a finger id reused in one frame: the old touch is over
                const auto i = static_cast<std::size_t>(it - touches_.begin());
                touches_.erase(it);
                extra_.erase(extra_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            Touch t = p;
            if (t.phase != Phase::Began && !isEnd(t.phase)) t.phase = Phase::Began;
            touches_.push_back(t);
            extra_.push_back(Extra{true});
            continue;
        }
        const auto i = static_cast<std::size_t>(it - touches_.begin());
        Touch& t = *it;
        // Several reports in one frame add up: moves of 3 and 4 pixels along one line leave a
        // delta of 7 at the last position.
        t.deltaPosition += p.deltaPosition;
        t.position = p.position;
        t.deltaTime = p.deltaTime;
        // A finger that went down this frame reads Began until it ends; otherwise the latest phase.
        if (isEnd(p.phase))
            t.phase = p.phase;
        else if (!extra_[i].began)
            t.phase = p.phase == Phase::Began ? Phase::Moved : p.phase;
    }
    pending_.clear();
    dispatch();
}

void TouchInput::dispatch() {
    auto& ui = ui::EventSystem::of(*engine_);
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        const Touch t = touches_[i];
        const bool began = extra_[i].began;
        if (began) {
            ui.pointerDown(t.fingerId, t.position);
            // The first free joystick in registration order that accepts the finger takes it; the
            // break keeps one finger from driving two.
            for (Joystick* j : joysticks_) {
                if (j->isHeld() || !j->contains(t.position)) continue;
                if (uiCompatibility_) {
                    engine::SceneObject* hit = ui.hitTest(t.position);
                    if (!hit || !hit->isChildOf(j->object())) continue;
                }
                j->take(t.fingerId, t.position);
                break;
            }
        } else if (t.phase == Phase::Moved) {
            ui.pointerMove(t.fingerId, t.position);
        }
        // Runs for Stationary fingers too, so the axes stay right if the joystick's area moves
        // under a resting finger.
        for (Joystick* j : joysticks_)
            if (j->fingerId() == t.fingerId) j->follow(t.position);
        // The end is handled last, so a tap that began and ended within one frame still gets its
        // pointerDown before its pointerUp.
        if (isEnd(t.phase)) {
            ui.pointerUp(t.fingerId, t.position);
            for (Joystick* j : joysticks_)
                if (j->fingerId() == t.fingerId) j->release();
        }
    }
}

} // namespace touch
