/*
 * Checks that Globals::reset() puts four shared values back and that a gun's key holds its plain
 * decimal number.
 */
#include "core/globals.h"
#include "core/pref_keys.h"

#include <gtest/gtest.h>

TEST(Globals, ResetRestoresEveryStartingValue) {
    // Each value is moved off its default first, so a reset that misses one fails.
    Globals::currentLevelNumber = 7;
    Globals::isFlashSelected = true;
    Globals::levelsFailedOnTrot = 3;
    Globals::canShoot = true;

    Globals::reset();

    EXPECT_EQ(Globals::currentLevelNumber, 1);
    EXPECT_FALSE(Globals::isFlashSelected);
    EXPECT_EQ(Globals::levelsFailedOnTrot, 0);
    EXPECT_FALSE(Globals::canShoot);
}

TEST(PrefKeys, GunBoughtKeyIsDecimalWithoutLeadingZeros) {
    EXPECT_EQ(keys::gunBought(12), "Gun12Bought");
    EXPECT_EQ(keys::gunBought(2), "Gun2Bought");
    EXPECT_EQ(keys::gunBought(0), "Gun0Bought");
}
