// EnemyLocator: a terrorist's health bar on the screen. The bar is made from healthPanel under the canvas
// tagged "MainCanvas" and follows the terrorist's screen point; a hit shows it at full opacity, it fades
// out over a second and is hidden for good timeToStay seconds after it was first shown.
#pragma once

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
namespace render {
class Camera;
}
namespace ui {
class CanvasGroup;
class Image;
} // namespace ui

class EnemyLocator : public engine::Component {
public:
    engine::TemplateRef healthPanel;         // UI object with a canvas group and a child "Bar" (filled image)
    float healthPanelOffset = 0.35f;         // height above the origin where the bar is shown
    engine::Ref<engine::SceneObject> HP;     // the bar made from healthPanel
    engine::Ref<engine::SceneObject> canvas; // the screen canvas ("MainCanvas")
    engine::Ref<ui::Image> Bar;              // the filled image; found as HP's child "Bar" when empty
    engine::Ref<ui::CanvasGroup> CG;         // the bar's transparency
    bool isUpdate = false;                   // shown and timed
    bool isStar = true;                      // the next update is the initial one and stays hidden
    engine::Ref<render::Camera> View;        // places the bar on the screen
    float timeToStay = 2.0f;                 // seconds a bar stays after a hit
    float timer = 0.0f;                      // seconds since it was shown

    void start() override;
    void update() override;

    void updateBarValue(float value);
    void DestroyHealthBar();
    void changeMainCamera(engine::Ref<render::Camera> cam);

private:
    void place(); // over the terrorist's screen point
};

void registerEnemyLocator();
