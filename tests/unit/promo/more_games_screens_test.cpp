// The promotion panel and the main menu's carousel on a feed served by the loopback server.

#include "services/more_games_screens.h"

#include "platform/tween/tween.h"
#include "platform/ui/rect.h"
#include "services/promo_parsers.h"
#include "tests/unit/promo/promo_fixture.h"

namespace promotest {
namespace {

class ScreensTest : public PromoFixture {
protected:
    // A panel object with every label and image it fills, made inactive so a test decides when it shows.
    Vantor::MoreGames_Loading& makePanel() {
        // The batch spans the whole function, so every label and image is assigned before it ends
        // with the return.
        engine::Engine::LoadBatch batch(engine);
        engine::SceneObject& o = scene.createObject("Panel");
        // Switched off before the component is added, so the panel does not count as enabled until
        // a test activates the object.
        o.setActive(false);
        auto& p = o.addComponent<Vantor::MoreGames_Loading>();
        auto child = [&](const char* name) -> engine::SceneObject& {
            engine::SceneObject& c = scene.createObject(name);
            c.setParent(&o, false);
            return c;
        };
        p.account = &child("Account").addComponent<ui::Text>();
        p.title = &child("Title").addComponent<ui::Text>();
        p.icon = &child("Icon").addComponent<ui::Image>();
        p.splash = &child("Splash").addComponent<ui::Image>();
        p.stars = &child("Stars").addComponent<ui::Image>();
        p.download = &child("Download").addComponent<ui::Button>();
        // Starting from an empty star bar means that a later fill must have come from the panel.
        p.stars->fillAmount = 0;
        return p;
    }
};

TEST_F(ScreensTest, APanelEnabledBeforeTheIconsFillsItselfWhenTheIconArrives) {
    makeFeed(url("/xml/held"));
    Vantor::MoreGames_Loading& panel = makePanel();
    frame();
    // The panel is switched on before the feed has anything to show, so it must go on looking for
    // data instead of trying once.
    panel.object().setActive(true);
    framesUntil([&] { return feed->ElementLength == 1 && feed->ScreenShots_Saved[0] != nullptr; });
    frame(3);
    // The catalogue and the screenshot have arrived but the icon has not. The title stays empty
    // because the panel waits for a complete game.
    EXPECT_EQ(panel.title->text, "");
    ask("/release?k=late");
    framesUntil([&] { return panel.title->text == "Late Comer"; });
    EXPECT_EQ(panel.title->text, "Late Comer");
    EXPECT_EQ(panel.account->text, "Vantor Studio");
    // The label, the picture and the link opened below must all belong to the same game, here
    // index 0.
    EXPECT_EQ(panel.icon->overrideSprite.name, MoreGameData::iconSprite(0));
    EXPECT_NEAR(panel.stars->fillAmount, 0.6f, 1e-6); // a rating of 3
    panel.download->click();
    EXPECT_EQ(launched->launched(), (std::vector<std::string>{"https://example.org/late"}));
}

TEST_F(ScreensTest, WithoutAFeedThePanelKeepsItsContentAndOpensNothingUnset) {
    // No feed is made in this test, so the panel finds nothing to read from.
    Vantor::MoreGames_Loading& panel = makePanel();
    // A marker text makes any overwriting visible, including overwriting with an empty string.
    panel.title->text = "template";
    panel.object().setActive(true);
    frame(3);
    EXPECT_EQ(panel.title->text, "template");
    EXPECT_TRUE(engine.log().contains("Start More Games", engine::LogLevel::Info));
    // No game was ever loaded, so the button has no link, and a press must not pass an empty
    // address to the opener.
    panel.download->click();
    EXPECT_TRUE(launched->launched().empty());
}

TEST_F(ScreensTest, CarouselWithOneGameSlidesItInAgainEverySwipeTime) {
    makeFeed(url("/xml/self_only"));
    untilPicturesSettled();
    engine::SceneObject* parent = nullptr;
    Vantor::MoreGames_MainMenu* menu = nullptr;
    {
        engine::Engine::LoadBatch batch(engine);
        parent = &scene.createObject("Items");
        parent->addComponent<ui::Rect>();
        menu = &scene.createObject("MoreGames").addComponent<Vantor::MoreGames_MainMenu>();
        menu->itemPrefab = {"ui/more_games_item"};
        menu->itemsParent = parent;
        // A step every two seconds gives 120 frames at the sixty per second this test counts on.
        // The frame counts below depend on it.
        menu->swipeTime = 2;
    }
    frame(2);
    ASSERT_EQ(menu->gamesList.size(), 1u);
    MoreGamesList& item = *menu->gamesList[0];
    // The carousel names each item's object after its game, so the name and the title must agree.
    EXPECT_EQ(item.object().name(), "Strikepoint");
    EXPECT_EQ(item.title->text, "Strikepoint");
    EXPECT_TRUE(item.object().activeSelf());
    // Reads the position afresh on each call: below -400 the item waits on the left, and at 0 it
    // rests in place.
    auto x = [&] { return item.object().getComponent<ui::Rect>()->anchoredPosition.x; };
    EXPECT_LT(x(), -400.0f);
    frame(60); // one second: slid into place
    EXPECT_NEAR(x(), 0.0f, 1e-3);
    // Together with the first two frames this makes 122, just past the two seconds of one step.
    // The only game has no successor, so the same item starts again and must stay active.
    frame(60); // two seconds: the next step starts from the left again
    EXPECT_LT(x(), -400.0f);
    EXPECT_TRUE(item.object().activeSelf());
    item.Download->click();
    EXPECT_EQ(launched->launched(), (std::vector<std::string>{"https://example.org/self"}));
}

TEST_F(ScreensTest, CarouselWithoutIconsSaysSo) {
    Vantor::MoreGames_MainMenu* menu = nullptr;
    {
        engine::Engine::LoadBatch batch(engine);
        // The menu gets no feed, prefab or parent, so ShowItems has to notice the lack of games
        // before it uses any of them.
        menu = &scene.createObject("MoreGames").addComponent<Vantor::MoreGames_MainMenu>();
    }
    frame();
    menu->ShowItems();
    EXPECT_TRUE(engine.log().contains("Games Not Available", engine::LogLevel::Info));
}

} // namespace
} // namespace promotest

namespace promotest {
namespace {

TEST_F(ScreensTest, TheShippedInterstitialShowsABundledGameAndClosesWithItsButton) {
    engine::SceneObject* canvas = nullptr;
    {
        engine::Engine::LoadBatch batch(engine);
        canvas = &scene.createObject("Canvas");
        canvas->addComponent<ui::Canvas>();
        scene.createObject("AdsManager").addComponent<AdsManager>().CanvasObj = canvas;
    }
    MoreGameData& f = makeFeed("file:more_games/catalogue.xml");
    // Both positions get the same shipped prefab, so the test does not depend on which of them is
    // shown.
    f.InterstitialTop = f.InterstitialBottom = {"ui/more_games_interstitial"};
    untilPicturesSettled();
    f.ShowMoreGamesInterstitial();
    // Stops here if nothing was created, since the next line follows the reference.
    ASSERT_TRUE(f.tempInterstitial);
    auto* panel = f.tempInterstitial->getComponent<Vantor::MoreGames_Loading>();
    ASSERT_NE(panel, nullptr);
    frame(2);
    ASSERT_TRUE(panel->hasData);
    // The feed chooses the game itself, so the expected title is looked up through gameIndex and
    // not written out.
    EXPECT_EQ(panel->title->text, f.GameName[f.gameIndex]);
    // The feed keeps the rating as text, so it is parsed again and divided by five: "4.5" would
    // give a fill of 0.9.
    EXPECT_NEAR(panel->stars->fillAmount, *parseRating(f.RattingNum[f.gameIndex]) / 5, 1e-6);
    panel->ExitButton->click();
    // The flag drops as soon as the button is pressed, but the object itself is gone only after
    // the next frame.
    EXPECT_FALSE(f.IsIntertitial);
    frame();
    EXPECT_FALSE(f.tempInterstitial);
}

} // namespace
} // namespace promotest
