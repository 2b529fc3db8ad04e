// The in-play HUD: enable steps, counters, the throwable buttons, automatic aim, the bomb buttons and the
// bomb-in-hands switch, hint and timer, pause and settings.
#include "hud_fixture.h"

#include "core/game_kit_hooks.h"
#include "core/pref_keys.h"
#include "missions/player_trigger_controller.h"
#include "platform/audio/backend.h"
#include "platform/kit/hooks.h"
#include "platform/ui/canvas.h"
#include "tests/support/alloc_counter.h"

using namespace hudtest;

namespace {
// Exercises UIController through its methods, button clicks and stepped frames, then checks active
// flags, label text, stored preferences and what the recorders collected. A test first calls
// build(), seeding the store inside it when the first enable has to see the values. Switching the
// canvas off and on repeats the HUD's enable step, which is how tests look for listeners
// registered twice or stored values overwritten. Timed behaviour follows game time, so those tests
// count frames and change timeScale instead of waiting.
class HudTest : public HudFixture {};
} // namespace

TEST_F(HudTest, EnableTakesTheSoundsStockAndSliderAndJoinsTheAdsManager) {
    build(true, [&] {
        store->setInt(keys::ShieldPurchased, 3);
        store->setInt(keys::Medical, 2);
        // The two sensitivity keys get different values on purpose: the slider showing 0.8 proves
        // that enabling reads MySliderValue and not Sensitivity.
        store->setFloat(keys::MySliderValue, 0.8f);
        store->setFloat(keys::Sensitivity, 0.2f);
    });
    EXPECT_EQ(hud->btnClick.get(), click);
    EXPECT_EQ(hud->counterSound.get(), counter);
    EXPECT_FLOAT_EQ(hud->sensitivityslider->value, 0.8f);
    EXPECT_EQ(hud->shieldVal, 3);
    EXPECT_EQ(hud->shieldCount->text, "3");
    EXPECT_EQ(hud->mediVal, 2);
    EXPECT_EQ(hud->mediCount->text, "2");
    EXPECT_FALSE(hud->isContinueGame);
    EXPECT_EQ(ads->CanvasObj.get(), canvas);
    EXPECT_EQ(ads->OnRewardedVideoCallBack.size(), 1u);

    // Disabling has to remove the callback; otherwise each new enable would add another and one
    // finished video would be reported several times.
    canvas->setActive(false);
    EXPECT_EQ(ads->OnRewardedVideoCallBack.size(), 0u);
}

TEST_F(HudTest, ShowingTheStoredSensitivityIsNoChangeByThePlayer) {
    build();
    kit::setHooks(engine, std::make_unique<GameKitHooks>(*gc));
    // As the scene binds it: every change of the slider goes to the handler.
    hud->sensitivityslider->addChangeListener([this](float) { hud->sensitivitySliderOnClick(); });
    // Enabling shows MySliderValue and the pause menu shows Sensitivity. If either set the slider
    // with a notification, the bound handler would write that value to both keys: 0.8 would
    // replace 0.3 before the pause menu ever read it.
    store->setFloat(keys::Sensitivity, 0.3f);
    store->setFloat(keys::MySliderValue, 0.8f);
    canvas->setActive(false);
    canvas->setActive(true); // the mission's HUD enabling
    EXPECT_FLOAT_EQ(hud->sensitivityslider->value, 0.8f);
    hud->showPauseMenu();
    EXPECT_FLOAT_EQ(hud->sensitivityslider->value, 0.3f);
    EXPECT_FLOAT_EQ(store->getFloat(keys::Sensitivity, -1), 0.3f);
    EXPECT_FLOAT_EQ(store->getFloat(keys::MySliderValue, -1), 0.8f);
    // The player's own change still reaches both keys.
    hud->sensitivityslider->setValue(0.6f);
    EXPECT_FLOAT_EQ(store->getFloat(keys::Sensitivity, -1), 0.6f);
    EXPECT_FLOAT_EQ(store->getFloat(keys::MySliderValue, -1), 0.6f);
}

TEST_F(HudTest, EnableWithoutAnAdsManagerOrStockUsesTheDefaults) {
    // With no ads manager and an empty store, enabling still has to complete, and it falls back to
    // 0.5 for the slider and zero for both stocks.
    build(false);
    EXPECT_FLOAT_EQ(hud->sensitivityslider->value, 0.5f);
    EXPECT_EQ(hud->shieldCount->text, "0");
    EXPECT_EQ(hud->mediCount->text, "0");
}

TEST_F(HudTest, CountersShowPlainNumbers) {
    build();
    // 12 of 30 rounds gives the text "12/30" and a fill of 12 / 30 = 0.4.
    hud->updateAmmoInfo(12, 30);
    EXPECT_EQ(hud->ammoText->text, "12/30");
    EXPECT_FLOAT_EQ(hud->ammoFillImage->fillAmount, 0.4f);
    hud->updateHealth(57);
    EXPECT_EQ(hud->HPText->text, "57");
    hud->UpdateShieldValue(80);
    EXPECT_EQ(hud->shieldValue->text, "80");
    hud->updateGrenadeCounter(2);
    EXPECT_EQ(hud->grenadeCountText->text, "2");
    hud->updateFlashCounter(0);
    EXPECT_EQ(hud->flashbangCountText->text, "0");
}

TEST_F(HudTest, ArmedThrowableLightsItsCounterAndEmptyStockLooksSwitchedOff) {
    build();
    // build() leaves the ammunition panel and the two counter images unassigned, so this test
    // creates and connects them itself.
    engine::SceneObject& ammoPanel = panel("AmmoPanel", true, hud->hudParent.get());
    hud->ammoPanel = &ammoPanel;
    auto& grenadeCounter = panel("GrenadeCounter", true, hud->hudParent.get()).addComponent<ui::Image>();
    auto& flashCounter = panel("FlashCounter", true, hud->hudParent.get()).addComponent<ui::Image>();
    // Both counters start in the same colour, so a single reference value can tell whether either
    // one is lit or back to normal.
    grenadeCounter.color = flashCounter.color = {0.1f, 0.1f, 0.1f, 0.7f};
    hud->grenadeCounter = &grenadeCounter;
    hud->flashCounter = &flashCounter;
    const engine::Color plain{0.1f, 0.1f, 0.1f, 0.7f};

    // The argument selects what is armed: 2 lights the flash-bang counter, 1 the grenade counter
    // and 0 neither. Arming one must also restore the other.
    hud->showArmedThrowable(2);
    EXPECT_NE(flashCounter.color, plain);
    EXPECT_EQ(grenadeCounter.color, plain);
    hud->showArmedThrowable(1);
    EXPECT_NE(grenadeCounter.color, plain);
    EXPECT_EQ(flashCounter.color, plain) << "back as authored";
    hud->showArmedThrowable(0);
    EXPECT_EQ(grenadeCounter.color, plain);

    auto alpha = [](const engine::Ref<engine::SceneObject>& o) {
        const auto* g = o->getComponent<ui::CanvasGroup>();
        // An object without a CanvasGroup draws at full strength, so a missing component is read
        // as an alpha of 1.
        return g ? g->alpha : 1.0f;
    };
    // A count of 0 dims the button to 0.4 but does not hide it, and any stock, such as 3 or 1,
    // brings it back to 1.
    hud->updateGrenadeCounter(0);
    hud->updateFlashCounter(3);
    EXPECT_FLOAT_EQ(alpha(hud->grenadeBtn), 0.4f);
    EXPECT_FLOAT_EQ(alpha(hud->flashbangBtn), 1.0f);
    hud->updateGrenadeCounter(1);
    EXPECT_FLOAT_EQ(alpha(hud->grenadeBtn), 1.0f);

    hud->setAmmoShown(false);
    EXPECT_FALSE(ammoPanel.activeSelf());
    hud->setAmmoShown(true);
    EXPECT_TRUE(ammoPanel.activeSelf());
}

TEST_F(HudTest, KnifeWithNoMagazineShowsAnEmptyFill) {
    build();
    // An empty magazine size would mean dividing 0 by 0; the fill must come out as 0 and not as
    // NaN.
    hud->updateAmmoInfo(0, 0);
    EXPECT_EQ(hud->ammoText->text, "0/0");
    EXPECT_EQ(hud->ammoFillImage->fillAmount, 0.0f);
}

TEST_F(HudTest, RepeatedCounterUpdatesWithTheSameValuesDoNotAllocate) {
    build();
    hud->updateAmmoInfo(1234567, 7654321);
    hud->updateHealth(100);
    hud->FillBombTimer(5, 2.5f, 2.5f);
    // Counting starts only after a first round of updates has written the labels, so just the
    // repeats with unchanged values are measured.
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        hud->updateAmmoInfo(1234567, 7654321);
        hud->updateHealth(100);
        hud->FillBombTimer(5, 2.5f, 2.5f);
    }
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(HudTest, ThrowableButtonsFollowTheLevelFiveRules) {
    struct Case {
        int level;
        int failedOnce;
        bool grenade, flash, popup, hudShown;
    } cases[] = {
        {4, 0, true, true, false, true},   // any other level: both
        {5, 0, false, false, false, true}, // first attempt at level 5: none
        {5, 1, false, false, true, false}, // a retry: the instructions first, the grenade stays hidden
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " failed " + std::to_string(c.failedOnce));
        // The level and the failure flag are set before the first build(), so that the HUD already
        // finds them while it is being enabled.
        Globals::currentLevelNumber = c.level;
        store->setInt(keys::IsLevel5FailedOnce, c.failedOnce);
        // The scene is built for the first case and reused for the others, so the flags below are
        // put back by hand before each call.
        if (!hud) build();
        // Both buttons start hidden and the HUD shown, so what is found afterwards is the work of
        // setUpHUdButton() and not a remnant of the previous case.
        hud->grenadeBtn->setActive(false);
        hud->flashbangBtn->setActive(false);
        hud->hudParent->setActive(true);
        hud->joystickParent->setActive(true);
        hud->flashBangInstructionPopup->setActive(false);
        hud->setUpHUdButton();
        EXPECT_EQ(shown(hud->grenadeBtn), c.grenade);
        EXPECT_EQ(shown(hud->flashbangBtn), c.flash);
        EXPECT_EQ(shown(hud->flashBangInstructionPopup), c.popup);
        EXPECT_EQ(shown(hud->hudParent), c.hudShown);
        EXPECT_EQ(shown(hud->joystickParent), c.hudShown);
    }
    // Confirming the pop-up brings the HUD back with the flash-bang, not the grenade.
    hud->gotFlashBangInstructions();
    // Relies on the loop ending with the retry case, which left the pop-up open and the HUD and
    // joystick hidden. Adding a case after it would change what is confirmed here.
    EXPECT_TRUE(shown(hud->flashbangBtn));
    EXPECT_FALSE(shown(hud->grenadeBtn));
    EXPECT_FALSE(shown(hud->flashBangInstructionPopup));
    EXPECT_TRUE(shown(hud->hudParent));
    EXPECT_TRUE(shown(hud->joystickParent));
}

TEST_F(HudTest, AutoAimButtonTogglesAutomaticFireAndTheFireButton) {
    build();
    hud->autoAimBtn->click();
    EXPECT_TRUE(hud->isAutoAim);
    EXPECT_TRUE(kitInput->autoShoot);
    // With automatic fire on there is nothing to press, so the fire button goes away, and it
    // returns when the mode is switched off.
    EXPECT_FALSE(kitInput->shootButton->activeSelf());
    hud->autoAimBtn->click();
    EXPECT_FALSE(hud->isAutoAim);
    EXPECT_FALSE(kitInput->autoShoot);
    EXPECT_TRUE(kitInput->shootButton->activeSelf());
}

TEST_F(HudTest, AutoAimStillTogglesOnceAfterTheHudIsEnabledAgain) {
    build();
    // Enabling a second time must not add a second click listener: one click would then toggle
    // twice and leave isAutoAim false.
    canvas->setActive(false);
    canvas->setActive(true);
    hud->autoAimBtn->click();
    EXPECT_TRUE(hud->isAutoAim);
}

TEST_F(HudTest, BombButtonIsShownDisabledThenEnabledThenHidden) {
    build();
    auto* button = hud->bombBtn->getComponent<ui::Button>();
    hud->showBombBtn();
    EXPECT_TRUE(shown(hud->bombBtn));
    // Showing the button does not make it usable; it stays disabled until enableBombBtn() is
    // called.
    EXPECT_FALSE(button->interactable);
    hud->enableBombBtn();
    EXPECT_TRUE(button->interactable);
    hud->hideBombBtn();
    EXPECT_FALSE(shown(hud->bombBtn));
}

TEST_F(HudTest, PlantingButtonForwardsTheRememberedTriggerAndShowsTheFiller) {
    build();
    auto& trigger = scene.createObject("BombSpot");
    // The trigger is handed over once, when the button appears. Press and release carry only a
    // bool, so the HUD has to remember the trigger and pass it on with both.
    hud->ShowNewBombButton(true, &trigger);
    EXPECT_TRUE(shown(hud->newBombButton));
    hud->StartBombPlant(true);
    // The filler's own flag is checked because its parent, the bomb HUD, is still inactive in this
    // test.
    EXPECT_TRUE(hud->bombTimer->object().activeSelf());
    hud->StartBombPlant(false);
    EXPECT_FALSE(hud->bombTimer->object().activeSelf());
    const std::vector<std::string> expected{"press BombSpot", "release BombSpot"};
    EXPECT_EQ(plantBomb->calls, expected);
    hud->ShowNewBombButton(false, nullptr);
    EXPECT_FALSE(shown(hud->newBombButton));
    // The remembered trigger has to be cleared along with the button, so that a later press cannot
    // refer to the old spot.
    EXPECT_EQ(hud->bombTrigger.get(), nullptr);
}

TEST_F(HudTest, PlantingProgressFillsAndShowsWholeSeconds) {
    build();
    struct Case {
        float current;
        float fill;
        const char* text;
    } cases[] = {
        {0.0f, 0.0f, "00:00"}, {2.5f, 0.5f, "00:02"}, {4.99f, 0.998f, "00:04"}, {12.0f, 1.0f, "00:012"}};
    for (const Case& c : cases) {
        // The fill is the current time over the total: 2.5 / 5 = 0.5. At 12 s the ratio would be
        // 2.4 and is held at 1, while the text goes on counting.
        hud->FillBombTimer(5.0f, c.current, c.current);
        EXPECT_NEAR(hud->bombTimer->fillAmount, c.fill, 1e-4) << c.current;
        EXPECT_EQ(hud->bombTimeText->text, c.text) << c.current;
    }
}

// What the bomb-in-hands switch shows at a moment.
struct SwitchState {
    bool fadeRoot, fadeIn, fadeOut, hud, bombHud, joystick;
    // Lets one EXPECT_EQ compare all six flags at once, so a step that changes something it should
    // not is caught too.
    bool operator==(const SwitchState&) const = default;
};
// GoogleTest uses this operator to print both states when a comparison fails.
std::ostream& operator<<(std::ostream& os, const SwitchState& s) {
    return os << "fade " << s.fadeRoot << s.fadeIn << s.fadeOut << " hud " << s.hud << " bomb " << s.bombHud
              << " joy " << s.joystick;
}

TEST_F(HudTest, TakingTheBombFadesAndSwapsTheHudsOnTime) {
    build();
    // Made visible first, as it starts hidden and its disappearance would otherwise prove nothing.
    hud->newBombButton->setActive(true);
    auto state = [&] {
        return SwitchState{fadeRoot->activeSelf(), shown(hud->fadeIn),  shown(hud->fadeOut),
                           shown(hud->hudParent),  shown(hud->bombHUD), shown(hud->joystickParent)};
    };
    hud->EnableBombHands(true);
    EXPECT_FALSE(shown(hud->newBombButton));
    EXPECT_EQ(state(), (SwitchState{false, false, false, true, false, false})); // the joystick goes at once
    // Moments just before and just after each step, one frame either side.
    struct Step {
        // Seconds since EnableBombHands(), not since the previous step. The fade appears at 0.1,
        // the HUDs swap at 1.35, the fade-in gives way to the fade-out at 2.35, and the fade is
        // gone at 3.85.
        double at;
        SwitchState before, after;
        size_t situations;
    } steps[] = {
        {0.1, {false, false, false, true, false, false}, {true, true, false, true, false, false}, 0},
        {1.35, {true, true, false, true, false, false}, {true, true, false, false, true, false}, 1},
        {2.35, {true, true, false, false, true, false}, {true, false, true, false, true, false}, 1},
        {3.85, {true, false, true, false, true, false}, {false, false, false, false, true, false}, 1},
    };
    double now = 0;
    for (const Step& s : steps) {
        // Stops one frame short of the step. For 0.1 s that is 5 frames of 1/60 s; the two frames
        // further down then bring it to 7, one past the moment itself, which falls on frame 6.
        runFor(s.at - kFrame - now);
        EXPECT_EQ(state(), s.before) << "before " << s.at;
        frames(2);
        EXPECT_EQ(state(), s.after) << "after " << s.at;
        // The two extra frames have moved time to one frame past the step, and the next runFor()
        // must subtract exactly that much or the checks would drift.
        now = s.at + kFrame;
    }
    // The game controller is told once over the whole sequence, not at each fade step.
    const std::vector<bool> expected{true};
    EXPECT_EQ(gc->bombSituations, expected);
}

TEST_F(HudTest, PuttingTheBombAwayBringsTheJoystickBackBehindTheFade) {
    build();
    // Starts from the state that taking the bomb leaves behind: bomb HUD shown, play HUD and
    // joystick hidden.
    hud->hudParent->setActive(false);
    hud->bombHUD->setActive(true);
    hud->joystickParent->setActive(false);
    hud->EnableBombHands(false);
    EXPECT_FALSE(shown(hud->joystickParent)); // not touched at the start
    // Runs to frame 80, one before the swap at 1.35 s. Up to there the joystick stays hidden and
    // the game controller has not been told; the next two frames bring both, together with the
    // exchange of the HUDs.
    runFor(1.35 - kFrame);
    EXPECT_FALSE(shown(hud->joystickParent));
    EXPECT_TRUE(gc->bombSituations.empty());
    frames(2);
    EXPECT_TRUE(shown(hud->joystickParent));
    EXPECT_TRUE(shown(hud->hudParent));
    EXPECT_FALSE(shown(hud->bombHUD));
    const std::vector<bool> expected{false};
    EXPECT_EQ(gc->bombSituations, expected);
}

TEST_F(HudTest, BombSwitchStallsWhileTimeIsStopped) {
    build();
    hud->EnableBombHands(true);
    engine.time().timeScale = 0;
    // Ten seconds' worth of frames, far beyond the first step at 0.1 s, yet game time stands still
    // and the fade must not appear.
    frames(600);
    EXPECT_FALSE(fadeRoot->activeSelf());
    engine.time().timeScale = 1;
    // The delay was held and not lost: once time runs again, 0.2 s is enough to pass the first
    // step.
    runFor(0.2);
    EXPECT_TRUE(fadeRoot->activeSelf());
}

TEST_F(HudTest, BombTimerCountsDownTheGameControllersBlastTime) {
    build();
    gc->bombExplodeTime = 20;
    hud->showBombTimer();
    EXPECT_TRUE(shown(hud->timerObj));
    EXPECT_TRUE(timer->detonateBomb);
    EXPECT_EQ(timer->totalTime, 20);
    EXPECT_EQ(timer->addtionalText, " to move away from the dead circle");
    // No frame has run since the call, so the label has to be written at once and not on the
    // timer's first update.
    EXPECT_EQ(timer->timerText->text, "20 sec");
}

TEST_F(HudTest, HintPanelHidesTheJoystickUnlessTheLevelTriggerIsSpecial) {
    build();
    auto& trigger = scene.createObject("Activation", levelObj).addComponent<PlayerTriggerController>();
    // The HUD is not given this trigger directly; it has to reach it through the game controller's
    // level.
    level->activationTrigger = &trigger.object();
    for (bool special : {false, true}) {
        SCOPED_TRACE(special ? "special trigger" : "plain trigger");
        trigger.isSpecialTrigger = special;
        // Restored on each pass, since the plain trigger case leaves the joystick and the HUD
        // hidden.
        hud->joystickParent->setActive(true);
        hud->hudParent->setActive(true);
        hud->hintMenuParent->setActive(false);
        hud->timerObj->setActive(false);
        hud->showHintAndTimer();
        EXPECT_TRUE(shown(hud->hintMenuParent));
        EXPECT_FALSE(shown(hud->hudParent));
        EXPECT_EQ(shown(hud->joystickParent), special);
        EXPECT_TRUE(shown(hud->timerObj));
    }
}

TEST_F(HudTest, HintDetailsReplaceTheHintButton) {
    build();
    hud->showHintDetails("Use the flash-bang");
    EXPECT_EQ(hud->hintDetailText->text, "Use the flash-bang");
    // The button goes and the detail panel comes, so just one of the two is shown at a time.
    EXPECT_FALSE(shown(hud->hintBtnObj));
    EXPECT_TRUE(shown(hud->hintDeatilObj));
}

TEST_F(HudTest, SoundButtonTogglesOnlyBetweenOnAndOff) {
    build();
    struct Case {
        // Only a stored 1 counts as on. A missing key is treated as on as well, so the first click
        // turns the sound off, while an odd value such as 5 counts as off and is turned on.
        int stored; // -1: absent
        int written;
        float volume;
        const char* icon;
    } cases[] = {{1, 0, 0.0f, "sound_off"},
                 {0, 1, 1.0f, "sound_on"},
                 {5, 1, 1.0f, "sound_on"},
                 {-1, 0, 0.0f, "sound_off"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored));
        if (c.stored < 0)
            store->deleteKey(keys::Sound);
        else
            store->setInt(keys::Sound, c.stored);
        hud->soundsBtnOnClick();
        // The fallback of -99 matches no expected result, so a click that wrote nothing would fail
        // here.
        EXPECT_EQ(store->getInt(keys::Sound, -99), c.written);
        EXPECT_EQ(audio::Audio::of(engine).listenerVolume(), c.volume);
        EXPECT_EQ(hud->soundsImg->sprite.name, c.icon);
    }
}

TEST_F(HudTest, PauseMenuShowsTheStoredSensitivityAndSoundState) {
    build();
    // Both values differ from the defaults of 0.5 and sound on, so what the menu shows must have
    // come from the store.
    store->setFloat(keys::Sensitivity, 0.3f);
    store->setInt(keys::Sound, 0);
    hud->showPauseMenu();
    EXPECT_FALSE(shown(hud->hudParent));
    EXPECT_FALSE(shown(hud->joystickParent));
    EXPECT_TRUE(shown(hud->pauseMenuParent));
    EXPECT_FLOAT_EQ(hud->sensitivityslider->value, 0.3f);
    EXPECT_EQ(hud->soundsImg->sprite.name, "sound_off");
    EXPECT_EQ(audio::Audio::of(engine).listenerVolume(), 0.0f);
    // Time is stopped by hand here, so that a hidePauseMenu() that set it running again would be
    // noticed.
    engine.time().timeScale = 0;
    hud->hidePauseMenu();
    EXPECT_TRUE(shown(hud->hudParent));
    EXPECT_TRUE(shown(hud->joystickParent));
    EXPECT_FALSE(shown(hud->pauseMenuParent));
    EXPECT_EQ(engine.time().timeScale, 0); // resuming time is the game controller's
}

TEST_F(HudTest, SensitivitySliderWritesBothKeysAndTheLookReReadsIt) {
    build();
    kit::setHooks(engine, std::make_unique<GameKitHooks>(*gc));
    // Nothing in this test is bound to the slider, so moving it does not run the handler; the next
    // line calls it explicitly.
    hud->sensitivityslider->setValue(1.0f);
    hud->sensitivitySliderOnClick();
    EXPECT_FLOAT_EQ(store->getFloat(keys::Sensitivity, -1), 1.0f);
    EXPECT_FLOAT_EQ(store->getFloat(keys::MySliderValue, -1), 1.0f);
    // The look scales the stored value instead of using it as is: the top of the slider gives 3.0
    // and, further down, the bottom gives 0.5.
    EXPECT_FLOAT_EQ(look->sensitivity, 3.0f);

    // Bound to the slider's value-changed event, the handler gets the value as an argument.
    std::string error;
    const std::array<engine::json::Value, 1> args{engine::json::Value::number(0.0)};
    // Set without a notification, so the call by name below is what runs the handler.
    hud->sensitivityslider->setValueWithoutNotify(0.0f);
    // The handler can be called with no argument, as above, so the call by name has to accept the
    // extra value that the event passes.
    ASSERT_TRUE(engine::call(*hud, "sensitivitySliderOnClick", args, error)) << error;
    EXPECT_FLOAT_EQ(store->getFloat(keys::Sensitivity, -1), 0.0f);
    EXPECT_FLOAT_EQ(look->sensitivity, 0.5f);
}
