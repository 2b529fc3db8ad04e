// Loading a content folder's asset tables into the process-wide catalogues, so scene refs such as
// "audio:beep", "sprite:ak47", "controller:patrol" and "font:main" resolve when scenes load.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace content {

// Loads animators/*.json (controller = file stem), audio/clips.json, sprites/*.json and fonts/*.ttf
// (font = file stem, plus the other names of fonts/fonts.json) of contentRoot, and registers the kinds
// "controller", "audio", "sprite" and "font" with engine::assets() (also when a table is absent, so a
// ref to a missing asset says "missing").
// Every problem is appended to errors as "file:line: message" and written to the engine's log; the good
// entries still load. True when nothing was wrong.
bool loadAssets(engine::Engine& engine, const std::filesystem::path& contentRoot,
                std::vector<std::string>& errors);

// Forgets everything loadAssets loaded (controllers, clips, sprites and their sizes, fonts); the kinds
// stay registered. For tests and content reloads.
void clearAssets();

// Whether the renderer can use a font file: FreeType opens it as a scalable TrueType or OpenType face
// with a Unicode map, and every printable ASCII glyph renders at the baking size. False with the reason
// ("not a TrueType or OpenType font", "glyph 65 does not render", ...) otherwise. loadAssets checks
// every font with it, so content-check and the simulator refuse what the client could not draw.
bool checkFont(const std::filesystem::path& file, std::string& why);

// The file behind "font:NAME", or nullptr when no such font was loaded.
const std::filesystem::path* fontFile(std::string_view name);

} // namespace content
