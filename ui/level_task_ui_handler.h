// The in-play task panel: one row per task of the level with its progress (done/required), the gun's
// picture on the gun row, a slide-in when play starts and, when the level controller reports a task
// done, a short flourish with two sounds after which the row leaves the panel. It only shows what the
// level controller counts. Operations are virtual so tests can watch what the level asks of the panel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace engine {
class SceneObject;
}
namespace ui {
class Image;
class Text;
} // namespace ui
namespace audio {
class AudioSource;
}
class LevelController;
class UIElementAnimationController;

class LevelTaskUIHandler : public engine::Component {
public:
    static inline engine::Ref<LevelTaskUIHandler> instance; // the first panel enabled

    engine::Ref<engine::SceneObject> bombPlantUiObj;    // row: bombs planted
    engine::Ref<engine::SceneObject> totalEnemiesUiObj; // row: kills
    engine::Ref<engine::SceneObject> headShotsUiObj;    // row: head-shot kills
    engine::Ref<engine::SceneObject> specialGunObj;     // row: kills with the level's gun
    engine::Ref<engine::SceneObject> grenadeUiOBj;      // row: grenade kills
    engine::Ref<engine::SceneObject> saveHostagesObj;   // row: the rescue (text authored)
    engine::Ref<ui::Text> bombPlantText;                // "done/required" of the bomb row
    engine::Ref<ui::Text> totalEnemiesText;             // of the kill row
    engine::Ref<ui::Text> headShotText;                 // of the head-shot row
    engine::Ref<ui::Text> specialGunNameText;           // the gun's name
    engine::Ref<ui::Text> specialGunKillCountText;      // "done/required" of the gun row
    engine::Ref<ui::Text> grenadeText;                  // of the grenade row
    engine::Ref<ui::Text> hostagesTarget;               // rescue row text; nothing writes it
    engine::Ref<LevelController> levelController;       // the level's instance, re-taken when missing
    engine::Ref<UIElementAnimationController> animController;        // slides the whole panel in
    engine::Ref<UIElementAnimationController> bombTaskAnim;          // completion flourish of each row
    engine::Ref<UIElementAnimationController> totalEnemiesTaskAnim;
    engine::Ref<UIElementAnimationController> headShotTaskAnim;
    engine::Ref<UIElementAnimationController> specialGunTaskAnim;
    engine::Ref<UIElementAnimationController> grenadeTaskAnim;
    engine::Ref<ui::Image> gunImage;                    // picture of the gun row
    engine::AssetRef knifeSprite;                       // gun pictures by weapon slot (SetGunImage)
    engine::AssetRef m1911Sprite;
    engine::AssetRef ak47Sprite;
    engine::AssetRef mp4Sprite;
    engine::AssetRef mp5Sprite;
    engine::AssetRef sniperSprite;
    engine::AssetRef shotGunSprite;
    std::vector<engine::AssetRef> achievementSound;     // completion sounds, one drawn each time
    engine::Ref<audio::AudioSource> audioSource;        // plays them
    int32_t val = 0;                                    // index of the last sound drawn

    void onEnable() override;
    void start() override;

    virtual void SetLevelTaskUI(bool isBombPlant, bool isTotalEnemies, bool isHeadShot, bool isSpecialGun,
                                bool isGrenade);
    virtual void UpdateTaskUI();
    virtual void ShowTaskCompletedAnim(std::string taskName);
    void UpdatePlantBombUI();
    void UpdateTotalEnemiesUI();
    void UpdateHeadShotUI();
    void UpdateSpecialGunUI();
    void UpdateGrenadeUI();
    void SetGunImage();
    void ShowTaskPanelAnim();
    void PlayAchievementSound();
    engine::Routine TaskCompleted(std::string taskName);

private:
    bool haveLevel(); // re-takes the level controller's instance when missing; false this time if so
    void stackRows(); // shown rows top-down without gaps, in the order above
};

void registerLevelTaskUIHandler();
