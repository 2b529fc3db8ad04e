// Codecs: how a field, argument or result type reads from and writes to content JSON.
//
// Every value type content can set has exactly one codec, found at compile time by codecOf<T>():
// bool, int, float, double, std::string, Vec2/Vec3/Vec4 (= Color), Quat (Euler degrees), enums
// registered with registerEnum, std::vector of any of these, Ref<T>, TemplateRef, AssetRef, json::Value
// (passed through untouched), and records registered with registerRecord. A module with a field type of
// its own (the UI's click bindings, say) registers a codec for it with registerCodec<T>(...).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/json.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {

// What a content value is, for error lines: "an integer", "a string", "null", ...
std::string describeValue(const json::Value& v);

class Object;
class Scene;
class SceneObject;
class Component;
class Codec;
class RefCodecBase;

// A reference fix-up waiting for every object of a file to exist.
struct PendingRef {
    void* target = nullptr;              // the Ref<T> to fill
    const RefCodecBase* codec = nullptr; // its codec
    std::string path;                    // as written in content
    SceneObject* self = nullptr;         // relative paths start here
    std::string_view file;               // for messages (the loader keeps the name alive)
    int line = 0;
};

// What a decode may need besides the JSON: where relative paths start and whether refs wait.
struct DecodeContext {
    SceneObject* self = nullptr; // relative paths start here ("./Muzzle", "../WP1")
    Scene* scene = nullptr;      // absolute paths look here first, then every loaded scene
    // The scene's roots by name (first of each), so absolute paths of a big file need no root scan.
    const std::unordered_map<std::string_view, SceneObject*>* rootIndex = nullptr;
    std::vector<PendingRef>* deferred = nullptr; // when set, refs are queued instead of resolved
    std::string_view file;                       // copied into queued refs; must outlive them
    bool checkAssets = true;                     // asset and template names are looked up
    int line = 0;                                // out: line of the value that failed
};

// Maps objects of an original tree to their copies (refs inside a copied tree move to the copy).
class RefRemap {
public:
    void add(const Object* from, Object* to) { map_[from] = to; }
    Object* find(const Object* from) const; // the copy, or nullptr when outside the copied tree
    bool empty() const { return map_.empty(); }

private:
    std::unordered_map<const Object*, Object*> map_;
};

// Sees every Ref held inside a value.
class RefVisitor {
public:
    virtual void visit(void* ref, const RefCodecBase& codec) = 0;

protected:
    ~RefVisitor() = default;
};

class Codec {
public:
    virtual ~Codec() = default;
    virtual std::string name() const = 0; // for messages: "float", "list of Ref<SceneObject>"
    // Reads `in` into the value at `out`; on failure sets `error` and ctx.line and leaves `out` valid.
    virtual bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const = 0;
    virtual json::Value encode(const void* in) const = 0;
    virtual void copy(const void* from, void* to) const = 0;
    virtual void remap(void* value, const RefRemap& map) const {} // refs that point into a copied tree
    virtual bool hasRefs() const { return false; }
    virtual void visitRefs(void* value, RefVisitor& visitor) const {}
};

// ---- Value types that only the registry knows about ----

// A stored template by name ("template:enemies/bullet" in content → name "enemies/bullet").
struct TemplateRef {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

// A named asset of one kind ("audio:beep" → kind "audio", name "beep").
struct AssetRef {
    std::string kind;
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    std::string str() const { return name.empty() ? std::string() : kind + ":" + name; }
    bool operator==(const AssetRef&) const = default;
};

// ---- Ref codecs: path resolution lives in codecs.cpp ----

class RefCodecBase : public Codec {
public:
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override;
    json::Value encode(const void* in) const override;
    bool hasRefs() const override { return true; }
    void remap(void* value, const RefRemap& map) const override;
    void visitRefs(void* value, RefVisitor& visitor) const override { visitor.visit(value, *this); }
    Object* target(const void* ref) const { return current(ref); }
    void point(void* ref, Object* o) const { assign(ref, o ? castTarget(o) : nullptr); }
    // Resolves a content path now and stores it; false with a message when it does not resolve.
    bool resolve(std::string_view path, void* out, const DecodeContext& ctx, std::string& error) const;

protected:
    virtual bool wantsObject() const = 0;                // Ref<SceneObject>
    virtual Object* castTarget(Object* o) const = 0;     // o if it is a T, else nullptr
    virtual Object* current(const void* ref) const = 0;  // the referenced object or component
    virtual void assign(void* ref, Object* o) const = 0; // o already checked by castTarget
    virtual std::string targetName() const = 0;
};

// Object* → T*: T may be SceneObject or a Component type.
template <class T> class RefCodec final : public RefCodecBase {
public:
    std::string name() const override { return "Ref<" + targetName() + ">"; }
    void copy(const void* from, void* to) const override {
        *static_cast<Ref<T>*>(to) = *static_cast<const Ref<T>*>(from);
    }

protected:
    bool wantsObject() const override { return std::is_same_v<T, SceneObject>; }
    Object* castTarget(Object* o) const override { return dynamic_cast<T*>(o); }
    Object* current(const void* ref) const override { return static_cast<const Ref<T>*>(ref)->get(); }
    void assign(void* ref, Object* o) const override {
        *static_cast<Ref<T>*>(ref) = o ? Ref<T>(dynamic_cast<T*>(o)) : Ref<T>();
    }
    std::string targetName() const override;
};

std::string refTargetName(const std::type_info& t); // registered name, or "SceneObject"/"Component"

template <class T> std::string RefCodec<T>::targetName() const {
    return refTargetName(typeid(T));
}

// ---- Enums ----

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int64_t>> members; // declared order
    const std::string* nameOf(int64_t value) const;
    const int64_t* valueOf(std::string_view member) const;
};

class EnumCodecBase : public Codec {
public:
    explicit EnumCodecBase(std::type_index type) : type_(type) {}
    std::string name() const override;
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override;
    json::Value encode(const void* in) const override;

protected:
    virtual int64_t get(const void* p) const = 0;
    virtual void put(void* p, int64_t v) const = 0;

private:
    std::type_index type_;
};

template <class E> class EnumCodec final : public EnumCodecBase {
public:
    EnumCodec() : EnumCodecBase(typeid(E)) {}
    void copy(const void* from, void* to) const override {
        *static_cast<E*>(to) = *static_cast<const E*>(from);
    }

protected:
    int64_t get(const void* p) const override { return static_cast<int64_t>(*static_cast<const E*>(p)); }
    void put(void* p, int64_t v) const override { *static_cast<E*>(p) = static_cast<E>(v); }
};

void addEnum(std::type_index type, EnumInfo info);
const EnumInfo* findEnum(std::type_index type);

// registerEnum<AlertMotion>("AlertMotion", {{"FOLLOWER", AlertMotion::FOLLOWER}, ...})
template <class E>
void registerEnum(std::string name, std::initializer_list<std::pair<const char*, E>> members) {
    EnumInfo info{std::move(name), {}};
    for (const auto& m : members)
        info.members.emplace_back(m.first, static_cast<int64_t>(m.second));
    addEnum(typeid(E), std::move(info));
}

// ---- Lists ----

class ListCodecBase : public Codec {
public:
    explicit ListCodecBase(const Codec& element) : element_(element) {}
    std::string name() const override { return "list of " + element_.name(); }
    json::Value encode(const void* in) const override;
    void remap(void* value, const RefRemap& map) const override;
    void visitRefs(void* value, RefVisitor& visitor) const override;
    bool hasRefs() const override { return element_.hasRefs(); }

protected:
    // Decodes every item into `list` (a fresh one); on failure drops the ref fix-ups queued into it.
    bool decodeItems(const json::Value& in, void* list, DecodeContext& ctx, std::string& error) const;
    virtual std::size_t size(const void* list) const = 0;
    virtual void* at(void* list, std::size_t i) const = 0;
    virtual void resize(void* list, std::size_t n) const = 0; // clears first: elements start at defaults

private:
    const Codec& element_;
};

template <class T> class ListCodec final : public ListCodecBase {
public:
    explicit ListCodec(const Codec& element) : ListCodecBase(element) {}
    // All or nothing: a bad item leaves the list as it was (swap keeps item addresses for queued refs).
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override {
        std::vector<T> fresh;
        if (!decodeItems(in, &fresh, ctx, error)) return false;
        static_cast<std::vector<T>*>(out)->swap(fresh);
        return true;
    }
    void copy(const void* from, void* to) const override {
        *static_cast<std::vector<T>*>(to) = *static_cast<const std::vector<T>*>(from);
    }

protected:
    std::size_t size(const void* l) const override { return static_cast<const std::vector<T>*>(l)->size(); }
    void* at(void* l, std::size_t i) const override { return &(*static_cast<std::vector<T>*>(l))[i]; }
    void resize(void* l, std::size_t n) const override {
        auto& v = *static_cast<std::vector<T>*>(l);
        v.clear();
        v.resize(n);
    }
};

// ---- Records and codecs that modules add for their own types ----

// Finds the codec registered for a type at run time (a record or a module's own codec).
const Codec* findCodec(std::type_index type);
void addCodec(std::type_index type, std::unique_ptr<Codec> codec);

template <class T> void registerCodec(std::unique_ptr<Codec> codec) {
    addCodec(typeid(T), std::move(codec));
}

// A codec for a class type decided at run time, so fields can be registered before their record is.
class LateCodecBase : public Codec {
public:
    explicit LateCodecBase(std::type_index type) : type_(type) {}
    std::string name() const override;
    bool decode(const json::Value& in, void* out, DecodeContext& ctx, std::string& error) const override;
    json::Value encode(const void* in) const override;
    void remap(void* value, const RefRemap& map) const override;
    void visitRefs(void* value, RefVisitor& visitor) const override;
    bool hasRefs() const override;

private:
    std::type_index type_;
};

template <class T> class LateCodec final : public LateCodecBase {
public:
    LateCodec() : LateCodecBase(typeid(T)) {}
    void copy(const void* from, void* to) const override {
        *static_cast<T*>(to) = *static_cast<const T*>(from);
    }
};

// ---- The built-in codecs ----

const Codec& boolCodec();
const Codec& intCodec();
const Codec& floatCodec();
const Codec& doubleCodec();
const Codec& stringCodec();
const Codec& vec2Codec();
const Codec& vec3Codec();
const Codec& vec4Codec(); // also colours: "#RRGGBB", "#RRGGBBAA", [r, g, b] or [r, g, b, a]
const Codec& quatCodec(); // Euler degrees [x, y, z]
const Codec& jsonCodec(); // any JSON, kept as is
const Codec& templateRefCodec();
const Codec& assetRefCodec();

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
} // namespace detail

template <class T> const Codec& codecOf() {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>)
        return boolCodec();
    else if constexpr (std::is_same_v<V, int32_t>)
        return intCodec();
    else if constexpr (std::is_same_v<V, float>)
        return floatCodec();
    else if constexpr (std::is_same_v<V, double>)
        return doubleCodec();
    else if constexpr (std::is_same_v<V, std::string>)
        return stringCodec();
    else if constexpr (std::is_same_v<V, Vec2>)
        return vec2Codec();
    else if constexpr (std::is_same_v<V, Vec3>)
        return vec3Codec();
    else if constexpr (std::is_same_v<V, Vec4>)
        return vec4Codec();
    else if constexpr (std::is_same_v<V, Quat>)
        return quatCodec();
    else if constexpr (std::is_same_v<V, json::Value>)
        return jsonCodec();
    else if constexpr (std::is_same_v<V, TemplateRef>)
        return templateRefCodec();
    else if constexpr (std::is_same_v<V, AssetRef>)
        return assetRefCodec();
    else if constexpr (std::is_enum_v<V>) {
        static const EnumCodec<V> codec;
        return codec;
    } else if constexpr (detail::IsVector<V>::value) {
        static_assert(!std::is_same_v<typename V::value_type, bool>,
                      "std::vector<bool> has no codec: use a list of int");
        static const ListCodec<typename V::value_type> codec(codecOf<typename V::value_type>());
        return codec;
    } else if constexpr (detail::IsRef<V>::value) {
        static const RefCodec<typename detail::IsRef<V>::Target> codec;
        return codec;
    } else {
        static_assert(std::is_class_v<V> && std::is_default_constructible_v<V> &&
                          std::is_copy_assignable_v<V>,
                      "no codec for this type: use a supported type, registerRecord or registerCodec");
        static const LateCodec<V> codec;
        return codec;
    }
}

} // namespace engine
