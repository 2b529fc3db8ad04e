// The service commands: prefs, globals, log, events, audio, ads, urls, location, autoplay, screenshot, quit.
#include <limits>

#include "apps/driver/driver_impl.h"
#include "apps/driver/have.h"
#include "platform/engine/log.h"

#if SP_HAVE_PREFS
#include "platform/prefs/store.h"
#endif
#if SP_HAVE_CORE
#include "core/globals.h"
#endif
#if SP_HAVE_ANALYTICS
#include "platform/analytics/analytics.h"
#endif
#if SP_HAVE_AUDIO
#include "platform/audio/audio_source.h"
#endif
#if SP_HAVE_ADS
#include "platform/ads/ads_service.h"
#endif
#if SP_HAVE_APP
#include "platform/app/app_service.h"
#endif

namespace driver {

namespace {

// Ends a command whose module was left out of the build. It names the module because the commands
// here depend on different ones; noreturn tells the compiler that nothing follows the call.
[[maybe_unused]] [[noreturn]] void unavailable(const Args& a, std::string_view module) {
    throw Fail(std::string(a.cmd()) + ": " + std::string(module) + " module not available");
}

// Turns a missing service into a failed command that names it, so that handlers can work with a
// reference and need no null check of their own. The module can be compiled in and its service
// still not be installed.
template <class T> T& serviceOf(Session& s, const Args& a, std::string_view what) {
    T* service = s.engine.template service<T>();
    if (!service) throw Fail(std::string(a.cmd()) + ": no " + std::string(what) + " is installed");
    return *service;
}

// Reads the optional "since" shared by the commands that report records; left out, it is 0. The
// range ends at the largest signed value and starts at 0, so the cast to unsigned never changes
// the number.
uint64_t sinceArg(const Args& a) {
    return static_cast<uint64_t>(a.optInteger("since", 0, std::numeric_limits<int64_t>::max()).value_or(0));
}

// The JSON integer is signed, so the unsigned sequence number is cast; sinceArg accepts the same
// range on the way back.
json::Value seqValue(uint64_t seq) {
    return json::Value::integer(static_cast<int64_t>(seq));
}

// Works through the operations from the least to the most demanding: delete_all needs no key, has
// and delete need only a key, and get and set also need a type. Both get and set end in the shared
// read at the bottom.
void prefsCmd(Session& s, const Args& a, json::Value& answer) {
#if SP_HAVE_PREFS
    auto& store = serviceOf<prefs::Store>(s, a, "preference store");
    const std::string op = a.choice("op", {"get", "set", "has", "delete", "delete_all"});
    if (op == "delete_all") {
        store.deleteAll();
        // Counted after the deletion, so the answer shows what the store holds now.
        answer.set("keys", json::Value::integer(static_cast<int64_t>(store.size())));
        return;
    }
    const std::string key = a.string("key");
    if (key.empty()) a.fail("key", "must not be empty");
    if (op == "has" || op == "delete") {
        if (op == "delete") store.deleteKey(key);
        // For "delete" this is asked after the key was removed, so the answer confirms the result
        // and does not tell whether the key existed before.
        answer.set("has", json::Value::boolean(store.hasKey(key)));
        return;
    }
    // Stays empty when no type is given: "set" can then work it out from the value, while "get"
    // refuses.
    std::optional<std::string> type =
        a.find("type") ? std::optional(a.choice("type", {"int", "float", "string"})) : std::nullopt;
    if (op == "set") {
        if (!a.present("value")) a.fail("value", "is missing");
        const json::Value& v = a.require("value");
        // Without a type the JSON value decides: "5" in quotes is stored as a string, 5 as an int
        // and 5.5 as a float. Other kinds of value also land on float, where a.number has to
        // accept or refuse them.
        if (!type) type = v.isString() ? "string" : v.isInteger() ? "int" : "float";
        if (*type == "int") {
            // The limits are those of a 32-bit int, so the cast cannot lose anything: 2147483647
            // is accepted and 2147483648 is not.
            store.setInt(key, static_cast<int>(a.integer("value", std::numeric_limits<int32_t>::min(),
                                                         std::numeric_limits<int32_t>::max())));
        } else if (*type == "float") {
            // Bounded by the largest float, because converting a double beyond that range, such as
            // 1e39, is undefined.
            store.setFloat(key, static_cast<float>(a.number("value", -std::numeric_limits<float>::max(),
                                                            std::numeric_limits<float>::max())));
        } else {
            store.setString(key, a.string("value"));
        }
    } else if (!type) {
        // The store has a separate getter for each type, so a read cannot choose one without being
        // told.
        a.fail("type", "is missing (int, float or string)");
    }
    // After a set the value is read back from the store, so the answer shows what was kept, for
    // example a number after narrowing to float, and not what was sent.
    if (*type == "int")
        answer.set("value", json::Value::integer(store.getInt(key)));
    else if (*type == "float")
        answer.set("value", floatValue(store.getFloat(key)));
    else
        answer.set("value", json::Value::string(store.getString(key)));
    // Lets the caller of "get" tell a stored value from what the getter returned for a key that is
    // not there.
    answer.set("has", json::Value::boolean(store.hasKey(key)));
#else
    unavailable(a, "prefs");
#endif
}

// Changes the globals named in "set", if there are any, and then answers with the current value of
// all four. The session is not used because the globals are static members.
void globals(Session&, const Args& a, json::Value& answer) {
#if SP_HAVE_CORE
    if (const json::Value* set = a.find("set")) {
        if (!set->isObject()) a.fail("set", "must be an object, got " + quoted(*set));
        // Check every member before changing any, so a bad request changes nothing.
        for (const auto& [key, value] : set->members()) {
            const bool isInt = key == "currentLevelNumber" || key == "levelsFailedOnTrot";
            const bool isBool = key == "isFlashSelected" || key == "canShoot";
            if (!isInt && !isBool)
                throw Fail("globals: unknown global \"" + key +
                           "\" (currentLevelNumber, isFlashSelected, levelsFailedOnTrot, canShoot)");
            // An int global must be a whole number that fits 32 bits, so 2147483648 is refused
            // here and the casts below cannot overflow. A bool global takes only true or false,
            // not 0 or 1.
            const bool fits = isInt ? value.isInteger() &&
                                          value.asInt() >= std::numeric_limits<int32_t>::min() &&
                                          value.asInt() <= std::numeric_limits<int32_t>::max()
                                    : value.isBool();
            if (!fits)
                throw Fail("globals: \"" + key + "\" must be " +
                           (isInt ? "a whole number" : "true or false") + ", got " + quoted(value));
        }
        // Nothing in this pass can fail on a name or a type, as the first pass has checked both.
        // That is also why the last else can stand for canShoot without testing the key; a new
        // global needs a branch in both loops.
        for (const auto& [key, value] : set->members()) {
            if (key == "currentLevelNumber")
                Globals::currentLevelNumber = static_cast<int>(value.asInt());
            else if (key == "levelsFailedOnTrot")
                Globals::levelsFailedOnTrot = static_cast<int>(value.asInt());
            else if (key == "isFlashSelected")
                Globals::isFlashSelected = value.asBool();
            else
                Globals::canShoot = value.asBool();
        }
    }
    answer.set("currentLevelNumber", json::Value::integer(Globals::currentLevelNumber));
    answer.set("isFlashSelected", json::Value::boolean(Globals::isFlashSelected));
    answer.set("levelsFailedOnTrot", json::Value::integer(Globals::levelsFailedOnTrot));
    answer.set("canShoot", json::Value::boolean(Globals::canShoot));
#else
    unavailable(a, "core");
#endif
}

// Returns the log lines after "since" together with the newest sequence number. A caller that
// sends "last" back as its next "since" gets only what was logged in between.
void logCmd(Session& s, const Args& a, json::Value& answer) {
    json::Value lines = json::Value::array({});
    for (const engine::LogLine& l : s.engine.log().since(sinceArg(a))) {
        lines.push(json::Value::object(
            {{"seq", seqValue(l.seq)},
             {"level", json::Value::string(l.level == engine::LogLevel::Error ? "error" : "info")},
             {"text", json::Value::string(l.text)}}));
    }
    answer.set("lines", lines);
    answer.set("last", seqValue(s.engine.log().lastSeq()));
}

// Reports three kinds of analytics records, filtered by the same "since". The comparison is
// strict: with since 7, a record numbered 7 is left out and 8 is included, so "last" can be sent
// back as it is without repeating a record.
void events(Session& s, const Args& a, json::Value& answer) {
#if SP_HAVE_ANALYTICS
    auto& an = serviceOf<analytics::Analytics>(s, a, "analytics service");
    const uint64_t since = sinceArg(a);
    json::Value list = json::Value::array({}), screens = json::Value::array({}),
                props = json::Value::array({});
    for (const auto& e : an.events())
        if (e.seq > since)
            list.push(json::Value::object({{"seq", seqValue(e.seq)}, {"name", json::Value::string(e.name)}}));
    for (const auto& v : an.screens())
        if (v.seq > since)
            screens.push(json::Value::object({{"seq", seqValue(v.seq)},
                                              {"screen", json::Value::string(v.screen)},
                                              {"screenClass", json::Value::string(v.screenClass)}}));
    for (const auto& p : an.properties())
        if (p.seq > since)
            props.push(json::Value::object({{"seq", seqValue(p.seq)},
                                            {"name", json::Value::string(p.name)},
                                            {"value", json::Value::string(p.value)}}));
    answer.set("events", list);
    answer.set("screens", screens);
    answer.set("properties", props);
    // The current screen and the collection switch are the state at this moment and do not depend
    // on "since".
    answer.set("currentScreen", json::Value::string(an.currentScreen()));
    answer.set("collection", json::Value::boolean(an.collectionEnabled()));
    answer.set("last", seqValue(an.lastSeq()));
#else
    unavailable(a, "analytics");
#endif
}

void audioCmd(Session& s, const Args& a, json::Value& answer) {
#if SP_HAVE_AUDIO
    // Only the silent backend keeps play records. With another backend this is null and the
    // command fails, instead of giving an empty list that would look as if nothing had played.
    audio::NullBackend* backend = audio::Audio::of(s.engine).nullBackend();
    if (!backend) throw Fail("audio: this audio backend keeps no record of what played");
    json::Value clips = json::Value::array({});
    for (const audio::PlayRecord& r : backend->since(sinceArg(a))) {
        clips.push(json::Value::object({{"seq", seqValue(r.seq)},
                                        {"object", json::Value::string(r.object)},
                                        {"clip", json::Value::string(r.clip)},
                                        {"volume", floatValue(r.volume)},
                                        {"loop", json::Value::boolean(r.loop)}}));
    }
    answer.set("clips", clips);
    answer.set("last", seqValue(backend->lastSeq()));
    answer.set("listenerVolume", floatValue(audio::Audio::of(s.engine).listenerVolume()));
#else
    unavailable(a, "audio");
#endif
}

#if SP_HAVE_ADS
// Gives the same words that applyAdsConfig accepts for "rewarded", so a reported config can be
// sent back unchanged. The return after the switch covers a value outside the enumerators; leaving
// out a default label lets the compiler warn when one is added.
std::string_view actionName(ads::ViewerAction v) {
    switch (v) {
    case ads::ViewerAction::Watch:
        return "watch";
    case ads::ViewerAction::Skip:
        return "skip";
    case ads::ViewerAction::Fail:
        return "fail";
    }
    return "watch";
}

std::string_view screenName(ads::Network::Screen v) {
    switch (v) {
    case ads::Network::Screen::None:
        return "none";
    case ads::Network::Screen::Interstitial:
        return "interstitial";
    case ads::Network::Screen::Rewarded:
        return "rewarded";
    case ads::Network::Screen::TestSuite:
        return "testSuite";
    }
    return "none";
}

// Edits a copy of the current config and hands it over only at the end. A bad value throws before
// that and leaves the network as it was, and a key that is left out keeps its present setting.
void applyAdsConfig(ads::Network& network, const json::Value& c) {
    if (!c.isObject()) throw Fail("ads: \"config\" must be an object, got " + quoted(c));
    ads::NetworkConfig config = network.config();
    // Wrapping the nested object in Args gives its members the same type and range checks as a
    // command's own arguments.
    Args args(c, "ads config");
    for (const auto& [key, value] : c.members())
        if (key != "fill" && key != "loadDelay" && key != "rewarded" && key != "showSeconds")
            throw Fail("ads: unknown config key \"" + key + "\" (fill, loadDelay, rewarded, showSeconds)");
    config.fill = args.optBool("fill").value_or(config.fill);
    config.loadDelay = args.optNumber("loadDelay", 0, 3600).value_or(config.loadDelay);
    config.showSeconds = args.optNumber("showSeconds", 0, 3600).value_or(config.showSeconds);
    if (args.find("rewarded")) {
        const std::string action = args.choice("rewarded", {"watch", "skip", "fail"});
        // The word has already been limited to the three choices, so the function's own result is
        // not looked at.
        ads::parseViewerAction(action, config.rewarded);
    }
    network.setConfig(config);
}
#endif

// Applies a new config first, if one is given, and then describes the whole state of the ads
// service. Called without arguments it only reports. There is no "since" here: shows and requests
// are listed in full each time.
void adsCmd(Session& s, const Args& a, json::Value& answer) {
#if SP_HAVE_ADS
    auto& service = serviceOf<ads::AdsService>(s, a, "ads service");
    ads::Network& net = service.network();
    if (const json::Value* c = a.find("config")) applyAdsConfig(net, *c);
    // Read after the change above, so the answer shows the settings now in force.
    const ads::NetworkConfig& config = net.config();
    answer.set("config", json::Value::object(
                             {{"fill", json::Value::boolean(config.fill)},
                              {"loadDelay", json::Value::number(config.loadDelay)},
                              {"rewarded", json::Value::string(std::string(actionName(config.rewarded)))},
                              {"showSeconds", json::Value::number(config.showSeconds)}}));
    answer.set("initialized", json::Value::boolean(net.initialized()));
    answer.set("screen", json::Value::string(std::string(screenName(net.screen()))));
    json::Value banners = json::Value::array({});
    for (const auto& b : net.banners()) {
        banners.push(json::Value::object(
            {{"unitId", json::Value::string(b->unitId())},
             {"size", json::Value::string(b->size() == ads::AdSize::Banner ? "banner" : "mediumRectangle")},
             {"loaded", json::Value::boolean(b->isLoaded())},
             {"visible", json::Value::boolean(b->isVisible())}}));
    }
    answer.set("banners", banners);
    json::Value interstitials = json::Value::object({});
    int64_t rewardedShows = 0;
    json::Value shows = json::Value::array({});
    // One pass builds both the totals and the full list. Shows of interstitial A, rewarded R and
    // interstitial A give interstitialShows with A at 2, a rewarded count of 1, and three entries
    // in "shows". A show of another kind appears only in the list.
    for (const auto& show : net.shows()) {
        if (show.kind == "interstitial") {
            // The first show of a unit finds no entry and counts from 0; later ones add 1 to the
            // number already stored.
            const json::Value* n = interstitials.find(show.unitId);
            interstitials.set(show.unitId, json::Value::integer((n ? n->asInt() : 0) + 1));
        } else if (show.kind == "rewarded") {
            ++rewardedShows;
        }
        shows.push(json::Value::object({{"seq", seqValue(show.seq)},
                                        {"kind", json::Value::string(show.kind)},
                                        {"unitId", json::Value::string(show.unitId)},
                                        {"time", json::Value::number(show.time)}}));
    }
    answer.set("interstitialShows", interstitials);
    ads::RewardedVideo& video = net.rewardedVideo();
    // The count covers the rewarded shows of all units together, while "unitId" is the one the
    // video object has now.
    answer.set("rewarded", json::Value::object({{"loaded", json::Value::boolean(video.isLoaded())},
                                                {"unitId", json::Value::string(video.unitId())},
                                                {"shows", json::Value::integer(rewardedShows)}}));
    // Asked of the service's second network; everything else in this answer comes from the first.
    answer.set("secondNetworkHasVideo", json::Value::boolean(service.second().hasRewardedVideo()));
    json::Value requests = json::Value::array({});
    for (const auto& r : net.requests()) {
        requests.push(
            json::Value::object({{"seq", seqValue(r.seq)},
                                 {"kind", json::Value::string(r.kind)},
                                 {"unitId", json::Value::string(r.unitId)},
                                 {"nonPersonalized", json::Value::boolean(r.request.nonPersonalized)},
                                 {"underAge", json::Value::boolean(r.request.underAge)},
                                 {"time", json::Value::number(r.time)}}));
    }
    answer.set("requests", requests);
    answer.set("shows", shows);
#else
    unavailable(a, "ads");
#endif
}

// Lists the opened addresses recorded after "since". There is no "last" in the answer, so the next
// "since" has to be taken from the "seq" of the entries.
void urls(Session& s, const Args& a, json::Value& answer) {
#if SP_HAVE_APP
    app::App& application = serviceOf<app::AppService>(s, a, "app service").app();
    json::Value list = json::Value::array({});
    for (const app::OpenedUrl& u : application.urlsSince(sinceArg(a)))
        list.push(json::Value::object({{"seq", seqValue(u.seq)}, {"url", json::Value::string(u.url)}}));
    answer.set("urls", list);
#else
    unavailable(a, "app");
#endif
}

// Overlays the given arguments on the current location config, applies it, and reports the
// outcome. Arguments left out keep their values, so a call without any applies the same config
// again.
void location(Session& s, const Args& a, json::Value& answer) {
#if SP_HAVE_APP
    app::LocationService& loc = serviceOf<app::AppService>(s, a, "app service").app().location();
    app::LocationConfig config = loc.config();
    config.enabled = a.optBool("enabled").value_or(config.enabled);
    config.latitude = a.optNumber("lat", -90, 90).value_or(config.latitude);
    config.longitude = a.optNumber("lon", -180, 180).value_or(config.longitude);
    config.fail = a.optBool("fail").value_or(config.fail);
    // All arguments have been read and checked by now, so a bad one leaves the service unchanged.
    // The status and position below are asked for afterwards and reflect the new config.
    loc.configure(config);
    const char* status = "stopped";
    switch (loc.status()) {
    case app::LocationStatus::Stopped:
        status = "stopped";
        break;
    case app::LocationStatus::Initializing:
        status = "initializing";
        break;
    case app::LocationStatus::Running:
        status = "running";
        break;
    case app::LocationStatus::Failed:
        status = "failed";
        break;
    }
    answer.set("enabled", json::Value::boolean(config.enabled));
    answer.set("lat", json::Value::number(config.latitude));
    answer.set("lon", json::Value::number(config.longitude));
    answer.set("fail", json::Value::boolean(config.fail));
    answer.set("status", json::Value::string(status));
    // "lat" and "lon" above are the configured position; "latitude" and "longitude" are what the
    // service itself gives out at this moment, and the two pairs are reported separately so that
    // they can be compared.
    answer.set("latitude", json::Value::number(loc.latitude()));
    answer.set("longitude", json::Value::number(loc.longitude()));
#else
    unavailable(a, "app");
#endif
}

// The host decides whether autoplay can be switched; its refusal, with the reason it wrote to
// `error`, becomes the command's failure.
void autoplay(Session& s, const Args& a, json::Value&) {
    std::string error;
    if (!s.host.setAutoplay(a.boolean("on"), error)) throw Fail("autoplay: " + error);
}

// The file name goes to the host as given, and the host's reason is passed on if no picture can be
// made.
void screenshot(Session& s, const Args& a, json::Value&) {
    const std::string file = a.string("file");
    std::string error;
    if (!s.host.screenshot(file, error)) throw Fail("screenshot: " + error);
}

// Saves the preferences, asks the engine to stop, marks the session, and then tells the host.
void quit(Session& s, const Args&, json::Value&) {
#if SP_HAVE_PREFS
    // Looks the store up directly instead of through serviceOf, since a missing store must not
    // make quitting fail.
    if (auto* store = s.engine.service<prefs::Store>()) store->save();
#endif
    // The engine is asked only once, but the flag and the host call below happen even if it was
    // already stopping.
    if (!s.engine.quitRequested()) s.engine.quit();
    s.quitAnswered = true;
    s.host.quit();
}

} // namespace

// Each entry gives the command's name, the arguments its handler reads, and the handler. The
// commands are registered in every build; one whose module is left out then answers that it is not
// available.
void addServiceCommands(std::vector<Command>& out) {
    out.push_back({"prefs", {"op", "key", "type", "value"}, prefsCmd});
    out.push_back({"globals", {"set"}, globals});
    out.push_back({"log", {"since"}, logCmd});
    out.push_back({"events", {"since"}, events});
    out.push_back({"audio", {"since"}, audioCmd});
    out.push_back({"ads", {"config"}, adsCmd});
    out.push_back({"urls", {"since"}, urls});
    out.push_back({"location", {"enabled", "lat", "lon", "fail"}, location});
    out.push_back({"autoplay", {"on"}, autoplay});
    out.push_back({"screenshot", {"file"}, screenshot});
    out.push_back({"quit", {}, quit});
}

} // namespace driver
