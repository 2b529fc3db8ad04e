// Any bytes as a reverse-geocoding answer: the parse never crashes and a country it finds is not empty.
#include "services/promo_parsers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto country = countryFromGeocode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (country && country->empty()) std::abort();
    return 0;
}
