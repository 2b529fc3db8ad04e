// Registration of every UI component: the field names content uses and the by-name operations.
#include "platform/engine/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"

namespace ui {

// Binds the names content uses to members and methods, so changing a string here breaks content
// that uses it, while renaming a member only needs its pointer updated. Support for bindings,
// sprites and enums goes in first, ahead of the component types whose fields use it.
void registerTypes() {
    registerBindingCodec();
    // SpriteTable::add makes the same call, but the hasKind check turns a repeat into a no-op.
    // Registering here makes the kind known even before the first sprite is added.
    SpriteTable::registerAssetKind();
    // Text's alignment field is of this type, and content spells its values with these strings.
    engine::registerEnum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                                    {"UpperCenter", TextAnchor::UpperCenter},
                                                    {"UpperRight", TextAnchor::UpperRight},
                                                    {"MiddleLeft", TextAnchor::MiddleLeft},
                                                    {"MiddleCenter", TextAnchor::MiddleCenter},
                                                    {"MiddleRight", TextAnchor::MiddleRight},
                                                    {"LowerLeft", TextAnchor::LowerLeft},
                                                    {"LowerCenter", TextAnchor::LowerCenter},
                                                    {"LowerRight", TextAnchor::LowerRight}});
    engine::registerEnum<ImageType>(
        "ImageType",
        {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Filled", ImageType::Filled}});
    engine::registerEnum<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal},
                                                    {"Vertical", FillMethod::Vertical},
                                                    {"Radial360", FillMethod::Radial360}});

    // Content writes "pos" for anchoredPosition; the other names match their members.
    engine::registerType<Rect>("Rect")
        .field("anchorMin", &Rect::anchorMin)
        .field("anchorMax", &Rect::anchorMax)
        .field("pivot", &Rect::pivot)
        .field("pos", &Rect::anchoredPosition)
        .field("size", &Rect::size);
    engine::registerType<Canvas>("Canvas")
        .field("sortOrder", &Canvas::sortOrder)
        .field("referenceHeight", &Canvas::referenceHeight);
    engine::registerType<CanvasGroup>("CanvasGroup")
        .field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    // Panel, Text and Image name this type as their base, so color and raycastTarget are listed
    // only here.
    engine::registerType<Graphic>("Graphic")
        .field("color", &Graphic::color)
        .field("raycastTarget", &Graphic::raycastTarget);
    engine::registerType<Panel>("Panel").base<Graphic>();
    engine::registerType<Text>("Text")
        .base<Graphic>()
        .field("text", &Text::text)
        .field("font", &Text::font)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .op("SetText", &Text::opSetText)
        .op("GetText", &Text::opGetText);
    // Content writes "imageType" for the member called type. The fillAmount field points at the
    // member itself, whereas the clamp to 0..1 sits in setFillAmount.
    engine::registerType<Image>("Image")
        .base<Graphic>()
        .field("sprite", &Image::sprite)
        .field("overrideSprite", &Image::overrideSprite)
        .field("imageType", &Image::type)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fillAmount)
        .field("preserveAspect", &Image::preserveAspect)
        .op("SetNativeSize", &Image::setNativeSize);
    // Base entry for Button and Slider, which list only what they add to interactable.
    engine::registerType<Selectable>("Selectable").field("interactable", &Selectable::interactable);
    engine::registerType<Button>("Button")
        .base<Selectable>()
        .field("onClick", &Button::onClick)
        .field("onPress", &Button::onPress)
        .field("onRelease", &Button::onRelease)
        .op("Click", &Button::click);
    // The value field and the SetValue operation differ: the field names the plain member, while
    // SetValue goes through setValue, which clamps, rounds if wholeNumbers is set and runs the
    // listeners on a change. With the default 0..1 range, SetValue with 3 stores 1.
    engine::registerType<Slider>("Slider")
        .base<Selectable>()
        .field("value", &Slider::value)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("onValueChanged", &Slider::onValueChanged)
        .op("SetValue", &Slider::opSetValue)
        .op("GetValue", &Slider::opGetValue);
}

} // namespace ui
