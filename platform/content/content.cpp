/*
 * Fills the process-wide asset tables from one content folder and answers font lookups. loadAssets
 * registers the asset kinds first, then runs the loader of each table that the folder has; the
 * loaders append their problems to one shared list, and its growth decides the result. Fonts are
 * handled here: loadFonts passes each file through checkFont, a trial rendering with FreeType,
 * before addFont enters it in the table that fontFile and the "font" kind read. Loading several
 * folders in turn layers them, with later fonts replacing earlier ones of the same name.
 */
#include "platform/content/content.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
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

// The transparent std::less<> lets fontFile search with a string_view without building a
// std::string.
std::map<std::string, fs::path, std::less<>>& fontTable() {
    static std::map<std::string, fs::path, std::less<>> table;
    return table;
}

constexpr std::uintmax_t kMaxFontBytes = 32u << 20; // far above any font the game ships

struct FontFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes before the library that owns it. checkFont relies on this for its early
    // returns, where either handle may still be null.
    ~FontFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

void addFont(const std::string& name, const fs::path& file, const std::string& where,
             std::vector<std::string>& errors) {
    // Entering the same file again under its name changes nothing. Within one folder the first
    // file keeps the name: with a.otf and a.ttf, both named "a", the sorted order enters a.otf and
    // reports a.ttf.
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
    // Directory order is unspecified; sorting makes the winner of a name clash and the order of
    // the errors the same on each machine.
    std::sort(files.begin(), files.end());
    std::vector<fs::path> good; // the files that passed checkFont
    for (const fs::path& file : files) {
        std::string why;
        if (!checkFont(file, why)) {
            errors.push_back(file.string() + ":0: " + why);
            continue;
        }
        good.push_back(file);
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
        // Only a bare file name passes: "../x.ttf" has a parent path, and the name must match a
        // file found by the scan above, so an alias cannot reach outside this folder.
        if (!v.isString() || v.asString().empty() || fs::path(v.asString()).has_parent_path() ||
            std::find(files.begin(), files.end(), file) == files.end()) {
            errors.push_back(at(v) + "font '" + name + "' must name a .ttf or .otf file of this folder");
        } else if (std::find(good.begin(), good.end(), file) != good.end()) {
            addFont(name, file, at(v), errors); // a file that failed its check was reported above
        }
    }
}

} // namespace

bool loadAssets(engine::Engine& engine, const fs::path& contentRoot, std::vector<std::string>& errors) {
    // The caller's list may already hold errors from earlier loads; only those added after this
    // point are logged and counted in the result.
    const std::size_t before = errors.size();
    anim::ControllerLibrary::registerAssetKind();
    audio::ClipLibrary::registerAssetKind();
    ui::SpriteTable::registerAssetKind();
    // The kind outlives clearAssets, so a second load must not register it again. The check reads
    // the table when it is called, and so sees fonts loaded later.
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

// The sprite sizes in ui::sprites() are a separate table that clearing spriteDefs() does not
// touch, so both are emptied. Pointers obtained from fontFile are invalid afterwards.
void clearAssets() {
    anim::controllers().clear();
    audio::clips().clear();
    spriteDefs().clear();
    ui::sprites().clear();
    fontTable().clear();
}

bool checkFont(const fs::path& file, std::string& why) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) {
        why = "cannot read the font (" + ec.message() + ")";
        return false;
    }
    // Tested before FreeType opens the file, so an oversized one costs no parsing.
    if (size > kMaxFontBytes) {
        why = "font file larger than " + std::to_string(kMaxFontBytes >> 20) + " MiB";
        return false;
    }
    FontFace f;
    if (FT_Init_FreeType(&f.library) != 0) {
        why = "cannot start the font reader";
        return false;
    }
    // The order matters: the face's fields may be read only once FT_New_Face has succeeded.
    if (FT_New_Face(f.library, file.c_str(), 0, &f.face) != 0 || !FT_IS_SCALABLE(f.face) ||
        f.face->num_glyphs <= 0) {
        why = "not a TrueType or OpenType font";
        return false;
    }
    if (FT_Select_Charmap(f.face, FT_ENCODING_UNICODE) != 0) {
        why = "the font has no Unicode character map";
        return false;
    }
    // Sizes are in 1/64 pixel, so 48 * 64 asks for 48 pixels from ascender to descender; a width
    // of 0 follows the height, and zero resolutions mean the values are already pixels.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, 48 * 64, 0, 0};
    if (FT_Request_Size(f.face, &request) != 0) {
        why = "the font cannot be scaled";
        return false;
    }
    for (FT_ULong c = 32; c <= 126; ++c) {
        const std::string name = "glyph " + std::to_string(c) + " ('" + std::string(1, char(c)) + "')";
        if (FT_Load_Char(f.face, c, FT_LOAD_RENDER) != 0) {
            why = name + " does not render";
            return false;
        }
        // FreeType draws a glyph whose outline is missing or unreadable as nothing: text would vanish.
        if (std::isalnum(static_cast<int>(c)) && f.face->glyph->bitmap.width == 0) {
            why = name + " is empty";
            return false;
        }
    }
    return true;
}

// The pointer leads into the table: clearAssets ends its life, and a later folder's font of the
// same name changes the path it shows.
const fs::path* fontFile(std::string_view name) {
    const auto it = fontTable().find(name);
    return it == fontTable().end() ? nullptr : &it->second;
}

} // namespace content
