/*
 * Runs two independent jobs when the component starts: a request to the subscription address and a
 * country lookup. The lookup reads the device position, sends it to the geocoding address, lets
 * countryFromGeocode pick the country out of the answer and stores it under playerPrefsKey, the
 * key send reads its city from. Neither job waits for the other, so the request can carry a
 * country stored earlier. awake has to run before start, because it fills in the address that send
 * uses.
 */
#include "services/www_form_score.h"

#include <charconv>

#include "core/game_prefs.h"
#include "core/pref_keys.h"
#include "platform/app/app_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/prefs/store.h"
#include "platform/web/web_service.h"
#include "services/promo_parsers.h"

namespace {

constexpr const char* kSubscribePath = "/xee/subscribe.php";
constexpr const char* kGeocodePath = "/maps/api/geocode/xml";
constexpr int kLocationWaits = 20; // seconds the location service may take to start

// The table is indexed by the enumerator's value, so its order must follow ChooseAccount. A value
// outside it, including a negative one, which turns into a huge index, gives an empty name.
std::string accountName(ChooseAccount a) {
    static const char* const names[] = {"Vantor",   "Account2", "Account3", "Account4",
                                        "Account5", "Account6", "Account7", "Account8"};
    const auto i = static_cast<std::size_t>(a);
    return i < std::size(names) ? names[i] : "";
}

std::string decimal(float v) {
    char buf[32];
    // to_chars writes no terminating zero, so the string is cut at the returned end pointer.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

// Latitude comes first: 59.5 and 18.25 give "59.5,18.25".
std::string latLngText(float latitude, float longitude) {
    return decimal(latitude) + "," + decimal(longitude);
}

// Without a Status reference the text is dropped, so the routines can report without checking.
void WWWFormScore::status(std::string text) {
    if (Status) Status->text = std::move(text);
}

void WWWFormScore::awake() {
    // An address already set on the component wins over the settings.
    if (!highscore_url.empty()) return;
    if (auto* service = engine().service<app::AppService>()) {
        const std::string base = service->app().settings().getString("subscription.url");
        // With no base in the settings the address stays empty; the path is not used on its own.
        if (!base.empty()) highscore_url = base + kSubscribePath;
    }
}

void WWWFormScore::start() {
    getGeographicalCoordinates();
    startRoutine(send(), "send");
}

engine::Routine WWWFormScore::send() {
    prefs::Store& store = storeOf(engine());
    // Starts as the bare address, which is what gets requested when the e-mail key or the consent
    // is absent.
    std::string address = highscore_url;
    // Personal data leaves the device only after the player said Yes to the privacy question.
    if (store.hasKey(keys::PlayerGPS) && store.getFloat(keys::PolicyAgreed, 0) != 0) {
        Email = store.getString(keys::PlayerGPS);
        Name = accountName(Account);
        City = store.getString(playerPrefsKey);
        // The query goes into the local copy only, so highscore_url stays free of it.
        address = web::withQuery(highscore_url, {{"name", Name}, {"email", Email}, {"city", City}});
    }
    auto* web = engine().service<web::WebService>();
    if (!web) co_return;
    // The shared pointer sits in the coroutine's frame and keeps the request alive while the
    // routine is suspended on it.
    std::shared_ptr<web::Request> request = web->get(address, web::Origin::Settings);
    co_await engine::waitFor(*request);
    if (!request->succeeded())
        engine().log().error("Loading Error" + request->error());
    else
        engine().log().info("Success");
}

void WWWFormScore::getGeographicalCoordinates() {
    auto* service = engine().service<app::AppService>();
    // When the player has switched location off the lookup does not begin, and a country stored
    // before stays as it is.
    if (!service || !service->app().location().isEnabledByUser()) return;
    startRoutine(getGeographicalCoordinatesCoroutine(), "getGeographicalCoordinatesCoroutine");
}

engine::Routine WWWFormScore::getGeographicalCoordinatesCoroutine() {
    auto* service = engine().service<app::AppService>();
    // The routine is also registered as an operation of its own, so it cannot count on its caller
    // having found the service.
    if (!service) co_return;
    app::LocationService& location = service->app().location();
    status("coroutine Working");
    location.start();
    int wait = kLocationWaits;
    // The status is looked at again after each one-second wait, so the loop ends as soon as the
    // service leaves Initializing, and after 20 waits at the latest. A service still initializing
    // by then is treated below like one that failed.
    while (location.status() == app::LocationStatus::Initializing && wait >= 1) {
        status("Wait Start");
        co_await engine::waitForSeconds(1);
        status("Wait Over");
        --wait;
    }
    // A service that failed, or never started, has no position worth sending anywhere.
    if (location.status() != app::LocationStatus::Running) {
        status("Input location Stop");
        location.stop();
        co_return;
    }
    const float latitude = static_cast<float>(location.latitude());
    const float longitude = static_cast<float>(location.longitude());
    // Both values are copied by now, so the location service need not run during the web request.
    location.stop();

    auto* web = engine().service<web::WebService>();
    if (!web) co_return;
    const std::string base = service->app().settings().getString("geocoding.url");
    std::shared_ptr<web::Request> request = web->get(
        web::withQuery(base + kGeocodePath, {{"latlng", latLngText(latitude, longitude)}, {"sensor", "true"}}),
        web::Origin::Settings);
    co_await engine::waitFor(*request);
    if (!request->succeeded()) status(request->error());
    status(std::string(request->text()));
    // The store is written only when a country was found; a failed or unusable answer keeps the
    // earlier value.
    if (const std::optional<std::string> country = countryFromGeocode(request->text()))
        storeOf(engine()).setString(playerPrefsKey, *country);
    // Shows what the store holds, which may be the earlier value rather than one from this answer.
    status("Coutry " + storeOf(engine()).getString(playerPrefsKey));
}

void registerWWWFormScore() {
    // A new account needs an entry here and one in accountName's table, or it would be sent with
    // an empty name.
    engine::registerEnum<ChooseAccount>("ChooseAccount", {{"Vantor", ChooseAccount::Vantor},
                                                          {"Account2", ChooseAccount::Account2},
                                                          {"Account3", ChooseAccount::Account3},
                                                          {"Account4", ChooseAccount::Account4},
                                                          {"Account5", ChooseAccount::Account5},
                                                          {"Account6", ChooseAccount::Account6},
                                                          {"Account7", ChooseAccount::Account7},
                                                          {"Account8", ChooseAccount::Account8}});
    engine::registerType<WWWFormScore>("WWWFormScore")
        .field("highscore_url", &WWWFormScore::highscore_url)
        .field("Status", &WWWFormScore::Status)
        .field("Email", &WWWFormScore::Email)
        .field("City", &WWWFormScore::City)
        .field("Name", &WWWFormScore::Name)
        .field("Account", &WWWFormScore::Account)
        .field("playerPrefsKey", &WWWFormScore::playerPrefsKey)
        .op("getGeographicalCoordinates", &WWWFormScore::getGeographicalCoordinates)
        .op("getGeographicalCoordinatesCoroutine", &WWWFormScore::getGeographicalCoordinatesCoroutine);
}
