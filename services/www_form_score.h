// At start: looks the player's country up from the device location (reverse geocoding) into the progress
// store, and sends one subscription request, carrying the e-mail address and country only once the
// player has agreed to the privacy terms. Status shows the progress, for diagnostics only.
#pragma once

#include <string>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/ui/graphic.h"

enum class ChooseAccount { Vantor, Account2, Account3, Account4, Account5, Account6, Account7, Account8 };

class WWWFormScore : public engine::Component {
public:
    std::string highscore_url;      // the endpoint without query: settings subscription.url + the path
    engine::Ref<ui::Text> Status;   // diagnostic status line
    std::string Email;              // sent as "email"
    std::string City;               // the country code, sent as "city"
    std::string Name;               // the account name, sent as "name"
    ChooseAccount Account = ChooseAccount::Vantor;
    std::string playerPrefsKey = "Country"; // receives the country code

    void awake() override;
    void start() override;
    void getGeographicalCoordinates();
    engine::Routine getGeographicalCoordinatesCoroutine();

private:
    engine::Routine send();
    void status(std::string text);
};

// "latlng" of the geocoding request: both values as the shortest decimal text, whatever the locale.
std::string latLngText(float latitude, float longitude);

void registerWWWFormScore();
