// TerroristController, part two: the routines of the assault groups. Each cycle sets the frame behaviour
// and animator values, waits, and at its end starts a fresh cycle of itself; the frame update does the
// turning, stopping and shooting. Whole-second waits "a to b" include b here.
#include <algorithm>

#include "enemies/terrorist_controller.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/random.h"

namespace {

double seconds(engine::Engine& e, int from, int to) {
    return e.random().range(from, to + 1);
}

} // namespace

// Chiefs: run to the next alert point, shoot from there, crouch, and again.
engine::Routine TerroristController::_reload_and_shoot() {
    CurrentBehave = Behave::Select;
    stoped();
    setBool("isCrouch", false);
    co_await engine::waitForSeconds(0.5);

    setFloat("StandingPose", 0.1f);
    CurrentBehave = Behave::AIMING_PLAYER;
    runing("Alert");
    co_await engine::waitForSeconds(seconds(engine(), 4, 6));

    defaultAnim();
    setBool("IsShoot", false);
    CurrentBehave = Behave::Select;
    playRandom(ReloadSound); // this one plays over whatever is playing
    trigger("ReloadTrg");
    co_await engine::waitForSeconds(1.0);

    setBool("isCrouch", true);
    co_await engine::waitForSeconds(seconds(engine(), 2, 4));

    stoped();
    setBool("isCrouch", false);
    co_await engine::waitForSeconds(0.5);

    setFloat("StandingPose", 0.1f);
    runing("Alert");
    CurrentBehave = Behave::AIMING_PLAYER;
    co_await engine::waitForSeconds(seconds(engine(), 3, 5));

    setBool("IsShoot", false);
    CurrentBehave = Behave::Select;
    reloadSound();
    trigger("ReloadTrg");
    co_await engine::waitForSeconds(1.0);

    setBool("isCrouch", true);
    co_await engine::waitForSeconds(seconds(engine(), 2, 3));
    startRoutine(_reload_and_shoot(), "_reload_and_shoot");
}

// Soldiers: two alert points per cycle while they last, then crouch and shoot in place for good.
engine::Routine TerroristController::_roaming_standing_shooting() {
    if (canCrouch) {
        setBool("IsShoot", false);
        CurrentBehave = Behave::Select;
        setBool("isCrouch", true);
        co_await engine::waitForSeconds(seconds(engine(), 4, 6));

        stoped();
        setBool("isCrouch", false);
        co_await engine::waitForSeconds(0.5);

        setFloat("StandingPose", 0.1f);
        CurrentBehave = Behave::Crouching;
        setBool("IsShoot", true);
        co_await engine::waitForSeconds(seconds(engine(), 4, 5));

        setBool("IsShoot", false);
        CurrentBehave = Behave::Select;
        reloadSound();
        trigger("ReloadTrg");
        startRoutine(_roaming_standing_shooting(), "_roaming_standing_shooting");
        co_return;
    }

    stoped();
    setBool("isCrouch", false);
    co_await engine::waitForSeconds(0.5);

    setFloat("StandingPose", 0.1f);
    runing("Alert");
    CurrentBehave = Behave::AIMING_PLAYER;
    co_await engine::waitForSeconds(seconds(engine(), 5, 8));

    setBool("IsShoot", false);
    CurrentBehave = Behave::Select;
    reloadSound();
    trigger("ReloadTrg");
    co_await engine::waitForSeconds(1.0);

    setBool("isCrouch", true);
    co_await engine::waitForSeconds(1.0);

    setBool("isCrouch", false);
    co_await engine::waitForSeconds(0.5);

    setFloat("StandingPose", 0.1f);
    runing("Alert");
    CurrentBehave = Behave::AIMING_PLAYER;
    co_await engine::waitForSeconds(seconds(engine(), 6, 10));

    setBool("IsShoot", false);
    CurrentBehave = Behave::Select;
    reloadSound();
    trigger("ReloadTrg");
    co_await engine::waitForSeconds(1.0);

    setBool("isCrouch", true);
    co_await engine::waitForSeconds(seconds(engine(), 5, 6));
    startRoutine(_roaming_standing_shooting(), "_roaming_standing_shooting");
}

// Rangers and roof snipers: never leave their place; shoot, reload, crouch, and again.
engine::Routine TerroristController::_standing_shooting() {
    setBool("IsShoot", false);
    stoped();
    setBool("isCrouch", false);
    co_await engine::waitForSeconds(0.5);

    setFloat("StandingPose", 0.1f);
    setBool("IsShoot", true);
    CurrentBehave = Behave::StandingRoof;
    co_await engine::waitForSeconds(seconds(engine(), 4, 5));

    reloadSound();
    setBool("IsShoot", false);
    trigger("ReloadTrg");
    co_await engine::waitForSeconds(1.0);

    setBool("isCrouch", true);
    co_await engine::waitForSeconds(seconds(engine(), 0, 4));
    startRoutine(_standing_shooting(), "_standing_shooting");
}

// Commandors: shoot while running to the next alert point; the shot loop keeps going through the reload.
engine::Routine TerroristController::AggressiveBehaviour() {
    stoped();
    setBool("isCrouch", false);
    co_await engine::waitForSeconds(0.5);

    setFloat("StandingPose", 0.1f);
    runing("Alert");
    CurrentBehave = Behave::AggressiveBeh;
    setBool("IsShoot", true);
    co_await engine::waitForSeconds(seconds(engine(), 5, 8));

    reloadSound();
    trigger("ReloadTrg");
    co_await engine::waitForSeconds(1.0);

    setBool("isCrouch", true);
    co_await engine::waitForSeconds(1.0);
    startRoutine(AggressiveBehaviour(), "AggressiveBehaviour");
}

// Rocket launchers: stand and cycle through the firing poses; the shot loop is never used.
engine::Routine TerroristController::RocketLauncherBehaviour() {
    CurrentBehave = Behave::STANDING;
    co_await engine::waitForSeconds(1.0);

    stoped();
    trigger("ReloadTrg");
    co_await engine::waitForSeconds(3.0);

    setFloat("StandingPose", 0.5f);
    co_await engine::waitForSeconds(0.2);
    co_await engine::waitForSeconds(seconds(engine(), 3, 4));

    while (smoothDelta != 0.3f) {
        smoothDelta = engine::moveTowards(smoothDelta, 0.3f, engine().time().dt() * 10.0f);
        setFloat("StandingPose", smoothDelta);
        co_await engine::nextFrame();
    }
    co_await engine::waitForSeconds(seconds(engine(), 7, 11));

    while (smoothDelta != 0.4f) {
        smoothDelta = engine::moveTowards(smoothDelta, 0.4f, engine().time().dt() * 10.0f);
        setFloat("StandingPose", smoothDelta);
        co_await engine::nextFrame();
    }
    co_await engine::waitForSeconds(engine().random().range(0.5f, 2.0f));
    startRoutine(RocketLauncherBehaviour(), "RocketLauncherBehaviour");
}
