// The scene loader. Sections: error lines and object keys; template overrides (`set`); building objects,
// components and children; ref fix-ups and activation; the whole-file entry points and validation.
//
// Template overrides are merged before decoding, so every field is decoded exactly once: a queued ref
// fix-up points into a field that nothing will replace before the fix-ups run.
#include "platform/engine/loader.h"

#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/engine/codecs.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_impl.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"

namespace engine {

namespace {

// Checked before a template's name is pushed, so 32 names may be open at once and the 33rd level
// becomes a placeholder with an error. This bounds long chains; a template that uses itself is
// caught earlier by name.
constexpr int kMaxTemplateNesting = 32;

// The table is a function-local static, built on first use, so addObjectKey can be called from
// another file's static initialiser whatever the initialisation order.
std::map<std::string, ObjectKeyHandler, std::less<>>& objectKeys() {
    static std::map<std::string, ObjectKeyHandler, std::less<>> keys;
    return keys;
}

// These are the keys applyProps either handles itself or leaves to the build functions. It tests
// them before the handler table, so a handler under one of these names could not run; addObjectKey
// drops it instead. A key added to applyProps belongs here too.
bool isBuiltinKey(std::string_view k) {
    for (std::string_view b : {"name", "tag", "layer", "active", "static", "position", "rotation", "scale",
                               "components", "children", "use", "set", "lazyChildren"})
        if (k == b) return true;
    return false;
}

// An empty rel is the template root, so its child "Gun" gets the path "Gun" and not "/Gun"; one
// level down, "Gun" and "Muzzle" give "Gun/Muzzle". Override paths are compared with this form as
// plain text.
std::string join(const std::string& rel, std::string_view name) {
    if (rel.empty()) return std::string(name);
    return rel + "/" + std::string(name);
}

// "./Gun/Muzzle/" → "Gun/Muzzle"
std::string normalisePath(std::string_view p) {
    // The "./" prefixes go first, so that "./." shrinks to "." and the next test turns it into the
    // empty path, which stands for the template root. "././Gun//" becomes "Gun".
    while (p.substr(0, 2) == "./")
        p.remove_prefix(2);
    if (p == ".") p = {};
    while (!p.empty() && p.back() == '/')
        p.remove_suffix(1);
    return std::string(p);
}

// One `set` entry of a template instance.
struct Override {
    std::string key;  // as written, for messages
    std::string path; // inside the template that the instance uses
    std::string type; // component type name
    // Borrowed from the JSON that holds the `set`; the nodes must stay in place while the instance
    // is built.
    const json::Value* fields = nullptr;
    std::string file;
    int line = 0;
    // Stays null until applyFields hands the entry to a component. Entries still null when their
    // instance is finished are reported as errors by buildInstance.
    const Component* appliedTo = nullptr; // first matching component wins
};

// An override as seen from some template root: the path is relative to that root.
struct OvRef {
    // Shared by the lists of every nesting level the override passes through, so appliedTo set
    // deep inside one template is seen by the instance that wrote the entry.
    Override* ov;
    std::string path;
};
using OvList = std::vector<OvRef>;

} // namespace

void addObjectKey(std::string key, ObjectKeyHandler handler) {
    if (isBuiltinKey(key)) return;
    // Assignment through operator[] means a second registration of the same key replaces the first
    // handler.
    objectKeys()[std::move(key)] = std::move(handler);
}

// ---- the builder ----

struct SceneBuilder::Impl {
    Impl(Engine& e, Scene& s, LoadOptions o) : engine(e), scene(s), options(o) {}

    Engine& engine;
    Scene& scene;
    LoadOptions options;
    std::shared_ptr<const json::Value> document; // shared with the scene manager's parsed-file cache
    // Its address matters as well as its text: deferrable recognises nodes of the scene document
    // by comparing the file reference with this member. Template builds pass an interned string
    // instead.
    std::string file;
    // Index of the next document root to build; buildSome resumes from here.
    std::size_t next = 0;
    std::size_t objects = 0;
    // Filled by codecs through DecodeContext::deferred and drained by resolveRefs. Entries point
    // into component fields, so those components must still exist when the refs are resolved.
    std::vector<PendingRef> pending;
    std::vector<std::pair<Ref<SceneObject>, bool>> held; // root, authored active flag
    std::deque<Override> overrides;                      // stable addresses for OvRef
    std::vector<std::string> templateStack;              // names being expanded (cycles)
    std::set<std::string, std::less<>> files;            // file names queued refs point at
    LoadResult result;
    SceneObject* reuse = nullptr; // the next object made is this one (a deferred build)

    // A set does not move its elements when it grows, so the returned reference holds for the
    // builder's lifetime. Interning the same name again returns the same string.
    const std::string& intern(std::string_view f) { return *files.emplace(f).first; }

    // Null covers both a missing document and one of the wrong shape. setDocument reports the
    // second case, while buildSome takes null to mean there is nothing left to do.
    const std::vector<json::Value>* roots() const {
        if (!document) return nullptr;
        if (document->isArray()) return &document->items();
        if (const json::Value* o = document->find("objects"); o && o->isArray()) return &o->items();
        return nullptr;
    }

    void error(std::string_view f, int line, std::string_view message) {
        std::string text(f);
        if (line > 0) text += ":" + std::to_string(line);
        text += ": ";
        text += message;
        if (options.logErrors) engine.log().error(text);
        result.errors.push_back(std::move(text));
    }

    DecodeContext context(SceneObject& self, const std::string& f) {
        DecodeContext ctx;
        ctx.self = &self;
        ctx.scene = &scene;
        ctx.deferred = &pending;
        ctx.file = f;
        ctx.checkAssets = options.checkAssets;
        return ctx;
    }

    SceneObject& create(std::string name, SceneObject* parent, bool top) {
        if (SceneObject* into = std::exchange(reuse, nullptr)) { // a deferred object's contents
            into->setName(std::move(name));
            ++objects;
            return *into;
        }
        SceneObject& o = scene.createObject(std::move(name), parent);
        ++objects;
        if (top && options.holdInactive) {
            o.setActive(false); // before any component: nothing can wake until activate()
            // Starts as true because an object without an "active" key counts as active; setActive
            // below overwrites the flag if the file says otherwise.
            held.emplace_back(Ref<SceneObject>(&o), true);
        }
        return o;
    }

    // For a held root this only records the wish, and the object stays off until activate(). The
    // last write wins: a template root with "active": false used by an instance with "active":
    // true ends up recorded as true.
    void setActive(SceneObject& o, bool on, bool top) {
        if (top && options.holdInactive) {
            for (auto& h : held)
                if (h.first.get() == &o) h.second = on;
            return;
        }
        o.setActive(on);
    }

    // The name an object will get (a template instance without one takes its template root's).
    std::string authoredName(const json::Value& node) {
        // The object's own name wins over the template's. The recursion handles a template whose
        // root is itself an unnamed instance of another template. buildChildren needs this name
        // before the child exists, to work out which overrides reach it.
        if (const json::Value* n = node.find("name"); n && n->isString()) return n->asString();
        if (const json::Value* u = node.find("use"); u && u->isString()) {
            constexpr std::string_view kPrefix = "template:";
            if (u->asString().compare(0, kPrefix.size(), kPrefix) == 0)
                if (const TemplateSource* t =
                        templateLibrary(engine).find(u->asString().substr(kPrefix.size())))
                    return authoredName(t->root);
        }
        return {};
    }

    // Leaves out untouched on failure, so callers put their fallback name there first and build
    // the object anyway. '/' and '#' are refused because override keys such as "Gun/Muzzle#Light"
    // use them as separators.
    bool validName(const json::Value* n, const std::string& f, int line, std::string& out) {
        if (!n) {
            // There is no name value to point at, so this error uses the line passed by the
            // caller; the other two use the name's own line.
            error(f, line, "object without a name");
            return false;
        }
        if (!n->isString() || n->asString().empty()) {
            error(f, n->line(), "name must be a non-empty string");
            return false;
        }
        if (n->asString().find_first_of("/#") != std::string::npos) {
            error(f, n->line(), "name '" + n->asString() + "' must not contain '/' or '#'");
            return false;
        }
        out = n->asString();
        return true;
    }

    // Runs twice on the root of a template instance, first with the template's node and then with
    // the instance's, so the instance's keys win and the keys it omits keep the template's values.
    // A bad value is reported and the remaining keys are still applied.
    void applyProps(SceneObject& o, const json::Value& node, const std::string& f, bool top) {
        for (const auto& [key, value] : node.members()) {
            const std::string_view k = key; // compared by length first
            auto keyLine = [&] { return node.keyLine(k); }; // only on errors
            // These keys are handled by the build functions; they are skipped so they don't end up
            // as unknown keys.
            if (k == "name" || k == "components" || k == "children" || k == "use" || k == "set")
                continue;
            // Only the type is checked here. The flag itself is read by lazyChildren() when build
            // reaches the children.
            if (k == "lazyChildren") {
                if (!value.isBool())
                    error(f, value.line(), key + ": expected true or false, got " + describeValue(value));
                continue;
            }
            if (k == "tag") {
                if (value.isString())
                    o.setTag(value.asString());
                else
                    error(f, value.line(), "tag: expected a string, got " + describeValue(value));
            } else if (k == "layer") {
                // isInteger also turns down 3.0, since it wants a number written without fraction
                // or exponent. The range is tested on the 64-bit value before the cast, so
                // 4294967296 is reported rather than wrapped to layer 0.
                if (!value.isInteger())
                    error(f, value.line(), "layer: expected a whole number 0-31, got " + describeValue(value));
                else if (value.asInt() < 0 || value.asInt() > 31)
                    error(f, value.line(),
                          "layer " + std::to_string(value.asInt()) + " is out of range 0-31");
                else
                    o.setLayer(static_cast<int>(value.asInt()));
            } else if (k == "active" || k == "static") {
                if (!value.isBool()) {
                    error(f, value.line(), key + ": expected true or false, got " + describeValue(value));
                } else if (k == "active") {
                    setActive(o, value.asBool(), top);
                } else {
                    o.setStatic(value.asBool());
                }
            } else if (k == "position" || k == "scale" || k == "rotation") {
                // Values are decoded into a local first, so a failed decode leaves the transform
                // as it was. The error uses the line the codec put in ctx, or the key's line if
                // that is 0.
                DecodeContext ctx = context(o, f);
                std::string why;
                if (k == "rotation") {
                    Quat q;
                    if (quatCodec().decode(value, &q, ctx, why))
                        o.transform().setLocalRotation(q);
                    else
                        error(f, ctx.line ? ctx.line : keyLine(), key + ": " + why);
                } else {
                    Vec3 v;
                    if (!vec3Codec().decode(value, &v, ctx, why))
                        error(f, ctx.line ? ctx.line : keyLine(), key + ": " + why);
                    else if (k == "position")
                        o.transform().setLocalPosition(v);
                    else
                        o.transform().setLocalScale(v);
                }
            } else if (auto h = objectKeys().find(key); h != objectKeys().end()) {
                DecodeContext ctx = context(o, f);
                std::string why;
                // A registered handler may throw; the exception becomes an error on this key and
                // the loop goes on with the next one.
                try {
                    if (!h->second(o, value, ctx, why))
                        error(f, ctx.line ? ctx.line : keyLine(), key + ": " + why);
                } catch (const std::exception& e) {
                    error(f, keyLine(), key + ": " + e.what());
                }
            } else {
                error(f, keyLine(), "unknown key '" + key + "' on object '" + o.name() + "'");
            }
        }
    }

    // One value to decode into a component field, from the component's JSON or from an override.
    struct FieldValue {
        // All members are borrowed: the key views a string in the JSON and the file points at the
        // caller's name or at Override::file. An entry is meaningful only during one applyFields
        // call.
        std::string_view key;
        const json::Value* value;
        const std::string* file;
        const json::Value* owner; // for the key's line, looked up only on errors
        int keyLine() const { return owner->keyLine(key); }
    };

    // Collects the component's own values, lays matching overrides over them, then decodes the
    // merged list. With "range": 5 in the component and "range": 8 in an override, only the 8
    // reaches the codec. This is what keeps a queued ref's target from being written a second
    // time.
    void applyFields(Component& c, const TypeInfo& info, const json::Value& node, const std::string& f,
                     const OvList& ov, const std::string& rel, SceneObject& o) {
        // The buffer is moved out for the duration of the call and handed back at the end, so its
        // capacity carries over from one component to the next.
        std::vector<FieldValue> values = std::move(fieldScratch); // reused: one vector per component costs
        values.clear();
        for (const auto& [key, value] : node.members())
            if (key != "type") values.push_back({key, &value, &f, &node});
        // List order is priority: buildInstance puts an instance's own overrides before the
        // enclosing ones, and a later entry replaces an earlier one for the same key.
        for (const OvRef& r : ov) {
            Override& x = *r.ov;
            // the first component of that type on the object takes it
            if (r.path != rel || !info.isA(x.type) || (x.appliedTo && x.appliedTo != &c)) continue;
            // Marked before the fields are decoded, so an override with a bad field gives an error
            // for that field and not also a "has no" error for the whole entry.
            x.appliedTo = &c;
            for (const auto& [key, value] : x.fields->members()) {
                FieldValue fv{key, &value, &x.file, x.fields};
                bool replaced = false;
                for (auto& v : values)
                    if (v.key == key) {
                        // The whole entry is replaced, file and owner included, so an error in the
                        // value names the place of the override rather than the template's line.
                        v = fv;
                        replaced = true;
                    }
                if (!replaced) values.push_back(fv);
            }
        }
        for (const FieldValue& v : values) {
            // Handled here for components of every type, before the lookup in the type's field
            // table.
            if (v.key == "enabled") {
                if (v.value->isBool())
                    c.setEnabled(v.value->asBool());
                else
                    error(*v.file, v.value->line(), info.name + ".enabled: expected true or false");
                continue;
            }
            const FieldInfo* field = info.findField(v.key);
            if (!field) {
                error(*v.file, v.keyLine(), "unknown field '" + std::string(v.key) + "' on " + info.name);
                continue;
            }
            DecodeContext ctx = context(o, *v.file);
            std::string why;
            // Decodes straight into the component's memory. A codec that queues a ref keeps this
            // address until resolveRefs writes through it.
            if (!field->codec->decode(*v.value, field->address(&c), ctx, why))
                error(*v.file, ctx.line ? ctx.line : v.keyLine(),
                      info.name + "." + std::string(v.key) + ": " + why);
        }
        fieldScratch = std::move(values);
    }
    std::vector<FieldValue> fieldScratch;

    // Adds to whatever the object already has: for a template instance the template's components
    // come first, then those listed on the instance. A bad entry is reported and skipped, and the
    // rest of the list is still built.
    void addComponents(SceneObject& o, const json::Value* list, const std::string& f, const OvList& ov,
                       const std::string& rel) {
        if (!list) return;
        if (!list->isArray()) {
            error(f, list->line(), "components: expected a list, got " + describeValue(*list));
            return;
        }
        for (const json::Value& c : list->items()) {
            if (!c.isObject()) {
                error(f, c.line(), "component: expected an object, got " + describeValue(c));
                continue;
            }
            const json::Value* type = c.find("type");
            if (!type || !type->isString()) {
                error(f, type ? type->line() : c.line(), "component without a \"type\"");
                continue;
            }
            const TypeInfo* info = registry().find(type->asString());
            if (!info) {
                error(f, type->line(), "unknown component type '" + type->asString() + "'");
                continue;
            }
            // A type can be registered without a factory; it is then known by name but cannot be
            // listed in a file.
            if (!info->factory) {
                error(f, type->line(), "component type '" + type->asString() + "' cannot be created");
                continue;
            }
            // Caught for each component, so an exception from creating, attaching or decoding one
            // does not stop the others. A component that was attached before the exception stays
            // on the object.
            try {
                Component& added = o.addComponent(info->create());
                applyFields(added, *info, c, f, ov, rel, o);
            } catch (const std::exception& e) {
                error(f, type->line(), info->name + ": " + e.what());
            }
        }
    }

    // A missing or non-boolean value counts as false without a message; applyProps reports the
    // wrong type.
    static bool lazyChildren(const json::Value& node) {
        const json::Value* v = node.find("lazyChildren");
        return v && v->isBool() && v->asBool();
    }

    // An inactive child of the scene file itself that no enclosing override reaches into: it can wait.
    bool deferrable(const json::Value& child, const std::string& f, const OvList& ov, const std::string& childRel) {
        // The address test limits deferral to nodes of the scene document, because the delayed
        // build keeps only that document alive. Builders without a document, such as the one in
        // deferred(), therefore build everything at once.
        if (!options.deferLazy || !document || &f != &file || !child.isObject()) return false;
        // Only a literal "active": false on the child itself counts. A child that is inactive just
        // because its template says so is built now.
        const json::Value* active = child.find("active");
        if (!active || !active->isBool() || active->asBool()) return false;
        // The delayed build starts with an empty override list, so an override aimed at this child
        // or at anything under it would be lost and reported as unmatched.
        for (const OvRef& r : ov)
            if (r.path == childRel || below(r.path, childRel)) return false;
        return true;
    }

    // Whether an override path reaches inside the object at rel (below it, not the object itself).
    static bool below(std::string_view path, std::string_view rel) {
        // With rel "Gun", "Gun/Muzzle" is below it, while "Gunner" is not, since its character at
        // index 3 is 'n' and not '/'. The length test has to come first: it excludes "Gun" itself
        // and keeps that index in range.
        return path.size() > rel.size() && path.compare(0, rel.size(), rel) == 0 && path[rel.size()] == '/';
    }

    // A named, inactive stand-in that builds the child's JSON into itself when first switched on.
    SceneObject& deferred(const json::Value& child, SceneObject& parent) {
        std::string name = authoredName(child);
        if (name.empty()) name = "Object";
        SceneObject& o = scene.createObject(std::move(name), &parent);
        ++objects;
        o.setActive(false);
        LoadOptions later = options;
        later.holdInactive = false;
        // The node is a raw pointer into the document, so the lambda also holds the shared
        // document. The file name is copied because this builder may be gone when the object is
        // switched on.
        o.deferBuild([doc = document, node = &child, f = file, later](SceneObject& self) {
            // A new builder does the work in the object's own engine and scene. Its result is
            // dropped at the end, so errors from the delayed build show up only in the log, if
            // logErrors is set.
            SceneBuilder b(self.engine(), *self.scene(), later);
            Engine::LoadBatch batch(self.engine());
            // Must be set before build(), whose first create() then fills the existing object
            // instead of making a new one.
            b.impl_->reuse = &self;
            b.impl_->build(*node, b.impl_->intern(f), self.parent(), {}, "", false);
            // Refs are resolved before the batch finishes, in the same order as in loadWith.
            b.resolveRefs();
            batch.finish();
            (void)doc; // keeps the node alive
        });
        return o;
    }

    void buildChildren(SceneObject& o, const json::Value* list, const std::string& f, const OvList& ov,
                       const std::string& rel, bool lazy = false) {
        if (!list) return;
        if (!list->isArray()) {
            error(f, list->line(), "children: expected a list, got " + describeValue(*list));
            return;
        }
        for (const json::Value& child : list->items()) {
            // Paths only matter to overrides; without any, the name lookup (through templates) is skipped.
            const std::string childRel = ov.empty() ? std::string() : join(rel, authoredName(child));
            SceneObject* built = lazy && deferrable(child, f, ov, childRel) ? &deferred(child, o)
                                                                            : build(child, f, &o, ov, childRel, false);
            if (!built) continue;
            // Done after building, when the final name is known, even one taken from a template or
            // a fallback. The siblings include children that came from the template, so an
            // instance adding a second "Muzzle" is reported too. Both objects are kept.
            for (SceneObject* sibling : o.children())
                if (sibling != built && sibling->name() == built->name()) {
                    error(f, child.line(), "duplicate name '" + built->name() + "' under '" + o.path() + "'");
                    break;
                }
        }
    }

    // Builds one node and, through buildChildren, everything under it. ov holds the overrides that
    // may reach it, with paths relative to the same root as rel. Returns null if the node, or the
    // template root it leads to, is not an object; other mistakes are reported and still give an
    // object.
    SceneObject* build(const json::Value& node, const std::string& f, SceneObject* parent, const OvList& ov,
                       const std::string& rel, bool top) {
        if (!node.isObject()) {
            error(f, node.line(), "object: expected an object, got " + describeValue(node));
            return nullptr;
        }
        if (node.find("use")) return buildInstance(node, f, parent, ov, rel, top);
        // The fallback remains if validName fails, so a nameless object is an error but its
        // contents are still built and checked.
        std::string name = "Object";
        validName(node.find("name"), f, node.line(), name);
        SceneObject& o = create(std::move(name), parent, top);
        applyProps(o, node, f, top);
        addComponents(o, node.find("components"), f, ov, rel);
        buildChildren(o, node.find("children"), f, ov, rel, lazyChildren(node));
        return &o;
    }

    // An object without its template: keeps the instance's own parts so the rest of the file still fits.
    SceneObject* placeholder(const json::Value& node, const std::string& f, SceneObject* parent,
                             const OvList& ov, const std::string& rel, bool top, std::string fallbackName) {
        // A missing name is no error here, since an instance may take its name from the template;
        // only a name that is present is validated. The instance's `set` is not applied, as there
        // are no template objects for it to reach.
        std::string name = std::move(fallbackName);
        if (const json::Value* n = node.find("name")) validName(n, f, node.line(), name);
        SceneObject& o = create(std::move(name), parent, top);
        applyProps(o, node, f, top);
        addComponents(o, node.find("components"), f, ov, rel);
        buildChildren(o, node.find("children"), f, ov, rel);
        return &o;
    }

    // Expands a template in three steps: build its root with the merged overrides, apply the
    // instance's own keys, components and children on top, then report `set` entries that found no
    // component. The caller must have checked that "use" exists.
    SceneObject* buildInstance(const json::Value& node, const std::string& f, SceneObject* parent,
                               const OvList& ov, const std::string& rel, bool top) {
        const json::Value& use = *node.find("use");
        constexpr std::string_view kPrefix = "template:";
        // The prefix is 9 characters long, so the last test refuses a bare "template:" with no
        // name after it. "template:guns/Pistol" gives the name "guns/Pistol".
        if (!use.isString() || use.asString().compare(0, kPrefix.size(), kPrefix) != 0 ||
            use.asString().size() == kPrefix.size()) {
            error(f, use.line(), "use: expected \"template:name\"");
            return placeholder(node, f, parent, ov, rel, top, "Object");
        }
        std::string name = use.asString().substr(kPrefix.size());
        std::string why;
        const TemplateSource* t = templateLibrary(engine).find(name, &why);
        if (!t) {
            error(f, use.line(), "unknown template '" + name + "'" + (why.empty() ? "" : " (" + why + ")"));
            // The fallback name is the last part of the template name: "guns/Pistol" gives
            // "Pistol". Without a slash rfind returns npos, and npos + 1 wraps to 0, which keeps
            // the whole name.
            return placeholder(node, f, parent, ov, rel, top, name.substr(name.rfind('/') + 1));
        }
        bool cycle = false;
        // The whole stack is searched, not just its top, so a loop through several templates (A
        // uses B, B uses A) is found as well.
        for (const auto& s : templateStack)
            cycle |= s == name;
        if (cycle || templateStack.size() >= kMaxTemplateNesting) {
            error(f, use.line(), cycle ? "template '" + name + "' uses itself" : "templates nested too deep");
            return placeholder(node, f, parent, ov, rel, top, name.substr(name.rfind('/') + 1));
        }

        // The instance's own overrides first, then the enclosing ones that reach into it (those win).
        OvList inner;
        std::vector<Override*> own;
        if (const json::Value* set = node.find("set")) {
            if (!set->isObject()) {
                error(f, set->line(), "set: expected an object of \"path#Type\": { fields }");
            } else {
                for (const auto& [key, value] : set->members()) {
                    int line = set->keyLine(key);
                    std::size_t hash = key.find('#');
                    // In "Gun/Muzzle#Light" the '#' is at index 10, giving the path "Gun/Muzzle"
                    // and the type "Light". A key such as "#Light" is valid and means the template
                    // root; nothing after the '#' is an error.
                    if (hash == std::string::npos || hash + 1 == key.size()) {
                        error(f, line, "set key '" + key + "' needs #ComponentType");
                        continue;
                    }
                    if (!value.isObject()) {
                        error(f, value.line(), "set '" + key + "': expected an object of fields");
                        continue;
                    }
                    // Checked before the entry is queued, so a mistyped component type gets this
                    // one message and not a second one about an unmatched override.
                    if (!registry().find(std::string_view(key).substr(hash + 1))) {
                        error(f, line,
                              "set '" + key + "': unknown component type '" + key.substr(hash + 1) + "'");
                        continue;
                    }
                    // Adding at the end of a deque leaves existing elements in place, so the
                    // pointers in OvRef lists, and those to Override::file, remain valid while
                    // nested instances add their own entries.
                    Override& x = overrides.emplace_back();
                    x.key = key;
                    x.path = normalisePath(std::string_view(key).substr(0, hash));
                    x.type = key.substr(hash + 1);
                    x.fields = &value;
                    x.file = f; // f is interned or the builder's own file name
                    x.line = line;
                    own.push_back(&x);
                    inner.push_back({&x, x.path});
                }
            }
        }
        // Rebases the enclosing overrides onto this template's root and drops those aimed
        // elsewhere. For an instance at "Car/Gun", the path "Car/Gun" becomes empty and
        // "Car/Gun/Muzzle" becomes "Muzzle". An empty rel means the instance is itself the root,
        // so its paths already fit.
        for (const OvRef& r : ov) {
            if (rel.empty())
                inner.push_back(r);
            else if (r.path == rel)
                inner.push_back({r.ov, std::string()});
            else if (below(r.path, rel))
                inner.push_back({r.ov, r.path.substr(rel.size() + 1)});
        }

        // The name is on the stack only while the template's own content is built. The instance's
        // extra children come after the pop, so they may use the same template again without
        // counting as a cycle.
        templateStack.push_back(name);
        // Both the file and the path start afresh: errors inside name the template's file, and rel
        // is empty because the paths in inner begin at the template's root.
        SceneObject* o = build(t->root, intern(t->file), parent, inner, "", top);
        templateStack.pop_back();
        if (!o) return nullptr;

        if (const json::Value* n = node.find("name")) {
            std::string newName;
            if (validName(n, f, node.line(), newName)) o->setName(std::move(newName));
        }
        // Has to follow the template build, so that the instance's values win and its components
        // and children come after the template's.
        applyProps(*o, node, f, top);
        // Takes ov and rel, not inner: parts written on the instance belong to the enclosing file,
        // so only enclosing overrides reach them, under the enclosing paths.
        addComponents(*o, node.find("components"), f, ov, rel);
        buildChildren(*o, node.find("children"), f, ov, rel);

        // Waits until the whole instance exists, since a match can happen at any depth. Only this
        // instance's own entries are checked; each enclosing one is checked by the instance that
        // wrote it.
        for (Override* x : own) {
            if (x->appliedTo) continue;
            // Used only to choose the message: either the path leads to no object, or the object
            // is there but lacks the component type.
            SceneObject* target = x->path.empty() ? o : o->find(x->path);
            if (!target)
                error(x->file, x->line,
                      "set '" + x->key + "': template '" + name + "' has no object '" + x->path + "'");
            else
                error(x->file, x->line, "set '" + x->key + "': '" + target->path() + "' has no " + x->type);
        }
        return o;
    }

    // Compares only with roots this builder has already recorded, not with others in the scene. A
    // duplicate is reported but still kept and returned in the result.
    void addRoot(SceneObject* o, const json::Value& node) {
        if (!o) return;
        for (SceneObject* r : result.roots)
            if (r->name() == o->name()) {
                error(file, node.line(), "duplicate root name '" + o->name() + "'");
                break;
            }
        result.roots.push_back(o);
    }
};

SceneBuilder::SceneBuilder(Engine& engine, Scene& scene, LoadOptions options)
    : impl_(std::make_unique<Impl>(engine, scene, options)) {}

// Defined here, where Impl is a complete type, as unique_ptr needs that to delete it.
SceneBuilder::~SceneBuilder() = default;

bool SceneBuilder::readFile(const std::filesystem::path& file) {
    auto text = json::readFile(file);
    if (!text) {
        impl_->file = file.string();
        impl_->error(impl_->file, 0, "cannot read the file");
        return false;
    }
    return parse(*text, file.string());
}

bool SceneBuilder::parse(std::string_view text, std::string_view fileName) {
    json::ParseResult r = json::parse(text, fileName);
    if (!r) {
        impl_->file = std::string(fileName);
        // The formatted parse error already begins with file and line, so it is added directly;
        // error() would put the file name in front a second time.
        std::string line = r.error.format();
        if (impl_->options.logErrors) impl_->engine.log().error(line);
        impl_->result.errors.push_back(std::move(line));
        return false;
    }
    return setDocument(std::move(*r.value), fileName);
}

bool SceneBuilder::setDocument(json::Value document, std::string_view fileName) {
    return setDocument(std::make_shared<const json::Value>(std::move(document)), fileName);
}

// Rewinds to the first root but keeps the errors, roots and object count gathered so far.
bool SceneBuilder::setDocument(std::shared_ptr<const json::Value> document, std::string_view fileName) {
    impl_->file = std::string(fileName);
    impl_->document = std::move(document);
    impl_->next = 0;
    if (!impl_->roots()) {
        // The message needs the document's line, so the document is released only afterwards; from
        // then on rootCount() is 0 and buildSome() returns true.
        impl_->error(impl_->file, impl_->document->line(),
                     "a scene is a list of objects, or { \"objects\": [ ... ] }");
        impl_->document.reset();
        return false;
    }
    return true;
}

std::size_t SceneBuilder::rootCount() const {
    auto* r = impl_->roots();
    return r ? r->size() : 0;
}

// Counts roots that were attempted, including nodes that were not objects and gave no root.
std::size_t SceneBuilder::rootsBuilt() const {
    return impl_->next;
}
std::size_t SceneBuilder::objectsBuilt() const {
    return impl_->objects;
}

// The budget is tested only between roots, so a call can overshoot and builds at least one root
// even with a budget of 0. With a budget of 10 and roots of 4, 8 and 5 objects, it stops after the
// second, at 12. Returns true once no roots are left.
bool SceneBuilder::buildSome(std::size_t objectBudget) {
    const auto* roots = impl_->roots();
    if (!roots) return true;
    std::size_t start = impl_->objects;
    while (impl_->next < roots->size()) {
        // Advanced before the build, so a root that fails is not tried again on the next call.
        const json::Value& node = (*roots)[impl_->next++];
        // Passes the file member itself, not a copy, because deferrable compares its address.
        impl_->addRoot(impl_->build(node, impl_->file, nullptr, {}, "", true), node);
        if (impl_->objects - start >= objectBudget) break;
    }
    return impl_->next >= roots->size();
}

// Builds a single node outside any document list. It counts as a top object, so with holdInactive
// it stays off until activate(). Refs are only queued; resolveRefs must follow.
SceneObject* SceneBuilder::buildObject(const json::Value& node, std::string_view file, SceneObject* parent) {
    SceneObject* o = impl_->build(node, impl_->intern(file), parent, {}, "", true);
    if (o) impl_->result.roots.push_back(o);
    return o;
}

SceneObject* SceneBuilder::buildTemplate(const TemplateSource& source, SceneObject* parent) {
    // Puts the template on the stack as buildInstance would, so content that uses this same
    // template is caught as a cycle at its first use.
    impl_->templateStack.push_back(source.name);
    SceneObject* o = impl_->build(source.root, impl_->intern(source.file), parent, {}, "", true);
    impl_->templateStack.pop_back();
    if (o) impl_->result.roots.push_back(o);
    return o;
}

// Call this once all the objects that the refs may name have been built. The queue is emptied
// first, so a later call handles only refs queued since.
void SceneBuilder::resolveRefs() {
    auto pending = std::move(impl_->pending);
    impl_->pending.clear();
    // Built only when an absolute path needs it: a copy made at run time with refs inside itself must
    // not pay for every root of a crowded scene.
    std::unordered_map<std::string_view, SceneObject*> roots;
    bool indexed = false;
    for (const PendingRef& p : pending) {
        DecodeContext ctx;
        ctx.self = p.self;
        ctx.scene = &impl_->scene;
        // "./Gun", "#Light" and an empty path start from the object itself and need no index;
        // "Car/Gun" starts at a scene root and triggers the one-time indexing.
        const bool relative = p.path.empty() || p.path.front() == '.' || p.path.front() == '#';
        if (!relative && !indexed) {
            // The keys are views of the objects' names, so the map is good only for this call,
            // while no root is renamed or destroyed. emplace ignores a name that is already
            // present.
            for (SceneObject* r : impl_->scene.roots())
                roots.emplace(r->name(), r); // first of each name
            indexed = true;
        }
        if (indexed) ctx.rootIndex = &roots;
        std::string why;
        if (!p.codec->resolve(p.path, p.target, ctx, why)) impl_->error(p.file, p.line, why);
    }
}

// Switches on the held roots in the order they were created. Roots the file marks inactive stay
// off, and roots destroyed since the build are skipped because their Ref gives null. The list is
// taken out first, so a second call does not switch them on again.
void SceneBuilder::activate() {
    auto held = std::move(impl_->held);
    impl_->held.clear();
    for (auto& [ref, on] : held)
        if (SceneObject* o = ref.get(); o && on) {
            implOf(impl_->engine).loadSwitchOn = true; // as in a load: its switched-off parts wait
            o->setActive(true);
            implOf(impl_->engine).loadSwitchOn = false; // when it was on already
        }
}

const LoadResult& SceneBuilder::result() const {
    return impl_->result;
}

// Moves the errors and roots out of the builder, so it belongs at the end, after building,
// resolving and activating.
LoadResult SceneBuilder::takeResult() {
    return std::move(impl_->result);
}

// ---- whole files ----

namespace {

// The shared path for whole-file loads: read, build all roots, resolve refs, then close the batch.
// If read fails, nothing is built and the result carries the error. The batch is closed before any
// activation.
LoadResult loadWith(Engine& engine, Scene& scene, LoadOptions options,
                    const std::function<bool(SceneBuilder&)>& read) {
    SceneBuilder b(engine, scene, options);
    {
        Engine::LoadBatch batch(engine);
        if (read(b)) {
            b.buildAll();
            b.resolveRefs();
        }
        batch.finish();
    }
    if (!options.holdInactive) b.activate();
    return b.takeResult();
}

} // namespace

LoadResult loadSceneFile(Engine& engine, Scene& scene, const std::filesystem::path& file,
                         LoadOptions options) {
    return loadWith(engine, scene, options, [&](SceneBuilder& b) { return b.readFile(file); });
}

LoadResult loadSceneText(Engine& engine, Scene& scene, std::string_view text, std::string_view fileName,
                         LoadOptions options) {
    return loadWith(engine, scene, options, [&](SceneBuilder& b) { return b.parse(text, fileName); });
}

// Builds the file for real in a throwaway engine and returns the messages, so content is checked
// by the same code that loads it; an empty list means no errors were found. The objects go away
// with the engine on return.
std::vector<std::string> validateFile(const std::filesystem::path& file,
                                      const std::filesystem::path& contentRoot) {
    Engine scratch;
    scratch.log().setEcho(false);
    templateLibrary(scratch).setContentRoot(contentRoot);
    Scene& scene = scratch.createScene("validate");
    LoadOptions options;
    // Roots are held and activate() is not called here, so they are built and checked without
    // being switched on.
    options.holdInactive = true;
    options.logErrors = false;
    options.deferLazy = false; // every object is checked
    SceneBuilder b(scratch, scene, options);
    auto text = json::readFile(file);
    if (!text) return {file.string() + ": cannot read the file"};
    json::ParseResult r = json::parse(*text, file.string());
    if (!r) return {r.error.format()};
    {
        Engine::LoadBatch batch(scratch);
        // An object without an "objects" key is taken as one root node. Anything else goes to
        // setDocument, which accepts a list or { "objects": [ ... ] } and reports other shapes.
        if (r.value->isObject() && !r.value->find("objects")) {
            b.buildObject(*r.value, file.string(), nullptr); // a template or level: one root object
        } else if (b.setDocument(std::move(*r.value), file.string())) {
            b.buildAll();
        }
        b.resolveRefs();
        batch.finish();
    }
    return b.takeResult().errors;
}

} // namespace engine
