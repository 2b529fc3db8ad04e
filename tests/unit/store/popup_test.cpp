// The gun pop-up: filling it from the store (icon, start button, weak-gun advice, throwable stock),
// throwables for 600 Dollars, throwables for a rewarded video, the no-video notice and the panels.
#include "store_fixture.h"

using namespace storetest;

namespace {

// Every case follows one order: build() leaves the pop-up inactive, the test sets preferences and
// the level, then open() activates it. No frame runs before most of the checks, so activation
// itself has to read the preferences and fill the screen.
class PopupTest : public StoreFixture {
protected:
    void open() { popupObj->setActive(true); }
    // The icons shown, by position.
    std::vector<int> iconsShown() {
        // Icons sit one place after the guns: gun 0 shows icon 1 and gun 3 shows icon 4, while
        // icon 0 stands for no gun. Returning a list also catches two icons left on together.
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(popup->gunsIcons.size()); ++i)
            if (shown(popup->gunsIcons[static_cast<std::size_t>(i)])) out.push_back(i);
        return out;
    }
};

struct AdviceCase {
    int level;
    int gun; // stored "SelectedGunIndex"
    bool warned;
};

// The parameter comes in through WithParamInterface because PopupTest already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class AdviceTest : public PopupTest, public ::testing::WithParamInterface<AdviceCase> {};

} // namespace

TEST_F(PopupTest, FirstOpeningStoresThePistolAndEnablesStart) {
    build();
    Globals::currentLevelNumber = 1;
    open();
    // The fallback of -1 tells a stored 0 from a key that was never written; with the default
    // fallback of 0 this check and the next would pass on an empty store.
    EXPECT_EQ(stored(keys::FirstTime, -1), 0);
    EXPECT_EQ(stored(keys::SelectedGunIndex, -1), 0);
    EXPECT_EQ(popup->selectedGunIndex, 0);
    EXPECT_EQ(iconsShown(), std::vector<int>{1}); // the authored icon 2 is hidden
    EXPECT_TRUE(popup->startButton->interactable);
    EXPECT_FALSE(shown(popup->gunsWarningSign));
}

TEST_F(PopupTest, LaterOpeningsKeepTheStoredGun) {
    build();
    // A 0 marks an earlier opening. Without it this would be a first opening, the case in which
    // gun 0 gets stored.
    store->setInt(keys::FirstTime, 0);
    store->setInt(keys::SelectedGunIndex, 3);
    open();
    EXPECT_EQ(iconsShown(), std::vector<int>{4});
}

TEST_P(AdviceTest, WeakGunWarningByLevel) {
    const AdviceCase& c = GetParam();
    build();
    store->setInt(keys::FirstTime, 0);
    store->setInt(keys::SelectedGunIndex, c.gun);
    // The level has to be set before open(), since the warning is checked with no frame or second
    // opening in between.
    Globals::currentLevelNumber = c.level;
    open();
    EXPECT_EQ(shown(popup->gunsWarningSign), c.warned);
    EXPECT_TRUE(popup->startButton->interactable); // advice only
}

// The cases sit on both sides of each limit: gun 0 is accepted at level 2 and warned about at 3,
// gun 1 is accepted at 8 and warned about at 9. Guns 2 and 3 stay without a warning at the levels
// tried.
INSTANTIATE_TEST_SUITE_P(
    Store, AdviceTest,
    ::testing::Values(AdviceCase{1, 0, false}, AdviceCase{2, 0, false}, AdviceCase{3, 0, true},
                      AdviceCase{3, 1, false}, AdviceCase{8, 1, false}, AdviceCase{9, 0, true},
                      AdviceCase{9, 1, true}, AdviceCase{9, 2, false}, AdviceCase{12, 3, false}),
    [](const ::testing::TestParamInfo<AdviceCase>& i) {
        // Test names must be unique and made of letters, digits or underscores: level 9 with gun 1
        // gives "Level9Gun1". A gun of -1 would put a minus sign in the name and be rejected.
        return "Level" + std::to_string(i.param.level) + "Gun" + std::to_string(i.param.gun);
    });

TEST_F(PopupTest, NoStoredGunShowsTheEmptyIconAndBlocksStart) {
    build();
    store->setInt(keys::FirstTime, 0); // opened before, and the choice was removed since
    open();
    // With no stored choice the index is -1, which selects icon 0. Unlike the weak-gun advice,
    // this case also disables the start button.
    EXPECT_EQ(popup->selectedGunIndex, -1);
    EXPECT_EQ(iconsShown(), std::vector<int>{0});
    EXPECT_FALSE(popup->startButton->interactable);
    EXPECT_TRUE(shown(popup->gunsWarningSign));
}

TEST_F(PopupTest, ThrowableSectionShowsTheStock) {
    build();
    store->setInt(keys::Grenades, 4);
    store->setInt(keys::Flashbang, 7);
    open();
    // The fixture starts these two blocks the other way round, open one hidden and locked one
    // shown, so the checks pass only if opening the pop-up switches both.
    EXPECT_TRUE(shown(popup->grenadesUnlockBlock));
    EXPECT_FALSE(shown(popup->grandesLockedBlock));
    EXPECT_EQ(popup->grenadeQuanityText->text, "4");
    EXPECT_EQ(popup->flashbangQuantityText->text, "7");
}

namespace {
struct ThrowableCase {
    const char* name;
    bool flash;
    int balance;
    bool bought;
};
class ThrowableTest : public PopupTest, public ::testing::WithParamInterface<ThrowableCase> {};
} // namespace

TEST_P(ThrowableTest, SixHundredBuysOne) {
    const ThrowableCase& c = GetParam();
    build();
    store->setInt(keys::Dollars, c.balance);
    open();
    // The list is compared whole at the end, so it must hold only what the purchase itself
    // records.
    menu->calls.clear();
    if (c.flash)
        popup->buyFlashbangOnClick();
    else
        popup->buyGrenadeOnClick();
    const char* key = c.flash ? keys::Flashbang : keys::Grenades;
    ui::Text& count = c.flash ? *popup->flashbangQuantityText : *popup->grenadeQuanityText;
    EXPECT_EQ(shown(popup->noCashPanel), !c.bought);
    EXPECT_EQ(stored(key), c.bought ? 1 : 0);
    EXPECT_EQ(stored(keys::Dollars), c.bought ? c.balance - 600 : c.balance);
    EXPECT_EQ(count.text, c.bought ? "1" : "0");
    // "dollars N" carries the balance stored at the moment of the call, so this also fixes the
    // order: the 600 must be deducted before the menu is told to refresh. A balance of 600 has to
    // record "dollars 0". A refused purchase records the click alone.
    const std::vector<std::string> paid{"click", "dollars " + std::to_string(c.balance - 600), "burst"};
    EXPECT_EQ(menu->calls, c.bought ? paid : std::vector<std::string>{"click"});
}

// The limit is inclusive: 599 is refused and left untouched, 600 buys one and leaves 0, 601 leaves
// 1.
INSTANTIATE_TEST_SUITE_P(Store, ThrowableTest,
                         ::testing::Values(ThrowableCase{"Grenade599", false, 599, false},
                                           ThrowableCase{"Grenade600", false, 600, true},
                                           ThrowableCase{"Flashbang599", true, 599, false},
                                           ThrowableCase{"Flashbang601", true, 601, true}),
                         [](const ::testing::TestParamInfo<ThrowableCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(PopupTest, NotEnoughCashPanelClosesWithItsBackButton) {
    build();
    store->setInt(keys::Dollars, 10);
    open();
    popup->buyGrenadeOnClick();
    ASSERT_TRUE(shown(popup->noCashPanel));
    // The fixture binds nothing to this button's onClick, so the panel must attach its own handler
    // for the click to close it.
    noCashObj->getComponent<NoCahPanel>()->backBtn->click();
    EXPECT_FALSE(shown(popup->noCashPanel));
    popup->buyGrenadeOnClick(); // and opens again on the next try
    EXPECT_TRUE(shown(popup->noCashPanel));
}

TEST_F(PopupTest, ChangeGunSwapsThePopUpForTheCarousel) {
    build();
    open();
    popup->openGunSelector();
    EXPECT_FALSE(popupObj->activeSelf());
    EXPECT_TRUE(carouselObj->activeSelf());
    // The calls are not cleared after open(), so this also shows that opening the pop-up records
    // no click of its own.
    EXPECT_EQ(menu->count("click"), 1);
}

TEST_F(PopupTest, ThePopUpAfterTheCarouselShowsTheGunJustChosen) {
    build();
    // Enough for gun 1, which costs 900 in the default price list.
    store->setInt(keys::Dollars, 1000);
    Globals::currentLevelNumber = 3;
    open();
    EXPECT_TRUE(shown(popup->gunsWarningSign)); // the pistol from level 3
    popup->openGunSelector();
    carousel->purchaseWeapon(1);
    carousel->doneSelection();
    // doneSelection() brings the pop-up back, and it has to read the stored choice again: icon 1
    // gives way to icon 2, and the warning goes because gun 1 is accepted at level 3.
    EXPECT_EQ(iconsShown(), std::vector<int>{2});
    EXPECT_FALSE(shown(popup->gunsWarningSign));
}

namespace {
struct ThrowableVideoCase {
    const char* name;
    RewardVideoResults result;
    RewardType type;
    int grenades; // stored afterwards, from 1 each
    int flashbangs;
};
class ThrowableVideoTest : public PopupTest, public ::testing::WithParamInterface<ThrowableVideoCase> {};
} // namespace

TEST_P(ThrowableVideoTest, ACompletedVideoPaysThree) {
    const ThrowableVideoCase& c = GetParam();
    build();
    store->setInt(keys::Grenades, 1);
    store->setInt(keys::Flashbang, 1);
    open();
    // The result is raised directly, as the recording ads manager never reports one. The last
    // argument is 1, yet a completed video takes the stock from 1 to 4, so the three granted do
    // not come from that argument.
    ads->OnRewardedVideoCallBack.raise(c.result, c.type, 1);
    EXPECT_EQ(stored(keys::Grenades), c.grenades);
    EXPECT_EQ(stored(keys::Flashbang), c.flashbangs);
    EXPECT_EQ(popup->grenadeQuanityText->text, std::to_string(c.grenades));
    EXPECT_EQ(popup->flashbangQuantityText->text, std::to_string(c.flashbangs));
}

// Only a completed video of a throwable type pays, and only its own kind. The Shield case shows
// that a completed video for another reward leaves both counts at 1.
INSTANTIATE_TEST_SUITE_P(
    Store, ThrowableVideoTest,
    ::testing::Values(
        ThrowableVideoCase{"FlashBang", RewardVideoResults::Completed, RewardType::FlashBang, 1, 4},
        ThrowableVideoCase{"DamageGrenade", RewardVideoResults::Completed, RewardType::DamageGrenade, 4, 1},
        ThrowableVideoCase{"Skipped", RewardVideoResults::Skipped, RewardType::FlashBang, 1, 1},
        ThrowableVideoCase{"Failed", RewardVideoResults::Failed, RewardType::DamageGrenade, 1, 1},
        ThrowableVideoCase{"Shield", RewardVideoResults::Completed, RewardType::Shield, 1, 1}),
    [](const ::testing::TestParamInfo<ThrowableVideoCase>& i) { return std::string(i.param.name); });

TEST_F(PopupTest, ThrowableVideoAsksForThreeOfTheKind) {
    build();
    open();
    popup->WatchVideo(true);
    popup->WatchVideo(false);
    // The recorder writes the reward type as its number, so 9 is what WatchVideo(true) asks for
    // and 10 what WatchVideo(false) asks for. Renumbering RewardType changes these strings.
    EXPECT_EQ(ads->calls, (std::vector<std::string>{"ShowRewardedVideo 9 3", "ShowRewardedVideo 10 3"}));
    EXPECT_FALSE(shown(popup->noVideoEffect));
}

TEST_F(PopupTest, NoVideoNoticeShowsForTwoSeconds) {
    build();
    open();
    ads->hasVideo = false; // and no ads service for the second network
    popup->WatchVideo(false);
    EXPECT_TRUE(ads->calls.empty());
    EXPECT_TRUE(shown(popup->noVideoEffect));
    // This comes to 119 frames, one short of two seconds. The two frames after it end at 121,
    // which leaves a frame of room for rounding in the summed time.
    runFor(2.0 - kFrame);
    EXPECT_TRUE(shown(popup->noVideoEffect));
    frames(2);
    EXPECT_FALSE(shown(popup->noVideoEffect));
}

TEST_F(PopupTest, WithoutAnAdsManagerVideosDoNothing) {
    // The prices repeat the default only because the ads flag comes after them in the parameter
    // list.
    build({0, 900, 2000, 3500}, false);
    open();
    popup->WatchVideo(true);
    EXPECT_FALSE(shown(popup->noVideoEffect));
    EXPECT_EQ(stored(keys::Flashbang), 0);
    EXPECT_TRUE(errorLines().empty());
}

TEST_F(PopupTest, AddGrenadeLogsAndAddsToTheStock) {
    build();
    store->setInt(keys::Flashbang, 2);
    open();
    menu->calls.clear();
    popup->AddGrenade(true, 3);
    EXPECT_EQ(stored(keys::Flashbang), 5);
    EXPECT_EQ(popup->flashbangQuantityText->text, "5");
    // Only the burst is recorded: a gift makes no click and does not refresh the balance, unlike a
    // purchase.
    EXPECT_EQ(menu->calls, std::vector<std::string>{"burst"});
    // The missing space before "amount" is part of the expected log text.
    EXPECT_TRUE(engine.log().contains("bool is : Trueamount is : 3", engine::LogLevel::Info));
}

TEST_F(PopupTest, MedicalKitPopUpShowsTheStock) {
    build();
    store->setInt(keys::Medical, 2);
    open();
    popup->openMediPackPopUp();
    EXPECT_TRUE(shown(popup->mediPackPopUp));
    EXPECT_EQ(popup->mediPackQuantityText->text, "2");
    popup->closeMediPackPopUp();
    EXPECT_FALSE(shown(popup->mediPackPopUp));
}

TEST_F(PopupTest, LeavingThePopUpClosesItsPanels) {
    build();
    open();
    popup->buyGrenadeOnClick(); // no Dollars
    popup->openMediPackPopUp();
    // Switching off the parent disables the pop-up but leaves its own active flag on, so it
    // returns with the parent. shown() reads a panel's own flag, so the panels must really be
    // switched off, not merely hidden by the parent.
    selection->setActive(false); // the menu's back button
    selection->setActive(true);
    EXPECT_TRUE(popupObj->activeSelf());
    EXPECT_FALSE(shown(popup->noCashPanel));
    EXPECT_FALSE(shown(popup->mediPackPopUp));
}
