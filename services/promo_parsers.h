// Parsers of the two downloaded documents the promotion code reads: the publisher's catalogue of its
// other games and the reverse-geocoding answer. Pure functions of the text, so they can be fuzzed apart
// from the engine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CatalogueGame {
    std::string name;       // "GameName"
    std::string icon;       // "GameIcon": picture address
    std::string screenshot; // "GameScreenshot": picture address
    std::string link;       // "PlayStoreLink": opened by the download button
    std::string ratingText; // "GameRatting" as written
    float rating = 0;       // the same, 0..5
};

struct Catalogue {
    std::string account;              // "MoreGames/Android/AccountName"
    std::vector<CatalogueGame> games; // the usable games, in document order
    std::vector<std::string> skipped; // one line per game left out, saying why
};

// False (and error) when the text is not XML. A game with a missing child or a rating that is not a
// number is left out and described in skipped; the others are kept.
bool parseCatalogue(std::string_view text, Catalogue& out, std::string& error);

// A decimal rating ("4.5", "5", "3,5" is not one) read the same whatever the locale; 0..5 only.
std::optional<float> parseRating(std::string_view text);

// The short name of the first address component typed "country", when the answer's status is "OK".
std::optional<std::string> countryFromGeocode(std::string_view text);
