// A by-name call bound in content: `{ "target": "GameController#GameController", "call": "pauseGameOnClick",
// "args": [2] }`. The target is an object path, optionally with #Type to pick one component; without it
// every component of the object that has the operation is called.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/json.h"
#include "platform/engine/ref.h"

namespace engine {
class Component;
class SceneObject;
} // namespace engine

namespace ui {

struct Binding {
    engine::Ref<engine::SceneObject> object; // the target object
    std::string component;                   // registered type name, "" = any component with the operation
    std::string call;                        // operation name
    std::vector<engine::json::Value> args;   // arguments as content wrote them
};

// Runs every binding in order; `extra` (a slider's value) is appended to each call's arguments.
// Failures are logged against `owner` and the rest still run.
void invokeAll(engine::Component& owner, std::string_view event, const std::vector<Binding>& bindings,
               const engine::json::Value* extra = nullptr);

void registerBindingCodec(); // the content form above

} // namespace ui
