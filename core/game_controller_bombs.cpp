// GameController: the bomb levels' side of the mission — the bomb buttons, the bombs appearing, the
// countdown's blast and who it reaches, and the bomb-cleared ending.
#include "core/game_controller.h"

#include <string>
#include <vector>

#include "core/game_prefs.h"
#include "core/globals.h"
#include "core/level_controller.h"
#include "core/pref_keys.h"
#include "enemies/hit_point.h"
#include "enemies/terrorist_controller.h"
#include "missions/plant_bomb.h"
#include "missions/planted_bomb_behaviour.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/player_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "ui/hud_widgets.h"
#include "ui/ui_controller.h"

namespace {
constexpr float kCloseToBomb = 7.0f;       // a listed bomb this close hits the player at once
constexpr int kBombDamage = 200;           // more than any health and shield together
constexpr double kDieAfterBlast = 0.25;    // the blast wave reaches the player
constexpr double kClearBombLevelAfter = 2.0; // the dust settles before the cleared panel
// Dealt once per struck zone in CheckForEnemy, so an enemy with head, body and legs inside the
// sphere is hit three times.
constexpr float kEnemyBombDamage = 5000.0f;
} // namespace

void GameController::showBombBtn() {
    if (ui) ui->showBombBtn();
}

void GameController::enablePlantBomb() {
    if (ui) ui->enableBombBtn();
}

void GameController::HideBombButton() {
    if (ui) ui->hideBombBtn();
}

void GameController::ShowNewBombButton(bool isShow, engine::Ref<engine::SceneObject> triggerObj) {
    if (ui) ui->ShowNewBombButton(isShow, triggerObj);
}

// Starts the bomb phase from the button: the HUD is switched over first, then the level's listed
// bombs are activated and the countdown is shown. Empty entries in the list are skipped, and a
// missing level or HUD only drops its own part.
void GameController::plantBombOnClick() {
    playClick();
    if (ui) {
        // The health panel stays hidden during the countdown; detotanteBomb shows it again when
        // the player was far enough from the bomb.
        hud::setShown(ui->hpParent, false);
        ui->hideBombBtn();
    }
    // Each bomb registers itself as it appears, so the last one listed is the one that blows.
    if (level)
        for (const auto& bomb : level->plantedBomb)
            if (bomb) bomb->setActive(true);
    if (ui) ui->showBombTimer();
}

// Makes the same HUD change as plantBombOnClick but activates no bomb and leaves the bomb button
// as it is.
void GameController::ShowBombPlantedUi() {
    if (!ui) return;
    ui->showBombTimer();
    hud::setShown(ui->hpParent, false);
}

void GameController::EnableBombSituation(bool isEnable) {
    if (plantBomb) plantBomb->EnableBombScenerio(isEnable);
}

void GameController::TimeUpBalstTheBomb() {
    if (plantedBombBehaviour) plantedBombBehaviour->BlastBomb();
}

void GameController::PlayFastBeep() {
    if (plantedBombBehaviour) plantedBombBehaviour->PlayBeepSound(true);
}

// Settles the blast for each listed bomb by the player's distance. A close bomb only hurts the
// player; a farther one damages the terrorists, brings the health panel back and moves the level
// towards its end.
void GameController::detotanteBomb() {
    // Done before the guard below, so the countdown disappears even when there is no player or
    // level to settle.
    if (ui) hud::setShown(ui->timerObj, false);
    if (!fpsPlayer || !level) return;
    const engine::Vec3 player = fpsPlayer->transform().position();
    for (const auto& bomb : level->plantedBomb) {
        if (!bomb) continue;
        const float d = glm::length(player - bomb->transform().position());
        // In play: %f prints it as std::to_string would.
        engine().log().infof("Distance from the bomb: %f", static_cast<double>(d));
        if (d < kCloseToBomb) {
            DiePlayer();
            // A close bomb must not also start the cleared ending, so the rest of the loop body is
            // skipped for it.
            continue;
        }
        // Gathered afresh for each bomb, because terrorists_ is a member and would otherwise still
        // hold the entries of an earlier search.
        terrorists_.clear();
        engine().findObjectsOfType(terrorists_);
        // Distance plays no part here: each terrorist found takes 100, wherever it stands.
        for (TerroristController* t : terrorists_)
            t->damageHit(100.0f, player, player, fpsPlayer, true, true, false);
        if (ui) hud::setShown(ui->hpParent, true);
        // Without isBombPlant the blast itself finishes the level after two seconds; with it, the
        // level decides through its own status check. Two distant bombs schedule the ending twice,
        // and the guard in clearBombLevel drops the later call.
        if (!level->isBombPlant)
            schedule("clearBombLevel", kClearBombLevelAfter);
        else
            level->CheckGameStatus();
    }
}

void GameController::clearBombLevel() {
    // A player the blast killed, or a level already ended otherwise, is not cleared a second time.
    if (isGameover || missionCompleted_) return;
    // Set before anything else so that later endings, which test this flag, find the mission
    // already decided.
    missionCompleted_ = true;
    setTimeScale(0.0);
    prefs::Store& store = storeOf(engine());
    // The stored progress only rises: replaying level 3 with 8 stored keeps 8, while clearing
    // level 9 stores 9.
    if (store.getInt(keys::LevelsCleared, 0) < Globals::currentLevelNumber)
        store.setInt(keys::LevelsCleared, Globals::currentLevelNumber);
    if (ui) hud::setShown(ui->plantBombCompletedParent, true);
}

// Tests the player against the blast radius, with the edge itself counted as inside. The distance
// is taken now and the damage lands a quarter of a second later, so running out of range in
// between does not help.
void GameController::CheckForPlayer(engine::Vec3 bombPosition) {
    if (!fpsPlayer) return;
    if (glm::length(fpsPlayer->transform().position() - bombPosition) <= playerDistanceFromBomb)
        schedule("DiePlayer", kDieAfterBlast);
}

// Also runs from the schedule, when the player may be gone, hence the check. The kit's body takes
// the damage when there is one; only without it does the controller apply the damage directly.
void GameController::DiePlayer() {
    if (!fpsPlayer) return;
    if (auto* b = fpsPlayer->getComponent<kit::PlayerBody>())
        b->applyDamage(static_cast<float>(kBombDamage));
    else
        takePlayerDamage(kBombDamage);
}

// Collects the colliders around the bomb and damages those that are tagged hit zones carrying a
// HitPoint. Other colliders in the sphere, such as scenery, are passed over.
void GameController::CheckForEnemy(engine::Vec3 bombPosition) {
    engine().log().info("Called ");
    std::vector<physics::Collider*> near;
    // The mask ~0u has every bit set, so no layer is filtered out here; the tags below do the
    // selecting.
    physics::overlapSphere(engine(), bombPosition, bombRadiusForEnemy, ~0u, near, true);
    for (physics::Collider* c : near) {
        engine::SceneObject& o = c->object();
        if (!o.compareTag("Head") && !o.compareTag("Body") && !o.compareTag("Legs")) continue;
        if (auto* zone = o.getComponent<HitPoint>()) {
            zone->ApplyDamage(kEnemyBombDamage, false);
            zone->isBombDie = true;
        }
    }
}

// The operation names are plain strings. "clearBombLevel" and "DiePlayer" are also the strings
// passed to schedule above, so renaming either means changing both places.
void registerGameControllerBombs() {
    engine::registerType<GameController>("GameController")
        .op("enablePlantBomb", &GameController::enablePlantBomb)
        .op("showBombBtn", &GameController::showBombBtn)
        .op("HideBombButton", &GameController::HideBombButton)
        .op("ShowNewBombButton", &GameController::ShowNewBombButton)
        .op("plantBombOnClick", &GameController::plantBombOnClick)
        .op("ShowBombPlantedUi", &GameController::ShowBombPlantedUi)
        .op("EnableBombSituation", &GameController::EnableBombSituation)
        .op("TimeUpBalstTheBomb", &GameController::TimeUpBalstTheBomb)
        .op("PlayFastBeep", &GameController::PlayFastBeep)
        .op("detotanteBomb", &GameController::detotanteBomb)
        .op("clearBombLevel", &GameController::clearBombLevel)
        .op("CheckForPlayer", &GameController::CheckForPlayer)
        .op("DiePlayer", &GameController::DiePlayer)
        .op("CheckForEnemy", &GameController::CheckForEnemy);
}
