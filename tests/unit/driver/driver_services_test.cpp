// The service commands: preferences, globals, log, analytics, ads, location, quit, and what is not there yet.
#include "tests/unit/driver/driver_fixture.h"

#if SP_HAVE_PREFS
#include "platform/prefs/store.h"
#endif
#if SP_HAVE_ANALYTICS
#include "platform/analytics/analytics_service.h"
#endif
#if SP_HAVE_ADS
#include "platform/ads/ads_service.h"
#endif
#if SP_HAVE_APP
#include "platform/app/app_service.h"
#endif

namespace drivertest {
namespace {

#if SP_HAVE_PREFS
// Checks the commands that reach optional services, comparing the driver's answer with the state
// of the service behind it. Most tests are compiled only where the matching SP_HAVE flag is set.
// DriverPrefsTest gives the engine an in-memory preference store and keeps a reference to it, so
// its tests can seed and inspect values without going through the driver. The plain fixture has no
// preference store or analytics service, and the last test relies on that.
class DriverPrefsTest : public DriverTest {
protected:
    // The engine is a member of the base fixture, so it already exists when this initialiser runs.
    // The store is kept in memory, so no value carries over from one test to the next.
    DriverPrefsTest() : store(engine.setService(prefs::Store::openInMemory())) {}
    prefs::Store& store;
};

TEST_F(DriverPrefsTest, ValuesRoundTripByType) {
    struct Case {
        std::string set, type, value; // value as the answer writes it
    };
    // Keys recur on purpose, so a later row overwrites an earlier one. -2147483648 is the lowest
    // 32-bit integer, and 0.1 must come back as written, not as the longer decimal of its float
    // value.
    const std::vector<Case> cases = {
        {R"("key": "Dollars", "type": "int", "value": 250)", "int", "250"},
        {R"("key": "Dollars", "type": "int", "value": -2147483648)", "int", "-2147483648"},
        {R"("key": "Sensitivity", "type": "float", "value": 0.1)", "float", "0.1"},
        {R"("key": "Sensitivity", "value": 0.75)", "float", "0.75"}, // the type follows the value
        {R"("key": "Animation", "type": "string", "value": "Played")", "string", R"("Played")"},
        {R"("key": "Level", "value": 3)", "int", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // The rows hold only the arguments, without a closing brace, which is added here.
        EXPECT_EQ(json::write(*ok(R"({"cmd": "prefs", "op": "set", )" + c.set + "}").find("value")), c.value);
        // Cuts the key out of the row. The text before it, "key": and a space and a quote, is 8
        // characters long, so the key starts at index 8. For Dollars the closing quote is at 15,
        // which gives 15 - 8 = 7 characters.
        const std::string key = c.set.substr(8, c.set.find('"', 8) - 8);
        json::Value got =
            ok(R"({"cmd": "prefs", "op": "get", "key": ")" + key + R"(", "type": ")" + c.type + "\"}");
        EXPECT_EQ(json::write(*got.find("value")), c.value);
        EXPECT_TRUE(got.find("has")->asBool());
    }
    // Read from the store itself, to show that the answers were not just echoes. The last row for
    // each key wins, so Sensitivity is 0.75 and not 0.1.
    EXPECT_EQ(store.getInt("Dollars"), -2147483648);
    EXPECT_EQ(store.getFloat("Sensitivity"), 0.75f);
    EXPECT_EQ(store.getString("Animation"), "Played");
}

TEST_F(DriverPrefsTest, HasDeleteAndDeleteAll) {
    store.setInt("A", 1);
    store.setString("B", "x");
    EXPECT_TRUE(ok(R"({"cmd": "prefs", "op": "has", "key": "A"})").find("has")->asBool());
    EXPECT_FALSE(ok(R"({"cmd": "prefs", "op": "has", "key": "a"})").find("has")->asBool())
        << "keys are exact";
    // The answer to a delete gives the state after it, so has is false when the key is gone.
    EXPECT_FALSE(ok(R"({"cmd": "prefs", "op": "delete", "key": "A"})").find("has")->asBool());
    EXPECT_FALSE(store.hasKey("A"));
    json::Value missing = ok(R"({"cmd": "prefs", "op": "get", "key": "A", "type": "int"})");
    // A missing int reads as 0, just like a stored 0. Only has tells the two apart.
    EXPECT_EQ(missing.find("value")->asInt(), 0);
    EXPECT_FALSE(missing.find("has")->asBool());
    // keys is the number left after the deletion, not the number removed: B was still stored until
    // this request.
    EXPECT_EQ(ok(R"({"cmd": "prefs", "op": "delete_all"})").find("keys")->asInt(), 0);
    EXPECT_EQ(store.size(), 0u);
}

TEST_F(DriverPrefsTest, BadPrefsRequestsChangeNothing) {
    store.setInt("Dollars", 5);
    // The numbers sit just past what the types hold: 2147483648 is one above the largest 32-bit
    // integer, and 1e39 is beyond the largest float, about 3.4e38. The string "7" must not be
    // converted to a number either.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("op": "get", "key": "Dollars")", "\"type\" is missing"},
        {R"("op": "set", "key": "Dollars", "type": "int", "value": 1.5})",
         "\"value\" must be a whole number"},
        {R"("op": "set", "key": "Dollars", "type": "int", "value": 2147483648})",
         "\"value\" must be a whole number"},
        {R"("op": "set", "key": "Dollars", "type": "int", "value": "7"})",
         "\"value\" must be a whole number"},
        {R"("op": "set", "key": "Dollars", "type": "float", "value": 1e39})", "\"value\" must be a number"},
        {R"("op": "set", "key": "Dollars", "type": "string", "value": 7})", "\"value\" must be a string"},
        {R"("op": "set", "key": "Dollars", "type": "bool", "value": true})",
         "\"type\" must be one of int, float, string"},
        {R"("op": "set", "key": "Dollars", "type": "int"})", "\"value\" is missing"},
        {R"("op": "set", "key": "", "type": "int", "value": 1})", "\"key\" must not be empty"},
        {R"("op": "drop", "key": "Dollars"})", "\"op\" must be one of"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        std::string line = R"({"cmd": "prefs", )" + args;
        // The first row has no closing brace of its own while the others do, so one is added only
        // where it is needed.
        if (line.back() != '}') line += "}";
        EXPECT_NE(error(line).find(message), std::string::npos) << error(line);
    }
    EXPECT_EQ(store.getInt("Dollars"), 5);
    // Still one key: the refused set with an empty key must not have created an entry.
    EXPECT_EQ(store.size(), 1u);
}

TEST_F(DriverPrefsTest, QuitAnswersOnceAndTellsTheHost) {
    json::Value a = ok(R"({"id": 9, "cmd": "quit"})");
    EXPECT_EQ(a.find("id")->asInt(), 9);
    EXPECT_EQ(host.quitCalls, 1);
    EXPECT_TRUE(engine.quitRequested()) << "components hear about the quit";
    EXPECT_TRUE(driver.quitAnswered());
    // Once a quit is answered, every later request gets this refusal, even a status that changes
    // nothing. The host must not be told a second time.
    EXPECT_EQ(error(R"({"cmd": "status"})"), "the driver has already quit");
    EXPECT_EQ(host.quitCalls, 1);
}
#endif

#if SP_HAVE_CORE
TEST_F(DriverTest, GlobalsAreReadAndSetTogether) {
    // The answer also lists globals that the request did not set, such as isFlashSelected and
    // levelsFailedOnTrot.
    json::Value a = ok(R"({"cmd": "globals", "set": {"currentLevelNumber": 4, "canShoot": true}})");
    EXPECT_EQ(a.find("currentLevelNumber")->asInt(), 4);
    EXPECT_TRUE(a.find("canShoot")->asBool());
    EXPECT_FALSE(a.find("isFlashSelected")->asBool());
    EXPECT_EQ(a.find("levelsFailedOnTrot")->asInt(), 0);
    EXPECT_EQ(Globals::currentLevelNumber, 4);

    // The valid isFlashSelected comes before the bad value. If the members were applied one at a
    // time, it would already be true when "5" is refused, so all of them must be checked before
    // any is written.
    EXPECT_NE(error(R"({"cmd": "globals", "set": {"isFlashSelected": true, "currentLevelNumber": "5"}})")
                  .find("\"currentLevelNumber\" must be a whole number"),
              std::string::npos);
    EXPECT_FALSE(Globals::isFlashSelected) << "a bad request changes none of them";
    EXPECT_NE(error(R"({"cmd": "globals", "set": {"level": 1}})").find("unknown global \"level\""),
              std::string::npos);
    EXPECT_NE(error(R"({"cmd": "globals", "set": [1]})").find("\"set\" must be an object"),
              std::string::npos);
}
#endif

TEST_F(DriverTest, LogLinesSinceASequenceNumber) {
    engine.log().info("first");
    // The since argument is exclusive: only lines numbered above it are returned. Taking the mark
    // between the two lines therefore leaves just the second, numbered mark + 1.
    const uint64_t mark = engine.log().lastSeq();
    engine.log().error("second");
    json::Value a = ok(R"({"cmd": "log", "since": )" + std::to_string(mark) + "}");
    ASSERT_EQ(a.find("lines")->size(), 1u);
    const json::Value& line = a.find("lines")->items()[0];
    EXPECT_EQ(line.find("text")->asString(), "second");
    EXPECT_EQ(line.find("level")->asString(), "error");
    EXPECT_EQ(line.find("seq")->asInt(), static_cast<int64_t>(mark + 1));
    // last is the number of the newest line, so a client can send it as the next since and get no
    // line twice.
    EXPECT_EQ(a.find("last")->asInt(), static_cast<int64_t>(mark + 1));
    EXPECT_NE(error(R"({"cmd": "log", "since": -1})").find("\"since\""), std::string::npos);
}

#if SP_HAVE_ANALYTICS
TEST_F(DriverTest, EventsSinceASequenceNumber) {
    auto& an = analytics::install(engine, {});
    an.setCollectionEnabled(true);
    an.logEvent("level_start");
    const uint64_t mark = an.lastSeq();
    an.logEvent("level_end");
    an.setCurrentScreen("Gameplay", "GameplayScreen");
    json::Value a = ok(R"({"cmd": "events", "since": )" + std::to_string(mark) + "}");
    // Setting the screen is reported under screens and adds nothing to events, so level_end is the
    // only event after the mark.
    ASSERT_EQ(a.find("events")->size(), 1u);
    EXPECT_EQ(a.find("events")->items()[0].find("name")->asString(), "level_end");
    EXPECT_EQ(a.find("screens")->size(), 1u);
    EXPECT_EQ(a.find("currentScreen")->asString(), "Gameplay");
    // Without since, the answer goes back to the start and includes level_start too.
    EXPECT_EQ(ok(R"({"cmd": "events"})").find("events")->size(), 2u);
}
#endif

#if SP_HAVE_ADS
TEST_F(DriverTest, AdsConfigChangesTheSimulatedNetwork) {
    auto& service = ads::AdsService::install(engine);
    json::Value a = ok(R"({"cmd": "ads", "config": {"fill": false, "loadDelay": 2, "rewarded": "skip"}})");
    // showSeconds was not in the request but is in the answer: a partial config changes the keys
    // it names and keeps the rest.
    EXPECT_EQ(json::write(*a.find("config")),
              R"({"fill":false,"loadDelay":2,"rewarded":"skip","showSeconds":3})");
    EXPECT_FALSE(service.network().config().fill);
    EXPECT_EQ(service.network().config().rewarded, ads::ViewerAction::Skip);

    // The ad is requested straight from the network, so the ads command has an entry to list. Sent
    // without config, that command only reports.
    service.network().initialize(std::string(ads::kTestAppId));
    service.network().createInterstitial(std::string(ads::kTestInterstitialUnitId))->loadAd({});
    a = ok(R"({"cmd": "ads"})");
    ASSERT_EQ(a.find("requests")->size(), 1u);
    EXPECT_EQ(a.find("requests")->items()[0].find("kind")->asString(), "interstitial");

    EXPECT_NE(error(R"({"cmd": "ads", "config": {"fil": true}})").find("unknown config key \"fil\""),
              std::string::npos);
    EXPECT_NE(error(R"({"cmd": "ads", "config": {"rewarded": "maybe"}})").find("watch, skip, fail"),
              std::string::npos);
    // The refused "maybe" leaves the earlier skip in place.
    EXPECT_EQ(service.network().config().rewarded, ads::ViewerAction::Skip);
}
#endif

#if SP_HAVE_APP
TEST_F(DriverTest, LocationIsConfiguredForTheDeviceService) {
    app::Options options;
    options.contentDir = SP_DRIVER_FIXTURE;
    options.dataDir = ::testing::TempDir();
    options.userSettings = false;
    // The service takes ownership of the App, so the test keeps only a reference to it, valid as
    // long as the service is.
    auto& application = app::AppService::install(engine, std::make_unique<app::App>(options)).app();
    json::Value a = ok(R"({"cmd": "location", "enabled": true, "lat": 51.5, "lon": -0.12})");
    EXPECT_TRUE(application.location().config().enabled);
    EXPECT_EQ(application.location().config().latitude, 51.5);
    // Enabling location does not start it: the status stays stopped although the position is set.
    EXPECT_EQ(a.find("status")->asString(), "stopped");
    EXPECT_NE(error(R"({"cmd": "location", "lat": 91})").find("\"lat\" must be a number from -90 to 90"),
              std::string::npos);
    // 91 is just outside the allowed latitudes, and the refusal must leave the earlier 51.5
    // untouched.
    EXPECT_EQ(application.location().config().latitude, 51.5);

    application.openURL("https://example.com/privacy");
    EXPECT_EQ(ok(R"({"cmd": "urls"})").find("urls")->items()[0].find("url")->asString(),
              "https://example.com/privacy");
    // The first URL is number 1 and since is exclusive, so nothing is left to list.
    EXPECT_EQ(ok(R"({"cmd": "urls", "since": 1})").find("urls")->size(), 0u);
}
#endif

TEST_F(DriverTest, MissingServicesAndTheBotAreClearErrors) {
    // Only the simulator's host has the bot.
    EXPECT_NE(error(R"({"cmd": "autoplay", "on": true})").find("not available in"), std::string::npos);
    EXPECT_NE(error(R"({"cmd": "screenshot", "file": "x.png"})").find("desktop client"), std::string::npos);
#if SP_HAVE_PREFS
    // Compared whole and not by a part: the message starts with the command's name and then says
    // which service is absent.
    EXPECT_EQ(error(R"({"cmd": "prefs", "op": "has", "key": "A"})"),
              "prefs: no preference store is installed");
#endif
#if SP_HAVE_ANALYTICS
    EXPECT_EQ(error(R"({"cmd": "events"})"), "events: no analytics service is installed");
#endif
}

} // namespace
} // namespace drivertest
