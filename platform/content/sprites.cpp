// Sprite recipes: reading (strict: unknown keys and out-of-range numbers are errors at their line),
// drawing (coverage from 4×4 samples per pixel, shapes blended over each other), and the library.
#include "platform/content/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>

#include "platform/ui/graphic.h"

namespace content {

namespace json = engine::json;

namespace {

constexpr float kMaxCoord = 100000; // any coordinate or length beyond this is a typo, not a drawing

std::string at(std::string_view file, const json::Value& v) {
    return std::string(file) + ":" + std::to_string(v.line() > 0 ? v.line() : 1) + ": ";
}

// Accepts finite numbers within kMaxCoord on either side of zero and leaves out alone otherwise.
// The limit also keeps the later conversions of pixel bounds to int in range.
bool number(const json::Value& v, float& out) {
    if (!v.isNumber()) return false;
    const double d = v.asDouble();
    if (!std::isfinite(d) || std::fabs(d) > kMaxCoord) return false;
    out = static_cast<float>(d);
    return true;
}

// An array of exactly n numbers.
bool numbers(const json::Value& v, std::size_t n, float* out) {
    // The length is checked before any element is read. When a later element is bad, the earlier
    // ones have already been written, so callers must not use out after false.
    if (!v.isArray() || v.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!number(v.items()[i], out[i])) return false;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a colour in either notation into 0..1 channels, with alpha 1 when it is left out.
// "#FF8000" gives 255/255, 128/255 and 0/255, that is 1, about 0.502 and 0. Out is written only on
// success.
bool color(const json::Value& v, Rgba& out) {
    if (v.isString()) {
        const std::string& s = v.asString();
        // The length is 7 or 9, so the digits after '#' come in whole pairs and s[i + 1] below
        // stays inside the string.
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        float c[4] = {1, 1, 1, 1};
        for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
            const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
            if (hi < 0 || lo < 0) return false;
            c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    if (!v.isArray() || (v.size() != 3 && v.size() != 4)) return false;
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!number(v.items()[i], c[i]) || c[i] < 0 || c[i] > 1) return false;
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

const char* kColorHelp = "a colour is \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in 0..1";

// The shape keys; exactly one of them names the kind.
bool readShape(const json::Value& v, std::string_view file, Shape& out, std::string& error) {
    if (!v.isObject()) {
        error = at(file, v) +
                "a shape must be an object such as { \"rect\": [x, y, w, h], \"color\": \"#FFFFFF\" }";
        return false;
    }
    // Keys can come in any order, so the first pass only collects values and finds the kind.
    // Whether a modifier belongs to that kind can be judged only afterwards, in a second pass.
    const json::Value* kindValue = nullptr;
    std::string kind;
    float tips = 5, inner = 0.45f;
    for (const auto& [key, value] : v.members()) {
        const bool isKind =
            key == "rect" || key == "circle" || key == "polygon" || key == "line" || key == "star";
        if (isKind) {
            if (kindValue) {
                error = at(file, value) + "a shape has one of rect, circle, polygon, line, star (also has " +
                        kind + ")";
                return false;
            }
            kindValue = &value;
            kind = key;
        } else if (key == "color") {
            if (!color(value, out.color)) {
                error = at(file, value) + "bad colour: " + kColorHelp;
                return false;
            }
        } else if (key == "radius" || key == "ring" || key == "width" || key == "tips" || key == "inner") {
            float f = 0;
            // Rejecting negatives here means the kinds below need to check only their own upper
            // limits.
            if (!number(value, f) || f < 0) {
                error = at(file, value) + "'" + key + "' must be a number of 0 or more";
                return false;
            }
            if (key == "radius")
                out.radius = f;
            else if (key == "ring")
                out.ring = f;
            else if (key == "width")
                out.radius = f / 2;
            else if (key == "tips")
                tips = f;
            else
                inner = f;
        } else {
            error = at(file, value) + "unknown shape key '" + key + "'";
            return false;
        }
    }
    if (!kindValue) {
        error = at(file, v) + "a shape needs one of rect, circle, polygon, line, star";
        return false;
    }
    // A key of another kind's (a rect's "width") would be silently ignored: say so instead.
    for (const auto& [key, value] : v.members()) {
        const bool fits = key == kind || key == "color" || (key == "radius" && kind == "rect") ||
                          (key == "ring" && kind == "circle") || (key == "width" && kind == "line") ||
                          ((key == "tips" || key == "inner") && kind == "star");
        if (!fits) {
            error = at(file, value) + "'" + key + "' does not apply to a " + kind;
            return false;
        }
    }
    const json::Value& k = *kindValue;
    if (kind == "rect") {
        float r[4];
        if (!numbers(k, 4, r) || r[2] < 0 || r[3] < 0) {
            error = at(file, k) + "rect is [x, y, width, height] in pixels";
            return false;
        }
        out.kind = ShapeKind::Rect;
        out.x = r[0], out.y = r[1], out.w = r[2], out.h = r[3];
    } else if (kind == "circle" || kind == "star") {
        float c[3];
        if (!numbers(k, 3, c) || c[2] < 0) {
            error = at(file, k) + kind + " is [centre x, centre y, radius] in pixels";
            return false;
        }
        if (kind == "circle") {
            out.kind = ShapeKind::Circle;
            out.x = c[0], out.y = c[1], out.w = c[2];
        } else {
            // Tips is read as a float like the other modifiers, so wholeness is tested here,
            // before it becomes a loop count. An inner above 1 would put the notches outside the
            // tips.
            if (tips < 3 || tips > 64 || tips != std::floor(tips) || inner > 1) {
                error = at(file, v) + "a star has 3 to 64 whole 'tips' and an 'inner' radius of 0..1";
                return false;
            }
            // A star is turned into a polygon with two corners per tip, alternating between the
            // full and the inner radius. The first angle is -90 degrees, so the first tip lies
            // towards smaller y. For [50, 50, 40] with 5 tips and inner 0.45, corner 0 is (50, 10)
            // and corner 1, at -54 degrees with radius 18, is about (60.6, 35.4).
            out.kind = ShapeKind::Polygon;
            const int n = static_cast<int>(tips) * 2;
            for (int i = 0; i < n; ++i) {
                const float r = (i % 2 == 0) ? c[2] : c[2] * inner;
                // The angle is worked out in double and narrowed once at the end, so a corner's
                // rounding does not build up around the star.
                const float a = static_cast<float>(std::numbers::pi * (-0.5 + static_cast<double>(i) / tips));
                out.points.push_back({c[0] + r * std::cos(a), c[1] + r * std::sin(a)});
            }
        }
    } else if (kind == "polygon") {
        if (!k.isArray() || k.size() < 3 || k.size() > static_cast<std::size_t>(kMaxPoints)) {
            error =
                at(file, k) + "polygon is a list of 3 to " + std::to_string(kMaxPoints) + " [x, y] corners";
            return false;
        }
        out.kind = ShapeKind::Polygon;
        for (const json::Value& p : k.items()) {
            std::array<float, 2> xy{};
            if (!numbers(p, 2, xy.data())) {
                error = at(file, p) + "a polygon corner is [x, y] in pixels";
                return false;
            }
            out.points.push_back(xy);
        }
    } else {
        float l[4];
        if (!numbers(k, 4, l)) {
            error = at(file, k) + "line is [x1, y1, x2, y2] in pixels, with a stroke 'width'";
            return false;
        }
        out.kind = ShapeKind::Line;
        out.points = {{l[0], l[1]}, {l[2], l[3]}};
        // For a line, radius holds half the stroke width, so a "width" of 6 arrives here as 3.
        // With nothing above 0 the stroke would cover no area, so it becomes one pixel wide.
        if (out.radius <= 0) out.radius = 0.5f;
    }
    return true;
}

// The pixel size from a PNG's header, and its pixels.
bool readPng(const std::filesystem::path& path, SpriteDef& out, std::string& message) {
    const auto bytes = json::readFile(path);
    if (!bytes) {
        message = "cannot read '" + path.string() + "'";
        return false;
    }
    // The span only views the bytes just read, so they must stay alive until decoding is done.
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                             bytes->size());
    // The format is judged from the content, not the file extension.
    if (web::sniffImageFormat(data) != web::ImageFormat::Png) {
        message = "'" + path.string() + "' is not a PNG image";
        return false;
    }
    auto picture = std::make_shared<web::Picture>();
    std::string error;
    if (!web::decodeImage(data, *picture, error, kMaxSpriteSide)) {
        message = "'" + path.string() + "': " + error;
        return false;
    }
    // The size comes from the decoded image and overwrites whatever the caller had stored, which
    // is why readSprite keeps the declared size aside.
    out.width = picture->width;
    out.height = picture->height;
    out.picture = std::move(picture);
    return true;
}

// Reads one sprite in steps that build on each other: the allowed keys and their combination, then
// the size, then the PNG, then the border and shapes that need the final size. The first problem
// ends it with a message in error; out may then be half filled, and parseSprites drops it.
bool readSprite(const std::string& name, const json::Value& v, std::string_view file,
                const std::filesystem::path& dir, SpriteDef& out, std::string& error) {
    out.name = name;
    out.file = std::string(file);
    out.line = v.line();
    if (!v.isObject()) {
        error =
            at(file, v) + "sprite '" + name + "' must be an object with \"size\" and \"shapes\", or \"png\"";
        return false;
    }
    const json::Value* size = v.find("size");
    const json::Value* png = v.find("png");
    const json::Value* fill = v.find("color");
    const json::Value* shapes = v.find("shapes");
    for (const auto& [key, value] : v.members()) {
        if (key != "size" && key != "png" && key != "color" && key != "shapes" && key != "border") {
            error = at(file, value) + "unknown sprite key '" + key + "' (size, shapes, color, png, border)";
            return false;
        }
    }
    // A PNG brings its own pixels, and renderSprite returns them without looking at shapes, so a
    // recipe beside it would have no effect.
    if (png && (shapes || fill)) {
        error = at(file, *png) + "sprite '" + name + "' is either a png or a recipe, not both";
        return false;
    }
    if (!png && !shapes && !fill) {
        error = at(file, v) + "sprite '" + name + "' needs \"shapes\", \"color\" or \"png\"";
        return false;
    }
    if (size) {
        float wh[2];
        // The values are compared as floats before the casts below, so a size such as 16.5 is
        // refused rather than cut to 16.
        if (!numbers(*size, 2, wh) || wh[0] != std::floor(wh[0]) || wh[1] != std::floor(wh[1]) || wh[0] < 1 ||
            wh[1] < 1 || wh[0] > kMaxSpriteSide || wh[1] > kMaxSpriteSide) {
            error = at(file, *size) + "size is [width, height]: whole pixels, 1 to " +
                    std::to_string(kMaxSpriteSide);
            return false;
        }
        out.width = static_cast<int>(wh[0]);
        out.height = static_cast<int>(wh[1]);
    } else if (!png) {
        error = at(file, v) + "sprite '" + name + "' needs a \"size\": [width, height]";
        return false;
    }
    if (png) {
        if (!png->isString() || png->asString().empty()) {
            error = at(file, *png) + "png is a file name relative to the sprites folder";
            return false;
        }
        // The PNG replaces width and height, so the declared size is saved first. Declaring one is
        // optional for a PNG, but it must then match the picture exactly.
        const int wantW = out.width, wantH = out.height;
        std::string message;
        if (!readPng(dir / png->asString(), out, message)) {
            error = at(file, *png) + message;
            return false;
        }
        if (size && (wantW != out.width || wantH != out.height)) {
            error = at(file, *size) + "size says " + std::to_string(wantW) + "x" + std::to_string(wantH) +
                    " but the png is " + std::to_string(out.width) + "x" + std::to_string(out.height);
            return false;
        }
    }
    if (const json::Value* border = v.find("border")) {
        float b[4];
        // A single number applies to all four edges. When number fails it leaves b unset, and the
        // list form then has to fill all of it before min_element reads it.
        if (number(*border, b[0]) && b[0] >= 0) {
            b[1] = b[2] = b[3] = b[0];
        } else if (!numbers(*border, 4, b) || *std::min_element(b, b + 4) < 0) {
            error = at(file, *border) +
                    "border is pixels of 0 or more, one for all edges or [left, bottom, right, top]";
            return false;
        }
        // Opposite edges may meet but not overlap. A border of 6 on a sprite 10 wide needs 6 + 6 =
        // 12 pixels and is refused; a border of 5 just fits.
        if (b[0] + b[2] > static_cast<float>(out.width) || b[1] + b[3] > static_cast<float>(out.height)) {
            error = at(file, *border) + "border is wider than the sprite";
            return false;
        }
        out.border = {b[0], b[1], b[2], b[3]};
    }
    // The fill becomes a rectangle the size of the sprite and is added before the listed shapes,
    // so they are drawn over it. It does not count towards kMaxShapes.
    if (fill) {
        Shape s;
        if (!color(*fill, s.color)) {
            error = at(file, *fill) + "bad colour: " + kColorHelp;
            return false;
        }
        s.kind = ShapeKind::Rect;
        s.w = static_cast<float>(out.width);
        s.h = static_cast<float>(out.height);
        out.shapes.push_back(std::move(s));
    }
    if (shapes) {
        if (!shapes->isArray() || shapes->size() > static_cast<std::size_t>(kMaxShapes)) {
            error =
                at(file, *shapes) + "shapes is a list of at most " + std::to_string(kMaxShapes) + " shapes";
            return false;
        }
        for (const json::Value& s : shapes->items()) {
            Shape shape;
            // One bad shape rejects the whole sprite, so a drawing is never kept with a part left
            // out.
            if (!readShape(s, file, shape, error)) return false;
            out.shapes.push_back(std::move(shape));
        }
    }
    return true;
}

// Coverage tests at one sample point.
bool insideRect(const Shape& s, float px, float py) {
    // The left and top edges belong to the rectangle and the right and bottom ones do not, so two
    // rectangles sharing an edge never both claim a sample on it.
    if (px < s.x || py < s.y || px >= s.x + s.w || py >= s.y + s.h) return false;
    // The radius is capped at half the shorter side: 20 on a 10 by 30 rectangle becomes 5, which
    // gives round ends. Larger values would turn the inner rectangle inside out and break the
    // clamps below.
    const float r = std::min({s.radius, s.w / 2, s.h / 2});
    if (r <= 0) return true;
    // Distance from the inner rectangle the corners are rounded around.
    const float cx = std::clamp(px, s.x + r, s.x + s.w - r);
    const float cy = std::clamp(py, s.y + r, s.y + s.h - r);
    const float dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= r * r;
}

// The radius is in w. A ring is measured inwards from the rim: radius 10 with ring 3 covers
// distances 7 to 10. A ring as thick as the radius or thicker gives the full disc, since the inner
// radius stops at 0.
bool insideCircle(const Shape& s, float px, float py) {
    const float dx = px - s.x, dy = py - s.y;
    const float d2 = dx * dx + dy * dy;
    if (d2 > s.w * s.w) return false;
    if (s.ring <= 0) return true;
    const float in = std::max(0.0f, s.w - s.ring);
    return d2 >= in * in;
}

// Even-odd test: a ray from the sample towards larger x flips the answer at each edge it crosses.
// Where a polygon overlaps itself an even number of crossings leaves a hole.
bool insidePolygon(const Shape& s, float px, float py) {
    bool in = false;
    const auto& p = s.points;
    // Starting j at the last corner closes the outline, so the recipe need not repeat its first
    // corner.
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        // Using > for both ends counts a corner shared by two edges once when the outline passes
        // through it. It also skips horizontal edges, so the division below never has a zero
        // divisor.
        if ((p[i][1] > py) != (p[j][1] > py)) {
            const float x = p[j][0] + (py - p[j][1]) * (p[i][0] - p[j][0]) / (p[i][1] - p[j][1]);
            if (px < x) in = !in;
        }
    }
    return in;
}

// Measures the distance to the nearest point of the segment. Limiting t to 0..1 gives the stroke
// round ends: for (0, 0) to (10, 0) with radius 2, the sample (11, 1) has t = 1.1, limited to 1,
// and a squared distance of 1 + 1 = 2, within 4.
bool insideLine(const Shape& s, float px, float py) {
    const float ax = s.points[0][0], ay = s.points[0][1];
    const float bx = s.points[1][0] - ax, by = s.points[1][1] - ay;
    const float len2 = bx * bx + by * by;
    // A line whose ends coincide has length 0; t stays 0 and the stroke becomes a round dot.
    float t = len2 > 0 ? ((px - ax) * bx + (py - ay) * by) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = px - (ax + t * bx), dy = py - (ay + t * by);
    return dx * dx + dy * dy <= s.radius * s.radius;
}

bool inside(const Shape& s, float px, float py) {
    switch (s.kind) {
    case ShapeKind::Rect:
        return insideRect(s, px, py);
    case ShapeKind::Circle:
        return insideCircle(s, px, py);
    case ShapeKind::Polygon:
        return insidePolygon(s, px, py);
    case ShapeKind::Line:
        return insideLine(s, px, py);
    }
    return false;
}

// The pixel span a shape can touch, so drawing costs its own area, not the sprite's.
void bounds(const Shape& s, float& x0, float& y0, float& x1, float& y1) {
    switch (s.kind) {
    case ShapeKind::Rect:
        x0 = s.x, y0 = s.y, x1 = s.x + s.w, y1 = s.y + s.h;
        return;
    case ShapeKind::Circle:
        x0 = s.x - s.w, y0 = s.y - s.w, x1 = s.x + s.w, y1 = s.y + s.w;
        return;
    default:
        break;
    }
    // The box starts inside out, so the first corner within kMaxCoord sets all four limits and the
    // others only widen it.
    x0 = y0 = kMaxCoord;
    x1 = y1 = -kMaxCoord;
    for (const auto& p : s.points) {
        x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]);
        x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
    }
    // The stroke reaches its half width beyond the end points, which the corners alone do not
    // show.
    if (s.kind == ShapeKind::Line) x0 -= s.radius, y0 -= s.radius, x1 += s.radius, y1 += s.radius;
}

} // namespace

// A sprite that fails adds its error and is left out, while the rest of the file still loads. The
// result keeps the order in which members() yields the names.
std::vector<SpriteDef> parseSprites(const json::Value& doc, std::string_view file,
                                    const std::filesystem::path& dir, std::vector<std::string>& errors) {
    std::vector<SpriteDef> out;
    if (!doc.isObject()) {
        errors.push_back(at(file, doc) + "a sprites file is an object of name: sprite");
        return out;
    }
    for (const auto& [name, v] : doc.members()) {
        SpriteDef def;
        std::string error;
        if (name.empty()) {
            errors.push_back(std::string(file) + ":" + std::to_string(std::max(1, doc.keyLine(name))) +
                             ": a sprite needs a name");
        } else if (readSprite(name, v, file, dir, def, error)) {
            out.push_back(std::move(def));
        } else {
            errors.push_back(std::move(error));
        }
    }
    return out;
}

// A syntax error costs the whole file, with a single message, because there is no document to read
// sprites from.
std::vector<SpriteDef> parseSprites(std::string_view text, std::string_view file,
                                    const std::filesystem::path& dir, std::vector<std::string>& errors) {
    json::ParseResult r = json::parse(text, file);
    if (!r) {
        errors.push_back(r.error.format());
        return {};
    }
    return parseSprites(*r.value, file, dir, errors);
}

// Returns a copy of a PNG's pixels, or draws the recipe. Shapes are painted in list order into a
// float buffer, each pixel weighted by how many of its 16 sample points lie inside the shape, and
// the buffer is turned into bytes only at the end, so rounding does not add up over many shapes.
web::Picture renderSprite(const SpriteDef& sprite) {
    if (sprite.picture) return *sprite.picture;
    web::Picture out;
    out.width = std::max(1, sprite.width);
    out.height = std::max(1, sprite.height);
    const std::size_t count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    // Premultiplied while drawing, straight alpha in the result.
    std::vector<std::array<float, 4>> acc(count, {0, 0, 0, 0});
    constexpr int kSamples = 4;
    for (const Shape& s : sprite.shapes) {
        float bx0, by0, bx1, by1;
        bounds(s, bx0, by0, bx1, by1);
        const int x0 = std::clamp(static_cast<int>(std::floor(bx0)), 0, out.width);
        const int y0 = std::clamp(static_cast<int>(std::floor(by0)), 0, out.height);
        // The end is exclusive and one column wider than needed: a rectangle from x 2 to 5 visits
        // columns 2 to 5, and the last finds no hits. Clamping to the picture keeps shapes that
        // hang over its edge from writing outside acc.
        const int x1 = std::clamp(static_cast<int>(std::ceil(bx1)) + 1, 0, out.width);
        const int y1 = std::clamp(static_cast<int>(std::ceil(by1)) + 1, 0, out.height);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                int hits = 0;
                // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in each direction,
                // evenly spaced and off its borders.
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        hits += inside(s, static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples,
                                       static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples);
                if (!hits) continue;
                // Coverage scales the opacity: an opaque shape hitting 8 of 16 samples paints with
                // a = 0.5.
                const float a = s.color.a * static_cast<float>(hits) / (kSamples * kSamples);
                auto& d = acc[static_cast<std::size_t>(y) * out.width + x];
                // The new colour goes over the old in premultiplied form. Half-covering white on
                // opaque black gives 1 * 0.5 + 0 * 0.5 = 0.5 per channel and alpha 0.5 + 1 * 0.5 =
                // 1.
                d[0] = s.color.r * a + d[0] * (1 - a);
                d[1] = s.color.g * a + d[1] * (1 - a);
                d[2] = s.color.b * a + d[2] * (1 - a);
                d[3] = a + d[3] * (1 - a);
            }
        }
    }
    out.rgba.assign(count * 4, 0);
    const auto byte = [](float f) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
    };
    for (std::size_t i = 0; i < count; ++i) {
        const auto& d = acc[i];
        // Untouched pixels keep the zeros from assign; going on would divide by an alpha of 0.
        if (d[3] <= 0) continue;
        // Dividing by alpha restores the plain colour. Red at half coverage on an empty pixel is
        // stored as (0.5, 0, 0, 0.5) and comes out as 255, 0, 0 with alpha 128.
        out.rgba[i * 4 + 0] = byte(d[0] / d[3]);
        out.rgba[i * 4 + 1] = byte(d[1] / d[3]);
        out.rgba[i * 4 + 2] = byte(d[2] / d[3]);
        out.rgba[i * 4 + 3] = byte(d[3]);
    }
    return out;
}

// Adds a sprite or replaces the one of the same name in its place, so names stay unique and find
// has one answer. The revision rises in both cases, which marks the contents as changed even when
// the count is not.
void SpriteLibrary::add(SpriteDef sprite) {
    ++revision_;
    // Only the shared library publishes sizes to the UI table; a separate SpriteLibrary can be
    // filled without affecting it. This must come before the moves below, which empty the sprite's
    // name.
    if (this == &spriteDefs())
        ui::sprites().add(sprite.name, {static_cast<float>(sprite.width), static_cast<float>(sprite.height)});
    for (auto& s : sprites_) {
        if (s.name == sprite.name) {
            s = std::move(sprite);
            return;
        }
    }
    sprites_.push_back(std::move(sprite));
}

// The pointer leads into the library: an add of the same name overwrites what it shows, and clear
// ends its life.
const SpriteDef* SpriteLibrary::find(std::string_view name) const {
    for (const auto& s : sprites_)
        if (s.name == name) return &s;
    return nullptr;
}

// Returns how many sprites were added, not how many the library holds. Files are read in sorted
// order, so when two of them define a name the same one wins on each machine, and the error for
// the other points at the winner.
int SpriteLibrary::loadDirectory(const std::filesystem::path& dir, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<SpriteDef> seen; // this load's sprites, for the twice-defined check
    int loaded = 0;
    for (const auto& path : files) {
        const auto text = json::readFile(path);
        if (!text) {
            errors.push_back(path.string() + ":0: cannot read the file");
            continue;
        }
        // The folder is passed along because "png" names are resolved against it, not against the
        // working directory.
        for (SpriteDef& def : parseSprites(*text, path.string(), dir, errors)) {
            // The check looks only at this load, not at the library: a name known from an earlier
            // folder is a deliberate replacement and goes on to add.
            const auto twice = std::find_if(seen.begin(), seen.end(),
                                            [&](const SpriteDef& s) { return s.name == def.name; });
            if (twice != seen.end()) {
                errors.push_back(def.file + ":" + std::to_string(def.line) + ": sprite '" + def.name +
                                 "' is already defined at " + twice->file + ":" +
                                 std::to_string(twice->line));
                continue;
            }
            // Only the name and the place of definition are kept, without shapes or pixels. They
            // are copied before add takes def away.
            seen.push_back({def.name, 0, 0, {}, {}, nullptr, def.file, def.line});
            add(std::move(def));
            ++loaded;
        }
    }
    return loaded;
}

// Leaves the sizes in ui::sprites() as they are; clearAssets empties that table separately.
void SpriteLibrary::clear() {
    ++revision_;
    sprites_.clear();
}

// Created on first use and shared by the whole process. Its address also matters: add compares
// against it to decide whether to publish sizes.
SpriteLibrary& spriteDefs() {
    static SpriteLibrary library;
    return library;
}

} // namespace content
