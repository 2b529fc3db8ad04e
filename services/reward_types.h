// The rewarded-video contract shared by every screen that offers a video and every component that pays.
#pragma once

#include <cstdint>

#include "platform/ads/event.h"

enum class RewardType : int32_t {
    Cash = 0,
    Gold = 1,
    Coins = 2,
    Grenades = 3,
    InventoryItem = 4,
    Shield = 5,
    DoubleReward = 6,
    MainMenuCash = 7,
    ContinueGame = 8,
    FlashBang = 9,
    DamageGrenade = 10,
    RefillHealth = 11, // the low-health offer: health back to the amount
};

enum class RewardVideoResults : int32_t { Completed = 0, Skipped = 1, Failed = 2 };

// (result, kind, amount); subscribers check the kind and pay their own reward.
using OnRewardedVideo = ads::Event<RewardVideoResults, RewardType, int>;

void registerRewardEnums();
