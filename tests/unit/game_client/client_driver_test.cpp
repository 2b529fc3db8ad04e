// The client as the driver sees it, on the real gameplay scene: keys sent by the driver go through the
// same layouts and key map as a window's keys.
#include <gtest/gtest.h>

#include <string>

#include "apps/driver/app_setup.h"
#include "apps/driver/driver.h"
#include "apps/driver/modules.h"
#include "apps/game/client.h"
#include "core/globals.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/touch/joystick.h"
#include "services/policy_pop_up.h"
#include "tests/unit/game_client/offscreen_backend.h"

namespace game {
namespace {

namespace json = engine::json;

// Runs a whole client over an offscreen backend and talks to it in the driver's JSON lines. Tests
// act through ok() and key(), and push events into backend.queued where they need to imitate the
// window itself. Simulated frames pass when a command such as step or wait_for runs them, so input
// has no visible effect until one of those follows it.
class ClientDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // GTEST_SKIP returns from SetUp and the test body is not run. TearDown still is, which
        // works because resetting an empty unique_ptr does nothing.
        if (!backend.open({320, 180, "driver"}, error)) GTEST_SKIP() << "no GL context: " << error;
        driver::registerModuleTypes();
        // Globals outlive a test within the same process, so they are reset before the client is
        // built and reads them.
        Globals::reset();
        engine.log().setEcho(false);
        driver::ServiceOptions services;
        services.content = "content";
        services.dataDir = ::testing::TempDir();
        services.fresh = true;
        driver::installServices(engine, std::move(services));
        client = std::make_unique<Client>(backend, engine, options, ButtonMap{});
        ASSERT_TRUE(client->init(findFont("content", ""), error)) << error;
        drv = std::make_unique<driver::Driver>(*client);
    }
    void TearDown() override {
        // The driver was built on a reference to the client, so it has to go first.
        drv.reset();
        client.reset();
    }
    // Sends one line and expects an answer with a true "ok"; a failure prints the request beside
    // the reply. The parsed answer is returned so that a caller can read further fields, and an
    // unparsable one comes back as a default Value.
    json::Value ok(const std::string& line) {
        const json::ParseResult r = json::parse(drv->handleLine(line));
        EXPECT_TRUE(r && r.value->find("ok") && r.value->find("ok")->asBool()) << line << " -> "
                                                                                 << (r ? json::write(*r.value) : "?");
        return r ? *r.value : json::Value();
    }
    // A full press and release, then three frames so that the client acts on it before the caller
    // looks. Tests that need a key held send "down" and "up" themselves.
    void key(const char* name) {
        ok(std::string(R"({"cmd": "key", "key": ")") + name + R"(", "state": "down"})");
        ok(std::string(R"({"cmd": "key", "key": ")") + name + R"(", "state": "up"})");
        ok(R"({"cmd": "step", "frames": 3})");
    }
    // Asks for inactive objects too, so a hidden menu is found and reported as not active. A path
    // that matches nothing, or more than one object, also gives false.
    bool active(const char* path) {
        const json::Value a = ok(std::string(R"({"cmd": "find", "target": {"path": ")") + path +
                                 R"(", "inactive": true}})");
        const json::Value* objects = a.find("objects");
        return objects && objects->size() == 1 && objects->items()[0].find("activeInHierarchy")->asBool();
    }
    // Looked up afresh on each call, so no pointer is kept across a scene load; null when the
    // object or its component is missing.
    touch::Joystick* stick() {
        engine::SceneObject* o = engine.findByPath("Canvas/JoystickLayer/Stick");
        return o ? o->getComponent<touch::Joystick>() : nullptr;
    }

    // Backend, engine and options are declared before the client that is built from them, so they
    // are destroyed after it.
    OffscreenBackend backend;
    engine::Engine engine;
    Options options;
    std::unique_ptr<Client> client;
    std::unique_ptr<driver::Driver> drv;
};

TEST_F(ClientDriverTest, DriverKeysPauseResumeAndWalkThroughTheLayouts) {
    ok(R"({"cmd": "load_scene", "name": "Gameplay"})");
    ok(R"({"cmd": "wait_for", "target": {"name": "StartMissionBtn"}, "active": true, "timeout": 10})");
    ok(R"({"cmd": "tap", "target": {"name": "StartMissionBtn"}})");
    ok(R"({"cmd": "wait_for", "target": {"name": "FireBtn"}, "active": true, "timeout": 5})");
    ok(R"({"cmd": "step", "frames": 5})");
    // Later lines dereference stick() without a check, so a missing joystick has to end the test
    // here.
    ASSERT_NE(stick(), nullptr);

    key("escape");
    EXPECT_EQ(engine.time().timeScale, 0) << "Esc in play pauses";
    EXPECT_TRUE(active("Canvas/PauseMenu"));
    key("escape");
    EXPECT_EQ(engine.time().timeScale, 1) << "and Esc on the pause screen resumes";
    EXPECT_FALSE(active("Canvas/PauseMenu"));

    // W stays down across the step, since the axis is read while the key is held; key() would have
    // released it already.
    ok(R"({"cmd": "key", "key": "w", "state": "down"})");
    ok(R"({"cmd": "step", "frames": 2})");
    EXPECT_NEAR(stick()->axisY(), 0.7f, 1e-4f) << "the desktop layout walks on W";
    ok(R"({"cmd": "key", "key": "w", "state": "up"})");
    // F2 changes the layout. W was released first, so the press that follows is a new one under
    // the new layout.
    key("f2");
    ok(R"({"cmd": "key", "key": "w", "state": "down"})");
    ok(R"({"cmd": "step", "frames": 2})");
    EXPECT_EQ(stick()->axisY(), 0) << "the touch layout leaves the keys to the raw input";
    ok(R"({"cmd": "key", "key": "w", "state": "up"})");
}

TEST_F(ClientDriverTest, TheAddressIsTypedThroughTheWindowsTextInputWhileTheFieldIsShown) {
    // The counter is static and keeps its value between tests, so an earlier showing would
    // otherwise stop the dialog from appearing.
    PolicyPopUp::PopUpEnablingCounter = 0; // a fresh run: the first showing asks
    ok(R"({"cmd": "load_scene", "name": "MainMenu"})");
    ok(R"({"cmd": "wait_for", "target": {"path": "Canvas/Privacy Policy"}, "active": true, "timeout": 5})");
    ok(R"({"cmd": "step", "frames": 30})"); // the dialog has popped in
    EXPECT_FALSE(backend.textInput);
    ok(R"({"cmd": "tap", "target": {"path": "Canvas/Privacy Policy/Box/Yes"}})");
    ok(R"({"cmd": "step", "frames": 3})");
    ASSERT_TRUE(active("Canvas/PolicyEmail"));
    EXPECT_TRUE(backend.textInput) << "the field has the focus: the window's text input is on";

    // Queued on the backend rather than sent by the driver, so this half of the address takes the
    // path of real window input.
    Event text;
    text.type = EventType::TextInput;
    text.text = "me@exa";
    backend.queued.push_back(text);
    ok(R"({"cmd": "step", "frames": 1})");
    ok(R"({"cmd": "type", "text": "mple.orgg"})"); // the driver types through the same input
    ok(R"({"cmd": "key", "key": "backspace", "state": "down"})");
    ok(R"({"cmd": "key", "key": "backspace", "state": "up"})");
    ok(R"({"cmd": "step", "frames": 1})");
    EXPECT_EQ(ok(R"({"cmd": "text", "target": {"path": "Canvas/PolicyEmail/Box/Field/Text"}})").find("text")->asString(),
              "me@example.org");
    Event enter;
    enter.type = EventType::KeyDown;
    enter.key = input::Key::Return;
    backend.queued.push_back(enter);
    ok(R"({"cmd": "step", "frames": 2})");
    EXPECT_EQ(ok(R"({"cmd": "prefs", "op": "get", "key": "PlayerGPS", "type": "string"})").find("value")->asString(),
              "me@example.org");
    EXPECT_FALSE(active("Canvas/PolicyEmail"));
    EXPECT_FALSE(backend.textInput) << "and off again once the field has gone";
    // One change on and one off. A client that switched text input again on each frame would end
    // with the right state but a higher count.
    EXPECT_EQ(backend.textInputChanges, 2);
}

TEST_F(ClientDriverTest, TheGamepadsBackButtonClosesTheAddressEntryWithoutStoringIt) {
    PolicyPopUp::PopUpEnablingCounter = 0;
    ok(R"({"cmd": "load_scene", "name": "MainMenu"})");
    ok(R"({"cmd": "wait_for", "target": {"path": "Canvas/Privacy Policy"}, "active": true, "timeout": 5})");
    ok(R"({"cmd": "step", "frames": 30})");
    ok(R"({"cmd": "tap", "target": {"path": "Canvas/Privacy Policy/Box/Yes"}})");
    ok(R"({"cmd": "step", "frames": 30})");
    ASSERT_TRUE(active("Canvas/PolicyEmail"));
    // Both events are queued before any frame runs, so the press and the release are handled
    // within the step that follows.
    for (EventType t : {EventType::PadButtonDown, EventType::PadButtonUp}) {
        Event b;
        b.type = t;
        b.padButton = PadButton::B;
        backend.queued.push_back(b);
    }
    ok(R"({"cmd": "step", "frames": 3})");
    EXPECT_FALSE(active("Canvas/PolicyEmail"));
    // Asks whether the key exists rather than reading its value, so even an empty stored address
    // would fail.
    EXPECT_FALSE(ok(R"({"cmd": "prefs", "op": "has", "key": "PlayerGPS"})").find("has")->asBool());
}

} // namespace
} // namespace game
