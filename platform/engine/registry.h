// The reflection registry: component types by name, their factories, their fields (with codecs) and the
// operations content, scheduled calls, animation events and the driver call by name.
//
// Registration sits at the end of each component's .cpp:
//     registerType<ShipEnemy>("ShipEnemy")
//         .field("TotalHelath", &ShipEnemy::TotalHelath)
//         .op("EnemyKilled", &ShipEnemy::EnemyKilled);   // any arity; keyed by name + argument count
// Names are case-sensitive. An operation returning a Routine is started on the component when called.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/json.h"
#include "platform/engine/routine.h"
#include "platform/engine/type_map.h"

namespace engine {

// One field: its name, its codec, and where it sits in its owner (a Component* or a record, as void*).
struct FieldInfo {
    std::string name;
    const Codec* codec = nullptr;
    std::function<void*(void* owner)> address;
};

// One operation by name and argument count.
struct OpInfo {
    using Invoke =
        std::function<bool(Component& self, std::string_view name, std::span<const json::Value> args,
                           DecodeContext& ctx, json::Value& result, std::string& error)>;
    std::string name;
    std::vector<const Codec*> args;
    const Codec* result = nullptr; // nullptr for void and Routine
    bool routine = false;          // started on the component when called
    Invoke invoke;
    std::size_t arity() const { return args.size(); }
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> factory; // empty for abstract types
    std::vector<FieldInfo> fields;                       // own fields, registration order
    std::vector<OpInfo> ops;                             // own operations
    std::vector<std::type_index> bases;                  // registered bases, via base<B>()

    const FieldInfo* findField(std::string_view name) const;              // own first, then bases
    const OpInfo* findOp(std::string_view name, std::size_t arity) const; // own first, then bases
    std::vector<std::size_t> arities(std::string_view op) const;          // for messages
    std::vector<const FieldInfo*> allFields() const;                      // bases first, then own
    bool isA(std::string_view typeName) const;                            // this type or a base
    std::unique_ptr<Component> create() const { return factory ? factory() : nullptr; }
};

struct RecordInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::vector<FieldInfo> fields;
    const FieldInfo* findField(std::string_view name) const;
};

class TypeRegistry {
public:
    // Adds or returns the type (registering twice keeps one entry; later fields/ops replace same names).
    TypeInfo& addType(std::type_index type, std::string_view name,
                      std::function<std::unique_ptr<Component>()> factory);
    RecordInfo& addRecord(std::type_index type, std::string_view name);

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    const TypeInfo* find(const Component& c) const; // by its dynamic type
    const RecordInfo* findRecord(std::type_index type) const;
    std::vector<const TypeInfo*> types() const; // registration order

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, TypeInfo*, NameHash, std::equal_to<>> byName_;
    TypeMap<TypeInfo*> byType_; // the loader and the base-type walks ask for every component and field
    std::vector<std::unique_ptr<RecordInfo>> records_;
    std::unordered_map<std::type_index, RecordInfo*> recordsByType_;
};

TypeRegistry& registry(); // process-wide: types are code, not state

// ---- By-name access: one truth for content, the driver and tests. Never throws. ----

// The field's value as JSON; null when the component has no such field.
json::Value getField(Component& c, std::string_view name);
std::optional<json::Value> getField(Component& c, std::string_view name, std::string& error);
// Decodes `value` into the field; refs resolve now, relative to the component's object.
bool setField(Component& c, std::string_view name, const json::Value& value, std::string& error);
// Calls the operation with that name and args.size() arguments; the result (null for void) or nullopt.
std::optional<json::Value> call(Component& c, std::string_view name, std::span<const json::Value> args,
                                std::string& error);
// The same with a decode context (the loader's button bindings pass where relative paths start).
std::optional<json::Value> call(Component& c, std::string_view name, std::span<const json::Value> args,
                                DecodeContext& ctx, std::string& error);
// Copies every registered field of `from` into `to` (same registered type), through the codecs.
bool copyFields(Component& from, Component& to, std::string& error);
// The registered name of a component's dynamic type, or "Component".
std::string_view registeredName(const Component& c);

// ---- Builders ----

namespace detail {
void addField(std::vector<FieldInfo>& fields, std::string_view name, const Codec& codec,
              std::function<void*(void*)> address);
void addOp(TypeInfo& info, OpInfo op);
void startOpRoutine(Component& self, Routine r, std::string_view name);
bool decodeArg(const Codec& codec, const json::Value& in, void* out, std::size_t index, DecodeContext& ctx,
               std::string& error);

// Decodes the arguments, calls `fn(self, args...)` and encodes the result (a Routine is started instead).
template <class C, class R, class Fn, class... A>
bool invokeOp(const Fn& fn, Component& self, std::string_view name, std::span<const json::Value> args,
              DecodeContext& ctx, json::Value& result, std::string& error) {
    std::tuple<std::decay_t<A>...> values;
    bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (decodeArg(codecOf<std::decay_t<A>>(), args[I], &std::get<I>(values), I, ctx, error) && ...);
    }
    (std::index_sequence_for<A...>{});
    if (!ok) return false;
    auto& target = static_cast<C&>(self);
    auto callIt = [&](auto&... a) -> decltype(auto) { return fn(target, a...); };
    if constexpr (std::is_void_v<R>) {
        std::apply(callIt, values);
        result = json::Value::null();
    } else if constexpr (std::is_same_v<std::remove_cvref_t<R>, Routine>) {
        startOpRoutine(self, std::apply(callIt, values), name);
        result = json::Value::null();
    } else {
        const std::remove_cvref_t<R> r = std::apply(callIt, values);
        result = codecOf<std::remove_cvref_t<R>>().encode(&r);
    }
    return true;
}

template <class C, class R, class Fn, class... A> OpInfo makeOp(std::string_view name, Fn fn) {
    OpInfo op;
    op.name = std::string(name);
    op.args = {&codecOf<std::decay_t<A>>()...};
    if constexpr (!std::is_void_v<R> && !std::is_same_v<std::remove_cvref_t<R>, Routine>)
        op.result = &codecOf<std::remove_cvref_t<R>>();
    op.routine = std::is_same_v<std::remove_cvref_t<R>, Routine>;
    op.invoke = [fn = std::move(fn)](Component& self, std::string_view n, std::span<const json::Value> args,
                                     DecodeContext& ctx, json::Value& result, std::string& error) {
        return invokeOp<C, R, Fn, A...>(fn, self, n, args, ctx, result, error);
    };
    return op;
}

// Calls a member function on the component.
template <class M> struct MemberCall {
    M fn;
    template <class C, class... A> decltype(auto) operator()(C& self, A&... a) const {
        return (self.*fn)(a...);
    }
};

// Reads a lambda's call operator: (Self&, Args...) -> R.
template <class Op> struct CallableSignature;
template <class L, class R, class S, class... A> struct CallableSignature<R (L::*)(S, A...) const> {
    template <class T, class F> static OpInfo make(std::string_view name, F f) {
        static_assert(std::is_lvalue_reference_v<S> && std::is_base_of_v<std::remove_cvref_t<S>, T>,
                      "an operation lambda takes the component (T&) first");
        return makeOp<T, R, F, A...>(name, std::move(f));
    }
};
} // namespace detail

template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(&info) {}

    // A field content and the driver read and write by name (M needs a codec).
    template <class M, class C> TypeBuilder& field(std::string_view name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        detail::addField(info_->fields, name, codecOf<M>(), [member](void* owner) -> void* {
            return &(static_cast<T*>(static_cast<Component*>(owner))->*member);
        });
        return *this;
    }
    // An operation called by name; every argument and the result need codecs.
    template <class R, class C, class... A> TypeBuilder& op(std::string_view name, R (C::*fn)(A...)) {
        static_assert(std::is_base_of_v<C, T>, "operation of another class");
        using Call = detail::MemberCall<R (C::*)(A...)>;
        detail::addOp(*info_, detail::makeOp<T, R, Call, A...>(name, Call{fn}));
        return *this;
    }
    template <class R, class C, class... A> TypeBuilder& op(std::string_view name, R (C::*fn)(A...) const) {
        static_assert(std::is_base_of_v<C, T>, "operation of another class");
        using Call = detail::MemberCall<R (C::*)(A...) const>;
        detail::addOp(*info_, detail::makeOp<T, R, Call, A...>(name, Call{fn}));
        return *this;
    }
    // An adapter written in place: .op("Heal", [](Medic& self, int hp) { ... }) (not a generic lambda).
    template <class F>
    requires(!std::is_member_function_pointer_v<F>) TypeBuilder& op(std::string_view name, F fn) {
        using Sig = detail::CallableSignature<decltype(&F::operator())>;
        detail::addOp(*info_, Sig::template make<T>(name, std::move(fn)));
        return *this;
    }
    // Inherits the fields and operations registered for B (looked up when used, so order does not matter).
    template <class B> TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "base<B>() needs a base class");
        for (auto& b : info_->bases)
            if (b == std::type_index(typeid(B))) return *this;
        info_->bases.emplace_back(typeid(B));
        return *this;
    }
    TypeInfo& info() const { return *info_; }

private:
    TypeInfo* info_;
};

template <class T> TypeBuilder<T> registerType(std::string_view name) {
    static_assert(std::is_base_of_v<Component, T>, "registerType needs a Component");
    describeComponentType<T>(); // update order and hook mask before anything is created
    std::function<std::unique_ptr<Component>()> factory;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        factory = [] { return std::unique_ptr<Component>(new T()); };
    return TypeBuilder<T>(registry().addType(typeid(T), name, std::move(factory)));
}

void addRecordCodec(RecordInfo& info);

template <class R> class RecordBuilder {
public:
    explicit RecordBuilder(RecordInfo& info) : info_(&info) {}
    template <class M, class C> RecordBuilder& field(std::string_view name, M C::*member) {
        static_assert(std::is_base_of_v<C, R>, "field of another struct");
        detail::addField(info_->fields, name, codecOf<M>(),
                         [member](void* owner) -> void* { return &(static_cast<R*>(owner)->*member); });
        return *this;
    }

private:
    RecordInfo* info_;
};

// A plain struct owned by a component, read from a nested JSON object of its fields.
template <class R> RecordBuilder<R> registerRecord(std::string_view name) {
    static_assert(std::is_default_constructible_v<R> && std::is_copy_assignable_v<R>,
                  "records are plain data");
    RecordInfo& info = registry().addRecord(typeid(R), name);
    addRecordCodec(info);
    return RecordBuilder<R>(info);
}

} // namespace engine
