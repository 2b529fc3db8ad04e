// Level definitions: the kind of mission, the guns it names and its conditions record, authored on each
// level object. The level controller turns the conditions into task counters when the level is enabled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}

enum class TypeOfLevel : int32_t {
    none = 0,
    PlantBombAndOpenPath = 1,
    ShootASniper = 2,
    KillAllEnemies = 3,
    PlantOneBomb = 4,
    levelWithConditions = 5,
};

// The gun that counts for the kill-with-a-given-gun condition.
enum class GunType : int32_t {
    none = 0,
    knife = 1,
    M1911 = 2,
    ShotGun = 3,
    MP5 = 4,
    AK47 = 5,
    M4 = 6,
    Sniper = 7
};
// The weapon the player starts with; same members as GunType.
enum class InitialGun : int32_t {
    none = 0,
    knife = 1,
    M1911 = 2,
    ShotGun = 3,
    MP5 = 4,
    AK47 = 5,
    M4 = 6,
    Sniper = 7
};

std::string_view memberName(TypeOfLevel v);
std::string_view memberName(GunType v);
std::string_view memberName(InitialGun v);

// Weapon slot id of the kit's weapon list for a gun (none and M1911 are both the pistol); -1 outside the
// table.
int weaponSlotOf(GunType g);
int weaponSlotOf(InitialGun g);

// The mission conditions; the only record the level controller reads.
struct LevelWithConditions {
    int32_t totalBombCount = 2;           // bombs to plant when isplantBomb
    int32_t totalEnemies = 5;             // kills needed when isKillEnemies
    int32_t headShotCount = 0;            // head-shot kills needed when isKillWithHeadShot
    int32_t specificGunKillCount = 0;     // kills with the level's gunType when isKillWithSpecificGun
    int32_t grenadeKillEnemyCount = 0;    // grenade kills needed when isKillWithGrenade
    int32_t saveHostagesCount = 0;        // hostages to save when isRescueHostages
    bool isGiveInitialSpecialGun = false; // start the player with initialGun
    bool isplantBomb = false;             // the mission includes planting bombs
    bool isKillEnemies = false;           // the mission includes kills; the three kill conditions need it
    bool isKillWithHeadShot = false;      // some kills must be head shots
    bool isKillWithSpecificGun = false;   // some kills must be made with gunType
    bool isKillWithGrenade = false;       // some kills must be made with grenades
    bool isRescueHostages = false;        // the mission includes rescuing hostages from fire
    std::string specificGunName;          // display name of the required gun
    std::string rescueHostagesTarget;     // authored description; nothing reads it
};

// Authored data of the other mission kinds; nothing at run time reads them.
struct KillAllEnemiesData {
    int32_t totalEnemies = 13;
    int32_t bombCount = 6;
};
struct PlantBombAndFindPathData {
    int32_t totalBombCount = 2;
    int32_t totalEnemies = 5;
};
struct PlantOneBombData {
    bool isMainTaskAchieve = false;
};
struct ShootASniperData {
    engine::Ref<engine::SceneObject> mainTarget; // the sniper
    bool isMainTaskAchieve = false;
};

class LevelMeta : public engine::Component {
public:
    TypeOfLevel levelType = TypeOfLevel::none; // kind of mission, as authored
    GunType gunType = GunType::none;           // gun of the kill-with-a-given-gun condition
    InitialGun initialGun = InitialGun::none;  // starting weapon when the conditions ask for one
    PlantBombAndFindPathData plantBombAndFindData;
    ShootASniperData shootASniper;
    KillAllEnemiesData killAllTheEnemies;
    PlantOneBombData plantABombData;
    LevelWithConditions levelConditions; // the mission conditions
    // Editor display switches; no run-time effect.
    bool showInitialGunPanel = false;
    bool showBombProperties = false;
    bool showEnemiesProperties = false;
    bool showHeadShotProperties = false;
    bool showSpecificGunProperties = false;
    bool showGrenadeProperties = false;
    bool showSaveHostagesProperties = false;

    void PrintLevelData();             // one diagnostic log line for level designers
    std::string levelDataLine() const; // the text PrintLevelData logs
};

void registerLevelMeta();
