// Selecting objects and reaching their components: find, get, set, call, text.
#include "tests/unit/driver/driver_fixture.h"

#if SP_HAVE_PLATFORM_UI
#include "platform/ui/graphic.h"
#endif

namespace drivertest {
namespace {

// Keeps the answer's order, which the tests compare. It does not check for missing keys, so it
// must be given a successful find answer.
std::vector<std::string> paths(const json::Value& answer) {
    std::vector<std::string> out;
    for (const json::Value& o : answer.find("objects")->items())
        out.push_back(o.find("path")->asString());
    return out;
}

using Paths = std::vector<std::string>;

TEST_F(DriverTest, TargetsSelectByPathNameTagComponentIndexAndInactive) {
    loadArena();
    struct Case {
        std::string target;
        Paths expected;
    };
    // The index counts from 0 among the objects that pass the other criteria. With two crates,
    // index 1 is Dock/Crate and index 2 gives an empty list, not an error. Inactive objects are
    // left out before counting: Canvas/HUD/Hidden has a probe, yet index 3 of the probes is
    // Player, the fourth active one.
    const std::vector<Case> cases = {
        {R"({"path": "Canvas/HUD/FireBtn"})", {"Canvas/HUD/FireBtn"}},
        {R"({"path": "HUD/FireBtn"})", {}}, // paths start at a root
        {R"({"path": "Canvas/HUD/Fire"})", {}},
        {R"({"name": "Crate"})", {"Yard/Crate", "Dock/Crate"}},
        {R"({"name": "Crate", "index": 1})", {"Dock/Crate"}},
        {R"({"name": "Crate", "index": 2})", {}},
        {R"({"name": "crate"})", {}}, // names are case-sensitive
        {R"({"tag": "Prop"})", {"Yard/Crate", "Dock/Crate"}},
        {R"({"tag": "Player"})", {"Player"}},
        {R"({"name": "Crate", "tag": "Player"})", {}}, // criteria combine
        {R"({"component": "DriverProbe"})", {"Canvas/HUD/FireBtn", "Yard/Crate", "Dock/Crate", "Player"}},
        {R"({"component": "DriverProbe", "inactive": true})",
         {"Canvas/HUD/FireBtn", "Canvas/HUD/Hidden", "Yard/Crate", "Dock/Crate", "Player"}},
        {R"({"component": "DriverProbe", "index": 3})", {"Player"}},
        {R"({"path": "Canvas/HUD/Hidden"})", {}},
        {R"({"path": "Canvas/HUD/Hidden", "inactive": true})", {"Canvas/HUD/Hidden"}},
        {R"({"name": "Hidden", "inactive": false})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Every row expects success, since a find that matches nothing is still a valid answer.
        EXPECT_EQ(paths(ok(R"({"cmd": "find", "target": )" + c.target + "}")), c.expected);
    }
}

TEST_F(DriverTest, PersistentObjectsComeFirstAndDoomedOnesAreLeftOut) {
    loadArena();
    engine::SceneObject& keeper = engine.activeScene()->createObject("Crate");
    // The crate was created last but is listed first once it is kept across scenes, so a request
    // that uses an index can then pick a different object.
    engine.keepAcrossScenes(keeper);
    EXPECT_EQ(paths(ok(R"({"cmd": "find", "target": {"name": "Crate"}})")),
              (Paths{"Crate", "Yard/Crate", "Dock/Crate"}));

    // Only the parent is destroyed, and no frame runs before the next find. The crate below it
    // must be left out already, although the object is not removed until later.
    engine.destroy(*engine.findByPath("Yard")); // gone at the end of the next frame
    EXPECT_EQ(paths(ok(R"({"cmd": "find", "target": {"name": "Crate"}})")), (Paths{"Crate", "Dock/Crate"}))
        << "a destroyed object's children go with it";
}

TEST_F(DriverTest, FindDescribesEachObject) {
    loadArena();
    json::Value a = ok(R"({"cmd": "find", "target": {"path": "Yard/Crate"}})");
    ASSERT_EQ(a.find("objects")->size(), 1u);
    // Refers into the answer held by a, so it must not be used after a is assigned again below.
    const json::Value& crate = a.find("objects")->items()[0];
    EXPECT_EQ(crate.find("name")->asString(), "Crate");
    EXPECT_EQ(crate.find("tag")->asString(), "Prop");
    // Comparing the written JSON checks the order of x, y and z as well as the values, and that
    // whole numbers come out without a fraction.
    EXPECT_EQ(json::write(*crate.find("position")), "[1,2,3]");
    EXPECT_EQ(json::write(*crate.find("components")), R"(["DriverProbe"])");

    // The hidden object has to be asked for with inactive, or the list would be empty and there
    // would be no first item.
    a = ok(R"({"cmd": "find", "target": {"path": "Canvas/HUD/Hidden", "inactive": true}})");
    const json::Value& hidden = a.find("objects")->items()[0];
    EXPECT_FALSE(hidden.find("active")->asBool());
    EXPECT_FALSE(hidden.find("activeInHierarchy")->asBool());
    EXPECT_EQ(ok(R"({"cmd": "find", "target": {"path": "Player"}})")
                  .find("objects")
                  ->items()[0]
                  .find("layer")
                  ->asInt(),
              8);
}

TEST_F(DriverTest, BadTargetsAreExplained) {
    loadArena();
    // Each message is only part of the answer, searched for with find(). The cases cover a target
    // of the wrong type, no criteria, a misspelt key, bad values, an unregistered component and a
    // malformed path.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("Canvas")", "\"target\" must be an object"},
        {R"({})", "needs a path, name, tag or component"},
        {R"({"nmae": "Crate"})", "unknown target key \"nmae\""},
        {R"({"name": ""})", "must be a non-empty string"},
        {R"({"name": 3})", "must be a non-empty string"},
        {R"({"name": "Crate", "index": -1})", "\"index\" must be a whole number"},
        {R"({"name": "Crate", "index": 0.5})", "\"index\" must be a whole number"},
        {R"({"name": "Crate", "inactive": 1})", "\"inactive\" must be true or false"},
        {R"({"component": "Nope"})", "no component type 'Nope' is registered"},
        {R"({"path": "Canvas//HUD"})", "has an empty part"},
    };
    for (const auto& [target, message] : cases) {
        SCOPED_TRACE(target);
        EXPECT_NE(error(R"({"cmd": "find", "target": )" + target + "}").find(message), std::string::npos);
    }
    // A get needs one object to read from, so no match is an error here, while a find answers with
    // an empty list.
    EXPECT_EQ(
        error(
            R"({"cmd": "get", "target": {"path": "Canvas/X"}, "component": "DriverProbe", "field": "label"})"),
        R"(get: no object matches {"path":"Canvas/X"})");
    // The index is past the end, and the message gives the number of matches without it: 2 crates,
    // index 5.
    EXPECT_NE(
        error(
            R"({"cmd": "get", "target": {"name": "Crate", "index": 5}, "component": "DriverProbe", "field": "label"})")
            .find("(2 matches)"),
        std::string::npos);
}

TEST_F(DriverTest, GetReadsFieldsThroughTheRegistry) {
    loadArena();
    struct Case {
        std::string path, field, value;
    };
    // The expected values are JSON text, so strings, enum names and object paths carry quotes,
    // while numbers, flags and null do not.
    const std::vector<Case> cases = {
        {"Yard/Crate", "label", R"("crate a")"},
        {"Dock/Crate", "label", R"("crate b")"},            // the component of that very object
        {"Yard/Crate", "other", R"("Canvas/HUD/FireBtn")"}, // refs as paths
        {"Dock/Crate", "other", "null"},
        {"Player", "mode", R"("Run")"}, // enums by name
        {"Player", "speed", "1.5"},
        {"Player", "armed", "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.field);
        // Path and field are pasted into the request as they are, so a row must not contain
        // characters that JSON would need escaped.
        json::Value a = ok(R"({"cmd": "get", "target": {"path": ")" + c.path +
                           R"("}, "component": "DriverProbe", "field": ")" + c.field + "\"}");
        EXPECT_EQ(json::write(*a.find("value")), c.value);
    }
}

TEST_F(DriverTest, SetWritesThroughTheSameCodecsAndAnswersTheNewValue) {
    loadArena();
    // A piece of a request without braces; every use has to add the command before it and the
    // field after it.
    const std::string player = R"("target": {"path": "Player"}, "component": "DriverProbe")";
    EXPECT_EQ(
        json::write(
            *ok(R"({"cmd": "set", )" + player + R"(, "field": "mode", "value": "Crouch"})").find("value")),
        R"("Crouch")");
    EXPECT_EQ(probe("Player")->mode, Mode::Crouch);
    ok(R"({"cmd": "set", )" + player + R"(, "field": "speed", "value": 0.1})");
    // The request's 0.1 is narrowed to a float, so it is compared with 0.1f and not with the
    // double 0.1.
    EXPECT_EQ(probe("Player")->speed, 0.1f);
    ok(R"({"cmd": "set", )" + player + R"(, "field": "other", "value": "Dock/Crate"})");
    // The path in the request is resolved to the object itself, so the reference is compared by
    // pointer.
    EXPECT_EQ(probe("Player")->other.get(), engine.findByPath("Dock/Crate"));
    ok(R"({"cmd": "set", )" + player + R"(, "field": "other", "value": null})");
    EXPECT_EQ(probe("Player")->other.get(), nullptr) << "null clears a ref";

    // An unknown enum name, a value of the wrong type, a path that leads nowhere, an unknown field
    // and a missing value are all refused. The mode and speed written above must survive this,
    // which is checked after the loop.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"("field": "mode", "value": "Fly")", "Fly"},
        {R"("field": "speed", "value": "fast")", "speed"},
        {R"("field": "other", "value": "Nowhere/At/All")", "Nowhere/At/All"},
        {R"("field": "nope", "value": 1)", "DriverProbe has no field 'nope'"},
        {R"("field": "speed")", "\"value\" is missing"},
    };
    for (const auto& [args, message] : bad) {
        SCOPED_TRACE(args);
        EXPECT_NE(error(R"({"cmd": "set", )" + player + ", " + args + "}").find(message), std::string::npos);
    }
    EXPECT_EQ(probe("Player")->mode, Mode::Crouch) << "a refused value leaves the field alone";
    EXPECT_EQ(probe("Player")->speed, 0.1f);
}

TEST_F(DriverTest, TransformPlacesAnObjectInTheWorld) {
    loadArena();
    // Transform can be named as a component although the component list in a find answer does not
    // show it.
    const std::string crate = R"("target": {"path": "Yard/Crate"}, "component": "Transform")";
    ok(R"({"cmd": "set", )" + crate + R"(, "field": "position", "value": [4, 0.5, -2]})");
    ok(R"({"cmd": "set", )" + crate + R"(, "field": "rotation", "value": [0, 90, 0]})");
    const engine::SceneObject* o = engine.findByPath("Yard/Crate");
    EXPECT_NEAR(o->transform().position().x, 4, 1e-4f) << "world position, whatever the parent";
    EXPECT_NEAR(o->transform().position().z, -2, 1e-4f);
    // Rotation is given in degrees around x, y and z. With 90 around y, the forward direction (0,
    // 0, 1) becomes (1, 0, 0), so x is near 1. The tolerance takes up the rounding of the
    // conversion.
    EXPECT_NEAR(o->transform().forward().x, 1, 1e-4f) << "yaw 90 turns +Z to +X";
    const json::Value got = ok(R"({"cmd": "get", )" + crate + R"(, "field": "rotation"})");
    // Item 1 is the angle around y, which has to survive the way into the transform and back.
    EXPECT_NEAR(got.find("value")->items()[1].asDouble(), 90, 1e-3);
    EXPECT_EQ(json::write(*ok(R"({"cmd": "get", )" + crate + R"(, "field": "scale"})").find("value")), "[1,1,1]");

    // Too few items and a non-number are refused, and so is 1e30: it would fit in a float, so the
    // accepted range is narrower than the type's.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"("field": "position", "value": [1, 2])", "expected [x, y, z]"},
        {R"("field": "position", "value": [1, "a", 3])", "expected [x, y, z]"},
        {R"("field": "position", "value": [1, 2, 1e30])", "expected [x, y, z]"},
        {R"("field": "velocity", "value": [1, 2, 3])", "Transform has no field 'velocity'"},
    };
    for (const auto& [args, message] : bad) {
        SCOPED_TRACE(args);
        EXPECT_NE(error(R"({"cmd": "set", )" + crate + ", " + args + "}").find(message), std::string::npos);
    }
    EXPECT_NEAR(o->transform().position().x, 4, 1e-4f) << "a refused value leaves it where it was";
}

TEST_F(DriverTest, ComponentsAreFoundByRegisteredNameOnTheSelectedObject) {
    loadArena();
    std::string e =
        error(R"({"cmd": "get", "target": {"path": "Yard"}, "component": "DriverProbe", "field": "label"})");
    // The object is found but has no components, which the message says outright. For an object
    // that has some, as below, it lists them.
    EXPECT_EQ(e, "get: Yard has no DriverProbe (it has none)");
    e = error(
        R"({"cmd": "get", "target": {"path": "Yard/Crate"}, "component": "Spinner", "field": "label"})");
    EXPECT_NE(e.find("Yard/Crate has no Spinner (it has DriverProbe)"), std::string::npos) << e;
}

TEST_F(DriverTest, CallRunsOperationsByNameAndArgumentCount) {
    loadArena();
    // Opens the request's brace without closing it, so every string appended below has to end with
    // one.
    const std::string player =
        R"({"cmd": "call", "target": {"path": "Player"}, "component": "DriverProbe", )";
    EXPECT_EQ(ok(player + R"("method": "Add", "args": [2, 3]})").find("value")->asInt(), 5);

    json::Value a = ok(player + R"("method": "Arm"})");
    // The key is absent altogether, which is different from a value of null.
    EXPECT_EQ(a.find("value"), nullptr) << "nothing returned, no value";
    EXPECT_TRUE(probe("Player")->armed);

    // Arm has just set the flag. Without clearing it the wait below would be met at once and would
    // show nothing about the routine.
    probe("Player")->armed = false;
    a = ok(player + R"("method": "ArmLater", "args": [0.5]})");
    // The call answers as soon as the routine has started and marks it as one; the routine goes on
    // in later frames.
    EXPECT_TRUE(a.find("routine")->asBool());
    EXPECT_FALSE(probe("Player")->armed) << "the routine waits";
    a = ok(R"({"cmd": "wait_for", "target": {"path": "Player"}, "component": "DriverProbe", "field": "armed",
               "equals": true, "timeout": 2})");
    // 0.5 seconds at 1/60 second per frame is 30 frames. One frame either way is allowed for
    // rounding in the summed time and for when the check runs within a frame.
    EXPECT_NEAR(static_cast<double>(frames(a)), 30, 1);

    // The cases cover a wrong argument count, a wrong argument type, args that are not a list, an
    // unknown name and operations that fail while running. Arguments are counted from 1 in
    // messages, so the "x" in [2, "x"] is argument 2.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"("method": "Add", "args": [2]})", "has no operation 'Add' with 1 argument (it takes 2)"},
        {R"("method": "Add", "args": [2, "x"]})", "argument 2"},
        {R"("method": "Add", "args": 2})", "\"args\" must be a list"},
        {R"("method": "Fly"})", "has no operation 'Fly'"},
        {R"("method": "Explode"})", "boom"},
        {R"("method": "Deref"})", "DriverProbe on Player: Deref"},
    };
    for (const auto& [args, message] : bad) {
        SCOPED_TRACE(args);
        EXPECT_NE(error(player + args).find(message), std::string::npos);
    }
    // Sent after the failing operations to show that the driver still takes requests.
    EXPECT_TRUE(ok(R"({"cmd": "status"})").find("ok")->asBool()) << "a throwing operation is only an answer";
}

#if SP_HAVE_PLATFORM_UI
TEST_F(DriverTest, TextReadsTheLabelOnTheObjectOrBelowIt) {
    ok(R"({"cmd": "boot"})");
    EXPECT_EQ(ok(R"({"cmd": "text", "target": {"path": "Canvas/Label"}})").find("text")->asString(), "ready");
    json::Value a = ok(R"({"cmd": "text", "target": {"path": "Canvas"}})");
    // The same label is found from its parent, and the path in the answer tells which object the
    // text was read from.
    EXPECT_EQ(a.find("text")->asString(), "ready");
    EXPECT_EQ(a.find("path")->asString(), "Canvas/Label");
    // An object with no label on it or below it gives an error, not an empty text.
    EXPECT_NE(error(R"({"cmd": "text", "target": {"path": "Spawn"}})").find("Spawn has no Text label"),
              std::string::npos);
}
#endif

} // namespace
} // namespace drivertest
