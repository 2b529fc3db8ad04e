// A fresh engine with a canvas on the default 1920×1080 screen, and helpers to put HUD elements on it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "apps/driver/modules.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"

namespace game::test {

class HudFixture : public ::testing::Test {
protected:
    void SetUp() override {
        driver::registerModuleTypes();
        scene = &engine.createScene("Hud");
        canvas = &scene->createObject("Canvas");
        canvas->addComponent<ui::Canvas>();
        canvas->addComponent<ui::Rect>().size = {1920, 1080};
    }

    // A panel whose centre sits at `pos` from the screen's centre (reference pixels).
    engine::SceneObject& panel(const std::string& name, engine::Vec2 pos, engine::Vec2 size = {100, 100},
                               engine::SceneObject* parent = nullptr) {
        engine::SceneObject& o = scene->createObject(name, parent ? parent : canvas);
        auto& r = o.addComponent<ui::Rect>();
        r.anchoredPosition = pos;
        r.size = size;
        o.addComponent<ui::Panel>();
        return o;
    }

    // What a button's listeners saw; owned by the fixture so it outlives the engine's teardown.
    struct Counts {
        int presses = 0, releases = 0, clicks = 0;
    };
    ui::Button& button(const std::string& name, engine::Vec2 pos) {
        return panel(name, pos).addComponent<ui::Button>();
    }
    Counts& track(ui::Button& b) {
        Counts& c = counts_.emplace_back();
        b.addPressListener([&c] { ++c.presses; });
        b.addReleaseListener([&c] { ++c.releases; });
        b.addClickListener([&c] { ++c.clicks; });
        return c;
    }

    std::deque<Counts> counts_; // before the engine: destroyed after it
    engine::Engine engine;
    engine::Scene* scene = nullptr;
    engine::SceneObject* canvas = nullptr;
};

} // namespace game::test
