// Updating the network while nothing is due costs nothing: counted with the test allocation counter.

#include "platform/ads/network.h"

#include <gtest/gtest.h>

#include "tests/support/alloc_counter.h"

namespace {

TEST(AdsIdle, UpdatesWithNothingDueAllocateNothing) {
    ads::NetworkConfig config;
    config.loadDelay = 100;
    ads::Network net(config);
    net.initialize("app");
    auto banner = net.createBanner("b", ads::AdSize::Banner, ads::AdPosition::bottom());
    banner->loadAd({}); // pending far in the future
    net.update(0.0);
    testsupport::AllocationCounter counter;
    for (int i = 1; i <= 600; ++i)
        net.update(i / 60.0);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_FALSE(banner->isLoaded());
}

} // namespace
