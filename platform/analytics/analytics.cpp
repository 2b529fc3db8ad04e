/*
 * Records events, screen views and user properties under one running sequence number, so records
 * of different kinds can be ordered against each other. An accepted call takes the next number,
 * stores a struct in the list for its kind and then hands the same strings to append, which writes
 * them as one JSON line. The disk side is optional: with no path, or after the file failed to
 * open, the lists in memory still fill.
 */
#include "platform/analytics/analytics.h"

#include "platform/engine/json.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace analytics {

namespace {

// At the limit the oldest record goes first: the 4097th push erases index 0, so the list stays at
// 4096 in rising seq order.
template <class T> void keep(std::vector<T>& list, T item) {
    if (list.size() >= kMaxKept) list.erase(list.begin());
    list.push_back(std::move(item));
}

} // namespace

Analytics::Analytics(std::filesystem::path file) : path_(std::move(file)) {}

Analytics::~Analytics() {
    if (file_) std::fclose(file_);
}

void Analytics::setCollectionEnabled(bool enabled) {
    enabled_ = enabled;
}

void Analytics::setMinimumSessionDuration(double seconds) {
    minimumSession_ = seconds;
}

void Analytics::setSessionTimeout(double seconds) {
    sessionTimeout_ = seconds;
}

void Analytics::setUserProperty(std::string_view name, std::string_view value) {
    if (!enabled_ || name.empty()) return;
    keep(properties_, UserProperty{++seq_, std::string(name), std::string(value)});
    append("property", "name", name, "value", value);
}

void Analytics::logEvent(std::string_view name) {
    // Tested before ++seq_, so an ignored call leaves no gap in the numbering.
    if (!enabled_ || name.empty()) return;
    keep(events_, Event{++seq_, std::string(name)});
    append("event", "name", name);
}

void Analytics::setCurrentScreen(std::string_view screen, std::string_view screenClass) {
    if (!enabled_) return;
    currentScreen_ = screen;
    keep(screens_, ScreenView{++seq_, std::string(screen), std::string(screenClass)});
    append("screen", "screen", screen, "class", screenClass);
}

// The counter is shared, so event numbers may skip: with event 1, screen 2 and event 3, asking
// since 1 returns just event 3.
std::vector<Event> Analytics::eventsSince(uint64_t seq) const {
    std::vector<Event> out;
    for (const Event& e : events_) {
        if (e.seq > seq) out.push_back(e);
    }
    return out;
}

void Analytics::append(std::string_view kind, std::string_view a, std::string_view aValue, std::string_view b,
                       std::string_view bValue) {
    if (path_.empty()) return;
    if (!file_) {
        if (!fileError_.empty()) return; // tried once already
        // ec keeps create_directories from throwing; a directory that could not be made shows up
        // as the fopen failure below.
        std::error_code ec;
        if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
        file_ = std::fopen(path_.c_str(), "ab");
        if (!file_) {
            fileError_ = path_.string() + ": " + std::strerror(errno);
            return;
        }
    }
    namespace json = engine::json;
    const double unix =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    json::Value line = json::Value::object({});
    line.set("seq", json::Value::integer(static_cast<int64_t>(seq_)));
    line.set("kind", json::Value::string(std::string(kind)));
    line.set(std::string(a), json::Value::string(std::string(aValue)));
    if (!b.empty()) line.set(std::string(b), json::Value::string(std::string(bValue)));
    line.set("time", json::Value::number(unix));
    std::string text = json::write(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

} // namespace analytics
