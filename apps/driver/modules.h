// The platform and game modules this build links: their registerTypes() and their names for `hello`.
// Modules join as they land (the build defines SP_HAVE_<MODULE> for each library that exists).
#pragma once

#include <string_view>
#include <vector>

namespace driver {

void registerModuleTypes();                    // every linked module's registerTypes(), once
std::vector<std::string_view> linkedModules(); // "prefs", "touch", "ui", ...

} // namespace driver
