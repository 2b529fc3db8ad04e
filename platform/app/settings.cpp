/*
 * Builds one JSON object out of layers and answers dotted-path lookups on it. A file goes from
 * loadFile to loadText to merge, and a failure on the way adds a problem and leaves the merged
 * object as it was. The typed getters all go through find, so load order alone decides which value
 * they see.
 */
#include "platform/app/settings.h"

namespace app {

namespace {

namespace json = engine::json;

// Recurses only where both sides hold an object. {"web":{"a":1,"b":2}} under {"web":{"b":3}}
// becomes {"web":{"a":1,"b":3}}, while a list or null in the layer replaces the old value whole.
void mergeInto(json::Value& base, const json::Value& layer) {
    if (!base.isObject() || !layer.isObject()) {
        base = layer;
        return;
    }
    for (const auto& [key, value] : layer.members()) {
        json::Value* existing = base.find(key);
        if (existing && existing->isObject() && value.isObject()) {
            mergeInto(*existing, value);
        } else {
            base.set(key, value);
        }
    }
}

} // namespace

bool Settings::loadFile(const std::filesystem::path& file, bool required) {
    std::error_code ec;
    // The error_code form does not throw on a file system error; such a path counts as missing.
    if (!std::filesystem::exists(file, ec)) {
        if (required) problems_.push_back(file.string() + ": settings file not found");
        return false;
    }
    std::optional<std::string> text = json::readFile(file);
    if (!text) {
        problems_.push_back(file.string() + ": settings file not readable");
        return false;
    }
    return loadText(*text, file.string());
}

bool Settings::loadText(std::string_view text, std::string_view name) {
    json::ParseResult parsed = json::parse(text, name);
    if (!parsed) {
        problems_.push_back(parsed.error.format());
        return false;
    }
    // mergeInto would let a non-object replace the entire root, so it is turned away here.
    if (!parsed.value->isObject()) {
        problems_.push_back(std::string(name) + ":" + std::to_string(parsed.value->line()) +
                            ": settings must be a JSON object");
        return false;
    }
    merge(*parsed.value);
    return true;
}

void Settings::merge(const json::Value& layer) {
    mergeInto(root_, layer);
}

// For "web.timeoutSeconds" the first pass looks up "web" and drops four characters, the second
// looks up the rest and breaks. An empty path gives nullptr, not the root. A member whose own name
// contains a dot cannot be reached.
const json::Value* Settings::find(std::string_view dottedPath) const {
    const json::Value* v = &root_;
    while (v && !dottedPath.empty()) {
        std::size_t dot = dottedPath.find('.');
        v = v->find(dottedPath.substr(0, dot));
        if (dot == std::string_view::npos) break;
        dottedPath.remove_prefix(dot + 1);
    }
    return v == &root_ ? nullptr : v;
}

// A value of the wrong type gives the fallback just as an absent one does, with no problem
// recorded; the other getters do the same.
std::string Settings::getString(std::string_view dottedPath, std::string fallback) const {
    const json::Value* v = find(dottedPath);
    return v && v->isString() ? v->asString() : fallback;
}

double Settings::getNumber(std::string_view dottedPath, double fallback) const {
    const json::Value* v = find(dottedPath);
    return v && v->isNumber() ? v->asDouble() : fallback;
}

bool Settings::getBool(std::string_view dottedPath, bool fallback) const {
    const json::Value* v = find(dottedPath);
    return v && v->isBool() ? v->asBool() : fallback;
}

} // namespace app
