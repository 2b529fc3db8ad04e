// The controller of one level object: derives the level's tasks from its LevelMeta when enabled, counts
// kills, head shots, gun and grenade kills and planted bombs, and decides the mission's outcome after
// every counted event. Also holds the level's scene references (start point, activation trigger, bombs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
namespace kit {
class InputState;
}
class EnemyBase;
class GameController;
class LevelMeta;

class LevelController : public engine::Component {
public:
    static inline engine::Ref<LevelController> instance; // the first level controller enabled

    engine::Vec3 startRotationAngles{0.0f};             // authored; nothing reads it
    std::vector<engine::Ref<EnemyBase>> enemies;        // the level's scripted enemies; nothing here reads it
    bool allEnemiesActive = false;                      // the player entered the activation trigger or shot
    std::string missionDetails;                         // briefing text
    engine::Ref<GameController> gc;                     // set by the game controller at activation
    engine::Ref<engine::SceneObject> activationTrigger; // deactivated once the player enters it
    std::string hintText;                               // text of the hint panel
    std::vector<engine::Ref<engine::SceneObject>> plantedBomb;  // bombs shown when the player plants
    engine::Ref<engine::SceneObject> bombParticles;             // nothing reads it
    bool isSaperatelyTriggered = false;                         // a shot at an enemy does not wake the level
    std::vector<engine::Ref<engine::SceneObject>> playerPoints; // nothing reads it
    std::vector<int32_t> playerIndexWise;                       // nothing reads it
    int32_t currentPointIndex = -1;                             // nothing reads it
    int32_t currentPointPlayers = 0;                            // nothing reads it
    engine::Ref<kit::InputState> inputController;               // nothing reads it
    engine::Ref<engine::SceneObject> playerStartingPosition;    // where the player starts and continues
    engine::Ref<LevelMeta> levelMeta;                           // the definition on the same object
    bool isGiveInitialGun = false;                              // the level gives a starting weapon
    std::string initialGunName;                                 // member name of that weapon
    int32_t initialtGunId = 1;                                  // its weapon slot (1 = pistol)
    bool isBombPlant = false;                                   // bomb task present
    int32_t totalLevelBombs = 0;                                // bombs to plant
    int32_t plantedBombCount = 0;                               // bombs blown so far
    bool isShootEnemies = false;                                // kill task present
    int32_t totalEnemiesCount = 0;                              // kills needed
    int32_t killedEnemies = 0;                                  // kills counted (and paid by the tally)
    bool isHeadShotKill = false;                                // head-shot task present
    int32_t headShotCount = 0;                                  // head-shot kills needed
    int32_t KilledByHeadShots = 0;                              // head-shot kills counted
    bool isSpecialGunKill = false;                              // required-gun task present
    std::string specialGunName;                                 // display name of the required gun
    int32_t specialGunCount = 0;                                // kills with it needed
    int32_t specialGunKilled = 0;                               // kills with it counted
    int32_t SpecialGunId = 0;                                   // its weapon slot
    int32_t grenadeKillCount = 0;                               // grenade kills needed
    bool isKillWithGrenade = false;                             // grenade task present
    int32_t killedWithGrenade = 0;                              // grenade kills counted
    int32_t taskCompleted = 0;                                  // tasks completed
    int32_t totaltask = 0;                                      // tasks of the level
    int32_t totalScenerio = 0;                                  // scenario tasks (bombs, kills)
    int32_t currentScenerioCount = 0;                           // scenario tasks done
    int32_t saveHostagesCount = 0;                              // hostages to save
    bool isRescueHostagesFromFire = false;                      // rescue task present
    int32_t RescuedHostagesCount = 0;                           // set by the hostage flow; nothing reads it
    bool isBombTaskCompleted = false;                           // latches: each task completes once
    bool isEnemyTaskComplete = false;
    bool isHeadShotTaskCompleted = false;
    bool isSpeciaGunTaskCompleted = false;
    bool isGrenadeTaskCompleted = false;

    void onEnable() override;

    void SetLevelData();
    void SetInitialGun();
    void SetSpecialGunIndex();
    int GetGunId();
    void playerEnterInRange(engine::Ref<engine::SceneObject> player);
    void activateCertainEnemies(engine::Ref<engine::SceneObject> player,
                                const std::vector<engine::Ref<engine::SceneObject>>& enemiesToActivate);
    void EnemyKilled(engine::Ref<engine::SceneObject> enemy, std::string hitAtBodyPartName, int playerGunName,
                     bool isDieWithGrenade);
    void EnemyKilled(engine::Ref<engine::SceneObject> enemy);
    void UpdateBombPlantedStatus();
    void CheckGameStatus();
    void enablePlantBomb();
    void pickupBomb();
    void SetLeveltaskUI();
    void SetPopUi();
    void SetTaskPopUpUI();
    void TaskCompleted(std::string taskName);
    void AddATask();
    bool HeadShotsTaskComplete();
    bool SpecialGunTaskComplete();
    bool GrenadeTaskComplete();

private:
    void headShotUpdate(const std::string& hitAtBodyPartName, bool byGrenade = false);
    void specialGunUpdate(int playerGunName);
    void grenadeUpdate();
    void refreshTaskPanel();
    void playDeathSound(const engine::Ref<engine::SceneObject>& enemy);
};

void registerLevelController();
