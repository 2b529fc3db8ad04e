// The autoplay bot. Sections: fingers and buttons · the menus · the mission on screen · fighting · walking.
#include "apps/sim/bot.h"
#include "apps/sim/bot_world.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "core/game_controller.h"
#include "core/level_controller.h"
#include "core/moble_input_controller.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_controller.h"
#include "enemies/ship_enemy.h"
#include "enemies/terrorist_controller.h"
#include "missions/hostage_level_controller.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/throwable.h"
#include "platform/kit/weapon.h"
#include "platform/kit/weapon_holder.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/navigation/nav_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/render/screen.h"
#include "platform/touch/joystick.h"
#include "platform/touch/touch_input.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "services/dialog_box.h"
#include "core/game_prefs.h"
#include "core/pref_keys.h"
#include "ui/level_btn_controller.h"
#include "ui/main_menu_controller.h"
#include "ui/weapon_selection_btn_controller.h"
#include "ui/weapon_selection_controller.h"
#include "ui/ui_controller.h"

namespace bot {

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

constexpr float kFingerRoam = 250;      // pixels the look finger moves from where it went down
constexpr float kCornerReach = 0.6f;    // a path corner this close counts as reached
constexpr double kReplanSeconds = 0.75; // the route is worked out again this often
constexpr double kRetargetSeconds = 1.0;
constexpr float kCloseEnough = 12;                 // in sight and this close, the bot stops walking to shoot
constexpr float kGrenadeMin = 7, kGrenadeMax = 13; // throws only from outside the blast
constexpr uint64_t kMenuTapFrames = 20;            // between two taps in the menus: a player's pace
constexpr uint64_t kCashLandsFrames = 60;          // the start cash flies to the balance in 0.5 s

// The store's cheapest purchase, which the bot makes once per trip through the gun selection.
constexpr std::string_view kStoreBuy = "PurchaseMedicalKits";
// Ways forward inside the gun selection, in order: the carousel's done (back to the pop-up), the pop-up's start.
constexpr std::string_view kGunSelectionForward[] = {"doneSelection", "nextFromGunSelection"};

bool shown(const engine::Ref<SceneObject>& o) {
    return o && o->activeInHierarchy();
}

bool calls(const std::vector<ui::Binding>& list, std::string_view op) {
    return std::any_of(list.begin(), list.end(), [&](const ui::Binding& b) { return b.call == op; });
}

} // namespace

physics::BodyId playerBody() {
    GameController* gc = GameController::instance.get();
    if (gc && gc->playerWeapons && gc->playerWeapons->body) return gc->playerWeapons->body->body();
    return {};
}

// Enemies are terrorists, patrol soldiers or scripted gunmen of either kind; the bot knows each by its own
// component (bot_world.h).
bool isDown(const engine::Component& enemy) {
    if (auto* t = dynamic_cast<const TerroristController*>(&enemy)) return t->dead;
    if (auto* s = dynamic_cast<const ShipEnemy*>(&enemy)) return s->Dead;
    if (auto* b = dynamic_cast<const EnemyBase*>(&enemy)) return b->isDead;
    if (auto* c = dynamic_cast<const EnemyController*>(&enemy)) return c->isDead;
    return true;
}

bool isScripted(const engine::Component& enemy) {
    return !dynamic_cast<const ShipEnemy*>(&enemy) && !dynamic_cast<const TerroristController*>(&enemy);
}

physics::Collider* zoneOf(const engine::Component& enemy, std::string_view zone) {
    const std::string tag = isScripted(enemy) ? "Enemy" + std::string(zone) : std::string(zone);
    std::vector<physics::Collider*> colliders;
    enemy.object().getComponentsInChildren<physics::Collider>(colliders);
    for (physics::Collider* c : colliders)
        if (!c->isTrigger && c->enabled() && c->object().compareTag(tag)) return c;
    return nullptr;
}

Vec3 centreOf(const physics::Collider& c) {
    return c.object().transform().transformPoint(c.center);
}

const nav::NavMesh* activeMesh(engine::Engine& e) {
    nav::NavSystem* system = nav::NavSystem::find(e);
    if (!system) return nullptr;
    for (nav::NavMeshSurface* s : system->surfaces())
        if (s->isActiveAndEnabled() && s->mesh()) return s->mesh();
    return nullptr;
}

Bot::Bot(engine::Engine& engine) : engine_(engine) {
    // After the driver's own input (-100), before raw input and the touch list hand this frame's input on.
    engine_.addSystem(engine::Engine::Phase::Input, this, -90);
}

Bot::~Bot() {
    releaseAll();
    engine_.removeSystem(this);
}

void Bot::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (!on) releaseAll();
    target_.reset();
    route_.clear();
    throwing_ = false;
    // Timers start over, so a mission plays the same whatever the bot played before it.
    nextPressFrame_ = 0;
    nextPlanTime_ = nextTargetTime_ = sidestepUntil_ = nextThrowTime_ = 0;
    progressTime_ = -1e9;
    progressMark_ = Vec3(1e9f);
    forgetLevel();
}

// ---- fingers and buttons ----

void Bot::findButtons() {
    buttons_ = {};
    std::vector<ui::Button*> all;
    for (const auto& scene : engine_.scenes())
        for (SceneObject* root : scene->roots())
            root->getComponentsInChildren<ui::Button>(all, true);
    for (ui::Button* b : all) {
        SceneObject* o = &b->object();
        const auto any = [&](std::string_view op) {
            return calls(b->onClick, op) || calls(b->onPress, op) || calls(b->onRelease, op);
        };
        if (calls(b->onPress, "onFireBtnDown") || calls(b->onClick, "onFireBtnDown")) buttons_.fire = o;
        if (any("reloadWeapon") || any("Reload")) buttons_.reload = o;
        if (any("SwitchWeapon")) buttons_.nextWeapon = o;
        if (any("startMissionOnClick")) buttons_.start = o;
        if (any("showHintOnClick")) buttons_.hint = o;
        if (any("hintGotItOnClick")) buttons_.hintGotIt = o;
        if (calls(b->onPress, "StartBombPlant")) buttons_.plant = o;
        if (any("Zoom") || any("zoomBtnOnClick")) buttons_.zoom = o;
        for (const ui::Binding& bind : b->onClick)
            if (bind.call == "selectBomb" && !bind.args.empty() && bind.args[0].isInteger() &&
                bind.args[0].asInt() == 1)
                buttons_.grenade = o;
    }
    if (GameController* gc = GameController::instance.get(); gc && gc->ui) {
        if (!buttons_.start) buttons_.start = gc->ui->startMissionBtn;
        if (!buttons_.grenade) buttons_.grenade = gc->ui->grenadeBtn;
    }
}

bool Bot::holding(const engine::Ref<SceneObject>& button) const {
    return std::any_of(presses_.begin(), presses_.end(),
                       [&](const Press& p) { return p.button.get() == button.get(); });
}

bool Bot::press(const engine::Ref<SceneObject>& button, bool hold) {
    if (!button) return false;
    if (holding(button)) return true;
    int pointer = kFirstPointer;
    while (
        std::any_of(presses_.begin(), presses_.end(), [&](const Press& p) { return p.pointer == pointer; }))
        ++pointer;
    std::string reason;
    if (!ui::EventSystem::of(engine_).pressObject(*button, pointer, &reason)) {
        lastAction_ = "press refused: " + reason;
        return false;
    }
    presses_.push_back({button, pointer, hold ? 0 : engine_.time().frameCount + 1});
    lastAction_ = "pressed " + button->path();
    return true;
}

void Bot::letGo(const engine::Ref<SceneObject>& button) {
    for (auto it = presses_.begin(); it != presses_.end(); ++it) {
        if (it->button.get() != button.get()) continue;
        auto& ui = ui::EventSystem::of(engine_);
        if (!it->button || !ui.releaseObject(*it->button, it->pointer)) ui.pointerUp(it->pointer, Vec2(0, 0));
        presses_.erase(it);
        return;
    }
}

void Bot::releaseDue() {
    const uint64_t now = engine_.time().frameCount;
    auto& ui = ui::EventSystem::of(engine_);
    std::erase_if(presses_, [&](const Press& p) {
        if (p.releaseFrame == 0 || p.releaseFrame > now) return false;
        if (!p.button || !ui.releaseObject(*p.button, p.pointer)) ui.pointerUp(p.pointer, Vec2(0, 0));
        return true;
    });
}

void Bot::releaseAll() {
    auto& ui = ui::EventSystem::of(engine_);
    for (const Press& p : presses_)
        if (!p.button || !ui.releaseObject(*p.button, p.pointer)) ui.pointerUp(p.pointer, Vec2(0, 0));
    presses_.clear();
    liftFinger();
    if (stickHeld_) {
        // The stick it moved, also when the screen has hidden it since.
        if (auto* j = static_cast<touch::Joystick*>(stick_.get())) j->clearOverride();
        stick_.reset();
        stickHeld_ = false;
    }
}

// The price on the store's entry that a button calling op buys (its argument is the entry), or -1.
static int storePrice(const SceneObject& store, std::string_view op) {
    const auto* shop = store.getComponent<WeaponSelectionController>();
    if (!shop) return -1;
    std::vector<ui::Button*> buttons;
    store.getComponentsInChildren<ui::Button>(buttons, true);
    for (const ui::Button* b : buttons)
        for (const ui::Binding& bind : b->onClick) {
            if (bind.call != op || bind.args.empty() || !bind.args[0].isInteger()) continue;
            const auto index = static_cast<std::size_t>(bind.args[0].asInt());
            if (index < shop->weapons.size() && shop->weapons[index]) return shop->weapons[index]->gunPrice;
        }
    return -1;
}

// Grown to full size with its parents: a button still popping in is not tapped yet.
static bool fullSize(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->transform().localScale().x < 0.99f) return false;
    return true;
}

bool Bot::tapCalling(std::string_view op, const SceneObject* within) {
    scratch_.clear();
    for (const auto& scene : engine_.scenes())
        for (SceneObject* root : scene->roots())
            if (root->activeInHierarchy()) root->getComponentsInChildren<ui::Button>(scratch_);
    for (ui::Button* b : scratch_) {
        if (!b->interactable || !b->isActiveAndEnabled() || !calls(b->onClick, op)) continue;
        SceneObject& o = b->object();
        if (within && &o != within && !o.isChildOf(*within)) continue;
        if (!fullSize(o)) continue;
        return press(&o, false);
    }
    return false;
}

Angles Bot::drag(Vec2 pixels, const LookModel& model) {
    touch::TouchInput& touches = touch::TouchInput::of(engine_);
    auto& ui = ui::EventSystem::of(engine_);
    touch::Touch t;
    t.fingerId = kLookFinger;
    t.deltaTime = static_cast<float>(engine_.time().unscaledDeltaTime);
    if (!fingerDown_) {
        // Down on a bare spot of the view's half of the screen, away from every control.
        const Vec2 size = render::screen(engine_).size();
        bool found = false;
        for (float y = 0.55f; y <= 0.9f && !found; y += 0.07f)
            for (float x = 0.6f; x <= 0.85f && !found; x += 0.05f) {
                const Vec2 p(size.x * x, size.y * y);
                if (!ui.hitTest(p)) {
                    fingerAnchor_ = p;
                    found = true;
                }
            }
        if (!found) return {};
        t.phase = touch::Phase::Began;
        t.position = fingerAnchor_;
        touches.report(t);
        fingerAt_ = fingerAnchor_;
        fingerDown_ = true;
        return {}; // a finger going down does not turn the view
    }
    const Vec2 next = fingerAt_ + pixels;
    if (glm::length(next - fingerAnchor_) > kFingerRoam || ui.hitTest(next)) {
        liftFinger(); // the finger would leave the bare area: lift it and put it down again
        return {};
    }
    t.phase = touch::Phase::Moved; // also with no movement: a still finger must stop the turn
    t.position = next;
    t.deltaPosition = pixels;
    touches.report(t);
    fingerAt_ = next;
    return turnOf(pixels, model);
}

void Bot::liftFinger() {
    if (!fingerDown_) return;
    touch::Touch t;
    t.fingerId = kLookFinger;
    t.phase = touch::Phase::Ended;
    t.position = fingerAt_;
    t.deltaTime = static_cast<float>(engine_.time().unscaledDeltaTime);
    touch::TouchInput::of(engine_).report(t);
    fingerDown_ = false;
}

void Bot::setStick(Vec2 axes) {
    GameController* gc = GameController::instance.get();
    touch::Joystick* stick = gc && gc->input ? gc->input->walker.get() : nullptr;
    if (!stick) return;
    if (stick_.get() != stick) {
        if (auto* old = static_cast<touch::Joystick*>(stick_.get())) old->clearOverride();
        stick_ = stick;
    }
    stick->setOverride(axes);
    stickHeld_ = true;
}

// ---- the mission on screen ----

void Bot::run(engine::Engine&, engine::Engine::Phase) {
    if (!enabled_) return;
    releaseDue();
    GameController* gc = GameController::instance.get();
    UIController* ui = gc ? gc->ui.get() : nullptr;
    if (!gc || !ui) {
        if (!menu_ && engine_.time().frameCount % 10 == 0) menu_ = engine_.findObjectOfType<MainMenuController>();
        if (auto* m = static_cast<MainMenuController*>(menu_.get())) menu(*m);
        return;
    }
    if (buttonsFor_.get() != gc) {
        buttonsFor_ = gc;
        findButtons();
    } else if (!buttons_.fire && engine_.time().frameCount % 30 == 0) {
        findButtons(); // the HUD may still be on its way
    }
    pendingTurn_ = pendingNext_;
    pendingNext_ = {};
    if (gc->isGameover || gc->missionCompleted()) {
        if (!presses_.empty() || fingerDown_ || stickHeld_) releaseAll();
        leaveOutcome(*ui);
        return;
    }
    const uint64_t frame = engine_.time().frameCount;
    if (shown(ui->levelStartParent)) {
        setStick(Vec2(0, 0));
        liftFinger();
        // The start button pops in; a player taps it once it has grown to full size.
        const engine::Ref<SceneObject>& start = buttons_.start ? buttons_.start : ui->startMissionBtn;
        if (shown(start) && start->transform().localScale().x >= 0.99f && frame >= nextPressFrame_) {
            press(start, false);
            nextPressFrame_ = frame + 30;
        }
        return;
    }
    if (shown(ui->flashBangInstructionPopup)) { // level 5's retry explains the flash-bang first
        if (frame >= nextPressFrame_ && presses_.empty() &&
            tapCalling("gotFlashBangInstructions", ui->flashBangInstructionPopup.get()))
            nextPressFrame_ = frame + kMenuTapFrames;
        return;
    }
    if (dismissHint(*ui)) return;
    if (holdBombInHands(*ui)) return;
    if (!shown(ui->hudParent) || engine_.time().timeScale <= 0) {
        // Nothing to play: a screen is up or the game is paused.
        if (fingerDown_) liftFinger();
        if (holding(buttons_.fire)) letGo(buttons_.fire);
        // The low-health offer stops play until it is answered: the bot declines the video and plays on.
        if (engine_.time().timeScale <= 0 && frame >= nextPressFrame_ && presses_.empty())
            if (auto* offer = engine_.findObjectOfType<DialogBox>();
                offer && offer->negativeButton && shown(&offer->negativeButton->object()) &&
                press(&offer->negativeButton->object(), false))
                nextPressFrame_ = frame + kMenuTapFrames;
        return;
    }
    play();
}

// ---- the menus ----

void Bot::menu(MainMenuController& m) {
    const uint64_t frame = engine_.time().frameCount;
    if (frame < nextPressFrame_ || !presses_.empty() || shown(m.loadingScreen)) return;
    const auto paced = [&](bool tapped) {
        if (tapped) nextPressFrame_ = frame + kMenuTapFrames;
    };
    if (answerPrivacyQuestion(m)) return;
    if (shown(m.exitPopUp)) return paced(tapCalling("OnNoBtnClick", m.exitPopUp.get()));
    if (shown(m.welcomeMsgObj)) {
        if (tapCalling("takeStartCashOnClick", m.welcomeMsgObj.get())) nextPressFrame_ = frame + kCashLandsFrames;
        return;
    }
    if (shown(m.settingsObj)) return paced(tapCalling("backFromSetting", m.settingsObj.get()));
    if (shown(m.storeParent)) {
        SceneObject* store = m.storeParent.get();
        if (!boughtThisVisit_) {
            boughtThisVisit_ = true;
            // A player buys what the balance covers: the store sells only above the price.
            const int price = storePrice(*store, kStoreBuy);
            if (price >= 0 && storeOf(engine_).getInt(keys::Dollars, 0) > price && tapCalling(kStoreBuy, store))
                return paced(true);
        }
        return paced(tapCalling("backFromStore", store));
    }
    if (shown(m.mainMenuParent)) {
        boughtThisVisit_ = false;
        // The welcome with the start cash follows the title screen; a player waits for the gift.
        if (storeOf(engine_).getInt(keys::StartCashAwarded, 0) == 0 && m.isScheduled("GiveStartRewardPopup")) return;
        return paced(tapCalling("nextFromMainMenu", m.mainMenuParent.get()));
    }
    if (shown(m.levelSelectionParent)) {
        if (targetLevel_ > 0) {
            const auto index = static_cast<std::size_t>(targetLevel_ - 1);
            LevelBtnController* b = index < m.levelBtns.size() ? m.levelBtns[index].get() : nullptr;
            if (!b) {
                lastAction_ = "the level list has no level " + std::to_string(targetLevel_);
                return;
            }
            if (shown(b->lockImage)) {
                lastAction_ = "level " + std::to_string(targetLevel_) + " is locked";
                return;
            }
            if (!shown(b->selectedCircle)) return paced(press(&b->object(), false));
        }
        return paced(tapCalling("nextFromlevelSelection", m.levelSelectionParent.get()));
    }
    if (!shown(m.gunSelectionParent)) return;
    SceneObject* guns = m.gunSelectionParent.get();
    // The pop-up's way into the store, while the bot has bought nothing on this trip.
    if (!boughtThisVisit_ && tapCalling("showStoreOnClick", guns)) return paced(true);
    for (std::string_view op : kGunSelectionForward)
        if (tapCalling(op, guns)) return paced(true);
}

// The privacy question comes over the title screen: the bot wants no updates and says No; an address
// entry left open (a test said Yes) it cancels. True while either is up: nothing behind them is tapped.
bool Bot::answerPrivacyQuestion(MainMenuController& m) {
    const auto open = [](SceneObject* o) { return o && o->activeInHierarchy() && !o->destroyPending(); };
    bool tapped = false;
    SceneObject* question = m.object().child("Privacy Policy");
    SceneObject* entry = m.object().child("PolicyEmail");
    if (open(question)) {
        auto* dialog = question->getComponent<DialogBox>();
        tapped = dialog && dialog->negativeButton && fullSize(dialog->negativeButton->object()) &&
                 press(&dialog->negativeButton->object(), false);
    } else if (open(entry)) {
        tapped = tapCalling("Cancel", entry);
    } else {
        return false;
    }
    if (tapped) nextPressFrame_ = engine_.time().frameCount + kMenuTapFrames;
    return true;
}

void Bot::leaveOutcome(UIController& ui) {
    const uint64_t frame = engine_.time().frameCount;
    if (frame < nextPressFrame_ || !presses_.empty()) return;
    // The outcome screens' own way back; the pause menu's is hidden behind them.
    for (const engine::Ref<SceneObject>& screen :
         {ui.buttonParent, ui.gameOverParent, ui.hostageLevelCompleteParent, ui.plantBombCompletedParent})
        if (shown(screen) && tapCalling("loadMainMenu", screen.get())) {
            nextPressFrame_ = frame + kMenuTapFrames;
            return;
        }
}

// ---- fighting ----

void Bot::play() {
    GameController& gc = *GameController::instance;
    kit::WeaponHolder* holder = gc.playerWeapons.get();
    SceneObject* fps = gc.fpsPlayer.get();
    if (!holder || !fps) return;
    auto* look = fps->getComponentInChildren<kit::LookController>();
    MobleInputController* moble = gc.input.get();
    LookModel model;
    if (look) model.lookSensitivity = look->sensitivity;
    if (moble) model.touchSensitivity = moble->sensitivity;
    LevelController* level = gc.level.get();

    const SceneObject& aim = holder->aim ? *holder->aim : holder->object();
    const Vec3 eye = aim.transform().position();
    const Vec3 forward = aim.transform().forward();
    const Vec3 position = fps->transform().position();
    const SceneObject& body = look && look->yawTarget ? *look->yawTarget : (look ? look->object() : *fps);
    const float yaw = anglesOf(body.transform().forward()).yaw;
    const double now = engine_.time().time;
    const uint64_t frame = engine_.time().frameCount;
    if (human()) {
        sense(eye, forward);
        if (now >= nextReadyAt_) { // someone's reaction is over: choose again now, not at the next round
            nextReadyAt_ = 1e300;
            nextTargetTime_ = now;
        }
    }

    // The gun the mission counts kills with, when it asks for one and the player carries it.
    const int required =
        level && level->isSpecialGunKill && !level->isSpeciaGunTaskCompleted ? level->SpecialGunId : 0;
    if (!throwing_ && required > 0 && holder->isOwned(required) && holder->currentSlot != required &&
        frame >= nextPressFrame_ && buttons_.nextWeapon) {
        letGo(buttons_.fire);
        press(buttons_.nextWeapon, false);
        nextPressFrame_ = frame + 20;
    }
    kit::Weapon* weapon = holder->currentWeapon();
    if (!throwing_ && weapon && weapon->capacity() > 0 && weapon->roundsLeft() == 0 &&
        !weapon->isReloading() && frame >= nextPressFrame_ && buttons_.reload) {
        letGo(buttons_.fire);
        press(buttons_.reload, false);
        nextPressFrame_ = frame + 20;
    }

    if (shootPipe(eye, forward, position, yaw, model, weapon)) return;
    if (bombWork(position, yaw, forward, model)) return;

    if (!target_ || isDown(*target_) || !target_->object().activeInHierarchy() || now >= nextTargetTime_ ||
        (human() && !readyFor(*target_))) {
        engine::Component* next = chooseTarget(eye);
        if (next != target_.get()) route_.clear();
        target_ = next;
        nextTargetTime_ = now + kRetargetSeconds;
    }
    if (!target_) {
        letGo(buttons_.fire);
        if (human()) {
            explore(eye, forward, position, yaw, model);
            nextTargetTime_ = std::min(nextTargetTime_, now + 0.1); // whoever it notices is gone for soon
            return;
        }
        setStick(Vec2(0, 0));
        pendingNext_ = drag(Vec2(0, 0), model);
        return;
    }
    engine::Component& enemy = *target_;
    // Where the bot goes to find him: the sharp profile knows, the human one goes where he was last noticed.
    Known* memory = human() ? knownOf(enemy) : nullptr;
    const Vec3 enemyAt = memory ? memory->lastAt : enemy.transform().position();
    if (zonesOf_.get() != &enemy) { // looked up once per target, not every frame
        zonesOf_ = &enemy;
        head_ = zoneOf(enemy, "Head");
        body_ = zoneOf(enemy, "Body");
    }
    const bool wantHead = level && level->isHeadShotKill && !level->isHeadShotTaskCompleted;
    physics::Collider* zone =
        wantHead ? (head_ ? head_.get() : body_.get()) : (body_ ? body_.get() : head_.get());
    Vec3 aimPoint = zone ? centreOf(*zone) : enemy.transform().position() + Vec3(0, 1.1f, 0);
    bool visible = inSight(eye, aimPoint, enemy);
    // Behind low cover only the head may show: aim there instead.
    physics::Collider* other = zone == body_.get() ? head_.get() : body_.get();
    if (!visible && other && inSight(eye, centreOf(*other), enemy)) {
        zone = other;
        aimPoint = centreOf(*other);
        visible = true;
    }
    const float distance = glm::length(aimPoint - eye);
    // A knife reaches only arm's length: the bot walks up to the soldier before it swings.
    const bool melee = weapon && weapon->kind == kit::WeaponKind::Knife;
    const float range = melee ? 45.0f : weapon ? std::min(weapon->range * 0.9f, 45.0f) : 20.0f;
    const float closeEnough = melee ? weapon->range * 0.6f : kCloseEnough;

    // A grenade when the mission wants grenade kills: raised with its button, aimed high, thrown with fire.
    // Only a patrol soldier's death counts, so a gunman or a terrorist is shot instead.
    kit::Throwable* grenade = holder->throwable();
    const bool wantGrenade = level && level->isKillWithGrenade && !level->isGrenadeTaskCompleted &&
                             gc.grenadeCount > 0 && grenade && dynamic_cast<const ShipEnemy*>(&enemy);
    if (throwing_) {
        setStick(Vec2(0, 0));
        const Angles toTarget = anglesOf(enemy.transform().position() - eye);
        const float pitch = throwPitch(eye, enemy.transform().position(), grenade ? grenade->throwSpeed : 10,
                                       grenade ? grenade->throwLift : 0, grenade ? grenade->gravity : 9.81f);
        const Vec3 wanted = directionOf(Angles{toTarget.yaw, pitch});
        const Vec2 d = aimDrag(forward, wanted, model, maxTurn(), pendingTurn_);
        pendingNext_ = drag(d, model);
        const Angles after = anglesOf(forward);
        const bool aligned = std::fabs(wrapDegrees(toTarget.yaw - after.yaw - pendingTurn_.yaw)) < 1.5f &&
                             std::fabs(pitch - after.pitch - pendingTurn_.pitch) < 1.5f;
        if ((aligned && holder->throwableRaised()) || now - throwStarted_ > 2.0) {
            press(buttons_.fire, false);
            throwing_ = false;
            nextThrowTime_ = now + (grenade ? grenade->fuse : 3.0) + 0.5; // see where this one lands first
        }
        return;
    }
    const bool inThrowRange = visible && distance >= kGrenadeMin && distance <= kGrenadeMax;
    // With soldiers enough left for the grenade kills still wanted, one out of throwing range may fall to
    // the gun; otherwise the kill must be the grenade's and no gun fires.
    if (wantGrenade && (inThrowRange || spareSoldiers(*level) <= 0)) {
        letGo(buttons_.fire);
        if (inThrowRange) {
            if (!gc.isGrenadeSelected && now >= nextThrowTime_ && frame >= nextPressFrame_ &&
                buttons_.grenade && press(buttons_.grenade, false)) {
                throwing_ = true;
                throwStarted_ = now;
            }
            setStick(Vec2(0, 0));
            pendingNext_ =
                drag(aimDrag(forward, aimPoint - eye, model, maxTurn(), pendingTurn_), model);
            return;
        }
        if (visible && distance < kGrenadeMin) { // too close for a throw: back off, facing him
            setStick(-stickToward(position, enemy.transform().position(), yaw, 1.0f));
            pendingNext_ =
                drag(aimDrag(forward, aimPoint - eye, model, maxTurn(), pendingTurn_), model);
            return;
        }
        walkRoute(position, yaw, forward, model, enemyAt); // into throwing range
        return;
    }

    if (human()) zoomTo(visible && !melee && distance > kHuman.zoomBeyond, *holder);
    if (visible && distance <= range) {
        if (distance > closeEnough)
            setStick(stickToward(position, enemy.transform().position(), yaw, melee ? 1.0f : 0.6f));
        else
            setStick(Vec2(0, 0));
        const bool ready = melee ? distance <= weapon->range : weapon && weapon->roundsLeft() > 0;
        aimAndFire(eye, forward, aimPoint, zone == head_.get() ? 0.1f : 0.18f, model, ready ? weapon : nullptr);
        route_.clear();
        return;
    }
    letGo(buttons_.fire);
    if (memory) {
        Vec3 off = memory->lastAt - position;
        off.y = 0;
        if (glm::length(off) < 2.5f) { // where he was, and he is not in sight: gone, as far as it knows
            memory->located = false;
            target_.reset();
            nextTargetTime_ = now;
        }
    }
    walkRoute(position, yaw, forward, model, enemyAt);
}

int Bot::spareSoldiers(const LevelController& level) const {
    thread_local std::vector<ShipEnemy*> soldiers;
    soldiers.clear();
    engine_.findObjectsOfType(soldiers);
    const int alive = static_cast<int>(
        std::count_if(soldiers.begin(), soldiers.end(), [](const ShipEnemy* s) { return !s->Dead; }));
    return alive - std::max(0, level.grenadeKillCount - level.killedWithGrenade);
}

engine::Component* Bot::chooseTarget(Vec3 from) {
    std::vector<engine::Component*> enemies;
    if (human()) {
        // Only those it knows of and has reacted to; terrorists first as for the sharp profile.
        for (int pass = 0; pass < 2 && enemies.empty(); ++pass)
            for (const Known& k : known_)
                if (k.enemy && readyFor(*k.enemy) &&
                    (dynamic_cast<const TerroristController*>(k.enemy.get()) != nullptr) == (pass == 0))
                    enemies.push_back(k.enemy.get());
    } else {
        // Terrorists first: all of them shoot once one is hit, the others only once they have found the
        // player.
        std::vector<TerroristController*> terrorists;
        engine_.findObjectsOfType(terrorists);
        for (TerroristController* t : terrorists)
            if (!t->dead && !t->object().destroyPending()) enemies.push_back(t);
    }
    if (enemies.empty() && !human()) {
        std::vector<ShipEnemy*> soldiers;
        std::vector<EnemyBase*> gunmen;
        std::vector<EnemyController*> older;
        engine_.findObjectsOfType(soldiers);
        engine_.findObjectsOfType(gunmen);
        engine_.findObjectsOfType(older);
        enemies.insert(enemies.end(), soldiers.begin(), soldiers.end());
        enemies.insert(enemies.end(), gunmen.begin(), gunmen.end());
        enemies.insert(enemies.end(), older.begin(), older.end());
    }
    engine::Component* best = nullptr;
    float bestScore = std::numeric_limits<float>::infinity();
    for (engine::Component* e : enemies) {
        if (isDown(*e) || e->object().destroyPending()) continue;
        const Known* memory = human() ? knownOf(*e) : nullptr;
        const Vec3 at = memory ? memory->lastAt : e->transform().position();
        physics::Collider* zone = zoneOf(*e, "Body");
        const Vec3 point = zone ? centreOf(*zone) : at + Vec3(0, 1.1f, 0);
        float score;
        if (inSight(from, point, *e)) {
            score = glm::length(point - from) * 0.5f; // one already in sight comes first
        } else {
            score = nav::pathLength(engine_, from - Vec3(0, 1.6f, 0), at);
            if (!std::isfinite(score)) score = glm::length(at - from) * 3.0f;
        }
        if (score < bestScore) {
            bestScore = score;
            best = e;
        }
    }
    return best;
}

bool Bot::inSight(Vec3 eye, Vec3 point, const engine::Component& target) const {
    const Vec3 d = point - eye;
    const float len = glm::length(d);
    if (!(len > 1e-3f)) return true;
    GameController* gc = GameController::instance.get();
    const physics::BodyId ignore = playerBody();
    const kit::Weapon* w = gc && gc->playerWeapons ? gc->playerWeapons->currentWeapon() : nullptr;
    const uint32_t mask = w ? w->hitMask() : physics::kDefaultMask;
    physics::RaycastHit hit;
    if (!physics::raycast(engine_, eye, d / len, len + 0.5f, mask, hit, false, ignore)) return false;
    for (const SceneObject* o = hit.object(); o; o = o->parent())
        if (o == &target.object()) return true;
    return false;
}

// ---- the hostage level ----

bool Bot::dismissHint(const UIController& ui) {
    if (!shown(ui.hintMenuParent) || shown(ui.hudParent)) return false;
    if (fingerDown_) liftFinger();
    if (holding(buttons_.fire)) letGo(buttons_.fire);
    // Open the hint, then read it and go on: the game waits, paused, while it is open.
    const engine::Ref<SceneObject>& next = shown(ui.hintDeatilObj) ? buttons_.hintGotIt : buttons_.hint;
    const uint64_t frame = engine_.time().frameCount;
    if (shown(next) && frame >= nextPressFrame_) {
        press(next, false);
        nextPressFrame_ = frame + 30;
    }
    return true;
}

bool Bot::shootPipe(Vec3 eye, Vec3 forward, Vec3 position, float yaw, const LookModel& model,
                    const kit::Weapon* weapon) {
    GameController& gc = *GameController::instance;
    HostageLevelController* hostages = gc.levelObj ? gc.levelObj->getComponent<HostageLevelController>() : nullptr;
    if (!hostages || !hostages->molotovFired || hostages->pipeBroken() || !weapon) return false;
    physics::Collider* pipe = nullptr;
    for (const auto& section : hostages->breakablePipObjs) {
        if (!shown(section) || !section->compareTag("Pipe")) continue;
        if (auto* c = section->getComponent<physics::Collider>(); c && !c->isTrigger) {
            pipe = c;
            break;
        }
    }
    if (!pipe) return false;
    const Vec3 aimPoint = centreOf(*pipe);
    const Vec3 d = aimPoint - eye;
    const float distance = glm::length(d);
    bool visible = false;
    physics::RaycastHit hit;
    const physics::BodyId ignore = playerBody();
    if (distance > 1e-3f &&
        physics::raycast(engine_, eye, d / distance, distance + 0.5f, weapon->hitMask(), hit, false, ignore))
        visible = hit.object() && hit.object()->compareTag("Pipe");
    const float range = std::min(weapon->range * 0.9f, 45.0f);
    if (visible && distance <= range && weapon->kind != kit::WeaponKind::Knife) {
        setStick(Vec2(0, 0));
        route_.clear();
        aimAndFire(eye, forward, aimPoint, 0.12f, model, weapon->roundsLeft() > 0 ? weapon : nullptr);
        return true;
    }
    // Soldiers first while any is left; then walk to where the pipe can be seen from below.
    std::vector<ShipEnemy*> enemies;
    engine_.findObjectsOfType(enemies);
    if (std::any_of(enemies.begin(), enemies.end(), [](ShipEnemy* e) { return !e->Dead; })) return false;
    letGo(buttons_.fire);
    Vec3 below = aimPoint - pipe->object().transform().forward() * 4.0f;
    below.y = position.y - 1.0f;
    target_.reset();
    walkRoute(position, yaw, forward, model, below);
    return true;
}

// ---- aiming ----

float Bot::maxTurn() const {
    if (!human()) return kMaxTurnPerFrame;
    return kHuman.turnDegreesPerSecond * static_cast<float>(engine_.time().unscaledDeltaTime);
}

void Bot::aimAndFire(Vec3 eye, Vec3 forward, Vec3 aimPoint, float halfSize, const LookModel& model,
                     const kit::Weapon* ready) {
    if (human()) {
        const kit::WeaponHolder* holder = GameController::instance ? GameController::instance->playerWeapons.get() : nullptr;
        const float zoom = holder && holder->zoomed() && ready && ready->canZoom() && holder->normalFov > 0
                               ? ready->zoomFov / holder->normalFov
                               : 1.0f;
        aimPoint = handAim(eye, aimPoint, zoom);
    }
    const float distance = glm::length(aimPoint - eye);
    pendingNext_ = drag(aimDrag(forward, aimPoint - eye, model, maxTurn(), pendingTurn_), model);
    // Where the view is when the gun fires this frame: last frame's drag is applied by then.
    const Angles goal = anglesOf(aimPoint - eye), at = anglesOf(forward);
    const float errYaw = std::fabs(wrapDegrees(goal.yaw - at.yaw - pendingTurn_.yaw));
    const float errPitch = std::fabs(goal.pitch - at.pitch - pendingTurn_.pitch);
    const float tolerance = std::atan2(halfSize, std::max(distance, 0.5f)) * 57.29578f;
    if (errYaw > tolerance || errPitch > tolerance || !ready || ready->isReloading()) {
        letGo(buttons_.fire);
    } else if (ready->automatic) {
        press(buttons_.fire, true);
    } else if (holding(buttons_.fire)) {
        letGo(buttons_.fire); // one shot per press: let go, press again next frame
    } else {
        press(buttons_.fire, true);
    }
}

// ---- walking ----

bool Bot::planRoute(Vec3 from, Vec3 to) {
    route_.clear();
    const nav::NavMesh* mesh = activeMesh(engine_);
    if (!mesh) return false;
    Vec3 start, goal;
    if (!nav::samplePosition(engine_, from, 3.0f, start) || !nav::samplePosition(engine_, to, 3.0f, goal))
        return false;
    std::vector<Vec3> corners;
    if (mesh->findPath(start, goal, corners) == nav::PathStatus::Failed || corners.empty()) return false;
    route_.setPath(std::move(corners));
    routeGoal_ = to;
    return true;
}

void Bot::walkRoute(Vec3 position, float yaw, Vec3 forward, const LookModel& model, Vec3 goal) {
    const double now = engine_.time().time;
    const Vec3 targetAt = goal;
    const Vec3 feet = position - Vec3(0, 1.0f, 0);
    if (route_.empty() || now >= nextPlanTime_ || glm::length(routeGoal_ - targetAt) > 2.0f) {
        planRoute(feet, targetAt);
        nextPlanTime_ = now + kReplanSeconds;
    }
    Vec3 corner;
    if (!route_.steer(feet, kCornerReach, corner)) corner = targetAt;

    // Stuck against something: step aside for a moment and think again.
    if (now - progressTime_ > 1.5) {
        if (glm::length(position - progressMark_) < 0.5f) {
            sidestepUntil_ = now + 0.8;
            sidestepSign_ = -sidestepSign_;
            nextPlanTime_ = now;
        }
        progressMark_ = position;
        progressTime_ = now;
    }
    Vec2 stick = stickToward(feet, corner, yaw, 1.0f);
    if (now < sidestepUntil_) stick = Vec2(sidestepSign_, 0.2f);
    setStick(stick);

    // Look where it walks, level, so a soldier round the corner comes into view.
    Vec3 ahead = corner - feet;
    ahead.y = 0;
    if (glm::length(ahead) < 1e-3f) ahead = targetAt - feet;
    const Vec2 d = aimDrag(forward, Vec3(ahead.x, 0, ahead.z), model, maxTurn() * 0.5f, pendingTurn_);
    pendingNext_ = drag(d, model);
}

} // namespace bot
