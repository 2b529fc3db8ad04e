#pragma once
// Settings supplied with the build (content/settings.json), overridden by the user's file in the data
// directory and by --settings: later layers win, objects merge member by member.

#include "platform/engine/json.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class Settings {
public:
    // Merges a file over what is loaded. A missing optional file is fine; a missing required one or a
    // malformed one adds a problem and changes nothing. False when the file was not merged.
    bool loadFile(const std::filesystem::path& file, bool required);
    // Merges a JSON text over what is loaded (name appears in problems).
    bool loadText(std::string_view text, std::string_view name = "<text>");
    // Merges a value over what is loaded (objects merge, anything else replaces).
    void merge(const engine::json::Value& layer);

    const engine::json::Value& root() const { return root_; } // the merged document (an object)
    const engine::json::Value*
    find(std::string_view dottedPath) const; // "web.timeoutSeconds", nullptr if absent
    std::string getString(std::string_view dottedPath,
                          std::string fallback = {}) const;               // a string or fallback
    double getNumber(std::string_view dottedPath, double fallback) const; // a number or fallback
    bool getBool(std::string_view dottedPath, bool fallback) const;       // a bool or fallback

    const std::vector<std::string>& problems() const { return problems_; } // "file:line: what", load order
    void addProblem(std::string text) { problems_.push_back(std::move(text)); } // for readers of sections

private:
    engine::json::Value root_ = engine::json::Value::object({});
    std::vector<std::string> problems_;
};

} // namespace app
