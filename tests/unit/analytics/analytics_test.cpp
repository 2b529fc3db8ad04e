/*
 * Checks the recorder that keeps analytics events, user properties and screens in memory and, when
 * given a path, appends them to a file as one JSON object per line. A recorder starts with
 * collection off and drops what it is told until that is switched on, so each test that expects
 * records switches it on first. The fixture gives every test its own temporary directory and reads
 * the file back from disk, which lets a test compare memory with what was really written. The last
 * test reaches the recorder as a service of the engine.
 */
#include "platform/analytics/analytics.h"

#include "platform/engine/json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace json = engine::json;

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs side by side apart. The directory is still
        // cleared first, because a run that was cut short may have left one with the same name.
        dir_ = fs::temp_directory_path() / ("sp_analytics_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        // The "data" folder is deliberately not created here: the recorder has to make it when it
        // first writes.
        file_ = dir_ / "data" / "analytics.jsonl";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Reads what is on disk now. A line that is not valid JSON fails the test and is left out of
    // the result, and a missing file gives an empty list.
    std::vector<json::Value> lines() const {
        std::vector<json::Value> out;
        std::ifstream in(file_);
        for (std::string line; std::getline(in, line);) {
            json::ParseResult r = json::parse(line);
            EXPECT_TRUE(r) << line;
            if (r) out.push_back(*r.value);
        }
        return out;
    }

    fs::path dir_;
    fs::path file_;
};

// Everything the game calls while collection is off, in one place.
void exerciseEverything(analytics::Analytics& a) {
    // With collection on, these calls give four records: two events, one property, one screen. The
    // tests below rely on this number and order.
    a.logEvent("Start");
    a.logEvent(analytics::kEventLogin);
    a.setUserProperty(analytics::kUserPropertySignUpMethod, "Google");
    a.setCurrentScreen("MainMenu", "Active");
}

TEST_F(AnalyticsTest, NothingIsRecordedWhileCollectionIsOff) {
    analytics::Analytics a(file_);
    EXPECT_FALSE(a.collectionEnabled());
    exerciseEverything(a);
    // Switching on and off with nothing logged in between must itself leave no record and create
    // no file.
    a.setCollectionEnabled(true);
    a.setCollectionEnabled(false);
    exerciseEverything(a);
    EXPECT_TRUE(a.events().empty());
    EXPECT_TRUE(a.screens().empty());
    EXPECT_TRUE(a.properties().empty());
    EXPECT_EQ(a.currentScreen(), "");
    EXPECT_EQ(a.lastSeq(), 0u);
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(AnalyticsTest, CollectedRecordsAreKeptAndAppendedAsJsonLines) {
    {
        analytics::Analytics a(file_);
        a.setCollectionEnabled(true);
        exerciseEverything(a);
        a.setCollectionEnabled(false);
        a.logEvent("Pause"); // after switching off: dropped
        ASSERT_EQ(a.events().size(), 2u);
        EXPECT_EQ(a.events()[1].name, "login");
        EXPECT_EQ(a.properties()[0].value, "Google");
        EXPECT_EQ(a.screens()[0].screenClass, "Active");
        EXPECT_EQ(a.currentScreen(), "MainMenu");
        // Events carry rising sequence numbers, and the one asked for is excluded: of "Start" and
        // "login" only the second is newer than 1.
        EXPECT_EQ(a.eventsSince(1).size(), 1u);
    }
    {
        analytics::Analytics again(file_); // a later run appends
        again.setCollectionEnabled(true);
        again.logEvent("Level Status_Failed_Levels_Cleared_3");
    }
    std::vector<json::Value> got = lines();
    // Four records of the first run and one of the second. A second run that overwrote the file
    // would leave one line, and a recorded "Pause" would make six.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].find("kind")->asString(), "event");
    EXPECT_EQ(got[0].find("name")->asString(), "Start");
    EXPECT_EQ(got[2].find("kind")->asString(), "property");
    EXPECT_EQ(got[2].find("name")->asString(), "sign_up_method");
    EXPECT_EQ(got[2].find("value")->asString(), "Google");
    EXPECT_EQ(got[3].find("screen")->asString(), "MainMenu");
    EXPECT_EQ(got[3].find("class")->asString(), "Active");
    EXPECT_EQ(got[4].find("name")->asString(), "Level Status_Failed_Levels_Cleared_3");
    for (const json::Value& v : got)
        EXPECT_TRUE(v.find("time")->isNumber());
}

TEST_F(AnalyticsTest, UnwritableFileKeepsRecordsInMemoryAndSaysWhy) {
    fs::create_directories(dir_);
    // A plain file stands where a directory is needed, so the path cannot be created by any user,
    // whatever their permissions.
    std::ofstream(dir_ / "not-a-dir") << "x";
    analytics::Analytics a(dir_ / "not-a-dir" / "analytics.jsonl");
    a.setCollectionEnabled(true);
    a.logEvent("Start");
    a.logEvent("Pause");
    EXPECT_EQ(a.events().size(), 2u);
    EXPECT_NE(a.fileError().find("not-a-dir"), std::string::npos);
}

TEST_F(AnalyticsTest, SessionSettingsAndNamesAreKeptExactly) {
    analytics::Analytics a;
    a.setMinimumSessionDuration(10);
    a.setSessionTimeout(30 * 60);
    EXPECT_EQ(a.minimumSessionDuration(), 10);
    EXPECT_EQ(a.sessionTimeout(), 1800);
    a.setCollectionEnabled(true);
    // An empty name is dropped without a record, while the next name keeps its leading and
    // trailing spaces: hence one event, not two.
    a.logEvent("");
    a.logEvent(" Level Status_Completed_Levels Cleared_7 ");
    ASSERT_EQ(a.events().size(), 1u);
    EXPECT_EQ(a.events()[0].name, " Level Status_Completed_Levels Cleared_7 ");
}

TEST_F(AnalyticsTest, MemoryKeepsTheNewestRecords) {
    analytics::Analytics a;
    a.setCollectionEnabled(true);
    // One record more than the limit, so exactly the oldest, "e0", falls out. Counting from 0
    // makes the last name "e" plus kMaxKept.
    for (std::size_t i = 0; i < analytics::kMaxKept + 1; ++i)
        a.logEvent("e" + std::to_string(i));
    ASSERT_EQ(a.events().size(), analytics::kMaxKept);
    EXPECT_EQ(a.events().front().name, "e1");
    EXPECT_EQ(a.events().back().name, "e" + std::to_string(analytics::kMaxKept));
}

} // namespace

#include "platform/analytics/analytics_service.h"
#include "platform/engine/engine.h"

namespace {

TEST_F(AnalyticsTest, EngineServiceWritesIntoTheDataDirectory) {
    engine::Engine e;
    analytics::Analytics& a = analytics::install(e, dir_ / "data");
    EXPECT_EQ(e.service<analytics::Analytics>(), &a);
    a.setCollectionEnabled(true);
    a.logEvent("Start");
    // The service is given only the directory, so it must choose the file name lines() reads. The
    // engine is still alive here, so the record has to reach the disk without waiting for
    // shutdown.
    EXPECT_EQ(lines().size(), 1u);
}

} // namespace
