// Drawn UI elements: a panel (plain colour), a text label and an image. Each is a hit target for the
// pointer unless raycastTarget is off.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/math.h"
#include "platform/ui/ui_component.h"

namespace ui {

class Graphic : public UiComponent {
public:
    engine::Color color{1.0f, 1.0f, 1.0f, 1.0f}; // tint; alpha is the opacity
    bool raycastTarget = true;                   // catches pointer presses

    void setAlpha(float a) { color.a = a; }
    float alpha() const { return color.a; }
};

class Panel : public Graphic {};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    std::string text;                                // what it shows
    engine::AssetRef font;                           // "font:main"; "" = the default font
    int fontSize = 36;                               // reference pixels
    TextAnchor alignment = TextAnchor::MiddleCenter; // placement inside the rect

    // By-name forms.
    void opSetText(std::string t) { text = std::move(t); }
    std::string opGetText() { return text; }
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
public:
    engine::AssetRef sprite;            // "sprite:name"; "" = a plain rectangle
    engine::AssetRef overrideSprite;    // shown instead of sprite when set
    ImageType type = ImageType::Simple; // filled images draw fillAmount of themselves
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;        // 0..1 of a filled image
    bool preserveAspect = false; // keep the sprite's proportions inside the rect

    const engine::AssetRef& shownSprite() const { return overrideSprite ? overrideSprite : sprite; }
    void setFillAmount(float f); // clamped to 0..1
    bool setNativeSize();        // the rect takes the shown sprite's pixel size; false if unknown
};

// Native pixel sizes of the sprites content names; filled by the app from content/sprites.
class SpriteTable {
public:
    void add(std::string name, engine::Vec2 pixelSize);
    const engine::Vec2* find(std::string_view name) const;
    void clear();
    static void registerAssetKind(); // lets content name sprites ("sprite:x")

private:
    std::vector<std::pair<std::string, engine::Vec2>> sprites_;
};

SpriteTable& sprites(); // process-wide, like the asset catalogue

} // namespace ui
