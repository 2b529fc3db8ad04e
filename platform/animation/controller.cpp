// Controller parsing. The format is small on purpose: parameters, layers of named states with clip
// lengths and events, and transitions on triggers, bools, float thresholds or a clip's end.
#include "platform/animation/controller.h"

#include <algorithm>
#include <filesystem>

#include "platform/engine/assets.h"

namespace anim {

using engine::json::Value;

// Returns the first match. State names are unique within a layer because readLayer refuses
// duplicates, so the index can stand for the name in next, initial and the transitions.
int Layer::findState(std::string_view n) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int Controller::findParam(std::string_view n) const {
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].name == n) return static_cast<int>(i);
    return -1;
}

int Controller::findLayer(std::string_view n) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == n) return static_cast<int>(i);
    return -1;
}

namespace {

struct Reader {
    std::string_view file;
    std::string& error;

    bool fail(const Value& at, std::string_view what) {
        error = std::string(file) + ":" + std::to_string(at.line()) + ": " + std::string(what);
        return false;
    }
};

// Accepts a short and a long form: "speed": "float", or "speed": {"type": "float", "default":
// 1.5}. In the short form type points at the definition itself and initial stays null.
bool readParams(Reader& r, const Value& v, Controller& c) {
    if (!v.isObject()) return r.fail(v, "\"parameters\" must be an object of name: type");
    for (const auto& [name, def] : v.members()) {
        Parameter p;
        p.name = name;
        const Value* type = &def;
        const Value* initial = nullptr;
        if (def.isObject()) {
            type = def.find("type");
            initial = def.find("default");
            if (!type) return r.fail(def, "parameter \"" + name + "\" needs a \"type\"");
        }
        const std::string& t = type->asString();
        if (t == "float")
            p.type = ParamType::Float;
        else if (t == "bool")
            p.type = ParamType::Bool;
        else if (t == "trigger")
            p.type = ParamType::Trigger;
        else
            return r.fail(*type, "parameter \"" + name + "\": type must be float, bool or trigger");
        // All three types share one float slot, so a default of true is stored as 1.0 and false as
        // 0.0. Without a default the value stays 0.
        if (initial) {
            if (initial->isBool())
                p.initial = initial->asBool() ? 1.0f : 0.0f;
            else if (initial->isNumber())
                p.initial = static_cast<float>(initial->asDouble());
            else
                return r.fail(*initial, "parameter \"" + name + "\": default must be a number or bool");
        }
        c.params.push_back(std::move(p));
    }
    return true;
}

// The first key found decides the kind, tried in the order trigger, bool, float. The parameter
// name is turned into an index and its declared type must fit the test, so playback needs no name
// lookup to evaluate a condition. On failure out may be partly filled and callers drop it.
bool readCondition(Reader& r, const Value& v, const Controller& c, Condition& out) {
    if (!v.isObject()) return r.fail(v, "a condition must be an object");
    auto param = [&](const Value& name, ParamType want, const char* kind) {
        const int i = c.findParam(name.asString());
        if (i < 0) return r.fail(name, "unknown parameter \"" + name.asString() + "\"");
        if (c.params[i].type != want)
            return r.fail(name, "parameter \"" + name.asString() + "\" is not a " + kind);
        out.param = i;
        return true;
    };
    if (const Value* t = v.find("trigger")) {
        out.test = Test::Trigger;
        return param(*t, ParamType::Trigger, "trigger");
    }
    if (const Value* b = v.find("bool")) {
        out.test = Test::BoolIs;
        const Value* is = v.find("is");
        if (is && !is->isBool()) return r.fail(*is, "\"is\" must be true or false");
        // Leaving out "is" means the bool must be true.
        out.is = is ? is->asBool() : true;
        return param(*b, ParamType::Bool, "bool");
    }
    if (const Value* f = v.find("float")) {
        const Value* g = v.find("greater");
        const Value* l = v.find("less");
        // The two sides are equal when both limits are given or both are missing, so exactly one
        // gets past. For example "greater": 0.1 alone gives FloatGreater with threshold 0.1.
        if ((g != nullptr) == (l != nullptr))
            return r.fail(v, "a float condition needs one of \"greater\" or \"less\"");
        const Value& limit = g ? *g : *l;
        if (!limit.isNumber()) return r.fail(limit, "the threshold must be a number");
        out.test = g ? Test::FloatGreater : Test::FloatLess;
        out.threshold = static_cast<float>(limit.asDouble());
        return param(*f, ParamType::Float, "float");
    }
    return r.fail(v, "a condition needs \"trigger\", \"bool\" or \"float\"");
}

// Works in passes because names become indexes: first all states, then "next", the default state
// and the transitions, which need the full state list. Parameters must already be in c for the
// conditions. On failure the layer is left half filled and parseController discards it.
bool readLayer(Reader& r, const Value& v, Controller& c, Layer& layer) {
    if (!v.isObject()) return r.fail(v, "a layer must be an object");
    if (const Value* n = v.find("name")) layer.name = n->asString();
    const Value* states = v.find("states");
    if (!states || !states->isArray() || states->items().empty())
        return r.fail(v, "layer \"" + layer.name + "\" needs a non-empty \"states\" list");
    for (const Value& sv : states->items()) {
        State s;
        const Value* n = sv.find("name");
        if (!n || !n->isString() || n->asString().empty()) return r.fail(sv, "a state needs a \"name\"");
        s.name = n->asString();
        if (layer.findState(s.name) >= 0) return r.fail(*n, "duplicate state \"" + s.name + "\"");
        if (const Value* len = sv.find("length")) {
            // Zero is refused as well, since normalized time is seconds in the state divided by
            // this length.
            if (!len->isNumber() || len->asDouble() <= 0)
                return r.fail(*len, "\"length\" must be a positive number");
            s.length = static_cast<float>(len->asDouble());
        }
        if (const Value* loop = sv.find("loop")) s.loop = loop->asBool();
        if (const Value* speed = sv.find("speed")) s.speed = static_cast<float>(speed->asDouble());
        if (const Value* events = sv.find("events")) {
            for (const Value& ev : events->items()) {
                Event e;
                const Value* t = ev.find("time");
                const Value* call = ev.find("call");
                if (!call || !call->isString() || call->asString().empty())
                    return r.fail(ev, "an event needs a \"call\"");
                if (t && !t->isNumber()) return r.fail(*t, "\"time\" must be a number of seconds");
                e.time = t ? static_cast<float>(t->asDouble()) : 0.0f;
                // Compared with the length read above, so that must come first. Without "length"
                // the clip lasts 1 second: an event at 1.0 is accepted and one at 1.5 is refused.
                if (e.time < 0 || e.time > s.length) return r.fail(ev, "event time outside the clip");
                e.call = call->asString();
                if (const Value* args = ev.find("args")) e.args = args->items();
                s.events.push_back(std::move(e));
            }
            // Stable, so events at the same time keep their file order: A at 0.5, B at 0.2 and C
            // at 0.5 become B, A, C.
            std::stable_sort(s.events.begin(), s.events.end(),
                             [](const Event& a, const Event& b) { return a.time < b.time; });
        }
        layer.states.push_back(std::move(s));
    }
    // "next" names may point forward, so they resolve after every state exists.
    for (std::size_t i = 0; i < states->items().size(); ++i) {
        // Index i fits both lists because the loop above either pushes one state per item or
        // returns.
        if (const Value* next = states->items()[i].find("next")) {
            layer.states[i].next = layer.findState(next->asString());
            if (layer.states[i].next < 0) return r.fail(*next, "unknown state \"" + next->asString() + "\"");
        }
    }
    // The first state in the list is the default unless "default" names another.
    layer.initial = 0;
    if (const Value* d = v.find("default")) {
        layer.initial = layer.findState(d->asString());
        if (layer.initial < 0) return r.fail(*d, "unknown default state \"" + d->asString() + "\"");
    }
    if (const Value* ts = v.find("transitions")) {
        // Two lists put the any-state transitions first while keeping file order inside each
        // group. Transitions written as from A, any, from B end up as any, from A, from B, and
        // this order decides which is checked first.
        std::vector<Transition> any, specific;
        for (const Value& tv : ts->items()) {
            Transition t;
            const Value* to = tv.find("to");
            if (!to) return r.fail(tv, "a transition needs \"to\"");
            t.to = layer.findState(to->asString());
            if (t.to < 0) return r.fail(*to, "unknown state \"" + to->asString() + "\"");
            // A missing "from" leaves -1, meaning any state. An unknown name gives -1 too, so it
            // has to be refused here or a misspelled state would silently match every state.
            if (const Value* from = tv.find("from")) {
                t.from = layer.findState(from->asString());
                if (t.from < 0) return r.fail(*from, "unknown state \"" + from->asString() + "\"");
            }
            if (const Value* atEnd = tv.find("atEnd")) t.atEnd = atEnd->asBool();
            if (const Value* when = tv.find("when")) {
                // A list means all its conditions must hold; a single object is shorthand for a
                // list of one.
                if (when->isArray()) {
                    for (const Value& cv : when->items()) {
                        Condition cond;
                        if (!readCondition(r, cv, c, cond)) return false;
                        t.when.push_back(cond);
                    }
                } else {
                    Condition cond;
                    if (!readCondition(r, *when, c, cond)) return false;
                    t.when.push_back(cond);
                }
            }
            // An empty condition list counts as fulfilled, so without "atEnd" such a transition
            // would have nothing to hold it back. An empty "when" list is caught here too.
            if (t.when.empty() && !t.atEnd) return r.fail(tv, "a transition needs \"when\" or \"atEnd\"");
            // The end of a clip belongs to one particular state, so there must be a from-state to
            // watch.
            if (t.atEnd && t.from < 0) return r.fail(tv, "an \"atEnd\" transition needs \"from\"");
            (t.from < 0 ? any : specific).push_back(std::move(t));
        }
        layer.transitions = std::move(any);
        layer.transitions.insert(layer.transitions.end(), specific.begin(), specific.end());
    }
    return true;
}

} // namespace

// Stops at the first error and returns nullptr, which also frees the partly built controller. The
// result is handed out as const because several animators can share it.
std::shared_ptr<const Controller> parseController(const Value& doc, std::string name, std::string_view file,
                                                  std::string& error) {
    Reader r{file, error};
    auto c = std::make_shared<Controller>();
    c->name = std::move(name);
    if (!doc.isObject()) {
        r.fail(doc, "an animator controller must be an object");
        return nullptr;
    }
    // Parameters are optional but must be read before the layers, since readCondition looks names
    // up in c->params. A controller without any can use only "atEnd" transitions that have no
    // conditions.
    if (const Value* p = doc.find("parameters"); p && !readParams(r, *p, *c)) return nullptr;
    const Value* layers = doc.find("layers");
    if (!layers || !layers->isArray() || layers->items().empty()) {
        r.fail(doc, "an animator controller needs a non-empty \"layers\" list");
        return nullptr;
    }
    for (const Value& lv : layers->items()) {
        Layer layer;
        if (!readLayer(r, lv, *c, layer)) return nullptr;
        c->layers.push_back(std::move(layer));
    }
    return c;
}

// Syntax errors are formatted by the JSON parser, while errors of structure come from the overload
// above. Both end up in the same error string.
std::shared_ptr<const Controller> parseController(std::string_view text, std::string name,
                                                  std::string_view file, std::string& error) {
    auto parsed = engine::json::parse(text, file);
    if (!parsed) {
        error = parsed.error.format();
        return nullptr;
    }
    return parseController(*parsed.value, std::move(name), file, error);
}

void ControllerLibrary::add(std::shared_ptr<const Controller> c) {
    // Only the process-wide library registers the asset kind, because the registered check
    // searches controllers(). A separate ControllerLibrary object stays invisible to content.
    if (this == &controllers()) registerAssetKind();
    for (auto& existing : items_) {
        if (existing->name == c->name) {
            // Only the library's pointer changes. Whoever still holds the old controller keeps it
            // alive and unchanged, and the new one takes over its place in the list.
            existing = std::move(c);
            return;
        }
    }
    items_.push_back(std::move(c));
}

// The returned pointer shares ownership, so the controller outlives a later clear() or replacement
// for as long as the caller keeps it.
std::shared_ptr<const Controller> ControllerLibrary::find(std::string_view name) const {
    for (const auto& c : items_)
        if (c->name == name) return c;
    return nullptr;
}

int ControllerLibrary::loadDirectory(const std::string& dir, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    // If the directory cannot be opened, the iterator starts at its end and ec takes the error, so
    // the result is 0 with no error line.
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the load order and the order of error lines
    // repeatable.
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const auto& path : files) {
        auto text = engine::json::readFile(path);
        if (!text) {
            // There is no line to point at, so 0 keeps the usual "file:line: message" shape.
            errors.push_back(path.string() + ":0: cannot read the file");
            continue;
        }
        std::string error;
        // The stem becomes the name, so "guard.json" is found as "guard". A file that fails adds
        // its error and the loop goes on with the rest.
        if (auto c = parseController(*text, path.stem().string(), path.string(), error)) {
            add(std::move(c));
            ++loaded;
        } else {
            errors.push_back(error);
        }
    }
    return loaded;
}

void ControllerLibrary::clear() {
    items_.clear();
}

// Reached from both add() and registerTypes(), so the hasKind test makes repeated calls harmless.
// The check searches the library when it is asked, so controllers added after registration are
// found too.
void ControllerLibrary::registerAssetKind() {
    if (!engine::assets().hasKind("controller"))
        engine::assets().registerKind("controller",
                                      [](std::string_view n) { return controllers().find(n) != nullptr; });
}

// Built on the first call, so it is ready even when other static initializers use it.
ControllerLibrary& controllers() {
    static ControllerLibrary library;
    return library;
}

} // namespace anim
