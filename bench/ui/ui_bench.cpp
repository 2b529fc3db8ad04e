// UI hit tests: the event system's flat list ("ours") against the walk of the canvases' trees it
// replaced ("raw"), on a HUD-sized UI: four canvases, about 300 objects, half of them in hidden screens,
// labels that take no presses, buttons, canvas groups. Per iteration: 64 hit tests at points spread over
// the screen. "Changing" moves one rect before each hit test, so the list is rebuilt every time.
#include "bench/physics/ratio_reporter.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"

#include <random>
#include <vector>

namespace {

using engine::SceneObject;
using engine::Vec2;

struct Hud {
    engine::Engine e;
    std::vector<Vec2> points;
    ui::Rect* moving = nullptr;
    ui::EventSystem* events = nullptr;

    Hud() {
        ui::registerTypes();
        engine::Scene& scene = e.createScene("bench");
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> x(-900, 900), y(-500, 500), side(60, 300);
        for (int c = 0; c < 4; ++c) {
            auto& canvas = scene.createObject("Canvas");
            canvas.addComponent<ui::Canvas>().sortOrder = c;
            for (int s = 0; s < 6; ++s) { // screens: two of the six shown on each canvas
                auto& screen = scene.createObject("Screen", &canvas);
                screen.addComponent<ui::Rect>().size = {1920, 1080};
                if (s % 3 == 1) screen.addComponent<ui::CanvasGroup>();
                for (int p = 0; p < 3; ++p) {
                    auto& panel = scene.createObject("Panel", &screen);
                    auto& r = panel.addComponent<ui::Rect>();
                    r.anchoredPosition = {x(rng), y(rng)};
                    r.size = {side(rng), side(rng)};
                    panel.addComponent<ui::Image>();
                    for (int k = 0; k < 3; ++k) {
                        auto& item = scene.createObject("Item", &panel);
                        auto& ir = item.addComponent<ui::Rect>();
                        ir.anchoredPosition = {float(k - 1) * 40, 0};
                        ir.size = {36, 36};
                        if (k == 0) item.addComponent<ui::Text>().raycastTarget = false;
                        else item.addComponent<ui::Image>();
                        if (k == 2) item.addComponent<ui::Button>();
                    }
                    if (s == 0) moving = &r; // a shown one: moving it matters
                }
                screen.setActive(s < 2);
            }
        }
        events = &ui::EventSystem::of(e);
        std::uniform_real_distribution<float> px(0, 1920), py(0, 1080);
        for (int i = 0; i < 64; ++i)
            points.emplace_back(px(rng), py(rng));
    }
};

Hud& hud() {
    static Hud h;
    return h;
}

// Ours hit-tests through the cached flat list, raw walks the tree; while changing, one shown rect moves
// before every hit test, so the list's check of what it was built from sees a change each time.
template <bool Walk, bool Changing> void HitTest(benchmark::State& state) {
    Hud& h = hud();
    std::size_t hits = 0;
    float nudge = 0;
    for (auto _ : state)
        for (Vec2 p : h.points) {
            if constexpr (Changing) h.moving->anchoredPosition.x += (nudge = -nudge + 0.5f);
            hits += (Walk ? h.events->hitTestByWalk(p) : h.events->hitTest(p)) != nullptr;
        }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(HitTest<false, false>)->Name("HitTest/ours");
BENCHMARK(HitTest<true, false>)->Name("HitTest/raw");
BENCHMARK(HitTest<false, true>)->Name("HitTestChanging/ours");
BENCHMARK(HitTest<true, true>)->Name("HitTestChanging/raw");

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv);
}
