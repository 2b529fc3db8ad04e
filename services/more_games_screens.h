// The two promotion screens that read the games feed: a full-screen panel presenting one other game, and
// the main menu's carousel that swaps one game every swipeTime seconds; and the carousel's item.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "services/more_game_data.h"

// One carousel item: a title, an icon and a download button (wired to OnButtonClick in its template).
class MoreGamesList : public engine::Component {
public:
    struct Data {
        std::string name;
        engine::AssetRef sprite;
        std::string path; // the store or web link
    };

    engine::Ref<ui::Text> title;
    engine::Ref<ui::Image> icon;
    engine::Ref<ui::Button> Download;
    bool hasData = false; // myData was set
    Data myData;

    void SetDetail();
    void OnButtonClick();
};

namespace Vantor {

class MoreGames_Loading : public engine::Component {
public:
    PromotionData myData;
    bool hasData = false; // myData came from the feed
    engine::Ref<ui::Text> account;
    engine::Ref<ui::Text> title;
    engine::Ref<ui::Image> icon;
    engine::Ref<ui::Image> splash;
    engine::Ref<ui::Image> stars; // a horizontal fill
    engine::Ref<ui::Button> download;
    engine::Ref<ui::Button> ExitButton; // optional

    void onEnable() override;
    void OnDownloadButtonClick();
    void OnExitButton();

private:
    engine::Routine fill();
};

class MoreGames_MainMenu : public engine::Component {
public:
    engine::TemplateRef itemPrefab; // carries a MoreGamesList
    engine::Ref<engine::SceneObject> itemsParent;
    float swipeTime = 10; // seconds each game stays on screen
    std::vector<engine::Ref<MoreGamesList>> gamesList;
    engine::Ref<MoreGamesList> currentGame;

    void start() override;
    void Create(std::string Name, engine::AssetRef Icon, std::string Link);
    void ShowItems();

private:
    engine::Routine build();
    engine::Routine ShowItem();
};

} // namespace Vantor

void registerMoreGamesScreens();
