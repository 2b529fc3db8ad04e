// The gun selection and store templates as the main menu scene instances them: under a "Canvas" with
// the menu controller, with the menu's bindings set on the instances. Taps go through the buttons.
#include "store_fixture.h"

#include "platform/engine/loader.h"
#include "platform/engine/templates.h"

using namespace storetest;

namespace {

// The instances and the `set` the menu scene writes for the buttons that call it.
constexpr const char* kScene = R"([
  { "name": "Canvas", "components": [ { "type": "RecordingMenu" } ],
    "children": [
      { "use": "template:ui/gun_selection", "name": "GunSelection",
        "set": {
          "GunPopup/StartBtn#Button": { "onClick": [ { "target": "Canvas#MainMenuController", "call": "nextFromGunSelection" } ] },
          "GunPopup/StoreBtn#Button": { "onClick": [ { "target": "Canvas#MainMenuController", "call": "showStoreOnClick" } ] },
          "MediPackPopUp/StoreBtn#Button": { "onClick": [ { "target": "Canvas#MainMenuController", "call": "showStoreOnClick" } ] } } },
      { "use": "template:ui/store", "name": "Store",
        "set": { "BackBtn#Button": { "onClick": [ { "target": "Canvas#MainMenuController", "call": "backFromStore" } ] } } } ] }
])";

// Loads the real templates instead of building objects in code, so it checks what StoreFixture
// cannot: the authored paths, references and button bindings.
class TemplatesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerStoreProbes(); }

    TemplatesTest() : scene(engine.createScene("MainMenu")) {
        engine.log().setEcho(false);
        store = &engine.setService(prefs::Store::openInMemory());
        Globals::reset();
        // Set before the load, which needs it to resolve the "template:" names. The path is
        // relative, so the tests must run from the directory that holds "content".
        engine::templateLibrary(engine).setContentRoot("content");
        engine::LoadOptions options;
        options.checkAssets = false; // content-check covers the sprites
        const engine::LoadResult r = engine::loadSceneText(engine, scene, kScene, "MainMenu.json", options);
        // ADD_FAILURE does not stop the test, so all load errors are reported together.
        for (const auto& e : r.errors)
            ADD_FAILURE() << e;
        // The scene gives the component as "RecordingMenu" while its bindings target
        // "MainMenuController"; they meet through the base declared in registerStoreProbes().
        menu = scene.findByPath("Canvas")->getComponent<RecordingMenu>();
        menu->store = store;
    }
    // The controllers' static references outlive the fixture, so they are cleared before the
    // engine member is destroyed.
    ~TemplatesTest() override {
        WeaponSelectionController::instance.reset();
        WeaponPopupController::instance.reset();
    }

    engine::SceneObject& at(const std::string& path) {
        engine::SceneObject* o = scene.findByPath(path);
        // Throwing turns a renamed or missing object into a failed test that names the path,
        // instead of a null dereference.
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // Clicks only what a player could press: a hidden, disabled or non-interactable button fails
    // instead of being clicked. The ASSERT macros need a void function and return only from tap()
    // itself, so after a failure the calling test goes on with its next line.
    void tap(const std::string& path) {
        auto* b = at(path).getComponent<ui::Button>();
        ASSERT_NE(b, nullptr) << path;
        ASSERT_TRUE(b->isActiveAndEnabled() && b->isInteractable()) << path << " cannot be pressed";
        b->click();
    }
    // Takes the parents into account, unlike StoreFixture::shown(): an active object inside a
    // hidden screen is not shown.
    bool shown(const std::string& path) { return at(path).activeInHierarchy(); }
    template <class T> T& component(const std::string& path) {
        T* c = at(path).getComponent<T>();
        if (!c) throw std::runtime_error("no component on " + path);
        return *c;
    }
    // Opens the gun selection the way the menu does: show the panel, then ask the pop-up for the carousel.
    void openGunSelection() {
        at("Canvas/GunSelection").setActive(true);
        // Showing the panel is what wakes the pop-up and sets its instance, so the two steps
        // cannot be swapped.
        ASSERT_TRUE(WeaponPopupController::instance);
        WeaponPopupController::instance->openGunSelector();
    }

    engine::Engine engine;
    engine::Scene& scene;
    prefs::Store* store = nullptr;
    RecordingMenu* menu = nullptr;
};

} // namespace

TEST_F(TemplatesTest, ComponentsFindTheMenuAboveThem) {
    at("Canvas/GunSelection").setActive(true);
    at("Canvas/Store").setActive(true);
    EXPECT_EQ(component<WeaponPopupController>("Canvas/GunSelection/GunPopup").mainMenu.get(), menu);
    // The carousel is checked only after this call has activated it.
    WeaponPopupController::instance->openGunSelector();
    EXPECT_EQ(component<WeaponSelectionController>("Canvas/GunSelection/Carousel").mainMenu.get(), menu);
    EXPECT_EQ(component<WeaponSelectionController>("Canvas/Store").mainMenu.get(), menu);
}

TEST_F(TemplatesTest, EveryEntrySitsAtItsIndexAndItsButtonsPassIt) {
    for (const char* path : {"Canvas/GunSelection/Carousel", "Canvas/Store"}) {
        auto& c = component<WeaponSelectionController>(path);
        ASSERT_FALSE(c.weapons.empty()) << path;
        for (std::size_t i = 0; i < c.weapons.size(); ++i) {
            ASSERT_TRUE(c.weapons[i]) << path << " entry " << i;
            // Purchases and the stored choice go by this index, so an entry moved within the
            // template without renumbering would sell or select a different gun.
            EXPECT_EQ(c.weapons[i]->gunIndex, static_cast<int>(i)) << path;
            EXPECT_TRUE(c.weapons[i]->buyObj) << path << " entry " << i;
        }
    }
    // The carousel sells the kit's store guns: the pistol comes owned, the others are bought by their index.
    store->setInt(keys::Dollars, 100000);
    openGunSelection();
    auto& carousel = component<WeaponSelectionController>("Canvas/GunSelection/Carousel");
    ASSERT_EQ(carousel.weapons.size(), 4u);
    EXPECT_TRUE(carousel.weapons[0]->owned());
    for (std::size_t i = 1; i < carousel.weapons.size(); ++i) {
        EXPECT_FALSE(carousel.weapons[i]->owned());
        // The button is tapped rather than the method called, so the index comes from the
        // template's own binding. If entry 2 passed 1, the bought key of gun 2 would stay unset.
        tap(carousel.weapons[i]->buyObj->path());
        EXPECT_EQ(store->getInt(keys::gunBought(static_cast<int>(i)), 0), 1) << "entry " << i;
        // Buying a gun also selects it.
        EXPECT_EQ(store->getInt(keys::SelectedGunIndex, -1), static_cast<int>(i));
    }
    // After the last purchase the pistol is owned but not selected, so its select button can be
    // pressed.
    tap(carousel.weapons[0]->selectButton->path());
    EXPECT_EQ(store->getInt(keys::SelectedGunIndex, -1), 0);
}

TEST_F(TemplatesTest, APlayerChoosesAGunAndStarts) {
    store->setInt(keys::Dollars, 700);
    // At level 3 the pistol would bring up the weak-gun warning, so its absence later shows that
    // the pop-up took the new gun into account.
    Globals::currentLevelNumber = 3;
    openGunSelection();
    const std::string carousel = "Canvas/GunSelection/Carousel";
    EXPECT_TRUE(shown(carousel));
    EXPECT_FALSE(shown("Canvas/GunSelection/GunPopup"));
    EXPECT_TRUE(shown(carousel + "/Preview/PistolView"));
    // The pistol is the first entry, so there is nothing before it to go back to.
    EXPECT_FALSE(component<ui::Button>(carousel + "/Column/PreviousBtn").interactable);
    tap(carousel + "/Column/NextBtn");
    EXPECT_TRUE(shown(carousel + "/Preview/Mp5View"));
    EXPECT_FALSE(shown(carousel + "/Preview/PistolView"));
    tap(carousel + "/Column/Strip/MP5/BuyBtn");
    // The MP5 costs 600 in the template: 700 - 600 leaves 100, which is also too little for the
    // grenade tried further down.
    EXPECT_EQ(store->getInt(keys::Dollars, 0), 100);
    EXPECT_TRUE(shown(carousel + "/Column/Strip/MP5/Selected"));
    EXPECT_TRUE(shown(carousel + "/Column/Strip/Pistol/SelectBtn"));
    tap(carousel + "/DoneBtn");

    const std::string popup = "Canvas/GunSelection/GunPopup";
    EXPECT_TRUE(shown(popup + "/Box/Gun/Icon2")); // the MP5
    EXPECT_FALSE(shown(popup + "/Box/Gun/Icon1"));
    EXPECT_FALSE(shown(popup + "/Box/Gun/Warning"));
    tap(popup + "/Box/Throwables/Open/Grenades/BuyBtn"); // 100 Dollars: not enough
    EXPECT_TRUE(shown(popup + "/NoCash"));
    tap(popup + "/NoCash/Box/BackBtn");
    EXPECT_FALSE(shown(popup + "/NoCash"));
    tap(popup + "/MedKitBtn");
    EXPECT_TRUE(shown("Canvas/GunSelection/MediPackPopUp"));
    tap("Canvas/GunSelection/MediPackPopUp/Box/CloseBtn");
    EXPECT_FALSE(shown("Canvas/GunSelection/MediPackPopUp"));
    tap(popup + "/Box/Gun/ChangeBtn");
    EXPECT_TRUE(shown(carousel));
    tap(carousel + "/DoneBtn");
    // Drops the clicks recorded so far, so the list at the end covers just the four taps that
    // follow.
    menu->calls.clear();
    tap(popup + "/StoreBtn");
    tap(popup + "/MedKitBtn");
    tap("Canvas/GunSelection/MediPackPopUp/StoreBtn");
    tap(popup + "/StartBtn");
    // One call per tap, in order. The "click" comes from the medical kit button, which opens its
    // panel by itself; the other three are the bindings set by the scene.
    EXPECT_EQ(menu->calls, (std::vector<std::string>{"showStoreOnClick", "click", "showStoreOnClick",
                                                     "nextFromGunSelection"}));
}

TEST_F(TemplatesTest, TheStoreSellsStockAndShowsTheBalance) {
    store->setInt(keys::Dollars, 2000);
    at("Canvas/Store").setActive(true);
    // The label is checked right after activation, so the screen has to write the balance when it
    // is enabled.
    EXPECT_EQ(component<ui::Text>("Canvas/Store/Balance/Value").text, "2000");
    tap("Canvas/Store/Items/Shield/BuyBtn");
    tap("Canvas/Store/Items/Grenade/BuyBtn");
    tap("Canvas/Store/Items/MedicalKit/BuyBtn");
    EXPECT_EQ(store->getInt(keys::ShieldPurchased, 0), 1);
    EXPECT_EQ(store->getInt(keys::Grenades, 0), 1);
    EXPECT_EQ(store->getInt(keys::Medical, 0), 1);
    for (const char* item : {"Shield", "Grenade", "MedicalKit"})
        EXPECT_EQ(component<ui::Text>(std::string("Canvas/Store/Items/") + item + "/Count").text, "1")
            << item;
    // The prices belong to the template and are not repeated: it is enough that something was
    // spent and that the label matches the stored balance after three purchases.
    const int left = store->getInt(keys::Dollars, 0);
    EXPECT_LT(left, 2000);
    EXPECT_EQ(component<ui::Text>("Canvas/Store/Balance/Value").text, std::to_string(left));
    tap("Canvas/Store/BackBtn");
    // Only the last call is compared, because the purchases before it record calls of their own.
    EXPECT_EQ(menu->calls.back(), "backFromStore");
}
