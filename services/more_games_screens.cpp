/*
 * Shows the games of the MoreGameData feed on a full-screen panel and in a main menu carousel.
 * Both screens start a routine that waits until the feed has a ready game, and both do nothing if
 * no feed exists when they start. The panel then has the feed choose one game and copies its data
 * into the widgets. The carousel creates one hidden item per ready game and keeps swapping the
 * visible one at random. Item and panel buttons open links through the app service, while the
 * panel's exit button asks the feed to remove the panel.
 */
#include "services/more_games_screens.h"

#include "platform/app/app_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect.h"

namespace {

constexpr float kSlideFrom = -500; // reference pixels left of the item's place
constexpr float kSlideSeconds = 0.5f;

// Every link reaches the system through the app, which only hands on http, https and store links.
void open(engine::Engine& e, const std::string& url) {
    if (auto* service = e.service<app::AppService>()) service->app().openURL(url);
}

} // namespace

// Call it after myData and hasData are set, as Create() does; before that it leaves the template's
// own text and picture. Either widget may be unset.
void MoreGamesList::SetDetail() {
    if (!hasData) return;
    if (title) title->text = myData.name;
    if (icon) icon->overrideSprite = myData.sprite;
}

void MoreGamesList::OnButtonClick() {
    if (hasData) open(engine(), myData.path);
}

namespace Vantor {

// Runs at every enabling, so the old listeners are removed first; otherwise one click would act
// several times. That also removes listeners added elsewhere. Each listener holds a Ref and tests
// it, since a click may come after this component is gone.
void MoreGames_Loading::onEnable() {
    engine().log().info("Start More Games");
    if (download) {
        download->removeAllListeners();
        engine::Ref<MoreGames_Loading> self(this);
        download->addClickListener([self] {
            if (self) self->OnDownloadButtonClick();
        });
    }
    if (ExitButton) {
        ExitButton->removeAllListeners();
        engine::Ref<MoreGames_Loading> self(this);
        ExitButton->addClickListener([self] {
            if (self) self->OnExitButton();
        });
    }
    if (!MoreGameData::Instance) return;
    startRoutine(fill(), "fill");
}

// Waits twice: first until some game is ready, so that SetGameIndex() has a catalogue to choose
// from, then until the chosen game's own icon is there. Instance is read again after each wait
// because the feed may have gone meanwhile. The waits have no time limit; until they end hasData
// stays false and the download button uses the fallback page.
engine::Routine MoreGames_Loading::fill() {
    co_await engine::waitUntil([] { return !MoreGameData::Instance || MoreGameData::Instance->AnyReady(); });
    if (!MoreGameData::Instance) co_return;
    MoreGameData::Instance->SetGameIndex();
    co_await engine::waitUntil([] { return !MoreGameData::Instance || MoreGameData::Instance->IsReady(); });
    if (!MoreGameData::Instance) co_return;
    myData = MoreGameData::Instance->LoadingData();
    hasData = true;
    if (account) account->text = myData.account;
    if (title) title->text = myData.title;
    if (icon) icon->overrideSprite = myData.icon;
    if (splash) splash->overrideSprite = myData.splash;
    if (stars) stars->setFillAmount(myData.rateValue);
}

void MoreGames_Loading::OnDownloadButtonClick() {
    if (hasData) {
        open(engine(), myData.downnloadLink);
        return;
    }
    // Nothing from the feed yet: the publisher's page, when the build names one.
    if (auto* service = engine().service<app::AppService>()) {
        const std::string fallback = service->app().settings().getString("moreGames.fallbackUrl");
        if (!fallback.empty()) service->app().openURL(fallback);
    }
}

void MoreGames_Loading::OnExitButton() {
    // The feed holds the reference to the interstitial it created, so closing goes through it;
    // that also clears the flag that blocks the next one.
    if (MoreGameData::Instance) MoreGameData::Instance->HideMoreGamesInterstitial();
}

void MoreGames_MainMenu::start() {
    if (!MoreGameData::Instance) return;
    startRoutine(build(), "build");
}

// Runs once and takes the games that are ready at that moment. If icons 0 and 2 of three have
// arrived, the carousel gets two items and stays that way. The plain feed pointer is fine here
// because no wait follows it.
engine::Routine MoreGames_MainMenu::build() {
    co_await engine::waitUntil([] { return !MoreGameData::Instance || MoreGameData::Instance->AnyReady(); });
    MoreGameData* feed = MoreGameData::Instance.get();
    if (!feed) co_return;
    for (int i = 0; i < feed->ElementLength; ++i)
        if (feed->IsReady(i)) Create(feed->GameName[i], {"sprite", MoreGameData::iconSprite(i)}, feed->PlayStoreLink[i]);
    ShowItems();
}

// Items start hidden because ShowItem() shows one at a time. An item without a MoreGamesList stays
// hidden and is not added to gamesList.
void MoreGames_MainMenu::Create(std::string Name, engine::AssetRef Icon, std::string Link) {
    if (!itemPrefab) return;
    engine::SceneObject* item = engine::instantiate(engine(), itemPrefab, engine::Vec3(0.0f),
                                                    engine::Quat(1.0f, 0.0f, 0.0f, 0.0f), itemsParent.get());
    if (!item) return;
    item->transform().setLocalScale(engine::Vec3(1.0f));
    auto* entry = item->getComponent<MoreGamesList>();
    item->setName(Name);
    item->setActive(false);
    if (!entry) return;
    entry->myData = {Name, Icon, Link};
    entry->hasData = true;
    entry->SetDetail();
    gamesList.emplace_back(entry);
}

void MoreGames_MainMenu::ShowItems() {
    // ShowItem() picks an index from this list, so it must never start with an empty one.
    if (gamesList.empty()) {
        engine().log().info("Games Not Available");
        return;
    }
    // Ends an earlier run first; two running at once would both change currentGame.
    stopRoutine("ShowItem");
    startRoutine(ShowItem(), "ShowItem");
}

// Loops until it is stopped. The pick is random, so the same game can come twice in a row.
// References are tested because an item may have been destroyed.
engine::Routine MoreGames_MainMenu::ShowItem() {
    for (;;) {
        if (currentGame) currentGame->object().setActive(false);
        currentGame = gamesList[engine().random().range(0, static_cast<int>(gamesList.size()))];
        if (currentGame) {
            engine::SceneObject& item = currentGame->object();
            item.setActive(true);
            if (auto* rect = item.getComponent<ui::Rect>()) {
                // Moved back to the left each time, since the previous showing left the item at 0.
                // Items with a ui::Rect slide by anchored position, others by local position.
                rect->anchoredPosition = engine::Vec2(kSlideFrom, 0);
                tween::moveAnchored(engine(), item, engine::Vec2(0.0f), kSlideSeconds, tween::Ease::OutBack);
            } else {
                item.transform().setLocalPosition(engine::Vec3(kSlideFrom, 0, 0));
                tween::moveLocal(engine(), item, engine::Vec3(0.0f), kSlideSeconds, tween::Ease::OutBack);
            }
        }
        // Counted from the start of the slide, so the default 10 seconds include the half second
        // of movement.
        co_await engine::waitForSeconds(swipeTime);
    }
}

} // namespace Vantor

// The names given here, including the "Vantor." prefix, are plain strings and do not follow a
// rename in the code.
void registerMoreGamesScreens() {
    engine::registerType<MoreGamesList>("MoreGamesList")
        .field("title", &MoreGamesList::title)
        .field("icon", &MoreGamesList::icon)
        .field("Download", &MoreGamesList::Download)
        .op("SetDetail", &MoreGamesList::SetDetail)
        .op("OnButtonClick", &MoreGamesList::OnButtonClick);
    engine::registerType<Vantor::MoreGames_Loading>("Vantor.MoreGames_Loading")
        .field("account", &Vantor::MoreGames_Loading::account)
        .field("title", &Vantor::MoreGames_Loading::title)
        .field("icon", &Vantor::MoreGames_Loading::icon)
        .field("splash", &Vantor::MoreGames_Loading::splash)
        .field("stars", &Vantor::MoreGames_Loading::stars)
        .field("download", &Vantor::MoreGames_Loading::download)
        .field("ExitButton", &Vantor::MoreGames_Loading::ExitButton)
        .op("OnDownloadButtonClick", &Vantor::MoreGames_Loading::OnDownloadButtonClick)
        .op("OnExitButton", &Vantor::MoreGames_Loading::OnExitButton);
    engine::registerType<Vantor::MoreGames_MainMenu>("Vantor.MoreGames_MainMenu")
        .field("itemPrefab", &Vantor::MoreGames_MainMenu::itemPrefab)
        .field("itemsParent", &Vantor::MoreGames_MainMenu::itemsParent)
        .field("swipeTime", &Vantor::MoreGames_MainMenu::swipeTime)
        .op("ShowItems", &Vantor::MoreGames_MainMenu::ShowItems);
}
