// The preference-store keys of the game, spelt exactly as stored (case matters). Components read and
// write the store directly with these; each reader passes its own default.
#pragma once

#include <string>

namespace keys {

inline constexpr const char* LevelsCleared = "LevelsCleared";     // int, highest level completed; only ever raised
inline constexpr const char* Dollars = "Dollars";                 // int, the in-game currency
inline constexpr const char* SelectedGunIndex = "SelectedGunIndex"; // int, 0 none, 1..3 the store guns
inline constexpr const char* Grenades = "Grenades";               // int, fragmentation grenades in stock
inline constexpr const char* Flashbang = "Flashbang";             // int, flash-bangs in stock
inline constexpr const char* ShieldPurchased = "ShieldPurchased"; // int, shields in stock
inline constexpr const char* Medical = "medical";                 // int, medical kits in stock
inline constexpr const char* IsLevel5FailedOnce = "isLevel5FailedOnce"; // int, 1 once level 5 was failed
inline constexpr const char* Sound = "Sound";                     // int, 1 = on, anything else off (default 1)
inline constexpr const char* Sensitivity = "Sensitivity";         // float, look sensitivity 0..1 (default 0.5)
inline constexpr const char* MySliderValue = "MySliderValue";     // float, pause-menu slider position (default 0.5)
inline constexpr const char* Animation = "Animation";             // string, "Played" once the intro started
inline constexpr const char* StartCashAwarded = "StartCashAwarded"; // int, 1 once the starting gift was taken
inline constexpr const char* CurrentScore = "CurrentScore";       // int, shown in the main menu
inline constexpr const char* FirstTime = "FirstTime";             // int, presence: weapon pop-up opened once
inline constexpr const char* UserFirstTime = "UserFirstTime";     // int, presence: weapon store opened once
inline constexpr const char* GameCash = "GameCash";               // int, the ads manager's own counter (default 200)
inline constexpr const char* ConsentReceived = "ConsentReceived"; // string, "true" once consent was answered
inline constexpr const char* UserConsent = "UserConsent";         // string, "True" or "False"
inline constexpr const char* IPPermission = "IPPermission";       // string, "true" or "false"
inline constexpr const char* PermissionGranted = "PermissionGranted"; // string, "true" once answered
inline constexpr const char* RateUsClicked = "RateUsClicked";     // string, "true" once the rate-us offer was taken
inline constexpr const char* PolicyAgreed = "PolicyAgreed";       // float, privacy policy accepted when non-zero
inline constexpr const char* PlayerGPS = "PlayerGPS";             // string, the player's e-mail address
inline constexpr const char* Country = "Country";                 // string, default name of the lookup's key

// "Gun" + N + "Bought": N in decimal without leading zeros (gun 12 gives Gun12Bought).
inline std::string gunBought(int gunIndex) { return "Gun" + std::to_string(gunIndex) + "Bought"; }

} // namespace keys
