// ShowPopUp's three forms, the dialog's layouts, its timer, the singleton and the GameCash counter.
#include "tests/unit/ads_manager/ads_manager_fixture.h"

#include "platform/ui/button.h"
#include "ui/loading.h"

namespace adstest {
namespace {

using PopUps = AdsFixture;

// The instruction text is looked at first: when it is empty, the box has a heading and one button,
// whatever the No text says. With an instruction, the No text decides between one button and two.
TEST_F(PopUps, ShowPopUpPicksTheFormFromTheEmptyTexts) {
    struct Case {
        const char* no;
        const char* instruction;
        bool noShown, instructionShown;
        float yesX;
    } cases[] = {
        {"", "Read this", false, true, 0},
        {"", "", false, false, 0},
        {"No", "", false, false, 0}, // a No text without instruction is ignored
        {"No", "Really?", true, true, 150},
    };
    AdsManager& m = makeManager();
    int n = 0;
    for (const Case& c : cases) {
        // Boxes of earlier rows stay open, so each row uses its own name, "Info0" to "Info3", to
        // find exactly its own.
        const std::string name = "Info" + std::to_string(n++);
        m.ShowPopUp(name, "Heading", "OK", c.no, c.instruction, {});
        ASSERT_EQ(dialogs(name).size(), 1u) << name;
        DialogBox* d = dialogs(name).at(0);
        EXPECT_EQ(d->object().parent(), canvas) << "placed under the canvas";
        EXPECT_EQ(d->headingText->text, "Heading");
        EXPECT_EQ(d->negativeButton->object().activeSelf(), c.noShown) << name;
        EXPECT_EQ(d->instructionText->object().activeSelf(), c.instructionShown) << name;
        // A lone Yes button sits in the middle at 0. Beside a No button it moves to 150, and No
        // takes -150.
        EXPECT_FLOAT_EQ(x(d->positiveButton.get()), c.yesX) << name;
        if (c.noShown) {
            EXPECT_FLOAT_EQ(x(d->negativeButton.get()), -150) << name;
        }
        EXPECT_FALSE(d->displayImage->object().activeSelf());
        EXPECT_FLOAT_EQ(x(d->headingText.get()), 0);
        EXPECT_FALSE(d->bottomLineText->object().activeSelf());
        EXPECT_EQ(d->positiveButton->object().getComponentInChildren<ui::Text>()->text, "OK");
    }
    EXPECT_EQ(dialogs().size(), 4u) << "pop-ups stack, none replaces another";
}

// What a button does beyond closing depends on the pop-up's name, so a name without an action must
// leave the consent and rating keys unwritten.
TEST_F(PopUps, AnUnknownNameOnlyCloses) {
    AdsManager& m = makeManager();
    m.ShowPopUp("Notice", "Heading", "Yes", "No", "Text", {});
    dialogs("Notice").at(0)->positiveButton->click();
    frame();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_FALSE(store->hasKey("UserConsent"));
    EXPECT_FALSE(store->hasKey("RateUsClicked"));
}

TEST_F(PopUps, AnAutoDestroyDialogClosesTwoSecondsAfterItStarts) {
    AdsManager& m = makeManager();
    m.ShowPopUp("Toast", "Saved", "OK", "", "", {});
    DialogBox* d = dialogs("Toast").at(0);
    // Set before the first frame, in which the box starts and its two seconds begin.
    d->autoDestroy = true;
    frame(); // it starts
    // Stops one frame short of the limit, where the box must still be open. The two frames after
    // that carry it past the limit.
    seconds(2.0 - kFrame);
    EXPECT_EQ(dialogs("Toast").size(), 1u);
    frame(2);
    EXPECT_TRUE(dialogs("Toast").empty());
}

TEST_F(PopUps, ALaterManagerDestroysItselfAndTheFirstKeepsItsState) {
    AdsManager& first = makeManager();
    seconds(1);
    const auto banner = first.bannerViewBottom;
    // Makes sure there is a banner at all, since otherwise the comparison at the end could hold
    // between two empty values.
    ASSERT_TRUE(banner);
    EXPECT_EQ(first.object().scene(), &engine.persistentScene());
    AdsManager* second = nullptr;
    {
        engine::Engine::LoadBatch batch(engine);
        second = &scene.createObject("AdsManager").addComponent<AdsManager>();
    }
    // The second manager is destroyed during the next frame, which would leave the raw pointer
    // dangling. The Ref turns false instead and can be tested.
    engine::Ref<AdsManager> secondRef(second);
    frame();
    EXPECT_FALSE(secondRef) << "destroyed";
    EXPECT_EQ(AdsManager::Instance.get(), &first);
    EXPECT_EQ(first.bannerViewBottom, banner);
}

TEST_F(PopUps, CashReadsTwoHundredWhenAbsentAndAssignmentAdds) {
    AdsManager& m = makeManager();
    EXPECT_EQ(m.Cash(), 200);
    // The overload with an argument adds to the balance and does not replace it. With the key
    // absent the default counts too: 200 + 50 = 250 is stored, and -30 then leaves 220.
    m.Cash(50);
    EXPECT_EQ(store->getInt("GameCash"), 250);
    m.Cash(-30);
    EXPECT_EQ(m.Cash(), 220);
}

TEST_F(PopUps, LoadSceneShowsTheLoadingScreenUnderTheCanvas) {
    AdsManager& m = makeManager();
    m.LoadScene("MainMenu");
    ::Loading* loading = nullptr;
    // Only direct children of the canvas are searched, so a loading screen placed elsewhere or
    // deeper would not be found and the test would fail.
    for (engine::SceneObject* o : canvas->children())
        if (auto* l = o->getComponent<::Loading>()) loading = l;
    ASSERT_NE(loading, nullptr);
    EXPECT_NE(loading->asynchOperation, nullptr);
}

} // namespace
} // namespace adstest
