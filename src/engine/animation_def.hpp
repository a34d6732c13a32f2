#pragma once
// Animation controller definitions: parameters, layers of states with their clips, clip events,
// behaviours by name and transitions; read from data files or built in code, and checked by the
// same rules either way. One definition is shared by every controller that uses it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math.hpp"

namespace engine {

// ---------------------------------------------------------------- definition

enum class ParameterType : std::uint8_t { Trigger, Bool, Int, Float };

struct ParameterDef {
    std::string name;
    ParameterType type = ParameterType::Trigger;
    bool default_bool = false;
    int default_int = 0;
    float default_float = 0;
};

enum class Compare : std::uint8_t { IsSet, Equals, NotEqual, Greater, Less };

struct ConditionDef {
    std::string parameter;
    Compare compare = Compare::IsSet;
    // The literal compared with; which one is meant follows from the parameter's type.
    enum class Literal : std::uint8_t { None, Bool, Int, Float } literal = Literal::None;
    bool bool_value = false;
    int int_value = 0;
    double float_value = 0;
    int parameter_index = -1;  // resolved when the definition is built
};

struct TransitionDef {
    std::string to;
    std::vector<ConditionDef> conditions;
    bool has_exit_time = false;
    float exit_time = 0;                  // normalized: 1 is the clip's end
    bool can_transition_to_self = false;  // any-state transitions only
    int to_index = -1;
};

struct ClipEventDef {
    float time = 0;  // seconds into the clip
    std::string operation;
    int argument = 0;
};

// How a state looks over its clip, declared with the state and read by the renderer and the
// interface: nothing guesses a look from a state's name. Curves are keys over the clip's
// normalized time (0 to 1), linear between keys and held beyond the first and the last.
struct LookCurve {
    std::vector<std::pair<float, float>> keys;
    bool empty() const { return keys.empty(); }
    float at(float t) const;
    // at(t), bit for bit, starting from the pair of keys that held the last time: a look samples
    // its curves at times that mostly grow a little each frame. `hint` starts at 0 and belongs to
    // these keys (start again at 0 after changing them).
    float at(float t, std::uint32_t& hint) const {
        const std::size_t i = hint;
        if (i > 0 && i < keys.size() && t > keys[i - 1].first && t <= keys[i].first)
            return between(i, t);
        return search(t, hint);
    }

private:
    // Linear from key i - 1 to key i.
    float between(std::size_t i, float t) const {
        const auto& [t1, v1] = keys[i];
        const auto& [t0, v0] = keys[i - 1];
        return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
    }
    float search(float t, std::uint32_t& hint) const;
};

struct ColorCurve {
    std::vector<std::pair<float, Color>> keys;
    bool empty() const { return keys.empty(); }
    Color at(float t) const;
};

// One object's part of a look: uniform scale, extra horizontal scale, offset (local units:
// canvas pixels on the interface), group alpha and colour.
struct PartLook {
    LookCurve scale, scale_x, offset_x, offset_y, alpha;
    ColorCurve color;
    bool empty() const {
        return scale.empty() && scale_x.empty() && offset_x.empty() && offset_y.empty() &&
               alpha.empty() && color.empty();
    }
};

struct LookVariant;

struct StateLook {
    // Figures: a named pose, or poses keyed over the clip (the last key at or before t holds).
    std::string pose;
    std::vector<std::pair<float, std::string>> poses;
    PartLook own;
    // Objects beside the controller's own that follow its states (a flash over a panel).
    std::vector<std::pair<std::string, PartLook>> parts;
    // Other looks the same state takes while their conditions on the parameters hold, the
    // first that holds winning: a stance that outlasts the state, such as fighting unarmed.
    std::vector<LookVariant> when;

    const PartLook* part(std::string_view name) const;
    std::string_view pose_at(float t) const;
    bool empty() const {
        return pose.empty() && poses.empty() && own.empty() && parts.empty() && when.empty();
    }
};

struct LookVariant {
    std::vector<ConditionDef> conditions;  // all must hold
    StateLook look;
};

struct StateDef {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    float speed = 1;
    // A float parameter added to the clip's normalized time where the pose is taken, so copies
    // of one looping clip need not move in step. Empty: none.
    std::string cycle_offset;
    int cycle_offset_index = -1;       // resolved from cycle_offset
    std::vector<ClipEventDef> events;  // sorted by time once built
    std::vector<std::string> behaviours;
    std::vector<TransitionDef> transitions;
    StateLook look;
};

struct LayerDef {
    std::string name;
    std::string default_state;  // empty: the first state
    int default_index = 0;
    std::vector<StateDef> states;
    std::vector<TransitionDef> any_state;
    int find_state(std::string_view name) const;
};

struct ControllerDef {
    std::string name;
    std::vector<ParameterDef> parameters;
    std::vector<LayerDef> layers;
    int find_parameter(std::string_view name) const;
};

// Reads content/controllers/NAME.json. On failure returns null and sets `error` to one line
// naming the file, the path inside it and the field, and what was expected.
std::shared_ptr<const ControllerDef> load_controller_def(const std::filesystem::path& file,
                                                         std::string& error);
// The same from a parsed value; `source` names it in errors (usually the file path).
std::shared_ptr<const ControllerDef> parse_controller_def(const nlohmann::json& value,
                                                          std::string_view source,
                                                          std::string& error);

// Builds a definition in code, checked by the same rules as a file.
//
//   ControllerBuilder b("enemy");
//   b.trigger("attack").floating("Speed");
//   b.state("Idle", 1.0f, true).transition("Strike").if_trigger("attack");
//   b.state("Strike", 0.8f).event(0.35f, "Anim_Attack").behaviour("EnemyFinishedAttacking")
//       .transition("Idle").exit_time(1);
//   auto def = b.build(error);
class ControllerBuilder;

class TransitionBuilder {
public:
    TransitionBuilder& if_trigger(std::string parameter);
    TransitionBuilder& if_bool(std::string parameter, bool value);
    TransitionBuilder& if_int(std::string parameter, Compare compare, int value);
    TransitionBuilder& if_float(std::string parameter, Compare compare, double value);
    TransitionBuilder& exit_time(float normalized);
    TransitionBuilder& can_transition_to_self(bool allowed = true);

private:
    friend class ControllerBuilder;
    friend class StateBuilder;
    TransitionBuilder(ControllerDef& def, int layer, int state, int index)
        : def_(&def), layer_(layer), state_(state), index_(index) {}
    TransitionDef& get() const;
    ConditionDef& add(std::string parameter, Compare compare);
    ControllerDef* def_;
    int layer_, state_, index_;  // state_ -1: an any-state transition
};

class StateBuilder {
public:
    StateBuilder& speed(float speed);
    StateBuilder& cycle_offset(std::string parameter);
    StateBuilder& event(float time, std::string operation, int argument = 0);
    StateBuilder& behaviour(std::string name);
    StateBuilder& look(StateLook look);
    TransitionBuilder transition(std::string to);

private:
    friend class ControllerBuilder;
    StateBuilder(ControllerDef& def, int layer, int state)
        : def_(&def), layer_(layer), state_(state) {}
    StateDef& get() const;
    ControllerDef* def_;
    int layer_, state_;
};

class ControllerBuilder {
public:
    explicit ControllerBuilder(std::string name = "controller built in code");
    ControllerBuilder(const ControllerBuilder&) = delete;
    ControllerBuilder& operator=(const ControllerBuilder&) = delete;

    ControllerBuilder& trigger(std::string name);
    ControllerBuilder& boolean(std::string name, bool initial = false);
    ControllerBuilder& integer(std::string name, int initial = 0);
    ControllerBuilder& floating(std::string name, float initial = 0);
    // States go to the last layer begun; the first layer exists from the start.
    ControllerBuilder& layer(std::string name);
    // Without a default_state, a layer's first state is its default.
    ControllerBuilder& default_state(std::string name);
    StateBuilder state(std::string name, float length, bool loop = false);
    TransitionBuilder any_state(std::string to);

    std::shared_ptr<const ControllerDef> build(std::string& error) const;
    // Logs the error line and returns null on failure.
    std::shared_ptr<const ControllerDef> build() const;

private:
    std::unique_ptr<ControllerDef> def_;
};

// "trigger", "bool", "int" or "float".
const char* parameter_type_name(ParameterType t);

}  // namespace engine
