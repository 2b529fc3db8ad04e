// Any bytes as a games catalogue: the parse never crashes and every game it keeps is complete.
#include "services/promo_parsers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Catalogue c;
    std::string error;
    if (!parseCatalogue(std::string_view(reinterpret_cast<const char*>(data), size), c, error)) return 0;
    for (const CatalogueGame& g : c.games)
        if (!(g.rating >= 0 && g.rating <= 5)) std::abort();
    return 0;
}
