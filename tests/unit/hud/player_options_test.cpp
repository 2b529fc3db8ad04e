// The player's own options: what the store holds is outside input, a rebinding never leaves two actions
// on one key, and the options screen stores every change and fills its widgets without firing them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/prefs/store.h"
#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"
#include "ui/player_options.h"

namespace {

// Each case plants one bad value in an otherwise empty store and then compares six fields, so it
// shows both that the bad value falls back to its default and that the neighbouring options are
// not disturbed.
TEST(PlayerOptions, StoredValuesOutOfRangeOrBrokenReadAsTheDefaults) {
    auto store = prefs::Store::openInMemory();
    const PlayerOptions defaults;
    struct Case {
        const char* key;
        float real;
        bool isReal;
    } const broken[] = {
        {"Option.MasterVolume", 1.5f, true},       {"Option.MasterVolume", std::nanf(""), true},
        {"Option.FieldOfView", 10, true},          {"Option.MouseSensitivity", -1, true},
        {"Option.TextSize", std::numeric_limits<float>::infinity(), true},
        {"Option.WindowWidth", 100000, false},     {"Option.FrameCap", -5, false},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.key);
        store->deleteAll();
        // The table keeps its numbers as floats. The window width and frame cap are written as
        // ints, and 100000 and -5 both survive the cast exactly.
        if (c.isReal) store->setFloat(c.key, c.real);
        else store->setInt(c.key, static_cast<int>(c.real));
        const PlayerOptions o = PlayerOptions::load(*store);
        EXPECT_EQ(o.masterVolume, defaults.masterVolume);
        EXPECT_EQ(o.fieldOfView, defaults.fieldOfView);
        EXPECT_EQ(o.mouseSensitivity, defaults.mouseSensitivity);
        EXPECT_EQ(o.textSize, defaults.textSize);
        EXPECT_EQ(o.windowWidth, defaults.windowWidth);
        EXPECT_EQ(o.frameCap, defaults.frameCap);
    }
    store->deleteAll();
    store->setString("Option.Key.reload", "not a key");
    EXPECT_EQ(PlayerOptions::load(*store).keyFor("reload"), "r");
}

TEST(PlayerOptions, SavedOptionsComeBackAndEachSaveBumpsTheRevision) {
    auto store = prefs::Store::openInMemory();
    PlayerOptions o;
    o.musicVolume = 0.25f;
    o.invertLook = true;
    // Zero is a legal frame cap and must come back as 0, unlike the -5 that the test above expects
    // to be replaced by the default.
    o.frameCap = 0;
    o.colourSafe = true;
    ASSERT_TRUE(o.setKey("reload", "t"));
    o.save(*store);
    EXPECT_EQ(options::revision(*store), 1);
    const PlayerOptions back = PlayerOptions::load(*store);
    EXPECT_EQ(back.musicVolume, 0.25f);
    EXPECT_TRUE(back.invertLook);
    EXPECT_EQ(back.frameCap, 0);
    EXPECT_TRUE(back.colourSafe);
    EXPECT_EQ(back.keyFor("reload"), "t");
    // Saving options that were just loaded, with nothing changed, still raises the revision from 1
    // to 2, so the number counts saves and not differences.
    back.save(*store);
    EXPECT_EQ(options::revision(*store), 2);
    EXPECT_FALSE(store->hasKey("Sensitivity")) << "none of the game's own keys is touched";
}

TEST(PlayerOptions, OneKeyOneAction) {
    PlayerOptions o;
    // An unknown action or an unknown key name makes setKey return false. The swap below still
    // starts from the defaults, reload on r and grenade on g, so neither refusal may alter a
    // binding.
    EXPECT_FALSE(o.setKey("teleport", "t"));
    EXPECT_FALSE(o.setKey("reload", "no-such-key"));
    ASSERT_TRUE(o.setKey("reload", "g")); // the grenade's key
    EXPECT_EQ(o.keyFor("reload"), "g");
    EXPECT_EQ(o.keyFor("grenade"), "r") << "the two swap";
    ASSERT_TRUE(o.setKey("reload", "r"));
    EXPECT_EQ(o.keyFor("reload"), "r");
    EXPECT_EQ(o.keyFor("grenade"), "g") << "and swap back to the defaults";
    EXPECT_FALSE(o.setPad("reload", "turbo"));
    ASSERT_TRUE(o.setPad("pickUp", "x"));
    EXPECT_EQ(o.padFor("pickUp"), "x");
    EXPECT_EQ(o.padFor("reload"), "") << "pick-up had no button, so reload is left without one";
}

TEST(OptionsMenu, StoresEachChangeAndFillsItsWidgetsWithoutFiringThem) {
    engine::Engine e;
    e.log().setEcho(false);
    prefs::Store& store = e.setService(prefs::Store::openInMemory());
    PlayerOptions saved;
    saved.masterVolume = 0.3f;
    saved.save(store);
    engine::Scene& scene = e.createScene("Options");
    engine::SceneObject& root = scene.createObject("Options");
    // The root stays inactive while the widgets are made and wired to the menu. Activating it
    // afterwards is what opens the screen, so the menu finds its slider and text already set when
    // it fills them from the store.
    root.setActive(false);
    auto& slider = scene.createObject("Master", &root).addComponent<ui::Slider>();
    int fired = 0;
    slider.addChangeListener([&](float) { ++fired; });
    auto& vsync = scene.createObject("VSync", &root).addComponent<ui::Text>();
    auto& menu = root.addComponent<OptionsMenu>();
    menu.masterSlider = &slider;
    menu.vsyncText = &vsync;
    root.setActive(true);
    EXPECT_FLOAT_EQ(slider.value, 0.3f);
    EXPECT_EQ(fired, 0) << "opening the screen is no change by the player";
    EXPECT_EQ(vsync.text, "ON");
    // The revision is already above zero because the saved options were written during set-up, so
    // the check is relative: two changes, two saves, before + 2.
    const int before = options::revision(store);
    menu.setMasterVolume(0.9f);
    menu.toggleVsync();
    EXPECT_FLOAT_EQ(PlayerOptions::load(store).masterVolume, 0.9f);
    EXPECT_FALSE(PlayerOptions::load(store).vsync);
    EXPECT_EQ(vsync.text, "OFF");
    EXPECT_EQ(options::revision(store), before + 2);
    menu.rebindKey("reload");
    EXPECT_EQ(store.getString(options::kAwaitingKey), "reload") << "the client takes the next key";
    // A reset does two things here: it stores the default volume of 1.0 over the 0.9 set above,
    // and it drops the rebinding request that was still waiting for a key.
    menu.resetOptions();
    EXPECT_FLOAT_EQ(PlayerOptions::load(store).masterVolume, 1.0f);
    EXPECT_FALSE(store.hasKey(options::kAwaitingKey));
}

} // namespace
