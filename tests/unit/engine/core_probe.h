#pragma once
// Shared by the core_* tests: an engine with a quiet log, and a probe component that records every
// hook it receives as "label.hook" in a shared list, optionally reacting to it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace coretest {

using Calls = std::vector<std::string>;

class Probe : public engine::Component {
public:
    Probe(Calls& calls, std::string label) : calls_(&calls), label_(std::move(label)) {}

    // Runs after the hook is recorded; lets a test act from inside a callback.
    std::function<void(Probe&, std::string_view hook)> react;

    void awake() override { hit("awake"); }
    void onEnable() override { hit("onEnable"); }
    void start() override { hit("start"); }
    void update() override { hit("update"); }
    void lateUpdate() override { hit("lateUpdate"); }
    void onDisable() override { hit("onDisable"); }
    void onDestroy() override { hit("onDestroy"); }
    void onApplicationQuit() override { hit("onApplicationQuit"); }

    const std::string& label() const { return label_; }

private:
    void hit(std::string_view hook) {
        calls_->push_back(label_ + "." + std::string(hook));
        if (react) react(*this, hook);
    }
    Calls* calls_;
    std::string label_;
};

// A fresh engine per test, echo off, one scene.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() : scene(engine.createScene("Main", 0)) { engine.log().setEcho(false); }

    engine::SceneObject& make(std::string name, engine::SceneObject* parent = nullptr) {
        return scene.createObject(std::move(name), parent);
    }
    Probe& probe(engine::SceneObject& o, std::string label) {
        return o.addComponent<Probe>(calls, std::move(label));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kStep);
    }
    // The calls recorded since the last take(), and forget them.
    Calls take() {
        Calls out;
        out.swap(calls);
        return out;
    }
    bool logged(std::string_view text) const {
        return const_cast<engine::Engine&>(engine).log().contains(text, engine::LogLevel::Error);
    }

    static constexpr double kStep = 1.0 / 60;
    Calls calls; // before the engine: its teardown still records onDisable/onDestroy
    engine::Engine engine;
    engine::Scene& scene;
};

} // namespace coretest
