// A writer process is killed with SIGKILL at random moments; every write it had confirmed must be in
// the file afterwards, and the file must open without any error line.
#include "platform/prefs/store.h"
#include "tests/unit/prefs/test_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <variant>
#include <cstring>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using prefs::Store;
using prefs_test::Errors;
using prefs_test::TestDir;

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1; // read end of the child's stdout
};

Child spawnWriter(const fs::path& file, int run) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    std::string runText = std::to_string(run);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::execl(SP_PREFS_CRASH_WRITER, "prefs_crash_writer", file.c_str(), runText.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Waits for the first confirmation word (the store is open).
bool waitReady(int fd, std::string& received) {
    while (received.size() < 4) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) return false;
        char buf[4];
        ssize_t n = ::read(fd, buf, 4 - received.size());
        if (n <= 0) return false;
        received.append(buf, std::size_t(n));
    }
    return true;
}

void readToEnd(int fd, std::string& received) {
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        received.append(buf, std::size_t(n));
}

// SP_PREFS_CRASH_KILLS sets the number of kills (`make crash-test N=1000`); CI keeps the default.
int killCount() {
    const char* text = std::getenv("SP_PREFS_CRASH_KILLS");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : 60;
}

TEST(PrefsCrash, EveryConfirmedWriteSurvivesASigkill) {
    const int kRuns = killCount();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    TestDir dir;
    int runsWithWrites = 0;
    long totalConfirmed = 0;
    // What every key confirmed so far may read: the value its last confirmation wrote, or that of a
    // write that was running when its writer was killed (it may or may not have landed).
    using Value = std::variant<std::monostate, int, std::string>; // monostate: absent
    std::map<std::string, std::vector<Value>> expected;
    auto written = [](int run, uint32_t i) -> Value {
        if (i % 2 == 0) return run * 1000000 + int(i);
        return "r" + std::to_string(run) + "-" + std::to_string(i);
    };
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // Every fourth run starts without a file and is killed early: inside exec, the creation
        // of the file, or the first writes.
        const bool fromScratch = run % 4 == 3;
        if (fromScratch) {
            for (const char* side : {"", "-wal", "-shm"})
                fs::remove(dir.path() / ("prefs.db" + std::string(side)));
            expected.clear();
        }

        Child child = spawnWriter(dir.file(), run);
        ASSERT_GT(child.pid, 0);
        std::string received;
        if (fromScratch) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution(0, 5000)(rng)));
        } else {
            bool ready = waitReady(child.out, received);
            if (!ready) ::kill(child.pid, SIGKILL);
            ASSERT_TRUE(ready) << "the writer did not open the store";
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution(2000, 30000)(rng)));
        }
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        readToEnd(child.out, received);
        ::close(child.out);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself (status " << status << "): it failed to open or write";

        // Word 0 is "open"; word k > 0 confirms write k - 1.
        uint32_t confirmed = 0;
        if (received.size() >= 8) std::memcpy(&confirmed, received.data() + (received.size() / 4 - 1) * 4, 4);
        ASSERT_EQ(received.size() / 4, received.empty() ? 0u : std::size_t(confirmed) + 1);
        totalConfirmed += confirmed;
        runsWithWrites += confirmed > 0 ? 1 : 0;

        for (uint32_t i = 0; i < confirmed; ++i)
            expected[prefs::key("n", int(i), "")] = {written(run, i)};
        if (!received.empty()) {
            auto& inFlight = expected[prefs::key("n", int(confirmed), "")];
            if (inFlight.empty()) inFlight.push_back(Value()); // it may still be absent
            inFlight.push_back(written(run, confirmed));
        }
        // Runs 4 to 6 of every 7 follow each other with no check in between: the next writer opens
        // a file killed mid-write, and its own kill lands on top of that.
        if (run % 7 >= 4 && run % 7 <= 5 && run != kRuns - 1) continue;
        Errors errors;
        auto s = Store::open(dir.file(), errors.sink());
        ASSERT_TRUE(errors.lines.empty()) << errors.lines.front();
        for (auto& [key, allowed] : expected) {
            Value now;
            if (!s->hasKey(key)) now = Value();
            else if (std::holds_alternative<int>(allowed.back())) now = s->getInt(key, -1);
            else now = s->getString(key, "?");
            ASSERT_NE(std::find(allowed.begin(), allowed.end(), now), allowed.end()) << key;
            allowed = {now}; // settled now that it was read
        }
    }
    // Otherwise the kills all landed before any write and the test proved nothing.
    EXPECT_GE(runsWithWrites, kRuns / 2);
    RecordProperty("confirmed_writes", std::to_string(totalConfirmed));
}

} // namespace
