// The type registry, by-name field access and operation calls (including the scheduled-call entry point).
#include "platform/engine/registry.h"

#include <algorithm>
#include <exception>

#include "platform/engine/ref.h"
#include "platform/engine/scene_object.h"

namespace engine {

// ---- TypeInfo ----

const FieldInfo* TypeInfo::findField(std::string_view n) const {
    // The result points into this type's own fields vector or a base's, so a later registration
    // that grows that vector leaves it dangling. Look fields up again rather than keeping the
    // pointer across registrations.
    for (const auto& f : fields)
        if (f.name == n) return &f;
    // Bases are tried in the order base<B>() added them, each searched to its full depth before
    // the next. A base that is named but not yet registered is skipped, so its fields appear once
    // it registers.
    for (const auto& b : bases)
        if (const TypeInfo* bi = registry().find(b))
            if (const FieldInfo* f = bi->findField(n)) return f;
    return nullptr;
}

// Arity is part of the match, so an own operation hides a base one only when both name and count
// agree. With an own Heal taking 1 argument and a base Heal taking 0, a call without arguments
// still reaches the base.
const OpInfo* TypeInfo::findOp(std::string_view n, std::size_t arity) const {
    for (const auto& o : ops)
        if (o.name == n && o.arity() == arity) return &o;
    for (const auto& b : bases)
        if (const TypeInfo* bi = registry().find(b))
            if (const OpInfo* o = bi->findOp(n, arity)) return o;
    return nullptr;
}

std::vector<std::size_t> TypeInfo::arities(std::string_view n) const {
    std::vector<std::size_t> out;
    for (const auto& o : ops)
        if (o.name == n) out.push_back(o.arity());
    // Own arities are already unique because addOp replaces an equal name and count. Only the ones
    // coming from bases can repeat and need the check.
    for (const auto& b : bases)
        if (const TypeInfo* bi = registry().find(b))
            for (std::size_t a : bi->arities(n))
                if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<const FieldInfo*> TypeInfo::allFields() const {
    std::vector<const FieldInfo*> out;
    // A base field is kept only if findField on this type resolves its name to that same entry, so
    // the list agrees with by-name access. With base fields B, A and an own B, only A passes here
    // and the own B follows, giving A, B.
    for (const auto& b : bases)
        if (const TypeInfo* bi = registry().find(b))
            for (const FieldInfo* f : bi->allFields())
                if (!findField(f->name) || findField(f->name) == f) out.push_back(f);
    for (const auto& f : fields) {
        auto same =
            std::find_if(out.begin(), out.end(), [&](const FieldInfo* o) { return o->name == f.name; });
        if (same != out.end())
            *same = &f; // a derived type re-registering a name wins
        else
            out.push_back(&f);
    }
    return out;
}

bool TypeInfo::isA(std::string_view typeName) const {
    if (name == typeName) return true;
    // The walk goes through registered entries, so a base that was declared but never registered
    // does not match, even by its C++ name.
    for (const auto& b : bases)
        if (const TypeInfo* bi = registry().find(b))
            if (bi->isA(typeName)) return true;
    return false;
}

const FieldInfo* RecordInfo::findField(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// ---- TypeRegistry ----

TypeRegistry& registry() {
    // Built on the first call, so registrations that run during static initialization can use it
    // whatever order their source files start in.
    static TypeRegistry instance;
    return instance;
}

TypeInfo& TypeRegistry::addType(std::type_index type, std::string_view name,
                                std::function<std::unique_ptr<Component>()> factory) {
    // The C++ type is the key: a second registration keeps the first name and ignores the new one.
    // An empty factory does not clear one already set.
    if (TypeInfo* const* known = byType_.find(type)) {
        if (factory) (*known)->factory = std::move(factory);
        return **known;
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = std::string(name);
    info->type = type;
    info->factory = std::move(factory);
    // Both maps keep this raw pointer. It stays valid as types_ grows, because the vector moves
    // the unique_ptr and not the TypeInfo it owns.
    TypeInfo* p = info.get();
    types_.push_back(std::move(info));
    byType_.insert(type, p);
    byName_.emplace(p->name, p); // a second C++ type under a taken name keeps the first for lookups
    setTypeName(type, p->name);
    return *p;
}

RecordInfo& TypeRegistry::addRecord(std::type_index type, std::string_view name) {
    if (auto it = recordsByType_.find(type); it != recordsByType_.end()) return *it->second;
    auto info = std::make_unique<RecordInfo>();
    info->name = std::string(name);
    info->type = type;
    RecordInfo* p = info.get();
    records_.push_back(std::move(info));
    recordsByType_.emplace(type, p);
    return *p;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    // The map stores pointers, so a hit is a pointer to a pointer and a miss is null.
    TypeInfo* const* known = byType_.find(type);
    return known ? *known : nullptr;
}

const TypeInfo* TypeRegistry::find(const Component& c) const {
    // The match is on the exact dynamic type. A component whose own class is unregistered yields
    // null even when its base class is registered.
    return find(std::type_index(typeid(c)));
}

const RecordInfo* TypeRegistry::findRecord(std::type_index type) const {
    auto it = recordsByType_.find(type);
    return it == recordsByType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::types() const {
    std::vector<const TypeInfo*> out;
    out.reserve(types_.size());
    for (const auto& t : types_)
        out.push_back(t.get());
    return out;
}

// ---- Builder helpers ----

namespace detail {

void addField(std::vector<FieldInfo>& fields, std::string_view name, const Codec& codec,
              std::function<void*(void*)> address) {
    for (auto& f : fields)
        if (f.name == name) {
            // Overwriting in place keeps the field's position, and with it the order allFields
            // reports. The codec is held by address and must outlive the entry.
            f.codec = &codec;
            f.address = std::move(address);
            return;
        }
    fields.push_back(FieldInfo{std::string(name), &codec, std::move(address)});
}

void addOp(TypeInfo& info, OpInfo op) {
    // Argument types play no part in the match. Registering Damage(int) and then Damage(float)
    // leaves only the second, while a two-argument Damage lives beside it.
    for (auto& o : info.ops)
        if (o.name == op.name && o.arity() == op.arity()) {
            o = std::move(op);
            return;
        }
    info.ops.push_back(std::move(op));
}

void startOpRoutine(Component& self, Routine r, std::string_view name) {
    self.startRoutine(std::move(r), std::string(name));
}

bool decodeArg(const Codec& codec, const json::Value& in, void* out, std::size_t index, DecodeContext& ctx,
               std::string& error) {
    if (codec.decode(in, out, ctx, error)) return true;
    // The index counts from 0 and the message from 1, so a bad first argument reads "argument 1:
    // ...". invokeOp stops at the first failure, before the operation runs.
    error = "argument " + std::to_string(index + 1) + ": " + error;
    return false;
}

} // namespace detail

// ---- By-name access ----

namespace {

std::string describe(Component& c) {
    std::string out(registeredName(c));
    out += " on ";
    out += c.object().path();
    return out;
}

DecodeContext contextFor(Component& c) {
    DecodeContext ctx;
    ctx.self = &c.object();
    ctx.scene = c.object().scene();
    return ctx;
}

} // namespace

std::string_view registeredName(const Component& c) {
    const TypeInfo* t = registry().find(c);
    // The view points at the name inside the registry entry or at a literal, so it does not depend
    // on the component's lifetime.
    return t ? std::string_view(t->name) : std::string_view("Component");
}

std::optional<json::Value> getField(Component& c, std::string_view name, std::string& error) {
    const TypeInfo* t = registry().find(c);
    const FieldInfo* f = t ? t->findField(name) : nullptr;
    if (!f) {
        error = std::string(registeredName(c)) + " has no field '" + std::string(name) + "'";
        return std::nullopt;
    }
    try {
        // The accessor casts the void* back to Component* before going down to the concrete type,
        // so it must be given the Component address, as here, and not that of a derived object.
        return f->codec->encode(f->address(&c));
    } catch (const std::exception& e) {
        error = describe(c) + ": get " + std::string(name) + ": " + e.what();
        return std::nullopt;
    }
}

json::Value getField(Component& c, std::string_view name) {
    std::string error;
    auto v = getField(c, name, error);
    // A missing field and a failed read both come out as null here. Use the overload with an error
    // to tell them apart.
    return v ? std::move(*v) : json::Value::null();
}

bool setField(Component& c, std::string_view name, const json::Value& value, std::string& error) {
    const TypeInfo* t = registry().find(c);
    const FieldInfo* f = t ? t->findField(name) : nullptr;
    if (!f) {
        error = std::string(registeredName(c)) + " has no field '" + std::string(name) + "'";
        return false;
    }
    DecodeContext ctx = contextFor(c);
    try {
        // A codec that refuses the value has filled in error, which gets the field name in front.
        // A throwing one is reported with the component and its path instead.
        if (f->codec->decode(value, f->address(&c), ctx, error)) return true;
        error = std::string(name) + ": " + error;
    } catch (const std::exception& e) {
        error = describe(c) + ": set " + std::string(name) + ": " + e.what();
    }
    return false;
}

std::optional<json::Value> call(Component& c, std::string_view name, std::span<const json::Value> args,
                                DecodeContext& ctx, std::string& error) {
    const TypeInfo* t = registry().find(c);
    const OpInfo* op = t ? t->findOp(name, args.size()) : nullptr;
    if (!op) {
        error = std::string(registeredName(c)) + " has no operation '" + std::string(name) + "' with " +
                std::to_string(args.size()) + (args.size() == 1 ? " argument" : " arguments");
        if (t) {
            auto has = t->arities(name);
            if (!has.empty()) {
                error += " (it takes";
                // The separators make a readable list: arities 0, 1 and 3 give " (it takes 0, 1 or
                // 3)", and a single 2 gives " (it takes 2)".
                for (std::size_t i = 0; i < has.size(); ++i)
                    error += (i ? (i + 1 == has.size() ? " or " : ", ") : " ") + std::to_string(has[i]);
                error += ")";
            }
        }
        return std::nullopt;
    }
    json::Value result;
    try {
        // An operation returning a Routine starts it under the name passed here, so the registered
        // name is handed on rather than the caller's view.
        if (!op->invoke(c, op->name, args, ctx, result, error)) {
            error = std::string(name) + ": " + error;
            return std::nullopt;
        }
    } catch (const std::exception& e) {
        // The component is read again after the operation has thrown, so it must still be alive at
        // this point.
        error = describe(c) + ": " + std::string(name) + ": " + e.what();
        return std::nullopt;
    } catch (...) {
        error = describe(c) + ": " + std::string(name) + ": unknown exception";
        return std::nullopt;
    }
    // A void operation yields a present JSON null, which differs from the nullopt that means
    // failure.
    return result;
}

std::optional<json::Value> call(Component& c, std::string_view name, std::span<const json::Value> args,
                                std::string& error) {
    DecodeContext ctx = contextFor(c);
    return call(c, name, args, ctx, error);
}

bool callOperation(Component& c, std::string_view name, std::string* error) {
    std::string message;
    bool ok = call(c, name, {}, message).has_value();
    // The caller's string is written only on failure, and passing null drops the message.
    if (!ok && error) *error = std::move(message);
    return ok;
}

bool copyFields(Component& from, Component& to, std::string& error) {
    const TypeInfo* t = registry().find(from);
    // Comparing entries demands the same registered type on both sides. A base and a type derived
    // from it are refused, since their field lists can differ.
    if (!t || registry().find(to) != t) {
        error = "copyFields needs two components of the same registered type";
        return false;
    }
    // One list serves both components: each accessor finds the same member in either, inherited
    // fields included.
    for (const FieldInfo* f : t->allFields())
        f->codec->copy(f->address(&from), f->address(&to));
    return true;
}

} // namespace engine
