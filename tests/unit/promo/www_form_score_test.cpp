// The subscription request and the location lookup against the loopback server.

#include "services/www_form_score.h"

#include "core/pref_keys.h"
#include "services/promo_parsers.h"
#include "tests/unit/promo/promo_fixture.h"

namespace promotest {
namespace {

// make() adds a fresh component whose requests go out while frames run, and seen() then asks the
// server what reached it. The checks therefore cover the address actually sent, escaping included.
class SubscriptionTest : public PromoFixture {
protected:
    WWWFormScore& make() {
        engine::Engine::LoadBatch batch(engine);
        engine::SceneObject& o = scene.createObject("Subscribe");
        auto& w = o.addComponent<WWWFormScore>();
        // The label is attached inside the batch, together with the component that writes to it.
        w.Status = &scene.createObject("Status").addComponent<ui::Text>();
        return w;
    }
    // The requests the server saw whose path starts with prefix.
    std::vector<std::string> seen(const std::string& prefix) {
        // The server lists the requests it has received, one per line. This query is itself a
        // request, but the prefix filter keeps it out of the result.
        std::shared_ptr<web::Request> r = engine.service<web::WebService>()->get(url("/seen"));
        framesUntil([&] { return r->isDone(); });
        std::vector<std::string> out;
        std::string text(r->text());
        std::size_t start = 0;
        // A last line without a newline is still read, because end falls back to the text's size.
        // For "/a\n/b" the starts are 0 and 3, and then 6 ends the loop.
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            if (text.compare(start, prefix.size(), prefix) == 0) out.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }
};

// A request goes out in all four rows, but name, address and country join it only when both the
// address and the agreement are stored. One of them alone leaves the query empty.
TEST_F(SubscriptionTest, PersonalDataIsSentOnlyAfterTheAgreement) {
    struct Case {
        const char* name;
        bool email, agreed;
        std::string query; // empty: none
    } cases[] = {
        {"nothing", false, false, ""},
        {"email only", true, false, ""},
        {"agreed, no email", false, true, ""},
        {"both", true, true, "?name=Vantor&email=a%2Bb%40mail.example&city=DE%26x%3D1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row stored, so an address or agreement cannot leak into the
        // next.
        store->deleteAll();
        if (c.email) store->setString(keys::PlayerGPS, "a+b@mail.example");
        if (c.agreed) store->setFloat(keys::PolicyAgreed, 1);
        // The value holds & and =, which would start a parameter of their own if sent raw; the
        // expected query carries them as %26 and %3D. The plus sign in the address becomes %2B for
        // a similar reason, since a bare one can be read as a space.
        store->setString(keys::Country, "DE&x=1");
        // The server is shared by the whole suite, so each row gets its own path, /sub1 to /sub4,
        // and sees only its own request.
        const std::string prefix = "/sub" + std::to_string(++n);
        application->settings().loadText(R"({"subscription": {"url": ")" + url(prefix) + R"("}})");
        // A "Success" left from the row before would end the wait below at once.
        engine.log().clear();
        make();
        framesUntil([&] { return engine.log().contains("Success", engine::LogLevel::Info); });
        EXPECT_EQ(seen(prefix), (std::vector<std::string>{prefix + "/xee/subscribe.php" + c.query}));
    }
}

TEST_F(SubscriptionTest, AFailedRequestIsOnlyLogged) {
    make(); // no endpoint configured
    frame(2);
    EXPECT_TRUE(engine.log().contains("Loading Error", engine::LogLevel::Error));
}

// FR is stored before each lookup. Only the answer with a country component replaces it; the other
// two leave it, and the status then shows the stored value.
TEST_F(SubscriptionTest, TheLookupStoresOnlyACountryComponentsShortName) {
    struct Case {
        const char* fixture;
        std::string country;
        std::string status;
    } cases[] = {{"country", "DE", "Coutry DE"},
                 {"nocountry", "FR", "Coutry FR"},
                 {"zero", "FR", "Coutry FR"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        store->setString(keys::Country, "FR");
        application->settings().loadText(R"({"geocoding": {"url": ")" + url(std::string("/geo/") + c.fixture) +
                                         R"("}})");
        application->location().configure({.enabled = true, .latitude = 52.52f, .longitude = 13.405f,
                                           .startSeconds = 0.1});
        WWWFormScore& w = make();
        // Each make() brings a new label, so this cannot match the text of an earlier row. The
        // prefix has to match the spelling the component writes.
        framesUntil([&] { return w.Status->text.rfind("Coutry", 0) == 0; });
        EXPECT_EQ(store->getString(keys::Country), c.country);
        EXPECT_EQ(w.Status->text, c.status);
    }
    // Latitude and longitude travel as one parameter, with the comma between them escaped as %2C.
    EXPECT_EQ(seen("/geo/country").at(0), "/geo/country/maps/api/geocode/xml?latlng=52.52%2C13.405&sensor=true");
}

TEST_F(SubscriptionTest, NoLookupWhileLocationIsOffOrFails) {
    struct Case {
        app::LocationConfig config;
        std::string status;
    } cases[] = {{{.enabled = false}, ""}, {{.enabled = true, .fail = true, .startSeconds = 0.5}, "Input location Stop"}};
    for (const Case& c : cases) {
        store->setString(keys::Country, "FR");
        application->location().configure(c.config);
        WWWFormScore& w = make();
        // 90 frames are 1.5 seconds, well past the 0.5 seconds after which the second
        // configuration fails.
        frame(90);
        EXPECT_EQ(w.Status->text, c.status);
        EXPECT_EQ(store->getString(keys::Country), "FR");
    }
}

// A country needs an OK status, a component of type country and a short name in that same
// component. Each later row lacks one of these, or is cut off or empty, and gives no value instead
// of a guess.
TEST(GeocodeParser, CountryOnlyFromAnOkAnswersCountryComponent) {
    struct Case {
        const char* text;
        std::optional<std::string> country;
    } cases[] = {
        {"<r><status>OK</status><result><address_component><short_name>DE</short_name><type>country</type>"
         "</address_component></result></r>", "DE"},
        {"<r><status>OK</status><result><address_component><short_name>Berlin</short_name><type>locality</type>"
         "</address_component></result></r>", std::nullopt},
        {"<r><status>OK</status><result><address_component><type>country</type></address_component>"
         "</result></r>", std::nullopt},
        {"<r><status>DENIED</status><result><address_component><short_name>DE</short_name><type>country</type>"
         "</address_component></result></r>", std::nullopt},
        {"<r><status>OK</status><result>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countryFromGeocode(c.text), c.country) << c.text;
}

} // namespace
} // namespace promotest
