/*
 * Moves through a chain of scene objects and ends by loading a scene. Each shot activates its Next
 * and hides its Parent; the one without a Next shows the loading panel and requests the following
 * scene. Finishing, skipping and the story button all pass through loadByName, which drops a
 * request while a load is running. Animation events reach the handlers through the names
 * registered at the end, while key presses, the slide and the ragdoll are polled in update.
 */
#include "ui/intro_cinematic.h"

#include <cstddef>

#include "core/game_prefs.h"
#include "core/pref_keys.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/input/raw_input.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/store.h"
#include "ui/hud_widgets.h"
#include "ui/screen_effects.h"

namespace {

// Callers show their loading panel first, so on the early return it is already up for the load
// under way.
void loadByName(engine::Engine& e, const char* name) {
    auto& scenes = engine::SceneManager::install(e);
    if (scenes.isLoading()) return; // the last shot and a skip in the same moment, or a double tap
    scenes.loadSceneAsync(name);
}

void loadNextScene(engine::Engine& e) {
    loadByName(e, intro::kNextScene);
}

// An unassigned object or one without a T is skipped, so a shot with no fader still plays.
template <class T> void setComponentEnabled(const engine::Ref<engine::SceneObject>& obj, bool on) {
    if (!obj) return;
    if (auto* c = obj->getComponent<T>()) c->setEnabled(on);
}

} // namespace

// ---- Starter ----

void Animation_Controller::start() {
    hud::setShown(Anim1, true);
    // Recorded at the start and not at the end, so an intro that is skipped halfway counts as
    // played too.
    storeOf(engine()).setString(keys::Animation, "Played");
}

void Animation_Controller::update() {
    // Further presses during the load are harmless: the panel is shown again and loadByName
    // returns early.
    auto& in = input::RawInput::of(engine());
    if (in.getKeyDown(input::Key::Escape) || in.getKeyDown(input::Key::Return) || in.getKeyDown(input::Key::Space))
        Skip();
}

void Animation_Controller::Skip() {
    hud::setShown(loadingScreen, true);
    loadNextScene(engine());
}

// ---- Shots ----

void Anim_Changer::Fade_In() {
    // The opposite fade is switched off first, so the two never work on the same fader together.
    setComponentEnabled<FadeOutController>(Fader, false);
    setComponentEnabled<Fade_InController>(Fader, true);
}

void Anim_Changer::Fade_Out() {
    setComponentEnabled<Fade_InController>(Fader, false);
    setComponentEnabled<FadeOutController>(Fader, true);
}

void Anim_Changer::Change_Anim() {
    if (Next) {
        // The next shot is activated before the old one is hidden, so there is no step at which
        // both are off.
        Next->setActive(true);
        hud::setShown(Parent, false);
        return;
    }
    hud::setShown(loadingScreen, true);
    loadNextScene(engine());
}

void Anim_Changer::Play_Sound(int S_Num) {
    // The index is authored in the animation event. A bad one is logged with the object's name and
    // dropped instead of reading outside the vector: with three sounds, 0 to 2 pass.
    if (S_Num < 0 || static_cast<std::size_t>(S_Num) >= Sounds.size()) {
        engine().log().error("Play_Sound: no sound " + std::to_string(S_Num) + " on " + object().name());
        return;
    }
    if (auto* source = object().getComponent<audio::AudioSource>()) source->playOneShot(Sounds[S_Num], 1.0f);
}

void CAm1AnimScript::ActiveEnemy1(int N) {
    if (N < 0 || static_cast<std::size_t>(N) >= Enemy.size()) {
        engine().log().error("ActiveEnemy1: no enemy " + std::to_string(N) + " on " + object().name());
        return;
    }
    // An entry that is in range but unassigned is skipped without a log line.
    hud::setShown(Enemy[N], true);
}

void Cam4_Controller::update() {
    if (!M_Down || !Player) return;
    engine::Transform& t = Player->transform();
    // up() follows the character's own tilt, so the slide runs along its body and not straight
    // down the world. Scaling by the frame time keeps the speed even: a frame of 0.02 s moves it
    // 0.03 units.
    t.setPosition(t.position() - t.up() * (kSlidePerSecond * engine().time().dt()));
}

void Cam4_Controller::Jump() {
    if (!Player) return;
    // The player becomes a sibling of this object, so it is no longer carried by this object's
    // transform. M_Down is left as it is: a slide under way goes on until StopSlideDown.
    Player->setParent(object().parent());
    if (auto* animator = Player->getComponent<anim::Animator>()) animator->setTrigger("Jump");
}

void StoryBtnController::storyOnClick() {
    hud::setShown(loadingScreen, true);
    loadByName(engine(), intro::kScene);
}

// ---- Ragdoll ----

void RagdollScript::setKinematic(bool on) {
    // Kinematic bodies are not moved by forces or gravity, which leaves the pose to the animator;
    // clearing the flag hands the limbs to the physics.
    std::vector<physics::Rigidbody*> bodies;
    object().getComponentsInChildren(bodies, true);
    for (physics::Rigidbody* b : bodies)
        b->isKinematic = on;
}

void RagdollScript::start() {
    setKinematic(true);
}

void RagdollScript::update() {
    if (!input::RawInput::of(engine()).getKeyDown(input::Key::Space)) return;
    setKinematic(false);
    // Left enabled, the animator would go on writing its pose over the falling limbs.
    if (auto* animator = object().getComponent<anim::Animator>()) animator->setEnabled(false);
}

void registerIntroCinematic() {
    // Operations are looked up by these strings, so renaming a C++ member must leave its string
    // unchanged.
    engine::registerType<Animation_Controller>("Animation_Controller")
        .field("Anim1", &Animation_Controller::Anim1)
        .field("Gameplay", &Animation_Controller::Gameplay)
        .field("loadingScreen", &Animation_Controller::loadingScreen)
        .op("Skip", &Animation_Controller::Skip);
    engine::registerType<Anim_Changer>("Anim_Changer")
        .field("Fader", &Anim_Changer::Fader)
        .field("Next", &Anim_Changer::Next)
        .field("Parent", &Anim_Changer::Parent)
        .field("GamePlay", &Anim_Changer::GamePlay)
        .field("loadingScreen", &Anim_Changer::loadingScreen)
        .field("Sounds", &Anim_Changer::Sounds)
        .op("Fade_In", &Anim_Changer::Fade_In)
        .op("Fade_Out", &Anim_Changer::Fade_Out)
        .op("Change_Anim", &Anim_Changer::Change_Anim)
        .op("Play_Sound", &Anim_Changer::Play_Sound);
    engine::registerType<CAm1AnimScript>("CAm1AnimScript")
        .field("Enemy", &CAm1AnimScript::Enemy)
        .op("ActiveEnemy1", &CAm1AnimScript::ActiveEnemy1);
    engine::registerType<Cam4_Controller>("Cam4_Controller")
        .field("Player", &Cam4_Controller::Player)
        .field("M_Down", &Cam4_Controller::M_Down)
        .op("SlideDown", &Cam4_Controller::SlideDown)
        .op("StopSlideDown", &Cam4_Controller::StopSlideDown)
        .op("Jump", &Cam4_Controller::Jump);
    engine::registerType<RagdollScript>("RagdollScript");
    engine::registerType<StoryBtnController>("StoryBtnController")
        .field("loadingScreen", &StoryBtnController::loadingScreen)
        .op("storyOnClick", &StoryBtnController::storyOnClick);
}
