// The scene manager. A staged load runs one step per frame at the end of the frame:
//   parse (progress 0.1) → create objects, a budget per frame (to 0.6) → resolve refs (0.65) →
//   each added load stage (to 0.9) → hold at exactly 0.9 until allowSceneActivation → activate (1.0).
// The new scene's roots are held inactive while it builds, so nothing in it wakes before activation.
#include "platform/engine/scene_manager.h"

#include <algorithm>
#include <exception>

#include "platform/engine/json.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/templates.h"

namespace engine {

namespace {
// Loads scenes in two ways: loadScene does it within one call, while loadSceneAsync queues a
// Pending that run advances by one step at each EndOfFrame. Only the front of queue_, which
// current_ points to, makes progress; later loads wait until it activates or fails. Both endings
// pop the queue and so free the Pending, whereas its AsyncOperation stays in ops_ for the caller.
// setContentRoot has to come first, because names are checked against the list it reads.
constexpr float kParsed = 0.1f;
constexpr float kCreated = 0.6f;
constexpr float kResolved = 0.65f;
constexpr float kReady = 0.9f;
} // namespace

struct SceneManager::Pending {
    enum class Stage { Parse, Create, Resolve, Extra, Ready };
    AsyncOperation* op = nullptr;
    std::string name;
    int buildIndex = -1;
    bool additive = false;
    Stage stage = Stage::Parse;
    Scene* scene = nullptr;
    std::unique_ptr<SceneBuilder> builder;
    std::vector<std::pair<std::string, LoadStage>> stages; // as they were when the load started
    std::size_t stageIndex = 0;
    // Calls already made to the current stage; goes back to 0 when the next stage begins.
    int stageStep = 0;
};

const AsyncOperation* SceneManager::currentLoad() const { return current_ ? current_->op : nullptr; }

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
    engine_.addSystem(Engine::Phase::EndOfFrame, this);
}

SceneManager::~SceneManager() {
    engine_.removeSystem(this);
}

// Returns the manager already registered with the engine, if there is one, so a second install
// does not replace it or its queue.
SceneManager& SceneManager::install(Engine& engine) {
    if (SceneManager* m = engine.service<SceneManager>()) return *m;
    return engine.setService(std::make_unique<SceneManager>(engine));
}

// The root and both caches change before build.json is read, so a failure does not bring the
// previous list back. Names are appended one at a time: for ["a", 5] the call returns false with
// "a" listed.
bool SceneManager::setContentRoot(std::filesystem::path root, std::string* error) {
    root_ = std::move(root);
    scenes_.clear();
    parsed_.clear();
    templateLibrary(engine_).setContentRoot(root_);
    std::filesystem::path file = root_ / "build.json";
    auto fail = [&](std::string message) {
        // Logged first, because the move below may empty message.
        engine_.log().error(message);
        if (error) *error = std::move(message);
        return false;
    };
    auto text = json::readFile(file);
    if (!text) return fail(file.string() + ": cannot read the file");
    json::ParseResult r = json::parse(*text, file.string());
    if (!r) return fail(r.error.format());
    const json::Value* list = r.value->find("scenes");
    if (!list || !list->isArray())
        return fail(file.string() + ":" + std::to_string(list ? list->line() : r.value->line()) +
                    ": \"scenes\" must be a list of scene names");
    for (const json::Value& s : list->items()) {
        if (!s.isString() || s.asString().empty())
            return fail(file.string() + ":" + std::to_string(s.line()) +
                        ": a scene name must be a non-empty string");
        scenes_.push_back(s.asString());
    }
    return true;
}

// Reuses the parsed file while both its modification time and its size match the cached ones. The
// result is shared, so a load keeps its document even if the cache entry is replaced or erased
// meanwhile. A file that cannot be read or parsed loses its entry and gives null.
std::shared_ptr<const json::Value> SceneManager::document(std::string_view name) {
    const std::filesystem::path file = sceneFile(name);
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(file, ec);
    // The size is asked for only if the time could be read, so the single check of ec below covers
    // both calls.
    const std::uintmax_t size = ec ? 0 : std::filesystem::file_size(file, ec);
    auto it = parsed_.find(name);
    if (ec) {
        if (it != parsed_.end()) parsed_.erase(it);
        return nullptr;
    }
    if (it != parsed_.end() && it->second.time == time && it->second.size == size) return it->second.value;
    auto text = json::readFile(file);
    json::ParseResult r = text ? json::parse(*text, file.string()) : json::ParseResult{};
    if (!text || !r) {
        if (it != parsed_.end()) parsed_.erase(it);
        return nullptr;
    }
    Parsed entry{time, size, std::make_shared<const json::Value>(std::move(*r.value))};
    auto value = entry.value;
    parsed_.insert_or_assign(std::string(name), std::move(entry));
    return value;
}

// A name listed twice gives its first index; an unlisted one gives -1.
int SceneManager::buildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i] == name) return static_cast<int>(i);
    return -1;
}

std::filesystem::path SceneManager::sceneFile(std::string_view name) const {
    return root_ / "scenes" / (std::string(name) + ".json");
}

std::string SceneManager::nameAt(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) return {};
    return scenes_[static_cast<std::size_t>(buildIndex)];
}

// The file is read before anything is unloaded, so an unknown name or an unreadable file returns
// null and leaves the present scenes alone. Errors found later, while the text is loaded, still
// return the scene and are left in lastErrors_.
Scene* SceneManager::loadScene(std::string_view name, bool additive) {
    lastErrors_.clear();
    int index = buildIndexOf(name);
    if (index < 0) {
        lastErrors_.push_back("loadScene: '" + std::string(name) + "' is not in the build list");
        engine_.log().error(lastErrors_.back());
        return nullptr;
    }
    std::filesystem::path file = sceneFile(name);
    auto text = json::readFile(file);
    if (!text) {
        lastErrors_.push_back(file.string() + ": cannot read the file");
        engine_.log().error(lastErrors_.back());
        return nullptr;
    }
    if (!additive) {
        // Collected first, so that engine_.scenes() is not being walked while scenes are unloaded.
        // The scene of a staged load in progress is spared, since its Pending still points to it.
        std::vector<Scene*> old;
        for (const auto& s : engine_.scenes())
            if (!current_ || s.get() != current_->scene) old.push_back(s.get());
        for (Scene* s : old)
            engine_.unloadScene(*s);
    }
    Scene& scene = engine_.createScene(std::string(name), index);
    if (!additive) engine_.setActiveScene(&scene);
    LoadResult r = loadSceneText(engine_, scene, *text, file.string());
    lastErrors_ = std::move(r.errors);
    return &scene;
}

Scene* SceneManager::loadScene(int buildIndex, bool additive) {
    std::string name = nameAt(buildIndex);
    if (name.empty()) {
        lastErrors_ = {"loadScene: no scene at build index " + std::to_string(buildIndex)};
        engine_.log().error(lastErrors_.back());
        return nullptr;
    }
    return loadScene(name, additive);
}

AsyncOperation& SceneManager::loadSceneAsync(std::string_view name, bool additive) {
    // Allocated on its own, so the reference handed out stays valid when ops_ grows.
    AsyncOperation& op = *ops_.emplace_back(std::make_unique<AsyncOperation>());
    op.sceneName = std::string(name);
    int index = buildIndexOf(name);
    if (index < 0) {
        op.errors.push_back("loadSceneAsync: '" + std::string(name) + "' is not in the build list");
        engine_.log().error(op.errors.back());
        op.isDone = true;
        return op;
    }
    auto p = std::make_unique<Pending>();
    p->op = &op;
    p->name = std::string(name);
    p->buildIndex = index;
    p->additive = additive;
    p->stages = stages_;
    queue_.push_back(std::move(p));
    if (!current_) current_ = queue_.front().get();
    return op;
}

AsyncOperation& SceneManager::loadSceneAsync(int buildIndex, bool additive) {
    std::string name = nameAt(buildIndex);
    // An index outside the list turns into a name such as "#7", so the unknown-name path returns a
    // finished operation carrying an error.
    if (name.empty()) return loadSceneAsync("#" + std::to_string(buildIndex), additive);
    return loadSceneAsync(name, additive);
}

void SceneManager::addLoadStage(std::string name, LoadStage stage) {
    for (auto& s : stages_)
        if (s.first == name) {
            // Replaced in place, so the stage keeps its turn in the order. Loads already queued
            // hold their own copy and still call the earlier function.
            s.second = std::move(stage);
            return;
        }
    stages_.emplace_back(std::move(name), std::move(stage));
}

void SceneManager::removeLoadStage(std::string_view name) {
    stages_.erase(
        std::remove_if(stages_.begin(), stages_.end(), [&](const auto& s) { return s.first == name; }),
        stages_.end());
}

void SceneManager::run(Engine&, Engine::Phase phase) {
    if (phase != Engine::Phase::EndOfFrame || !current_) return;
    try {
        step(*current_);
    } catch (const std::exception& e) {
        // A std::exception leaving step ends this load only; the next one in the queue gets its
        // first step at a later EndOfFrame.
        finishFailed(*current_, "loading " + current_->name + ": " + e.what());
    }
}

namespace {
void raise(AsyncOperation& op, float to) {
    // Progress never moves backwards here and stops at 0.9; 1.0 is written only by activate.
    op.progress = std::max(op.progress, std::min(to, kReady));
}
} // namespace

// Ends the load and frees p through pop_front, so a caller must return without touching p again.
// The error is taken by value and the operation outlives p, so both can be used throughout.
void SceneManager::finishFailed(Pending& p, std::string error) {
    engine_.log().error(error);
    p.op->errors.push_back(std::move(error));
    if (p.scene) engine_.unloadScene(*p.scene);
    p.op->scene = nullptr;
    p.op->isDone = true;
    lastErrors_ = p.op->errors;
    queue_.pop_front();
    current_ = queue_.empty() ? nullptr : queue_.front().get();
}

// Performs one stage's work per call, except that a Resolve without added stages and the last
// Extra stage go on to the ready check in the same frame. On return p may be gone, because a
// failed parse and an activation both free it.
void SceneManager::step(Pending& p) {
    AsyncOperation& op = *p.op;
    switch (p.stage) {
    case Pending::Stage::Parse: {
        p.scene = &engine_.createScene(p.name, p.buildIndex);
        op.scene = p.scene;
        LoadOptions options;
        options.holdInactive = true;
        p.builder = std::make_unique<SceneBuilder>(engine_, *p.scene, options);
        std::shared_ptr<const json::Value> doc = document(p.name);
        // A file that cannot be read or parsed goes the long way, for the builder's own error line.
        if (!(doc ? p.builder->setDocument(std::move(doc), sceneFile(p.name).string())
                  : p.builder->readFile(sceneFile(p.name)))) {
            // Copied out before the reset, since the errors belong to the builder's result.
            std::string why =
                p.builder->result().errors.empty() ? "cannot read" : p.builder->result().errors.back();
            p.builder.reset();
            finishFailed(p, why);
            return;
        }
        raise(op, kParsed);
        p.stage = Pending::Stage::Create;
        return;
    }
    case Pending::Stage::Create: {
        bool done;
        {
            Engine::LoadBatch batch(engine_);
            done = p.builder->buildSome(objectsPerFrame_);
            batch.finish();
        }
        // Progress counts roots, not objects: 3 of 4 roots built give 0.1 + 0.5 * 0.75 = 0.475. A
        // scene without roots counts as complete, which avoids dividing by zero.
        std::size_t n = p.builder->rootCount();
        raise(op,
              kParsed + (kCreated - kParsed) * (n ? static_cast<float>(p.builder->rootsBuilt()) / n : 1.0f));
        if (done) p.stage = Pending::Stage::Resolve;
        return;
    }
    case Pending::Stage::Resolve:
        p.builder->resolveRefs();
        raise(op, kResolved);
        p.stage = p.stages.empty() ? Pending::Stage::Ready : Pending::Stage::Extra;
        if (p.stage == Pending::Stage::Ready) break;
        return;
    case Pending::Stage::Extra: {
        auto& [stageName, stage] = p.stages[p.stageIndex];
        LoadStageContext ctx{engine_, *p.scene, op, p.stageStep++, 0.0f};
        // Starts as true so that a stage that throws counts as finished: its error is recorded and
        // the load goes on with the next stage.
        bool done = true;
        try {
            done = stage(ctx);
        } catch (const std::exception& e) {
            op.errors.push_back("load stage " + stageName + ": " + e.what());
            engine_.log().error(op.errors.back());
        } catch (...) {
            op.errors.push_back("load stage " + stageName + ": unknown exception");
            engine_.log().error(op.errors.back());
        }
        float part = done ? 1.0f : std::clamp(ctx.progress, 0.0f, 1.0f);
        float n = static_cast<float>(p.stages.size());
        // Each stage gets an equal share of the range: the second of two stages reporting 0.5
        // gives 0.65 + 0.25 * 1.5 / 2 = 0.8375.
        raise(op, kResolved + (kReady - kResolved) * (static_cast<float>(p.stageIndex) + part) / n);
        if (done) {
            ++p.stageIndex;
            p.stageStep = 0;
        }
        if (p.stageIndex < p.stages.size()) return;
        p.stage = Pending::Stage::Ready;
        break;
    }
    case Pending::Stage::Ready:
        break;
    }
    // Ready: hold at exactly 0.9 until the game allows activation.
    op.progress = kReady;
    // Tested again at each EndOfFrame while the load is held, and a held load also keeps back
    // those queued behind it.
    if (op.allowSceneActivation) activate(p);
}

// For a load that is not additive, the other scenes are unloaded and the new one is made active
// before the builder activates it, so code run by that activation already finds the new scene in
// place.
void SceneManager::activate(Pending& p) {
    if (!p.additive) {
        std::vector<Scene*> old;
        for (const auto& s : engine_.scenes())
            if (s.get() != p.scene) old.push_back(s.get());
        for (Scene* s : old)
            engine_.unloadScene(*s);
        engine_.setActiveScene(p.scene);
    }
    p.builder->activate();
    AsyncOperation& op = *p.op;
    LoadResult r = p.builder->takeResult();
    op.errors.insert(op.errors.end(), r.errors.begin(), r.errors.end());
    lastErrors_ = op.errors;
    op.progress = 1.0f;
    op.isDone = true;
    // Frees p, so everything needed from it has been used by now.
    queue_.pop_front();
    current_ = queue_.empty() ? nullptr : queue_.front().get();
}

} // namespace engine
