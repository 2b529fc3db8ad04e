// Animator controllers: the read-only state machine description shared by every animator that uses it,
// read from content/animators/NAME.json. Built once at load; animators keep only their own playback.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/json.h"

namespace anim {

enum class ParamType { Float, Bool, Trigger };

struct Parameter {
    std::string name;                  // exact, case-sensitive
    ParamType type = ParamType::Float; // float, bool or trigger
    float initial = 0;                 // starting value (bools and triggers: 0 or 1)
};

enum class Test { Trigger, BoolIs, FloatGreater, FloatLess };

struct Condition {
    int param = -1; // index into Controller::params
    Test test = Test::Trigger;
    bool is = true;      // BoolIs: the value wanted
    float threshold = 0; // FloatGreater / FloatLess
};

struct Event {
    float time = 0;   // seconds into the clip
    std::string call; // operation called by name on the object's components
    std::vector<engine::json::Value> args;
};

struct State {
    std::string name;
    float length = 1;          // clip length in seconds at speed 1
    bool loop = false;         // loops forever; otherwise holds its last frame unless it has a way out
    float speed = 1;           // multiplies the animator's speed
    int next = -1;             // state entered when the clip ends (-1: none)
    std::vector<Event> events; // by time
};

struct Transition {
    int from = -1; // -1: from any state
    int to = -1;
    bool atEnd = false;          // only when the from-state's clip ends
    std::vector<Condition> when; // all must hold; none = always (with atEnd)
};

struct Layer {
    std::string name;
    int initial = 0; // default state
    std::vector<State> states;
    std::vector<Transition> transitions;        // checked in order, any-state ones first
    int findState(std::string_view name) const; // -1 if absent
};

struct Controller {
    std::string name;
    std::vector<Parameter> params;
    std::vector<Layer> layers;
    int findParam(std::string_view name) const; // -1 if absent
    int findLayer(std::string_view name) const; // -1 if absent
};

// Reads one controller; on failure returns nullptr and sets error to "file:line: message".
std::shared_ptr<const Controller> parseController(const engine::json::Value& doc, std::string name,
                                                  std::string_view file, std::string& error);
std::shared_ptr<const Controller> parseController(std::string_view text, std::string name,
                                                  std::string_view file, std::string& error);

// The controllers content can name ("controller:terrorist"); process-wide like the asset catalogue.
class ControllerLibrary {
public:
    void add(std::shared_ptr<const Controller> c); // replaces one of the same name
    std::shared_ptr<const Controller> find(std::string_view name) const;
    // Loads every *.json in dir (name = file stem); error lines are appended to errors. Count loaded.
    int loadDirectory(const std::string& dir, std::vector<std::string>& errors);
    void clear();
    // Lets content name controllers ("controller:x") and the loader check them.
    static void registerAssetKind();

private:
    std::vector<std::shared_ptr<const Controller>> items_;
};

ControllerLibrary& controllers();

} // namespace anim
