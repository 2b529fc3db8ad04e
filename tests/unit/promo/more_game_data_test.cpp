// The feed against the loopback server: catalogue parsing, pictures, the choice of a game, the record.

#include "services/promo_parsers.h"
#include "tests/unit/promo/promo_fixture.h"

#include <cmath>

namespace promotest {
namespace {

using FeedTest = PromoFixture;

TEST_F(FeedTest, AGameNamedLikeTheProductIsStillPromotedAfterThirtyOnePicks) {
    MoreGameData& f = makeFeed(url("/xml/self_only"));
    untilPicturesSettled();
    ASSERT_EQ(f.ElementLength, 1);
    // Checks the premise: the only game on offer carries the product's own name. Without that the
    // pick count below would prove nothing.
    ASSERT_EQ(f.GameName[0], application->productName());
    f.SetGameIndex();
    EXPECT_EQ(f.gameIndex, 0);
    // The counter stops at 30 while the log shows 31 picks: the first one and thirty repeats. The
    // limit is what ends the search when no other game exists.
    EXPECT_EQ(f.gameRandomCount, 30);
    std::size_t picks = 0;
    // Each comparison adds 0 or 1, so the sum is the number of log lines with exactly this text.
    for (const engine::LogLine& l : engine.log().since(0))
        picks += l.text == "math Count :11";
    EXPECT_EQ(picks, 31u);
    EXPECT_TRUE(f.IsReady());
}

TEST_F(FeedTest, BadGamesAreLeftOutAndTheRestIsKept) {
    MoreGameData& f = makeFeed(url("/xml/mixed"));
    untilPicturesSettled();
    // No icon child and a comma rating drop out while parsing; the broken picture after download.
    ASSERT_EQ(f.ElementLength, 3);
    // The game with the broken picture keeps its place in the list, so indexes stay the same for
    // names, links and pictures. IsLeftOut(1) marks it instead, and Reef Diver remains at index 2.
    EXPECT_EQ(f.GameName, (std::vector<std::string>{"Sky Rally", "Broken Picture", "Reef Diver"}));
    EXPECT_EQ(f.AccountTitle, "Vantor Studio");
    EXPECT_TRUE(f.IsReady(0));
    EXPECT_TRUE(f.IsLeftOut(1));
    EXPECT_FALSE(f.IsReady(1));
    EXPECT_TRUE(f.IsReady(2));
    EXPECT_TRUE(engine.log().contains("game 2: no GameIcon", engine::LogLevel::Error));
    EXPECT_TRUE(engine.log().contains("game 3: rating is not a number", engine::LogLevel::Error));
    // A single pick could miss index 1 by luck, so the choice is repeated forty times.
    for (int pick = 0; pick < 40; ++pick) {
        f.SetGameIndex();
        EXPECT_NE(f.gameIndex, 1) << "a game whose picture did not decode was chosen";
    }
}

TEST_F(FeedTest, TheRecordFillsTheStarsWithTheRatingOverFive) {
    MoreGameData& f = makeFeed(url("/xml/mixed"));
    untilPicturesSettled();
    // The expected fill is the rating divided by five, so 0.9 stands for 4.5 and 1.0 for a full 5.
    // Index 1 is missing because its picture does not decode.
    struct Case {
        int index;
        std::string title;
        float fill;
    } cases[] = {{0, "Sky Rally", 0.9f}, {2, "Reef Diver", 1.0f}};
    for (const Case& c : cases) {
        // The index is set by hand instead of through SetGameIndex, so the record is known to
        // belong to this row.
        f.gameIndex = c.index;
        const PromotionData d = f.LoadingData();
        EXPECT_EQ(d.title, c.title);
        EXPECT_EQ(d.account, "Vantor Studio");
        EXPECT_NEAR(d.rateValue, c.fill, 1e-6) << c.title;
        // Sprite names are built from the index, so these two checks tie the pictures to the same
        // game as the title.
        EXPECT_EQ(d.icon.name, MoreGameData::iconSprite(c.index));
        EXPECT_EQ(d.splash.name, MoreGameData::screenshotSprite(c.index));
    }
}

TEST_F(FeedTest, NotReadyUntilTheIconArrives) {
    MoreGameData& f = makeFeed(url("/xml/held"));
    // The length is tested first, so the screenshot list is not indexed before the catalogue has
    // filled it.
    framesUntil([&] { return f.ElementLength == 1 && f.ScreenShots_Saved[0] != nullptr; });
    // The extra frames show that the feed stays unready while the icon is held back, and was not
    // merely caught a moment too early.
    frame(5);
    EXPECT_FALSE(f.IsReady());
    // With one game the only valid index is 0. An index one past the end must answer false and not
    // read outside the lists.
    f.gameIndex = 1; // beyond the list
    EXPECT_FALSE(f.IsReady());
    f.gameIndex = 0;
    // The server holds the icon back until this request names its key.
    ask("/release?k=late");
    framesUntil([&] { return f.IsReady(); });
    EXPECT_TRUE(f.IsReady());
}

TEST_F(FeedTest, AFailedCatalogueLeavesNothingToPromote) {
    // The first path names no catalogue, and the second delivers a picture where XML is expected.
    // Both must end in the same logged error and an empty list.
    for (const char* path : {"/xml/nothing-here", "/icon.png"}) {
        SCOPED_TRACE(path);
        // A feed destroys itself when another one is already registered, so the second round needs
        // the reference cleared first.
        MoreGameData::Instance.reset();
        MoreGameData& f = makeFeed(url(path));
        // Otherwise the error logged in the first round would satisfy the wait in the second at
        // once.
        engine.log().clear();
        framesUntil([&] { return engine.log().contains("MoreGameData: catalogue", engine::LogLevel::Error); });
        EXPECT_EQ(f.ElementLength, 0);
        EXPECT_FALSE(f.IsReady());
        // Choosing from an empty list must return normally, and the record then has an empty
        // title.
        f.SetGameIndex();
        EXPECT_EQ(f.LoadingData().title, "");
    }
}

TEST_F(FeedTest, ALaterFeedDestroysItself) {
    MoreGameData& first = makeFeed(url("/xml/self_only"));
    // A Ref is used because it turns false once its object is destroyed, where a plain reference
    // would be left dangling.
    engine::Ref<MoreGameData> later(&makeFeed(url("/xml/self_only")));
    frame();
    EXPECT_EQ(MoreGameData::Instance.get(), &first);
    EXPECT_FALSE(later);
}

TEST_F(FeedTest, HostileCatalogueAddressesReachNeitherFilesNorOtherSchemes) {
    MoreGameData& f = makeFeed(url("/xml/hostile"));
    untilPicturesSettled();
    ASSERT_EQ(f.ElementLength, 2);
    // Parsing accepts the entry, and it is its picture address that gets it left out, so the list
    // still has two games.
    EXPECT_TRUE(f.IsLeftOut(0)) << "a file: picture in a downloaded catalogue was read";
    // Links from the catalogue go through the app's opener, which only hands on http, https and market.
    for (const std::string& link : f.PlayStoreLink)
        f.OpenUrl(link);
    f.OpenUrl("market://details?id=reef");
    f.OpenUrl("https://example.org/sky");
    // The exact list shows two things: none of the catalogue's links were launched, and the opener
    // does work for the two permitted addresses that follow them.
    EXPECT_EQ(launched->launched(),
              (std::vector<std::string>{"market://details?id=reef", "https://example.org/sky"}));
}

TEST_F(FeedTest, TheBundledCatalogueShowsGamesOffline) {
    // This is the setting of the test application itself, which must be empty. The shipped address
    // is read separately from the content file below.
    const std::string bundled = application->settings().getString("moreGames.catalogueUrl");
    app::Settings shipped;
    ASSERT_TRUE(shipped.loadFile("content/settings.json", true));
    MoreGameData& f = makeFeed(shipped.getString("moreGames.catalogueUrl"));
    // A file address means that the shipped catalogue needs no server, so every game in it must
    // become ready from bundled pictures alone.
    ASSERT_EQ(web::schemeOf(f.URL), "file");
    untilPicturesSettled();
    ASSERT_GE(f.ElementLength, 1);
    for (int i = 0; i < f.ElementLength; ++i)
        EXPECT_TRUE(f.IsReady(i)) << f.GameName[i];
    EXPECT_TRUE(bundled.empty());
}

TEST(CatalogueParser, RatingsReadTheSameInEveryLocale) {
    // Valid ratings run from 0 to 5 with both ends included, so 5 passes and 5.1 does not. Blanks
    // around the number are accepted, trailing letters are not. Common number parsers accept "nan"
    // and "inf", so both are listed. The valid values are exact in binary, which allows plain
    // equality.
    struct Case {
        const char* text;
        std::optional<float> value;
    } cases[] = {{"4.5", 4.5f}, {"5", 5.0f}, {" 3 ", 3.0f}, {"0", 0.0f}, {"4,5", std::nullopt},
                 {"", std::nullopt}, {"five", std::nullopt}, {"5.1", std::nullopt}, {"-1", std::nullopt},
                 {"nan", std::nullopt}, {"inf", std::nullopt}, {"4.5x", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(parseRating(c.text), c.value) << '"' << c.text << '"';
}

TEST(CatalogueParser, NotXmlIsAnErrorAndExtraElementsAreIgnored) {
    Catalogue c;
    std::string error;
    // Both elements are left open, so this is malformed XML and not merely a catalogue without
    // games.
    EXPECT_FALSE(parseCatalogue("<MoreGames><Android>", c, error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(parseCatalogue("<MoreGames><Android><AccountName>A</AccountName><Extra/><Game><GameName>G"
                               "</GameName><GameIcon>i</GameIcon><GameScreenshot>s</GameScreenshot>"
                               "<PlayStoreLink>l</PlayStoreLink><GameRatting>2</GameRatting><More/></Game>"
                               "</Android><iOS><Game/></iOS></MoreGames>",
                               c, error));
    // Only the Android game counts. The empty iOS game would lack every field, yet it appears
    // neither among the games nor among the skipped ones.
    ASSERT_EQ(c.games.size(), 1u);
    EXPECT_EQ(c.games[0].name, "G");
    EXPECT_EQ(c.games[0].link, "l");
    EXPECT_TRUE(c.skipped.empty());
}

} // namespace
} // namespace promotest

namespace promotest {
namespace {

TEST_F(FeedTest, PromotionInterstitialIsMadeOnceUntilHidden) {
    engine::SceneObject* canvas = nullptr;
    {
        engine::Engine::LoadBatch batch(engine);
        canvas = &scene.createObject("Canvas");
        canvas->addComponent<ui::Canvas>();
        AdsManager& ads = scene.createObject("AdsManager").addComponent<AdsManager>();
        ads.CanvasObj = canvas;
    }
    // With an empty address there is no catalogue, so this test is about showing and hiding only.
    // The prefabs are therefore set by hand.
    MoreGameData& f = makeFeed("");
    f.InterstitialTop = {"ui/dialog_box"};
    f.InterstitialBottom = {"ui/dialog_box"};
    f.BannerBottom = {"ui/dialog_box"};
    frame();
    auto shown = [&] {
        int n = 0;
        // A destroyed object can stay among the children until the frame ends, so those already
        // marked for destruction are not counted.
        for (engine::SceneObject* o : canvas->children())
            n += !o->destroyPending();
        return n;
    };
    f.ShowMoreGamesInterstitial();
    // The second call must find the first interstitial and add nothing.
    f.ShowMoreGamesInterstitial();
    EXPECT_EQ(shown(), 1);
    f.ShowMoreGamesBanner(); // not over a shown interstitial, and the request is kept
    EXPECT_EQ(shown(), 1);
    EXPECT_TRUE(f.IsBanner);
    f.HideMoreGamesInterstitial();
    frame();
    // Nothing is left after hiding, not even a banner, although a banner had been requested in the
    // meantime.
    EXPECT_EQ(shown(), 0);
    f.ShowMoreGamesInterstitial();
    EXPECT_EQ(shown(), 1);
}

} // namespace
} // namespace promotest
