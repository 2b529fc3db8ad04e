#include "services/register_types.h"

#include "services/ads_manager.h"
#include "services/more_game_data.h"

void registerServiceTypes() {
    registerRewardEnums();
    registerAdsManager();
    registerMoreGameData();
}
