// Calls scheduled by name: once, repeating, cancelling one or all, in scaled time, across
// deactivation and destruction.

#include <string>

#include "platform/engine/registry.h"
#include "tests/unit/engine/core_probe.h"

using namespace coretest;
using engine::SceneObject;

namespace {

// The counters are pointers to ints in the fixture, so a test can still read them after the
// component has been destroyed.
class Ticker : public engine::Component {
public:
    void Ping() { ++*pings; }
    void Pong() { ++*pongs; }
    void StopAll() { cancelScheduled(); }
    void Again() {
        ++*pings;
        schedule("Again", 0); // from inside: next frame, not now
    }
    int* pings = nullptr;
    int* pongs = nullptr;
};

// Longer than a name kept inline: it is held on the heap.
constexpr const char* kLongName = "PongUnderANameLongerThanTheRoomKeptInlineForIt";

class Scheduled : public EngineTest {
protected:
    // Ties each name to a method, which is how a scheduled string finds its call. The long name
    // leads to Pong and so counts in pongs.
    Scheduled() {
        engine::registerType<Ticker>("CoreTicker")
            .op("Ping", &Ticker::Ping)
            .op("Pong", &Ticker::Pong)
            .op("StopAll", &Ticker::StopAll)
            .op("Again", &Ticker::Again)
            .op(kLongName, &Ticker::Pong);
        ticker = &make("T").addComponent<Ticker>();
        ticker->pings = &pings;
        ticker->pongs = &pongs;
    }
    Ticker* ticker;
    int pings = 0;
    int pongs = 0;
};

TEST_F(Scheduled, OneCallRunsOnceAfterItsDelay) {
    ticker->schedule("Ping", 0.5);
    EXPECT_TRUE(ticker->isScheduled("Ping"));
    EXPECT_FALSE(ticker->isScheduled("Pong"));
    // The counts fit steps of 1/60 s: 29 frames make 0.483 s, just short of the delay, and 31 make
    // 0.517 s.
    frames(29);
    EXPECT_EQ(pings, 0);
    frames(2);
    EXPECT_EQ(pings, 1);
    EXPECT_FALSE(ticker->isScheduled("Ping"));
    frames(60);
    EXPECT_EQ(pings, 1);
}

TEST_F(Scheduled, ALongNameIsCalledAndCancelledByItsWholeName) {
    ticker->schedule(kLongName, 0.1);
    ticker->schedule(kLongName, 0.2);
    EXPECT_TRUE(ticker->isScheduled(kLongName));
    // The first 39 of its 46 characters must not match, as they would if only the start of a long
    // name were compared.
    EXPECT_FALSE(ticker->isScheduled(std::string(kLongName).substr(0, 39)));
    // Eight frames are about 0.13 s, past the first call but before the second, which is then left
    // to cancel.
    frames(8);
    EXPECT_EQ(pongs, 1);
    ticker->cancelScheduled(kLongName);
    EXPECT_FALSE(ticker->isScheduled(kLongName));
    frames(30);
    EXPECT_EQ(pongs, 1);
}

TEST_F(Scheduled, CancellingOneNameLeavesTheOthers) {
    ticker->schedule("Ping", 0.2);
    ticker->schedule("Ping", 0.3);
    ticker->schedule("Pong", 0.2);
    ticker->cancelScheduled("Ping");
    EXPECT_FALSE(ticker->isScheduled("Ping"));
    frames(30);
    EXPECT_EQ(pings, 0);
    EXPECT_EQ(pongs, 1);
}

TEST_F(Scheduled, CancellingAllStopsEveryPendingCall) {
    ticker->schedule("Ping", 0.2);
    ticker->scheduleRepeating("Pong", 0.2, 0.1);
    // Nine frames are 0.15 s, so neither call has come due when both are cancelled.
    frames(9);
    ticker->cancelScheduled();
    frames(60);
    EXPECT_EQ(pings, 0);
    EXPECT_EQ(pongs, 0);
}

TEST_F(Scheduled, RepeatingRunsAtDelayThenEveryRate) {
    // In frames the due times are 6, 21, 36, 51 and 66.
    ticker->scheduleRepeating("Ping", 0.1, 0.25); // 0.1, 0.35, 0.6, 0.85, 1.1 ...
    struct Case {
        int frame;
        int pings;
    };
    // Checked one frame away from each due time.
    for (Case c : {Case{5, 0}, Case{7, 1}, Case{20, 1}, Case{22, 2}, Case{50, 3}, Case{52, 4}, Case{65, 4},
                   Case{67, 5}}) {
        // Case frames count from the start of the test, so only the difference is run: 7 - 5 = 2
        // for the second case.
        frames(c.frame - static_cast<int>(engine.time().frameCount));
        EXPECT_EQ(pings, c.pings) << "at frame " << c.frame;
    }
    EXPECT_TRUE(ticker->isScheduled("Ping"));
}

TEST_F(Scheduled, CallScheduledFromInsideACallWaitsForTheNextFrame) {
    ticker->schedule("Again", 0);
    frames(1);
    EXPECT_EQ(pings, 1);
    frames(3);
    EXPECT_EQ(pings, 4);
}

TEST_F(Scheduled, ACallCancellingOthersDueTheSameFrameStopsThem) {
    // Scheduled first, so it runs first among the calls due in that frame and can still stop Ping.
    ticker->schedule("StopAll", 0.1);
    ticker->schedule("Ping", 0.1);
    frames(10);
    EXPECT_EQ(pings, 0);
}

TEST_F(Scheduled, PausedTimeHoldsThem) {
    ticker->schedule("Ping", 0.1);
    engine.time().timeScale = 0;
    frames(60);
    EXPECT_EQ(pings, 0);
    engine.time().timeScale = 1;
    // The 60 paused frames added nothing, so the whole delay is still to run: seven frames give
    // 0.117 s.
    frames(7);
    EXPECT_EQ(pings, 1);
}

TEST_F(Scheduled, TheySurviveDeactivationButNotDestruction) {
    ticker->scheduleRepeating("Ping", 0.1, 0.1);
    ticker->object().setActive(false);
    // 13 frames are 0.217 s, which takes in the calls at 0.1 and 0.2 but not the one at 0.3.
    frames(13);
    EXPECT_EQ(pings, 2);
    engine.destroy(ticker->object());
    frames(30);
    EXPECT_EQ(pings, 2);
}

TEST_F(Scheduled, UnknownNameIsReportedWhenDue) {
    // Scheduling accepts a name without a method; the lookup fails, and is logged, when the call
    // comes due.
    ticker->schedule("Ghost", 0);
    frames(1);
    EXPECT_TRUE(logged("CoreTicker on T: Ghost: "));
}

TEST_F(Scheduled, RepeatingWithoutAPositiveRateIsRefused) {
    // Refused outright: nothing is left scheduled, not even a first call.
    ticker->scheduleRepeating("Ping", 0, 0);
    EXPECT_FALSE(ticker->isScheduled("Ping"));
    EXPECT_TRUE(logged("CoreTicker on T: scheduleRepeating Ping: the rate must be above 0"));
}

} // namespace
