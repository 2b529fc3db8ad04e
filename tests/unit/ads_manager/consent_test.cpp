// The consent flow, the pop-ups and their buttons, the country lookup's answer and what requests and
// analytics make of the answers.
#include "tests/unit/ads_manager/ads_manager_fixture.h"

#include "platform/ui/button.h"

namespace adstest {
namespace {

using Consent = AdsFixture;

// Each row sets countryCode by hand just before StartConsent, so the lookup plays no part here.
// The match is exact: lower-case "de" and an empty code count as outside the list, while Greece
// and Britain are accepted under both of their codes, EL and GR, UK and GB.
TEST_F(Consent, OnlyPlayersFromTheConsentCountriesAreAsked) {
    struct Case {
        const char* country;
        bool asked;
    } cases[] = {{"DE", true}, {"EL", true}, {"UK", true}, {"LI", true}, {"GR", true}, {"GB", true},
                 {"US", false}, {"de", false}, {"", false}};
    AdsManager& m = makeManager();
    for (const Case& c : cases) {
        m.countryCode = c.country;
        // No button is pressed in this loop, so the pop-ups of earlier rows stay open and only the
        // difference tells whether this row asked. At "UK" the count goes from 2 to 3; at "US" it
        // stays at 6.
        const std::size_t before = dialogs("AgePopUp").size();
        m.StartConsent();
        EXPECT_EQ(dialogs("AgePopUp").size() - before, c.asked ? 1u : 0u) << c.country;
    }
}

TEST_F(Consent, AFailedLookupAsksNothing) {
    // No lookup service is configured here: the launch's check runs and finds no country.
    makeManager();
    seconds(1);
    EXPECT_TRUE(manager->countryCode.empty());
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(Consent, AnUnderAgeAnswerRefusesConsentOnceAndForAll) {
    AdsManager& m = makeManager();
    m.countryCode = "DE";
    m.StartConsent();
    ASSERT_EQ(dialogs().size(), 1u);
    DialogBox* age = dialogs("AgePopUp").at(0);
    EXPECT_EQ(age->headingText->text, "Age Verification");
    EXPECT_EQ(age->instructionText->text, "Are you under 16?");
    EXPECT_TRUE(engine.log().contains("asking consent", engine::LogLevel::Info));
    age->positiveButton->click();
    // Keys and open dialogs are checked one frame after the press, so the test does not demand
    // that the pop-up disappears inside click() itself.
    frame();
    EXPECT_EQ(store->getString("UserConsent"), "False");
    EXPECT_EQ(store->getString("ConsentReceived"), "true");
    EXPECT_TRUE(dialogs().empty()) << "the press closes the pop-up";
    // The country is still "DE", so only the stored ConsentReceived can keep the question away
    // this time.
    m.StartConsent();
    EXPECT_TRUE(dialogs().empty()) << "consent received: never asked again";

    // The same manager that took the answer builds this request, so the answer must count at once
    // and not only from the next launch.
    const ads::AdRequest r = m.currentRequest();
    EXPECT_TRUE(r.nonPersonalized);
    EXPECT_TRUE(r.underAge);
    EXPECT_FALSE(stats->collectionEnabled());
}

// Walks through both pop-ups: No to the age question opens the "Consent" one, and its button
// decides what is stored, how requests are marked and whether analytics collects.
TEST_F(Consent, TheAgeNoLeadsToTheConsentQuestionWhoseAnswerDecidesPersonalisedAdverts) {
    struct Case {
        bool yes;
        const char* stored;
        bool nonPersonalized;
        bool collecting;
    } cases[] = {{true, "True", false, true}, {false, "False", true, false}};
    for (const Case& c : cases) {
        // The first row leaves its answers in the store, so they are wiped before the second. The
        // manager is built once and reused, because a second one would destroy itself while the
        // first lives.
        store->deleteAll();
        if (!manager) makeManager();
        AdsManager& m = *manager;
        m.countryCode = "FR";
        m.AskConsent();
        dialogs("AgePopUp").at(0)->negativeButton->click();
        frame();
        ASSERT_EQ(dialogs("Consent").size(), 1u);
        DialogBox* consent = dialogs("Consent").at(0);
        (c.yes ? consent->positiveButton : consent->negativeButton)->click();
        frame();
        EXPECT_EQ(store->getString("UserConsent"), c.stored);
        EXPECT_EQ(m.currentRequest().nonPersonalized, c.nonPersonalized) << c.stored;
        // Holds for both rows: refusing consent makes a request non-personalised but does not mark
        // the player as under age. Only the age answer does that.
        EXPECT_FALSE(m.currentRequest().underAge);
        EXPECT_EQ(stats->collectionEnabled(), c.collecting);
        EXPECT_TRUE(dialogs().empty());
    }
}

// A stored answer outweighs the country: "DE" with "True" is personalised. Without an answer the
// country decides, and an unknown one is treated like a listed one, although StartConsent asks
// nothing when the code is empty.
TEST_F(Consent, RequestsArePersonalisedOnlyWithConsentOrOutsideTheList) {
    struct Case {
        const char* country;
        const char* consent; // "UserConsent", "" = absent
        bool nonPersonalized;
    } cases[] = {{"", "", true}, {"DE", "", true}, {"US", "", false}, {"DE", "True", false},
                 {"DE", "False", true}, {"", "True", false}};
    AdsManager& m = makeManager();
    for (const Case& c : cases) {
        store->deleteAll();
        // An empty entry writes nothing, so the first three rows test an absent key and not a key
        // holding an empty string.
        if (*c.consent) store->setString("UserConsent", c.consent);
        m.countryCode = c.country;
        EXPECT_EQ(m.currentRequest().nonPersonalized, c.nonPersonalized) << c.country << " " << c.consent;
    }
}

// Both answers are stored before the manager is made, because the requests checked here are the
// ones its launch sequence sends by itself.
TEST_F(Consent, TheSequenceRequestsCarryTheAnswerKnownAtLaunch) {
    store->setString("UserConsent", "False");
    store->setString("UserUnderAge", "true");
    makeManager();
    seconds(3);
    // Without this check the loop below would pass even if nothing had been requested.
    ASSERT_FALSE(net->requests().empty());
    for (const auto& r : net->requests()) {
        EXPECT_TRUE(r.request.nonPersonalized) << r.kind;
        EXPECT_TRUE(r.request.underAge) << r.kind;
    }
}

TEST_F(Consent, TheIpQuestionIsAskedAgainAfterNoAndNeverAfterYes) {
    AdsManager& m = makeManager();
    m.ShowIPPermissionPopUp();
    ASSERT_EQ(dialogs("IPPermission").size(), 1u);
    DialogBox* ip = dialogs("IPPermission").at(0);
    EXPECT_EQ(ip->headingText->text, "User Permissions..!");
    EXPECT_EQ(ip->instructionText->text,
              "We are collecting your ip address for analytics purpose, Do you want us to allow this?");
    ip->negativeButton->click();
    frame();
    EXPECT_EQ(store->getString("IPPermission"), "false");
    // PermissionGranted becomes "true" even after a No, so it does not tell the answer.
    // IPPermission does, and only "true" there stops the question.
    EXPECT_EQ(store->getString("PermissionGranted"), "true");
    m.ShowIPPermissionPopUp();
    ASSERT_EQ(dialogs("IPPermission").size(), 1u) << "asked again after No";
    // The dialog is looked up anew, since the earlier pointer belongs to the box that was closed
    // by the No.
    dialogs("IPPermission").at(0)->positiveButton->click();
    frame();
    EXPECT_EQ(store->getString("IPPermission"), "true");
    m.ShowIPPermissionPopUp();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_TRUE(engine.log().contains("IPPermission has been set, No need to show this pop up any more",
                                      engine::LogLevel::Info));
}

TEST_F(Consent, RateUsNoAsksAgainLaterAndYesOnlyLogsAfterwards) {
    AdsManager& m = makeManager();
    m.ShowRateUsPopUp();
    DialogBox* rate = dialogs("RateUsPopUp").at(0);
    EXPECT_EQ(rate->headingText->text, "Will you Rate Us?");
    EXPECT_EQ(rate->instructionText->text, "You might have liked our game, tap on YES and give us a review.");
    rate->negativeButton->click();
    frame();
    // A No leaves the key absent instead of storing "false", which is why the next call shows the
    // pop-up again.
    EXPECT_FALSE(store->hasKey("RateUsClicked"));
    m.ShowRateUsPopUp();
    dialogs("RateUsPopUp").at(0)->positiveButton->click();
    frame();
    EXPECT_EQ(store->getString("RateUsClicked"), "true");
    m.ShowRateUsPopUp();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_TRUE(engine.log().contains("User has rated this app, No need to show this pop up any more",
                                      engine::LogLevel::Info));
}

TEST_F(Consent, WithoutAManagerTheConsentButtonsOnlyClose) {
    AdsManager& m = makeManager();
    m.AskConsent();
    // Instance is emptied while the pop-up is still open, so the press finds no manager to record
    // the answer with. The box must close all the same, and UserConsent stays unwritten.
    AdsManager::Instance.reset();
    dialogs("AgePopUp").at(0)->positiveButton->click();
    frame();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_FALSE(store->hasKey("UserConsent"));
}

// The code must be a string of exactly two capital letters, directly in a complete JSON object.
// "DEU" is refused, not cut to "DE", and the last rows show that the text is parsed, not searched:
// the key and value without braces, or without the closing brace, give nothing.
TEST(LookupAnswer, OnlyATwoLetterCountryCodeOfAJsonObjectCounts) {
    struct Case {
        const char* answer;
        const char* code; // nullptr: no change
    } cases[] = {
        {R"({"status":"success","country":"Germany","countryCode":"DE","query":"1.2.3.4"})", "DE"},
        {R"({"countryCode": "GB"})", "GB"},
        {R"({"countryCode":"D"})", nullptr},
        {R"({"countryCode":"DEU"})", nullptr},
        {R"({"countryCode":"de"})", nullptr},
        {R"({"countryCode":12})", nullptr},
        {R"({"country":"Germany"})", nullptr},
        {R"(["countryCode","DE"])", nullptr},
        {R"({"countryCode":"DE")", nullptr},
        {"countryCode", nullptr},
        {"\"countryCode\":\"DE\"", nullptr},
    };
    for (const Case& c : cases) {
        std::optional<std::string> got = countryFromLookup(c.answer);
        if (c.code) {
            // An ASSERT, because the next line dereferences the optional, which must not happen
            // when it is empty.
            ASSERT_TRUE(got.has_value()) << c.answer;
            EXPECT_EQ(*got, c.code);
        } else {
            EXPECT_FALSE(got.has_value()) << c.answer;
        }
    }
}

} // namespace
} // namespace adstest
