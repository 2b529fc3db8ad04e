/*
 * Forwards to an object, label or service when it is present, and otherwise does nothing or
 * answers false. The callByName overloads move their arguments into a fixed array and hand a view
 * of it to callWith, which makes the engine call and logs a failure through the target's own
 * engine.
 */
#include "ui/hud_widgets.h"

#include <array>
#include <span>
#include <string>

#include "platform/ads/ads_service.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/graphic.h"
#include "ui/hud_format.h"

namespace hud {

void setShown(const engine::Ref<engine::SceneObject>& obj, bool shown) {
    if (obj) obj->setActive(shown);
}

void setNumber(const engine::Ref<ui::Text>& label, int value) {
    // The result of assignNumber is dropped, since no caller here needs to know about a change.
    if (label) assignNumber(label->text, value);
}

bool secondNetworkHasVideo(engine::Engine& e) {
    auto* service = e.service<ads::AdsService>();
    return service && service->second().hasRewardedVideo();
}

namespace {
bool callWith(engine::Component& target, std::string_view op, std::span<const engine::json::Value> args) {
    std::string error;
    if (engine::call(target, op, args, error)) return true;
    target.engine().log().error(error);
    return false;
}
} // namespace

bool callByName(engine::Component& target, std::string_view op, engine::json::Value a) {
    // The span only refers to this array, so it has to live until callWith returns.
    const std::array<engine::json::Value, 1> args{std::move(a)};
    return callWith(target, op, args);
}

bool callByName(engine::Component& target, std::string_view op, engine::json::Value a,
                engine::json::Value b) {
    const std::array<engine::json::Value, 2> args{std::move(a), std::move(b)};
    return callWith(target, op, args);
}

} // namespace hud
