#pragma once
// The analytics layer: events, user properties and the current screen, kept in memory (tests, the
// driver) and appended as JSON lines to a file while collection is on. Nothing is recorded while it
// is off, which is how it starts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace analytics {

// Predefined names of the analytics SDK.
inline constexpr std::string_view kEventLogin = "login";
inline constexpr std::string_view kUserPropertySignUpMethod = "sign_up_method";

inline constexpr std::size_t kMaxKept = 4096; // records kept in memory per kind; older ones are dropped

struct Event {
    uint64_t seq = 0; // shared by all three kinds, so the driver can ask "since"
    std::string name;
};
struct ScreenView {
    uint64_t seq = 0;
    std::string screen;
    std::string screenClass;
};
struct UserProperty {
    uint64_t seq = 0;
    std::string name;
    std::string value;
};

class Analytics {
public:
    explicit Analytics(std::filesystem::path file = {}); // empty: memory only
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    void setCollectionEnabled(bool enabled);
    bool collectionEnabled() const { return enabled_; }
    void setUserProperty(std::string_view name, std::string_view value);
    void setMinimumSessionDuration(double seconds);
    void setSessionTimeout(double seconds);
    double minimumSessionDuration() const { return minimumSession_; } // seconds
    double sessionTimeout() const { return sessionTimeout_; }         // seconds
    void logEvent(std::string_view name);                             // an empty name is ignored
    void setCurrentScreen(std::string_view screen, std::string_view screenClass);
    const std::string& currentScreen() const { return currentScreen_; }

    const std::vector<Event>& events() const { return events_; }
    const std::vector<ScreenView>& screens() const { return screens_; }
    const std::vector<UserProperty>& properties() const { return properties_; }
    std::vector<Event> eventsSince(uint64_t seq) const; // events with a larger seq
    uint64_t lastSeq() const { return seq_; }
    const std::string& fileError() const { return fileError_; } // why the file could not be written

private:
    void append(std::string_view kind, std::string_view a, std::string_view aValue, std::string_view b = {},
                std::string_view bValue = {});

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    bool enabled_ = false;
    double minimumSession_ = 10;
    double sessionTimeout_ = 1800;
    uint64_t seq_ = 0;
    std::string currentScreen_;
    std::vector<Event> events_;
    std::vector<ScreenView> screens_;
    std::vector<UserProperty> properties_;
    std::string fileError_;
};

} // namespace analytics
