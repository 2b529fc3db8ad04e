// HostageLevelController: the fire bottle, the blazes lit one by one, the pipe breaking and the blazes
// put out again. The game controller shows the hint and countdown and ends the mission.
#include "missions/hostage_level_controller.h"

#include "core/game_controller.h"
#include "core/level_controller.h"
#include "missions/player_trigger_controller.h"
#include "missions/timer_controller.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/rigidbody.h"
#include "ui/hud_widgets.h"
#include "ui/ui_controller.h"

using hud::setShown;

namespace {

const engine::Vec3 kThrowImpulse{15.0f, 50.0f, -120.0f}; // world axes
const engine::Vec3 kThrowSpin{5.0f, 5.0f, 5.0f};         // world axes
constexpr float kStrugglingSpeed = 1.5f;                 // hostages' animator speed once their blaze is lit
constexpr double kFireCatches = 1.5;                     // seconds from the throw to the first blaze
constexpr double kBetweenBlazes = 0.2;
constexpr double kBetweenSections = 0.1;
constexpr double kWaterReaches = 2.5; // seconds of water before the first blaze goes out
constexpr double kBetweenDousings = 0.6;

template <class T> T* at(const std::vector<engine::Ref<T>>& list, std::size_t i) {
    return i < list.size() ? list[i].get() : nullptr;
}

void show(engine::SceneObject* obj, bool shown) {
    if (obj) obj->setActive(shown);
}

} // namespace

void HostageLevelController::start() {
    setShown(molotovObj, false);
    // Each from its own point of the loop, so they do not struggle in step.
    for (const auto& hostage : hostages)
        if (hostage) hostage->play("TiedUp", 0, engine().random().range(0.0f, 1.0f));
}

void HostageLevelController::fireMolotove() {
    // One bottle per mission: the trigger and the fourth kill may both ask for it.
    if (molotovFired) return;
    LevelController* level = object().getComponent<LevelController>();
    GameController* gc = gameController();
    bool special = false;
    if (level && level->activationTrigger)
        if (auto* trigger = level->activationTrigger->getComponent<PlayerTriggerController>())
            special = trigger->isSpecialTrigger;
    if (!special && gc) gc->takePlayerInput();

    if (molotovObj) {
        molotovObj->setActive(true);
        if (auto* body = molotovObj->getComponent<physics::Rigidbody>()) {
            body->isKinematic = false;
            body->addForce(kThrowImpulse, physics::ForceMode::Impulse);
            body->addTorque(kThrowSpin, physics::ForceMode::Impulse);
        }
    }
    molotovFired = true;
    startRoutine(fireHostages(), "fireHostages");
}

engine::Routine HostageLevelController::fireHostages() {
    co_await engine::waitForSeconds(kFireCatches);
    for (std::size_t i = 0; i < fireObjs.size(); ++i) {
        show(fireObjs[i].get(), true);
        if (auto* hostage = at(hostages, i)) hostage->speed = kStrugglingSpeed;
        co_await engine::waitForSeconds(kBetweenBlazes);
    }
    // A pipe shot while the fire was still catching has already saved them: no countdown to show.
    if (pipeBroken_) co_return;
    GameController* gc = gameController();
    if (!gc) co_return;
    // One scene timer serves every hostage level; a level with its own countdown sets it before it shows.
    if (countdownSeconds > 0 && gc->ui && gc->ui->timerObj)
        if (auto* timer = gc->ui->timerObj->getComponent<TimerController>()) timer->totalTime = countdownSeconds;
    gc->showHintMenu();
}

engine::Routine HostageLevelController::breakThePipe() {
    pipeBroken_ = true;
    for (std::size_t i = 0; i < breakablePipObjs.size(); ++i) {
        show(breakablePipObjs[i].get(), false);
        show(at(waterStreams, i), true);
        show(at(smokeObjs, i), true);
        co_await engine::waitForSeconds(kBetweenSections);
    }
    if (auto* mainJet = at(waterStreams, kMainJet))
        show(mainJet, true);
    else
        engine().log().error(object().name() + ": HostageLevelController has no main water jet (entry 3)");
    co_await engine::waitForSeconds(kWaterReaches);
    for (std::size_t i = fireObjs.size(); i-- > 0;) {
        show(fireObjs[i].get(), false);
        co_await engine::waitForSeconds(kBetweenDousings);
    }
    setShown(molotovObj, false);
    LevelController* level = object().getComponent<LevelController>();
    if (level) level->RescuedHostagesCount = level->saveHostagesCount;

    GameController* gc = gameController();
    if (!gc) co_return;
    // The countdown stopped when the pipe was hit. The hostages burnt if it had run out, or had started
    // (status false) and no whole second was left on it; its length alone says nothing, as it never
    // changes while the countdown runs.
    TimerController* timer = gc->ui && gc->ui->timerObj ? gc->ui->timerObj->getComponent<TimerController>()
                                                        : nullptr;
    const bool ranOut = timer && (timer->isCalculateTime || (!gc->status && timer->tempTime < 1));
    if (ranOut)
        gc->hostagesBurnt();
    else
        gc->setHostageLevelCompleted();
}

GameController* HostageLevelController::gameController() {
    LevelController* level = object().getComponent<LevelController>();
    return level && level->gc ? level->gc.get() : GameController::instance.get();
}

void registerHostageLevelController() {
    engine::registerType<HostageLevelController>("HostageLevelController")
        .field("fireObjs", &HostageLevelController::fireObjs)
        .field("molotovObj", &HostageLevelController::molotovObj)
        .field("breakablePipObjs", &HostageLevelController::breakablePipObjs)
        .field("waterStreams", &HostageLevelController::waterStreams)
        .field("smokeObjs", &HostageLevelController::smokeObjs)
        .field("hostages", &HostageLevelController::hostages)
        .field("molotovFired", &HostageLevelController::molotovFired)
        .field("countdownSeconds", &HostageLevelController::countdownSeconds)
        .op("fireMolotove", &HostageLevelController::fireMolotove)
        .op("fireHostages", &HostageLevelController::fireHostages)
        .op("breakThePipe", &HostageLevelController::breakThePipe);
}
