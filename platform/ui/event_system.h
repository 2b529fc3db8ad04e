// The UI event system: pointer press, move and release per finger id, dispatched to the front-most
// element under the pointer. Front-most = the last drawn: higher canvas sort order, then later
// siblings, then children over their parent. Hidden elements (inactive, or under a canvas group with
// alpha 0 or not blocking) and non-interactable buttons and sliders are not hit, so a press passes them.
//
// Hit tests read a flat list of the hittable elements with their screen boxes, front-most first, built
// by one walk of the canvases and kept until something it depends on changes: a UI component enabled,
// disabled or destroyed (activity included), a child attached, moved or destroyed, the screen size, or a
// value it was built from (rects, scales, sort orders, raycastTarget, interactable, canvas groups), which
// each hit test compares against what the list was built from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ref.h"
#include "platform/ui/rect.h"
#include "platform/ui/selectable.h"

namespace ui {

class Canvas;
class CanvasGroup;
class Graphic;

// One drawn element as the renderer sees it.
struct DrawItem {
    engine::SceneObject* object = nullptr;
    Graphic* graphic = nullptr; // nullptr for an object that only places its children
    Placement placement;        // where it is on screen
    float alpha = 1;            // canvas groups' product
    float rotationDeg = 0;      // turn about the screen's forward axis, accumulated
    int depth = 0;              // nesting under its canvas
};

class EventSystem {
public:
    static EventSystem& of(engine::Engine& e); // installed on first use

    // Pointer input, normally fed from the touch list at the start of each frame.
    void pointerDown(int id, engine::Vec2 screen);
    void pointerMove(int id, engine::Vec2 screen);
    void pointerUp(int id, engine::Vec2 screen);
    void cancelAll(); // releases every pointer (their release listeners run)

    bool isPointerOverUI(int id) const; // that finger is down and over a hittable element
    bool isAnyPointerOverUI() const;
    float dragThreshold = 10; // pixels a pointer moves before a drag begins

    // The element a press at `screen` would land on (its object), or nullptr.
    engine::SceneObject* hitTest(engine::Vec2 screen);
    // The same by walking the canvases' trees, without the list (the reference tests and the benchmark
    // hold the list to).
    engine::SceneObject* hitTestByWalk(engine::Vec2 screen);
    uint64_t hitListBuilds() const { return hitBuilds_; } // how often the list was built

    // Pressing an object directly (the driver's tap): refused with the reason when it is hidden or
    // not interactable. pointerId picks the finger slot used.
    std::optional<std::string> blockedReason(const engine::SceneObject& target) const;
    bool pressObject(engine::SceneObject& target, int pointerId, std::string* reason = nullptr);
    bool releaseObject(engine::SceneObject& target, int pointerId);

    // Every element in draw order (back to front) with where it is; visible ones only.
    void collectDrawList(std::vector<DrawItem>& out);

    // Canvases register themselves when enabled.
    void addCanvas(Canvas* c);
    void removeCanvas(Canvas* c);
    const std::vector<Canvas*>& canvases() const { return canvases_; }

    explicit EventSystem(engine::Engine& e) : engine_(&e) {}

private:
    struct Pointer {
        int id = 0;
        bool down = false;
        bool overUI = false;
        bool dragging = false;
        bool clickable = true;
        uint64_t frame = 0; // last frame it went down, moved or came up
        engine::Vec2 position{0, 0};
        engine::Vec2 pressPosition{0, 0};
        engine::Ref<engine::SceneObject> press; // object whose pointer handlers got the press
        engine::Ref<engine::SceneObject> drag;  // object whose drag handlers get the drag
    };

    // One hittable element: its box on screen.
    struct HitTarget {
        Box box;
        engine::SceneObject* object = nullptr;
    };
    // What one walked object's part of the list was built from.
    struct Watched {
        const engine::SceneObject* object = nullptr; // nullptr: its transform counts for nothing
        uint64_t transformStamp = 0;                 // its scale (and parent) as of the build
        const Rect* rect = nullptr;
        Vec2 anchorMin{0, 0}, anchorMax{0, 0}, pivot{0, 0}, position{0, 0}, size{0, 0};
        const CanvasGroup* group = nullptr;
        bool groupHides = false, groupInteractable = true;
        const Selectable* selectable = nullptr;
        bool interactable = true;
        const Graphic* graphic = nullptr;
        bool raycastTarget = false;
    };
    struct WatchedCanvas {
        const Canvas* canvas = nullptr;
        int sortOrder = 0;
        float referenceHeight = 0;
    };

    Pointer& slot(int id);
    Pointer* find(int id);
    const Pointer* find(int id) const;
    engine::SceneObject* raycast(engine::Vec2 screen);
    bool hitListCurrent() const;
    void buildHitList();
    void listWalk(engine::SceneObject& o, const Placement& parent);
    enum class WatchAs { Element, Canvas, AboveCanvas };
    void watch(const engine::SceneObject& o, WatchAs as);
    void down(Pointer& p, engine::SceneObject* hit);
    void up(Pointer& p);

    engine::Engine* engine_;
    std::vector<Canvas*> canvases_; // enable order
    std::vector<Canvas*> scratch_;  // root canvases in draw order, rebuilt per walk
    std::vector<Pointer> pointers_; // reused; a finger's slot stays for the next touch

    // The hit list and what it was built from (storage reused from build to build).
    std::vector<HitTarget> hitTargets_; // front-most first
    std::vector<Watched> watched_;
    std::vector<WatchedCanvas> watchedCanvases_;
    bool hitListBuilt_ = false;
    uint64_t builtUiChanges_ = 0, builtHierarchyChanges_ = 0, hitBuilds_ = 0;
    Vec2 builtScreen_{0, 0};
};

// Ids of handlers on an object: its active, enabled components that take pointer / drag events.
bool hasPointerHandler(const engine::SceneObject& o);
bool hasDragHandler(const engine::SceneObject& o);

void registerTypes(); // every UI component, its fields and by-name operations

} // namespace ui
