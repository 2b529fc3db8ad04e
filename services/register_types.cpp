/*
 * Runs seven registration functions in a fixed order, reward enumerations first; a new one must be
 * called here to run with them.
 */
#include "services/register_types.h"

#include "services/ads_manager.h"
#include "services/ads_test_manager.h"
#include "services/more_game_data.h"
#include "services/more_games_screens.h"
#include "services/policy_pop_up.h"
#include "services/www_form_score.h"

void registerServiceTypes() {
    registerRewardEnums();
    registerAdsManager();
    registerMoreGameData();
    registerMoreGamesScreens();
    registerPolicyTypes();
    registerWWWFormScore();
    registerAdsTestManager();
}
