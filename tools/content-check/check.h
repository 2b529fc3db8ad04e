// The content check: every asset table, the build list, the settings, and every scene, template and
// level file of one content folder, validated against the types this build registers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace contentcheck {

struct Report {
    std::vector<std::string> errors;   // "file:line: message", asset tables first, then files in name order
    std::vector<std::string> warnings; // "file:line: warning: ..." (not failures)
    int filesChecked = 0;              // scene, template and level files validated
};

// Registers every linked module's types (once) and checks root. Paths in messages start with root.
Report check(const std::filesystem::path& root);

} // namespace contentcheck
