#include "platform/content/content.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "platform/animation/controller.h"
#include "platform/audio/clip.h"
#include "platform/content/sprites.h"
#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/ui/graphic.h"

namespace content {

namespace fs = std::filesystem;

namespace {

std::map<std::string, fs::path, std::less<>>& fontTable() {
    static std::map<std::string, fs::path, std::less<>> table;
    return table;
}

// TrueType ('\0\1\0\0', "true") or OpenType with CFF outlines ("OTTO"); the renderer reads the rest.
bool looksLikeFont(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    if (!in.read(magic, 4)) return false;
    return std::memcmp(magic, "\0\1\0\0", 4) == 0 || std::memcmp(magic, "true", 4) == 0 ||
           std::memcmp(magic, "OTTO", 4) == 0;
}

void addFont(const std::string& name, const fs::path& file, const std::string& where,
             std::vector<std::string>& errors) {
    auto [it, added] = fontTable().try_emplace(name, file);
    if (added || it->second == file) return;
    if (it->second.parent_path() == file.parent_path()) {
        errors.push_back(where + "font '" + name + "' is already " + it->second.string());
        return;
    }
    it->second = file; // a later content folder replaces the font of an earlier one
}

// Every *.ttf / *.otf by its stem, then the other names of fonts.json ({ "main": "DejaVuSans.ttf" }).
void loadFonts(const fs::path& dir, std::vector<std::string>& errors) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".ttf" || ext == ".otf") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        if (!looksLikeFont(file)) {
            errors.push_back(file.string() + ":0: not a TrueType or OpenType font");
            continue;
        }
        addFont(file.stem().string(), file, file.string() + ":0: ", errors);
    }
    const fs::path aliases = dir / "fonts.json";
    if (!fs::exists(aliases, ec)) return;
    const auto text = engine::json::readFile(aliases);
    if (!text) {
        errors.push_back(aliases.string() + ":0: cannot read the file");
        return;
    }
    const engine::json::ParseResult doc = engine::json::parse(*text, aliases.string());
    if (!doc) {
        errors.push_back(doc.error.format());
        return;
    }
    const auto at = [&](const engine::json::Value& v) {
        return aliases.string() + ":" + std::to_string(std::max(1, v.line())) + ": ";
    };
    if (!doc.value->isObject()) {
        errors.push_back(at(*doc.value) + "fonts.json is an object of name: font file of this folder");
        return;
    }
    for (const auto& [name, v] : doc.value->members()) {
        const fs::path file = dir / v.asString();
        if (!v.isString() || v.asString().empty() || fs::path(v.asString()).has_parent_path() ||
            std::find(files.begin(), files.end(), file) == files.end()) {
            errors.push_back(at(v) + "font '" + name + "' must name a .ttf or .otf file of this folder");
        } else if (looksLikeFont(file)) {
            addFont(name, file, at(v), errors);
        }
    }
}

} // namespace

bool loadAssets(engine::Engine& engine, const fs::path& contentRoot, std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    anim::ControllerLibrary::registerAssetKind();
    audio::ClipLibrary::registerAssetKind();
    ui::SpriteTable::registerAssetKind();
    if (!engine::assets().hasKind("font"))
        engine::assets().registerKind("font", [](std::string_view n) { return fontTable().count(n) > 0; });

    std::error_code ec;
    if (!fs::is_directory(contentRoot, ec)) {
        errors.push_back(contentRoot.string() + ":0: no such content folder");
        return false;
    }
    // Each table is optional: a small content folder (a test's) may have only some of them.
    if (fs::is_directory(contentRoot / "animators", ec))
        anim::controllers().loadDirectory((contentRoot / "animators").string(), errors);
    if (const fs::path clipsFile = contentRoot / "audio" / "clips.json"; fs::exists(clipsFile, ec))
        audio::clips().loadFile(clipsFile.string(), errors);
    if (fs::is_directory(contentRoot / "sprites", ec))
        spriteDefs().loadDirectory(contentRoot / "sprites", errors);
    if (fs::is_directory(contentRoot / "fonts", ec)) loadFonts(contentRoot / "fonts", errors);

    for (std::size_t i = before; i < errors.size(); ++i)
        engine.log().error(errors[i]);
    return errors.size() == before;
}

void clearAssets() {
    anim::controllers().clear();
    audio::clips().clear();
    spriteDefs().clear();
    ui::sprites().clear();
    fontTable().clear();
}

const fs::path* fontFile(std::string_view name) {
    const auto it = fontTable().find(name);
    return it == fontTable().end() ? nullptr : &it->second;
}

} // namespace content
