/*
 * Steps state machine playback for components, driven by one system per engine. Enabling an
 * Animator puts it on that system's list, disabling takes it off, and the walk gives each one
 * either scaled or real frame time. Setters, queries and play() first go through ensure(), which
 * builds playback_ from the controller name when needed; without a controller they do nothing or
 * return a neutral value. Clip events come back through the sink passed to playback_.advance and
 * are called by name on the components of the same object.
 */
#include "platform/animation/animator.h"
#include "platform/animation/state_pose.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"

namespace anim {

namespace {

// Every enabled animator of one engine, advanced after routines. Removal during the walk (an event
// disabling another animator) leaves a hole that is closed after the walk.
class AnimationSystem final : public engine::Engine::System {
public:
    // Creates the system and registers its phase together on first use; later calls find the
    // service, so it is not added to the phase twice.
    static AnimationSystem& of(engine::Engine& e) {
        if (auto* s = e.service<AnimationSystem>()) return *s;
        auto& s = e.setService(std::make_unique<AnimationSystem>());
        e.addSystem(engine::Engine::Phase::AfterRoutines, &s, 0);
        return s;
    }
    // The duplicate check keeps an animator from being advanced twice in a frame. Appending during
    // a walk works because run() indexes and rereads size(), so an animator enabled by an event is
    // still advanced in that same walk.
    void add(Animator* a) {
        if (std::find(live_.begin(), live_.end(), a) == live_.end()) live_.push_back(a);
    }
    void remove(Animator* a) {
        auto it = std::find(live_.begin(), live_.end(), a);
        if (it == live_.end()) return;
        // Erasing here would shift later entries left under the running index, and the next
        // animator would miss this frame.
        if (walking_) {
            *it = nullptr;
            holes_ = true;
        } else {
            live_.erase(it);
        }
    }
    void run(engine::Engine& e, engine::Engine::Phase) override {
        const auto scaled = static_cast<float>(e.time().deltaTime);
        const auto real = static_cast<float>(e.time().unscaledDeltaTime);
        walking_ = true;
        for (std::size_t i = 0; i < live_.size(); ++i) {
            Animator* a = live_[i];
            if (!a) continue;
            e.guarded(*a, "animate", [&] { a->advance(a->unscaledTime ? real : scaled); });
        }
        walking_ = false;
        if (holes_) {
            live_.erase(std::remove(live_.begin(), live_.end(), nullptr), live_.end());
            holes_ = false;
        }
    }

private:
    std::vector<Animator*> live_;
    bool walking_ = false;
    bool holes_ = false;
};

} // namespace

void Animator::awake() {
    ensure();
}

void Animator::onEnable() {
    AnimationSystem::of(engine()).add(this);
    listed_ = true;
}

void Animator::onDisable() {
    // Without listed_, disabling an animator that was never added could create the system just to
    // search it.
    if (listed_) AnimationSystem::of(engine()).remove(this);
    listed_ = false;
}

// Resolves lazily, and again whenever the field names another controller (content, driver, code).
bool Animator::ensure() const {
    // Only names are compared, so a controller added again to the library under the same name does
    // not replace the one already playing.
    if (const Controller* c = playback_.controller(); c && c->name == controller.name) return true;
    // A name that failed is remembered, so it is looked up and logged once and not on every call.
    // Loading that controller later has no effect here until the name changes or setController()
    // succeeds.
    if (tried_ && triedName_ == controller.name) return false;
    tried_ = true;
    triedName_ = controller.name;
    if (!controller) return false;
    auto c = controllers().find(controller.name);
    if (!c) {
        engine().log().error("Animator on " + object().path() + ": unknown controller \"" + controller.name +
                             "\"");
        return false;
    }
    playback_.reset(std::move(c));
    return true;
}

// The lookup comes first, so an unknown name leaves the current playback alone. The field and
// playback_ must change together: with a stale field, the next ensure() would see a different name
// and switch back.
bool Animator::setController(std::string_view name) {
    auto c = controllers().find(name);
    if (!c) return false;
    controller = engine::AssetRef{"controller", std::string(name)};
    playback_.reset(std::move(c));
    return true;
}

// Reports a name once per animator, as setters may run every frame. The kind is not part of the
// key, so a name reported as a float is not reported again as a bool.
void Animator::missingParameter(std::string_view name, const char* kind) const {
    if (std::find(reported_.begin(), reported_.end(), name) != reported_.end()) return;
    reported_.emplace_back(name);
    engine().log().error("Animator on " + object().path() + ": " + kind + " parameter \"" +
                         std::string(name) + "\" does not exist");
}

void Animator::setFloat(std::string_view name, float value) {
    if (ensure() && !playback_.setFloat(name, value)) missingParameter(name, "float");
}
void Animator::setBool(std::string_view name, bool value) {
    if (ensure() && !playback_.setBool(name, value)) missingParameter(name, "bool");
}
void Animator::setTrigger(std::string_view name) {
    if (ensure() && !playback_.setTrigger(name)) missingParameter(name, "trigger");
}
void Animator::resetTrigger(std::string_view name) {
    if (ensure() && !playback_.resetTrigger(name)) missingParameter(name, "trigger");
}
float Animator::getFloat(std::string_view name) const {
    return ensure() ? playback_.getFloat(name) : 0.0f;
}
bool Animator::getBool(std::string_view name) const {
    return ensure() && playback_.getBool(name);
}
bool Animator::hasParameter(std::string_view name) const {
    return ensure() && playback_.hasParam(name);
}

void Animator::play(std::string_view state, int layer, float normalizedTime) {
    if (!ensure()) return;
    if (!playback_.play(state, layer, normalizedTime))
        engine().log().error("Animator on " + object().path() + ": no state \"" + std::string(state) +
                             "\" on layer " + std::to_string(layer));
}

std::string_view Animator::currentStateName(int layer) const {
    return ensure() ? playback_.stateName(layer) : std::string_view();
}
bool Animator::isInState(int layer, std::string_view state) const {
    return ensure() && playback_.isInState(layer, state);
}
float Animator::normalizedTime(int layer) const {
    return ensure() ? playback_.normalizedTime(layer) : 0.0f;
}
int Animator::layerCount() const {
    return ensure() ? playback_.layerCount() : 0;
}
int Animator::layerIndex(std::string_view name) const {
    return ensure() ? playback_.controller()->findLayer(name) : -1;
}

void Animator::advance(float dt) {
    if (ensure()) playback_.advance(dt, speed, this);
}

Playback& Animator::playback() {
    ensure();
    return playback_;
}

// Like a message sent to the object: every component with an operation of that name and arity runs it.
void Animator::animationEvent(const Event& e) {
    auto& eng = engine();
    auto& obj = object();
    bool received = false;
    const auto& comps = obj.components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        engine::Component* c = comps[i].get();
        const engine::TypeInfo* info = engine::registry().find(*c);
        if (!info || !info->findOp(e.call, e.args.size())) continue;
        // Set before the call, so an operation that fails is reported with its own error and not
        // also as a missing receiver.
        received = true;
        eng.guarded(*c, e.call, [&] {
            std::string error;
            if (!engine::call(*c, e.call, e.args, error)) eng.reportError(*c, e.call, error);
        });
    }
    if (!received)
        eng.log().error("Animator on " + obj.path() + ": animation event \"" + e.call + "\" has no receiver");
}

void registerTypes() {
    ControllerLibrary::registerAssetKind();
    detail::registerStatePose();
    // "Play" is registered twice and told apart by argument count: one argument runs opPlay1,
    // which uses layer -1 and time 0, and three run opPlay.
    engine::registerType<Animator>("Animator")
        .field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("applyRootMotion", &Animator::applyRootMotion)
        .field("unscaledTime", &Animator::unscaledTime)
        .op("SetFloat", &Animator::opSetFloat)
        .op("SetBool", &Animator::opSetBool)
        .op("SetTrigger", &Animator::opSetTrigger)
        .op("ResetTrigger", &Animator::opResetTrigger)
        .op("GetBool", &Animator::opGetBool)
        .op("GetFloat", &Animator::opGetFloat)
        .op("Play", &Animator::opPlay)
        .op("Play", &Animator::opPlay1)
        .op("GetCurrentStateName", &Animator::opStateName);
}

} // namespace anim
