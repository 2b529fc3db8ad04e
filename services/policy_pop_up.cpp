/*
 * Asks the privacy question now and then until a Yes is stored, takes an e-mail address after it,
 * and opens policy pages. PolicyPopUp decides on each enabling whether to ask, and its listener on
 * the dialog's positive button stores the agreement and creates the e-mail entry. PolicyEmailEntry
 * holds the text focus while enabled; typing and erasing change one string, which is redrawn after
 * each edit. Submitting checks that string, stores it and closes the entry. PolicyUI works apart
 * from this and looks up its page in the settings by account number.
 */
#include "services/policy_pop_up.h"

#include "core/game_prefs.h"
#include "core/pref_keys.h"
#include "platform/app/app_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/prefs/store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "services/dialog_box.h"

// With DelayNextToShow at 3, showing 1 asks and sets the counter to 1. Showings 2 and 3 raise it
// to 2 and 3, showing 4 reaches 4 and resets it to 0, and showing 5 asks again. The counter is
// static and not stored, so it starts at 0 with each launch.
void PolicyPopUp::onEnable() {
    if (storeOf(engine()).getFloat(keys::PolicyAgreed, 0) != 0) return;
    if (PopUpEnablingCounter != 0) {
        if (++PopUpEnablingCounter > DelayNextToShow) PopUpEnablingCounter = 0;
        return;
    }
    ask();
    PopUpEnablingCounter = 1;
}

// Creates the dialog and hooks into its Yes button. A canvas found here is kept in popUpParent,
// and agreed() later places the e-mail entry under the same parent.
void PolicyPopUp::ask() {
    if (!popUpPrefab) return;
    if (!popUpParent) {
        if (auto* canvas = engine().findObjectOfType<ui::Canvas>()) popUpParent = &canvas->object();
    }
    engine::SceneObject* popUp =
        engine::instantiate(engine(), popUpPrefab, engine::Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!popUp) return;
    if (auto* dialog = popUp->getComponent<DialogBox>()) {
        dialog->SetPopUpDetails("Privacy Policy", "Privacy Policy Guide", "Yes", "No",
                                "Do you want to subscribe updates ?", {}, "");
        // The dialog's own table closes it on either button; a Yes also records the agreement here.
        if (dialog->positiveButton) {
            // The dialog is a separate object and may outlive this component, so the listener
            // tests the reference before using it.
            engine::Ref<PolicyPopUp> self(this);
            dialog->positiveButton->addClickListener([self] {
                if (self) self->agreed();
            });
        }
    }
    if (popUpParent)
        popUp->setParent(popUpParent.get(), false);
    else
        engine().log().info("PolicyPopUp: no canvas in the scene; the question is shown at the scene root");
}

void PolicyPopUp::agreed() {
    // Stored before the e-mail entry is created, so the agreement holds even when there is no
    // emailPrefab or the player cancels the entry. Any value other than 0 stops onEnable() from
    // asking.
    storeOf(engine()).setFloat(keys::PolicyAgreed, 1);
    if (!emailPrefab) return;
    engine::SceneObject* entry =
        engine::instantiate(engine(), emailPrefab, engine::Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (entry && popUpParent) entry->setParent(popUpParent.get(), false);
}

bool isPlausibleEmail(std::string_view address) {
    if (address.empty() || address.size() > PolicyEmailEntry::kMaxLength) return false;
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7f) return false;
    const auto at = address.find('@');
    if (at == 0 || at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
        return false;
    const std::string_view domain = address.substr(at + 1);
    const auto dot = domain.find('.');
    return dot != std::string_view::npos && dot != 0 && dot + 1 < domain.size();
}

void PolicyEmailEntry::onEnable() {
    ui::TextFocus::of(engine()).take(*this);
    refresh();
}

// Also covers an entry that is hidden without close(), which would otherwise keep receiving the
// keys.
void PolicyEmailEntry::onDisable() {
    ui::TextFocus::of(engine()).release(*this);
}

void PolicyEmailEntry::close() {
    // Keys typed later in this frame must not reach a closing field.
    ui::TextFocus::of(engine()).release(*this);
    engine().destroy(object());
}

// Lengths are in bytes. For 50 typed bytes, from is 50 - 37 = 13, so "..." and the last 37 bytes
// fill the 40. If byte 13 is inside a character, the loop moves on to the next one and slightly
// less is shown.
void PolicyEmailEntry::refresh() {
    if (hint) hint->object().setActive(typed.empty());
    if (!field) return;
    if (typed.size() <= kShownBytes) {
        field->text = typed;
        return;
    }
    // The end the player is typing at stays in the box; start on a whole character.
    std::size_t from = typed.size() - (kShownBytes - 3);
    while (from < typed.size() && (static_cast<unsigned char>(typed[from]) & 0xC0) == 0x80)
        ++from;
    field->text = "..." + typed.substr(from);
}

void PolicyEmailEntry::Type(std::string text) {
    // Whole UTF-8 characters only (the keyboard may send any), so a cut never leaves half of one.
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the character's length; 0 marks a byte that cannot start one. For
        // the bytes C3 A9 the result is 2, while A9 alone gives 0 and is skipped.
        const std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // The length check has to come first, because the loop below reads the following bytes.
        bool whole = n > 0 && i + n <= text.size();
        for (std::size_t k = 1; whole && k < n; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            ++i; // a stray byte
            continue;
        }
        // Stops at the first character that does not fit, so a shorter one behind it cannot slip
        // in. With 253 bytes typed, a two-byte character ends the input.
        if (typed.size() + n > kMaxLength) break;
        // Control characters are passed over without being stored.
        if (n > 1 || (c >= ' ' && c != 0x7f)) typed.append(text, i, n);
        i += n;
    }
    if (problem) problem->text.clear();
    refresh();
}

// Removes the continuation bytes from the end and then the lead byte, so C3 A9 goes in one step.
// This relies on Type() storing whole characters only.
void PolicyEmailEntry::Erase() {
    while (!typed.empty() && (static_cast<unsigned char>(typed.back()) & 0xC0) == 0x80)
        typed.pop_back();
    if (!typed.empty()) typed.pop_back();
    refresh();
}

// A refused address stays in the field for correction and the entry remains open. The next Type()
// clears the message.
bool PolicyEmailEntry::Submit() {
    if (!isPlausibleEmail(typed)) {
        if (problem) problem->text = "Please enter a valid e-mail address";
        return false;
    }
    // Stored before close(), which destroys this object; nothing after that call should use its
    // members.
    storeOf(engine()).setString(keys::PlayerGPS, typed);
    close();
    return true;
}

void PolicyEmailEntry::Cancel() {
    close();
}

// Account numbers start at 1 and the array at 0, so Account3 opens pages[2]. The range and size
// checks keep the index inside the array.
void PolicyUI::PrivacyPolicyBtn() {
    const int value = static_cast<int>(accountName);
    if (value < 1 || value > 9) return;
    auto* service = engine().service<app::AppService>();
    if (!service) return;
    const engine::json::Value* pages = service->app().settings().find("privacyPolicy.pages");
    if (!pages || !pages->isArray() || pages->size() < static_cast<std::size_t>(value)) return;
    const engine::json::Value& page = pages->items()[value - 1];
    if (page.isString() && !page.asString().empty())
        service->app().openURL(page.asString());
    else
        engine().log().info("PolicyUI: privacyPolicy.pages[" + std::to_string(value - 1) +
                            "] is not set; no page opened");
}

void registerPolicyTypes() {
    // PrivacyPolicyBtn() uses the numeric values as page positions, so reordering the enum would
    // open different pages.
    engine::registerEnum<Accounts>("Accounts", {{"None", Accounts::None},
                                                {"Account1", Accounts::Account1},
                                                {"Account2", Accounts::Account2},
                                                {"Account3", Accounts::Account3},
                                                {"Account4", Accounts::Account4},
                                                {"Account5", Accounts::Account5},
                                                {"Account6", Accounts::Account6},
                                                {"Account7", Accounts::Account7},
                                                {"Account8", Accounts::Account8},
                                                {"Account9", Accounts::Account9}});
    engine::registerType<PolicyPopUp>("PolicyPopUp")
        .field("popUpPrefab", &PolicyPopUp::popUpPrefab)
        .field("popUpParent", &PolicyPopUp::popUpParent)
        .field("DelayNextToShow", &PolicyPopUp::DelayNextToShow)
        .field("emailPrefab", &PolicyPopUp::emailPrefab);
    engine::registerType<PolicyEmailEntry>("PolicyEmailEntry")
        .field("field", &PolicyEmailEntry::field)
        .field("hint", &PolicyEmailEntry::hint)
        .field("problem", &PolicyEmailEntry::problem)
        .op("Type", &PolicyEmailEntry::Type)
        .op("Erase", &PolicyEmailEntry::Erase)
        .op("Submit", &PolicyEmailEntry::Submit)
        .op("Cancel", &PolicyEmailEntry::Cancel);
    engine::registerType<PolicyUI>("PolicyUI")
        .field("accountName", &PolicyUI::accountName)
        .op("PrivacyPolicyBtn", &PolicyUI::PrivacyPolicyBtn);
}
