// The privacy question: when it is asked, what its answers record, the e-mail entry and the policy page.

#include "services/policy_pop_up.h"

#include "core/pref_keys.h"
#include "platform/input/raw_input.h"
#include "platform/ui/button.h"
#include "platform/ui/text_focus.h"
#include "services/dialog_box.h"
#include "tests/unit/promo/promo_fixture.h"

namespace promotest {
namespace {

// The pop-up sits on the inactive "Menu" object, so a test decides when it is shown by activating
// holder. What it opens lands under canvas, where under() looks. PopUpEnablingCounter is static
// and outlives the engine of a test, so it is zeroed both before and after each one; otherwise
// earlier showings would shift the count.
class PolicyTest : public PromoFixture {
protected:
    PolicyTest() {
        PolicyPopUp::PopUpEnablingCounter = 0;
        // The holder is switched off and both prefab fields are filled inside the batch, so the
        // pop-up is complete before a test first activates it.
        engine::Engine::LoadBatch batch(engine);
        canvas = &scene.createObject("Canvas");
        canvas->addComponent<ui::Canvas>();
        holder = &scene.createObject("Menu");
        holder->setActive(false);
        popUp = &holder->addComponent<PolicyPopUp>();
        popUp->popUpPrefab = {"ui/dialog_box"};
        popUp->emailPrefab = {"ui/policy_email"};
    }
    ~PolicyTest() override { PolicyPopUp::PopUpEnablingCounter = 0; }

    // Looks only at direct children of the canvas. Objects waiting for destruction are skipped, so
    // a dialog counts as closed as soon as its destruction is requested; an empty name matches
    // every object that has a T.
    template <class T> std::vector<T*> under(std::string_view name = {}) const {
        std::vector<T*> out;
        for (engine::SceneObject* o : canvas->children())
            if (auto* c = o->getComponent<T>(); c && !o->destroyPending() && (name.empty() || o->name() == name))
                out.push_back(c);
        return out;
    }
    // Shows the menu object once; answers whether the question appeared.
    bool show() {
        // Counting before and after makes the answer depend on a new dialog, not on one left open
        // earlier.
        const std::size_t before = under<DialogBox>("Privacy Policy").size();
        holder->setActive(true);
        const bool asked = under<DialogBox>("Privacy Policy").size() > before;
        for (DialogBox* d : under<DialogBox>("Privacy Policy"))
            engine.destroy(d->object());
        // The holder must go inactive again, or the next setActive(true) would change nothing and
        // not count as a showing.
        holder->setActive(false);
        frame();
        return asked;
    }

    engine::SceneObject* canvas = nullptr;
    engine::SceneObject* holder = nullptr;
    PolicyPopUp* popUp = nullptr;
};

// Showings 1, 5 and 9 ask, so three silent ones lie between two questions. Once the stored
// agreement is 1, no showing asks and the counter does not even move.
TEST_F(PolicyTest, AskedOnTheFirstAndEveryFourthShowingUntilAgreed) {
    struct Case {
        float agreed;
        std::vector<bool> asked; // showing 1, 2, ...
    } cases[] = {{0, {true, false, false, false, true, false, false, false, true}},
                 {1, {false, false, false, false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agreed);
        // Both rows run in one fixture, so the second would otherwise start from the nine showings
        // of the first.
        PolicyPopUp::PopUpEnablingCounter = 0;
        store->setFloat(keys::PolicyAgreed, c.agreed);
        std::vector<bool> got;
        for (std::size_t i = 0; i < c.asked.size(); ++i)
            got.push_back(show());
        EXPECT_EQ(got, c.asked);
        if (c.agreed != 0) {
            EXPECT_EQ(PolicyPopUp::PopUpEnablingCounter, 0);
        }
    }
}

TEST_F(PolicyTest, YesRecordsTheAgreementAndAsksForTheAddressNoOnlyCloses) {
    holder->setActive(true);
    ASSERT_EQ(under<DialogBox>("Privacy Policy").size(), 1u);
    under<DialogBox>("Privacy Policy")[0]->negativeButton->click();
    frame();
    EXPECT_TRUE(under<DialogBox>("Privacy Policy").empty());
    EXPECT_FALSE(store->hasKey(keys::PolicyAgreed));
    EXPECT_TRUE(under<PolicyEmailEntry>().empty());

    holder->setActive(false);
    // The first showing has already been counted. Without this reset the next would be the second,
    // which does not ask, and at(0) below would throw.
    PolicyPopUp::PopUpEnablingCounter = 0;
    holder->setActive(true);
    DialogBox* question = under<DialogBox>("Privacy Policy").at(0);
    EXPECT_EQ(question->headingText->text, "Privacy Policy Guide");
    EXPECT_EQ(question->instructionText->text, "Do you want to subscribe updates ?");
    question->positiveButton->click();
    frame();
    EXPECT_EQ(store->getFloat(keys::PolicyAgreed), 1.0f);
    ASSERT_EQ(under<PolicyEmailEntry>().size(), 1u);
    PolicyEmailEntry& entry = *under<PolicyEmailEntry>()[0];
    EXPECT_TRUE(entry.hint->object().activeInHierarchy()) << "an empty field shows an example";
    // The address has 70 + 5 = 75 characters. The field shows its last 37 behind three dots, 40 in
    // all, while typed keeps the whole text.
    entry.Type(std::string(70, 'a') + "@b.co");
    EXPECT_FALSE(entry.hint->object().activeInHierarchy());
    EXPECT_EQ(entry.field->text, "..." + std::string(32, 'a') + "@b.co") << "a long address shows its end";
    // Erase() works on typed, not on the shortened display, so the loop runs until the real text
    // is gone and the hint returns.
    while (!entry.typed.empty())
        entry.Erase();
    EXPECT_TRUE(entry.hint->object().activeInHierarchy());
    // An address without a domain is refused: nothing is stored, a problem is shown, and the text
    // stays in the field for the keyboard input below to complete.
    entry.Type("player@");
    EXPECT_FALSE(entry.Submit());
    EXPECT_FALSE(store->hasKey(keys::PlayerGPS));
    EXPECT_FALSE(entry.problem->text.empty());
    ui::TextFocus& focus = ui::TextFocus::of(engine);
    EXPECT_EQ(focus.focused(), &entry) << "the shown field has the keyboard focus";
    EXPECT_TRUE(focus.type("example.org\n\xC3"));      // a stray byte and a control character are dropped
    // These two bytes are the UTF-8 form of a single letter, so the Backspace must remove both for
    // the text to end in ".org" again.
    EXPECT_TRUE(focus.type("\xC3\xA9"));
    focus.key(input::Key::Backspace);                   // one whole character
    EXPECT_EQ(entry.field->text, "player@example.org");
    EXPECT_TRUE(focus.key(input::Key::Return));
    // PlayerGPS is the key that holds the e-mail address; the subscription request reads it from
    // there.
    EXPECT_EQ(store->getString(keys::PlayerGPS), "player@example.org");
    EXPECT_EQ(focus.focused(), nullptr) << "a closed field types nothing more";
    EXPECT_FALSE(focus.type("x"));
}

// Each refused row breaks one thing: a missing or doubled part, a space, a control character. The
// last has the shape of the first but is 250 + 5 = 255 characters long.
TEST(EmailCheck, PlausibleAddresses) {
    struct Case {
        std::string address;
        bool ok;
    } cases[] = {{"a@b.co", true},      {"first.last+tag@mail.example.org", true},
                 {"", false},           {"@b.co", false},
                 {"a@b", false},        {"a@.co", false},
                 {"a@b.", false},       {"a@b@c.co", false},
                 {"a b@c.co", false},   {"a@c.co\r", false},
                 {std::string(250, 'a') + "@b.co", false}};
    for (const Case& c : cases)
        EXPECT_EQ(isPlausibleEmail(c.address), c.ok) << c.address;
}

// Account n takes entry n - 1 of the list, so Account5 opens the fifth page. None, the empty
// second entry and the value 12, which lies past the nine pages, open nothing, which leaves three
// launches from six presses.
TEST_F(PolicyTest, ThePolicyButtonOpensTheAccountsPageOnly) {
    application->settings().loadText(R"({"privacyPolicy": {"pages": ["https://p.example/1", "", "https://p.example/3",
        "https://p.example/45", "https://p.example/45", "https://p.example/6", "https://p.example/78",
        "https://p.example/78", "https://p.example/9"]}})");
    PolicyUI* ui = nullptr;
    {
        engine::Engine::LoadBatch batch(engine);
        ui = &scene.createObject("Policy").addComponent<PolicyUI>();
    }
    for (Accounts a : {Accounts::None, Accounts::Account1, Accounts::Account2, Accounts::Account5,
                       Accounts::Account9, static_cast<Accounts>(12)}) {
        ui->accountName = a;
        ui->PrivacyPolicyBtn();
    }
    EXPECT_EQ(launched->launched(),
              (std::vector<std::string>{"https://p.example/1", "https://p.example/45", "https://p.example/9"}));
}

} // namespace
} // namespace promotest
