#pragma once
// Backends that hand an address to the system (browser, store). The app checks the address first;
// a launcher only starts it.

#include <string>
#include <sys/types.h>
#include <vector>

namespace app {

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Starts the address; false with error filled when it could not be started.
    virtual bool launch(const std::string& url, std::string& error) = 0;
};

// Desktop: runs xdg-open with the address as its only argument, no shell, without waiting for it.
class DesktopLauncher : public UrlLauncher {
public:
    ~DesktopLauncher() override;
    bool launch(const std::string& url, std::string& error) override;

private:
    void reap(); // collects finished children so none stays a zombie
    std::vector<pid_t> children_;
};

// Headless and tests: remembers what it was asked to start.
class RecordingLauncher : public UrlLauncher {
public:
    bool launch(const std::string& url, std::string& error) override;
    const std::vector<std::string>& launched() const { return launched_; } // in call order
    bool fail = false; // answer every launch with an error

private:
    std::vector<std::string> launched_;
};

} // namespace app
