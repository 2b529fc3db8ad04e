// Any bytes as an XML document, then the queries the game makes of downloaded documents.
#include "platform/xml/xml.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    xml::Document doc;
    // Malformed input ends here, so the queries below run on parsed documents only.
    if (!doc.parse(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    // The same path as parseCatalogue uses.
    for (const xml::Node& game : doc.select("MoreGames/Android/Game")) {
        (void)game.child("GameName").innerText();
        (void)game.children().size();
    }
    (void)doc.selectFirst("*/*").innerText();
    // The result is used without a test, as countryFromGeocode does, so a document lacking one
    // exercises that case too.
    xml::Node result = doc.findFirst("result");
    for (const xml::Node& c : result.children("address_component")) {
        for (const xml::Node& part : c.children())
            (void)part.name();
    }
    (void)doc.root().innerText();
    (void)doc.root().attribute("id");
    return 0;
}
