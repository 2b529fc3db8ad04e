/*
 * Gives each test a private directory that goes away with its object, reads and writes whole files
 * as bytes, and runs a test body without root's rights. The last forks when the tests run as root,
 * and the child's exit code carries the verdict back to the calling test.
 */
#include "tests/unit/prefs/test_dir.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace prefs_test {

TestDir::TestDir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six trailing X characters in place, so
    // the pattern must be a writable string and afterwards holds the real path.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sp-prefs-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TestDir::~TestDir() {
    std::error_code ec;
    // A test may have taken away the owner's rights to the directory, and without them its entries
    // could not be removed. The error_code overloads keep a failed cleanup from throwing out of
    // the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::vector<fs::path> TestDir::entries() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(path_))
        out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

void asOrdinaryUser(const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    constexpr uid_t kNobody = 65534;
    // Text still buffered at the fork would exist in both processes and be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The user is changed last, because giving up root also gives up the right to change
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            std::fprintf(stderr, "cannot switch to an ordinary user\n");
            ::_exit(2);
        }
        // The body runs on the child's copy of memory, so variables it changes keep their old
        // values in the parent. Only files, output and the exit code get out.
        body();
        // _exit flushes no streams, hence the explicit flush. It also skips destructors, so the
        // child does not remove a TestDir that the parent still uses.
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal fails WIFEXITED, so a crash counts as a failure just like exit
    // codes 1 and 2.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the body failed as an ordinary user (its messages are above), status " << status;
}

std::string readFile(const fs::path& file) {
    // A file that cannot be opened reads as an empty string, so callers cannot tell it from an
    // empty file.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace prefs_test
