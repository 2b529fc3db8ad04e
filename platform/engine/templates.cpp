// The template library and both kinds of copy: from a stored template (built like content) and from a
// live object tree (fields copied through the registry, internal refs moved to the copy).
#include "platform/engine/templates.h"

#include <exception>
#include <unordered_set>

#include "platform/engine/engine.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

namespace engine {

// Turns template names and live objects into new object trees. A name goes through the library,
// which reads and parses the file once and keeps the result or the failure, and SceneBuilder then
// makes the objects. A live tree is copied in two passes, objects and components first, field
// values second. Both ways work inside a LoadBatch and settle placement and references before
// batch.finish(), because objects count as inactive while loading. An error string can come back
// together with a non-null root.
TemplateLibrary::TemplateLibrary(std::filesystem::path contentRoot) : root_(std::move(contentRoot)) {}

void TemplateLibrary::setContentRoot(std::filesystem::path root) {
    root_ = std::move(root);
    // Templates defined in code stay; read ones are forgotten.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.defined)
            ++it;
        else
            it = entries_.erase(it);
    }
}

namespace {

// Names come from content: keep them inside the content root.
bool safeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The test is <= so that a trailing slash is caught: for "a/" start reaches 2, the size, and
    // the empty last segment is refused. "a//b" and "a/../b" fail on their middle segment.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        std::string_view seg =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

} // namespace

const TemplateSource* TemplateLibrary::find(std::string_view name, std::string* error) {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        Entry e;
        if (!safeName(name)) {
            e.error = "not a template name";
        } else {
            // The templates folder wins over the root when both have the file. The search stops at
            // the first regular file, even if reading or parsing it then fails.
            std::filesystem::path candidates[] = {root_ / "templates" / (std::string(name) + ".json"),
                                                  root_ / (std::string(name) + ".json")};
            std::optional<std::string> text;
            std::filesystem::path used;
            for (const auto& c : candidates) {
                std::error_code ec;
                if (!std::filesystem::is_regular_file(c, ec)) continue;
                text = json::readFile(c);
                used = c;
                break;
            }
            if (!text) {
                e.error = "no file " + candidates[0].string();
            } else if (json::ParseResult r = json::parse(*text, used.string()); !r) {
                e.error = r.error.format();
            } else if (!r.value->isObject()) {
                e.error = used.string() + ": a template is one object";
            } else {
                e.source = std::make_unique<TemplateSource>(
                    TemplateSource{std::string(name), used.string(), std::move(*r.value)});
            }
        }
        // Failures are stored too, so a missing or broken template is not read from disk again
        // until its entry is dropped or replaced by define().
        it = entries_.emplace(std::string(name), std::move(e)).first;
    }
    if (!it->second.source && error) *error = it->second.error;
    // The library keeps ownership. The pointer holds until setContentRoot drops the entry, clear()
    // runs or define() replaces the same name. It is null on failure.
    return it->second.source.get();
}

void TemplateLibrary::define(std::string name, json::Value root, std::string file) {
    Entry e;
    e.source = std::make_unique<TemplateSource>(TemplateSource{name, std::move(file), std::move(root)});
    e.defined = true;
    // Replaces whatever was kept under that name, a stored failure included, and destroys the old
    // source. The defined flag keeps the entry through setContentRoot, but not through clear().
    entries_[std::move(name)] = std::move(e);
}

void TemplateLibrary::clear() {
    entries_.clear();
}

TemplateLibrary& templateLibrary(Engine& engine) {
    // Created on first use and then shared as a service of this engine, so callers see the same
    // entries.
    if (TemplateLibrary* lib = engine.service<TemplateLibrary>()) return *lib;
    return engine.setService(std::make_unique<TemplateLibrary>());
}

namespace {

SceneObject* failed(Engine& engine, std::string* error, std::string message) {
    // Logged before the message is moved into error. The null return lets callers report and leave
    // in one statement.
    engine.log().error(message);
    if (error) *error = std::move(message);
    return nullptr;
}

Scene* targetScene(Engine& engine, SceneObject* parent) {
    if (parent) return parent->scene();
    return engine.activeScene();
}

} // namespace

namespace {
SceneObject* build(Engine& engine, const TemplateRef& ref, Vec3 position, Quat rotation, SceneObject* parent,
                   std::string* error, bool wake, Scene* into = nullptr) {
    std::string why;
    const TemplateSource* source = templateLibrary(engine).find(ref.name, &why);
    if (!source)
        return failed(engine, error, "instantiate: unknown template '" + ref.name + "' (" + why + ")");
    // An explicit scene comes first, then the parent's scene, then the active one.
    Scene* scene = into ? into : targetScene(engine, parent);
    if (!scene) return failed(engine, error, "instantiate '" + ref.name + "': no active scene");
    SceneBuilder b(engine, *scene);
    SceneObject* root = nullptr;
    {
        Engine::LoadBatch batch(engine);
        root = b.buildTemplate(*source, parent);
        if (root) {
            // Set after the root is attached, and in world space, so a parent's own placement does
            // not shift the result.
            root->transform().setPosition(position);
            root->transform().setRotation(rotation);
            // Must come before batch.finish(): the root is then already inactive when loading
            // ends, and its components are not woken.
            if (!wake) root->setActive(false);
        }
        b.resolveRefs();
        batch.finish();
    }
    // Content errors do not cancel the build. The caller gets the root and only the first error,
    // so a non-null result alone does not mean the template was free of errors.
    if (error && !b.result().errors.empty()) *error = b.result().errors.front();
    return root;
}
} // namespace

SceneObject* instantiate(Engine& engine, const TemplateRef& ref, Vec3 position, Quat rotation,
                         SceneObject* parent, std::string* error) {
    return build(engine, ref, position, rotation, parent, error, true);
}

SceneObject* instantiateInactive(Engine& engine, const TemplateRef& ref, Scene* scene, std::string* error) {
    return build(engine, ref, Vec3(0.0f), Quat(1, 0, 0, 0), nullptr, error, false, scene);
}

namespace {

struct CopyState {
    // Pairs each original object and component with its copy, for moving references in the second
    // pass.
    RefRemap map;
    std::vector<std::pair<Component*, Component*>> components; // original, copy
    std::unordered_set<const SceneObject*> made;               // copies, when the parent is in the original
    std::string error;
};

SceneObject& copyTree(SceneObject& from, Scene& scene, SceneObject* parent, CopyState& st) {
    SceneObject& to = scene.createObject(from.name(), parent);
    st.map.add(&from, &to);
    // Recorded before the children are walked. If A is copied with its own child B as parent, the
    // copy hangs under B; when the walk reaches B it meets that copy, and without this set it
    // would copy it again without end.
    st.made.insert(&to);
    to.setTag(from.tag());
    to.setLayer(from.layer());
    to.setStatic(from.isStatic());
    to.transform().setLocalPosition(from.transform().localPosition());
    to.transform().setLocalRotation(from.transform().localRotation());
    to.transform().setLocalScale(from.transform().localScale());
    if (!from.activeSelf()) to.setActive(false);
    for (const auto& c : from.components()) {
        if (!c) continue;
        const TypeInfo* info = registry().find(*c);
        std::unique_ptr<Component> made = info ? info->create() : nullptr;
        if (!made) {
            // A component that cannot be created is left out and the copy goes on; only the first
            // such problem is kept as the error.
            if (st.error.empty())
                st.error = "instantiate: " + std::string(info ? info->name : std::string(typeid(*c).name())) +
                           " on " + from.path() + " cannot be copied (not registered)";
            continue;
        }
        // Set before the component is attached, so addComponent already sees the right enabled
        // state.
        made->setEnabled(c->enabled());
        Component& added = to.addComponent(std::move(made));
        st.map.add(c.get(), &added);
        st.components.emplace_back(c.get(), &added);
    }
    // Children may be added by a component's code meanwhile: copy the list first.
    std::vector<SceneObject*> children = from.children();
    for (SceneObject* ch : children)
        if (!st.made.count(ch)) copyTree(*ch, scene, &to, st); // a copy placed under its own original
    return to;
}

} // namespace

SceneObject* instantiate(SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent,
                         std::string* error) {
    Engine& engine = original.engine();
    Scene* scene =
        parent ? parent->scene() : (engine.activeScene() ? engine.activeScene() : original.scene());
    if (!scene) return failed(engine, error, "instantiate '" + original.name() + "': no scene");
    CopyState st;
    SceneObject* root = nullptr;
    {
        Engine::LoadBatch batch(engine);
        root = &copyTree(original, *scene, parent, st);
        // Runs once the whole tree exists, so the map is complete and a field may refer to an
        // object copied later than its owner. info is not null here, because copyTree lists only
        // components whose type was found in the registry.
        for (auto& [from, to] : st.components) {
            const TypeInfo* info = registry().find(*from);
            for (const FieldInfo* f : info->allFields()) {
                void* dst = f->address(to);
                f->codec->copy(f->address(from), dst);
                // The plain copy leaves references as they were in the original; this moves those
                // that point into the copied tree over to the matching copies.
                if (f->codec->hasRefs()) f->codec->remap(dst, st.map);
            }
        }
        // Replaces the local position and rotation taken over by copyTree with the requested world
        // ones; the local scale stays as copied.
        root->transform().setPosition(position);
        root->transform().setRotation(rotation);
        batch.finish();
    }
    if (!st.error.empty()) {
        engine.log().error(st.error);
        if (error) *error = st.error;
    }
    return root;
}

} // namespace engine
