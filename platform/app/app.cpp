/*
 * Collects product identity, merged settings and the data directory at construction, then handles
 * requests to open addresses and to quit. An address is trimmed, then checked for its scheme,
 * length, place on the allowed list and shape before a launcher sees it. It joins the opened list
 * once the launch has succeeded, or directly when there is no launcher. Refusals and launch
 * failures go to the error sink, or to stderr while none is set.
 */
#include "platform/app/app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

namespace json = engine::json;

// The scheme in lower case, or empty when the address has none or has characters no address may hold.
std::string schemeOf(std::string_view url) {
    for (char c : url) {
        // The cast matters where char is signed: bytes of 0x80 and up would be negative there and
        // count as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return {};
    }
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // The first character must be a letter; digits, plus, minus and dot are accepted after it.
        // "a1:" gives "a1", while "1a:" gives an empty scheme.
        if (!letter && (i == 0 || !other)) return {};
        scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return scheme;
}

} // namespace

std::filesystem::path defaultDataDirectory() {
    // An empty or relative value is passed over, as it would tie the directory to the working
    // directory; the same goes for HOME below.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return std::filesystem::path(xdg) / "strikepoint";
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return std::filesystem::path(home) / ".local" / "share" / "strikepoint";
    }
    return std::filesystem::path("strikepoint-data");
}

LocationConfig locationConfigFrom(const Settings& s) {
    LocationConfig c;
    c.enabled = s.getBool("location.enabled", c.enabled);
    c.latitude = s.getNumber("location.latitude", c.latitude);
    c.longitude = s.getNumber("location.longitude", c.longitude);
    c.fail = s.getBool("location.fail", c.fail);
    // A negative wait becomes 0, so the first update after start() can end the initialising.
    c.startSeconds = std::max(0.0, s.getNumber("location.startSeconds", c.startSeconds));
    return c;
}

App::App(Options options, std::unique_ptr<UrlLauncher> launcher)
    : options_(std::move(options)), launcher_(std::move(launcher)) {
    dataDir_ = options_.dataDir ? *options_.dataDir : defaultDataDirectory();

    const std::filesystem::path buildFile = options_.contentDir / "build.json";
    if (std::optional<std::string> text = json::readFile(buildFile)) {
        json::ParseResult build = json::parse(*text, buildFile.string());
        if (build) {
            if (const json::Value* v = build.value->find("productName"); v && v->isString())
                productName_ = v->asString();
            if (const json::Value* v = build.value->find("identifier"); v && v->isString())
                identifier_ = v->asString();
        } else {
            // Build file problems join the settings' list, so problems() reports both kinds
            // together.
            settings_.addProblem(build.error.format());
        }
    } else {
        settings_.addProblem(buildFile.string() + ": build file not found");
    }

    // The order decides which value wins: bundled settings first, then the user's, then the file
    // named in the options.
    settings_.loadFile(options_.contentDir / "settings.json", true);
    if (options_.userSettings) settings_.loadFile(dataDir_ / "settings.json", false);
    if (options_.settingsFile) settings_.loadFile(*options_.settingsFile, true);
    // Done after the last load so every layer counts. Later changes through settings() need
    // another configure call to reach the service.
    location_.configure(locationConfigFrom(settings_));
}

bool App::ensureDataDirectory() {
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    // create_directories also returns false when the directory already exists, so the answer comes
    // from looking at the path afterwards.
    return std::filesystem::is_directory(dataDir_, ec);
}

void App::error(std::string_view line) {
    if (errorSink_) {
        errorSink_(line);
    } else {
        // The explicit length is needed because a string_view need not end in a null character.
        std::fprintf(stderr, "error: %.*s\n", static_cast<int>(line.size()), line.data());
    }
}

bool App::openURL(std::string_view url) {
    // Links read from documents often carry the surrounding line breaks and indentation.
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const std::size_t first = url.find_first_not_of(kSpace);
    // An address of nothing but blanks becomes empty and is refused by the scheme test.
    url = first == std::string_view::npos ? std::string_view()
                                          : url.substr(first, url.find_last_not_of(kSpace) - first + 1);
    const std::string scheme = schemeOf(url);
    if (scheme.empty() || url.size() > kMaxUrlLength) {
        error("openURL refused: not a valid address");
        return false;
    }
    const bool allowed = std::find(std::begin(kOpenableSchemes), std::end(kOpenableSchemes), scheme) !=
                         std::end(kOpenableSchemes);
    if (!allowed) {
        error("openURL refused: scheme '" + scheme + "' is not allowed");
        return false;
    }
    // An address the system opens needs somewhere to go: "scheme://something".
    std::string_view rest = url.substr(scheme.size() + 1);
    if (rest.size() < 3 || rest.substr(0, 2) != "//" || rest[2] == '/') {
        error("openURL refused: not a valid " + scheme + " address");
        return false;
    }
    std::string address(url);
    if (launcher_) {
        std::string why;
        if (!launcher_->launch(address, why)) {
            error("openURL failed: " + why);
            return false;
        }
    }
    opened_.push_back({nextSeq_++, std::move(address)});
    return true;
}

// Numbers start at 1, so 0 returns the whole list, and passing the last number seen returns what
// came after it.
std::vector<OpenedUrl> App::urlsSince(uint64_t seq) const {
    std::vector<OpenedUrl> out;
    for (const OpenedUrl& u : opened_) {
        if (u.seq > seq) out.push_back(u);
    }
    return out;
}

void App::quit() {
    if (quitRequested_) return;
    // Set before the handler runs, so a handler that calls quit() again returns at once instead of
    // recursing.
    quitRequested_ = true;
    if (onQuit_) onQuit_();
}

} // namespace app
