/*
 * Lets a test drive an engine through request lines and inspect the same engine directly. The
 * constructor registers the component types and sets the content root, so both are in place before
 * a test loads a scene. Each line then goes through the driver, which reaches the engine through
 * the host, and the answer comes back parsed with its ok flag checked. Tests compare that answer
 * with the state of the probes found by path.
 */
#pragma once
// Shared by the driver tests: a probe component registered by the tests, a host that steps the engine
// on a fixed 1/60 s frame, and helpers that send one request line and read its answer.

#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "apps/driver/driver.h"
#include "apps/driver/have.h"
#include "apps/driver/modules.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"

#if SP_HAVE_CORE
#include "core/globals.h"
#endif

namespace drivertest {

namespace json = engine::json;

enum class Mode { Walk, Run, Crouch };

// Its fields cover a string, an integer, a float, a flag, an enum and an object reference, so
// reading and writing can be tested for each kind.
class DriverProbe : public engine::Component {
public:
    std::string label; // which object it is in the fixture
    int ticks = 0;     // updates so far
    float speed = 1.5f;
    bool armed = false;
    Mode mode = Mode::Walk;
    engine::Ref<engine::SceneObject> other; // the object RevealLater and Deref use

    void update() override { ++ticks; }
    int Add(int a, int b) { return a + b; }
    void Arm() { armed = true; }
    engine::Routine ArmLater(float seconds) {
        co_await engine::waitForSeconds(seconds);
        armed = true;
    }
    // Reads other when the wait ends and not at the call, so it must refer to an object by then.
    engine::Routine RevealLater(float seconds) {
        co_await engine::waitForSeconds(seconds);
        other->setActive(true);
    }
    void Explode() { throw std::runtime_error("boom"); }
    std::string Deref() { return other->name(); }
};

// Requests use the names given here. A new member of the probe needs its own line before a request
// can reach it.
inline void registerProbe() {
    engine::registerEnum<Mode>("DriverProbeMode",
                               {{"Walk", Mode::Walk}, {"Run", Mode::Run}, {"Crouch", Mode::Crouch}});
    engine::registerType<DriverProbe>("DriverProbe")
        .field("label", &DriverProbe::label)
        .field("ticks", &DriverProbe::ticks)
        .field("speed", &DriverProbe::speed)
        .field("armed", &DriverProbe::armed)
        .field("mode", &DriverProbe::mode)
        .field("other", &DriverProbe::other)
        .op("Add", &DriverProbe::Add)
        .op("Arm", &DriverProbe::Arm)
        .op("ArmLater", &DriverProbe::ArmLater)
        .op("RevealLater", &DriverProbe::RevealLater)
        .op("Explode", &DriverProbe::Explode)
        .op("Deref", &DriverProbe::Deref);
}

class TestHost : public driver::Host {
public:
    explicit TestHost(engine::Engine& e) : engine_(e) {}
    engine::Engine& engine() override { return engine_; }
    // The frame runs first and the quit flag is read after it, so the frame in which a quit is
    // requested still completes before this returns false.
    bool advanceFrame() override {
        engine_.frame(dt);
        return !engine_.quitRequested();
    }
    double frameSeconds() const override { return dt; }
    // Only counts the call; the engine is left running for the test to inspect.
    void quit() override { ++quitCalls; }
    std::string_view appName() const override { return "driver-test"; }

    // Used both to step the engine and to report the frame length, so the two agree even if a test
    // changes it.
    double dt = 1.0 / 60;
    int quitCalls = 0;

private:
    engine::Engine& engine_;
};

class DriverTest : public ::testing::Test {
protected:
    DriverTest() {
        driver::registerModuleTypes();
        registerProbe();
#if SP_HAVE_CORE
        // Static state outlives a single test, so it is reset before each one.
        Globals::reset();
#endif
        engine.log().setEcho(false);
        std::string error;
        EXPECT_TRUE(engine::SceneManager::install(engine).setContentRoot(SP_DRIVER_FIXTURE, &error)) << error;
    }

    // The answer to one request line, parsed.
    json::Value ask(std::string_view line) {
        const std::string text = driver.handleLine(line);
        EXPECT_EQ(text.find('\n'), std::string::npos) << "an answer is one line";
        json::ParseResult r = json::parse(text);
        EXPECT_TRUE(r) << text;
        // The failed parse is already reported; an empty value is returned so that r is not
        // dereferenced.
        return r ? *r.value : json::Value();
    }
    // A missing or non-boolean flag fails as well as false. The check does not stop the test, so
    // the answer is returned either way.
    json::Value ok(std::string_view line) {
        json::Value a = ask(line);
        const json::Value* okay = a.find("ok");
        EXPECT_TRUE(okay && okay->isBool() && okay->asBool()) << line << "\n -> " << json::write(a);
        return a;
    }
    // The counterpart of ok(): it expects a refusal and returns its message, or an empty string if
    // there is none.
    std::string error(std::string_view line) {
        json::Value a = ask(line);
        const json::Value* okay = a.find("ok");
        EXPECT_TRUE(okay && okay->isBool() && !okay->asBool()) << line << "\n -> " << json::write(a);
        const json::Value* e = a.find("error");
        return e ? e->asString() : std::string();
    }
    // Gives -1 when the answer has no frame count, which cannot be mistaken for a real one.
    static int64_t frames(const json::Value& answer) {
        const json::Value* f = answer.find("frames");
        return f ? f->asInt() : -1;
    }
    void loadArena() {
        ok(R"({"cmd": "load_scene", "name": "Arena"})");
    }
    // Null if the path finds no object or the object has no probe.
    DriverProbe* probe(std::string_view path) {
        engine::SceneObject* o = engine.findByPath(path);
        return o ? o->getComponent<DriverProbe>() : nullptr;
    }

    // The order matters: the host keeps a reference to the engine and the driver is built on the
    // host, so each must be constructed after, and destroyed before, the one it uses.
    engine::Engine engine;
    TestHost host{engine};
    driver::Driver driver{host};
};

} // namespace drivertest
