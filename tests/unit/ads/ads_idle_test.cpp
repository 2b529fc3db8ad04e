// Updating the network while nothing is due costs nothing: counted with a replaced global operator new.

#include "platform/ads/network.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
bool gCounting = false;
long gAllocations = 0;
} // namespace

void* operator new(std::size_t size) {
    if (gCounting) ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gCounting) ++gAllocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(AdsIdle, UpdatesWithNothingDueAllocateNothing) {
    ads::NetworkConfig config;
    config.loadDelay = 100;
    ads::Network net(config);
    net.initialize("app");
    auto banner = net.createBanner("b", ads::AdSize::Banner, ads::AdPosition::bottom());
    banner->loadAd({}); // pending far in the future
    net.update(0.0);
    gAllocations = 0;
    gCounting = true;
    for (int i = 1; i <= 600; ++i)
        net.update(i / 60.0);
    gCounting = false;
    EXPECT_EQ(gAllocations, 0);
    EXPECT_FALSE(banner->isLoaded());
}

} // namespace
