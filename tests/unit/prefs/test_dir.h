#pragma once
// A fresh directory per test and a sink that records the store's error lines.

#include "platform/prefs/store.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace prefs_test {

class TestDir {
public:
    TestDir();  // a new empty directory under $TMPDIR (or /tmp)
    ~TestDir(); // removes it and everything in it
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file() const { return path_ / "prefs.db"; } // the store file most tests use
    std::vector<std::filesystem::path> entries() const;               // names in the directory, sorted

private:
    std::filesystem::path path_;
};

struct Errors {
    std::vector<std::string> lines;
    prefs::ErrorFn sink() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
};

// Runs body as an ordinary user: in a child process switched to "nobody" when the tests run as root
// (permissions do not stop root), else right here. The child's failures fail the calling test.
void asOrdinaryUser(const std::function<void()>& body);

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

} // namespace prefs_test
