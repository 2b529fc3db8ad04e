/*
 * Runs one leg of a route for each call of moveToNextPoint, which picks the point and starts the
 * routine that turns, runs and reports the arrival to EnemyController. currentPointIndex carries
 * the choice from the method to the routine. No further leg starts until the next call.
 */
#include "enemies/enemy_running_controller.h"

#include <glm/geometric.hpp>

#include "enemies/enemy_controller.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"

void EnemyRunningController::moveToNextPoint() {
    if (moveToPoints.empty()) return;
    currentPointIndex += 1;
    // With three points, index 2 is followed by 0.
    if (currentPointIndex < 0 || currentPointIndex >= static_cast<int32_t>(moveToPoints.size()))
        currentPointIndex = 0;
    // Two legs running at once would pull the object toward different points.
    stopRoutine("runTowardsPoint");
    startRoutine(runTowardsPoint(), "runTowardsPoint");
}

engine::Routine EnemyRunningController::runTowardsPoint() {
    // The routine is also registered as an operation of its own, so it checks the index itself.
    if (currentPointIndex < 0 || currentPointIndex >= static_cast<int32_t>(moveToPoints.size())) co_return;
    // Only the leg to point 0 waits, and it does so on every round.
    if (currentPointIndex == 0) co_await engine::waitForSeconds(firstRunDelay);
    const engine::Vec3 point = moveToPoints[static_cast<std::size_t>(currentPointIndex)];
    engine::Vec3 ahead = point - transform().position();
    ahead.y = 0.0f;
    if (glm::dot(ahead, ahead) > 1e-10f) transform().setRotation(engine::lookRotation(ahead));
    auto* animator = object().getComponent<anim::Animator>();
    if (animator) animator->setBool("Run", true);
    while (glm::distance(transform().position(), point) > kArrived) {
        transform().setPosition(
            engine::moveTowards(transform().position(), point, kRunSpeed * engine().time().dt()));
        co_await engine::nextFrame();
    }
    // Reached only on arrival; this call also switches off the Run animation set above.
    if (auto* controller = object().getComponent<EnemyController>()) controller->stopRunningAndAim();
}

void registerEnemyRunningController() {
    using R = EnemyRunningController;
    engine::registerType<R>("EnemyRunningController")
        .field("moveToPoints", &R::moveToPoints)
        .field("currentPointIndex", &R::currentPointIndex)
        .field("firstRunDelay", &R::firstRunDelay)
        .op("moveToNextPoint", &R::moveToNextPoint)
        .op("runTowardsPoint", &R::runTowardsPoint);
}
