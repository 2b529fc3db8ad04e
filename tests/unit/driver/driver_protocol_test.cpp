// The request envelope, frame stepping, scene loads and waiting.
#include "tests/unit/driver/driver_fixture.h"

namespace drivertest {
namespace {

// Sends the driver single JSON request lines and compares each answer with the engine's own state,
// above all its frame counter. ask takes whatever answer comes back, while ok and error are used
// where a success or a refusal is expected. Tests that need a player or a canvas call loadArena
// first, and frames reads from an answer how many frames the request ran. No test steps the engine
// by hand, so expected counts follow from the requests at 60 frames per second.
TEST_F(DriverTest, BadLinesAreAnsweredAndTheDriverGoesOn) {
    struct Case {
        std::string line;
        std::string error; // part of the message
        const char* id;    // the id echoed, as JSON, or nullptr for none
    };
    // The rows go from text that does not parse, through a bad envelope and bad arguments, to a
    // sound request whose target is missing. The first seven expect no id, because an id can be
    // echoed only once the line has parsed as an object. The 5000 nested brackets are balanced,
    // and are still to be refused as malformed.
    const std::vector<Case> cases = {
        {"garbage", "malformed request", nullptr},
        {"", "malformed request", nullptr},
        {R"({"cmd": "status")", "malformed request", nullptr},
        {R"({"cmd": "status"} trailing)", "malformed request", nullptr},
        {"\xff\xfe{}", "malformed request", nullptr},
        {std::string(5000, '[') + std::string(5000, ']'), "malformed request", nullptr},
        {"[1, 2]", "must be a JSON object", nullptr},
        {R"({"id": 4})", "has no \"cmd\"", "4"},
        {R"({"id": "a", "cmd": 7})", "\"cmd\" must be a string", "\"a\""},
        {R"({"id": 5, "cmd": "fly"})", "unknown command \"fly\"", "5"},
        {R"({"id": 6, "cmd": "step", "frames": 1, "extra": true})", "unknown argument \"extra\"", "6"},
        {R"({"id": 7, "cmd": "step", "frames": 1.5})", "\"frames\" must be a whole number", "7"},
        {R"({"id": 8, "cmd": "step"})", "\"frames\" is missing", "8"},
        {R"({"id": 9, "cmd": "advance", "seconds": -1})", "\"seconds\" must be a number", "9"},
        {R"({"id": 10, "cmd": "advance", "seconds": 1e300})", "\"seconds\" must be a number", "10"},
        {R"({"id": [1], "cmd": "get", "target": {"path": "Canvas/X"}, "component": "DriverProbe", "field": "x"})",
         "get: no object matches {\"path\":\"Canvas/X\"}", "[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 80));
        json::Value a = ask(c.line);
        ASSERT_TRUE(a.isObject());
        EXPECT_EQ(a.find("ok")->asBool(), false);
        EXPECT_NE(a.find("error")->asString().find(c.error), std::string::npos)
            << a.find("error")->asString();
        // The id is compared as written JSON, so a number, a string and even the array [1] must
        // come back exactly in the form they were sent.
        if (c.id) {
            ASSERT_NE(a.find("id"), nullptr);
            EXPECT_EQ(json::write(*a.find("id")), c.id);
            EXPECT_EQ(a.members().front().first, "id") << "the id leads the answer";
        } else {
            EXPECT_EQ(a.find("id"), nullptr);
        }
    }
    // The rows include step and advance requests with one bad argument. If a command ran before
    // all its arguments were checked, this counter would have moved.
    EXPECT_EQ(engine.time().frameCount, 0u) << "no bad request ran a frame";
    EXPECT_EQ(ok(R"({"id": 11, "cmd": "status"})").find("id")->asInt(), 11);
}

TEST_F(DriverTest, OverlongLinesGetTheirOwnAnswer) {
    // The answer is built from the byte count alone, so no line of that length has to be made or
    // fed in.
    json::ParseResult r = json::parse(driver::Driver::overlongAnswer(driver::kMaxLineBytes + 5));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r.value->find("ok")->asBool());
    EXPECT_NE(r.value->find("error")->asString().find(std::to_string(driver::kMaxLineBytes + 5)),
              std::string::npos);
}

TEST_F(DriverTest, HelloNamesTheProtocol) {
    json::Value a = ok(R"({"cmd": "hello"})");
    // The protocol number is pinned, while version and build need only be non-empty, so the test
    // holds whatever text they carry.
    EXPECT_EQ(a.find("protocol")->asInt(), 1);
    EXPECT_FALSE(a.find("version")->asString().empty());
    EXPECT_FALSE(a.find("build")->asString().empty());
    EXPECT_EQ(a.find("app")->asString(), "driver-test");
}

TEST_F(DriverTest, StepAndAdvanceRunWholeFixedFrames) {
    struct Case {
        std::string request;
        int64_t frames;
    };
    // Seconds become frames by multiplying by 60 and rounding up, with a small allowance for
    // floating-point error: 0.0175 s is 1.05 frames and takes 2, while 1.0 s must stay at 60.
    const std::vector<Case> cases = {
        {R"({"cmd": "step", "frames": 0})", 0},
        {R"({"cmd": "step", "frames": 5})", 5},
        {R"({"cmd": "advance", "seconds": 0})", 0},
        {R"({"cmd": "advance", "seconds": 1.0})", 60}, // not 61: 1.0 / (1/60) is a hair above 60
        {R"({"cmd": "advance", "seconds": 0.5})", 30},
        {R"({"cmd": "advance", "seconds": 0.01})", 1}, // a part of a frame takes a whole one
        {R"({"cmd": "advance", "seconds": 0.0175})", 2},
        {R"({"cmd": "advance", "seconds": 3})", 180},
    };
    // Running total over the rows, which share one engine. It ends at 5 + 60 + 30 + 1 + 2 + 180 =
    // 278, so a request that ran a frame too many would also fail the rows after it.
    uint64_t frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        json::Value a = ok(c.request);
        frame += static_cast<uint64_t>(c.frames);
        EXPECT_EQ(frames(a), c.frames);
        EXPECT_EQ(engine.time().frameCount, frame);
        EXPECT_EQ(a.find("frame")->asInt(), static_cast<int64_t>(frame));
    }
    json::Value s = ok(R"({"cmd": "status"})");
    EXPECT_EQ(s.find("frame")->asInt(), static_cast<int64_t>(frame));
    // Compared with a tolerance, since a clock that adds up sixtieths need not land exactly on 278
    // / 60.
    EXPECT_NEAR(s.find("unscaledTime")->asDouble(), static_cast<double>(frame) / 60, 1e-9);
}

TEST_F(DriverTest, AdvanceCountsUnscaledTime) {
    // With a scale of 0 the scaled clock cannot move, so an advance measured in game time would
    // never finish. Half a second must still be 30 frames.
    engine.time().timeScale = 0;
    EXPECT_EQ(frames(ok(R"({"cmd": "advance", "seconds": 0.5})")), 30);
    json::Value s = ok(R"({"cmd": "status"})");
    EXPECT_EQ(s.find("time")->asDouble(), 0.0) << "the paused game's clock stood still";
    EXPECT_EQ(s.find("timeScale")->asDouble(), 0.0);
}

TEST_F(DriverTest, ScenesLoadByNameAndBootLoadsTheFirst) {
    json::Value a = ok(R"({"cmd": "load_scene", "name": "Arena"})");
    EXPECT_EQ(a.find("scene")->asString(), "Arena");
    EXPECT_GT(frames(a), 0) << "a staged load takes frames";
    // The errors member is left out when the load reported none, so its absence is the success
    // case.
    EXPECT_EQ(a.find("errors"), nullptr) << json::write(a);
    json::Value s = ok(R"({"cmd": "status"})");
    EXPECT_EQ(json::write(*s.find("scenes")), R"(["Arena"])");
    EXPECT_EQ(s.find("activeScene")->asString(), "Arena");
    EXPECT_TRUE(s.find("loading")->isNull());
    ASSERT_NE(probe("Player"), nullptr);
    EXPECT_TRUE(probe("Player")->awoken()) << "answered once the scene is active";

    a = ok(R"({"cmd": "boot"})");
    EXPECT_EQ(a.find("scene")->asString(), "Start");
    // Booting replaces the loaded scene instead of adding to it: Arena is gone from the list.
    EXPECT_EQ(json::write(*ok(R"({"cmd": "status"})").find("scenes")), R"(["Start"])");

    std::string e = error(R"({"cmd": "load_scene", "name": "Nowhere"})");
    // The refusal lists the build list in order, which also shows why boot chose Start: it is the
    // first entry.
    EXPECT_NE(e.find("no scene 'Nowhere' in the build list (Start, Arena, Yard)"), std::string::npos) << e;
    EXPECT_NE(error(R"({"cmd": "load_scene"})").find("\"name\" is missing"), std::string::npos);
}

TEST_F(DriverTest, StatusShowsTheProgressOfALoadTheGameStarted) {
    // The game's own load, held back the way a loading screen holds it until it is ready.
    engine::AsyncOperation& op = engine.service<engine::SceneManager>()->loadSceneAsync("Arena");
    op.allowSceneActivation = false;
    // One frame gives the load a chance to make progress, so the status below can report more than
    // 0.
    ok(R"({"cmd": "step", "frames": 1})");
    json::Value s = ok(R"({"cmd": "status"})");
    ASSERT_TRUE(s.find("loading")->isNumber()) << json::write(s);
    EXPECT_GT(s.find("loading")->asDouble(), 0.0);
    EXPECT_TRUE(s.find("loadPending")->asBool());
    ok(R"({"cmd": "step", "frames": 30})");
    // The progress is a float widened to double, and 0.9f widened is not equal to the double 0.9.
    // The expected value takes the same route so that an exact comparison works.
    EXPECT_EQ(ok(R"({"cmd": "status"})").find("loading")->asDouble(), static_cast<double>(0.9f))
        << "held at 0.9 until activation is allowed";
    op.allowSceneActivation = true;
    ok(R"({"cmd": "step", "frames": 2})");
    s = ok(R"({"cmd": "status"})");
    EXPECT_TRUE(s.find("loading")->isNull());
    // After the load, loading is still present as null, but loadPending is absent altogether, so a
    // client must not expect a false here.
    EXPECT_EQ(s.find("loadPending"), nullptr);
    EXPECT_EQ(s.find("activeScene")->asString(), "Arena");
}

TEST_F(DriverTest, BootWithoutContentSaysWhy) {
    std::string error;
    engine::SceneManager::install(engine).setContentRoot("/nonexistent/content", &error);
    // The local string hides the fixture's error helper, hence the explicit this.
    EXPECT_NE(this->error(R"({"cmd": "boot"})").find("build list is empty"), std::string::npos);
}

TEST_F(DriverTest, WaitForAFieldAnswersTheFramesItTook) {
    loadArena();
    ASSERT_EQ(probe("Player")->ticks, 0) << "updates start the frame after activation";
    // The timeout of 1 s allows 60 frames, twice what 30 ticks need, so the wait ends through its
    // condition and not through the limit.
    json::Value a = ok(R"({"cmd": "wait_for", "target": {"path": "Player"}, "component": "DriverProbe",
                           "field": "ticks", "equals": 30, "timeout": 1})");
    EXPECT_NEAR(static_cast<double>(frames(a)), 30, 1);
    // Exact, unlike the frame count above: the wait must stop in the very frame where the field
    // reaches 30, before another update can raise it.
    EXPECT_EQ(probe("Player")->ticks, 30);

    // A condition that already holds costs nothing.
    EXPECT_EQ(frames(ok(R"({"cmd": "wait_for", "target": {"path": "Player"}, "component": "DriverProbe",
                            "field": "mode", "equals": "Run"})")),
              0);

    // Float fields match the decimal the client wrote.
    probe("Player")->speed = 0.1f;
    // 0.1f widened to double is about 0.1000000015, so comparing it as a double with the client's
    // 0.1 would never match and the wait would time out.
    EXPECT_EQ(frames(ok(R"({"cmd": "wait_for", "target": {"path": "Player"}, "component": "DriverProbe",
                            "field": "speed", "equals": 0.1})")),
              0);
}

TEST_F(DriverTest, WaitForTimesOutWithAnErrorAndTheFramesSpent) {
    loadArena();
    const uint64_t before = engine.time().frameCount;
    // ticks counts up from 0 and can never be -1, so the whole timeout is spent: 0.5 s is 30
    // frames. By then the field stands at 30, which is the last value quoted in the message.
    json::Value a =
        ask(R"({"id": 3, "cmd": "wait_for", "target": {"path": "Player"}, "component": "DriverProbe",
                            "field": "ticks", "equals": -1, "timeout": 0.5})");
    EXPECT_FALSE(a.find("ok")->asBool());
    EXPECT_EQ(frames(a), 30);
    EXPECT_EQ(engine.time().frameCount - before, 30u);
    const std::string e = a.find("error")->asString();
    EXPECT_NE(e.find("timed out after 30 frames"), std::string::npos) << e;
    EXPECT_NE(e.find("(last 30)"), std::string::npos) << "says what it saw: " << e;

    // A missing object is not refused at once, since it might still appear. The wait runs its full
    // 0.1 s, or 6 frames, before failing.
    a = ask(R"({"cmd": "wait_for", "target": {"path": "Nowhere"}, "active": true, "timeout": 0.1})");
    EXPECT_FALSE(a.find("ok")->asBool());
    EXPECT_EQ(frames(a), 6);
}

TEST_F(DriverTest, WaitForActiveFollowsTheHierarchy) {
    loadArena();
    // Points the probe's other field at the hidden object, by path, before RevealLater is called
    // on the same probe.
    ok(R"({"cmd": "set", "target": {"path": "Canvas/HUD/FireBtn"}, "component": "DriverProbe",
           "field": "other", "value": "Canvas/HUD/Hidden"})");
    EXPECT_EQ(frames(ok(R"({"cmd": "wait_for", "target": {"path": "Canvas/HUD/Hidden"}, "active": false})")),
              0);
    EXPECT_EQ(frames(ok(R"({"cmd": "wait_for", "target": {"path": "Gone"}, "active": false})")), 0)
        << "an object that is not there is not active";
    ok(R"({"cmd": "call", "target": {"path": "Canvas/HUD/FireBtn"}, "component": "DriverProbe",
           "method": "RevealLater", "args": [0.25]})");
    json::Value a =
        ok(R"({"cmd": "wait_for", "target": {"path": "Canvas/HUD/Hidden"}, "active": true, "timeout": 1})");
    // 0.25 s at 60 frames per second is 15 frames. One frame either way is allowed for where in a
    // frame the delay begins and ends.
    EXPECT_NEAR(static_cast<double>(frames(a)), 15, 1);
    EXPECT_TRUE(engine.findByPath("Canvas/HUD/Hidden")->activeInHierarchy());
}

TEST_F(DriverTest, WaitForRefusesRequestsThatCouldNeverHold) {
    loadArena();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"cmd": "wait_for", "target": {"path": "Player"}})", "give \"active\""},
        {R"({"cmd": "wait_for", "target": {"path": "Player"}, "component": "DriverProbe", "field": "nope", "equals": 1})",
         "DriverProbe has no field 'nope'"},
        {R"({"cmd": "wait_for", "target": {"path": "Player"}, "component": "Nope", "field": "x", "equals": 1})",
         "no component type 'Nope'"},
        {R"({"cmd": "wait_for", "target": {"path": "Player"}, "component": "DriverProbe", "field": "ticks"})",
         "\"equals\" is missing"},
        {R"({"cmd": "wait_for", "target": {"path": "Player"}, "active": true, "timeout": 99999})",
         "\"timeout\""},
    };
    // Player exists in the loaded scene, so each row fails on the request itself. The unchanged
    // counter shows that none of them waited for its timeout first.
    const uint64_t before = engine.time().frameCount;
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        EXPECT_NE(error(line).find(message), std::string::npos);
    }
    EXPECT_EQ(engine.time().frameCount, before);
}

TEST_F(DriverTest, AQuittingGameEndsAWaitEarly) {
    loadArena();
    // The quit is requested before the step, yet the step still runs one of its 100 frames before
    // it stops. The answer then carries both the error and the frames spent.
    engine.quit();
    json::Value a = ask(R"({"cmd": "step", "frames": 100})");
    EXPECT_FALSE(a.find("ok")->asBool());
    EXPECT_EQ(frames(a), 1) << "stopped after the frame in which the game quit";
    EXPECT_NE(a.find("error")->asString().find("the game quit"), std::string::npos);
}

} // namespace
} // namespace drivertest
