/*
 * Checks a content folder and collects what it finds as text lines in one Report. check()
 * registers the module types first, since the files are validated against them, then loads the
 * asset tables, and after that goes through the build list, the settings and the scene, template
 * and level files. The helpers add to the same Report and return instead of throwing, so a problem
 * in one file doesn't hide those in the next.
 */
#include "tools/content-check/check.h"

#include <algorithm>
#include <optional>
#include <set>

#include "apps/driver/modules.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"

namespace contentcheck {

namespace fs = std::filesystem;
namespace json = engine::json;

namespace {

std::string where(const fs::path& file, int line) {
    return file.string() + ":" + std::to_string(line > 0 ? line : 1) + ": ";
}

// Every *.json under dir (recursively), in name order, so the output is the same on every machine.
std::vector<fs::path> jsonFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    // The error_code forms keep an unreadable folder from throwing; the walk ends there and the
    // files found so far are kept. A plain ++it would throw.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".json") out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// An empty result means the error is already in the report, so callers just return and add
// nothing.
std::optional<json::Value> readJson(const fs::path& file, Report& report) {
    const auto text = json::readFile(file);
    if (!text) {
        report.errors.push_back(file.string() + ":0: cannot read the file");
        return std::nullopt;
    }
    json::ParseResult r = json::parse(*text, file.string());
    if (!r) {
        report.errors.push_back(r.error.format());
        return std::nullopt;
    }
    return std::move(r.value);
}

// build.json: product name, identifier, and a scene list whose every name has a scene file.
void checkBuild(const fs::path& root, Report& report) {
    const fs::path file = root / "build.json";
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        report.errors.push_back(file.string() + ":0: missing: the build list of scenes lives here");
        return;
    }
    const auto doc = readJson(file, report);
    if (!doc) return;
    if (!doc->isObject()) {
        report.errors.push_back(where(file, doc->line()) + "build.json is an object with \"scenes\"");
        return;
    }
    // Both keys may be left out; only a value that is present and is empty or not a string counts
    // as an error.
    for (const char* key : {"productName", "identifier"}) {
        const json::Value* v = doc->find(key);
        if (v && (!v->isString() || v->asString().empty()))
            report.errors.push_back(where(file, v->line()) + "'" + key + "' must be a non-empty string");
    }
    const json::Value* scenes = doc->find("scenes");
    if (!scenes || !scenes->isArray() || scenes->size() == 0) {
        // Without a "scenes" key there is no line to point to, so the line of the enclosing object
        // is used.
        report.errors.push_back(where(file, scenes ? scenes->line() : doc->line()) +
                                "'scenes' must list the scene names, the boot scene first");
        return;
    }
    std::set<std::string> seen;
    for (const json::Value& s : scenes->items()) {
        if (!s.isString() || s.asString().empty()) {
            report.errors.push_back(where(file, s.line()) + "a scene name must be a non-empty string");
            continue;
        }
        // insert() reports false for a name already in the set. For ["A", "B", "A"] the third
        // entry gives an error, and skipping the rest avoids a second warning about the same scene
        // file.
        if (!seen.insert(s.asString()).second) {
            report.errors.push_back(where(file, s.line()) + "scene '" + s.asString() + "' is listed twice");
            continue;
        }
        // Listed scenes arrive as their systems do; a missing one is worth a line, not a failure.
        if (!fs::exists(root / "scenes" / (s.asString() + ".json"), ec))
            report.warnings.push_back(where(file, s.line()) + "warning: scene '" + s.asString() +
                                      "' has no file " +
                                      (root / "scenes" / (s.asString() + ".json")).string());
    }
}

// The settings file is optional, and only its outer shape is checked here: it must parse and be an
// object.
void checkSettings(const fs::path& root, Report& report) {
    const fs::path file = root / "settings.json";
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    if (const auto doc = readJson(file, report); doc && !doc->isObject())
        report.errors.push_back(where(file, doc->line()) + "settings.json is an object of sections");
}

} // namespace

Report check(const fs::path& root) {
    driver::registerModuleTypes();
    Report report;
    {
        // The asset tables are loaded into an engine that exists only for this block. Their errors
        // go straight into the report, which puts them ahead of all the others.
        engine::Engine scratch;
        scratch.log().setEcho(false);
        content::loadAssets(scratch, root, report.errors);
    }
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return report;
    checkBuild(root, report);
    checkSettings(root, report);
    // The folders go in this fixed order, with names sorted inside each. A folder that doesn't
    // exist yields an empty list and is no error.
    for (const char* dir : {"scenes", "templates", "levels"}) {
        for (const fs::path& file : jsonFiles(root / dir)) {
            for (std::string& e : engine::validateFile(file, root))
                report.errors.push_back(std::move(e));
            // Files with errors are counted too: this is the number examined, not the number that
            // passed.
            ++report.filesChecked;
        }
    }
    return report;
}

} // namespace contentcheck
