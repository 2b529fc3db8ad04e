/*
 * Gives the level enums their text names and weapon slots, renders a level's conditions as one log
 * line, and registers the definition types with the engine. Names and slots come from tables
 * indexed by the enum's numeric value, so table order has to follow member order. Values outside a
 * table give an empty name or slot -1 instead of reading past the end; the level controller
 * answers -1 by keeping the slot it already has. Both gun enums share the same tables, which works
 * only while their members keep equal values.
 */
#include "core/level_meta.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"

namespace {

// Position equals enum value: entry 3 is KillAllEnemies because that member is 3. A new member
// needs its name at the matching place.
constexpr std::string_view kTypeNames[] = {"none",           "PlantBombAndOpenPath", "ShootASniper",
                                           "KillAllEnemies", "PlantOneBomb",         "levelWithConditions"};
// Serves GunType and InitialGun alike, and has to stay as long as the slot table below.
constexpr std::string_view kGunNames[] = {"none", "knife", "M1911", "ShotGun", "MP5", "AK47", "M4", "Sniper"};
// Weapon slot of each gun member, in member order.
constexpr int kGunSlots[] = {1, 7, 1, 8, 2, 3, 4, 5};

// The array size is deduced from the table, so the bound follows its length. Widening to a signed
// 64-bit value lets negative enum values fail the first test. For the six level types, 5 gives
// levelWithConditions and 6 gives an empty view.
template <class E, std::size_t N> std::string_view nameIn(const std::string_view (&names)[N], E v) {
    const auto i = static_cast<int64_t>(v);
    return i >= 0 && i < static_cast<int64_t>(N) ? names[i] : std::string_view{};
}

// The slot differs from the member value: ShotGun is member 3 but slot 8. Member 7, Sniper, is the
// last valid index; 8 or a negative number gives -1.
int slotOf(int32_t member) {
    return member >= 0 && member < static_cast<int32_t>(std::size(kGunSlots)) ? kGunSlots[member] : -1;
}

// Spells out the flags, since appending a bool to a string would add a character instead of a
// word.
const char* boolText(bool b) {
    return b ? "True" : "False";
}

} // namespace

// The view points at a string literal, so it stays valid for the whole run and needs no copy.
std::string_view memberName(TypeOfLevel v) {
    return nameIn(kTypeNames, v);
}
std::string_view memberName(GunType v) {
    return nameIn(kGunNames, v);
}
std::string_view memberName(InitialGun v) {
    return nameIn(kGunNames, v);
}
// The overloads differ only in parameter type; both enums have int32_t underneath, so the cast
// loses nothing.
int weaponSlotOf(GunType g) {
    return slotOf(static_cast<int32_t>(g));
}
int weaponSlotOf(InitialGun g) {
    return slotOf(static_cast<int32_t>(g));
}

// Builds the text without logging it. A default LevelMeta starts with "Is Initial GunFalse Gun is
// : noneisPlantBomb : FalseLevel data is : 2 : 5", the last two numbers being the default bomb and
// kill counts.
std::string LevelMeta::levelDataLine() const {
    const LevelWithConditions& c = levelConditions;
    // No separators beyond the ones inside the literals: level designers read it as it always was.
    std::string s;
    s += "Is Initial Gun";
    s += boolText(c.isGiveInitialSpecialGun);
    s += " Gun is : ";
    s += memberName(initialGun);
    s += "isPlantBomb : ";
    s += boolText(c.isplantBomb);
    s += "Level data is : ";
    // Both counts are printed whether or not isplantBomb and isKillEnemies are set, so a number
    // here does not prove that the level has the task. The isKillEnemies flag itself is not part
    // of the line.
    s += std::to_string(c.totalBombCount);
    s += " : ";
    s += std::to_string(c.totalEnemies);
    s += " :headShot Kill : ";
    s += boolText(c.isKillWithHeadShot);
    s += " HeadShot Count : ";
    s += std::to_string(c.headShotCount);
    s += " : SpecificGun : ";
    s += boolText(c.isKillWithSpecificGun);
    s += " Gun Name : ";
    // This is the member name of gunType, the value that kill matching uses, not the display text
    // in specificGunName.
    s += memberName(gunType);
    s += " Gun Kill Count ";
    s += std::to_string(c.specificGunKillCount);
    s += " With Grenade : ";
    s += boolText(c.isKillWithGrenade);
    s += "Granade Count : ";
    // The line ends here; the hostage conditions are left out of it.
    s += std::to_string(c.grenadeKillEnemyCount);
    return s;
}

void LevelMeta::PrintLevelData() {
    engine().log().info(levelDataLine());
}

// Enums come first, then the records, then LevelMeta, whose fields are made of both.
void registerLevelMeta() {
    using namespace engine;
    // These strings repeat kTypeNames by hand, so a member added or renamed has to be changed in
    // both lists.
    registerEnum<TypeOfLevel>("TypeOfLevel", {{"none", TypeOfLevel::none},
                                              {"PlantBombAndOpenPath", TypeOfLevel::PlantBombAndOpenPath},
                                              {"ShootASniper", TypeOfLevel::ShootASniper},
                                              {"KillAllEnemies", TypeOfLevel::KillAllEnemies},
                                              {"PlantOneBomb", TypeOfLevel::PlantOneBomb},
                                              {"levelWithConditions", TypeOfLevel::levelWithConditions}});
    // The two gun enums are distinct C++ types, so each needs its own registration although the
    // names and values are the same.
    registerEnum<GunType>("GunType", {{"none", GunType::none},
                                      {"knife", GunType::knife},
                                      {"M1911", GunType::M1911},
                                      {"ShotGun", GunType::ShotGun},
                                      {"MP5", GunType::MP5},
                                      {"AK47", GunType::AK47},
                                      {"M4", GunType::M4},
                                      {"Sniper", GunType::Sniper}});
    registerEnum<InitialGun>("InitialGun", {{"none", InitialGun::none},
                                            {"knife", InitialGun::knife},
                                            {"M1911", InitialGun::M1911},
                                            {"ShotGun", InitialGun::ShotGun},
                                            {"MP5", InitialGun::MP5},
                                            {"AK47", InitialGun::AK47},
                                            {"M4", InitialGun::M4},
                                            {"Sniper", InitialGun::Sniper}});

    // Each string is paired with a member pointer by hand; a field added to the struct is not
    // registered until it gets a line here.
    registerRecord<LevelWithConditions>("LevelWithConditions")
        .field("totalBombCount", &LevelWithConditions::totalBombCount)
        .field("totalEnemies", &LevelWithConditions::totalEnemies)
        .field("headShotCount", &LevelWithConditions::headShotCount)
        .field("specificGunKillCount", &LevelWithConditions::specificGunKillCount)
        .field("grenadeKillEnemyCount", &LevelWithConditions::grenadeKillEnemyCount)
        .field("saveHostagesCount", &LevelWithConditions::saveHostagesCount)
        .field("isGiveInitialSpecialGun", &LevelWithConditions::isGiveInitialSpecialGun)
        .field("isplantBomb", &LevelWithConditions::isplantBomb)
        .field("isKillEnemies", &LevelWithConditions::isKillEnemies)
        .field("isKillWithHeadShot", &LevelWithConditions::isKillWithHeadShot)
        .field("isKillWithSpecificGun", &LevelWithConditions::isKillWithSpecificGun)
        .field("isKillWithGrenade", &LevelWithConditions::isKillWithGrenade)
        .field("isRescueHostages", &LevelWithConditions::isRescueHostages)
        .field("specificGunName", &LevelWithConditions::specificGunName)
        .field("rescueHostagesTarget", &LevelWithConditions::rescueHostagesTarget);
    // The remaining records hold the data of the other mission kinds. Some reuse field names such
    // as totalEnemies, which the record name keeps apart.
    registerRecord<KillAllEnemiesData>("KillAllEnemiesData")
        .field("totalEnemies", &KillAllEnemiesData::totalEnemies)
        .field("bombCount", &KillAllEnemiesData::bombCount);
    registerRecord<PlantBombAndFindPathData>("PlantBombAndFindPathData")
        .field("totalBombCount", &PlantBombAndFindPathData::totalBombCount)
        .field("totalEnemies", &PlantBombAndFindPathData::totalEnemies);
    registerRecord<PlantOneBombData>("PlantOneBombData")
        .field("isMainTaskAchieve", &PlantOneBombData::isMainTaskAchieve);
    registerRecord<ShootASniperData>("ShootASniperData")
        .field("mainTarget", &ShootASniperData::mainTarget)
        .field("isMainTaskAchieve", &ShootASniperData::isMainTaskAchieve);

    // Only PrintLevelData is registered as an op; levelDataLine is reached from C++ alone.
    registerType<LevelMeta>("LevelMeta")
        .field("levelType", &LevelMeta::levelType)
        .field("gunType", &LevelMeta::gunType)
        .field("initialGun", &LevelMeta::initialGun)
        .field("plantBombAndFindData", &LevelMeta::plantBombAndFindData)
        .field("shootASniper", &LevelMeta::shootASniper)
        .field("killAllTheEnemies", &LevelMeta::killAllTheEnemies)
        .field("plantABombData", &LevelMeta::plantABombData)
        .field("levelConditions", &LevelMeta::levelConditions)
        .field("showInitialGunPanel", &LevelMeta::showInitialGunPanel)
        .field("showBombProperties", &LevelMeta::showBombProperties)
        .field("showEnemiesProperties", &LevelMeta::showEnemiesProperties)
        .field("showHeadShotProperties", &LevelMeta::showHeadShotProperties)
        .field("showSpecificGunProperties", &LevelMeta::showSpecificGunProperties)
        .field("showGrenadeProperties", &LevelMeta::showGrenadeProperties)
        .field("showSaveHostagesProperties", &LevelMeta::showSaveHostagesProperties)
        .op("PrintLevelData", &LevelMeta::PrintLevelData);
}
