// Component: per-type records (order numbers, overridden hooks, registered names) and the component's
// own calls, which forward to its engine.

#include "platform/engine/component.h"

#include <cassert>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/engine_impl.h"
#include "platform/engine/routine.h"
#include "platform/engine/type_map.h"

namespace engine {

namespace {
struct TypeTable {
    std::vector<std::unique_ptr<TypeRecord>> records; // by order number; boxed so names stay put
    TypeMap<int> orders; // each component added asks, twice
};
TypeTable& types() {
    static TypeTable t;
    return t;
}
} // namespace

int typeOrder(std::type_index type) {
    auto& t = types();
    if (const int* seen = t.orders.find(type)) return *seen;
    int order = static_cast<int>(t.records.size());
    // Until told otherwise a type counts as overriding both walked hooks; a base hook that runs corrects it.
    t.records.push_back(std::make_unique<TypeRecord>(TypeRecord{type, kHookUpdate | kHookLateUpdate, {}}));
    t.orders.insert(type, order);
    return order;
}

void setTypeName(std::type_index type, std::string_view name) {
    typeRecord(typeOrder(type)).name = name;
}
void setTypeHooks(std::type_index type, uint32_t hooks) {
    typeRecord(typeOrder(type)).hooks = hooks;
}
TypeRecord& typeRecord(int order) {
    return *types().records[static_cast<std::size_t>(order)];
}
void forgetHook(int order, uint32_t bit) {
    typeRecord(order).hooks &= ~bit;
}

Component::~Component() {
    if (engine_ && typeOrder_ >= 0) implOf(*engine_).dropMember(*this);
}

SceneObject& Component::object() const {
    assert(object_ && "Component used before it was added: call SceneObject::addComponent first");
    return *object_;
}

Engine& Component::engine() const {
    assert(engine_ && "Component used before it was added: call SceneObject::addComponent first");
    return *engine_;
}
Transform& Component::transform() const {
    return object().transform();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (object_) implOf(engine()).componentEnabledChanged(*this);
}

std::string_view Component::typeName() const {
    if (typeOrder_ < 0) {
        // Not added yet: look the type up without giving it an order number of its own.
        auto& t = types();
        const int* order = t.orders.find(typeid(*this));
        if (!order || t.records[static_cast<std::size_t>(*order)]->name.empty()) return "Component";
        return t.records[static_cast<std::size_t>(*order)]->name;
    }
    const std::string& n = typeRecord(typeOrder_).name;
    return n.empty() ? std::string_view("Component") : std::string_view(n);
}

// The base bodies tell the engine the dynamic type does not override them, so it leaves the list.
void Component::update() {
    baseHookRan_ = true;
}
void Component::lateUpdate() {
    baseHookRan_ = true;
}

RoutineHandle Component::startRoutine(Routine r, std::string_view name) {
    Engine& e = engine();
    if (!object_->activeInHierarchy() || object_->destroying_) {
        std::string op = name.empty() ? std::string("startRoutine") : "startRoutine " + std::string(name);
        e.reportError(*this, op, "the object is inactive");
        return {};
    }
    return e.routines().start(std::move(r), this, name);
}

void Component::stopRoutine(RoutineHandle h) {
    engine().routines().stop(h);
}
void Component::stopRoutine(std::string_view name) {
    engine().routines().stop(this, name);
}
void Component::stopAllRoutines() {
    engine().routines().stopOwner(this);
}

void Component::schedule(std::string_view op, double delay) {
    implOf(engine()).schedule(*this, op, delay, -1);
}
void Component::scheduleRepeating(std::string_view op, double delay, double rate) {
    if (!(rate > 1e-5)) {
        engine().reportError(*this, "scheduleRepeating " + std::string(op), "the rate must be above 0");
        return;
    }
    implOf(engine()).schedule(*this, op, delay, rate);
}
void Component::cancelScheduled(std::string_view op) {
    implOf(engine()).cancel(*this, op, false);
}
void Component::cancelScheduled() {
    implOf(engine()).cancel(*this, {}, true);
}
bool Component::isScheduled(std::string_view op) const {
    return scheduled_ != 0 && implOf(object().engine()).isScheduled(*this, op);
}

} // namespace engine
