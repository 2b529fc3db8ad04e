/*
 * Hands addresses to xdg-open in a child process, or merely records them. The desktop launcher
 * keeps the pid of each started child and collects finished ones at the next launch and on
 * destruction, without blocking.
 */
#include "platform/app/launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

extern char** environ;

namespace app {

DesktopLauncher::~DesktopLauncher() {
    reap();
}

void DesktopLauncher::reap() {
    // Goes from the back so that erasing does not shift entries still to be visited. waitpid
    // answers 0 for a running child, which stays; a finished child or an error drops the entry.
    for (std::size_t i = children_.size(); i-- > 0;) {
        if (waitpid(children_[i], nullptr, WNOHANG) != 0)
            children_.erase(children_.begin() + static_cast<long>(i));
    }
}

bool DesktopLauncher::launch(const std::string& url, std::string& error) {
    reap();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // argv needs writable characters, hence the local copies.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so strerror takes rc, not errno.
    if (rc != 0) {
        error = std::string("could not start xdg-open: ") + std::strerror(rc);
        return false;
    }
    children_.push_back(pid);
    return true;
}

bool RecordingLauncher::launch(const std::string& url, std::string& error) {
    if (fail) {
        error = "launcher refused";
        return false;
    }
    launched_.push_back(url);
    return true;
}

} // namespace app
