// Routines waiting on requests inside a running engine.

#include "platform/web/web_service.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/routine.h"
#include "tests/unit/web/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Runs one request as a routine and leaves the outcome in plain fields for the tests to read.
// finishedFrame stays -1 until the routine has run to its end, so it tells a stopped routine from
// a finished one.
struct Fetcher : engine::Component {
    std::string got;
    int finishedFrame = -1;
    int routinesAlive = 0;

    // The address is taken by value because the coroutine keeps its own copy across the wait; a
    // reference to a caller's temporary would dangle once the caller moved on.
    engine::Routine fetch(std::string url) {
        ++routinesAlive;
        // The destructor runs when the routine ends and also when it is destroyed while suspended,
        // so routinesAlive falls back to 0 even if the lines after the wait never run.
        struct Alive {
            explicit Alive(int& n) : n(n) {}
            ~Alive() { --n; }
            int& n;
        } alive(routinesAlive);
        // This pointer lives in the coroutine's own state, so it keeps the request alive during
        // the wait and lets go of it when the routine is stopped.
        std::shared_ptr<web::Request> r = object().engine().service<web::WebService>()->get(url);
        co_await engine::waitFor(*r);
        got = std::string(r->text());
        finishedFrame = static_cast<int>(object().engine().time().frameCount);
    }
};

class WebServiceTest : public ::testing::Test {
protected:
    // One server serves the whole suite, so it is static and outlives the engine that each test
    // builds for itself.
    static void SetUpTestSuite() { server_ = new webtest::LoopbackServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server without a port.
        ASSERT_GT(server_->port(), 0) << "the loopback test server did not start";
        engine_.log().setEcho(false);
        web::Settings local; // the test server is on this machine
        // Local addresses are off by default, as the settings test below checks, and requests to
        // the loopback server need them.
        local.allowLocalAddresses = true;
        web_ = &web::WebService::install(engine_, local);
        fetcher_ = &engine_.createScene("Test").createObject("Fetcher").addComponent<Fetcher>();
    }
    // Runs frames until done() or a generous bound, so a broken build cannot hang the run.
    template <class F> void framesUntil(F done) {
        // The bound is real time, not a number of frames, because the answer comes over a socket.
        // Running out of time is not reported here, so callers must assert the result themselves.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < giveUp) {
            engine_.frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static webtest::LoopbackServer* server_;
    engine::Engine engine_;
    web::WebService* web_ = nullptr;
    Fetcher* fetcher_ = nullptr;
};

webtest::LoopbackServer* WebServiceTest::server_ = nullptr;

TEST_F(WebServiceTest, RoutineResumesWithTheAnswerOnceTheTransferEnds) {
    fetcher_->startRoutine(fetcher_->fetch(server_->url("/ok")), "fetch");
    // Starting the routine must not complete it; the answer may arrive only while frames run.
    EXPECT_EQ(fetcher_->finishedFrame, -1);
    framesUntil([&] { return fetcher_->finishedFrame >= 0; });
    EXPECT_EQ(fetcher_->got, "hello from loopback");
    EXPECT_EQ(web_->client().inFlight(), 0u);
}

TEST_F(WebServiceTest, StoppingTheRoutineMidRequestCancelsTheTransfer) {
    fetcher_->startRoutine(fetcher_->fetch(server_->url("/slow")), "fetch");
    engine_.frame(1.0 / 60);
    EXPECT_EQ(web_->client().inFlight(), 1u);
    fetcher_->stopRoutine("fetch");
    // Checked before the next frame: stopRoutine destroys the suspended routine at once. The
    // client's own count is checked only after one more frame.
    EXPECT_EQ(fetcher_->routinesAlive, 0);
    engine_.frame(1.0 / 60);
    EXPECT_EQ(web_->client().inFlight(), 0u);
    EXPECT_EQ(fetcher_->finishedFrame, -1);
}

TEST_F(WebServiceTest, DestroyingTheOwnerMidRequestIsSafe) {
    fetcher_->startRoutine(fetcher_->fetch(server_->url("/slow")), "fetch");
    engine_.frame(1.0 / 60);
    // The routine is still waiting when its owner goes. From here on fetcher_ must not be used, so
    // the test looks only at the client.
    engine_.destroy(fetcher_->object());
    engine_.frame(1.0 / 60);
    engine_.frame(1.0 / 60);
    EXPECT_EQ(web_->client().inFlight(), 0u);
}

TEST_F(WebServiceTest, RefusedAddressStillWaitsOneFrame) {
    fetcher_->startRoutine(fetcher_->fetch("javascript:alert(1)"), "fetch");
    EXPECT_EQ(fetcher_->finishedFrame, -1);
    engine_.frame(1.0 / 60);
    // The request has failed from the start, yet the routine finishes in frame 1 and not inside
    // startRoutine. Callers can therefore rely on the wait giving up control at least once.
    EXPECT_EQ(fetcher_->finishedFrame, 1);
    EXPECT_EQ(fetcher_->got, "");
}

struct SettingsCase {
    const char* json;
    const char* problem; // part of the only problem expected; nullptr: none
};

TEST(WebSettings, SectionOverridesDefaultsAndReportsBadValues) {
    const SettingsCase cases[] = {
        {R"({"timeoutSeconds": 5, "maxResponseBytes": 1024, "allowedSchemes": ["https", "file"], "maxImageSide": 512,
             "allowLocalAddresses": true})",
         nullptr},
        {R"({"allowLocalAddresses": "yes"})", "web.allowLocalAddresses"},
        {R"({"timeoutSeconds": 0})", "web.timeoutSeconds"},
        {R"({"timeoutSeconds": "30"})", "web.timeoutSeconds"},
        {R"({"maxResponseBytes": 1.5})", "web.maxResponseBytes"},
        {R"({"maxImageSide": 0})", "web.maxImageSide"},
        {R"({"allowedSchemes": ["http", "javascript"]})", "only http, https and file"},
        {R"({"allowedSchemes": "http"})", "web.allowedSchemes must be a list"},
    };
    // Each bad section holds a single bad value, so exactly one problem is expected. The accepted
    // section sets every value away from its default, which shows that each one is really read.
    for (const SettingsCase& c : cases) {
        engine::json::ParseResult parsed = engine::json::parse(c.json);
        ASSERT_TRUE(parsed) << c.json;
        std::vector<std::string> problems;
        web::Settings s = web::settingsFromJson(&*parsed.value, "content", problems);
        EXPECT_EQ(s.contentRoot, "content");
        if (!c.problem) {
            EXPECT_TRUE(problems.empty()) << c.json;
            EXPECT_EQ(s.timeoutSeconds, 5);
            EXPECT_EQ(s.maxResponseBytes, 1024u);
            EXPECT_EQ(s.allowedSchemes, (std::vector<std::string>{"https", "file"}));
            EXPECT_EQ(s.maxImageSide, 512);
            EXPECT_TRUE(s.allowLocalAddresses);
        } else {
            ASSERT_EQ(problems.size(), 1u) << c.json;
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
            EXPECT_NE(problems[0].find("(line 1)"), std::string::npos) << problems[0];
            // Holds for the bad timeouts too: a rejected value is reported and the default stays
            // in place.
            EXPECT_EQ(s.timeoutSeconds, web::kDefaultTimeoutSeconds);
        }
    }
    std::vector<std::string> problems;
    // A null section stands for settings that were not given, and yields the defaults.
    EXPECT_EQ(web::settingsFromJson(nullptr, "", problems).allowedSchemes,
              (std::vector<std::string>{"http", "https"}));
    EXPECT_FALSE(web::settingsFromJson(nullptr, "", problems).allowLocalAddresses) << "off unless asked";
}

} // namespace
