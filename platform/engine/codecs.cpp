// The built-in codecs, ref path resolution, enums, lists, records and codecs added at run time.
#include "platform/engine/codecs.h"

#include <cmath>
#include <limits>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"

namespace engine {

// Supplies the "got ..." half of the type errors below, so it names the kind of value and leaves
// its content out.
std::string describeValue(const json::Value& v) {
    switch (v.kind()) {
    case json::Kind::Null:
        return "null";
    case json::Kind::Bool:
        return "a bool";
    case json::Kind::Number:
        return v.isInteger() ? "an integer" : "a number";
    case json::Kind::String:
        return "a string";
    case json::Kind::Array:
        return "an array";
    case json::Kind::Object:
        return "an object";
    }
    return "a value";
}

namespace {

// Returns false so that a decoder can report and leave in one statement. The line goes into ctx
// and not into the text; callers further out just put a prefix before the text, so the line of the
// innermost bad value survives.
bool fail(const json::Value& at, DecodeContext& ctx, std::string& error, std::string message) {
    ctx.line = at.line();
    error = std::move(message);
    return false;
}

// ---- scalars ----

class BoolCodec final : public Codec {
public:
    std::string name() const override { return "bool"; }
    // The cast is unchecked: out must point at a live bool, and the codecs below ask the same for
    // their own types. The kind is tested before the write, so a rejected value leaves the target
    // as it was.
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override {
        if (!in.isBool()) return fail(in, ctx, error, "expected true or false, got " + describeValue(in));
        *static_cast<bool*>(out) = in.asBool();
        return true;
    }
    json::Value encode(const void* in) const override {
        return json::Value::boolean(*static_cast<const bool*>(in));
    }
    void copy(const void* from, void* to) const override {
        *static_cast<bool*>(to) = *static_cast<const bool*>(from);
    }
};

class IntCodec final : public Codec {
public:
    std::string name() const override { return "int"; }
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override {
        if (!in.isInteger()) return fail(in, ctx, error, "expected a whole number, got " + describeValue(in));
        int64_t v = in.asInt();
        // Compared while still 64 bits wide, because after the cast an overflow could no longer be
        // seen: 2147483647 passes, 2147483648 is refused.
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return fail(in, ctx, error, std::to_string(v) + " is out of range for int");
        *static_cast<int32_t*>(out) = static_cast<int32_t>(v);
        return true;
    }
    json::Value encode(const void* in) const override {
        return json::Value::integer(*static_cast<const int32_t*>(in));
    }
    void copy(const void* from, void* to) const override {
        *static_cast<int32_t*>(to) = *static_cast<const int32_t*>(from);
    }
};

// Shared by the float, vector, colour and rotation codecs. It reads a double and tests it before
// narrowing, so 1e39 (float ends near 3.4e38) is an error and not an infinity. out is written on
// success alone.
bool readFloat(const json::Value& in, float& out, DecodeContext& ctx, std::string& error) {
    if (!in.isNumber()) return fail(in, ctx, error, "expected a number, got " + describeValue(in));
    double d = in.asDouble();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return fail(in, ctx, error, "number out of range for float");
    out = static_cast<float>(d);
    return true;
}

// Integers in the range of a double's exact whole numbers are written as integers, so "3" stays "3".
json::Value numberValue(double d) {
    // The limit lies just under 2^53 (9007199254740992), so the cast fits int64_t and loses
    // nothing. 3.0 is written as 3, while 2.5, 1e16 and non-finite values go out through number().
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
        return json::Value::integer(static_cast<int64_t>(d));
    return json::Value::number(d);
}

class FloatCodec final : public Codec {
public:
    std::string name() const override { return "float"; }
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override {
        float f = 0;
        if (!readFloat(in, f, ctx, error)) return false;
        *static_cast<float*>(out) = f;
        return true;
    }
    json::Value encode(const void* in) const override { return numberValue(*static_cast<const float*>(in)); }
    void copy(const void* from, void* to) const override {
        *static_cast<float*>(to) = *static_cast<const float*>(from);
    }
};

class DoubleCodec final : public Codec {
public:
    std::string name() const override { return "double"; }
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override {
        // No range test as in readFloat: the JSON number is already held as a double, so nothing
        // is narrowed here.
        if (!in.isNumber()) return fail(in, ctx, error, "expected a number, got " + describeValue(in));
        *static_cast<double*>(out) = in.asDouble();
        return true;
    }
    json::Value encode(const void* in) const override { return numberValue(*static_cast<const double*>(in)); }
    void copy(const void* from, void* to) const override {
        *static_cast<double*>(to) = *static_cast<const double*>(from);
    }
};

class StringCodec final : public Codec {
public:
    std::string name() const override { return "string"; }
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override {
        if (!in.isString()) return fail(in, ctx, error, "expected a string, got " + describeValue(in));
        *static_cast<std::string*>(out) = in.asString();
        return true;
    }
    json::Value encode(const void* in) const override {
        return json::Value::string(*static_cast<const std::string*>(in));
    }
    void copy(const void* from, void* to) const override {
        *static_cast<std::string*>(to) = *static_cast<const std::string*>(from);
    }
};

// Reads an array of exactly n numbers (or between lo and hi numbers) into out[0..].
bool readNumbers(const json::Value& in, float* out, std::size_t lo, std::size_t hi, const char* shape,
                 DecodeContext& ctx, std::string& error) {
    const std::vector<json::Value>& items = in.items(); // empty for a non-array
    // The count is checked before anything is written, so out needs room for hi floats and no
    // more. With lo 3 and hi 4, a two-item array fails with "got 2 items", while a non-array is
    // described by its kind.
    if (!in.isArray() || items.size() < lo || items.size() > hi)
        return fail(in, ctx, error,
                    std::string("expected ") + shape + ", got " +
                        (in.isArray() ? std::to_string(items.size()) + " items" : describeValue(in)));
    // Stops at the first bad item, with the items before it already in out, which is why callers
    // pass a scratch array. The new message is put together from the old error text before fail
    // overwrites it.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!readFloat(items[i], out[i], ctx, error))
            return fail(items[i], ctx, error, std::string("expected ") + shape + ": " + error);
    return true;
}

json::Value numbers(const float* v, std::size_t n) {
    std::vector<json::Value> items;
    items.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        items.push_back(numberValue(v[i]));
    return json::Value::array(std::move(items));
}

// Works for a vector type with N float components reached through an int index. Decoding goes
// through a local array, so the target changes either completely or not at all.
template <class V, std::size_t N> class VecCodec final : public Codec {
public:
    explicit VecCodec(const char* shape) : shape_(shape) {}
    std::string name() const override { return "vector" + std::to_string(N); }
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override {
        float v[N] = {};
        if (!readNumbers(in, v, N, N, shape_, ctx, error)) return false;
        V& o = *static_cast<V*>(out);
        for (std::size_t i = 0; i < N; ++i)
            o[static_cast<int>(i)] = v[i];
        return true;
    }
    json::Value encode(const void* in) const override {
        const V& v = *static_cast<const V*>(in);
        float f[N];
        for (std::size_t i = 0; i < N; ++i)
            f[i] = v[static_cast<int>(i)];
        return numbers(f, N);
    }
    void copy(const void* from, void* to) const override {
        *static_cast<V*>(to) = *static_cast<const V*>(from);
    }

private:
    // Not owned: the text must outlive the codec, as the string literals given by vec2Codec and
    // vec3Codec do.
    const char* shape_;
};

// Vec4 is also the colour type: a hex string or 3 or 4 numbers (alpha 1 when left out).
class Vec4Codec final : public Codec {
public:
    std::string name() const override { return "vector4 or colour"; }
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override {
        Vec4& o = *static_cast<Vec4*>(out);
        if (in.isString()) {
            const std::string& s = in.asString();
            bool ok = false;
            Color c = colorFromHex(s, ok);
            // The length is tested besides ok, to hold the input to the two documented forms: '#'
            // plus six digits is 7 characters, '#' plus eight is 9.
            if (!ok || (s.size() != 7 && s.size() != 9))
                return fail(in, ctx, error, "expected \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
            o = c;
            return true;
        }
        // The last slot starts at 1 because readNumbers fills just as many slots as there are
        // items: [1, 0, 0] leaves it alone and gives the opaque colour (1, 0, 0, 1).
        float v[4] = {0, 0, 0, 1};
        if (!readNumbers(in, v, 3, 4, "[r, g, b, a] or \"#RRGGBB\"", ctx, error)) return false;
        o = Vec4(v[0], v[1], v[2], v[3]);
        return true;
    }
    json::Value encode(const void* in) const override {
        const Vec4& v = *static_cast<const Vec4*>(in);
        // Four numbers are written whichever form was read, since the value does not remember it;
        // a colour given as a hex string comes back as an array.
        float f[4] = {v.x, v.y, v.z, v.w};
        return numbers(f, 4);
    }
    void copy(const void* from, void* to) const override {
        *static_cast<Vec4*>(to) = *static_cast<const Vec4*>(from);
    }
};

class QuatCodec final : public Codec {
public:
    std::string name() const override { return "rotation"; }
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override {
        float v[3] = {};
        // The file holds three angles in degrees and the field holds a quaternion, so euler()
        // converts here and toEuler() converts back in encode.
        if (!readNumbers(in, v, 3, 3, "Euler degrees [x, y, z]", ctx, error)) return false;
        *static_cast<Quat*>(out) = euler(v[0], v[1], v[2]);
        return true;
    }
    json::Value encode(const void* in) const override {
        // Euler angles are not unique, so the three written here can differ from the three once
        // read and still mean the same rotation. Compare rotations, not the text, to see whether a
        // value changed.
        Vec3 e = toEuler(*static_cast<const Quat*>(in));
        float f[3] = {e.x, e.y, e.z};
        return numbers(f, 3);
    }
    void copy(const void* from, void* to) const override {
        *static_cast<Quat*>(to) = *static_cast<const Quat*>(from);
    }
};

class JsonCodec final : public Codec {
public:
    std::string name() const override { return "JSON"; }
    // Takes any value as it stands, null included, so it cannot fail and leaves the context and
    // error unused. Checking the content is left to whoever reads the field.
    bool decode(const json::Value& in, void* out, DecodeContext&, std::string&) const override {
        *static_cast<json::Value*>(out) = in;
        return true;
    }
    json::Value encode(const void* in) const override { return *static_cast<const json::Value*>(in); }
    void copy(const void* from, void* to) const override {
        *static_cast<json::Value*>(to) = *static_cast<const json::Value*>(from);
    }
};

// The object being decoded comes first, then the scene. A context with neither gives null, and
// callers then skip what needs an engine.
Engine* engineOf(const DecodeContext& ctx) {
    if (ctx.self) return &ctx.self->engine();
    if (ctx.scene) return &ctx.scene->engine();
    return nullptr;
}

class TemplateRefCodec final : public Codec {
public:
    std::string name() const override { return "template"; }
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override {
        auto& o = *static_cast<TemplateRef*>(out);
        if (in.isNull()) {
            o = {};
            return true;
        }
        constexpr std::string_view kPrefix = "template:";
        // compare also copes with strings shorter than the nine-character prefix. The size test
        // refuses "template:" with nothing after it, because an empty name is how this type stores
        // null.
        if (!in.isString() || in.asString().compare(0, kPrefix.size(), kPrefix) != 0 ||
            in.asString().size() == kPrefix.size())
            return fail(in, ctx, error, "expected \"template:name\" or null");
        std::string name = in.asString().substr(kPrefix.size());
        // Checked against the engine's template library; a context without an engine cannot tell.
        if (ctx.checkAssets)
            if (Engine* e = engineOf(ctx)) {
                // An engine that has no template library fails the ref just as an unknown name
                // does, so the library must be in place before content with template refs is
                // decoded with checkAssets on.
                TemplateLibrary* lib = e->service<TemplateLibrary>();
                if (!lib || !lib->has(name)) return fail(in, ctx, error, "unknown template '" + name + "'");
            }
        o.name = std::move(name);
        return true;
    }
    json::Value encode(const void* in) const override {
        const auto& t = *static_cast<const TemplateRef*>(in);
        // An empty name is the null ref, matching what decode stores for null, so the value
        // survives a round trip.
        return t.name.empty() ? json::Value::null() : json::Value::string("template:" + t.name);
    }
    void copy(const void* from, void* to) const override {
        *static_cast<TemplateRef*>(to) = *static_cast<const TemplateRef*>(from);
    }
};

class AssetRefCodec final : public Codec {
public:
    std::string name() const override { return "asset"; }
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override {
        auto& o = *static_cast<AssetRef*>(out);
        if (in.isNull()) {
            o = {};
            return true;
        }
        // A non-string is given npos, so the one test below covers a wrong type, a missing colon,
        // an empty kind and an empty name. The split is at the first colon: "a:b:c" means kind "a"
        // and name "b:c".
        std::size_t colon = in.isString() ? in.asString().find(':') : std::string::npos;
        if (colon == std::string::npos || colon == 0 || colon + 1 == in.asString().size())
            return fail(in, ctx, error, "expected \"kind:name\" (\"audio:beep\") or null");
        std::string kind = in.asString().substr(0, colon);
        std::string name = in.asString().substr(colon + 1);
        if (ctx.checkAssets) {
            // The kind is asked for separately so that a mistyped kind gets its own message and is
            // not reported as a missing asset. Kinds must therefore be registered before content
            // is decoded with checkAssets on; with it off, just the form is checked.
            if (!assets().hasKind(kind)) return fail(in, ctx, error, "unknown asset kind '" + kind + "'");
            if (!assets().exists(kind, name))
                return fail(in, ctx, error, "missing asset '" + in.asString() + "'");
        }
        o.kind = std::move(kind);
        o.name = std::move(name);
        return true;
    }
    json::Value encode(const void* in) const override {
        const auto& a = *static_cast<const AssetRef*>(in);
        return a.name.empty() ? json::Value::null() : json::Value::string(a.str());
    }
    void copy(const void* from, void* to) const override {
        *static_cast<AssetRef*>(to) = *static_cast<const AssetRef*>(from);
    }
};

// ---- records ----

class RecordCodec final : public Codec {
public:
    // Keeps a reference, not a copy: the RecordInfo must outlive this codec. Its fields are read
    // again at each call, so fields added after the codec was made are seen too.
    explicit RecordCodec(const RecordInfo& info) : info_(info) {}
    std::string name() const override { return info_.name; }
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override {
        if (!in.isObject())
            return fail(in, ctx, error,
                        "expected an object of " + info_.name + " fields, got " + describeValue(in));
        // Walks the keys of the input, not the fields of the record, so a field the input leaves
        // out keeps the value it had in out. Fields decoded before an error stay written, so a
        // failed record may be half filled.
        for (const auto& [key, value] : in.members()) {
            const FieldInfo* f = info_.findField(key);
            if (!f) {
                // Uses the line of the key, since the key is what is wrong here and its value may
                // start on a later line.
                ctx.line = in.keyLine(key);
                error = "unknown field '" + key + "' in " + info_.name;
                return false;
            }
            if (!f->codec->decode(value, f->address(out), ctx, error)) {
                // Each level puts its own key in front as the call unwinds, so the text reads from
                // the outside in: a bad "size" inside "box" ends up as "box: size: expected a
                // number, got a string".
                error = key + ": " + error;
                return false;
            }
        }
        return true;
    }
    json::Value encode(const void* in) const override {
        json::Value out = json::Value::object({});
        // Fields are written whether or not they still hold their defaults. The const_cast is
        // there because address() takes a mutable pointer; encoding does not write through it.
        for (const auto& f : info_.fields)
            out.set(f.name, f.codec->encode(f.address(const_cast<void*>(in))));
        return out;
    }
    void copy(const void* from, void* to) const override {
        for (const auto& f : info_.fields)
            f.codec->copy(f.address(const_cast<void*>(from)), f.address(to));
    }
    void remap(void* value, const RefRemap& map) const override {
        // Fields without refs are skipped; a nested record or a list answers hasRefs for what it
        // contains, so refs further down are still reached.
        for (const auto& f : info_.fields)
            if (f.codec->hasRefs()) f.codec->remap(f.address(value), map);
    }
    void visitRefs(void* value, RefVisitor& visitor) const override {
        for (const auto& f : info_.fields)
            if (f.codec->hasRefs()) f.codec->visitRefs(f.address(value), visitor);
    }
    // Worked out afresh at each call and not cached, because a field whose codec is looked up late
    // can start to report refs once its type is registered.
    bool hasRefs() const override {
        for (const auto& f : info_.fields)
            if (f.codec->hasRefs()) return true;
        return false;
    }

private:
    const RecordInfo& info_;
};

// A function-local static is built on first use, so static initialisers in other source files can
// register codecs in any order. The enum table below is made the same way for the same reason.
std::unordered_map<std::type_index, std::unique_ptr<Codec>>& runtimeCodecs() {
    static std::unordered_map<std::type_index, std::unique_ptr<Codec>> codecs;
    return codecs;
}

std::unordered_map<std::type_index, EnumInfo>& enums() {
    static std::unordered_map<std::type_index, EnumInfo> table;
    return table;
}

// ---- ref paths ----

SceneObject* rootNamed(Scene* scene, std::string_view name) {
    if (!scene) return nullptr;
    // The first root with the name wins when several share it.
    for (SceneObject* r : scene->roots())
        if (r->name() == name) return r;
    return nullptr;
}

// One step down from `at`; at == nullptr means the scene level (its roots).
SceneObject* childNamed(SceneObject* at, Scene* scene, std::string_view name) {
    return at ? at->child(name) : rootNamed(scene, name);
}

// Needs a whole "." or ".." segment at the front: "../door" is relative, but "..door" and ".door"
// are ordinary names looked up from the scene's roots.
bool isRelative(std::string_view p) {
    return p == "." || p == ".." || p.substr(0, 2) == "./" || p.substr(0, 3) == "../";
}

SceneObject* findObject(std::string_view path, const DecodeContext& ctx, std::string& error) {
    // An empty path means the object that holds the ref, so "#Type" picks a component on that same
    // object.
    if (path.empty()) {
        if (!ctx.self) error = "a path is needed here";
        return ctx.self;
    }
    if (isRelative(path)) {
        if (!ctx.self) {
            error = "relative path '" + std::string(path) + "' with nothing to start from";
            return nullptr;
        }
        SceneObject* at = ctx.self;
        Scene* scene = ctx.self->scene();
        // A null `at` could mean the scene level or a failed lookup, and this flag tells them
        // apart. For an object whose parent is the root A, "../../B/C" steps to A, then to the
        // scene level, then finds B among the roots and C below it.
        bool atSceneLevel = false;
        std::string_view rest = path;
        while (!rest.empty()) {
            std::size_t slash = rest.find('/');
            std::string_view seg = rest.substr(0, slash);
            // Takes one segment off the front; without a slash the remainder becomes empty and the
            // loop ends. Empty segments from doubled or trailing slashes are skipped, so "./a//b/"
            // equals "./a/b".
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            if (seg.empty() || seg == ".") continue;
            if (seg == "..") {
                if (atSceneLevel) {
                    error = "path '" + std::string(path) + "' goes above the scene";
                    return nullptr;
                }
                at = at->parent();
                // A root has no parent, so stepping up from one lands on the scene level. One more
                // ".." from there is an error, but a name may follow.
                atSceneLevel = at == nullptr;
                continue;
            }
            at = childNamed(atSceneLevel ? nullptr : at, scene, seg);
            atSceneLevel = false;
            if (!at) {
                error = "no object at '" + std::string(path) + "' from '" + ctx.self->path() + "'";
                return nullptr;
            }
        }
        // Reached by a path such as ".." from a root, which ends on the level itself with no
        // object to return.
        if (atSceneLevel) {
            error = "path '" + std::string(path) + "' names the scene, not an object";
            return nullptr;
        }
        return at;
    }
    // Absolute: the scene being loaded first, then every loaded scene (persistent objects included).
    Scene* scene = ctx.scene ? ctx.scene : (ctx.self ? ctx.self->scene() : nullptr);
    // When an index of roots is given it replaces the scan of the scene: the first segment is
    // looked up in it and the rest is searched below that root. For "turret/barrel" those parts
    // are "turret" and "barrel"; without a slash the whole path is the key.
    if (ctx.rootIndex) {
        std::size_t slash = path.find('/');
        auto it = ctx.rootIndex->find(path.substr(0, slash));
        if (it != ctx.rootIndex->end()) {
            SceneObject* o =
                slash == std::string_view::npos ? it->second : it->second->find(path.substr(slash + 1));
            // A root that lacks the remaining path is not an error yet: the engine-wide search
            // below still gets its turn.
            if (o) return o;
        }
    } else if (scene) {
        if (SceneObject* o = scene->findByPath(path)) return o;
    }
    if (Engine* e = engineOf(ctx))
        if (SceneObject* o = e->findByPath(path)) return o;
    error = "no object at '" + std::string(path) + "'";
    return nullptr;
}

} // namespace

// ---- RefRemap ----

Object* RefRemap::find(const Object* from) const {
    // Null means "no entry", which RefCodecBase::remap takes as a sign to leave the ref alone.
    auto it = map_.find(from);
    return it == map_.end() ? nullptr : it->second;
}

// ---- RefCodecBase ----

std::string refTargetName(const std::type_info& t) {
    // Used for wording errors, so a type that is not registered gets the general name "Component"
    // instead of failing.
    if (t == typeid(SceneObject)) return "SceneObject";
    if (t == typeid(Component)) return "Component";
    if (const TypeInfo* info = registry().find(std::type_index(t))) return info->name;
    return "Component";
}

// Null clears the ref at once. A string is either queued or resolved on the spot, depending on
// whether the context carries a deferred list.
bool RefCodecBase::decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const {
    if (in.isNull()) {
        assign(out, nullptr);
        return true;
    }
    if (!in.isString()) return fail(in, ctx, error, "expected a path or null, got " + describeValue(in));
    if (ctx.deferred) {
        // Queuing allows a ref to name an object that is not built yet. The entry keeps the raw
        // address out, so the field must not move or die before the queue is worked off, and true
        // here does not mean that the path exists. Self, file and line are stored for that later
        // lookup and its messages.
        ctx.deferred->push_back(PendingRef{out, this, in.asString(), ctx.self, ctx.file, in.line()});
        return true;
    }
    if (!resolve(in.asString(), out, ctx, error)) {
        // resolve gets a const context and cannot set the line itself.
        ctx.line = in.line();
        return false;
    }
    return true;
}

// Splits the text at the first '#', finds the object from the path, then settles which component
// is meant. With "../door#Hinge" the path is "../door" and the type is "Hinge". out is assigned as
// the last step, so an unresolved ref leaves the field as it was.
bool RefCodecBase::resolve(std::string_view text, void* out, const DecodeContext& ctx,
                           std::string& error) const {
    std::string_view path = text;
    std::string_view type;
    if (std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        path = text.substr(0, hash);
        type = text.substr(hash + 1);
        if (type.empty()) {
            error = "empty component type after '#' in '" + std::string(text) + "'";
            return false;
        }
    }
    std::string why;
    SceneObject* obj = findObject(path, ctx, why);
    if (!obj) {
        error = "unresolved ref '" + std::string(text) + "': " + why;
        return false;
    }
    const TypeInfo* wanted = nullptr;
    if (!type.empty()) {
        // Looked up before the components are searched, so a misspelt type is told apart from an
        // object that lacks the component.
        wanted = registry().find(type);
        if (!wanted) {
            error = "unresolved ref '" + std::string(text) + "': unknown component type '" +
                    std::string(type) + "'";
            return false;
        }
    }
    Component* picked = nullptr;
    // The first match in component order wins. A named type also matches types derived from it
    // through isA; without a name, the first component that castTarget accepts is taken. For an
    // object ref without a type nothing is picked, and none is needed.
    for (const auto& c : obj->components()) {
        if (!c) continue;
        if (wanted) {
            const TypeInfo* info = registry().find(*c);
            if (info && info->isA(type)) {
                picked = c.get();
                break;
            }
        } else if (!wantsObject() && castTarget(c.get())) {
            picked = c.get();
            break;
        }
    }
    // For an object ref the type is merely a condition: "door#Hinge" yields the door itself, but
    // fails if it has no Hinge.
    if (wantsObject()) {
        if (wanted && !picked) {
            error = "unresolved ref '" + std::string(text) + "': '" + obj->path() + "' has no " +
                    std::string(type);
            return false;
        }
        assign(out, obj);
        return true;
    }
    if (!picked) {
        error = "unresolved ref '" + std::string(text) + "': '" + obj->path() + "' has no " +
                (wanted ? std::string(type) : targetName());
        return false;
    }
    Object* target = castTarget(picked);
    // Can happen just when a type was named: without one, the loop has already tested the
    // component with castTarget. Here the named component exists but does not fit the type of the
    // field.
    if (!target) {
        error =
            "unresolved ref '" + std::string(text) + "': " + std::string(type) + " is not a " + targetName();
        return false;
    }
    assign(out, target);
    return true;
}

// The original text is not kept, so the path is rebuilt from the target as it is now; a relative
// path that was read is not written back as such. A component gets "#" and its registered name,
// which resolve can look up again.
json::Value RefCodecBase::encode(const void* in) const {
    Object* o = current(in);
    if (!o) return json::Value::null();
    if (auto* so = dynamic_cast<SceneObject*>(o)) return json::Value::string(so->path());
    if (auto* c = dynamic_cast<Component*>(o))
        return json::Value::string(c->object().path() + "#" + std::string(registeredName(*c)));
    return json::Value::null();
}

void RefCodecBase::remap(void* value, const RefRemap& map) const {
    Object* o = current(value);
    if (!o) return;
    // A target without an entry in the map is kept, so refs that lead out of the mapped set of
    // objects go on pointing where they did. castTarget turns the found object back into the
    // pointer type of the field.
    if (Object* to = map.find(o)) assign(value, castTarget(to));
}

// ---- enums ----

const std::string* EnumInfo::nameOf(int64_t value) const {
    // When two members share a value the first one listed is returned, so that is the name encode
    // writes. The pointer leads into members and lasts as long as they are unchanged.
    for (const auto& m : members)
        if (m.second == value) return &m.first;
    return nullptr;
}

const int64_t* EnumInfo::valueOf(std::string_view member) const {
    for (const auto& m : members)
        if (m.first == member) return &m.second;
    return nullptr;
}

void addEnum(std::type_index type, EnumInfo info) {
    // Registering a type again replaces its members, which ends the use of name and value pointers
    // taken from the old ones.
    enums()[type] = std::move(info);
}

const EnumInfo* findEnum(std::type_index type) {
    auto it = enums().find(type);
    return it == enums().end() ? nullptr : &it->second;
}

std::string EnumCodecBase::name() const {
    const EnumInfo* info = findEnum(type_);
    return info ? info->name : "enum";
}

bool EnumCodecBase::decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const {
    const EnumInfo* info = findEnum(type_);
    // The members are looked up at decode time, so an enum field may be declared before its enum
    // is registered, but not decoded before.
    if (!info) return fail(in, ctx, error, "enum type not registered");
    if (in.isString()) {
        if (const int64_t* v = info->valueOf(in.asString())) {
            put(out, *v);
            return true;
        }
        // Joins the member names for the message, for example "Red, Green, Blue", so a typing
        // error can be corrected from the error alone.
        std::string known;
        for (const auto& m : info->members)
            known += (known.empty() ? "" : ", ") + m.first;
        return fail(in, ctx, error, info->name + " has no member '" + in.asString() + "' (" + known + ")");
    }
    if (in.isInteger()) {
        // A number has to equal the value of a member. With members 1 and 2, a combined 3 is
        // refused unless a member has that value too.
        if (!info->nameOf(in.asInt()))
            return fail(in, ctx, error,
                        info->name + " has no member with value " + std::to_string(in.asInt()));
        put(out, in.asInt());
        return true;
    }
    return fail(in, ctx, error, "expected a " + info->name + " member name or value, got " + describeValue(in));
}

json::Value EnumCodecBase::encode(const void* in) const {
    int64_t v = get(in);
    const EnumInfo* info = findEnum(type_);
    // Falls back to the plain number when the enum is not registered or no member has the value,
    // so the output still shows what was stored.
    if (const std::string* n = info ? info->nameOf(v) : nullptr) return json::Value::string(*n);
    return json::Value::integer(v);
}

// ---- lists ----

bool ListCodecBase::decodeItems(const json::Value& in, void* out, DecodeContext& ctx,
                                std::string& error) const {
    if (!in.isArray())
        return fail(in, ctx, error, "expected a list of " + element_.name() + ", got " + describeValue(in));
    const auto& items = in.items();
    // The list gets its final size before any item is decoded: queued refs hold the addresses of
    // its elements, and growing it item by item could move them.
    resize(out, items.size());
    // Remembers how many refs were waiting before this list. If there were 5, and items 0 and 1
    // queue one each before item 2 fails, the queue is cut from 7 back to 5.
    std::size_t queued = ctx.deferred ? ctx.deferred->size() : 0;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!element_.decode(items[i], at(out, i), ctx, error)) {
            error = "item " + std::to_string(i) + ": " + error;
            if (ctx.deferred) ctx.deferred->resize(queued); // they point into the list being dropped
            return false;
        }
    return true;
}

json::Value ListCodecBase::encode(const void* in) const {
    std::vector<json::Value> items;
    std::size_t n = size(in);
    items.reserve(n);
    // at() takes a mutable pointer, hence the const_cast; the elements are just read.
    for (std::size_t i = 0; i < n; ++i)
        items.push_back(element_.encode(at(const_cast<void*>(in), i)));
    return json::Value::array(std::move(items));
}

void ListCodecBase::remap(void* value, const RefRemap& map) const {
    std::size_t n = size(value);
    for (std::size_t i = 0; i < n; ++i)
        element_.remap(at(value, i), map);
}

void ListCodecBase::visitRefs(void* value, RefVisitor& visitor) const {
    std::size_t n = size(value);
    for (std::size_t i = 0; i < n; ++i)
        element_.visitRefs(at(value, i), visitor);
}

// ---- codecs found at run time ----

const Codec* findCodec(std::type_index type) {
    // Null means that no codec is registered for the type, and the LateCodecBase methods below
    // test for that on each use.
    auto it = runtimeCodecs().find(type);
    return it == runtimeCodecs().end() ? nullptr : it->second.get();
}

void addCodec(std::type_index type, std::unique_ptr<Codec> codec) {
    // Replacing the codec of a type destroys the old one, so a pointer that findCodec gave for
    // that type must not be held across this call.
    runtimeCodecs()[type] = std::move(codec);
}

void addRecordCodec(RecordInfo& info) {
    // Does nothing when the type already has a codec, so repeated calls are harmless and a codec
    // added by hand wins over the record one. The new codec refers to info, which must therefore
    // stay alive.
    if (!findCodec(info.type)) addCodec(info.type, std::make_unique<RecordCodec>(info));
}

std::string LateCodecBase::name() const {
    const Codec* c = findCodec(type_);
    return c ? c->name() : std::string("unregistered type");
}

bool LateCodecBase::decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const {
    // Looks the codec up at each call instead of storing it, so a field can be declared before its
    // type is registered. By the time of decoding the registration must be done, or the field is
    // an error.
    if (const Codec* c = findCodec(type_)) return c->decode(in, out, ctx, error);
    return fail(in, ctx, error, "no codec registered for this field's type");
}

json::Value LateCodecBase::encode(const void* in) const {
    const Codec* c = findCodec(type_);
    // An unregistered type cannot be read from raw memory, so null stands in for the value.
    return c ? c->encode(in) : json::Value::null();
}

void LateCodecBase::remap(void* value, const RefRemap& map) const {
    if (const Codec* c = findCodec(type_)) c->remap(value, map);
}

void LateCodecBase::visitRefs(void* value, RefVisitor& visitor) const {
    if (const Codec* c = findCodec(type_)) c->visitRefs(value, visitor);
}

bool LateCodecBase::hasRefs() const {
    const Codec* c = findCodec(type_);
    // False until the type is registered, and RecordCodec then passes over the field in remap and
    // visitRefs.
    return c && c->hasRefs();
}

// ---- the built-in instances ----

const Codec& boolCodec() {
    // Built once, on first call, and the language makes that thread-safe. The address stays the
    // same for the whole run, so fields can hold the reference; the functions below follow the
    // same pattern.
    static const BoolCodec c;
    return c;
}
const Codec& intCodec() {
    static const IntCodec c;
    return c;
}
const Codec& floatCodec() {
    static const FloatCodec c;
    return c;
}
const Codec& doubleCodec() {
    static const DoubleCodec c;
    return c;
}
const Codec& stringCodec() {
    static const StringCodec c;
    return c;
}
const Codec& vec2Codec() {
    // The text is what error messages show as the expected form, so it has to agree with the
    // component count beside it.
    static const VecCodec<Vec2, 2> c("[x, y]");
    return c;
}
const Codec& vec3Codec() {
    static const VecCodec<Vec3, 3> c("[x, y, z]");
    return c;
}
const Codec& vec4Codec() {
    // Has a class of its own instead of VecCodec because it also takes hex strings and three-item
    // arrays.
    static const Vec4Codec c;
    return c;
}
const Codec& quatCodec() {
    static const QuatCodec c;
    return c;
}
const Codec& jsonCodec() {
    static const JsonCodec c;
    return c;
}
const Codec& templateRefCodec() {
    static const TemplateRefCodec c;
    return c;
}
const Codec& assetRefCodec() {
    static const AssetRefCodec c;
    return c;
}

} // namespace engine
