// The cross-promotion feed. The catalogue is read once per launch; each game becomes ready when its icon
// has arrived. A game whose entry is incomplete, whose rating is not a number or whose picture does not
// decode is left out; the rest of the catalogue still works.
//
// Addresses: a catalogue named by a settings file: address is bundled content, so its picture paths
// without a scheme are content files (and file: ones must stay inside the content folder). Addresses in a
// catalogue fetched over the network are outside data: http/https only, never this machine or the local
// network unless web.allowLocalAddresses is set (the web client checks both).

#include "services/more_game_data.h"

#include <algorithm>

#include "platform/content/sprites.h"
#include "platform/app/app_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/ui/graphic.h"
#include "platform/web/web_service.h"
#include "services/ads_manager.h"
#include "services/promo_parsers.h"

namespace {

constexpr double kLingerSeconds = 5; // the loading routine's tail once the downloads have started
constexpr int kMaxRetries = 30;      // so at most 31 picks
constexpr int kSelfMatch = 10;       // a longer match with the product name is this game itself
constexpr std::size_t kLoggedAnswer = 4096; // the catalogue is logged, long ones cut here

} // namespace

// Compares byte by byte at the same position, so this is not a common prefix length: a match after
// a mismatch still counts. "Word Quest" against "Word Chess" gives 7, the first five characters
// plus the "es" at positions 7 and 8. The loop stops at the end of the shorter name, and an empty
// name gives 0.
int productNameMatch(const std::string& productName, const std::string& gameName) {
    const std::size_t n = std::min(productName.size(), gameName.size());
    int match = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (productName[i] == gameName[i]) ++match;
    return match;
}

// The name is the only link between the registered picture and its users: download() registers the
// sprite under it, and LoadingData() and the main menu build references from it. Change it here
// and all of them follow.
std::string MoreGameData::iconSprite(int index) {
    return "moreGames/icon/" + std::to_string(index);
}

std::string MoreGameData::screenshotSprite(int index) {
    return "moreGames/screenshot/" + std::to_string(index);
}

// The first instance stays as the feed. A later one marks itself before it is destroyed, so that
// start() returns early if it still runs and the catalogue is not requested twice.
void MoreGameData::awake() {
    if (Instance && Instance.get() != this) {
        duplicate_ = true;
        engine().destroy(object());
        return;
    }
    Instance = this;
    engine().keepAcrossScenes(object());
    // Runs in awake() because start() launches the request with whatever URL holds by then.
    // Without the app service, or with an empty setting, the component's own URL stays.
    if (auto* service = engine().service<app::AppService>()) {
        std::string configured = service->app().settings().getString("moreGames.catalogueUrl");
        if (!configured.empty()) URL = std::move(configured);
    }
}

void MoreGameData::start() {
    if (duplicate_) return;
    startRoutine(Loading(), "Loading");
}

// Fetches and parses the catalogue, spreads it over the parallel per-game lists and then starts
// the picture downloads. Each early return comes before the lists are touched, so a failed load
// leaves them as they were and starts no download.
engine::Routine MoreGameData::Loading() {
    auto* web = engine().service<web::WebService>();
    if (!web || URL.empty()) {
        engine().log().info("MoreGameData: no catalogue address; nothing to promote");
        co_return;
    }
    // Must be set before ProcessGames(), because every download() reads it to decide how a picture
    // path is resolved.
    fromContent_ = web::schemeOf(URL) == "file";
    std::shared_ptr<web::Request> request =
        web->get(URL, fromContent_ ? web::Origin::Settings : web::Origin::Downloaded);
    co_await engine::waitFor(*request);
    if (!request->succeeded()) {
        engine().log().error("MoreGameData: catalogue not loaded: " + request->error());
        co_return;
    }
    const std::string_view answer = request->text();
    engine().log().info(answer.substr(0, kLoggedAnswer));

    Catalogue catalogue;
    std::string error;
    if (!parseCatalogue(answer, catalogue, error)) {
        engine().log().error("MoreGameData: catalogue is not XML: " + error);
        co_return;
    }
    for (const std::string& line : catalogue.skipped)
        engine().log().error("MoreGameData: catalogue " + line + "; left out");

    // All per-game lists get the same length before any is filled, so one index means the same
    // game in each of them. A null picture means it has not arrived. There is no co_await from
    // here until the downloads are started, so this routine never pauses with the lists half
    // filled.
    AccountTitle = catalogue.account;
    const std::size_t n = catalogue.games.size();
    for (auto* list : {&GameIcon, &GameScreenshot, &PlayStoreLink, &GameName, &RattingNum})
        list->assign(n, std::string());
    Icons.assign(n, nullptr);
    ScreenShots_Saved.assign(n, nullptr);
    leftOut_.assign(n, false);
    ElementLength = static_cast<int>(n);
    count = 0;
    // The entries are taken by non-const reference so that their strings can be moved out;
    // catalogue.games must not be read after this loop. count is the write position and ends equal
    // to ElementLength.
    for (CatalogueGame& g : catalogue.games) {
        engine().log().info("Count = " + std::to_string(count));
        GameScreenshot[count] = std::move(g.screenshot);
        GameIcon[count] = std::move(g.icon);
        PlayStoreLink[count] = std::move(g.link);
        RattingNum[count] = std::move(g.ratingText);
        GameName[count] = std::move(g.name);
        ++count;
    }
    ProcessGames();
    co_await engine::waitForSeconds(kLingerSeconds);
}

// Starts two independent routines per game, so pictures may finish in any order and a slow one
// does not hold up the others. Needs the lists to be filled. It is also registered as an
// operation, and each call requests every picture again.
void MoreGameData::ProcessGames() {
    for (int i = 0; i < ElementLength; ++i) {
        engine().log().info("process games");
        startRoutine(download(i, true, GameIcon[i]));
        startRoutine(download(i, false, GameScreenshot[i]));
    }
}

// Fetches one picture, registers it as a sprite and puts it in the slot for its game. The address
// is taken by value because the routine outlives the call and may also add a scheme to it.
engine::Routine MoreGameData::download(int index, bool icon, std::string address) {
    auto* web = engine().service<web::WebService>();
    if (!web) co_return;
    web::Origin origin = web::Origin::Downloaded;
    // With a bundled catalogue, "icons/a.png" becomes "file:icons/a.png" and is requested with the
    // Settings origin. A picture with another scheme keeps the Downloaded origin even there, and
    // with a fetched catalogue every picture does.
    if (fromContent_) {
        const std::string scheme = web::schemeOf(address);
        if (scheme.empty()) address = "file:" + address;
        if (scheme.empty() || scheme == "file") origin = web::Origin::Settings;
    }
    std::shared_ptr<web::ImageRequest> request = web->getImage(address, origin);
    co_await engine::waitFor(*request);
    // Tested after the wait because the code below indexes the per-game lists, and ElementLength
    // may have changed while the request was running.
    if (index >= ElementLength) co_return;
    if (!request->decoded()) {
        // Either picture failing leaves out the whole game, even if the other one arrived. The
        // logged game number counts from 1, while the index counts from 0.
        leftOut_[index] = true;
        engine().log().error("MoreGameData: " + std::string(icon ? "icon" : "screenshot") + " of game " +
                             std::to_string(index + 1) + " not loaded (" + request->error() + "); left out");
        co_return;
    }
    auto picture = std::make_shared<const web::Picture>(request->picture());
    // As a sprite of its own, so the desktop client bakes the picture into its atlas and images show it.
    content::SpriteDef sprite;
    sprite.name = icon ? iconSprite(index) : screenshotSprite(index);
    sprite.width = picture->width;
    sprite.height = picture->height;
    sprite.picture = picture;
    // The sprite is registered before the slot is filled, so once IsReady() sees an icon its
    // sprite name is already known. The sprite and the slot share one picture.
    content::spriteDefs().add(std::move(sprite)); // gives ui::sprites() its size too
    (icon ? Icons : ScreenShots_Saved)[index] = std::move(picture);
}

// An index outside the list returns false, so false alone does not prove that the game exists.
bool MoreGameData::IsLeftOut(int index) const {
    return index >= 0 && index < static_cast<int>(leftOut_.size()) && leftOut_[index];
}

// Only the icon is required; the screenshot may still be on its way. The answer can go from true
// back to false when the screenshot fails after the icon arrived.
bool MoreGameData::IsReady(int index) const {
    return index >= 0 && index < static_cast<int>(Icons.size()) && Icons[index] != nullptr && !IsLeftOut(index);
}

// Looks at every game rather than at gameIndex, so it can be asked before SetGameIndex() has
// chosen one.
bool MoreGameData::AnyReady() const {
    for (int i = 0; i < ElementLength; ++i)
        if (IsReady(i)) return true;
    return false;
}

bool MoreGameData::IsReady() const {
    return IsReady(gameIndex);
}

// Picks a random game that is not left out, avoiding this game itself. Candidates may still be
// waiting for their icon, so callers have to wait for IsReady() afterwards. With no candidates
// gameIndex stays 0.
void MoreGameData::SetGameIndex() {
    gameIndex = 0;
    gameRandomCount = 0;
    std::vector<int> candidates;
    for (int i = 0; i < ElementLength; ++i)
        if (!IsLeftOut(i)) candidates.push_back(i);
    if (candidates.empty()) return;
    std::string productName;
    if (auto* service = engine().service<app::AppService>()) productName = service->app().productName();
    // A match of 10 is accepted and 11 causes another pick. Once the retries are used up the last
    // pick stands whatever its match, which ends the loop when the catalogue holds nothing but
    // this game.
    for (;;) {
        gameIndex = candidates[engine().random().range(0, static_cast<int>(candidates.size()))];
        const int match = productNameMatch(productName, GameName[gameIndex]);
        engine().log().info("math Count :" + std::to_string(match));
        if (match <= kSelfMatch || gameRandomCount >= kMaxRetries) return;
        ++gameRandomCount;
    }
}

// Copies the chosen game's data for a panel. An index out of range gives only the account name.
// Pictures that have not arrived leave their reference empty, and a rating of 4.5 becomes a fill
// of 0.9.
PromotionData MoreGameData::LoadingData() const {
    PromotionData d;
    d.account = AccountTitle;
    if (gameIndex < 0 || gameIndex >= ElementLength) return d;
    d.title = GameName[gameIndex];
    if (Icons[gameIndex]) d.icon = {"sprite", iconSprite(gameIndex)};
    if (ScreenShots_Saved[gameIndex]) d.splash = {"sprite", screenshotSprite(gameIndex)};
    d.downnloadLink = PlayStoreLink[gameIndex];
    // Checked when the catalogue was read; a game without a number never got this far.
    d.rateValue = parseRating(RattingNum[gameIndex]).value_or(0) / 5.0f;
    return d;
}

// Creates the top template when the canvas itself carries an AdsManager, otherwise the bottom one.
// The new object is written to the caller's reference, which blocks a second copy and lets the
// matching Hide method destroy it.
void MoreGameData::show(engine::TemplateRef& top, engine::TemplateRef& bottom,
                        engine::Ref<engine::SceneObject>& shown) {
    engine::SceneObject* canvas = AdsManager::Instance ? AdsManager::Instance->GetCanvas() : nullptr;
    if (!canvas || shown) return;
    engine::TemplateRef& which = canvas->getComponent<AdsManager>() ? top : bottom;
    if (!which) return;
    engine::SceneObject* made =
        engine::instantiate(engine(), which, engine::Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!made) return;
    made->setParent(canvas, false);
    made->setActive(true);
    shown = made;
}

// The flag records the request, not the result: when show() creates nothing, later calls still
// return early until HideMoreGamesInterstitial() clears it.
void MoreGameData::ShowMoreGamesInterstitial() {
    if (IsIntertitial) return;
    IsIntertitial = true;
    show(InterstitialTop, InterstitialBottom, tempInterstitial);
}

void MoreGameData::HideMoreGamesInterstitial() {
    IsIntertitial = false;
    // The reference is cleared as well, because show() creates nothing while it is set.
    if (tempInterstitial) {
        tempInterstitial->setActive(false);
        engine().destroy(*tempInterstitial);
        tempInterstitial.reset();
    }
}

void MoreGameData::ShowMoreGamesBanner() {
    if (IsBanner) return;
    // Set before the interstitial check, so a banner requested while an interstitial exists counts
    // as requested although none is created.
    IsBanner = true;
    if (tempInterstitial) return;
    show(BannerTop, BannerBottom, tempBanner);
}

void MoreGameData::HideMoreGamesBanner() {
    IsBanner = false;
    if (tempBanner) {
        tempBanner->setActive(false);
        engine().destroy(*tempBanner);
        tempBanner.reset();
    }
}

void MoreGameData::OpenUrl(std::string url) {
    if (auto* service = engine().service<app::AppService>()) service->app().openURL(url);
}

// IsReady is overloaded, so its operation goes through a lambda that selects the version without
// an index. The pictures and leftOut_ are not registered; they are filled only while running.
void registerMoreGameData() {
    engine::registerType<MoreGameData>("MoreGameData")
        .field("URL", &MoreGameData::URL)
        .field("GameIcon", &MoreGameData::GameIcon)
        .field("GameScreenshot", &MoreGameData::GameScreenshot)
        .field("PlayStoreLink", &MoreGameData::PlayStoreLink)
        .field("GameName", &MoreGameData::GameName)
        .field("RattingNum", &MoreGameData::RattingNum)
        .field("AccountTitle", &MoreGameData::AccountTitle)
        .field("ElementLength", &MoreGameData::ElementLength)
        .field("count", &MoreGameData::count)
        .field("gameIndex", &MoreGameData::gameIndex)
        .field("gameRandomCount", &MoreGameData::gameRandomCount)
        .field("InterstitialTop", &MoreGameData::InterstitialTop)
        .field("InterstitialBottom", &MoreGameData::InterstitialBottom)
        .field("IsIntertitial", &MoreGameData::IsIntertitial)
        .field("tempInterstitial", &MoreGameData::tempInterstitial)
        .field("BannerTop", &MoreGameData::BannerTop)
        .field("BannerBottom", &MoreGameData::BannerBottom)
        .field("IsBanner", &MoreGameData::IsBanner)
        .field("tempBanner", &MoreGameData::tempBanner)
        .op("SetGameIndex", &MoreGameData::SetGameIndex)
        .op("IsReady", [](MoreGameData& self) { return self.IsReady(); })
        .op("ShowMoreGamesInterstitial", &MoreGameData::ShowMoreGamesInterstitial)
        .op("HideMoreGamesInterstitial", &MoreGameData::HideMoreGamesInterstitial)
        .op("ShowMoreGamesBanner", &MoreGameData::ShowMoreGamesBanner)
        .op("HideMoreGamesBanner", &MoreGameData::HideMoreGamesBanner)
        .op("OpenUrl", &MoreGameData::OpenUrl)
        .op("ProcessGames", &MoreGameData::ProcessGames);
}
