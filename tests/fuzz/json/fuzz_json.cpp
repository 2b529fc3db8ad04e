// Parses arbitrary bytes; a document that parses must write out and read back as an equal value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/engine/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace engine::json;
    // An exact-size copy, so a read one past the end is caught even when the fuzzer's buffer is larger.
    auto copy = std::make_unique<char[]>(size);
    if (size)
        std::memcpy(copy.get(), data, size);
    const ParseResult r = parse(std::string_view(copy.get(), size), "fuzz.json");
    if (!r) {
        if (r.error.message.empty() || r.error.line < 1)
            std::abort();
        return 0;
    }
    for (bool pretty : {false, true}) {
        const std::string text = write(*r.value, pretty);
        const ParseResult again = parse(text);
        if (!again || !(*again.value == *r.value))
            std::abort();
        if (write(*again.value, pretty) != text)
            std::abort();
    }
    return 0;
}
