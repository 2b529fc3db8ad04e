// Sprites of content/sprites/*.json: each a pixel size plus either a procedural recipe (shapes drawn in
// order over a transparent picture) or a PNG beside the file. The UI model only needs the pixel size
// (ui::sprites()); the renderer asks for the pixels once, when it builds its atlas.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/json.h"
#include "platform/web/image.h"

namespace content {

inline constexpr int kMaxSpriteSide = 2048; // pixels per side accepted
inline constexpr int kMaxShapes = 256;      // shapes per sprite
inline constexpr int kMaxPoints = 256;      // corners per polygon

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1; // 0..1, straight alpha
};

enum class ShapeKind { Rect, Circle, Polygon, Line };

// One filled shape; coordinates in pixels, x right and y down from the sprite's top-left corner.
struct Shape {
    ShapeKind kind = ShapeKind::Rect;
    float x = 0, y = 0, w = 0, h = 0;         // Rect: corner and size; Circle: centre (x, y) and radius w
    float radius = 0;                         // Rect: corner radius; Line: half the stroke width
    float ring = 0;                           // Circle: outline width (0 = filled)
    std::vector<std::array<float, 2>> points; // Polygon corners (even-odd fill); Line: its two ends
    Rgba color;
};

struct SpriteDef {
    std::string name;
    int width = 0;                           // pixels
    int height = 0;                          // pixels
    std::array<float, 4> border{0, 0, 0, 0}; // left, bottom, right, top: the fixed edges of a sliced image
    std::vector<Shape> shapes;               // the recipe, drawn in order
    std::shared_ptr<const web::Picture> picture; // a PNG sprite's pixels (decoded at load)
    std::string file;                            // where it was defined, for messages
    int line = 0;
};

// Reads one sprites document (an object of name: sprite); PNG paths are relative to dir. Every problem
// is appended as "file:line: message"; sprites with a problem are left out. Returns the good ones.
std::vector<SpriteDef> parseSprites(const engine::json::Value& doc, std::string_view file,
                                    const std::filesystem::path& dir, std::vector<std::string>& errors);
std::vector<SpriteDef> parseSprites(std::string_view text, std::string_view file,
                                    const std::filesystem::path& dir, std::vector<std::string>& errors);

// The sprite's RGBA8 pixels, rows top to bottom (a PNG sprite's own; a recipe drawn with 4×4 samples
// per pixel).
web::Picture renderSprite(const SpriteDef& sprite);

// The sprites content can name ("sprite:x"); process-wide like the asset catalogue.
class SpriteLibrary {
public:
    // Adds or replaces by name, and gives ui::sprites() its pixel size.
    void add(SpriteDef sprite);
    const SpriteDef* find(std::string_view name) const;
    const std::vector<SpriteDef>& all() const { return sprites_; } // in load order
    uint64_t revision() const { return revision_; } // changes with every add or clear (the client re-bakes)
    // Every *.json of dir, in name order; a name defined twice is an error at the second one.
    int loadDirectory(const std::filesystem::path& dir, std::vector<std::string>& errors);
    void clear();

private:
    std::vector<SpriteDef> sprites_;
    uint64_t revision_ = 0;
};

SpriteLibrary& spriteDefs();

} // namespace content
