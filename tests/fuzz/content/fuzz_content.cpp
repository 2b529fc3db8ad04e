// Content files are outside input: any bytes, validated as a scene file (templates, refs, assets and the
// UI's types in play) and read as a sprites file, must never crash or hang the loader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/content/sprites.h"
#include "platform/engine/loader.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace {

namespace fs = std::filesystem;

// Set once in LLVMFuzzerInitialize and read by each input after that.
fs::path root;

void writeFile(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a loader opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The process id keeps fuzzers running side by side out of each other's directory.
    root = fs::temp_directory_path() / ("sp_fuzz_content_" + std::to_string(::getpid()));
    fs::remove_all(root);
    std::atexit([] {
        std::error_code ec;
        // The error_code form does not throw on a failed removal; an exception leaving an exit
        // handler would end the process.
        fs::remove_all(root, ec);
    });
    // Gives inputs a valid template to use, with a component on the object and another on its
    // child.
    writeFile(root / "templates" / "a.json",
              R"({ "name": "A", "components": [ { "type": "Text", "font": "font:main" } ],
                   "children": [ { "name": "B", "components": [ { "type": "Image", "sprite": "sprite:dot" } ] } ] })");
    // This template uses itself, so an input naming it tests that expansion comes to an end.
    writeFile(root / "templates" / "loop.json",
              R"({ "name": "L", "children": [ { "use": "template:loop" } ] })");
    ui::registerTypes();
    // The sprite that a.json refers to.
    ui::sprites().add("dot", {4, 4});
    std::vector<std::string> errors;
    audio::clips().loadText(R"({ "beep": { "tone": 1000, "seconds": 0.01 } })", "clips.json", errors);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const fs::path file = root / "scenes" / "input.json";
    writeFile(file, text);
    (void)engine::validateFile(file, root);

    std::vector<std::string> errors;
    for (const content::SpriteDef& def : content::parseSprites(text, "input.json", root, errors)) {
        // Caps the drawing at 4096 pixels, so a tiny input cannot ask for a huge picture: 64 by 64
        // is drawn, 65 by 64 is not.
        if (static_cast<long>(def.width) * def.height <= 64 * 64) (void)content::renderSprite(def);
    }
    return 0;
}
