// Operations by name: any arity, overloads told apart by argument count, results encoded, routines
// started on the component, failures turned into error strings, scheduled calls reaching the registry.
#include "tests/unit/engine/reflect_probe.h"

namespace reflect {
namespace {

using engine::json::Value;

class OpsTest : public ReflectTest {
protected:
    // Members are initialised in the order they are declared, so holder must stay declared before
    // probe, which is created from it.
    OpsTest() : holder(make("Holder")), probe(holder.addComponent<Probe>()) {}

    // argsJson must be a JSON array, whose items become the arguments. An empty optional means the
    // call failed; a void operation that worked gives a null Value instead.
    std::optional<Value> call(engine::Component& c, std::string_view op, std::string_view argsJson,
                              std::string* error = nullptr) {
        Value args = parse(argsJson);
        std::string e;
        auto r = engine::call(c, op, args.items(), e);
        // Copied after a success too, so a caller that reuses its string does not keep an older
        // message.
        if (error) *error = e;
        return r;
    }

    SceneObject& holder;
    Probe& probe;
};

TEST_F(OpsTest, OperationsOfEveryArityDecodeArgumentsAndEncodeResults) {
    probe.count = 5;
    // Reset returns nothing, and its null result differs from the empty optional of a failed call.
    EXPECT_EQ(call(probe, "Reset", "[]"), Value::null());
    EXPECT_EQ(probe.count, 0);
    EXPECT_EQ(call(probe, "Add", "[7]"), Value::integer(7));
    EXPECT_EQ(call(probe, "Sum", "[1, 2, 3, 4]"), Value::integer(10)) << "a const member with four arguments";
    EXPECT_EQ(call(probe, "NextMotion", R"(["IDLE"])"), Value::string("FOLLOWER")) << "enums both ways";
    EXPECT_EQ(call(probe, "Double", "[4]"), Value::integer(8)) << "an adapter lambda";
    // count holds the adapter's result afterwards, so the lambda worked on this probe and did not
    // just compute a number.
    EXPECT_EQ(probe.count, 8);
}

TEST_F(OpsTest, OverloadsByArgumentCountReachTheirOwnMethod) {
    // The first argument of EnemyKilled is a ref given as a path, so an object of that name has to
    // exist.
    make("Enemy3");
    std::string error;
    ASSERT_TRUE(call(probe, "EnemyKilled", R"(["Enemy3"])", &error)) << error;
    EXPECT_EQ(probe.lastKill, "Enemy3");
    ASSERT_TRUE(call(probe, "EnemyKilled", R"(["Enemy3", 2, "ak47", true])", &error)) << error;
    EXPECT_EQ(probe.lastKill, "Enemy3/2/ak47/g");

    // The amounts show which overload ran: the call with one argument takes 100 to 90, and the one
    // with two takes 90 to 70, so the same 10 costs 20 there.
    probe.speed = 100;
    EXPECT_EQ(call(probe, "ApplyDamage", "[10]"), Value::integer(90));
    EXPECT_EQ(call(probe, "ApplyDamage", "[10, [1, 2, 3]]"), Value::integer(70));
    EXPECT_EQ(probe.v3, Vec3(1, 2, 3));
}

TEST_F(OpsTest, WrongCallsAreErrorStringsNotExceptions) {
    struct Case {
        const char* op;
        const char* args;
        const char* message;
    };
    // Arguments count from 1 in messages, unlike list items, which count from 0. The "reset" row
    // shows that operation names are case-sensitive. Errors raised while the operation runs also
    // name the component and its object.
    const Case cases[] = {
        {"EnemyKilled", "[1, 2]", "Probe has no operation 'EnemyKilled' with 2 arguments (it takes 1 or 4)"},
        {"ApplyDamage", "[]", "no operation 'ApplyDamage' with 0 arguments (it takes 1 or 2)"},
        {"reset", "[]", "Probe has no operation 'reset' with 0 arguments"},
        {"Add", R"(["x"])", "Add: argument 1: expected a whole number, got a string"},
        {"EnemyKilled", R"(["Enemy3", 2, 7, true])", "EnemyKilled: argument 3: expected a string"},
        {"EnemyKilled", R"(["Nobody"])", "argument 1: unresolved ref 'Nobody'"},
        {"Fail", "[]", "Probe on Holder: Fail: boom"},
        {"TouchPeer", "[]", "Probe on Holder: TouchPeer:"},
    };
    // Lets the row with a bad third argument get past its first one; without it the error would be
    // about the unresolved ref.
    make("Enemy3");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + c.args);
        std::string error;
        EXPECT_FALSE(call(probe, c.op, c.args, &error).has_value());
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(OpsTest, ARoutineOperationStartsOnTheComponentWhenCalledByName) {
    frames(1);
    EXPECT_EQ(call(probe, "Blink", "[]"), Value::null());
    EXPECT_EQ(probe.blinks, 1) << "runs at once up to its first wait";
    // The routine belongs to the component it was called on, so it is counted under the probe.
    EXPECT_EQ(engine.routines().count(&probe), 1u);
    frames(1);
    EXPECT_EQ(probe.blinks, 2);
    EXPECT_EQ(engine.routines().count(&probe), 0u);
}

TEST_F(OpsTest, ScheduledCallsReachOperationsByName) {
    probe.count = 0;
    probe.schedule("Reset", 0.05);
    probe.count = 9;
    frames(2);
    EXPECT_EQ(probe.count, 9) << "not yet due";
    frames(2);
    EXPECT_EQ(probe.count, 0);

    probe.schedule("Blink", 0);
    frames(1);
    EXPECT_EQ(probe.blinks, 1) << "a scheduled routine operation is started";
    std::string error;
    // callOperation passes no arguments, so an operation that needs one is refused with the same
    // message as a direct call.
    EXPECT_FALSE(engine::callOperation(probe, "Add", &error)) << "Add takes one argument";
    EXPECT_NE(error.find("with 0 arguments (it takes 1)"), std::string::npos) << error;
}

// Turret sets a field and calls an operation registered on Probe as if they were its own. Where
// both types register a name, as with Add, the derived one is used.
TEST_F(OpsTest, ABaseTypesFieldsAndOperationsAreInherited) {
    Turret& turret = make("Turret").addComponent<Turret>();
    std::string error;
    ASSERT_TRUE(engine::setField(turret, "speed", Value::integer(4), error)) << error;
    ASSERT_TRUE(engine::setField(turret, "range", Value::integer(25), error)) << error;
    EXPECT_EQ(turret.speed, 4);
    EXPECT_EQ(turret.range, 25);
    EXPECT_EQ(call(turret, "Sum", "[1, 1, 1, 1]"), Value::integer(4)) << "a base operation";
    EXPECT_EQ(call(turret, "Add", "[1]"), Value::integer(100)) << "the derived registration wins";
    EXPECT_EQ(engine::registeredName(turret), "Turret");
    EXPECT_EQ(turret.typeName(), "Turret");
    // isA follows the base chain one way only: a Turret is a Probe, but a Probe is not a Turret.
    EXPECT_TRUE(engine::registry().find("Turret")->isA("Probe"));
    EXPECT_FALSE(engine::registry().find("Probe")->isA("Turret"));
}

// The sizes are read before the second registration, so duplicates would show as growth. The
// overloads must not pile up either: EnemyKilled still lists 1 and 4 once each.
TEST_F(OpsTest, RegisteringATypeAgainKeepsOneEntryAndItsFields) {
    std::size_t types = engine::registry().types().size();
    std::size_t fields = engine::registry().find("Probe")->fields.size();
    registerProbeTypes();
    EXPECT_EQ(engine::registry().types().size(), types);
    EXPECT_EQ(engine::registry().find("Probe")->fields.size(), fields);
    EXPECT_EQ(engine::registry().find("Probe")->arities("EnemyKilled"), (std::vector<std::size_t>{1, 4}));
}

// The copy covers a plain number, a string, a list and a nested record. A target of the unrelated
// type Marker is refused.
TEST_F(OpsTest, FieldsCopyThroughTheRegistry) {
    probe.count = 3;
    probe.label = "x";
    probe.numbers = {1, 2};
    probe.conditions.kills = 4;
    Probe& other = make("Other").addComponent<Probe>();
    std::string error;
    ASSERT_TRUE(engine::copyFields(probe, other, error)) << error;
    EXPECT_EQ(other.count, 3);
    EXPECT_EQ(other.label, "x");
    EXPECT_EQ(other.numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(other.conditions.kills, 4);
    Marker& m = make("M").addComponent<Marker>();
    EXPECT_FALSE(engine::copyFields(probe, m, error));
}

} // namespace
} // namespace reflect
