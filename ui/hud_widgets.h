// Null-tolerant helpers the HUD uses on scene references: a panel the scene left unassigned is skipped,
// so one missing element does not stop the rest of a screen from showing.
#pragma once

#include <string_view>

#include "platform/engine/json.h"
#include "platform/engine/ref.h"

namespace engine {
class Component;
class Engine;
class SceneObject;
} // namespace engine
namespace ui {
class Text;
}

namespace hud {

void setShown(const engine::Ref<engine::SceneObject>& obj, bool shown); // setActive when assigned
void setNumber(const engine::Ref<ui::Text>& label, int value);          // decimal text; no change, no write

// The second ad network holds a rewarded video (false without the ads service).
bool secondNetworkHasVideo(engine::Engine& e);

// Calls a registered operation of target by name; a missing operation or a failure is logged as an error.
bool callByName(engine::Component& target, std::string_view op, engine::json::Value a);
bool callByName(engine::Component& target, std::string_view op, engine::json::Value a, engine::json::Value b);

} // namespace hud
