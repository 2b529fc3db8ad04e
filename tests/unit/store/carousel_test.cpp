// The gun carousel and the store's purchases: prices against the balance, the selection marks, the
// arrows and the scrolling, the entry fades, guns owned from earlier visits and the shield video.
#include "store_fixture.h"

#include "platform/tween/tween.h"

using namespace storetest;

namespace {

// build() leaves the carousel closed, and opening it is what reads the stored values. A test
// therefore sets the store between build() and open() to imitate earlier visits.
class CarouselTest : public StoreFixture {
protected:
    void open() { carouselObj->setActive(true); }
};

enum class Buy { Gun, Shield, MedicalKit, Grenade };

// One purchase attempt, with the balance before it and whether it is expected to go through.
struct PurchaseCase {
    const char* name;
    Buy buy;
    int price;
    int balance;
    bool bought;
};

// Which stock a purchase adds to, and its count now.
int stockOf(const prefs::Store& s, Buy buy, int index) {
    // Guns have a key for each index, while shields, medical kits and grenades each have one count
    // for the whole store, so index matters only for guns.
    switch (buy) {
    case Buy::Gun:
        return s.getInt(keys::gunBought(index), 0);
    case Buy::Shield:
        return s.getInt(keys::ShieldPurchased, 0);
    case Buy::MedicalKit:
        return s.getInt(keys::Medical, 0);
    case Buy::Grenade:
        return s.getInt(keys::Grenades, 0);
    }
    // Reached only by a value outside the enum; -1 matches no count a test expects.
    return -1;
}

class PurchaseTest : public CarouselTest, public ::testing::WithParamInterface<PurchaseCase> {};

} // namespace

TEST_P(PurchaseTest, PriceAgainstBalance) {
    const PurchaseCase& c = GetParam();
    // Entry 0 is free and the other three share the price, so index 1 costs the same whichever
    // kind is bought.
    build({0, c.price, c.price, c.price});
    store->setInt(keys::Dollars, c.balance);
    open();
    // Opening may already have called the menu; only the calls of the purchase itself are to be
    // compared.
    menu->calls.clear();
    constexpr int kIndex = 1;
    switch (c.buy) {
    case Buy::Gun:
        carousel->purchaseWeapon(kIndex);
        break;
    case Buy::Shield:
        carousel->PurchaseShields(kIndex);
        break;
    case Buy::MedicalKit:
        carousel->PurchaseMedicalKits(kIndex);
        break;
    case Buy::Grenade:
        carousel->buyGrenadeOnClick(kIndex);
        break;
    }
    EXPECT_EQ(stored(keys::Dollars), c.bought ? c.balance - c.price : c.balance);
    EXPECT_EQ(stockOf(*store, c.buy, kIndex), c.bought ? 1 : 0);
    // The order counts as well. A gun for 900 from a balance of 901 gives "click", "dollars 1",
    // "burst", and a refused grenade gives only "click".
    std::vector<std::string> expected;
    if (c.bought || c.buy == Buy::Grenade) expected.push_back("click"); // the grenade clicks either way
    if (c.bought) expected.push_back("dollars " + std::to_string(c.balance - c.price));
    if (c.bought && c.buy != Buy::Grenade) expected.push_back("burst"); // no burst for a grenade
    EXPECT_EQ(menu->calls, expected);
}

// The rows sit on the limit of each kind. Guns, shields and medical kits need a balance above the
// price, so 900 does not buy a gun for 900 but 901 does. A grenade needs only its price: 600 buys
// it and leaves 0.
INSTANTIATE_TEST_SUITE_P(
    Store, PurchaseTest,
    ::testing::Values(PurchaseCase{"GunAtItsPrice", Buy::Gun, 900, 900, false},
                      PurchaseCase{"GunOneAbove", Buy::Gun, 900, 901, true},
                      PurchaseCase{"GunBelow", Buy::Gun, 900, 300, false},
                      PurchaseCase{"ShieldAtItsPrice", Buy::Shield, 400, 400, false},
                      PurchaseCase{"ShieldOneAbove", Buy::Shield, 400, 401, true},
                      PurchaseCase{"MedicalKitAtItsPrice", Buy::MedicalKit, 250, 250, false},
                      PurchaseCase{"MedicalKitOneAbove", Buy::MedicalKit, 250, 251, true},
                      PurchaseCase{"GrenadeAtItsPrice", Buy::Grenade, 600, 600, true},
                      PurchaseCase{"GrenadeOneBelow", Buy::Grenade, 600, 599, false}),
    [](const ::testing::TestParamInfo<PurchaseCase>& i) { return std::string(i.param.name); });

// At most one gun is "selected"; the other owned ones show "select" and the rest "buy". Buying
// moves the selection to the new gun, and selecting moves it without changing what is owned.
TEST_F(CarouselTest, BuyingAGunSelectsItAndLeavesTheOtherOwnedGunsSelectable) {
    build();
    store->setInt(keys::Dollars, 5000);
    open();
    carousel->purchaseWeapon(1);
    // The default of -1 keeps a missing key apart from gun 0, which is a valid choice.
    EXPECT_EQ(stored(keys::SelectedGunIndex, -1), 1);
    EXPECT_EQ(stored("Gun1Bought"), 1);
    EXPECT_EQ(state(0), "select");
    EXPECT_EQ(state(1), "selected");
    EXPECT_EQ(state(2), "buy");
    carousel->purchaseWeapon(3);
    // Leaves 600. The second price comes off what the first purchase left, so the balance is read
    // from the store again each time.
    EXPECT_EQ(stored(keys::Dollars), 5000 - 900 - 3500);
    EXPECT_EQ(state(1), "select");
    EXPECT_EQ(state(3), "selected");
    carousel->selectWeapon(0);
    EXPECT_EQ(stored(keys::SelectedGunIndex, -1), 0);
    EXPECT_EQ(state(0), "selected");
    EXPECT_EQ(state(1), "select");
    EXPECT_EQ(state(2), "buy"); // not owned: selecting another gun leaves it for sale
    EXPECT_EQ(state(3), "select");
}

TEST_F(CarouselTest, GunsBoughtOnAnEarlierVisitAreOwnedWhenTheCarouselOpens) {
    build();
    // Written before open(), because the entries take their marks from the store at that moment.
    store->setInt("Gun2Bought", 1);
    store->setInt(keys::SelectedGunIndex, 2);
    open();
    EXPECT_EQ(state(0), "select"); // authored as selected, but gun 2 is the stored choice
    EXPECT_EQ(state(1), "buy");
    EXPECT_EQ(state(2), "selected");
    EXPECT_EQ(state(3), "buy");
}

// The stored key is the kind that makes gun 2 owned in the test above. Only the missing select
// button makes the difference here, so it has to be gone before the carousel opens.
TEST_F(CarouselTest, StockEntriesStayOnSaleWhateverGunKeysSay) {
    build();
    // An entry without a select button sells stock; "Gun1Bought" belongs to the gun at index 1 elsewhere.
    entry(1).selectButton.reset();
    store->setInt("Gun1Bought", 1);
    open();
    EXPECT_EQ(state(1), "buy");
}

TEST_F(CarouselTest, ArrowsAreOffAtTheEndsAndTheStripScrollsToTheEntry) {
    build();
    open();
    auto& next = *carousel->nextGunBtn;
    auto& previous = *carousel->previosGunBtn;
    auto& strip = *carousel->buttonsParent;
    EXPECT_FALSE(previous.interactable);
    EXPECT_TRUE(next.interactable);
    for (int i = 1; i <= 3; ++i) {
        next.click();
        EXPECT_EQ(carousel->currentGunIndex, i);
        EXPECT_TRUE(previous.interactable);
        // With four entries the last index is 3, and only there does the next arrow switch off.
        EXPECT_EQ(next.interactable, i != 3);
        // One frame beyond the scroll time, so that the strip has surely arrived before its place
        // is compared.
        runFor(WeaponSelectionController::kScrollSeconds + kFrame);
        EXPECT_FLOAT_EQ(strip.anchoredPosition.x, -675.0f);
        // Each entry is 470 further along y, so index 3 stands at 1410, while x keeps its place.
        EXPECT_FLOAT_EQ(strip.anchoredPosition.y, 470.0f * static_cast<float>(i));
    }
    next.click();               // switched off at the end
    carousel->nextGunOnClick(); // and a call by name goes no further
    EXPECT_EQ(carousel->currentGunIndex, 3);
    // Three steps lead from 3 back to 0, and the fourth call below must stay there and not go
    // negative.
    carousel->previosGunOnClick();
    carousel->previosGunOnClick();
    carousel->previosGunOnClick();
    EXPECT_EQ(carousel->currentGunIndex, 0);
    EXPECT_FALSE(previous.interactable);
    carousel->previosGunOnClick();
    EXPECT_EQ(carousel->currentGunIndex, 0);
    // The steps followed each other without a frame between them. The strip still has to end at
    // entry 0, so the last scroll wins over those it interrupted.
    runFor(WeaponSelectionController::kScrollSeconds + kFrame);
    EXPECT_FLOAT_EQ(strip.anchoredPosition.y, 0.0f);
}

// The entry in view fades from 0.5 up to 0.9 and the others from 0.9 down to 0.5. The previews do
// not fade; they switch at once.
TEST_F(CarouselTest, TheEntryInViewLightsUpAndShowsItsPreviewWhileTheOthersDim) {
    build();
    open();
    auto alpha = [&](int i) { return entry(i).object().getComponent<ui::Image>()->alpha(); };
    EXPECT_FLOAT_EQ(alpha(0), 0.5f); // each fade starts from its own fixed value
    EXPECT_FLOAT_EQ(alpha(1), 0.9f);
    // 0.4 of opacity at 1 per second: 0.4 s, within a frame.
    runFor(0.4 - kFrame);
    // One frame short of 0.4 seconds neither fade may have reached its end, which rules out a
    // jump.
    EXPECT_LT(alpha(0), 0.9f);
    EXPECT_GT(alpha(1), 0.5f);
    // Two more frames take the time to 0.4 seconds plus one frame, after which both values must
    // rest exactly on their ends.
    frames(2);
    EXPECT_FLOAT_EQ(alpha(0), 0.9f);
    EXPECT_FLOAT_EQ(alpha(1), 0.5f);
    EXPECT_TRUE(shown(entry(0).gun3D));
    EXPECT_FALSE(shown(entry(1).gun3D));

    carousel->nextGunOnClick();
    EXPECT_FALSE(shown(entry(0).gun3D));
    EXPECT_TRUE(shown(entry(1).gun3D));
    // Three frames are 0.05 seconds, so the fades are still under way when the next press comes.
    frames(3);
    carousel->previosGunOnClick(); // a quick second press restarts the fades
    runFor(0.4 + kFrame);
    EXPECT_FLOAT_EQ(alpha(0), 0.9f);
    EXPECT_FLOAT_EQ(alpha(1), 0.5f);

    carouselObj->setActive(false); // leaving hides every preview
    EXPECT_FALSE(shown(entry(0).gun3D));
}

TEST_F(CarouselTest, DoneGoesBackToThePopUp) {
    build();
    open();
    carousel->doneSelection();
    EXPECT_FALSE(carouselObj->activeSelf());
    EXPECT_TRUE(popupObj->activeSelf());
}

// The mark is the value 0, which is also what a plain read with default 0 gives for a missing key.
// The test therefore asks for the key itself and reads with -1.
TEST_F(CarouselTest, FirstOpeningMarksTheStoreAsVisited) {
    build();
    open();
    EXPECT_TRUE(store->hasKey(keys::UserFirstTime));
    EXPECT_EQ(stored(keys::UserFirstTime, -1), 0);
}

namespace {
// What the ads service reports about a video, and the number of shields expected after it.
struct VideoCase {
    const char* name;
    RewardVideoResults result;
    RewardType type;
    int amount;
    int shields; // stored afterwards, from 2
};
class ShieldVideoTest : public CarouselTest, public ::testing::WithParamInterface<VideoCase> {};
} // namespace

// Raises the callback directly in place of a played video. The stock starts at 2, so a wrongly
// paid shield and a lost one both show.
TEST_P(ShieldVideoTest, OnlyACompletedShieldVideoPaysOneShield) {
    const VideoCase& c = GetParam();
    build();
    store->setInt(keys::ShieldPurchased, 2);
    open();
    ads->OnRewardedVideoCallBack.raise(c.result, c.type, c.amount);
    EXPECT_EQ(stored(keys::ShieldPurchased), c.shields);
}

// The reported amount has no influence: with 5 the stock still goes from 2 to 3. A video that was
// skipped, failed or was watched for another reward leaves it at 2.
INSTANTIATE_TEST_SUITE_P(
    Store, ShieldVideoTest,
    ::testing::Values(
        VideoCase{"Completed", RewardVideoResults::Completed, RewardType::Shield, 1, 3},
        VideoCase{"CompletedWithAnotherAmount", RewardVideoResults::Completed, RewardType::Shield, 5, 3},
        VideoCase{"Skipped", RewardVideoResults::Skipped, RewardType::Shield, 1, 2},
        VideoCase{"Failed", RewardVideoResults::Failed, RewardType::Shield, 1, 2},
        VideoCase{"AnotherKind", RewardVideoResults::Completed, RewardType::MainMenuCash, 1, 2}),
    [](const ::testing::TestParamInfo<VideoCase>& i) { return std::string(i.param.name); });

// Without a loaded video the button must not reach the ads service at all, so the list of calls
// stays empty.
TEST_F(CarouselTest, ShieldVideoIsAskedForOnlyWhenOneIsLoaded) {
    build();
    open();
    ads->hasVideo = false;
    carousel->RewardedVideo();
    EXPECT_TRUE(ads->calls.empty());
    ads->hasVideo = true;
    carousel->RewardedVideo();
    EXPECT_EQ(ads->calls, std::vector<std::string>{"ShowRewardedVideo 5 1"});
}

// The subscription lasts as long as the carousel is open. If closing left it behind, the reopened
// carousel would be subscribed twice and the one video at the end would pay two shields.
TEST_F(CarouselTest, AClosedCarouselNoLongerPaysForVideos) {
    build();
    open();
    carouselObj->setActive(false);
    ads->OnRewardedVideoCallBack.raise(RewardVideoResults::Completed, RewardType::Shield, 1);
    EXPECT_EQ(stored(keys::ShieldPurchased), 0);
    EXPECT_EQ(ads->OnRewardedVideoCallBack.size(), 0u);
    open(); // and subscribes once more when it opens again
    ads->OnRewardedVideoCallBack.raise(RewardVideoResults::Completed, RewardType::Shield, 1);
    EXPECT_EQ(stored(keys::ShieldPurchased), 1);
}

// The second argument leaves out the ads manager. The button then has to return quietly, without a
// shield and without a line in the error log.
TEST_F(CarouselTest, WithoutAnAdsManagerTheVideoButtonDoesNothing) {
    build({0, 900, 2000, 3500}, false);
    open();
    carousel->RewardedVideo();
    EXPECT_EQ(stored(keys::ShieldPurchased), 0);
    EXPECT_TRUE(errorLines().empty());
}
