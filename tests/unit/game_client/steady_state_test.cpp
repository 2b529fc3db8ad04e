// Its own binary: it counts every allocation. A whole client frame (events, input mapping, engine,
// drawing, present) on the demo scene allocates nothing once warmed up.
#include <gtest/gtest.h>

#include <cstdlib>

#include "apps/driver/modules.h"
#include "apps/game/client.h"
#include "apps/game/font.h"
#include "platform/audio/backend.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_manager.h"
#include "platform/render/overlays.h"
#include "tests/support/alloc_counter.h"
#define SP_GL_LEAK_SUPPRESSIONS
#include "tests/unit/game_client/offscreen_backend.h"

namespace game {
namespace {

TEST(ClientSteadyState, FramesAllocateNothingOnceWarm) {
    OffscreenBackend backend;
    backend.drag = true;
    std::string error;
    if (!backend.open({320, 180, "alloc"}, error)) GTEST_SKIP() << "no GL context: " << error;
    driver::registerModuleTypes();
    engine::Engine engine;
    engine.log().setEcho(false);
    auto& scenes = engine::SceneManager::install(engine);
    ASSERT_TRUE(scenes.setContentRoot("tests/data/game", &error)) << error;
    ASSERT_NE(scenes.loadScene("Demo"), nullptr);
    render::Overlays::of(engine).whiteOut = 0.3f;
    Options options;
    Client client(backend, engine, options, ButtonMap{});
    ASSERT_TRUE(client.init(findFont("tests/data/game", ""), error)) << error;
    for (int i = 0; i < 240; ++i) // the fire's particle pool fills, buffers reach their size
        client.advanceFrame();
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 120; ++i)
        client.advanceFrame();
    EXPECT_EQ(counter.count(), 0);
}

} // namespace
} // namespace game
