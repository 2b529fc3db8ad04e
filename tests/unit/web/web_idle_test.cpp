// Polling with nothing in flight costs nothing: counted with the test allocation counter.

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/web/web_service.h"

#include <gtest/gtest.h>

#include "tests/support/alloc_counter.h"

using testsupport::AllocationCounter;

namespace {

TEST(WebIdle, PollingAfterRequestsEndedAllocatesNothing) {
    web::Client client;
    auto refused = client.get("javascript:void(0)"); // the client has seen a request and is idle again
    client.poll();
    AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        client.poll();
    EXPECT_EQ(counter.count(), 0);
}

TEST(WebIdle, EngineFramesWithAnIdleWebServiceAllocateNothingMore) {
    engine::Engine withWeb;
    withWeb.log().setEcho(false);
    web::WebService::install(withWeb);
    engine::Engine without;
    without.log().setEcho(false);
    for (int i = 0; i < 10; ++i) { // warm up both
        withWeb.frame(1.0 / 60);
        without.frame(1.0 / 60);
    }
    long base = 0;
    {
        AllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            without.frame(1.0 / 60);
        base = counter.count();
    }
    AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        withWeb.frame(1.0 / 60);
    EXPECT_EQ(counter.count(), base);
}

} // namespace
