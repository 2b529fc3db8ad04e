// The privacy-policy question (asked on the first and then every fourth showing of its object until the
// player agrees), the e-mail entry that follows a Yes, and the privacy-policy button.
#pragma once

#include <string>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text_focus.h"

class PolicyPopUp : public engine::Component {
public:
    engine::TemplateRef popUpPrefab;              // carries a DialogBox
    engine::Ref<engine::SceneObject> popUpParent; // unset: the first canvas of the scene, then remembered
    int DelayNextToShow = 3;                      // showings skipped after each question
    engine::TemplateRef emailPrefab;              // carries a PolicyEmailEntry; shown after a Yes
    static inline int PopUpEnablingCounter = 0;   // showings since the last question, for every pop-up

    void onEnable() override;

private:
    void ask();
    void agreed();
};

// The e-mail address typed after agreeing: a text field of our UI model that holds the keyboard focus
// while it is shown. Characters arrive by Type (the client's text input through the focus, the driver or
// a test), Enter submits and Escape cancels; Submit keeps a plausible address as "PlayerGPS" and closes.
class PolicyEmailEntry : public engine::Component, public ui::TextTarget {
public:
    static constexpr std::size_t kMaxLength = 254; // the longest address mail systems carry

    static constexpr std::size_t kShownBytes = 40;  // a longer address shows its end, after "..."

    engine::Ref<ui::Text> field;   // shows what was typed
    engine::Ref<ui::Text> hint;    // shown while nothing is typed
    engine::Ref<ui::Text> problem; // why Submit refused, empty otherwise
    std::string typed;

    void Type(std::string text); // appends printable characters, up to kMaxLength
    void Erase();                // removes the last character
    bool Submit();               // stores a plausible address and closes; false (and says why) otherwise
    void Cancel();               // closes without storing

    void onEnable() override;
    void onDisable() override;
    void textTyped(std::string_view text) override { Type(std::string(text)); }
    void textErased() override { Erase(); }
    void textSubmitted() override { Submit(); }
    void textCancelled() override { Cancel(); }

private:
    void close();
    void refresh();
};

// One '@' with something before it and a dot inside the part after it; no spaces or control characters.
bool isPlausibleEmail(std::string_view address);

enum class Accounts { None, Account1, Account2, Account3, Account4, Account5, Account6, Account7, Account8, Account9 };

class PolicyUI : public engine::Component {
public:
    Accounts accountName = Accounts::None;

    // Opens settings privacyPolicy.pages[value - 1]; None, an unknown value or an empty page opens nothing.
    void PrivacyPolicyBtn();
};

void registerPolicyTypes();
