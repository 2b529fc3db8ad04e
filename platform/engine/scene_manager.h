// The scene manager (an engine service): the build list from build.json, synchronous loads by name or
// build index, and staged background loads whose progress is real and holds at exactly 0.9 until the
// game allows activation; activation happens at the end of a frame (old scenes unloaded, persistent
// objects kept, the new scene woken in file order).
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/routine.h"

namespace engine {

class SceneBuilder;
namespace json {
class Value;
}

struct AsyncOperation {
    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    float progress = 0;               // 0..1, never goes back; exactly 0.9 while waiting for activation
    bool allowSceneActivation = true; // false holds the finished load at 0.9
    bool isDone = false;              // the scene is active and awake
    std::string sceneName;
    Scene* scene = nullptr;          // the scene being built (inactive until activation)
    std::vector<std::string> errors; // content errors met while loading

    // For a routine: co_await engine::waitFor(op.done());
    const Waitable& done() const { return done_; }

private:
    struct Done final : Waitable {
        explicit Done(const AsyncOperation* o) : op(o) {}
        bool isDone() const override { return op->isDone; }
        const AsyncOperation* op;
    };
    Done done_{this};
};

// What a load stage sees; it may keep its own state between calls through `step`.
struct LoadStageContext {
    Engine& engine;
    Scene& scene; // built, refs resolved, nothing awake yet
    AsyncOperation& op;
    int step = 0;       // 0 on the first call of this stage for this load
    float progress = 0; // the stage sets its own 0..1 progress
};
// One call per frame until it returns true; a synchronous load calls it in a loop.
using LoadStage = std::function<bool(LoadStageContext&)>;

class SceneManager : public Engine::System {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager() override;

    // The engine's scene manager, created (and hooked into the end of the frame) on first call.
    static SceneManager& install(Engine& engine);

    // Reads root/build.json ({"scenes": [names]}); templates are read from the same root.
    bool setContentRoot(std::filesystem::path root, std::string* error = nullptr);
    const std::filesystem::path& contentRoot() const { return root_; }
    const std::vector<std::string>& buildScenes() const { return scenes_; } // index 0 = boot scene
    int buildIndexOf(std::string_view name) const;                          // -1 when not listed

    // Loads now: the other scenes (not the persistent one) are unloaded, the new one is woken and made
    // active. nullptr when the scene is unknown or its file unreadable (lastErrors says why).
    Scene* loadScene(std::string_view name, bool additive = false);
    Scene* loadScene(int buildIndex, bool additive = false);
    // Starts a staged load; the operation lives as long as the manager. An unknown scene gives an
    // operation that is done at once with an error and no scene.
    AsyncOperation& loadSceneAsync(std::string_view name, bool additive = false);
    AsyncOperation& loadSceneAsync(int buildIndex, bool additive = false);
    bool isLoading() const { return current_ != nullptr; }
    const AsyncOperation* currentLoad() const; // the staged load in progress, or nullptr

    // Extra stages (the navmesh bake) run after the objects exist and before activation, in add order.
    void addLoadStage(std::string name, LoadStage stage);
    void removeLoadStage(std::string_view name);

    const std::vector<std::string>& lastErrors() const { return lastErrors_; } // of the last load

    // A scene file parsed, kept while the file keeps its size and time, so each mission's load (and the
    // menu's look at the campaign) does not parse it again. nullptr when unreadable or broken.
    std::shared_ptr<const json::Value> document(std::string_view name);

    // Objects created per frame by a staged load (progress moves as they are made).
    void setObjectsPerFrame(std::size_t n) { objectsPerFrame_ = n ? n : 1; }

    void run(Engine& engine, Engine::Phase phase) override;

private:
    struct Pending;
    std::filesystem::path sceneFile(std::string_view name) const;
    std::string nameAt(int buildIndex) const;
    void step(Pending& p);
    void activate(Pending& p);
    void finishFailed(Pending& p, std::string error);

    Engine& engine_;
    std::filesystem::path root_ = "content";
    std::vector<std::string> scenes_;
    std::vector<std::pair<std::string, LoadStage>> stages_;
    std::deque<std::unique_ptr<AsyncOperation>> ops_; // stable addresses for the game
    std::deque<std::unique_ptr<Pending>> queue_;      // staged loads, one at a time
    Pending* current_ = nullptr;
    std::vector<std::string> lastErrors_;
    std::size_t objectsPerFrame_ = 500;
    struct Parsed {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        std::shared_ptr<const json::Value> value;
    };
    std::map<std::string, Parsed, std::less<>> parsed_; // by scene name
};

} // namespace engine
