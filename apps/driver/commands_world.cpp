// The world commands: status, hello, boot, load_scene, step, advance, wait_for, find, get, set, call, text.
#include <cmath>

#include "apps/driver/driver.h"
#include "apps/driver/driver_impl.h"
#include "apps/driver/have.h"
#include "apps/driver/modules.h"
#include "apps/driver/select.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"

#if SP_HAVE_PLATFORM_UI
#include "platform/ui/graphic.h"
#endif

#ifndef SP_VERSION
#define SP_VERSION "0.0.0"
#endif

namespace driver {

namespace {

using engine::Component;
using engine::SceneObject;

// Turns a target that does not parse into a Fail prefixed with the command's name. A missing or
// null key already fails inside require, before parseTarget runs.
Target targetArg(const Args& a, std::string_view key = "target") {
    std::string error;
    std::optional<Target> t = parseTarget(a.require(key), error);
    if (!t) throw Fail(std::string(a.cmd()) + ": " + error);
    return *t;
}

// Commands that act on a single object start here. The reference is looked up anew for each
// request, and having no object is a Fail carrying findOne's own explanation, so callers need no
// null check.
SceneObject& objectArg(Session& s, const Args& a) {
    std::string error;
    SceneObject* o = findOne(s.engine, targetArg(a), error);
    if (!o) throw Fail(std::string(a.cmd()) + ": " + error);
    return *o;
}

std::string componentNames(const SceneObject& o) {
    std::string out;
    for (const auto& c : o.components())
        out += (out.empty() ? "" : ", ") + std::string(engine::registeredName(*c));
    return out.empty() ? "none" : out;
}

// Lists the components the object does have when the wanted one is not there, so a client can
// correct its request from the message alone.
Component& componentArg(const Args& a, SceneObject& o) {
    const std::string type = a.string("component");
    if (Component* c = componentOf(o, type)) return *c;
    throw Fail(std::string(a.cmd()) + ": " + o.path() + " has no " + type + " (it has " + componentNames(o) +
               ")");
}

json::Value describe(const SceneObject& o) {
    json::Value components = json::Value::array({});
    for (const auto& c : o.components())
        components.push(json::Value::string(std::string(engine::registeredName(*c))));
    return json::Value::object({
        {"path", json::Value::string(o.path())},
        {"name", json::Value::string(o.name())},
        {"tag", json::Value::string(o.tag())},
        {"layer", json::Value::integer(o.layer())},
        {"active", json::Value::boolean(o.activeSelf())},
        {"activeInHierarchy", json::Value::boolean(o.activeInHierarchy())},
        {"position", vec3(o.transform().position())},
        {"components", components},
    });
}

// Field values compare as the JSON they encode to, except that numbers also match when they are the
// same float: a float field holding 0.1f encodes as 0.10000000149011612 and must still equal 0.1.
bool sameValue(const json::Value& a, const json::Value& b) {
    // Numbers are handled before the kind check below, so 2 and 2.0 match even if the parser gives
    // them different kinds. Comparing as floats lets 0.10000000149011612 match 0.1, since both
    // round to the same float.
    if (a.isNumber() && b.isNumber()) {
        const double x = a.asDouble(), y = b.asDouble();
        return x == y || static_cast<float>(x) == static_cast<float>(y);
    }
    if (a.kind() != b.kind()) return false;
    if (a.isArray()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a.items()[i], b.items()[i])) return false;
        return true;
    }
    // Member order does not matter. Equal sizes plus every key of a found in b mean that neither
    // side has an extra member. Nested values go through sameValue again, so the float rule
    // applies at any depth.
    if (a.isObject()) {
        if (a.size() != b.size()) return false;
        for (const auto& [key, value] : a.members()) {
            const json::Value* other = b.find(key);
            if (!other || !sameValue(value, *other)) return false;
        }
        return true;
    }
    return a == b;
}

// Shared ending of step and advance. "frames" is what this request ran, while "frame" is the
// engine's running counter. Both are set before the throw, because Driver::handle copies members
// already set into an error answer as well.
void advanceAnswer(Session& s, long long frames, bool quit, json::Value& answer) {
    answer.set("frames", json::Value::integer(frames));
    answer.set("frame", json::Value::integer(static_cast<int64_t>(s.engine.time().frameCount)));
    if (quit) throw Fail("the game quit after " + std::to_string(frames) + " frames");
}

// ---- commands ----

void status(Session& s, const Args&, json::Value& answer) {
    json::Value scenes = json::Value::array({});
    for (const auto& sc : s.engine.scenes())
        scenes.push(json::Value::string(sc->name()));
    const engine::Time& t = s.engine.time();
    answer.set("scenes", scenes);
    // Null when no scene is active, so the member is present either way.
    answer.set("activeScene", s.engine.activeScene() ? json::Value::string(s.engine.activeScene()->name())
                                                     : json::Value::null());
    answer.set("frame", json::Value::integer(static_cast<int64_t>(t.frameCount)));
    answer.set("time", json::Value::number(t.time));
    answer.set("unscaledTime", json::Value::number(t.unscaledTime));
    answer.set("timeScale", json::Value::number(t.timeScale));
    // Requests run to their end, so a load is only ever in progress when the game started it.
    const auto* manager = s.engine.service<engine::SceneManager>();
    // The manager is looked up as a service and may be absent, in which case "loading" is null
    // just as when no load is running. "loadPending" is added only when isLoading() is true and is
    // otherwise left out rather than sent as false.
    const engine::AsyncOperation* load = manager ? manager->currentLoad() : nullptr;
    answer.set("loading", load ? json::Value::number(load->progress) : json::Value::null());
    if (manager && manager->isLoading()) answer.set("loadPending", json::Value::boolean(true));
}

void hello(Session& s, const Args&, json::Value& answer) {
    json::Value modules = json::Value::array({});
    for (std::string_view m : linkedModules())
        modules.push(json::Value::string(std::string(m)));
    answer.set("app", json::Value::string(std::string(s.host.appName())));
    answer.set("version", json::Value::string(SP_VERSION));
    answer.set("build", json::Value::string(s.host.build()));
    answer.set("protocol", json::Value::integer(kProtocol));
    answer.set("modules", modules);
}

// The host only starts the load. finishLoad then runs the frames that complete it, so the answer
// goes out once the boot has finished or failed. A null op means it could not start, and error
// says why.
void boot(Session& s, const Args& a, json::Value& answer) {
    std::string error;
    engine::AsyncOperation* op = s.host.startBoot(error);
    if (!op) throw Fail("boot: " + error);
    s.finishLoad(op, answer);
}

// Same path as boot, but with a scene name. A load that starts and then fails is reported by
// finishLoad, not here.
void loadScene(Session& s, const Args& a, json::Value& answer) {
    const std::string name = a.string("name");
    std::string error;
    engine::AsyncOperation* op = s.host.startLoad(name, error);
    if (!op) throw Fail("load_scene: " + error);
    s.finishLoad(op, answer);
}

void step(Session& s, const Args& a, json::Value& answer) {
    // Zero is accepted: no frame runs and the answer just gives the current frame counter.
    const long long frames = a.integer("frames", 0, kMaxFramesPerRequest);
    bool quit = false;
    long long ran = s.runUntil(frames, nullptr, &quit);
    advanceAnswer(s, ran, quit, answer);
}

void advance(Session& s, const Args& a, json::Value& answer) {
    const double seconds = a.number("seconds", 0, kMaxSecondsPerRequest);
    const long long frames = s.framesCovering(seconds);
    // framesCovering stops counting at one above the limit, so this test catches every longer
    // span. At 0.001 seconds per frame, 3600 seconds would need 3,600,000 frames; it returns
    // 1,000,001 and the request is refused before any frame runs.
    if (frames > kMaxFramesPerRequest)
        throw Fail("advance: that is more than " + std::to_string(kMaxFramesPerRequest) + " frames");
    bool quit = false;
    long long ran = s.runUntil(frames, nullptr, &quit);
    advanceAnswer(s, ran, quit, answer);
}

// Waits until an object is active or inactive, until a component field equals a value, or until
// both hold in the same check. The condition is a lambda that runUntil tests before each frame.
// Everything that can be wrong with the request itself is checked first, so a bad request costs no
// frames.
void waitFor(Session& s, const Args& a, json::Value& answer) {
    Target target = targetArg(a);
    const std::optional<bool> active = a.optBool("active");
    const double timeout = a.optNumber("timeout", 0, kMaxSecondsPerRequest).value_or(10.0);
    // Any one of the three field arguments selects the field condition, and then all three are
    // required. "equals" is tested with present, not find, because null is a legitimate value to
    // wait for.
    const bool byField = a.find("component") || a.find("field") || a.present("equals");
    if (!active && !byField)
        throw Fail("wait_for: give \"active\", or \"component\" + \"field\" + \"equals\"");
    std::string type, field;
    json::Value equals;
    std::string what = quoted(target.asWritten);
    if (byField) {
        type = a.string("component");
        field = a.string("field");
        if (!a.present("equals")) a.fail("equals", "is missing");
        equals = *a.request().find("equals");
        // Checking the names against the registry up front makes a misspelt type or field fail at
        // once. Inside the lambda it would merely read as "not yet" and use up the whole timeout.
        const engine::TypeInfo* info = engine::registry().find(type);
        if (!info) throw Fail("wait_for: no component type '" + type + "' is registered");
        if (!info->findField(field)) throw Fail("wait_for: " + type + " has no field '" + field + "'");
        what += " " + type + "." + field + " == " + quoted(equals);
    }
    // Active or not is a question about inactive objects too.
    if (active) {
        target.inactive = true;
        what += *active ? " active" : " inactive";
    }
    std::string lastSeen;
    // The object and component are looked up again on each check, since the game may create,
    // destroy or replace them between frames. Failing to find them is not an error here, only a
    // condition that does not hold yet.
    auto holds = [&] {
        std::string error;
        SceneObject* o = findOne(s.engine, target, error);
        // An object that is not found counts as not active. Waiting for active false therefore
        // succeeds once the object is gone, unless a field is also asked for: then the null check
        // below keeps the wait going.
        if (active && (o && o->activeInHierarchy()) != *active) return false;
        if (!byField) return true; // `active` alone decided
        if (!o) return false;
        Component* c = componentOf(*o, type);
        if (!c) return false;
        std::optional<json::Value> v = engine::getField(*c, field, error);
        if (!v) return false;
        // Remembers the last value that could be read, for the timeout message. It keeps its text
        // if the object later disappears.
        lastSeen = quoted(*v);
        return sameValue(*v, equals);
    };
    // With a timeout of 0 the limit is 0 frames, which makes the request a single test of the
    // present state. The default of 10 seconds is 600 frames at 1/60.
    const long long limit = s.framesCovering(timeout);
    if (limit > kMaxFramesPerRequest)
        throw Fail("wait_for: that timeout is more than " + std::to_string(kMaxFramesPerRequest) + " frames");
    bool quit = false;
    const long long ran = s.runUntil(limit, holds, &quit);
    answer.set("frames", json::Value::integer(ran));
    answer.set("frame", json::Value::integer(static_cast<int64_t>(s.engine.time().frameCount)));
    if (quit)
        throw Fail("wait_for: the game quit after " + std::to_string(ran) + " frames waiting for " + what);
    // runUntil returns a frame count, not the reason it stopped, and a condition met after the
    // last allowed frame gives the same count as a timeout. Testing the condition once more tells
    // them apart.
    if (!holds()) {
        std::string message =
            "wait_for: timed out after " + std::to_string(ran) + " frames waiting for " + what;
        if (!lastSeen.empty()) message += " (last " + lastSeen + ")";
        throw Fail(message);
    }
}

// Unlike the commands that go through objectArg, having no match is a normal result here: the
// answer is an empty list.
void find(Session& s, const Args& a, json::Value& answer) {
    const Target target = targetArg(a);
    json::Value objects = json::Value::array({});
    std::vector<SceneObject*> all = findAll(s.engine, target);
    if (target.index) {
        // The index counts from 0 into findAll's list. With three matches, index 2 gives the last
        // one and index 3 gives an empty list rather than an error.
        const auto k = static_cast<std::size_t>(*target.index);
        if (k < all.size()) objects.push(describe(*all[k]));
    } else {
        for (SceneObject* o : all)
            objects.push(describe(*o));
    }
    answer.set("objects", objects);
}

// An object's transform through get/set: world position, world rotation in degrees, local scale.
constexpr std::string_view kTransformFields = "position, rotation, scale";

// get and set handle "Transform" here by hand instead of through the component registry. The cmd
// argument is there so the message names the command that was really sent.
json::Value transformField(const SceneObject& o, std::string_view cmd, std::string_view field) {
    const engine::Transform& t = o.transform();
    if (field == "position") return vec3(t.position());
    if (field == "rotation") return vec3(t.eulerAngles());
    if (field == "scale") return vec3(t.localScale());
    throw Fail(std::string(cmd) + ": Transform has no field '" + std::string(field) + "' (it has " +
               std::string(kTransformFields) + ")");
}

// Checks the field name, then the whole value, and only then touches the object, so a refused
// request leaves the transform as it was.
void setTransformField(SceneObject& o, std::string_view field, const json::Value& value) {
    (void)transformField(o, "set", field); // the field's name first
    engine::Vec3 v{0, 0, 0};
    // The loop stops at the first bad element. For [1, 2, "x"], ok turns false at index 2, and the
    // two numbers already copied into v are thrown away.
    bool ok = value.isArray() && value.size() == 3;
    for (std::size_t i = 0; ok && i < 3; ++i) {
        const json::Value& n = value.items()[i];
        // The bound of 1e7 is inclusive and applies to each axis, for position, rotation and scale
        // alike. The type test comes first, so asDouble is not used on a non-number here.
        ok = n.isNumber() && std::isfinite(n.asDouble()) && std::abs(n.asDouble()) <= 1e7;
        if (ok) v[static_cast<int>(i)] = static_cast<float>(n.asDouble());
    }
    if (!ok) throw Fail("set: Transform." + std::string(field) + ": expected [x, y, z] of finite numbers, got " + quoted(value));
    engine::Transform& t = o.transform();
    // The last branch can only be scale, because transformField has already thrown for other
    // names. A field added there needs its own branch here, or it would be written as scale.
    if (field == "position") t.setPosition(v);
    else if (field == "rotation") t.setEulerAngles(v);
    else t.setLocalScale(v);
}

void get(Session& s, const Args& a, json::Value& answer) {
    SceneObject& o = objectArg(s, a);
    // This test must come before componentArg, which looks only at the object's components and
    // would otherwise decide whether "Transform" is found.
    if (a.string("component") == "Transform") {
        answer.set("value", transformField(o, "get", a.string("field")));
        return;
    }
    Component& c = componentArg(a, o);
    std::string error;
    std::optional<json::Value> v = engine::getField(c, a.string("field"), error);
    if (!v) throw Fail("get: " + error);
    answer.set("value", *v);
}

void set(Session& s, const Args& a, json::Value& answer) {
    SceneObject& o = objectArg(s, a);
    const std::string field = a.string("field");
    // Uses present because find treats null as absent and would refuse a request that clears a
    // reference. Once this passes, the pointer dereferenced on the next line is not null.
    if (!a.present("value")) a.fail("value", "is missing");
    const json::Value& value = *a.request().find("value"); // null is a value here: it clears a ref
    if (a.string("component") == "Transform") {
        setTransformField(o, field, value);
        // The value is read back from the object rather than echoed, so the client sees what was
        // stored. The registry path below does the same through getField.
        answer.set("value", transformField(o, "set", field));
        return;
    }
    Component& c = componentArg(a, o);
    std::string error;
    if (!engine::setField(c, field, value, error)) throw Fail("set: " + error);
    answer.set("value", engine::getField(c, field));
}

void call(Session& s, const Args& a, json::Value& answer) {
    SceneObject& o = objectArg(s, a);
    Component& c = componentArg(a, o);
    const std::string method = a.string("method");
    std::vector<json::Value> args;
    // A missing or null "args" means a call with no arguments.
    if (const json::Value* list = a.find("args")) {
        if (!list->isArray()) a.fail("args", "must be a list, got " + quoted(*list));
        args = list->items();
    }
    const engine::TypeInfo* info = engine::registry().find(c);
    // Found by name and argument count, and used only to shape the answer below. engine::call gets
    // the method name itself, and a failure it reports becomes the error.
    const engine::OpInfo* op = info ? info->findOp(method, args.size()) : nullptr;
    std::string error;
    std::optional<json::Value> result = engine::call(c, method, args, error);
    if (!result) throw Fail("call: " + error);
    // A method without a result gets no "value" member, so a client can tell it from one that
    // returned null.
    if (op && op->result) answer.set("value", *result);
    if (op && op->routine) answer.set("routine", json::Value::boolean(true));
}

void text(Session& s, const Args& a, json::Value& answer) {
#if SP_HAVE_PLATFORM_UI
    SceneObject& o = objectArg(s, a);
    const ui::Text* label = o.getComponent<ui::Text>();
    // The object's own label wins, and its children are searched only when it has none. The flag
    // passed is true exactly when the object is not active in the hierarchy.
    if (!label) label = o.getComponentInChildren<ui::Text>(!o.activeInHierarchy());
    if (!label) throw Fail("text: " + o.path() + " has no Text label, on itself or below");
    answer.set("text", json::Value::string(label->text));
    // The path is that of the object holding the label, which may be a child of the target.
    answer.set("path", json::Value::string(label->object().path()));
#else
    throw Fail("text: ui module not available");
#endif
}

} // namespace

// The names in braces are the complete set Driver::handle accepts for each command. A handler that
// starts reading a new argument needs it listed here too, or requests using it are refused before
// the handler runs. Required and optional names look alike here; the handlers decide which is
// which.
void addWorldCommands(std::vector<Command>& out) {
    out.push_back({"status", {}, status});
    out.push_back({"hello", {"token"}, hello}); // the token matters only on the client's port
    out.push_back({"boot", {}, boot});
    out.push_back({"load_scene", {"name"}, loadScene});
    out.push_back({"step", {"frames"}, step});
    out.push_back({"advance", {"seconds"}, advance});
    out.push_back({"wait_for", {"target", "active", "component", "field", "equals", "timeout"}, waitFor});
    out.push_back({"find", {"target"}, find});
    out.push_back({"get", {"target", "component", "field"}, get});
    out.push_back({"set", {"target", "component", "field", "value"}, set});
    out.push_back({"call", {"target", "component", "method", "args"}, call});
    out.push_back({"text", {"target"}, text});
}

} // namespace driver
