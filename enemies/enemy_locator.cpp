/*
 * Builds a health bar from a template at start and keeps it transparent until a value after the
 * initial one arrives. updateBarValue sets the fill and raises the opacity; update then fades the
 * bar, times it and keeps it over its owner. The opacity in CG links the two: at zero the bar is
 * not placed. The bar lives under the canvas and not under this object, so it has to be switched
 * and destroyed separately.
 */
#include "enemies/enemy_locator.h"

#include "core/game_controller.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/engine/transform.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "ui/ui_controller.h"

namespace {
// Where a bar goes while its terrorist is behind the camera: far off the screen.
constexpr float kOffScreen = -100000.0f;
} // namespace

void EnemyLocator::start() {
    canvas = engine().findWithTag("MainCanvas");
    // A View that is already set is kept when there is no main camera.
    if (render::Camera* main = render::Camera::main(engine())) View = main;
    // Without a canvas or a template HP stays unset here, and update and place return early while
    // it is empty.
    if (!canvas || !healthPanel) return;
    engine::SceneObject* bar = engine::instantiate(engine(), healthPanel, engine::Vec3(0.0f), engine::kIdentity);
    if (!bar) return;
    HP = bar;
    bar->setName("EnemyHealthBar");
    bar->setParent(canvas.get(), false);
    if (!Bar)
        if (engine::SceneObject* child = bar->child("Bar")) Bar = child->getComponent<ui::Image>();
    if (Bar) Bar->setFillAmount(1.0f);
    CG = bar->getComponent<ui::CanvasGroup>();
    if (CG) CG->alpha = 0.0f;
}

void EnemyLocator::update() {
    if (!HP || !View) return;
    // The bar belongs to play: the briefing, pause and outcome screens are drawn without it.
    const GameController* gc = GameController::instance.get();
    // Each missing link counts as play, so a scene without a game controller or HUD still shows
    // its bars.
    const bool inPlay = !gc || !gc->ui || !gc->ui->hudParent || gc->ui->hudParent->activeInHierarchy();
    if (HP->activeSelf() != inPlay) HP->setActive(inPlay);
    // A transparent bar is not seen: it is placed again the moment a hit shows it (updateBarValue).
    if (!CG || CG->alpha != 0.0f) place();
    if (isUpdate) {
        timer += engine().time().dt();
        // Further hits raise the opacity but do not restart the timer. With timeToStay at 2, a hit
        // at 0 s fades out by 1 s; another at 1.5 s shows the bar again, and it is cut off at 2 s.
        if (timer >= timeToStay) {
            timer = 0.0f;
            if (CG) CG->alpha = 0.0f;
            isUpdate = false;
        }
    }
    // The opacity falls by the frame time, so a full bar takes one second to vanish.
    if (CG && CG->alpha != 0.0f) CG->alpha = engine::moveTowards(CG->alpha, 0.0f, engine().time().dt());
}

void EnemyLocator::place() {
    if (!HP || !View) return;
    auto* rect = HP->getComponent<ui::Rect>();
    if (!rect) return;
    const engine::Vec3 world = transform().position() + engine::Vec3(0.0f, healthPanelOffset, 0.0f);
    const engine::Vec3 s = View->worldToScreenPoint(world);
    const auto* c = canvas ? canvas->getComponent<ui::Canvas>() : nullptr;
    // A canvas object without a Canvas component is treated as 1080 units high.
    const ui::Placement pl = ui::canvasPlacement(render::screen(engine()).size(), c ? c->referenceHeight : 1080.0f);
    // A terrorist behind the camera would project mirrored in front of it.
    const engine::Vec2 at = s.z > 0.0f ? engine::Vec2(s.x, s.y) : engine::Vec2(kOffScreen, kOffScreen);
    // Turns screen pixels into canvas units: with an offset of 0 and a scale of 2, x = 800 becomes
    // 400.
    rect->setLocalPosition((at - pl.offset) / pl.scale);
}

void EnemyLocator::updateBarValue(float value) {
    if (!Bar) return;
    Bar->setFillAmount(value);
    isUpdate = true;
    // The first call only sets the fill, so a bar does not appear before its owner has been hurt.
    if (isStar) {
        if (CG) CG->alpha = 0.0f;
        isStar = false;
    } else if (CG) {
        CG->alpha = 1.0f;
        place();
    }
}

void EnemyLocator::DestroyHealthBar() {
    // Destroying the owner alone would leave the bar on the canvas, since it is not the owner's
    // child.
    if (HP) engine().destroy(*HP);
}

void EnemyLocator::changeMainCamera(engine::Ref<render::Camera> cam) {
    engine().log().info("camera is assigned");
    View = cam;
}

void registerEnemyLocator() {
    engine::registerType<EnemyLocator>("EnemyLocator")
        .field("healthPanel", &EnemyLocator::healthPanel)
        .field("healthPanelOffset", &EnemyLocator::healthPanelOffset)
        .field("HP", &EnemyLocator::HP)
        .field("canvas", &EnemyLocator::canvas)
        .field("Bar", &EnemyLocator::Bar)
        .field("CG", &EnemyLocator::CG)
        .field("isUpdate", &EnemyLocator::isUpdate)
        .field("isStar", &EnemyLocator::isStar)
        .field("View", &EnemyLocator::View)
        .field("timeToStay", &EnemyLocator::timeToStay)
        .field("timer", &EnemyLocator::timer)
        .op("updateBarValue", &EnemyLocator::updateBarValue)
        .op("DestroyHealthBar", &EnemyLocator::DestroyHealthBar)
        .op("changeMainCamera", &EnemyLocator::changeMainCamera);
}
