/*
 * Fills a pop-up, waits for a press and carries out the answer. One of the SetPopUpDetails forms
 * names the object, sets the texts and places the buttons; awake connects the buttons to the two
 * callbacks. A callback compares the object's name with fixed strings, acts through the ads
 * manager, the app service or the stored preferences, and then destroys the object. The name is
 * therefore the key to the behaviour: changing it after filling changes what a press does.
 */
#include "services/dialog_box.h"

#include "core/game_prefs.h"
#include "core/pref_keys.h"
#include "platform/app/app_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/player_body.h"
#include "platform/ui/rect.h"
#include "platform/web/web.h"
#include "services/ads_manager.h"

namespace {

constexpr double kAutoDestroySeconds = 2;
// Applied as +150 and -150, so the two buttons stand 300 apart around the centre.
constexpr float kButtonX = 150; // Yes right of centre, No left of it, when there is no picture

// Moves along x only, so the height set in the template stays. A missing component or one without
// a Rect is passed over.
void setX(engine::Component* c, float x) {
    if (!c) return;
    if (auto* r = c->object().getComponent<ui::Rect>()) r->anchoredPosition.x = x;
}

void setCaption(ui::Button* button, const std::string& text) {
    if (!button) return;
    if (auto* label = button->object().getComponentInChildren<ui::Text>(true)) label->text = text;
}

// Switches the whole object that carries the component, along with what hangs below it.
void setShown(engine::Component* c, bool shown) {
    if (c) c->object().setActive(shown);
}

// The store's details page of this game: "store.detailsPageUrl" + "?id=" + the build's identifier.
// Without both settings nothing opens (a half address would land on a wrong page).
void openDetailsPage(engine::Engine& e) {
    auto* service = e.service<app::AppService>();
    if (!service) return;
    app::App& a = service->app();
    const std::string page = a.settings().getString("store.detailsPageUrl");
    if (page.empty() || a.identifier().empty()) {
        e.log().info("DialogBox: store.detailsPageUrl or the identifier is not set; no store page opened");
        return;
    }
    a.openURL(web::withQuery(page, {{"id", a.identifier()}}));
}

// The low-health offer froze play with time stopped a second after it showed; either answer resumes.
void resumeAfterLowHealthOffer(engine::Engine& e) {
    // Sets normal speed outright; the scale from before the offer is not restored.
    e.time().timeScale = 1;
    // An answer within the first second comes before the pause has happened; without stopping the
    // routine, time would freeze after the dialog is gone.
    if (auto* body = e.findObjectOfType<kit::PlayerBody>()) body->stopRoutine("lowHealthPause");
}

} // namespace

// Common first step of the three forms. With a picture the positions from the template are kept;
// without one the texts are centred and the buttons spread.
void DialogBox::begin(const std::string& popUpName, const std::string& heading, const engine::AssetRef& image) {
    object().setName(popUpName);
    if (headingText) headingText->text = heading;
    if (image) {
        if (displayImage) {
            displayImage->overrideSprite = image;
            // Comes after the sprite is set, because the size is taken from it.
            displayImage->setNativeSize();
            setShown(displayImage.get(), true);
        }
        return;
    }
    setShown(displayImage.get(), false);
    setX(headingText.get(), 0);
    setX(instructionText.get(), 0);
    setX(positiveButton.get(), kButtonX);
    setX(negativeButton.get(), -kButtonX);
}

void DialogBox::oneButton(const std::string& positiveButtonText) {
    setShown(negativeButton.get(), false);
    setCaption(positiveButton.get(), positiveButtonText);
    // Has to follow begin, which without a picture has just put this button at 150.
    setX(positiveButton.get(), 0);
}

void DialogBox::SetPopUpDetails(std::string popUpName, std::string heading, std::string positiveButtonText,
                                std::string negativeButtonText, std::string instruction, engine::AssetRef image,
                                std::string bottomLine) {
    begin(popUpName, heading, image);
    setShown(positiveButton.get(), true);
    setShown(negativeButton.get(), true);
    setCaption(positiveButton.get(), positiveButtonText);
    setCaption(negativeButton.get(), negativeButtonText);
    if (instructionText) {
        instructionText->text = instruction;
        setShown(instructionText.get(), true);
    }
    // The text is filled in either case; hasBottomLine alone decides whether it is seen.
    if (bottomLineText) {
        bottomLineText->text = bottomLine;
        setShown(bottomLineText.get(), hasBottomLine);
    }
}

// The fourth string here is the instruction, not a second caption. The bottom line is left as the
// template has it.
void DialogBox::SetPopUpDetails(std::string popUpName, std::string heading, std::string positiveButtonText,
                                std::string instruction, engine::AssetRef image) {
    begin(popUpName, heading, image);
    if (instructionText) {
        instructionText->text = instruction;
        setShown(instructionText.get(), true);
    }
    oneButton(positiveButtonText);
}

void DialogBox::SetPopUpDetails(std::string popUpName, std::string heading, std::string positiveButtonText,
                                engine::AssetRef image) {
    begin(popUpName, heading, image);
    setShown(instructionText.get(), false);
    oneButton(positiveButtonText);
}

void DialogBox::awake() {
    // Wired when it wakes, so a press in the frame it appears is not lost.
    {
        // The listeners hold a Ref instead of a bare this, so a press that arrives after the
        // dialog is destroyed finds it empty and does nothing.
        engine::Ref<DialogBox> self(this);
        if (positiveButton) positiveButton->addClickListener([self] {
            if (self) self->PositiveButtonCallBack();
        });
        if (negativeButton) negativeButton->addClickListener([self] {
            if (self) self->NegativeButtonCallBack();
        });
    }
}

void DialogBox::start() {
    if (autoDestroy) engine().destroy(object(), kAutoDestroySeconds);
}

void DialogBox::close() {
    engine().destroy(object());
}

// A name without a branch, or a missing manager, still ends in close, so a press never leaves the
// dialog standing.
void DialogBox::PositiveButtonCallBack() {
    const std::string& name = object().name();
    AdsManager* ads = AdsManager::Instance.get();
    if (name == "RateUsPopUp") {
        openDetailsPage(engine());
        // Stored whether or not a page could be opened: the press itself counts as having rated.
        storeOf(engine()).setString(keys::RateUsClicked, "true");
    } else if (name == "AgePopUp") {
        if (ads) {
            // Age is set before consent, so whatever SetConsent sets off already sees it. The
            // consent question is skipped and answered with no.
            ads->SetUnderAge(true);
            ads->SetConsent(false);
        }
    } else if (name == "Consent") {
        if (ads) ads->SetConsent(true);
    } else if (name == "IPPermission") {
        if (ads) ads->IPPermissionResult(true);
    } else if (name == "LowHealthPopUp") {
        // Time runs again before the video is asked for, and also when no manager is live.
        resumeAfterLowHealthOffer(engine());
        if (ads) ads->ShowRewardedVideo(RewardType::RefillHealth, 100);
    }
    close();
}

// RateUsPopUp has no branch here: declining only closes it and leaves RateUsClicked unwritten.
void DialogBox::NegativeButtonCallBack() {
    const std::string& name = object().name();
    AdsManager* ads = AdsManager::Instance.get();
    if (name == "AgePopUp") {
        if (ads) {
            ads->SetUnderAge(false);
            // Not being under age leads on to the consent question; the close below removes only
            // this dialog's own object.
            ads->ShowConsentPopup();
        }
    } else if (name == "Consent") {
        if (ads) ads->SetConsent(false);
    } else if (name == "IPPermission") {
        if (ads) ads->IPPermissionResult(false);
    } else if (name == "LowHealthPopUp") {
        resumeAfterLowHealthOffer(engine());
    }
    close();
}

// The SetPopUpDetails forms are not registered, so filling a dialog is left to C++ callers.
void registerDialogBox() {
    engine::registerType<DialogBox>("DialogBox")
        .field("headingText", &DialogBox::headingText)
        .field("instructionText", &DialogBox::instructionText)
        .field("displayImage", &DialogBox::displayImage)
        .field("positiveButton", &DialogBox::positiveButton)
        .field("negativeButton", &DialogBox::negativeButton)
        .field("bottomLineText", &DialogBox::bottomLineText)
        .field("autoDestroy", &DialogBox::autoDestroy)
        .field("hasBottomLine", &DialogBox::hasBottomLine)
        .op("PositiveButtonCallBack", &DialogBox::PositiveButtonCallBack)
        .op("NegativeButtonCallBack", &DialogBox::NegativeButtonCallBack);
}
