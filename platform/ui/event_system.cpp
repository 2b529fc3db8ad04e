// Pointer dispatch and the draw walk. The draw walk goes over the canvases' trees each frame; hit tests
// go over a flat list of targets built by the same hit walk and kept while nothing it read changed.
//
// Hit rule, per object, front-most first (later siblings before earlier, children before parent):
// inactive objects, canvas groups with alpha 0 or not blocking, and non-interactable selectables take
// their whole subtree out; otherwise an enabled graphic with raycastTarget whose box holds the point is hit.
#include "platform/ui/event_system.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_component.h"

namespace ui {

using engine::SceneObject;
using engine::Vec2;

EventSystem& EventSystem::of(engine::Engine& e) {
    if (auto* s = e.service<EventSystem>()) return *s;
    return e.setService(std::make_unique<EventSystem>(e));
}

void EventSystem::addCanvas(Canvas* c) {
    noteUiChange();
    if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}

void EventSystem::removeCanvas(Canvas* c) {
    noteUiChange();
    auto it = std::find(canvases_.begin(), canvases_.end(), c);
    if (it != canvases_.end()) canvases_.erase(it);
}

namespace {

bool isRootCanvas(const Canvas* c) {
    const SceneObject* p = c->object().parent();
    return !p || !p->getComponentInParent<Canvas>();
}

// Draw order: lower sort order first, registration order among equals. Insertion sort into a reused
// buffer (a handful of canvases; std::stable_sort may allocate).
void drawOrder(const std::vector<Canvas*>& in, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : in) {
        if (!isRootCanvas(c)) continue;
        out.push_back(c);
        for (std::size_t i = out.size() - 1; i > 0 && out[i - 1]->sortOrder > out[i]->sortOrder; --i)
            std::swap(out[i - 1], out[i]);
    }
}

Placement placeObject(const SceneObject& o, const Placement& parent) {
    const engine::Vec3 s = o.transform().localScale();
    return placeChild(parent, o.getComponent<Rect>(), Vec2(s.x, s.y));
}

bool groupHides(const SceneObject& o) {
    const auto* g = o.getComponent<CanvasGroup>();
    return g && g->enabled() && (g->alpha <= 0.0f || !g->blocksRaycasts);
}

bool shutOff(const SceneObject& o) {
    const auto* s = o.getComponent<Selectable>();
    return s && s->isActiveAndEnabled() && !s->isInteractable();
}

SceneObject* hitWalk(SceneObject& o, const Placement& parent, Vec2 p) {
    if (!o.activeInHierarchy() || groupHides(o) || shutOff(o)) return nullptr;
    const Placement here = placeObject(o, parent);
    const auto& kids = o.children();
    for (std::size_t i = kids.size(); i-- > 0;)
        if (SceneObject* hit = hitWalk(*kids[i], here, p)) return hit;
    const auto* g = o.getComponent<Graphic>();
    if (g && g->isActiveAndEnabled() && g->raycastTarget && here.box().contains(p)) return &o;
    return nullptr;
}

void drawWalk(SceneObject& o, const Placement& parent, float alpha, float rotation, int depth,
              std::vector<DrawItem>& out) {
    if (!o.activeInHierarchy()) return;
    if (const auto* g = o.getComponent<CanvasGroup>(); g && g->enabled()) alpha *= g->alpha;
    if (alpha <= 0.0f) return;
    DrawItem item;
    item.object = &o;
    item.placement = placeObject(o, parent);
    item.alpha = alpha;
    item.rotationDeg = rotation + o.transform().localEulerAngles().z;
    item.depth = depth;
    if (auto* g = o.getComponent<Graphic>(); g && g->isActiveAndEnabled()) item.graphic = g;
    out.push_back(item);
    const Placement here = item.placement;
    for (SceneObject* k : o.children())
        drawWalk(*k, here, alpha, item.rotationDeg, depth + 1, out);
}

template <class H> bool hasHandler(const SceneObject& o) {
    for (const auto& c : o.components())
        if (c->isActiveAndEnabled() && engine::componentCast<H>(c.get())) return true;
    return false;
}

template <class H> SceneObject* nearestWith(SceneObject* o) {
    for (; o; o = o->parent())
        if (hasHandler<H>(*o)) return o;
    return nullptr;
}

// Sends to every live handler on the object; a handler that throws is logged and the rest still run.
template <class H, class F> void sendTo(engine::Engine& e, SceneObject* o, std::string_view what, F&& f) {
    if (!o) return;
    const auto& comps = o->components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        engine::Component* c = comps[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (auto* h = engine::componentCast<H>(c)) e.guarded(*c, what, [&] { f(*h); });
    }
}

} // namespace

bool hasPointerHandler(const SceneObject& o) {
    return hasHandler<PointerHandler>(o);
}
bool hasDragHandler(const SceneObject& o) {
    return hasHandler<DragHandler>(o);
}

EventSystem::Pointer* EventSystem::find(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

const EventSystem::Pointer* EventSystem::find(int id) const {
    for (const auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

EventSystem::Pointer& EventSystem::slot(int id) {
    if (Pointer* p = find(id)) return *p;
    // A slot is free once its pointer is up and its release frame is over (it answers "over UI" till then).
    const uint64_t now = engine_->time().frameCount;
    for (auto& p : pointers_) {
        if (!p.down && !p.press && !p.drag && p.frame != now) {
            p = Pointer{};
            p.id = id;
            return p;
        }
    }
    pointers_.emplace_back();
    pointers_.back().id = id;
    return pointers_.back();
}

SceneObject* EventSystem::raycast(Vec2 screen) {
    if (!hitListCurrent()) buildHitList();
    for (const HitTarget& t : hitTargets_)
        if (t.box.contains(screen)) return t.object;
    return nullptr;
}

// Records what the list's part for o depends on. A canvas object is placed by the screen (its rect and
// scale count for nothing); above a canvas only a canvas group counts, for the interactable rule.
void EventSystem::watch(const SceneObject& o, WatchAs as) {
    Watched w;
    if (as == WatchAs::Element) {
        w.object = &o;
        w.transformStamp = o.transform().localStamp();
    }
    if (const auto* g = o.getComponent<CanvasGroup>()) {
        w.group = g;
        w.groupHides = g->alpha <= 0.0f || !g->blocksRaycasts;
        w.groupInteractable = g->interactable;
    }
    if (as != WatchAs::AboveCanvas) {
        if (const auto* r = o.getComponent<Rect>(); r && as == WatchAs::Element) {
            w.rect = r;
            w.anchorMin = r->anchorMin;
            w.anchorMax = r->anchorMax;
            w.pivot = r->pivot;
            w.position = r->anchoredPosition;
            w.size = r->size;
        }
        if (const auto* s = o.getComponent<Selectable>()) {
            w.selectable = s;
            w.interactable = s->interactable;
        }
        if (const auto* g = o.getComponent<Graphic>()) {
            w.graphic = g;
            w.raycastTarget = g->raycastTarget;
        }
    }
    if (as == WatchAs::AboveCanvas && !w.group) return;
    watched_.push_back(w);
}

// The hit walk, writing targets in the order it would try them.
void EventSystem::listWalk(SceneObject& o, const Placement& parent) {
    const std::size_t self = watched_.size(), targets = hitTargets_.size();
    watch(o, WatchAs::Element);
    if (o.activeInHierarchy() && !groupHides(o) && !shutOff(o)) {
        const Placement here = placeObject(o, parent);
        const auto& kids = o.children();
        for (std::size_t i = kids.size(); i-- > 0;)
            listWalk(*kids[i], here);
        const auto* g = o.getComponent<Graphic>();
        if (g && g->isActiveAndEnabled() && g->raycastTarget) hitTargets_.push_back({here.box(), &o});
    }
    // With nothing hittable at or below it, where it sits counts for nothing (a moving joystick knob or
    // health bar keeps the list); whatever would make something there hittable is watched on its own.
    if (hitTargets_.size() == targets) {
        watched_[self].rect = nullptr;
        watched_[self].object = nullptr;
    }
}

void EventSystem::buildHitList() {
    ++hitBuilds_;
    hitTargets_.clear();
    watched_.clear();
    watchedCanvases_.clear();
    builtUiChanges_ = uiChanges();
    builtHierarchyChanges_ = SceneObject::hierarchyChanges();
    builtScreen_ = render::screen(*engine_).size();
    hitListBuilt_ = true;
    drawOrder(canvases_, scratch_);
    for (Canvas* c : canvases_) // sort orders decide the order; nested canvases place like any object
        watchedCanvases_.push_back({c, c->sortOrder, c->referenceHeight});
    for (std::size_t i = scratch_.size(); i-- > 0;) {
        Canvas* c = scratch_[i];
        if (!c->isActiveAndEnabled()) continue;
        SceneObject& root = c->object();
        for (const SceneObject* up = root.parent(); up; up = up->parent())
            watch(*up, WatchAs::AboveCanvas);
        watch(root, WatchAs::Canvas);
        if (groupHides(root)) continue;
        const Placement pl = canvasPlacement(builtScreen_, c->referenceHeight);
        const auto& kids = root.children();
        for (std::size_t k = kids.size(); k-- > 0;)
            listWalk(*kids[k], pl);
        const auto* g = root.getComponent<Graphic>();
        if (g && g->isActiveAndEnabled() && g->raycastTarget) hitTargets_.push_back({pl.box(), &root});
    }
}

// Whatever could free an object or a component the list points at moves one of the two clocks, so
// they are read before anything the list points at.
bool EventSystem::hitListCurrent() const {
    if (!hitListBuilt_ || builtUiChanges_ != uiChanges() ||
        builtHierarchyChanges_ != SceneObject::hierarchyChanges() ||
        builtScreen_ != render::screen(*engine_).size())
        return false;
    for (const WatchedCanvas& w : watchedCanvases_)
        if (w.canvas->sortOrder != w.sortOrder || w.canvas->referenceHeight != w.referenceHeight) return false;
    for (const Watched& w : watched_) {
        if (w.object && w.object->transform().localStamp() != w.transformStamp) return false;
        if (const Rect* r = w.rect; r && (r->anchoredPosition != w.position || r->size != w.size ||
                                         r->anchorMin != w.anchorMin || r->anchorMax != w.anchorMax ||
                                         r->pivot != w.pivot))
            return false;
        if (const CanvasGroup* g = w.group; g && ((g->alpha <= 0.0f || !g->blocksRaycasts) != w.groupHides ||
                                                 g->interactable != w.groupInteractable))
            return false;
        if (w.selectable && w.selectable->interactable != w.interactable) return false;
        if (w.graphic && w.graphic->raycastTarget != w.raycastTarget) return false;
    }
    return true;
}

SceneObject* EventSystem::hitTestByWalk(Vec2 screen) {
    drawOrder(canvases_, scratch_);
    const Vec2 size = render::screen(*engine_).size();
    for (std::size_t i = scratch_.size(); i-- > 0;) {
        Canvas* c = scratch_[i];
        if (!c->isActiveAndEnabled()) continue;
        SceneObject& root = c->object();
        if (groupHides(root)) continue;
        const Placement pl = canvasPlacement(size, c->referenceHeight);
        // The canvas object itself is placed by the screen, not by a Rect.
        const auto& kids = root.children();
        for (std::size_t k = kids.size(); k-- > 0;)
            if (SceneObject* hit = hitWalk(*kids[k], pl, screen)) return hit;
        const auto* g = root.getComponent<Graphic>();
        if (g && g->isActiveAndEnabled() && g->raycastTarget && pl.box().contains(screen)) return &root;
    }
    return nullptr;
}

SceneObject* EventSystem::hitTest(Vec2 screen) {
    return raycast(screen);
}

void EventSystem::collectDrawList(std::vector<DrawItem>& out) {
    out.clear();
    drawOrder(canvases_, scratch_);
    const Vec2 size = render::screen(*engine_).size();
    for (Canvas* c : scratch_) {
        if (!c->isActiveAndEnabled()) continue;
        SceneObject& root = c->object();
        float alpha = 1;
        if (const auto* g = root.getComponent<CanvasGroup>(); g && g->enabled()) alpha = g->alpha;
        if (alpha <= 0) continue;
        DrawItem item;
        item.object = &root;
        item.placement = canvasPlacement(size, c->referenceHeight);
        item.alpha = alpha;
        if (auto* g = root.getComponent<Graphic>(); g && g->isActiveAndEnabled()) item.graphic = g;
        out.push_back(item);
        for (SceneObject* k : root.children())
            drawWalk(*k, item.placement, alpha, 0.0f, 1, out);
    }
}

void EventSystem::down(Pointer& p, SceneObject* hit) {
    p.down = true;
    p.dragging = false;
    p.clickable = true;
    p.pressPosition = p.position;
    p.overUI = hit != nullptr;
    p.frame = engine_->time().frameCount;
    p.press = nearestWith<PointerHandler>(hit);
    p.drag = nearestWith<DragHandler>(hit);
    const PointerEvent ev{p.id, p.position, Vec2(0, 0), p.pressPosition};
    sendTo<PointerHandler>(*engine_, p.press.get(), "pointerDown",
                           [&](PointerHandler& h) { h.pointerDown(ev); });
}

void EventSystem::pointerDown(int id, Vec2 screen) {
    Pointer& p = slot(id);
    if (p.down) up(p); // a finger id reused without its release
    p.position = screen;
    down(p, raycast(screen));
}

void EventSystem::pointerMove(int id, Vec2 screen) {
    Pointer* p = find(id);
    if (!p || !p->down) return;
    const Vec2 delta = screen - p->position;
    p->position = screen;
    p->frame = engine_->time().frameCount;
    p->overUI = raycast(screen) != nullptr;
    SceneObject* dragObj = p->drag.get();
    if (!dragObj) return;
    const PointerEvent ev{p->id, screen, delta, p->pressPosition};
    if (!p->dragging) {
        if (glm::length(screen - p->pressPosition) < dragThreshold) return;
        p->dragging = true;
        sendTo<DragHandler>(*engine_, dragObj, "beginDrag", [&](DragHandler& h) { h.beginDrag(ev); });
        // Dragging something other than what was pressed lets go of the press: no click follows.
        if (SceneObject* pressObj = p->press.get(); pressObj && pressObj != dragObj) {
            sendTo<PointerHandler>(*engine_, pressObj, "pointerUp",
                                   [&](PointerHandler& h) { h.pointerUp(ev); });
            p->press.reset();
        }
    }
    sendTo<DragHandler>(*engine_, p->drag.get(), "drag", [&](DragHandler& h) { h.drag(ev); });
}

void EventSystem::up(Pointer& p) {
    const PointerEvent ev{p.id, p.position, Vec2(0, 0), p.pressPosition};
    SceneObject* pressObj = p.press.get();
    SceneObject* dragObj = p.drag.get();
    const bool wasDragging = p.dragging;
    p.down = false;
    p.dragging = false;
    p.press.reset();
    p.drag.reset();
    p.frame = engine_->time().frameCount;
    if (pressObj) {
        SceneObject* over = nearestWith<PointerHandler>(raycast(p.position));
        sendTo<PointerHandler>(*engine_, pressObj, "pointerUp", [&](PointerHandler& h) { h.pointerUp(ev); });
        if (p.clickable && over == pressObj)
            sendTo<PointerHandler>(*engine_, pressObj, "pointerClick",
                                   [&](PointerHandler& h) { h.pointerClick(ev); });
    }
    if (wasDragging && dragObj)
        sendTo<DragHandler>(*engine_, dragObj, "endDrag", [&](DragHandler& h) { h.endDrag(ev); });
}

void EventSystem::pointerUp(int id, Vec2 screen) {
    Pointer* p = find(id);
    if (!p || !p->down) return;
    if (screen != p->position) pointerMove(id, screen);
    up(*p);
}

void EventSystem::cancelAll() {
    for (auto& p : pointers_)
        if (p.down) up(p);
}

// Through the frame a finger lifts, it still counts as over what it was over.
bool EventSystem::isPointerOverUI(int id) const {
    const Pointer* p = find(id);
    return p && p->overUI && (p->down || p->frame == engine_->time().frameCount);
}

bool EventSystem::isAnyPointerOverUI() const {
    for (const auto& p : pointers_)
        if (isPointerOverUI(p.id)) return true;
    return false;
}

std::optional<std::string> EventSystem::blockedReason(const SceneObject& target) const {
    if (!target.activeInHierarchy()) return "hidden: " + target.path() + " is not active";
    for (const SceneObject* o = &target; o; o = o->parent()) {
        if (const auto* g = o->getComponent<CanvasGroup>(); g && g->enabled() && g->alpha <= 0.0f)
            return "hidden: canvas group on " + o->path() + " has alpha 0";
        if (const auto* c = o->getComponent<Canvas>(); c && !c->isActiveAndEnabled())
            return "hidden: canvas " + o->path() + " is disabled";
    }
    const SceneObject* handler = nearestWith<PointerHandler>(const_cast<SceneObject*>(&target));
    if (!handler) return "nothing on " + target.path() + " takes a press";
    if (const auto* s = handler->getComponent<Selectable>(); s && !s->isInteractable())
        return "not interactable: " + handler->path();
    return std::nullopt;
}

bool EventSystem::pressObject(SceneObject& target, int pointerId, std::string* reason) {
    if (auto why = blockedReason(target)) {
        if (reason) *reason = *why;
        return false;
    }
    Pointer& p = slot(pointerId);
    if (p.down) up(p);
    const Placement pl = target.getComponent<Rect>() ? target.getComponent<Rect>()->placement() : Placement{};
    p.position = pl.box().center();
    down(p, &target);
    p.overUI = true;
    return true;
}

bool EventSystem::releaseObject(SceneObject& target, int pointerId) {
    Pointer* p = find(pointerId);
    if (!p || !p->down) return false;
    // A direct release counts as over the pressed object, whatever lies in front of it.
    SceneObject* pressObj = p->press.get();
    const PointerEvent ev{p->id, p->position, Vec2(0, 0), p->pressPosition};
    const bool onTarget = pressObj && target.isChildOf(*pressObj);
    p->down = false;
    p->press.reset();
    p->drag.reset();
    p->dragging = false;
    p->frame = engine_->time().frameCount;
    if (!pressObj) return true;
    sendTo<PointerHandler>(*engine_, pressObj, "pointerUp", [&](PointerHandler& h) { h.pointerUp(ev); });
    if (onTarget && pressObj->activeInHierarchy())
        sendTo<PointerHandler>(*engine_, pressObj, "pointerClick",
                               [&](PointerHandler& h) { h.pointerClick(ev); });
    return true;
}

} // namespace ui
