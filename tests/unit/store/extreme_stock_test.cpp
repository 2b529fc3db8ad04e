// Stock counts come from the preference file, which the player can edit: buying or being given more
// at INT_MAX keeps INT_MAX instead of wrapping to a negative stock.
#include <climits>

#include "store_fixture.h"

using namespace storetest;

TEST_F(StoreFixture, StockAtTheLargestCountStaysThere) {
    build({0, 10, 10, 10});
    store->setInt(keys::Dollars, 1000000);
    store->setInt(keys::ShieldPurchased, INT_MAX);
    store->setInt(keys::Medical, INT_MAX);
    store->setInt(keys::Grenades, INT_MAX);
    store->setInt(keys::Flashbang, INT_MAX);
    carouselObj->setActive(true);
    carousel->PurchaseShields(1);
    carousel->PurchaseMedicalKits(1);
    carousel->buyGrenadeOnClick(1);
    EXPECT_EQ(stored(keys::ShieldPurchased), INT_MAX);
    EXPECT_EQ(stored(keys::Medical), INT_MAX);
    EXPECT_EQ(stored(keys::Grenades), INT_MAX);
    popup->AddGrenade(true, 3);
    EXPECT_EQ(stored(keys::Flashbang), INT_MAX);
}
