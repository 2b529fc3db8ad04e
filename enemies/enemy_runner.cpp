/*
 * Each runAtPoint routine is one leg of the route: it waits, stops the firing, picks the next
 * point, runs there, starts firing and launches the routine for the next leg. Firing therefore
 * fills the wait at the start of the following leg. The shared routine name lets activateEnemy
 * replace whichever leg is current.
 */
#include "enemies/enemy_runner.h"

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/transform.h"

void EnemyRunner::onEnable() {
    EnemyBehaviour::onEnable();
    if (moveToPoints.empty())
        moveToPoints.push_back(transform().position());
    else
        moveToPoints[0] = transform().position();
}

void EnemyRunner::activateEnemy() {
    canLookAtPlayer = true;
    // Noticed twice (the trigger and a shot), it still runs one route.
    stopRoutine("runAtPoint");
    startRoutine(runAtPoint(startDelay), "runAtPoint");
}

engine::Routine EnemyRunner::runAtPoint(float startWait) {
    co_await engine::waitForSeconds(startWait);
    // Placed after the wait, so the enemy fires during its stay and not on the run.
    cancelScheduled();
    canLookAtPlayer = false;
    currentPointIndex += 1;
    // With three points the index goes 1, 2, then 3, which is out of range and becomes 0: the
    // enemy runs back to its start, or with stopAtLast stays where it is.
    if (currentPointIndex < 0 || currentPointIndex >= static_cast<int32_t>(moveToPoints.size())) {
        currentPointIndex = 0;
        if (stopAtLast) {
            // The route is done: it stays at the last point, firing for the rest of its life.
            schedule("Fire", fireSpeed());
            canLookAtPlayer = true;
            co_return;
        }
    }
    const engine::Vec3 point = moveToPoints[static_cast<std::size_t>(currentPointIndex)];
    engine::Vec3 ahead = point - transform().position();
    ahead.y = 0.0f;
    // Height is left out to keep it upright. A point straight above, below or underfoot gives no
    // direction, so the old facing stays.
    if (glm::dot(ahead, ahead) > 1e-10f) transform().setRotation(engine::lookRotation(ahead));
    setBool("Run", true);
    while (glm::distance(transform().position(), point) > kArrived) {
        transform().setPosition(
            engine::moveTowards(transform().position(), point, kRunSpeed * engine().time().dt()));
        co_await engine::nextFrame();
    }
    canLookAtPlayer = true;
    setBool("Run", false);
    schedule("Fire", fireSpeed());
    startRoutine(runAtPoint(engine().random().range(stayTimeMin, stayTimeMax)), "runAtPoint");
}

void EnemyRunner::deadAction() {
    EnemyBehaviour::deadAction();
    // A leg still waiting or running would otherwise carry the dead enemy onward.
    stopAllRoutines();
    setBool("Run", false);
}

void EnemyRunner::flashedEnemy() {
    EnemyBehaviour::flashedEnemy();
    setBool("Run", false);
}

void registerEnemyRunner() {
    using R = EnemyRunner;
    registerEnemyBehaviour<R>("EnemyRunner")
        .field("moveToPoints", &R::moveToPoints)
        .field("currentPointIndex", &R::currentPointIndex)
        .field("startDelay", &R::startDelay)
        .field("stayTimeMin", &R::stayTimeMin)
        .field("stayTimeMax", &R::stayTimeMax)
        .field("stopAtLast", &R::stopAtLast)
        .op("runAtPoint", &R::runAtPoint);
}
