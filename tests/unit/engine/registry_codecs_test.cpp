// Every codec through setField/getField: good values read back as expected, bad ones are refused with a
// message that says what is wrong and leave the field as it was.
#include <cmath>

#include "tests/unit/engine/reflect_probe.h"

namespace reflect {
namespace {

using engine::json::Value;

// Numbers compare with a small tolerance (colours and Euler angles pass through float maths).
bool near(const Value& a, const Value& b) {
    // The tolerance is relative to b but has a floor of 1.0: an expected 90 allows an error below
    // 0.009, while an expected 0.25 or 0 still allows 1e-4.
    if (a.isNumber() && b.isNumber())
        return std::fabs(a.asDouble() - b.asDouble()) < 1e-4 * std::max(1.0, std::fabs(b.asDouble()));
    // Comes after the number branch, so that 3 and 3.0 can match even where an integer and a
    // floating value have different kinds.
    if (a.kind() != b.kind()) return false;
    // The lengths must agree before the loop, which uses one index for both lists. Elements go
    // back through near, so the tolerance also reaches numbers inside nested lists such as points.
    if (a.isArray()) {
        if (a.items().size() != b.items().size()) return false;
        for (std::size_t i = 0; i < a.items().size(); ++i)
            if (!near(a.items()[i], b.items()[i])) return false;
        return true;
    }
    // Equal member counts plus each key of b found in a make the key sets match. The order of the
    // keys plays no part.
    if (a.isObject()) {
        if (a.members().size() != b.members().size()) return false;
        for (const auto& [k, v] : b.members())
            if (!a.find(k) || !near(*a.find(k), v)) return false;
        return true;
    }
    // Strings, bools and nulls have no tolerance and must be equal.
    return a == b;
}

// Both texts are JSON. They differ where the codec has a canonical form: a colour given as
// "#FF0000" reads back as [1, 0, 0, 1].
struct GoodCase {
    const char* field;
    const char* in;
    const char* out; // what getField gives back
};

// The probe sits on an object named "Holder", and the name matters: the waypoints row in the bad
// cases refers to "Holder" as a path that resolves.
class CodecTest : public ReflectTest {
protected:
    CodecTest() : probe(make("Holder").addComponent<Probe>()) {
        // Without this definition the spawn row "template:enemies/bullet" would be refused like
        // "template:nope", as an unknown template.
        engine::templateLibrary(engine).define("enemies/bullet", parse(R"({ "name": "Bullet" })"));
    }
    Probe& probe;
};

TEST_F(CodecTest, GoodValuesReadBackThroughTheSameCodec) {
    // The int rows sit on both limits of a 32-bit int. In "#FFFFFF00" the last byte is alpha, so
    // it reads back as 0; a tint of three numbers gets alpha 1. A motion may come in as a number
    // but goes out as a name, so 5 gives "PATROL". Conditions members left out of the input still
    // appear in the output, as 0 and null here.
    const GoodCase cases[] = {
        {"flag", "true", "true"},
        {"count", "42", "42"},
        {"count", "-2147483648", "-2147483648"},
        {"count", "2147483647", "2147483647"},
        {"speed", "1.5", "1.5"},
        {"speed", "3", "3"},
        {"big", "1e100", "1e100"},
        {"label", R"("hi there")", R"("hi there")"},
        {"label", R"("")", R"("")"},
        {"v2", "[1, -2]", "[1, -2]"},
        {"v3", "[1, 2.5, 3]", "[1, 2.5, 3]"},
        {"tint", R"("#FF0000")", "[1, 0, 0, 1]"},
        {"tint", R"("#FFFFFF00")", "[1, 1, 1, 0]"},
        {"tint", "[0.5, 0.25, 1]", "[0.5, 0.25, 1, 1]"},
        {"tint", "[0, 0, 0, 0.5]", "[0, 0, 0, 0.5]"},
        {"turn", "[0, 90, 0]", "[0, 90, 0]"},
        {"turn", "[30, 0, 0]", "[30, 0, 0]"},
        {"motion", R"("FOLLOWER")", R"("FOLLOWER")"},
        {"motion", "5", R"("PATROL")"},
        {"numbers", "[1, 2, 3]", "[1, 2, 3]"},
        {"numbers", "[]", "[]"},
        {"points", "[[1, 2, 3], [4, 5, 6]]", "[[1, 2, 3], [4, 5, 6]]"},
        {"spawn", R"("template:enemies/bullet")", R"("template:enemies/bullet")"},
        {"spawn", "null", "null"},
        {"sound", R"("audio:beep")", R"("audio:beep")"},
        {"sound", R"("sprite:ak-47")", R"("sprite:ak-47")"},
        {"sound", "null", "null"},
        {"conditions", R"({ "kills": 3, "names": ["a"] })",
         R"({ "kills": 3, "seconds": 0, "names": ["a"], "target": null })"},
        {"extra", R"({ "any": [1, "x", null] })", R"({ "any": [1, "x", null] })"},
        {"other", "null", "null"},
    };
    // The rows share one probe, so a later row for the same field starts from the value the
    // previous one left.
    for (const auto& c : cases) {
        // Adds the field and its input to a failure message, since the assertions below have the
        // same line for each row.
        SCOPED_TRACE(std::string(c.field) + " = " + c.in);
        std::string error;
        // A refused row ends the test here, because reading the field back would then only show
        // its earlier value.
        ASSERT_TRUE(engine::setField(probe, c.field, parse(c.in), error)) << error;
        Value got = engine::getField(probe, c.field);
        // On a mismatch the message prints the JSON that was actually read back.
        EXPECT_TRUE(near(got, parse(c.out))) << engine::json::write(got);
    }
}

// The message is matched as a substring, so a row can name just the part of the error it is about.
struct BadCase {
    const char* field;
    const char* in;
    const char* message; // a part of the error
};

TEST_F(CodecTest, BadValuesAreRefusedWithAMessageAndLeaveTheFieldAlone) {
    // Several rows sit just past a limit: 2147483648 is one above the largest int, and 1e39 is
    // above the largest float, about 3.4e38. List positions in messages count from 0, so in [1,
    // 2.5] the bad value is "item 1".
    const BadCase cases[] = {
        {"flag", "1", "expected true or false, got an integer"},
        {"count", "1.5", "expected a whole number, got a number"},
        {"count", R"("3")", "expected a whole number, got a string"},
        {"count", "2147483648", "2147483648 is out of range for int"},
        {"count", "-2147483649", "out of range for int"},
        {"speed", R"("fast")", "expected a number, got a string"},
        {"speed", "1e39", "out of range for float"},
        {"speed", "null", "expected a number, got null"},
        {"label", "5", "expected a string, got an integer"},
        {"v2", "[1, 2, 3]", "expected [x, y], got 3 items"},
        {"v3", R"([1, "a", 3])", "expected [x, y, z]: expected a number, got a string"},
        {"v3", R"({ "x": 1 })", "expected [x, y, z], got an object"},
        {"tint", R"("#FF00")", "expected \"#RRGGBB\" or \"#RRGGBBAA\""},
        {"tint", R"("red")", "expected \"#RRGGBB\""},
        {"tint", "[1, 1]", "got 2 items"},
        {"tint", "[1, 1, 1, 1, 1]", "got 5 items"},
        {"turn", "[0, 90]", "expected Euler degrees [x, y, z]"},
        {"motion", R"("FOLOWER")", "Motion has no member 'FOLOWER' (IDLE, FOLLOWER, PATROL)"},
        {"motion", R"("follower")", "Motion has no member 'follower'"},
        {"motion", "3", "Motion has no member with value 3"},
        {"motion", "true", "expected a Motion member name or value, got a bool"},
        {"numbers", "[1, 2.5]", "item 1: expected a whole number"},
        {"numbers", "5", "expected a list of int, got an integer"},
        {"points", "[[1, 2, 3], [1, 2]]", "item 1: expected [x, y, z], got 2 items"},
        {"spawn", R"("enemies/bullet")", "expected \"template:name\" or null"},
        {"spawn", R"("template:nope")", "unknown template 'nope'"},
        {"sound", R"("beep")", "expected \"kind:name\""},
        {"sound", R"("audio:boom")", "missing asset 'audio:boom'"},
        {"sound", R"("sprite:m4")", "missing asset 'sprite:m4'"},
        {"sound", R"("music:theme")", "unknown asset kind 'music'"},
        {"conditions", R"({ "kils": 3 })", "unknown field 'kils' in Conditions"},
        {"conditions", R"({ "kills": "x" })", "kills: expected a whole number, got a string"},
        {"conditions", "3", "expected an object of Conditions fields, got an integer"},
        {"other", "7", "expected a path or null, got an integer"},
        {"other", R"("Nowhere")", "unresolved ref 'Nowhere': no object at 'Nowhere'"},
        {"waypoints", R"(["Holder", "Gone"])", "item 1: unresolved ref 'Gone'"},
    };
    // The lists start with content so that a half-done decode would show: after the refused [1,
    // 2.5], numbers must still hold 9, not 1 and not an empty list.
    probe.numbers = {9};
    probe.points = {Vec3(1, 1, 1)};
    probe.waypoints = {Ref<SceneObject>(&probe.object())};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.in);
        // Taken anew for each row, so a row is compared with the state just before it and not with
        // the state at the start of the test.
        Value before = engine::getField(probe, c.field);
        std::string error;
        EXPECT_FALSE(engine::setField(probe, c.field, parse(c.in), error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: 0 if the error begins with, say, "count: ", npos otherwise.
        EXPECT_EQ(error.rfind(std::string(c.field) + ": ", 0), 0u)
            << "the message names the field: " << error;
        // The string_view makes == compare characters; two plain char pointers would compare
        // addresses.
        if (std::string_view(c.field) != "conditions") { // a record keeps the fields read before the bad one
            EXPECT_TRUE(near(engine::getField(probe, c.field), before))
                << engine::json::write(engine::getField(probe, c.field));
        }
    }
}

// Probe has both a Dead and a dead field, so a lookup that ignored case could set the wrong one
// and still report success.
TEST_F(CodecTest, FieldNamesAreCaseSensitive) {
    std::string error;
    ASSERT_TRUE(engine::setField(probe, "Dead", Value::boolean(true), error)) << error;
    EXPECT_TRUE(probe.Dead);
    EXPECT_FALSE(probe.dead);
    EXPECT_FALSE(engine::setField(probe, "Count", Value::integer(1), error));
    // The whole text is compared: an unknown field is reported against the type, without the
    // "field: " prefix that a bad value gets.
    EXPECT_EQ(error, "Probe has no field 'Count'");
    // getField has no error to fill in, so an unknown name gives null. A null ref reads the same,
    // which means null alone does not tell the two apart.
    EXPECT_TRUE(engine::getField(probe, "COUNT").isNull());
}

// The refs are assigned directly in C++, so this covers encoding without depending on path
// resolution. An object ref becomes its path from the root, and a component ref adds '#' and the
// registered type.
TEST_F(CodecTest, RefsEncodeAsPathsWithTheComponentType) {
    SceneObject& a = make("A");
    SceneObject& b = make("B", &a);
    Probe& target = b.addComponent<Probe>();
    probe.other = &b;
    probe.peer = &target;
    EXPECT_EQ(engine::getField(probe, "other"), Value::string("A/B"));
    EXPECT_EQ(engine::getField(probe, "peer"), Value::string("A/B#Probe"));
    // The local reference b must not be used after this; the ref field is what has to notice that
    // its target is gone.
    engine.destroyImmediate(b);
    EXPECT_TRUE(engine::getField(probe, "other").isNull()) << "a destroyed target reads as null";
}

// Paths as content writes them, resolved now (setField) from the holder's object.
TEST_F(CodecTest, RefPathsResolveRelativeAbsoluteAndByComponentType) {
    // The tree is Level with children Enemy and WP1, then Gun under Enemy and Muzzle under Gun,
    // with Other as a second root. The holder component is on Enemy, so "." means Enemy and ".."
    // means Level.
    SceneObject& level = make("Level");
    SceneObject& enemy = make("Enemy", &level);
    SceneObject& gun = make("Gun", &enemy);
    SceneObject& muzzle = make("Muzzle", &gun);
    SceneObject& wp1 = make("WP1", &level);
    Probe& holder = enemy.addComponent<Probe>();
    Marker& mark = wp1.addComponent<Marker>();
    Turret& turret = muzzle.addComponent<Turret>();
    SceneObject& root2 = make("Other");

    struct Case {
        const char* field;
        const char* path;
        // A pointer to the common base lets one column hold scene objects for "other" and
        // components for "peer".
        const engine::Object* expect; // nullptr: must fail with `message`
        const char* message;
    };
    // "../../Other" climbs from Enemy to Level, then to the scene's roots, and comes down to
    // Other; "../../.." needs one step more and is refused. An empty path before '#' means the
    // holder's own object. For "other" the '#' part is a condition on the object found, and the
    // ref still points at the object itself.
    const Case cases[] = {
        {"other", "./Gun/Muzzle", &muzzle, nullptr},
        {"other", ".", &enemy, nullptr},
        {"other", "..", &level, nullptr},
        {"other", "../WP1", &wp1, nullptr},
        {"other", "../../Other", &root2, nullptr},
        {"other", "Level/WP1", &wp1, nullptr},
        {"other", "Other", &root2, nullptr},
        {"other", "./Gun/Muzzle#Turret", &muzzle, nullptr},
        {"peer", "./Gun/Muzzle", &turret, nullptr}, // a Turret is a Probe
        {"peer", "./Gun/Muzzle#Turret", &turret, nullptr},
        {"peer", "Level/Enemy#Probe", &holder, nullptr},
        {"peer", "#Probe", &holder, nullptr},
        {"other", "../../..", nullptr, "goes above the scene"},
        {"other", "./Muzzle", nullptr, "no object at './Muzzle' from 'Level/Enemy'"},
        {"other", "../WP1#Probe", nullptr, "'Level/WP1' has no Probe"},
        {"peer", "../WP1", nullptr, "'Level/WP1' has no Probe"},
        {"peer", "../WP1#Marker", nullptr, "Marker is not a Probe"},
        {"peer", "../WP1#Nothing", nullptr, "unknown component type 'Nothing'"},
        {"peer", "../WP1#", nullptr, "empty component type"},
        {"other", "Level/Nope", nullptr, "no object at 'Level/Nope'"},
    };
    (void)mark;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.path);
        // Both refs are cleared for each row. Two neighbouring peer rows expect the same turret,
        // so a leftover ref could hide a path that resolved to nothing.
        holder.other.reset();
        holder.peer.reset();
        std::string error;
        bool ok = engine::setField(holder, c.field, Value::string(c.path), error);
        if (c.expect) {
            ASSERT_TRUE(ok) << error;
            // The casts give both branches of the conditional one type, as the two refs point to
            // different classes.
            const engine::Object* got = std::string_view(c.field) == "other"
                                            ? static_cast<const engine::Object*>(holder.other.get())
                                            : static_cast<const engine::Object*>(holder.peer.get());
            EXPECT_EQ(got, c.expect);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
}

// After keepAcrossScenes the path still starts at the kept root, and the lookup goes on to its
// child Music.
TEST_F(CodecTest, AbsolutePathsFindPersistentObjectsToo) {
    SceneObject& keeper = make("Keeper");
    make("Music", &keeper);
    engine.keepAcrossScenes(keeper);
    std::string error;
    ASSERT_TRUE(engine::setField(probe, "other", Value::string("Keeper/Music"), error)) << error;
    EXPECT_EQ(probe.other->name(), "Music");
}

TEST_F(CodecTest, ACodecAModuleRegistersServesItsOwnFieldType) {
    // A module's own value type: "on"/"off" strings.
    struct Switch {
        bool on = false;
    };
    // The interface passes untyped pointers, so each cast relies on the registry pairing this
    // codec with Switch fields only.
    class SwitchCodec final : public engine::Codec {
    public:
        std::string name() const override { return "switch"; }
        bool decode(const Value& in, void* out, engine::DecodeContext& ctx,
                    std::string& error) const override {
            // isString is tested first, so asString is read only from a string. Nothing is written
            // to out before this check passes, which leaves a refused field as it was.
            if (!in.isString() || (in.asString() != "on" && in.asString() != "off")) {
                // Records where the bad value stood in the input. The message itself leaves out
                // the field name, because setField puts "power: " in front, as the last check
                // shows.
                ctx.line = in.line();
                error = "expected \"on\" or \"off\"";
                return false;
            }
            static_cast<Switch*>(out)->on = in.asString() == "on";
            return true;
        }
        Value encode(const void* in) const override {
            return Value::string(static_cast<const Switch*>(in)->on ? "on" : "off");
        }
        void copy(const void* from, void* to) const override {
            *static_cast<Switch*>(to) = *static_cast<const Switch*>(from);
        }
    };
    // Lamp has a single Switch and a list of them, but only Switch gets a codec below.
    class Lamp : public engine::Component {
    public:
        Switch power;
        std::vector<Switch> extras;
    };
    // The fields are registered while Switch has no codec yet. That is accepted, and the lack of
    // one shows up only when a value is set.
    engine::registerType<Lamp>("TestLamp").field("power", &Lamp::power).field("extras", &Lamp::extras);
    Lamp& lamp = make("Lamp").addComponent<Lamp>();
    std::string error;
    EXPECT_FALSE(engine::setField(lamp, "power", Value::string("on"), error)) << "no codec yet";
    EXPECT_NE(error.find("no codec registered"), std::string::npos) << error;

    // The registry takes ownership of the codec. Lamp is not registered again, so the next line
    // shows that its existing fields pick up the new codec.
    engine::registerCodec<Switch>(std::make_unique<SwitchCodec>());
    ASSERT_TRUE(engine::setField(lamp, "power", Value::string("on"), error)) << error;
    EXPECT_TRUE(lamp.power.on);
    // The list decodes and encodes element by element through the codec of Switch.
    ASSERT_TRUE(engine::setField(lamp, "extras", parse(R"(["off", "on"])"), error)) << error;
    EXPECT_EQ(engine::getField(lamp, "extras"), parse(R"(["off", "on"])"));
    EXPECT_FALSE(engine::setField(lamp, "power", Value::string("dim"), error));
    EXPECT_EQ(error, "power: expected \"on\" or \"off\"");
}

} // namespace
} // namespace reflect
