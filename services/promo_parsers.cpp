/*
 * Turns the text of two XML documents into plain values, copying what it keeps into strings so
 * nothing refers to the source text afterwards. Both parsers build a document first and give up if
 * that fails; the catalogue parser then judges one game at a time and passes its rating through
 * parseRating, while the geocoding parser walks the address components to the first country. Text
 * is trimmed before it is tested, so line breaks and indentation inside an element do not matter.
 */
#include "services/promo_parsers.h"

#include <charconv>
#include <cmath>

#include "platform/xml/xml.h"

namespace {

// Returns a view into the caller's text, so it lives no longer than that text. For " 4.5\n" first
// is 1 and last is 3, which gives the three characters "4.5".
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // Blank text must leave here, since substr throws when its start is npos.
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

} // namespace

std::optional<float> parseRating(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    // from_chars accepts no leading plus, so one is dropped; a lone "+" becomes empty and fails
    // below.
    if (text.front() == '+') text.remove_prefix(1);
    float value = 0;
    // from_chars ignores the locale: "4.5" is four and a half on every device.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                           std::chars_format::fixed);
    // The whole text must be used up: "3,5" stops at the comma after reading 3 and is refused.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars also reads "nan", which passes both range comparisons, so the finite test is
    // needed.
    if (!std::isfinite(value) || value < 0 || value > 5) return std::nullopt;
    return value;
}

bool parseCatalogue(std::string_view text, Catalogue& out, std::string& error) {
    // Cleared first, so a failed parse leaves no games from an earlier call.
    out = {};
    xml::Document doc;
    if (!doc.parse(text)) {
        error = doc.error();
        return false;
    }
    out.account = doc.selectFirst("MoreGames/Android/AccountName").innerText();
    // Counts skipped games too, so the number in a message is the game's place in the document,
    // from 1.
    int index = 0;
    for (const xml::Node& game : doc.select("MoreGames/Android/Game")) {
        ++index;
        CatalogueGame g;
        struct Child {
            const char* name;
            // Points into this round's g, so the table is built anew for every game.
            std::string* into;
        } children[] = {{"GameScreenshot", &g.screenshot},
                        {"GameIcon", &g.icon},
                        {"PlayStoreLink", &g.link},
                        {"GameRatting", &g.ratingText},
                        {"GameName", &g.name}};
        // Holds the first absent child in table order; the second game without an icon gives "game
        // 2: no GameIcon".
        std::string missing;
        for (const Child& c : children) {
            const xml::Node n = game.child(c.name);
            if (!n) {
                missing = c.name;
                break;
            }
            *c.into = std::string(trimmed(n.innerText()));
        }
        if (!missing.empty()) {
            out.skipped.push_back("game " + std::to_string(index) + ": no " + missing);
            continue;
        }
        const std::optional<float> rating = parseRating(g.ratingText);
        if (!rating) {
            out.skipped.push_back("game " + std::to_string(index) + ": rating is not a number from 0 to 5");
            continue;
        }
        g.rating = *rating;
        out.games.push_back(std::move(g));
    }
    return true;
}

std::optional<std::string> countryFromGeocode(std::string_view text) {
    xml::Document doc;
    if (!doc.parse(text)) return std::nullopt;
    if (trimmed(doc.findFirst("status").innerText()) != "OK") return std::nullopt;
    const xml::Node result = doc.findFirst("result");
    for (const xml::Node& component : result.children("address_component")) {
        // The name and the types may come in either order, so the component is read to its end
        // before it is judged.
        std::optional<std::string> candidate;
        bool isCountry = false;
        for (const xml::Node& part : component.children()) {
            if (part.name() == "short_name")
                candidate = std::string(trimmed(part.innerText()));
            else if (part.name() == "type" && trimmed(part.innerText()) == "country")
                isCountry = true;
        }
        if (isCountry) {
            // The first country component decides: without a usable short name the search ends
            // instead of going on.
            if (candidate && !candidate->empty()) return candidate;
            return std::nullopt;
        }
    }
    return std::nullopt;
}
