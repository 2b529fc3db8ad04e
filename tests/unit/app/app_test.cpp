/*
 * Checks the App against real files: build identity, layered settings, opening addresses, quitting
 * and the data folder. The fixture gives a test its own temporary content folder, and make()
 * builds an App on it with a launcher that records instead of opening. Files and options must be
 * in place before make() is called. Problems with the files are read from problems(), while
 * refusals at run time arrive through the error sink in errors_. Two tests also change environment
 * variables and put them back afterwards.
 */
#include "platform/app/app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A content folder and a data folder under a fresh temporary directory.
class AppTest : public ::testing::Test {
protected:
    // The process id and test name keep parallel runs and neighbouring tests out of each other's
    // folder. The path can still exist from an earlier process with the same id, so it is cleared
    // first.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sp_app_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "content");
        write("content/build.json", R"({"productName": "Strikepoint", "identifier": "org.example.strikepoint",
                                        "scenes": ["Boot"]})");
        // The comment inside the JSON is deliberate: the settings reader has to accept it, or
        // problems() would not be empty in the tests that expect no problems.
        write("content/settings.json", R"({ // shipped with the build
            "ads": {"appId": "shipped", "fill": true, "loadDelay": 0.5},
            "feed": "file:feeds/default.xml",
            "location": {"enabled": false}
        })");
        options_.contentDir = dir_ / "content";
        // Named here but not created, because DataDirectoryIsCreatedOnDemand checks that the App
        // makes the folder when asked.
        options_.dataDir = dir_ / "data";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The temporary stream closes at the end of its statement, so the file is complete on disk
    // before the next step reads it.
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((dir_ / rel).parent_path());
        std::ofstream(dir_ / rel) << text;
    }
    // The App owns the launcher, so launcher_ dangles once the returned App is gone. The sink
    // captures this, which holds because a test's local App is destroyed before the fixture.
    std::unique_ptr<app::App> make() {
        auto launcher = std::make_unique<app::RecordingLauncher>();
        launcher_ = launcher.get();
        auto a = std::make_unique<app::App>(options_, std::move(launcher));
        a->setErrorSink([this](std::string_view line) { errors_.emplace_back(line); });
        return a;
    }

    fs::path dir_;
    app::Options options_;
    app::RecordingLauncher* launcher_ = nullptr;
    std::vector<std::string> errors_;
};

TEST_F(AppTest, IdentityComesFromTheBuildFile) {
    auto a = make();
    EXPECT_EQ(a->productName(), "Strikepoint");
    EXPECT_EQ(a->identifier(), "org.example.strikepoint");
    EXPECT_TRUE(a->problems().empty());
}

// Three layers apply in order: shipped, user file, command line. In "ads", fill goes from true to
// false in the second, loadDelay from 0.5 to 2 in the third, and appId survives both. Replacing
// the whole object instead of merging it would lose appId.
TEST_F(AppTest, UserFileAndCommandLineOverrideShippedSettingsMemberByMember) {
    write("data/settings.json", R"({"ads": {"fill": false}, "feed": "http://127.0.0.1/feed.xml"})");
    write("cli.json", R"({"ads": {"loadDelay": 2}, "location": {"enabled": true, "latitude": 52.5}})");
    options_.settingsFile = dir_ / "cli.json";
    auto a = make();
    EXPECT_EQ(a->settings().getString("ads.appId"), "shipped"); // untouched by the layers
    // The fallback is the opposite of the expected value, so a missing setting cannot pass for the
    // user's choice.
    EXPECT_FALSE(a->settings().getBool("ads.fill", true));      // user file
    EXPECT_EQ(a->settings().getNumber("ads.loadDelay", 0), 2);  // command line
    EXPECT_EQ(a->settings().getString("feed"), "http://127.0.0.1/feed.xml");
    EXPECT_TRUE(a->location().isEnabledByUser());
    EXPECT_EQ(a->location().config().latitude, 52.5);
    EXPECT_TRUE(a->problems().empty());
}

TEST_F(AppTest, BrokenOrMissingLayersAreReportedAndLeaveTheRestStanding) {
    // The comma before the inner closing brace makes this invalid JSON, and the text is a single
    // line, hence the ":1:" expected below.
    write("data/settings.json", "{\"ads\": {\"fill\": false,}}");
    options_.settingsFile = dir_ / "nope.json";
    auto a = make();
    // An ASSERT, because the checks below index both entries. The order follows the layers: user
    // file first, then the named file.
    ASSERT_EQ(a->problems().size(), 2u);
    EXPECT_NE(a->problems()[0].find((dir_ / "data" / "settings.json").string() + ":1:"), std::string::npos)
        << a->problems()[0];
    EXPECT_NE(a->problems()[1].find("nope.json: settings file not found"), std::string::npos);
    EXPECT_TRUE(a->settings().getBool("ads.fill", false)); // the broken layer changed nothing
}

TEST_F(AppTest, TypeMismatchesAnswerTheFallback) {
    auto a = make();
    // appId holds text and fill a boolean, so neither is converted to the type asked for. Looking
    // below appId, which is not an object, also gives the fallback, and an empty path or path
    // segment finds nothing.
    EXPECT_EQ(a->settings().getNumber("ads.appId", 7), 7);
    EXPECT_EQ(a->settings().getString("ads.fill", "x"), "x");
    EXPECT_EQ(a->settings().getString("ads.appId.deeper", "x"), "x");
    EXPECT_EQ(a->settings().find(""), nullptr);
    EXPECT_EQ(a->settings().find("ads..appId"), nullptr);
}

struct UrlCase {
    const char* url;
    const char* error; // nullptr: opened
};

TEST_F(AppTest, OnlyWebAndStoreAddressesAreOpened) {
    // Outer whitespace is dropped, but a space or line break inside the address refuses it.
    // Schemes compare without regard to case and are reported in lower case. The last two have an
    // allowed scheme but no host: one lacks the slashes, the other has nothing between them and
    // the path.
    const UrlCase cases[] = {
        {"https://example.org/privacy", nullptr},
        {"http://example.org/?q=a&b=c", nullptr},
        {"market://details?id=org.example.game", nullptr},
        {"HTTPS://EXAMPLE.ORG/", nullptr},
        {"\n    market://details?id=org.example.beta\n  ", nullptr},
        {"file:///etc/passwd", "openURL refused: scheme 'file' is not allowed"},
        {"javascript:alert(document.cookie)", "openURL refused: scheme 'javascript' is not allowed"},
        {"JavaScript:alert(1)", "openURL refused: scheme 'javascript' is not allowed"},
        {"intent://x#Intent;end", "openURL refused: scheme 'intent' is not allowed"},
        {"-e http://example.org", "openURL refused: not a valid address"},
        {"https://example.org/a b", "openURL refused: not a valid address"},
        {"https://example.org/\nrm", "openURL refused: not a valid address"},
        {"", "openURL refused: not a valid address"},
        {"https:example.org", "openURL refused: not a valid https address"},
        {"https:///etc/passwd", "openURL refused: not a valid https address"},
    };
    auto a = make();
    std::vector<std::string> opened;
    for (const UrlCase& c : cases) {
        // Clearing per case lets the size check below prove that a refusal reports exactly one
        // error.
        errors_.clear();
        const bool ok = a->openURL(c.url);
        EXPECT_EQ(ok, c.error == nullptr) << c.url;
        if (c.error) {
            ASSERT_EQ(errors_.size(), 1u) << c.url;
            EXPECT_EQ(errors_[0], c.error) << c.url;
        } else {
            EXPECT_TRUE(errors_.empty()) << c.url;
            std::string_view u = c.url;
            // Trims as the App is expected to. In the padded market address the first kept
            // character is at 5 and the last at 40, giving 40 - 5 + 1 = 36 characters.
            opened.emplace_back(u.substr(u.find_first_not_of(" \n"),
                                         u.find_last_not_of(" \n") - u.find_first_not_of(" \n") + 1));
        }
    }
    // Compares order and spelling too: the upper-case address must reach the launcher unchanged.
    EXPECT_EQ(launcher_->launched(), opened);
    ASSERT_EQ(a->openedUrls().size(), opened.size());
    // Five addresses were opened, so asking for those after the second leaves three, starting with
    // opened[2].
    EXPECT_EQ(a->urlsSince(2).size(), opened.size() - 2);
    EXPECT_EQ(a->urlsSince(2).front().url, opened[2]);
}

TEST_F(AppTest, LaunchFailureIsAnErrorAndNotRecorded) {
    auto a = make();
    // The launcher reads this flag when launching, so it can be set after the App was built.
    launcher_->fail = true;
    EXPECT_FALSE(a->openURL("https://example.org/"));
    EXPECT_EQ(errors_, (std::vector<std::string>{"openURL failed: launcher refused"}));
    EXPECT_TRUE(a->openedUrls().empty());
}

TEST_F(AppTest, QuitRunsTheHandlerOnce) {
    auto a = make();
    int calls = 0;
    a->setQuitHandler([&] { ++calls; });
    a->quit();
    // The second request must leave the handler alone while quitRequested() stays true.
    a->quit();
    EXPECT_TRUE(a->quitRequested());
    EXPECT_EQ(calls, 1);
}

TEST_F(AppTest, DataDirectoryIsCreatedOnDemand) {
    auto a = make();
    EXPECT_EQ(a->dataDirectory(), dir_ / "data");
    // Checked after dataDirectory() was called: asking for the path must not create the folder.
    EXPECT_FALSE(fs::exists(dir_ / "data"));
    EXPECT_TRUE(a->ensureDataDirectory());
    EXPECT_TRUE(fs::is_directory(dir_ / "data"));
}

TEST(AppDataDirectory, FollowsXdgDataHomeThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer getenv returned. From here on oldXdg only
    // tells whether the variable was set.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    EXPECT_EQ(app::defaultDataDirectory(), fs::path("/tmp/xdg-data/strikepoint"));
    // The XDG convention accepts only absolute paths here, so a relative one is ignored and HOME
    // decides.
    setenv("XDG_DATA_HOME", "relative/not/allowed", 1);
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", "/tmp/sp-home", 1);
    EXPECT_EQ(app::defaultDataDirectory(), fs::path("/tmp/sp-home/.local/share/strikepoint"));
    if (home) {
        setenv("HOME", savedHome.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    // Unset and empty are different states, so a variable that was missing is removed again rather
    // than set to nothing.
    if (oldXdg) {
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

// A stand-in xdg-open on PATH that writes its arguments to a file, one per line.
TEST_F(AppTest, DesktopLauncherPassesTheAddressAsOneArgumentWithoutAShell) {
    // The script writes to args.tmp and then renames it, so the polling loop below cannot see a
    // half-written args file.
    write("bin/xdg-open",
          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.tmp\"\n"
          "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n");
    // A file written through a stream is not executable, and the launcher could not run it without
    // this.
    fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The script's folder goes first so that it is found before a real xdg-open. The old entries
    // stay because the script itself needs dirname and mv.
    setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath).c_str(), 1);
    // A shell would end the command at the semicolon, expand ${IFS} to whitespace and so run
    // touch, leaving a file named pwned.
    const std::string url = "https://example.org/?a=1;touch${IFS}pwned&b=$(id)`id`";
    {
        app::DesktopLauncher launcher;
        std::string error;
        EXPECT_TRUE(launcher.launch(url, error)) << error;
        // The script runs as a separate process, so its result is polled for every 5 ms, for at
        // most 20 seconds on a clock that wall-time changes do not affect.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(dir_ / "bin" / "args") && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    setenv("PATH", oldPath.c_str(), 1);
    std::ifstream in(dir_ / "bin" / "args");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One line means one argument; an address split in two would give a second line.
    EXPECT_EQ(all, url + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "bin" / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

} // namespace
