// Whole client frames on the offscreen driver: the simulated network's full-screen advert is drawn as a
// card over the game and takes the pointer; its close button closes it.
#include <gtest/gtest.h>

#include <vector>

#include "apps/driver/modules.h"
#include "apps/game/client.h"
#include "apps/game/font.h"
#include "platform/ads/ads_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "tests/unit/game_client/offscreen_backend.h"

namespace game {
namespace {

TEST(ClientAdverts, CardCoversTheGameTakesThePointerAndClosesOnItsButton) {
    OffscreenBackend backend;
    std::string error;
    if (!backend.open({320, 180, "ads"}, error)) GTEST_SKIP() << "no GL context: " << error;
    driver::registerModuleTypes();
    engine::Engine engine;
    engine.log().setEcho(false);
    engine::Scene& scene = engine.createScene("S");
    scene.createObject("Camera").addComponent<render::Camera>().background = {0, 0, 1, 1};
    // A button under the whole screen: a press that reaches the game would hold it.
    engine::SceneObject& canvas = scene.createObject("Canvas");
    canvas.addComponent<ui::Canvas>();
    engine::SceneObject& under = scene.createObject("Under", &canvas);
    under.addComponent<ui::Rect>().size = {4000, 4000};
    under.addComponent<ui::Panel>();
    auto& button = under.addComponent<ui::Button>();

    auto& ads = ads::AdsService::install(engine);
    ads.network().initialize("test-app");
    auto advert = ads.network().createInterstitial("unit");
    int closed = 0;
    advert->onAdClosed.add([&closed] { ++closed; });
    advert->loadAd({});

    Options options;
    Client client(backend, engine, options, ButtonMap{});
    ASSERT_TRUE(client.init(findFont("/nonexistent", ""), error)) << error;
    for (int i = 0; i < 60 && !advert->isLoaded(); ++i)
        client.advanceFrame();
    ASSERT_TRUE(advert->isLoaded());
    // The player holds the button under the card when it comes up.
    Event down;
    down.type = EventType::FingerDown;
    down.finger = 3;
    down.position = {160, 90};
    backend.queued.push_back(down);
    client.advanceFrame();
    ASSERT_TRUE(button.isPressed());
    ASSERT_TRUE(advert->show());
    client.advanceFrame();
    client.advanceFrame();
    EXPECT_FALSE(button.isPressed()) << "a card coming up lets go of what was held";

    const Size size = backend.drawableSize();
    auto press = [&](engine::Vec2 at) {
        Event e;
        e.type = EventType::FingerDown;
        e.finger = 7;
        e.position = at;
        backend.queued.push_back(e);
        client.advanceFrame();
        e.type = EventType::FingerUp;
        backend.queued.push_back(e);
    };
    press({20, 20}); // on the card, not its close button
    EXPECT_FALSE(button.isPressed()) << "the card takes presses meant for the game";
    client.advanceFrame();
    EXPECT_NE(ads.network().screen(), ads::Network::Screen::None);
    EXPECT_EQ(closed, 0);

    press(advertCloseBox(size).center());
    for (int i = 0; i < 3; ++i)
        client.advanceFrame();
    EXPECT_EQ(ads.network().screen(), ads::Network::Screen::None);
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace game
