// TerroristController, part three: the tactical routines. They fight by the pattern set on each terrorist:
// a one-time hesitation, attack and cover points, shooting times, reloads when the clip is empty, hiding,
// crouching and leaning out, and hand-overs to a routine that repeats one pattern for good.
//
// Ranges are [first, second) whole seconds (equal ends give exactly that); a range list that is too short
// or an empty pattern ends the routine where it stands. Waiting for arrival: the routine raises a flag and
// looks every 0.2 s until the frame step has cleared it on arrival.
#include <cstddef>

#include "enemies/terrorist_controller.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/navigation/nav_mesh_agent.h"

namespace {
constexpr double kArrivalPoll = 0.2;
} // namespace

// A negative result tells the caller to end its routine, so the range itself must not be negative.
// {3, 5} gives 3 or 4.
double TerroristController::rangeWait(const std::vector<int32_t>& range) {
    if (range.size() < 2) return -1.0;
    return engine().random().range(range[0], range[1]);
}

// A cursor outside the list reads the first entry: cursor 5 in a list of three gives entry 0. On
// an empty list value is left untouched, so callers must check the result.
bool TerroristController::patternAt(const std::vector<int32_t>& list, int32_t cursor, int32_t& value) {
    if (list.empty()) return false;
    const std::size_t at = cursor >= 0 && static_cast<std::size_t>(cursor) < list.size()
                               ? static_cast<std::size_t>(cursor)
                               : 0;
    value = list[at];
    return true;
}

// Steps through the list and wraps: with three entries the cursor goes 0, 1, 2, 0. An empty list
// leaves it at 0.
void TerroristController::advance(const std::vector<int32_t>& list, int32_t& cursor) {
    cursor += 1;
    if (cursor < 0 || static_cast<std::size_t>(cursor) >= list.size()) cursor = 0;
}

// The stop has to come before the start, or the new routine would be stopped with the rest.
// Callers must co_return straight after the call.
void TerroristController::handOver(engine::Routine next, const char* name) {
    stopAllRoutines(); // the calling routine too: it ends as soon as it returns
    startRoutine(std::move(next), name);
}

// "Tactical": one cycle of hesitation, move, approach, shoot, then hide-and-fire or take cover.
engine::Routine TerroristController::TacticalEnemyBehaviour() {
    // Remembers that this cycle crouched and fired in place; only then does the end of the cycle
    // wait AttackDelay again.
    bool attackPause = false;
    // Cleared before the wait, so later cycles skip the hesitation. TacticalExpertStatic uses the
    // same flag.
    if (AlertDelayTime) {
        AlertDelayTime = false;
        CurrentBehave = Behave::AIMING_RANDOM;
        co_await engine::waitForSeconds(AlertTime);
    }
    reloadSound();
    stoped();

    // An opening run to cover also sets DontGoToAtack, which nothing in this routine clears, so
    // the following cycles do not run to an alert point.
    if (OnStartGoCover) {
        DontGoToAtack = true;
        runing("Cover");
    } else if (!DontGoToAtack) {
        runing("Alert");
    }

    // Once there have been as many cycles as alert points, each further one pauses first, unless
    // PingPong is set. With two points the cycles that find the count at 0 and 1 go straight on,
    // and the third finds 2 and waits.
    if (AttackingCount >= static_cast<int32_t>(AlertPoints.size()) && !PingPong) {
        CurrentBehave = Behave::Select;
        setBool("IsShoot", false);
        const double pause = rangeWait(AttackDelay);
        if (pause < 0) co_return;
        co_await engine::waitForSeconds(pause);
    }
    AttackingCount += 1;

    if (isFireWhileRunning && !OnStartGoCover) {
        CurrentBehave = Behave::TacticalShoot;
        WaitForAttackDelay = false;
    } else if (!isFireWhileRunning && !OnStartGoCover) {
        // The flag and the behaviour are set with no wait between them, so the frame step meets
        // both together. Shooting time is counted only after arrival, noticed up to 0.2 s late.
        WaitForAttackDelay = true;
        CurrentBehave = Behave::TacticalShoot;
        while (WaitForAttackDelay)
            co_await engine::waitForSeconds(kArrivalPoll);
    } else if (!isFireWhileRunning && OnStartGoCover) {
        CurrentBehave = Behave::TacticalMove;
        WaitForCoverDelay = true;
        while (WaitForCoverDelay)
            co_await engine::waitForSeconds(kArrivalPoll);
    }

    bool shoot = true;
    // The opening stay in cover happens once: the flag is cleared here, and this cycle skips its
    // first shooting time.
    if (OnStartGoCover) {
        setBool("isCrouch", true);
        OnStartGoCover = false;
        const double stay = rangeWait(CoverDelay);
        if (stay < 0) co_return;
        co_await engine::waitForSeconds(stay);
        shoot = false;
    } else {
        setBool("isCrouch", false);
        // Time to rise: at its default speed TerroristStance covers roughly 87 percent of the way
        // in half a second.
        co_await engine::waitForSeconds(0.5);
    }
    if (shoot) {
        setFloat("StandingPose", 0.1f);
        // The routine only measures the time; the shooting itself is done by the frame step under
        // the behaviour set above.
        const double fire = rangeWait(FireTime);
        if (fire < 0) co_return;
        co_await engine::waitForSeconds(fire);
    }

    setBool("IsShoot", false);
    CurrentBehave = Behave::Select;
    // With AttackToCover_Hide also set, this hand-over is put off until the terrorist has run to
    // cover further down.
    if (isCoverInOut && !AttackToCover_Hide) {
        handOver(TacticalCoverInOut(), "TacticalCoverInOut");
        co_return;
    }
    reloadSound();
    // The clip is filled only when it is used up, and only after the reload wait, so a partly used
    // clip carries over into the next burst.
    if (FireBurst <= 0) {
        trigger("ReloadTrg");
        co_await engine::waitForSeconds(2.0);
        FireBurst = FireClipSize;
    }

    int32_t hide = 0;
    // An entry of 1 means crouch and fire again on the spot, any other value a run to cover. {1,
    // 0} therefore alternates between the two from cycle to cycle.
    if (!patternAt(Hide_And_Fire, Hide_FireCount, hide)) co_return;
    if (hide == 1) {
        CurrentBehave = Behave::Select;
        setBool("isCrouch", true);
        const double pause = rangeWait(AttackDelay);
        if (pause < 0) co_return;
        co_await engine::waitForSeconds(pause);
        CurrentBehave = Behave::TacticalShoot;
        setBool("isCrouch", false);
        co_await engine::waitForSeconds(0.5);
        setFloat("StandingPose", 0.1f);
        // There is no run in this branch, so no arrival to wait for; FireTime starts as soon as
        // the terrorist is up.
        WaitForAttackDelay = false;
        const double fire = rangeWait(FireTime);
        if (fire < 0) co_return;
        co_await engine::waitForSeconds(fire);
        setBool("IsShoot", false);
        attackPause = true;
        CurrentBehave = Behave::Select;
    } else {
        runing("Cover");
        // From the next cycle on the run to an alert point is skipped, so the terrorist shoots
        // from the cover it reached.
        if (HideFireAfterCover) DontGoToAtack = true;
        CurrentBehave = Behave::TacticalMove;
        setBool("IsShoot", false);
        WaitForCoverDelay = true;
        while (WaitForCoverDelay)
            co_await engine::waitForSeconds(kArrivalPoll);

        int32_t crouch = 0;
        if (!patternAt(Up_Down, up_down_index, crouch)) co_return;
        if (crouch == 1) setBool("isCrouch", true);
        // Moved on before either hand-over below, because CoverThenAlertAndAttack reads the same
        // cursor and would otherwise repeat this entry.
        advance(Up_Down, up_down_index);
        if (AttackToCover_Hide) {
            handOver(TacticalCoverInOut(), "TacticalCoverInOut");
            co_return;
        }
        if (isGoToCover) {
            const double stay = rangeWait(CoverDelay);
            if (stay < 0) co_return;
            co_await engine::waitForSeconds(stay);
        }
        // Unlike the hand-over above, this one comes after the stay in cover, so the next routine
        // can begin with its run to attack.
        if (AttackCoverThenAttack) {
            handOver(CoverThenAlertAndAttack(), "CoverThenAlertAndAttack");
            co_return;
        }
    }

    // Reached by both branches, but not after a hand-over: the pattern then stays at its present
    // entry.
    advance(Hide_And_Fire, Hide_FireCount);
    // The second burst of the crouch-and-fire branch may have emptied the clip after the check
    // above.
    if (FireBurst <= 0) {
        trigger("ReloadTrg");
        co_await engine::waitForSeconds(1.0);
        FireBurst = FireClipSize;
    }
    setBool("isCrouch", true);
    if (attackPause) {
        const double pause = rangeWait(AttackDelay);
        if (pause < 0) co_return;
        co_await engine::waitForSeconds(pause);
    }
    // A plain start is enough here, as this routine is at its end and has nothing left to stop.
    startRoutine(TacticalEnemyBehaviour(), "TacticalEnemyBehaviour");
}

// "TacticalExpert": hesitate once, run to an attack point, shoot, then fire on the move for good.
engine::Routine TerroristController::TacticalExpertStatic() {
    // Runs once: its last step starts MoveStaticAndFire, which then restarts itself and does not
    // come back here.
    reloadSound();
    if (AlertDelayTime) {
        AlertDelayTime = false;
        CurrentBehave = Behave::AIMING_RANDOM;
        co_await engine::waitForSeconds(AlertTime);
    }
    stoped();
    setBool("isCrouch", false);
    co_await engine::waitForSeconds(0.5);

    setFloat("StandingPose", 0.1f);
    runing("Alert");
    CurrentBehave = Behave::TacticalShoot;
    // When firing on the run, FireTime starts with the run itself; otherwise it starts on arrival.
    if (isFireWhileRunning) {
        WaitForAttackDelay = false;
    } else {
        WaitForAttackDelay = true;
        while (WaitForAttackDelay)
            co_await engine::waitForSeconds(kArrivalPoll);
    }
    const double fire = rangeWait(FireTime);
    if (fire < 0) co_return;
    co_await engine::waitForSeconds(fire);
    setBool("IsShoot", false);
    startRoutine(MoveStaticAndFire(), "MoveStaticAndFire");
}

// Walk to the next moving-fire point facing the player, shoot from there, and again.
engine::Routine TerroristController::MoveStaticAndFire() {
    // Sets the walking values by hand and lowers the agent's speed to match a walk. The agent is
    // resumed as well, since a stopped one would not follow its new path.
    stoped();
    setFloat("Vertical", _walkSpeedAnim);
    setFloat("Horizontal", 0.0f);
    setFloat("InputMagnitude", 1.0f);
    setFloat("StandingPose", 0.0f);
    setBool("IsStopRU", false);
    setBool("IsStopLU", false);
    if (navAgent) {
        navAgent->speed = 2.0f;
        navAgent->resume();
    }
    SetNavMoveWhileFire();

    // Both flags are set before the behaviour changes, so the frame step does not start the new
    // move with values left from the last one.
    MoveAndFireWaitNext = false;
    WaitForAttackDelay = true;
    CurrentBehave = Behave::TacticalMoveAndFire;
    while (WaitForAttackDelay)
        co_await engine::waitForSeconds(kArrivalPoll);

    const double fire = rangeWait(FireTime);
    if (fire < 0) co_return;
    co_await engine::waitForSeconds(fire);
    setBool("IsShoot", false);
    if (FireBurst <= 0) {
        trigger("ReloadTrg");
        co_await engine::waitForSeconds(2.0);
        FireBurst = FireClipSize;
    }
    startRoutine(MoveStaticAndFire(), "MoveStaticAndFire");
}

// The current attack point and the current cover point in turn, for good (the cursors stay put).
engine::Routine TerroristController::CoverThenAlertAndAttack() {
    stoped();
    const std::size_t attack = static_cast<std::size_t>(runningIndex);
    // The sign is tested first, because a negative index turns into a huge unsigned one. A missing
    // attack point ends the routine.
    if (runningIndex < 0 || attack >= AlertPoints.size() || !AlertPoints[attack]) co_return;
    setDestination(AlertPoints[attack]->transform().position());
    RunningAnim();
    CurrentBehave = Behave::TacticalShoot;
    if (isFireWhileRunning) {
        WaitForAttackDelay = false;
    } else {
        WaitForAttackDelay = true;
        while (WaitForAttackDelay)
            co_await engine::waitForSeconds(kArrivalPoll);
    }
    setBool("isCrouch", false);
    co_await engine::waitForSeconds(0.5);

    setFloat("StandingPose", 0.1f);
    const double fire = rangeWait(FireTime);
    if (fire < 0) co_return;
    co_await engine::waitForSeconds(fire);

    setBool("IsShoot", false);
    reloadSound();
    if (FireBurst <= 0) {
        trigger("ReloadTrg");
        co_await engine::waitForSeconds(2.0);
        FireBurst = FireClipSize;
    }

    const std::size_t cover = static_cast<std::size_t>(CurrentCoverPoint);
    // Without a usable cover point the destination is left as it was and the routine goes on,
    // unlike the attack point above.
    if (!CoverPoints.empty() && CurrentCoverPoint >= 0 && cover < CoverPoints.size() && CoverPoints[cover])
        setDestination(CoverPoints[cover]->transform().position());
    RunningAnim();
    CurrentBehave = Behave::TacticalMove;
    setBool("IsShoot", false);
    WaitForCoverDelay = true;
    while (WaitForCoverDelay)
        co_await engine::waitForSeconds(kArrivalPoll);

    int32_t crouch = 0;
    // An entry of 1 crouches for the stay in cover; any other value leaves the stance alone. The
    // cursor moves on in both cases.
    if (!patternAt(Up_Down, up_down_index, crouch)) co_return;
    if (crouch == 1) setBool("isCrouch", true);
    advance(Up_Down, up_down_index);
    const double stay = rangeWait(CoverDelay);
    if (stay < 0) co_return;
    co_await engine::waitForSeconds(stay);
    startRoutine(CoverThenAlertAndAttack(), "CoverThenAlertAndAttack");
}

// Lean out of cover to one side by the pattern, step back, stand up and shoot, and again.
engine::Routine TerroristController::TacticalCoverInOut() {
    CurrentBehave = Behave::TacticalCover;
    int32_t side = 0;
    if (!patternAt(CoverInOut, coverCount, side)) co_return;
    // Zero leans left, any other value right: {0, 1, 1} gives left, right, right. The name is kept
    // across the wait so that the same flag is switched off again.
    const char* lean = side != 0 ? "isCoverRight" : "isCoverLeft";
    setBool(lean, true);
    const double out = rangeWait(CoverDelay);
    if (out < 0) co_return;
    co_await engine::waitForSeconds(out);

    setBool(lean, false);
    advance(CoverInOut, coverCount);
    // Time to come back upright before shooting: at TerroristStance's default speed only about 2
    // percent of the tilt is left after a second.
    co_await engine::waitForSeconds(1.0);

    CurrentBehave = Behave::TacticalShoot;
    setBool("isCrouch", false);
    co_await engine::waitForSeconds(0.5);

    setFloat("StandingPose", 0.1f);
    const double fire = rangeWait(FireTime);
    if (fire < 0) co_return;
    co_await engine::waitForSeconds(fire);

    setBool("IsShoot", false);
    reloadSound();
    if (FireBurst <= 0) {
        trigger("ReloadTrg");
        co_await engine::waitForSeconds(2.0);
        FireBurst = FireClipSize;
    }
    startRoutine(TacticalCoverInOut(), "TacticalCoverInOut");
}
