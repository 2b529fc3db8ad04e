// The intro cinematic: a chain of shots, each an object whose animation calls the handlers below by
// name from its events (fades, sounds, enemies coming in, a character sliding and jumping, the next
// shot). The last shot shows the loading panel and loads "AgentIntro". A tap (the scene's skip button)
// or Escape, Enter or Space skips straight there.
#pragma once

#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}

namespace intro {
inline constexpr const char* kNextScene = "AgentIntro";
inline constexpr const char* kScene = "Intro";
}

// Starts the chain and records that the cinematic has been played.
class Animation_Controller : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Anim1;
    engine::Ref<engine::SceneObject> Gameplay;      // authored; nothing reads it
    engine::Ref<engine::SceneObject> loadingScreen; // shown when the intro is skipped

    void start() override;
    void update() override;
    void Skip();
};

// On each shot.
class Anim_Changer : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Fader; // carries Fade_InController (to black) and FadeOutController
    engine::Ref<engine::SceneObject> Next;  // none on the last shot
    engine::Ref<engine::SceneObject> Parent;
    engine::Ref<engine::SceneObject> GamePlay; // authored; nothing reads it
    engine::Ref<engine::SceneObject> loadingScreen;
    std::vector<engine::AssetRef> Sounds;

    void Fade_In();
    void Fade_Out();
    void Change_Anim();
    void Play_Sound(int S_Num);
};

// On a shot that brings in enemy figures.
class CAm1AnimScript : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> Enemy;
    void ActiveEnemy1(int N);
};

// On a shot with a character that slides down (1.5 units a second along its own down axis) and jumps.
class Cam4_Controller : public engine::Component {
public:
    static constexpr float kSlidePerSecond = 1.5f;
    engine::Ref<engine::SceneObject> Player;
    bool M_Down = false;

    void update() override;
    void SlideDown() { M_Down = true; }
    void StopSlideDown() { M_Down = false; }
    void Jump();
};

// A character built as a ragdoll: held by its animation until Space lets it fall.
class RagdollScript : public engine::Component {
public:
    void start() override;
    void update() override;
    void setKinematic(bool on);
};

// The main menu's story button: plays the intro again.
class StoryBtnController : public engine::Component {
public:
    engine::Ref<engine::SceneObject> loadingScreen;
    void storyOnClick();
};

void registerIntroCinematic();
