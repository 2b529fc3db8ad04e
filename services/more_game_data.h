// The feed of the publisher's other games: a persistent singleton that, once at launch, downloads the
// catalogue and then every game's icon and screenshot in parallel. The promotion screens only read it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/web/image.h"

// What the full-screen promotion panel shows of one game.
struct PromotionData {
    std::string account;
    std::string title;
    std::string downnloadLink;
    engine::AssetRef icon;   // a sprite made from the downloaded picture
    engine::AssetRef splash; // likewise, from the screenshot
    float rateValue = 1;     // 0..1 fill of a five-star bar
};

class MoreGameData : public engine::Component {
public:
    static inline engine::Ref<MoreGameData> Instance; // the live feed

    std::string URL; // the catalogue; the setting "moreGames.catalogueUrl" wins when it is not empty
    std::vector<std::string> GameIcon, GameScreenshot, PlayStoreLink, GameName, RattingNum; // per game
    std::vector<std::shared_ptr<const web::Picture>> Icons;            // empty until that icon arrived
    std::vector<std::shared_ptr<const web::Picture>> ScreenShots_Saved; // likewise, screenshots
    std::string AccountTitle;
    int ElementLength = 0; // games in the catalogue
    int count = 0;         // fill position while parsing
    int gameIndex = 0;     // the game chosen for promotion
    int gameRandomCount = 0;
    engine::TemplateRef InterstitialTop, InterstitialBottom;
    bool IsIntertitial = false; // a promotion interstitial was requested
    engine::Ref<engine::SceneObject> tempInterstitial;
    engine::TemplateRef BannerTop, BannerBottom;
    bool IsBanner = false; // a promotion banner was requested
    engine::Ref<engine::SceneObject> tempBanner;

    void awake() override;
    void start() override;

    void SetGameIndex();
    bool IsReady() const;
    bool IsReady(int index) const;  // that game's icon has arrived and decoded
    bool IsLeftOut(int index) const; // a picture of that game did not decode: never promoted
    bool AnyReady() const;           // some game can be shown (a left-out first game must not stall the screens)
    PromotionData LoadingData() const;
    void ShowMoreGamesInterstitial();
    void HideMoreGamesInterstitial();
    void ShowMoreGamesBanner();
    void HideMoreGamesBanner();
    void OpenUrl(std::string url);
    void ProcessGames();

    // The sprite name a downloaded picture is shown under ("moreGames/icon/0").
    static std::string iconSprite(int index);
    static std::string screenshotSprite(int index);

    // Whether the catalogue came from a bundled file (its relative picture paths are content files).
    bool fromContent() const { return fromContent_; }

private:
    engine::Routine Loading();
    engine::Routine download(int index, bool icon, std::string address);
    void show(engine::TemplateRef& top, engine::TemplateRef& bottom, engine::Ref<engine::SceneObject>& shown);

    bool duplicate_ = false;
    bool fromContent_ = false;
    std::vector<bool> leftOut_;
};

// The number of positions, over the length of productName, at which gameName has the same character.
int productNameMatch(const std::string& productName, const std::string& gameName);

void registerMoreGameData();
