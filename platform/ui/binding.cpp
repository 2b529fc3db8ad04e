// Content bindings: decoding `{ "target", "call", "args" }` and running them by name.
#include "platform/ui/binding.h"

#include "platform/engine/codecs.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"

namespace ui {

using engine::json::Value;

namespace {

// Looked up on each use, so the codec for object references has to be registered before a binding
// is decoded or remapped.
const engine::Codec& objectRefCodec() {
    return engine::codecOf<engine::Ref<engine::SceneObject>>();
}

// Converts a Binding to and from its content object. The target reference is handed to the
// engine's own object-reference codec; only the "#Type" suffix, the operation name and the
// arguments are handled here.
class BindingCodec final : public engine::Codec {
public:
    std::string name() const override { return "binding"; }

    bool decode(const Value& in, void* out, engine::DecodeContext& ctx, std::string& error) const override {
        auto& b = *static_cast<Binding*>(out);
        // Points ctx.line at the offending value, or at the whole binding when a key is missing,
        // and returns false so that callers can return its result directly.
        auto failAt = [&](const Value& v, std::string what) {
            ctx.line = v.line();
            error = std::move(what);
            return false;
        };
        if (!in.isObject()) return failAt(in, "a binding must be an object with \"target\" and \"call\"");
        // Unknown keys are rejected rather than ignored, so a misspelt "arg" fails at load instead
        // of silently dropping the arguments.
        for (const auto& [key, v] : in.members())
            if (key != "target" && key != "call" && key != "args")
                return failAt(v, "unknown binding key \"" + key + "\"");
        const Value* target = in.find("target");
        const Value* call = in.find("call");
        if (!target || !target->isString() || target->asString().empty())
            return failAt(in, "a binding needs a \"target\" path");
        if (!call || !call->isString() || call->asString().empty())
            return failAt(in, "a binding needs a \"call\"");
        const std::string& path = target->asString();
        const auto hash = path.find('#');
        // "Menu#Button" has its '#' at 4, giving component "Button" and object path "Menu". With
        // no '#', the component stays empty and substr(0, npos) below keeps the whole path.
        b.component = hash == std::string::npos ? std::string() : path.substr(hash + 1);
        if (hash != std::string::npos && !engine::registry().find(b.component))
            return failAt(*target, "unknown component type \"" + b.component + "\"");
        const Value objectPath = Value::string(path.substr(0, hash));
        // Queue length before the nested decode; only if it has grown is the last entry this
        // binding's own, and its line may be set.
        const std::size_t queued = ctx.deferred ? ctx.deferred->size() : 0;
        if (!objectRefCodec().decode(objectPath, &b.object, ctx, error)) {
            ctx.line = target->line();
            return false;
        }
        // The path was rebuilt without its place in the file; a ref resolved later reports this line.
        if (ctx.deferred && ctx.deferred->size() > queued) ctx.deferred->back().line = target->line();
        b.call = call->asString();
        // Cleared even when "args" is absent, so decoding into a Binding already in use keeps no
        // old arguments.
        b.args.clear();
        if (const Value* args = in.find("args")) {
            if (!args->isArray()) return failAt(*args, "\"args\" must be a list");
            b.args = args->items();
        }
        return true;
    }

    Value encode(const void* in) const override {
        const auto& b = *static_cast<const Binding*>(in);
        // A target that no longer resolves is written as null, and the component name goes with
        // it. Empty arguments are left out, which decode reads back as an empty list.
        const engine::SceneObject* o = b.object.get();
        std::string target = o ? o->path() : std::string();
        if (!b.component.empty()) target += "#" + b.component;
        Value v = Value::object({});
        v.set("target", o ? Value::string(target) : Value::null());
        v.set("call", Value::string(b.call));
        if (!b.args.empty()) v.set("args", Value::array(b.args));
        return v;
    }

    void copy(const void* from, void* to) const override {
        *static_cast<Binding*>(to) = *static_cast<const Binding*>(from);
    }
    void remap(void* value, const engine::RefRemap& map) const override {
        objectRefCodec().remap(&static_cast<Binding*>(value)->object, map);
    }
    bool hasRefs() const override { return true; }
};

// call() words its own errors for exceptions ("Type on path: op: what"); decode errors need the prefix.
void logCallError(engine::Component& c, std::string_view op, const std::string& error) {
    // rfind with position 0 tests only whether the error starts with the prefix.
    const std::string prefix = std::string(engine::registeredName(c)) + " on ";
    if (error.rfind(prefix, 0) == 0)
        c.engine().log().error(error);
    else
        c.engine().reportError(c, op, error);
}

} // namespace

void invokeAll(engine::Component& owner, std::string_view event, const std::vector<Binding>& bindings,
               const Value* extra) {
    // Copied: a listener may rebind or destroy its own button. The copies go into buffers kept per
    // nesting depth (a listener may press another button), so a press allocates nothing once warm.
    struct Scratch {
        std::vector<Binding> list;
        std::vector<Value> args;
    };
    constexpr std::size_t kDepths = 8;
    thread_local Scratch scratch[kDepths];
    thread_local std::size_t depth = 0;
    Scratch deeper; // past kDepths nested presses: plain locals
    // Chosen before Nest raises the depth: the outermost press takes scratch[0], one made inside
    // it scratch[1], and a ninth level falls back to the locals. Nest lowers the depth again on
    // every way out, exceptions included.
    Scratch& mine = depth < kDepths ? scratch[depth] : deeper;
    struct Nest {
        std::size_t& d;
        explicit Nest(std::size_t& d) : d(d) { ++d; }
        ~Nest() { --d; }
    } nest(depth);
    std::vector<Binding>& list = mine.list;
    list.assign(bindings.begin(), bindings.end());
    for (const Binding& b : list) {
        engine::SceneObject* target = b.object.get();
        if (!target) {
            owner.engine().reportError(owner, event, "the target of \"" + b.call + "\" is missing");
            continue;
        }
        std::vector<Value>& args = mine.args;
        args.assign(b.args.begin(), b.args.end());
        // Counts towards the operation's arity: content args [2] with a slider value of 0.5 look
        // for an operation taking two arguments.
        if (extra) args.push_back(*extra);
        bool found = false;
        const auto& comps = target->components();
        // Indexed, with the size read again each round, because a called operation may change the
        // component list.
        for (std::size_t i = 0; i < comps.size(); ++i) {
            engine::Component* c = comps[i].get();
            const engine::TypeInfo* info = engine::registry().find(*c);
            if (!info || (!b.component.empty() && !info->isA(b.component))) continue;
            if (!info->findOp(b.call, args.size())) continue;
            // Set before the call, so an operation that exists but fails logs its own error and
            // not "no operation" as well.
            found = true;
            std::string error;
            if (!engine::call(*c, b.call, args, error)) logCallError(*c, b.call, error);
            // A named type calls just the first matching component that has the operation;
            // matching ones without it were passed over above.
            if (!b.component.empty()) break;
        }
        if (!found)
            owner.engine().reportError(owner, event,
                                       "no operation \"" + b.call + "\" with " + std::to_string(args.size()) +
                                           " arguments on " + target->path() +
                                           (b.component.empty() ? "" : "#" + b.component));
    }
}

void registerBindingCodec() {
    // The check makes repeated calls harmless: a codec already registered for Binding stays.
    if (!engine::findCodec(typeid(Binding))) engine::registerCodec<Binding>(std::make_unique<BindingCodec>());
}

} // namespace ui
