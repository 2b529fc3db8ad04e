// Engine: the frame loop and everything it walks.
//   1. construction, teardown, services, systems
//   2. the frame (order as in docs/architecture.md)
//   3. lifecycle: activation, deactivation, enable/disable, load batches
//   4. per-type update lists and pending starts
//   5. scheduled calls by name
//   6. destruction (deferred to the end of the frame) and scenes
//   7. lookups
//
// Rules kept throughout: walks go by index and re-fetch after every callback; anything that would move
// a list being walked is deferred to the end of the walk; destroyed things are only deleted in the
// destroy pass (or by destroyImmediate / unloadScene outside callbacks); Refs guard every pointer kept
// across a callback.

#include "platform/engine/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "platform/engine/engine_impl.h"
#include "platform/engine/pool.h"

namespace engine {

SceneObject* findPathIn(const std::vector<SceneObject*>& roots, std::string_view path);

namespace {
constexpr double kTimeEpsilon = 1e-6; // same tolerance as routine waits
constexpr std::string_view kHookNames[2] = {"update", "lateUpdate"};
constexpr uint32_t kHookBits[2] = {kHookUpdate, kHookLateUpdate};

// Every object of the subtree, parents before children.
void collectTree(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (SceneObject* c : o.children())
        collectTree(*c, out);
}
} // namespace

// ---- 1. construction, teardown, services, systems ----

Engine::Impl::Impl(Engine& e) : self(e) {
    log = std::make_unique<Log>();
    random = std::make_unique<Random>();
    routines = std::make_unique<RoutineScheduler>(clock);
    persistent.reset(new Scene(e, "Persistent", -1));
}

Engine::Engine() : impl_(std::make_unique<Impl>(*this)) {
    ++serviceChanges_;
    // Destroy requests come and go in play: room for a fight's worth up front.
    impl_->pendingDestroys.reserve(64);
    impl_->destroyScratch.reserve(8);
    for (int depth = 0; depth < 2; ++depth) // a destroy, and one made by its onDestroy
        impl_->addDestroyScratch();
    impl_->delayedDestroys.reserve(256);
    impl_->pendingStarts.reserve(256);
    impl_->pendingAdds.reserve(64);
    impl_->scheduled.reserve(256); // calls by name: every soldier's next shot, flash and alert
    impl_->dueNow.reserve(64);
    // Owners handed to our scheduler are components (Component::startRoutine).
    impl_->routines->setErrorSink([this](const void* owner, std::string_view name, std::string_view what) {
        std::string op = name.empty() ? std::string("routine") : "routine " + std::string(name);
        if (owner)
            reportError(*static_cast<const Component*>(owner), op, what);
        else
            log().error(op + ": " + std::string(what));
    });
}

Engine::~Engine() {
    Impl& m = *impl_;
    ++serviceChanges_;
    m.tearingDown = true;
    m.batchDepth = 0;
    m.batchEntries.clear();
    // onDestroy may create objects; give up after a few rounds rather than loop forever.
    for (int round = 0; round < 8; ++round) {
        bool any = !m.persistent->roots_.empty();
        m.destroyAllIn(*m.persistent);
        for (auto& s : m.scenes) {
            any = any || !s->roots_.empty();
            m.destroyAllIn(*s);
        }
        if (!any) break;
    }
    m.pendingDestroys.clear();
    m.delayedDestroys.clear();
    m.scheduled.clear();
    m.routines.reset(); // frames of ownerless routines die here, before the services they may use
    m.scenes.clear();
    m.persistent.reset();
    for (auto it = m.services.rbegin(); it != m.services.rend(); ++it)
        it->destroy(it->ptr);
    m.services.clear();
}

const RoutineClock& Engine::clock() const {
    return impl_->clock;
}
RoutineScheduler& Engine::routines() {
    return *impl_->routines;
}
Log& Engine::log() {
    return *impl_->log;
}
Random& Engine::random() {
    return *impl_->random;
}
bool Engine::loading() const {
    return impl_->batchDepth > 0;
}

void* Engine::findService(std::type_index type) const {
    // Same name pointer first: type_index equality compares the names' text, and lookups run many times
    // a frame. The full comparison still decides for a type whose name lives in another copy.
    const char* name = type.name();
    for (const auto& s : impl_->services)
        if (s.type.name() == name) return s.ptr;
    for (const auto& s : impl_->services)
        if (s.type == type) return s.ptr;
    return nullptr;
}

void Engine::storeService(std::type_index type, void* service, void (*destroy)(void*)) {
    ++serviceChanges_;
    for (auto& s : impl_->services) {
        if (s.type != type) continue;
        void* old = s.ptr;
        auto oldDestroy = s.destroy;
        s.ptr = service;
        s.destroy = destroy;
        if (old != service) oldDestroy(old);
        return;
    }
    impl_->services.push_back({type, service, destroy});
}

void Engine::addSystem(Phase phase, System* system, int order) {
    assert(system && "addSystem: null system");
    Impl::SystemEntry e{order, impl_->nextSystemSeq++, system};
    // Inserting into a list being walked would shift it under the walk (running one system twice).
    if (impl_->runningSystems > 0)
        impl_->addedWhileRunning.emplace_back(static_cast<int>(phase), e);
    else
        impl_->placeSystem(static_cast<int>(phase), e);
}

void Engine::Impl::placeSystem(int phase, SystemEntry e) {
    auto& list = systems[phase];
    auto pos = std::upper_bound(list.begin(), list.end(), e, [](const auto& a, const auto& b) {
        return a.order < b.order || (a.order == b.order && a.seq < b.seq);
    });
    list.insert(pos, e);
}

void Engine::removeSystem(System* system) {
    for (auto& [phase, e] : impl_->addedWhileRunning)
        if (e.system == system) e.system = nullptr;
    for (auto& list : impl_->systems) {
        for (auto& e : list)
            if (e.system == system) e.system = nullptr;
        if (impl_->runningSystems == 0)
            list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return !e.system; }),
                       list.end());
    }
}

void Engine::Impl::runSystems(Phase phase) {
    auto& list = systems[static_cast<int>(phase)];
    if (list.empty()) return;
    ++runningSystems;
    for (std::size_t i = 0; i < list.size(); ++i) {
        System* s = list[i].system;
        if (!s) continue;
        try {
            s->run(self, phase);
        } catch (const std::exception& e) {
            log->error("system in phase " + std::to_string(static_cast<int>(phase)) + ": " + e.what());
        } catch (...) {
            log->error("system in phase " + std::to_string(static_cast<int>(phase)) + ": unknown exception");
        }
    }
    if (--runningSystems == 0) {
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return !e.system; }),
                   list.end());
        for (auto& [p, e] : addedWhileRunning)
            if (e.system) placeSystem(p, e);
        addedWhileRunning.clear();
    }
}

void Engine::reportError(const Component& c, std::string_view operation, std::string_view what) {
    std::string line(c.typeName());
    line += " on ";
    line += c.object_ ? c.object_->path() : std::string("<no object>");
    line += ": ";
    line += operation;
    line += ": ";
    line += what;
    log().error(line);
}

void Engine::quit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    std::vector<Ref<Component>> targets;
    std::vector<SceneObject*> objs;
    auto gather = [&](Scene& s) {
        for (SceneObject* r : s.roots())
            collectTree(*r, objs);
    };
    gather(*impl_->persistent);
    for (auto& s : impl_->scenes)
        gather(*s);
    for (SceneObject* o : objs)
        for (auto& c : o->components())
            if (c->awoken_) targets.emplace_back(c.get());
    for (auto& r : targets)
        if (Component* c = r.get()) guarded(*c, "onApplicationQuit", [c] { c->onApplicationQuit(); });
}

// ---- 2. the frame ----

void Engine::frame(double dt) {
    Impl& m = *impl_;
    assert(!m.inFrame && "Engine::frame called from inside a frame");
    m.inFrame = true;
    if (!(dt > 0)) dt = 0;
    if (!(time_.timeScale >= 0)) time_.timeScale = 0;
    time_.unscaledDeltaTime = dt;
    time_.deltaTime = dt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += dt;
    time_.realtimeSinceStartup += dt;
    ++time_.frameCount;
    time_.smoothDeltaTime = time_.frameCount == 1
                                ? time_.deltaTime
                                : time_.smoothDeltaTime + (time_.deltaTime - time_.smoothDeltaTime) * 0.2;
    m.clock.time = time_.time;
    m.clock.realtime = time_.unscaledTime;
    m.clock.frame = time_.frameCount;

    m.runSystems(Phase::Input);
    m.runSystems(Phase::Physics);
    m.runStarts();
    m.walk(0);
    m.runDueCalls();
    ++callbackDepth_;
    m.routines->tick();
    --callbackDepth_;
    m.runSystems(Phase::AfterRoutines);
    m.walk(1);
    m.runSystems(Phase::Presentation);
    m.runSystems(Phase::EndOfFrame);
    m.runDestroys();
    m.compactLists();
    m.inFrame = false;
}

// ---- 3. lifecycle ----
//
// The finer points, as the tests pin them down:
// * awake runs for every component of an object when the object first becomes active in the hierarchy,
//   enabled or not; onEnable only for enabled ones. Per component: awake, then onEnable, then the next.
// * start runs in the update phase, in activation order, for components still active; one activated
//   during a start also starts in that pass (so it updates this frame), one activated later in the frame
//   starts next frame. Only started components sit in the update lists.
// * onDestroy runs only for components whose awake ran (an object never activated is deleted silently).
// * setEnabled(false) on a component keeps its routines; deactivating its object stops them. Scheduled
//   calls run whatever the activity; destruction cancels both.
// * A destroyed object and its components stay reachable (Refs non-null) until the destroy pass at the
//   end of the frame, where each gets onDisable (if active) and onDestroy, parents before children; from
//   the moment of that pass they can no longer be activated or start routines.
// * Inside a LoadBatch objects read inactive in the hierarchy and nothing runs; the outermost finish()
//   activates them in creation order (which loaders keep equal to file order, parents first).

bool Engine::Impl::shouldBeActive(const SceneObject& o) {
    return o.activeSelf_ && !o.loading_ && !o.destroying_ && (!o.parent_ || o.parent_->activeInHierarchy_);
}

void Engine::Impl::refreshActivity(SceneObject& o) {
    bool should = shouldBeActive(o);
    if (should && !o.activeInHierarchy_) {
        // Switched on in play (a level at the start of its mission, a spawned group): what stays off
        // in it makes ready now. A scene's own load does not (a staged load's roots come on here too), so
        // levels waiting switched off cost nothing.
        const bool before = prepareHidden;
        prepareHidden = !std::exchange(loadSwitchOn, false);
        activateTree(o);
        prepareHidden = before;
    }
    else if (!should && o.activeInHierarchy_)
        deactivateTree(o);
}

// Depth first, parents first; each component gets awake (first time) then onEnable. A callback may
// deactivate, reparent or destroy things: every step re-checks before going on.
// The first time a tree wakes, the parts of it that stay switched off make ready for their own first
// waking in play (a level's bombs, fires and effects): Component::prepare, once per object.
void Engine::Impl::prepareTree(SceneObject& o) {
    if (o.prepared_) return;
    o.prepared_ = true;
    for (std::size_t i = 0; i < o.components_.size(); ++i)
        if (!o.components_[i]->awoken_) {
            makeListRoom(*o.components_[i]); // its place in the update lists, for its start in play
            self.guarded(*o.components_[i], "prepare", [&] { o.components_[i]->prepare(); });
        }
    for (std::size_t i = 0; i < o.children_.size(); ++i)
        prepareTree(*o.children_[i]);
}

void Engine::prepare(SceneObject& tree) {
    if (!tree.activeInHierarchy()) impl_->prepareTree(tree);
}

void Engine::Impl::activateTree(SceneObject& o) {
    if (o.activeInHierarchy_ || !shouldBeActive(o)) return;
    o.activeInHierarchy_ = true;
    const bool first = !o.prepared_;
    o.prepared_ = true;
    Ref<SceneObject> guard(&o);
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        if (!guard || !o.activeInHierarchy_) return;
        Component& c = *o.components_[i];
        if (c.destroyPending_ && c.awoken_) continue;
        if (!c.awoken_) awakeComponent(c);
        if (!guard || !o.activeInHierarchy_) return;
        if (i < o.components_.size() && o.components_[i].get() == &c && c.enabled_ && !c.active_)
            enableComponent(c);
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) {
        if (!guard || !o.activeInHierarchy_) return;
        SceneObject& child = *o.children_[i];
        if (first && prepareHidden && !child.activeSelf_) prepareTree(child);
        activateTree(child);
    }
}

void Engine::Impl::deactivateTree(SceneObject& o) {
    if (!o.activeInHierarchy_) return;
    o.activeInHierarchy_ = false;
    Ref<SceneObject> guard(&o);
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        if (!guard || o.activeInHierarchy_) return; // reactivated by a callback
        Component& c = *o.components_[i];
        routines->stopOwner(&c); // deactivation stops routines; scheduled calls survive
        if (c.active_) disableComponent(c);
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) {
        if (!guard || o.activeInHierarchy_) return;
        deactivateTree(*o.children_[i]);
    }
}

void Engine::Impl::awakeComponent(Component& c) {
    c.awoken_ = true;
    self.guarded(c, "awake", [&c] { c.awake(); });
}

void Engine::Impl::enableComponent(Component& c) {
    c.active_ = true;
    listComponent(c);
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        pendingStarts.emplace_back(&c);
    }
    self.guarded(c, "onEnable", [&c] { c.onEnable(); });
}

void Engine::Impl::disableComponent(Component& c) {
    c.active_ = false;
    unlistComponent(c);
    self.guarded(c, "onDisable", [&c] { c.onDisable(); });
}

void Engine::Impl::componentAdded(Component& c) {
    SceneObject& o = *c.object_;
    if (!o.activeInHierarchy_) return; // awake comes when the object becomes active
    if (batchDepth > 0) {
        batchEntries.push_back({{}, &c});
        return;
    }
    Ref<Component> guard(&c);
    awakeComponent(c);
    if (guard && o.activeInHierarchy_ && c.enabled_ && !c.active_) enableComponent(c);
}

void Engine::Impl::componentEnabledChanged(Component& c) {
    if (c.enabled_) {
        if (c.awoken_ && !c.active_ && c.object_->activeInHierarchy_ && !c.object_->destroying_)
            enableComponent(c);
    } else if (c.active_) {
        disableComponent(c);
    }
}

Engine::LoadBatch::LoadBatch(Engine& engine) : engine_(&engine) {
    ++engine.impl_->batchDepth;
}
Engine::LoadBatch::~LoadBatch() {
    finish();
}

void Engine::LoadBatch::finish() {
    if (!engine_) return;
    Impl& m = *engine_->impl_;
    engine_ = nullptr;
    if (--m.batchDepth > 0) return; // the outermost batch runs everything
    std::vector<Impl::BatchEntry> entries;
    entries.swap(m.batchEntries);
    for (auto& e : entries)
        if (SceneObject* o = e.object.get()) o->loading_ = false;
    const bool before = m.prepareHidden;
    m.prepareHidden = false; // a load: see refreshActivity
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m.prepareHidden, before};
    // Creation order: a parent comes before its children, so activating it reaches them depth first.
    for (auto& e : entries) {
        if (SceneObject* o = e.object.get()) {
            if (!o->activeInHierarchy_) m.activateTree(*o);
        } else if (Component* c = e.component.get()) {
            if (c->awoken_ || !c->object_->activeInHierarchy_) continue;
            Ref<Component> guard(c);
            m.awakeComponent(*c);
            if (guard && c->object_->activeInHierarchy_ && c->enabled_ && !c->active_) m.enableComponent(*c);
        }
    }
}

// ---- 4. per-type update lists and pending starts ----

// Listed only once started: the walks need not look at the start flag.
void Engine::Impl::listComponent(Component& c) {
    if (!c.started_) return;
    for (int h = 0; h < 2; ++h)
        if ((c.hooks_ & kHookBits[h]) && !(c.listed_ & kHookBits[h])) insertEntry(c, h);
}

void Engine::Impl::insertEntry(Component& c, int hook) {
    auto order = static_cast<std::size_t>(c.typeOrder_);
    if (order < buckets.size()) {
        auto& list = buckets[order].lists[hook];
        auto it = std::lower_bound(list.entries.begin(), list.entries.end(), c.serial_,
                                   [](const Entry& e, uint64_t s) { return e.serial < s; });
        if (it != list.entries.end() && it->serial == c.serial_) { // revive in place: safe during a walk
            it->c = &c;
            --list.holes;
            c.listed_ |= static_cast<uint8_t>(kHookBits[hook]);
            return;
        }
    }
    if (walking) {
        pendingAdds.emplace_back(&c);
        return;
    }
    if (order >= buckets.size()) {
        buckets.resize(order + 1);
        usedBuckets.reserve(buckets.size()); // a type first listed later (a panel shown in play) finds room
    }
    Bucket& b = buckets[order];
    if (!b.used) {
        b.used = true;
        usedBuckets.insert(std::lower_bound(usedBuckets.begin(), usedBuckets.end(), c.typeOrder_),
                           c.typeOrder_);
    }
    if (b.lists[hook].promised > 0) --b.lists[hook].promised;
    auto& entries = b.lists[hook].entries;
    entries.insert(std::lower_bound(entries.begin(), entries.end(), c.serial_,
                                    [](const Entry& e, uint64_t s) { return e.serial < s; }),
                   Entry{c.serial_, &c});
    c.listed_ |= static_cast<uint8_t>(kHookBits[hook]);
}

void Engine::Impl::addDestroyScratch() {
    auto& s = *destroyScratch.emplace_back(std::make_unique<DestroyScratch>());
    s.tree.reserve(64);
    s.comps.reserve(256);
    s.owned.reserve(64);
}

void Engine::Impl::makeListRoom(Component& c) {
    const auto order = static_cast<std::size_t>(c.typeOrder_);
    if (c.typeOrder_ < 0 || walking) return; // a walk holds the lists: they must not move under it
    if (order >= buckets.size()) {
        buckets.resize(order + 1);
        usedBuckets.reserve(buckets.size()); // a type first listed later (a panel shown in play) finds room
    }
    Bucket& b = buckets[order];
    for (int h = 0; h < 2; ++h)
        if (c.hooks_ & kHookBits[h]) {
            if (!b.used) {
                b.used = true;
                usedBuckets.insert(std::lower_bound(usedBuckets.begin(), usedBuckets.end(), c.typeOrder_),
                                   c.typeOrder_);
            }
            HookList& list = b.lists[h];
            list.entries.reserve(list.entries.size() + ++list.promised);
        }
}

void Engine::Impl::unlistComponent(Component& c) {
    for (int h = 0; h < 2; ++h) {
        if (!(c.listed_ & kHookBits[h])) continue;
        auto& list = buckets[static_cast<std::size_t>(c.typeOrder_)].lists[h];
        auto it = std::lower_bound(list.entries.begin(), list.entries.end(), c.serial_,
                                   [](const Entry& e, uint64_t s) { return e.serial < s; });
        assert(it != list.entries.end() && it->c == &c);
        it->c = nullptr;
        ++list.holes;
        c.listed_ &= static_cast<uint8_t>(~kHookBits[h]);
    }
}

void Engine::Impl::flushPendingAdds() {
    if (pendingAdds.empty()) return;
    std::vector<Ref<Component>> adds;
    adds.swap(pendingAdds);
    for (auto& r : adds)
        if (Component* c = r.get(); c && c->active_) listComponent(*c);
    adds.clear();
    if (pendingAdds.empty()) pendingAdds.swap(adds); // keep the capacity
}

void Engine::Impl::compactLists() {
    for (int b : usedBuckets) {
        for (auto& list : buckets[static_cast<std::size_t>(b)].lists) {
            // Tombstones are cheap and let re-enabled components revive in place; sweep when they dominate.
            if (list.holes == 0 || list.holes * 2 < list.entries.size()) continue;
            list.entries.erase(
                std::remove_if(list.entries.begin(), list.entries.end(), [](const Entry& e) { return !e.c; }),
                list.entries.end());
            list.holes = 0;
        }
    }
}

// Type by type in order number, creation order within a type. Only components whose start ran are
// walked; one enabled during the walk joins after it.
void Engine::Impl::walk(int hook) {
    walking = true;
    ++self.callbackDepth_;
    for (std::size_t bi = 0; bi < usedBuckets.size(); ++bi) {
        auto order = static_cast<std::size_t>(usedBuckets[bi]);
        std::size_t n = buckets[order].lists[hook].entries.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = buckets[order].lists[hook].entries[i].c;
            if (!c) continue;
            // Inline rather than guarded(): the walk already counts as one callback level.
            try {
                if (hook == 0)
                    c->update();
                else
                    c->lateUpdate();
            } catch (const std::exception& ex) {
                self.reportError(*c, kHookNames[hook], ex.what());
            } catch (...) {
                self.reportError(*c, kHookNames[hook], "unknown exception");
            }
            // Entry first: a callback may have deleted c (destroyImmediate), which also clears its entry.
            Entry& e = buckets[order].lists[hook].entries[i];
            if (e.c == c && c->baseHookRan_) {
                // The type does not override this hook after all: drop the entry, remember for the type.
                c->baseHookRan_ = false;
                forgetHook(c->typeOrder_, kHookBits[hook]);
                c->hooks_ &= static_cast<uint8_t>(~kHookBits[hook]);
                e.c = nullptr;
                ++buckets[order].lists[hook].holes;
                c->listed_ &= static_cast<uint8_t>(~kHookBits[hook]);
            }
        }
    }
    --self.callbackDepth_;
    walking = false;
    flushPendingAdds();
}

void Engine::Impl::runStarts() {
    for (std::size_t i = 0; i < pendingStarts.size(); ++i) {
        Component* c = pendingStarts[i].get();
        if (!c) continue;
        c->startQueued_ = false;
        // One that is no longer active waits for its next onEnable, which queues it again.
        if (c->started_ || !c->active_) continue;
        c->started_ = true;
        Ref<Component> guard(c);
        self.guarded(*c, "start", [c] { c->start(); });
        if (guard && c->active_) listComponent(*c);
    }
    pendingStarts.clear();
}

// ---- 5. scheduled calls ----

namespace {
bool later(const Engine::Impl::Scheduled& a, const Engine::Impl::Scheduled& b) {
    return a.due > b.due || (a.due == b.due && a.seq > b.seq);
}
} // namespace

void Engine::Impl::schedule(Component& c, std::string_view op, double delay, double rate) {
    if (!(delay > 0)) delay = 0;
    scheduled.push_back(
        Scheduled{self.time_.time + delay, nextScheduleSeq++, rate, &c, ShortName(op), false});
    std::push_heap(scheduled.begin(), scheduled.end(), later);
    ++c.scheduled_;
}

void Engine::Impl::cancel(Component& c, std::string_view op, bool all) {
    if (c.scheduled_ == 0) return;
    auto visit = [&](std::vector<Scheduled>& list) {
        for (auto& s : list) {
            if (s.cancelled || s.target.get() != &c || !(all || s.op == op)) continue;
            s.cancelled = true;
            --c.scheduled_;
        }
    };
    visit(scheduled);
    visit(dueNow);
}

bool Engine::Impl::isScheduled(const Component& c, std::string_view op) const {
    auto has = [&](const std::vector<Scheduled>& list) {
        for (auto& s : list)
            if (!s.cancelled && s.target.get() == &c && s.op == op) return true;
        return false;
    };
    return has(scheduled) || has(dueNow);
}

// Calls due by now run in due order; one scheduled (or repeating) from inside runs next frame at the
// earliest.
void Engine::Impl::runDueCalls() {
    double now = self.time_.time + kTimeEpsilon;
    while (!scheduled.empty() && scheduled.front().due <= now) {
        std::pop_heap(scheduled.begin(), scheduled.end(), later);
        dueNow.push_back(std::move(scheduled.back()));
        scheduled.pop_back();
    }
    if (dueNow.empty()) return;
    for (std::size_t i = 0; i < dueNow.size(); ++i) {
        Scheduled& s = dueNow[i];
        Component* c = s.target.get();
        if (s.cancelled || !c) continue;
        if (s.rate < 0) {
            s.cancelled = true; // consumed: isScheduled reads false inside the call
            --c->scheduled_;
        }
        std::string error;
        bool found = true;
        Ref<Component> guard(c);
        self.guarded(*c, dueNow[i].op.view(),
                     [&] { found = callOperation(*c, dueNow[i].op.view(), &error); });
        if (!found && guard) self.reportError(*c, dueNow[i].op.view(), error.empty() ? "call failed" : error);
        Scheduled& again = dueNow[i];
        if (again.rate >= 0 && !again.cancelled && guard) {
            again.due += again.rate;
            if (again.due <= now) again.due = self.time_.time + again.rate; // fell behind: no bursts
            scheduled.push_back(std::move(again));
            std::push_heap(scheduled.begin(), scheduled.end(), later);
        } else if (again.rate >= 0 && !again.cancelled && !guard) {
            again.cancelled = true;
        }
    }
    dueNow.clear();
}

// ---- 6. destruction and scenes ----

void Engine::destroy(SceneObject& object, double delay) {
    impl_->requestDestroy({&object, {}}, delay);
}
void Engine::destroy(Component& component, double delay) {
    impl_->requestDestroy({{}, &component}, delay);
}

void Engine::Impl::requestDestroy(PendingDestroy what, double delay) {
    if (delay > 0) {
        delayedDestroys.push_back({self.time_.time + delay, what});
        return;
    }
    if (SceneObject* o = what.object.get()) {
        if (o->destroyPending_) return;
        o->destroyPending_ = true;
    } else if (Component* c = what.component.get()) {
        if (c->destroyPending_) return;
        c->destroyPending_ = true;
    } else {
        return;
    }
    pendingDestroys.push_back(what);
}

void Engine::destroyImmediate(SceneObject& object) {
    impl_->destroyObjectNow(object);
}

void Engine::Impl::runDestroys() {
    if (!delayedDestroys.empty()) {
        double now = self.time_.time + kTimeEpsilon;
        std::size_t w = 0;
        for (std::size_t r = 0; r < delayedDestroys.size(); ++r) {
            if (delayedDestroys[r].due <= now)
                requestDestroy(delayedDestroys[r].what, 0);
            else
                delayedDestroys[w++] = delayedDestroys[r];
        }
        delayedDestroys.resize(w);
    }
    // onDestroy may destroy more: those go in this same pass.
    for (std::size_t i = 0; i < pendingDestroys.size(); ++i) {
        PendingDestroy d = pendingDestroys[i];
        if (SceneObject* o = d.object.get()) {
            if (Pools::pooled(*o) && !tearingDown)
                Pools::of(self).giveBack(*o); // kept for the next use
            else
                destroyObjectNow(*o);
        }
        else if (Component* c = d.component.get())
            destroyComponentNow(*c);
    }
    pendingDestroys.clear();
    // By index: an onDestroy may unload another scene, which joins this pass.
    for (std::size_t i = 0; i < unloading.size(); ++i)
        eraseScene(*unloading[i]);
    unloading.clear();
    for (auto& s : scenes)
        if (s->holes_ * 4 > s->objects_.size()) s->compact();
    if (persistent->holes_ * 4 > persistent->objects_.size()) persistent->compact();
}

// onDisable (if active), then onDestroy for every component whose awake ran, parents first; then the
// whole tree is deleted, which frees the slots so Refs read null.
void Engine::Impl::destroyObjectNow(SceneObject& o) {
    if (o.destroying_) return;
    Ref<SceneObject> guard(&o);
    if (destroyDepth == destroyScratch.size()) addDestroyScratch();
    DestroyScratch& scratch = *destroyScratch[destroyDepth];
    ++destroyDepth;
    struct Leave {
        std::size_t& depth;
        DestroyScratch& s;
        ~Leave() {
            s.tree.clear();
            s.comps.clear();
            s.owned.clear();
            --depth;
        }
    } leave{destroyDepth, scratch};
    std::vector<SceneObject*>& tree = scratch.tree;
    tree.clear();
    collectTree(o, tree);
    // Marked first, so callbacks from here on cannot activate the tree or start routines on it.
    for (SceneObject* x : tree)
        x->destroyPending_ = x->destroying_ = true;
    if (o.activeInHierarchy_) deactivateTree(o);

    std::vector<Ref<Component>>& comps = scratch.comps;
    comps.clear();
    for (SceneObject* x : tree)
        for (auto& c : x->components_)
            comps.emplace_back(c.get());
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c) continue;
        routines->stopOwner(c);
        if (c->active_) disableComponent(*c); // a component enabled again by a callback
        if (c->awoken_) {
            c->awoken_ = false; // onDestroy once
            self.guarded(*c, "onDestroy", [c] { c->onDestroy(); });
        }
    }

    // Callbacks may have grown the tree: take it as it is now.
    if (!guard) return;
    tree.clear();
    collectTree(o, tree);
    auto& siblings = o.parent_ ? o.parent_->children_ : o.scene_->roots_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), &o));
    if (o.parent_) ++SceneObject::hierarchyClock_;
    o.parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>>& owned = scratch.owned;
    owned.clear();
    for (SceneObject* x : tree) {
        untag(*x);
        for (auto& c : x->components_) {
            routines->stopOwner(c.get());
            if (c->listed_) unlistComponent(*c);
            if (c->scheduled_) cancel(*c, {}, true);
        }
        owned.push_back(x->scene_->release(*x));
    }
    // Components first, then objects, children before parents.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        auto& comps2 = (*it)->components_;
        while (!comps2.empty())
            comps2.pop_back();
    }
    while (!owned.empty())
        owned.pop_back();
}

void Engine::Impl::destroyComponentNow(Component& c) {
    SceneObject& o = *c.object_;
    Ref<Component> guard(&c);
    routines->stopOwner(&c);
    if (c.active_) disableComponent(c);
    if (!guard) return;
    if (c.awoken_) {
        c.awoken_ = false;
        self.guarded(c, "onDestroy", [&c] { c.onDestroy(); });
    }
    if (!guard) return;
    routines->stopOwner(&c);
    if (c.listed_) unlistComponent(c);
    if (c.scheduled_) cancel(c, {}, true);
    auto it = std::find_if(o.components_.begin(), o.components_.end(),
                           [&c](const auto& p) { return p.get() == &c; });
    if (it == o.components_.end()) return;
    std::unique_ptr<Component> owned = std::move(*it);
    o.components_.erase(it);
}

void Engine::Impl::tag(SceneObject& o) {
    if (o.tag_.empty()) return;
    auto it = tags.find(o.tag_);
    if (it == tags.end()) it = tags.emplace(o.tag_, std::vector<SceneObject*>{}).first;
    auto& v = it->second;
    v.insert(
        std::upper_bound(v.begin(), v.end(), &o,
                         [](const SceneObject* a, const SceneObject* b) { return a->serial_ < b->serial_; }),
        &o);
}

void Engine::Impl::untag(SceneObject& o) {
    if (o.tag_.empty()) return;
    auto it = tags.find(o.tag_);
    if (it == tags.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), &o), v.end());
}

void Engine::Impl::moveTree(SceneObject& o, Scene& to) {
    std::vector<SceneObject*> tree;
    collectTree(o, tree);
    for (SceneObject* x : tree) {
        Scene& from = *x->scene_;
        to.adopt(from.release(*x));
    }
}

void Engine::Impl::destroyAllIn(Scene& s) {
    while (!s.roots_.empty() && !s.roots_.front()->destroying_)
        destroyObjectNow(*s.roots_.front());
}

void Engine::Impl::eraseScene(Scene& s) {
    destroyAllIn(s);
    if (self.activeScene_ == &s) self.activeScene_ = nullptr;
    for (auto it = scenes.begin(); it != scenes.end(); ++it) {
        if (it->get() != &s) continue;
        scenes.erase(it);
        break;
    }
    if (!self.activeScene_) {
        for (auto& other : scenes)
            if (other->loaded_) {
                self.activeScene_ = other.get();
                break;
            }
    }
}

Scene& Engine::createScene(std::string name, int buildIndex) {
    impl_->scenes.emplace_back(new Scene(*this, std::move(name), buildIndex));
    Scene& s = *impl_->scenes.back();
    if (!activeScene_) activeScene_ = &s;
    return s;
}

void Engine::unloadScene(Scene& scene) {
    assert(&scene != impl_->persistent.get() && "unloadScene: the persistent scene cannot be unloaded");
    if (!scene.loaded_) return;
    scene.loaded_ = false;
    if (activeScene_ == &scene) activeScene_ = nullptr;
    if (callbackDepth_ > 0) {
        // A callback may be running on one of its objects: the end-of-frame pass destroys what is still
        // in the scene then, so an object kept across scenes later in this frame survives.
        impl_->unloading.push_back(&scene);
        // As after an immediate unload: new objects go to a scene that stays.
        if (!activeScene_)
            for (auto& other : impl_->scenes)
                if (other->loaded_) {
                    activeScene_ = other.get();
                    break;
                }
        return;
    }
    impl_->eraseScene(scene);
}

const std::vector<std::unique_ptr<Scene>>& Engine::scenes() const {
    return impl_->scenes;
}

void Engine::setActiveScene(Scene* scene) {
    assert((!scene || std::any_of(impl_->scenes.begin(), impl_->scenes.end(),
                                  [scene](const auto& s) { return s.get() == scene; })) &&
           "setActiveScene: not a loaded scene of this engine");
    activeScene_ = scene;
}

Scene& Engine::persistentScene() {
    return *impl_->persistent;
}

void Engine::keepAcrossScenes(SceneObject& object) {
    SceneObject* root = &object;
    while (root->parent_)
        root = root->parent_;
    Scene& from = *root->scene_;
    Scene& to = *impl_->persistent;
    if (&from == &to) return;
    from.roots_.erase(std::find(from.roots_.begin(), from.roots_.end(), root));
    impl_->moveTree(*root, to);
    to.roots_.push_back(root);
}

// ---- 7. lookups ----

SceneObject* Engine::findWithTag(std::string_view tag) const {
    auto it = impl_->tags.find(tag);
    if (it == impl_->tags.end()) return nullptr;
    for (SceneObject* o : it->second)
        if (o->activeInHierarchy_) return o;
    return nullptr;
}

void Engine::findAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    auto it = impl_->tags.find(tag);
    if (it == impl_->tags.end()) return;
    for (SceneObject* o : it->second)
        if (o->activeInHierarchy_) out.push_back(o);
}

SceneObject* Engine::findByPath(std::string_view path) const {
    if (SceneObject* o = impl_->persistent->findByPath(path)) return o;
    for (auto& s : impl_->scenes)
        if (s->loaded_)
            if (SceneObject* o = s->findByPath(path)) return o;
    return nullptr;
}

// ---- components by type ----

void Engine::Impl::addMember(Component& c) {
    const auto order = static_cast<std::size_t>(c.typeOrder_);
    if (order >= members.size()) members.resize(order + 1);
    Members& m = members[order];
    if (m.entries.empty() && m.holes == 0 &&
        !std::binary_search(memberTypes.begin(), memberTypes.end(), c.typeOrder_))
        memberTypes.insert(std::lower_bound(memberTypes.begin(), memberTypes.end(), c.typeOrder_), c.typeOrder_);
    m.entries.push_back(Entry{c.serial_, &c}); // serials only grow: the list stays in creation order
}

void Engine::Impl::dropMember(Component& c) {
    const auto order = static_cast<std::size_t>(c.typeOrder_);
    if (order >= members.size()) return;
    Members& m = members[order];
    auto it = std::lower_bound(m.entries.begin(), m.entries.end(), c.serial_,
                               [](const Entry& e, uint64_t s) { return e.serial < s; });
    if (it == m.entries.end() || it->c != &c) return;
    it->c = nullptr;
    if (++m.holes * 2 < m.entries.size()) return;
    std::erase_if(m.entries, [](const Entry& e) { return !e.c; });
    m.holes = 0;
}

// A match depends on the component's dynamic type only (a cast), so one look at a type's first live
// component decides for all of them.
namespace {
template <class F> void forMatchingTypes(const Engine::Impl& m, bool (*match)(Component*), F&& each) {
    for (int order : m.memberTypes) {
        const auto& entries = m.members[static_cast<std::size_t>(order)].entries;
        auto first = std::find_if(entries.begin(), entries.end(), [](const Engine::Impl::Entry& e) { return e.c; });
        if (first == entries.end() || !match(first->c)) continue;
        each(entries);
    }
}
} // namespace

void Engine::collectActive(bool (*match)(Component*), std::vector<Component*>& out) const {
    std::size_t first = out.size();
    std::size_t types = 0;
    forMatchingTypes(*impl_, match, [&](const std::vector<Impl::Entry>& entries) {
        ++types;
        for (const Impl::Entry& e : entries)
            if (e.c && e.c->object_->activeInHierarchy_) out.push_back(e.c);
    });
    if (types > 1)
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                  [](const Component* a, const Component* b) { return a->serial_ < b->serial_; });
}

Component* Engine::firstActive(bool (*match)(Component*)) const {
    Component* best = nullptr;
    forMatchingTypes(*impl_, match, [&](const std::vector<Impl::Entry>& entries) {
        for (const Impl::Entry& e : entries)
            if (e.c && e.c->object_->activeInHierarchy_) {
                if (!best || e.c->serial_ < best->serial_) best = e.c;
                break; // the rest of this type came later
            }
    });
    return best;
}

} // namespace engine
