// The autoplay bot: plays the mission on screen as a player would. It reads the world freely (where the
// enemies and the player are, the navmesh, what the HUD shows) but acts only through a finger's paths:
// presses on the HUD's buttons through the UI event system, one finger dragging on the view through the
// touch list, and the movement stick's axes through the joystick's override (as the driver sets them).
// It never writes a field of the game or calls one of its operations.
//
// Each frame at the input phase it looks at the screen: the briefing's start button when it shows, else
// the nearest living enemy (a terrorist first, since all of them shoot once one is hit; else a patrol
// soldier or a scripted gunman of either kind) — a route to him on the navmesh, the view turned along the route, and once he is in sight and range the view on his head or
// body (whichever it can see, the body first) and the fire button held. It reloads an empty
// gun, switches to the gun the mission asks for, and throws grenades at patrol soldiers when the mission
// wants grenade kills. It declines the low-health offer's video and plays on.
// On a hostage level it reads the hint once the fire starts and shoots the water pipe as soon as it sees it.
// On a bomb level it plants the bomb (after the kills the mission counts) and runs clear of the blast.
//
// In the main menu it taps its way to a mission as a player does: the start cash when it is offered,
// play, the level it was asked for (or the one the menu pre-selects), next, one purchase it can afford in
// the gun selection, then start. After the outcome it taps the screen's way back to the menu.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/sim/bot_steering.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
namespace physics {
class Collider;
}
class BombCollisionController;
class PlayerTriggerController;
class MainMenuController;
class ShipEnemy;
class TriggerObjectBehaviour;
class UIController;
namespace ui {
class Button;
}
namespace kit {
class Weapon;
}

namespace bot {

class Bot final : public engine::Engine::System {
public:
    explicit Bot(engine::Engine& engine); // adds itself to the input phase, off
    ~Bot() override;
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    void setEnabled(bool on); // off lifts every finger and gives the stick back
    // The level to pick in the menu; 0 takes the one the menu pre-selects.
    void setTargetLevel(int level) { targetLevel_ = level; }
    bool enabled() const { return enabled_; }
    const std::string& lastAction() const { return lastAction_; } // for the log: what it did last

    void run(engine::Engine& engine, engine::Engine::Phase phase) override;

    static constexpr int kLookFinger = 7;         // the finger that drags the view
    static constexpr int kFirstPointer = 3000;    // pointer ids of its button presses
    static constexpr float kMaxTurnPerFrame = 12; // degrees: a quick flick, not a snap

private:
    struct Press {
        engine::Ref<engine::SceneObject> button;
        int pointer = 0;
        uint64_t releaseFrame = 0; // 0 = held until let go
    };
    struct Buttons {
        engine::Ref<engine::SceneObject> fire, reload, nextWeapon, grenade, start, hint, hintGotIt, plant;
    };

    void findButtons();
    bool press(const engine::Ref<engine::SceneObject>& button, bool hold);
    void letGo(const engine::Ref<engine::SceneObject>& button);
    bool holding(const engine::Ref<engine::SceneObject>& button) const;
    void releaseDue();
    void releaseAll();

    // This frame's look drag (0 keeps the finger still); the turn it will give, applied next frame.
    Angles drag(engine::Vec2 pixels, const LookModel& model);
    void liftFinger();
    void setStick(engine::Vec2 axes);

    void play();
    void menu(MainMenuController& menu);
    bool answerPrivacyQuestion(MainMenuController& menu);
    void leaveOutcome(UIController& ui);
    // Taps the first shown, interactable button (under `within` when given) whose click calls op.
    bool tapCalling(std::string_view op, const engine::SceneObject* within = nullptr);
    engine::Component* chooseTarget(engine::Vec3 from);
    bool inSight(engine::Vec3 eye, engine::Vec3 point, const engine::Component& target) const;
    bool planRoute(engine::Vec3 from, engine::Vec3 to);
    void walkRoute(engine::Vec3 position, float yaw, engine::Vec3 forward, const LookModel& model,
                   engine::Vec3 goal);
    bool dismissHint(const UIController& ui); // the hint panel hides the HUD until it is read
    // On a hostage level whose fire has started: the pipe in sight is shot, else walked to once no
    // soldier is left. False when there is no pipe to shoot.
    bool shootPipe(engine::Vec3 eye, engine::Vec3 forward, engine::Vec3 position, float yaw,
                   const LookModel& model, const kit::Weapon* weapon);
    // Bomb levels (bot_bombs.cpp): the bomb in hands held to arm it; the pick-up, zone, spot and the run
    // from the countdown. False when there is no bomb work to do now.
    bool bombCountdownRunning(const UIController& ui) const;
    bool holdBombInHands(const UIController& ui);
    bool bombWork(engine::Vec3 position, float yaw, engine::Vec3 forward, const LookModel& model);
    // The view turned toward aimPoint and the fire button worked once it is on it; `ready` is the weapon
    // when it can fire now, else null (the button is let go).
    void aimAndFire(engine::Vec3 eye, engine::Vec3 forward, engine::Vec3 aimPoint, float halfSize,
                    const LookModel& model, const kit::Weapon* ready);

    engine::Engine& engine_;
    bool enabled_ = false;
    std::string lastAction_;

    std::vector<Press> presses_;
    Buttons buttons_;
    engine::Ref<engine::Component> buttonsFor_; // the game controller whose scene they were found in
    int targetLevel_ = 0;
    bool boughtThisVisit_ = false; // one store purchase per trip from the title screen to a mission
    engine::Ref<engine::Component> menu_; // the main menu's controller while its scene is up
    std::vector<ui::Button*> scratch_; // the button search's list, kept for its storage
    uint64_t nextPressFrame_ = 0;               // switch/reload/grenade taps are spaced out

    bool fingerDown_ = false;
    engine::Vec2 fingerAnchor_{0, 0};
    engine::Vec2 fingerAt_{0, 0};
    Angles pendingTurn_; // commanded last frame, applied by the look this frame
    Angles pendingNext_; // commanded this frame
    bool stickHeld_ = false;
    engine::Ref<engine::Component> stick_; // the joystick given the axes

    engine::Ref<engine::Component> target_; // the enemy's own component (ShipEnemy, EnemyBase,
                                            // EnemyController, TerroristController)
    engine::Ref<engine::Component> zonesOf_;     // whose zones these are
    engine::Ref<physics::Collider> head_, body_; // the target's hit zones
    PathFollower route_;
    engine::Vec3 routeGoal_{0.0f};
    double nextPlanTime_ = 0;
    double nextTargetTime_ = 0;
    engine::Vec3 progressMark_{0.0f};
    double progressTime_ = 0;
    double sidestepUntil_ = 0;
    float sidestepSign_ = 1;
    bool throwing_ = false; // a grenade is raised and being aimed
    double throwStarted_ = 0;
    double nextThrowTime_ = 0; // after the last throw's blast
    std::vector<BombCollisionController*> bombProps_; // scratch lists of the bomb work
    std::vector<PlayerTriggerController*> zones_;
    std::vector<TriggerObjectBehaviour*> spots_;
};

} // namespace bot
