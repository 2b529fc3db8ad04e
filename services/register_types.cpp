#include "services/register_types.h"

#include "services/ads_manager.h"

void registerServiceTypes() {
    registerRewardEnums();
    registerAdsManager();
}
