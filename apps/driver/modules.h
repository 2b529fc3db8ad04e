// The platform and game modules this build links: their registerTypes() and their names for `hello`.
// Modules join as they land (the build defines SP_HAVE_<MODULE> for each library that exists).
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace driver {

void registerModuleTypes();                    // every linked module's registerTypes(), once
std::vector<std::string_view> linkedModules(); // "prefs", "touch", "ui", ...

// What both apps do with a content folder at start: the scene manager reads its build list, its asset
// tables (animators, clips, sprites, fonts) are loaded with errors to the log, and levels' navmeshes are
// baked during scene loads with their cache under cacheDir.
void installContent(engine::Engine& e, const std::filesystem::path& content, const std::filesystem::path& cacheDir);

} // namespace driver
