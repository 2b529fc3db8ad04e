// Loading a 2 000-object scene file: JSON parse alone (the floor), building from a parsed document, and
// the whole load (parse, build, refs, wake) into a fresh engine; plus copying a template per spawn.
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"

namespace {

// Measures what it costs to turn a JSON scene of 2000 objects into live engine objects.
// makeScene() writes the text, sceneText() keeps one copy of it, and registerBenchTypes() ties its
// keys to Walker's members, so those have to change together. The benchmarks then cover different
// stretches of the work: parsing alone, building from a parsed document, the full load from text,
// and spawning a ten-object template. Registration comes before anything that builds a
// BenchWalker, and engine creation and teardown stay out of the timed part.
enum class Mode { Idle, Patrol, Follow };

// Has one field of each kind the scene text exercises: float, integer, string, enum, vector, a
// single ref and a list of refs.
class Walker : public engine::Component {
public:
    float speed = 1;
    int health = 100;
    std::string label;
    Mode mode = Mode::Idle;
    engine::Vec3 offset{0, 0, 0};
    engine::Ref<engine::SceneObject> target;
    std::vector<engine::Ref<engine::SceneObject>> waypoints;
    // Not registered as a field, so the scene text cannot set it; only awake() does.
    bool woke = false;
    void awake() override { woke = true; }
};

// Called at the start of each benchmark that builds objects, so it runs several times in one
// process. The names given here must match the keys and the "Patrol" value that makeScene()
// writes.
void registerBenchTypes() {
    engine::registerEnum<Mode>("BenchMode",
                               {{"Idle", Mode::Idle}, {"Patrol", Mode::Patrol}, {"Follow", Mode::Follow}});
    engine::registerType<Walker>("BenchWalker")
        .field("speed", &Walker::speed)
        .field("health", &Walker::health)
        .field("label", &Walker::label)
        .field("mode", &Walker::mode)
        .field("offset", &Walker::offset)
        .field("target", &Walker::target)
        .field("waypoints", &Walker::waypoints);
}

// 200 roots of 10 objects each: a walker with refs to its siblings and to another root.
std::string makeScene(int roots) {
    std::string s = "[\n";
    for (int r = 0; r < roots; ++r) {
        std::string name = "Group" + std::to_string(r);
        s += r ? ",\n" : "";
        s += "{ \"name\": \"" + name + "\", \"position\": [" + std::to_string(r) +
             ", 0, 0], \"children\": [\n";
        // Nine children plus the group itself make 10 objects per root, so 200 roots give the 2000
        // used in the counters below.
        for (int c = 0; c < 9; ++c) {
            s += c ? ",\n" : "";
            // Indices wrap so that every ref names an object that exists: with 200 roots, Group199
            // targets Group0/N0, and child 8 gets the waypoints ../N0 and ../N1.
            s += "  { \"name\": \"N" + std::to_string(c) + "\", \"layer\": 8, \"rotation\": [0, " +
                 std::to_string(c * 10) +
                 ", 0], \"components\": [ { \"type\": \"BenchWalker\", \"speed\": 2.5, \"health\": " +
                 std::to_string(50 + c) +
                 ", \"label\": \"walker\", \"mode\": \"Patrol\", \"offset\": [1, 2, 3]," +
                 " \"target\": \"Group" + std::to_string((r + 1) % roots) + "/N0\", \"waypoints\": [\"../N" +
                 std::to_string((c + 1) % 9) + "\", \"../N" + std::to_string((c + 2) % 9) + "\"] } ] }";
        }
        s += "] }";
    }
    s += "\n]\n";
    return s;
}

const std::string& sceneText() {
    // Built on the first call and shared afterwards, so the benchmarks read identical text and
    // callers can hold the reference.
    static const std::string text = makeScene(200);
    return text;
}

void BM_ParseOnly(benchmark::State& state) {
    const std::string& text = sceneText();
    for (auto _ : state) {
        auto r = engine::json::parse(text, "bench.json");
        benchmark::DoNotOptimize(std::as_const(r));
    }
    state.counters["objects"] = 2000;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_BuildFromParsed(benchmark::State& state) {
    registerBenchTypes();
    auto doc = engine::json::parse(sceneText(), "bench.json");
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<engine::Engine>();
        e->log().setEcho(false);
        engine::Scene& scene = e->createScene("Bench");
        // setDocument() is handed the document by move, so each iteration needs its own copy; it
        // is made while the timer is paused.
        engine::json::Value copy = *doc.value;
        state.ResumeTiming();
        engine::SceneBuilder b(*e, scene);
        {
            engine::Engine::LoadBatch batch(*e);
            b.setDocument(std::move(copy), "bench.json");
            b.buildAll();
            // Refs can point forward in the document (Group0 targets Group1/N0), so they are
            // resolved only once all objects are built, and before the batch finishes.
            b.resolveRefs();
            batch.finish();
        }
        if (!b.result().ok()) state.SkipWithError(b.result().errors.front().c_str());
        state.PauseTiming();
        // Destroying 2000 objects is not part of loading, so it happens with the timer paused.
        e.reset();
        state.ResumeTiming();
    }
    // kIsRate divides by the measured time: 100 iterations taking 0.5 s in total give 2000 * 100 /
    // 0.5 = 400000 objects/s.
    state.counters["objects/s"] =
        benchmark::Counter(2000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildFromParsed)->Unit(benchmark::kMillisecond);

void BM_LoadSceneText(benchmark::State& state) {
    registerBenchTypes();
    const std::string& text = sceneText();
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<engine::Engine>();
        e->log().setEcho(false);
        engine::Scene& scene = e->createScene("Bench");
        state.ResumeTiming();
        engine::LoadResult r = engine::loadSceneText(*e, scene, text, "bench.json");
        if (!r.ok()) state.SkipWithError(r.errors.front().c_str());
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["objects/s"] =
        benchmark::Counter(2000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadSceneText)->Unit(benchmark::kMillisecond);

// One spawn of a 10-object template (what a gun does per bullet, a wave per enemy).
void BM_InstantiateTemplate(benchmark::State& state) {
    registerBenchTypes();
    engine::Engine e;
    e.log().setEcho(false);
    e.createScene("Bench");
    std::string group = makeScene(1);
    // Strips the array around the single group: start 1 skips "[", and a length of size - 4 also
    // leaves out the closing "\n]\n". The newline left in front is plain JSON whitespace.
    auto doc = engine::json::parse(std::string_view(group).substr(1, group.size() - 4), "group.json");
    if (!doc) {
        state.SkipWithError(doc.error.format().c_str());
        return;
    }
    engine::templateLibrary(e).define("bench/group", *doc.value);
    std::size_t n = 0;
    for (auto _ : state) {
        engine::SceneObject* o =
            engine::instantiate(e, engine::TemplateRef{"bench/group"}, engine::Vec3(0), engine::kIdentity);
        benchmark::DoNotOptimize(o);
        // Clears the scene after every 256 spawns, untimed, so that it does not grow with the
        // iteration count. The loop walks a copy of the root list because destroying roots may
        // change the original.
        if (++n % 256 == 0) {
            state.PauseTiming();
            e.frame(1.0 / 60);
            for (engine::SceneObject* root : std::vector<engine::SceneObject*>(e.activeScene()->roots()))
                e.destroyImmediate(*root);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_InstantiateTemplate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
