// Any bytes as a downloaded picture.
#include "platform/web/image.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    web::Picture picture;
    std::string error;
    if (web::decodeImage({data, size}, picture, error, 1024)) {
        // The decoder's output must match what it claims.
        if (picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
            __builtin_trap();
    }
    return 0;
}
