/*
 * Drives the location service by hand through its states: Initializing after start, then Running
 * or Failed, and Stopped after stop. No real clock is involved, since update takes the current
 * time in seconds, not the time passed since the last call. A position reads as 0 until the
 * service has run.
 */
#include "platform/app/location.h"

#include <gtest/gtest.h>

namespace {

using app::LocationStatus;

TEST(Location, DisabledServiceFailsAtOnceAndReportsNoPosition) {
    app::LocationService loc;
    EXPECT_FALSE(loc.isEnabledByUser());
    loc.start();
    EXPECT_EQ(loc.status(), LocationStatus::Failed);
    // Even a late update must not revive a service that was refused at start.
    loc.update(100);
    EXPECT_EQ(loc.status(), LocationStatus::Failed);
    EXPECT_EQ(loc.latitude(), 0);
}

TEST(Location, InitialisesForTheConfiguredTimeThenRuns) {
    app::LocationService loc({.enabled = true, .latitude = 48.1, .longitude = 11.6, .startSeconds = 2});
    // Sets the clock before start, so the two seconds count from 10: at 11.9 the service still
    // waits, and at exactly 12.0 it runs.
    loc.update(10);
    loc.start();
    EXPECT_EQ(loc.status(), LocationStatus::Initializing);
    loc.update(11.9);
    EXPECT_EQ(loc.status(), LocationStatus::Initializing);
    EXPECT_EQ(loc.latitude(), 0);
    loc.update(12.0);
    EXPECT_EQ(loc.status(), LocationStatus::Running);
    EXPECT_DOUBLE_EQ(loc.latitude(), 48.1);
    EXPECT_DOUBLE_EQ(loc.longitude(), 11.6);
    loc.stop();
    EXPECT_EQ(loc.status(), LocationStatus::Stopped);
    EXPECT_DOUBLE_EQ(loc.latitude(), 48.1); // last known position stays readable
}

TEST(Location, FailingServiceEndsInFailedAfterInitialising) {
    app::LocationService loc({.enabled = true, .fail = true, .startSeconds = 1});
    loc.start();
    loc.update(0.5);
    EXPECT_EQ(loc.status(), LocationStatus::Initializing);
    // The configured failure shows only when the start time is over, not at start.
    loc.update(1.0);
    EXPECT_EQ(loc.status(), LocationStatus::Failed);
    EXPECT_EQ(loc.latitude(), 0);
}

TEST(Location, RestartAfterStopInitialisesAgain) {
    app::LocationService loc({.enabled = true, .latitude = 1, .startSeconds = 1});
    loc.start();
    loc.update(1);
    ASSERT_EQ(loc.status(), LocationStatus::Running);
    loc.stop();
    loc.start();
    EXPECT_EQ(loc.status(), LocationStatus::Initializing);
    // The second start happened at time 1, so its one-second wait ends at 2; time from the first
    // run does not count.
    loc.update(1.5);
    EXPECT_EQ(loc.status(), LocationStatus::Initializing);
    loc.update(2);
    EXPECT_EQ(loc.status(), LocationStatus::Running);
}

} // namespace
