#pragma once
// Animation controllers: named parameters, per-layer state machines of clips, clip events that
// call named operations on the object's components, state behaviours and transitions.
//
// Definitions are data (content/controllers/*.json, see the README there) or built in code with
// ControllerBuilder; one definition is shared by every controller that uses it.
//
// Rules the game relies on:
// - Triggers stay set until a transition that tests them is taken, reset_trigger() or rebind().
// - One evaluation per frame, in animate(), with the scene's scaled delta: advance time, fire the
//   clip events that came due (in time order, once per pass), then take at most one transition
//   per layer. A frame with a zero delta (time scale 0) changes nothing.
// - play() of another state leaves the current one at once (exit behaviours, then enter
//   behaviours of the new one); its events from the start time on fire at the next evaluation.
//   play() of the current state only moves it to the given time: no exit, no enter.
// - rebind() is a reset, not a transition: no exit behaviours run; every layer goes back to its
//   default state (entered at the next evaluation unless play() chooses another first) and every
//   parameter to its default.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/animation_def.hpp"
#include "engine/scene.hpp"

namespace engine {

class AnimationController;

// ---------------------------------------------------------------- behaviours

// Attached to states by name; every controller gets its own instances.
class AnimationStateBehaviour {
public:
    virtual ~AnimationStateBehaviour() = default;
    virtual void on_state_enter(AnimationController& /*controller*/, const std::string& /*state*/) {
    }
    virtual void on_state_exit(AnimationController& /*controller*/, const std::string& /*state*/) {}
};

using BehaviourFactory = std::function<std::unique_ptr<AnimationStateBehaviour>()>;

// ---------------------------------------------------------------- controller

// Hears once, after asking (AnimationController::watch_look), that what the controller's look
// is chosen from may have changed: its definition, a layer's state or a parameter's value, or
// whether it plays at all (switched on or off, destroyed).
class LookWatcher {
public:
    virtual void look_may_have_changed() = 0;

protected:
    ~LookWatcher() = default;
};

class AnimationController : public Component {
public:
    AnimationController() = default;
    explicit AnimationController(std::shared_ptr<const ControllerDef> def);

    // The registry is shared by every controller; register before loading definitions that
    // name the behaviour. Registering a name again replaces its factory.
    static void register_behaviour(std::string name, BehaviourFactory factory);
    template <class T>
    static void register_behaviour(std::string name) {
        register_behaviour(std::move(name), [] { return std::make_unique<T>(); });
    }
    static bool has_behaviour(std::string_view name);

    // Replaces the definition and starts over as rebind() does.
    void set_definition(std::shared_ptr<const ControllerDef> def);
    const std::shared_ptr<const ControllerDef>& definition() const { return def_; }
    // What current_look(layer) is chosen from: while this stays the same, so does the look.
    struct LookKey {
        std::uint64_t definition = 0, values = 0;
        int state = -2;
        bool operator==(const LookKey&) const = default;
    };
    // One call of `watcher` at the next such change; `owner` is the component it belongs to
    // (passed by if destroyed meanwhile).
    void watch_look(Component& owner, LookWatcher& watcher) {
        look_watchers_.push_back({Ref<Component>(owner), &watcher});
    }
    LookKey look_key(int layer = 0) const {
        const bool known = layer >= 0 && layer < layer_count();
        return {def_serial_, values_version_, known ? layers_[layer].state : -2};
    }

    // --- parameters. An unknown name, or one of another type, logs one error line per name
    // and changes nothing; getters then answer false / 0.
    void set_trigger(std::string_view name);
    void reset_trigger(std::string_view name);
    bool get_trigger(std::string_view name) const;  // still set, not yet consumed
    void set_bool(std::string_view name, bool value);
    bool get_bool(std::string_view name) const;
    void set_integer(std::string_view name, int value);
    int get_integer(std::string_view name) const;
    void set_float(std::string_view name, float value);
    float get_float(std::string_view name) const;
    bool has_parameter(std::string_view name) const;

    // A name found once: a call site that names the same parameter (or the same state of one
    // layer) every frame keeps one of these, and the look-up is made again only when the
    // definition changes. Inline: they are asked every frame.
    struct NameKey {
        std::uint64_t definition = 0;  // the definition it was found in; 0: not yet
        int index = -1;
    };
    void set_float(std::string_view name, float value, NameKey& key) {
        if (key.definition == 0 || key.definition != def_serial_) find_parameter(name, key);
        if (key.index >= 0 && !same_bits(values_[key.index].f, value))
            values_[key.index].f = value, values_changed();
    }
    bool is_in_state(std::string_view name, NameKey& key, int layer = 0) const {
        if (layer < 0 || layer >= layer_count()) return is_in_state(name, layer);  // reports it
        if (key.definition == 0 || key.definition != def_serial_) find_state(name, key, layer);
        return key.index >= 0 && layers_[layer].state == key.index;
    }

    // --- states
    // layer -1: the first layer that holds the state. normalized_time is clamped to >= 0.
    void play(std::string_view state, int layer = 0, float normalized_time = 0);
    void rebind();
    bool has_state(std::string_view name) const;  // in any layer
    int layer_count() const { return static_cast<int>(layers_.size()); }
    // Empty when there is no definition or no such layer.
    const std::string& current_state(int layer = 0) const;
    bool is_in_state(std::string_view name, int layer = 0) const {
        return current_state(layer) == name;
    }
    // Seconds in the current state (clip time, after speeds); keeps counting past the end.
    float state_time(int layer = 0) const;
    // state_time / clip length: 1 is the end of the first pass; keeps growing.
    float normalized_time(int layer = 0) const;
    // Where the pose is taken in the clip, 0 to 1: wraps for loops, holds at 1 otherwise.
    // Inline: every look asks it every frame.
    float pose_time(int layer = 0) const {
        if (lagging_) catch_up();
        const StateDef* s = state_def(layer);
        if (!s) return 0;
        double n = layers_[layer].time / s->length;
        if (s->cycle_offset_index >= 0) {
            const double offset = values_[s->cycle_offset_index].f;
            if (std::isfinite(offset)) n = std::max(0.0, n + offset);
        }
        if (!s->loop) return static_cast<float>(std::min(n, 1.0));
        return static_cast<float>(n - floor_of(n));
    }
    // Whether pose_time() stays at 1 until the state or its time is set again: a clip that
    // does not loop, played to its end (time only takes it further).
    bool pose_held(int layer = 0) const;
    // The look of the current state (empty when it declares none); sample it at pose_time().
    // A look with variants answers the first whose conditions hold now.
    const StateLook& current_look(int layer = 0) const;
    float state_length(int layer = 0) const;

    // Multiplies the delta of every layer; negative counts as 0.
    float speed() const { return speed_; }
    void set_speed(float speed) {
        if (lagging_) rouse();
        speed_ = speed;
    }

    // Inline: every listed controller runs this every frame, and most of them are waiting.
    void animate() override {
        if (lagging_) catch_up_before_pass();
        const float delta_time = scene().time.delta_time;
        if (nap_.armed && same_bits(delta_time, nap_.delta) && same_bits(speed_, nap_.speed)) {
            LayerRun& run = layers_[0];
            const double to = run.time + nap_.step;
            if (to < nap_.limit) {
                run.time = to;
                if (nap_.dozable) doze();
                return;
            }
        }
        run_frame(delta_time);
    }
    void on_enable() override { looks_changed(); }
    void on_disable() override {
        if (lagging_) rouse();
        looks_changed();
    }
    void on_destroy() override {
        lagging_ = false;
        looks_changed();
    }
    void on_enabled_changed() override { looks_changed(); }
    // One evaluation with the given scaled delta (animate() passes the scene's).
    void evaluate(float delta_time);

private:
    struct LayerRun {
        int state = -1;
        double time = 0;
        bool entered = false;      // enter behaviours ran, so exit ones are owed
        bool fresh = true;         // the next event window includes its start
        std::uint64_t serial = 0;  // bumped whenever the state or its time is set from outside
        // While the layer stays in `wait_state` with the parameters at `wait_values`, no
        // transition is taken before the normalized time reaches `wait_exit` (infinite when
        // none of its transitions has its conditions hold).
        int wait_state = -2;  // never a state until worked out
        std::uint64_t wait_values = 0;
        double wait_exit = 0;
        const StateDef* wait_def = nullptr;  // wait_state's definition
    };
    // A one-layer controller whose layer waits with nothing due but its time: each frame is the
    // addition evaluate() would make, worked out once while the frame's delta, the speed, the
    // layer's state (its serial) and the parameters stay as they were when it was armed.
    // Disarmed by every change of a parameter and every move of the layer (its serial).
    struct Nap {
        bool armed = false;
        float delta = 0, speed = 0;  // compared bit for bit
        double step = 0;             // what one such frame adds to the layer's time
        // The least time at which the frame has more to do: the next event comes, or the
        // normalized time reaches the layer's wait_exit.
        double limit = 0;
        bool dozable = false;  // the step is new: doze() has not looked at it yet
    };
    // The look variant that held, for the state and the parameters then.
    struct LookChoice {
        int state = -1;
        std::uint64_t values = 0;
        const StateLook* look = nullptr;
    };
    struct Value {
        bool b = false;
        int i = 0;
        float f = 0;
    };
    using BehaviourList = std::vector<std::shared_ptr<AnimationStateBehaviour>>;

    int parameter(std::string_view name, ParameterType type, const char* verb) const;
    void report_once(const std::string& key, const std::string& line) const;
    std::string describe() const;
    // Inline: the interface and the figures ask for the current state every frame.
    const StateDef* state_def(int layer) const {
        if (layer < 0 || layer >= layer_count()) return no_such_layer(layer);
        const int s = layers_[layer].state;
        return s >= 0 ? &def_->layers[layer].states[s] : nullptr;
    }
    const StateDef* no_such_layer(int layer) const;  // reports it; nullptr
    bool valid_layer(int layer, const char* what) const;
    void reset_runtime();
    void run_frame(float delta_time);  // animate() when the nap does not hold
    void arm_nap(float delta_time);
    // A nap long enough leaves the animate list (Scene::nap): the layer's time then holds the
    // steps of the passes up to nap_mark_, and catch_up() adds those owed since, before
    // anything reads it. rouse() also ends the nap, before something it rests on changes.
    void doze();
    void catch_up() const;
    void catch_up_before_pass();  // in its own animate, woken by the scene
    void rouse();
    // The first event time of the layer's state after `time`, by the same arithmetic as
    // fire_events(); NaN when it cannot be told.
    static double next_event_after(const StateDef& state, double time);
    // The least time t with !(t / length < exit); NaN when it cannot be told.
    static double exit_limit(double exit, double length);
    std::uint64_t next_serial() {
        nap_.armed = false;
        return ++serial_counter_;
    }
    // std::floor, exact, without a library call for the usual case.
    static double floor_of(double n) {
        return n > 0 && n < 0x1p52 ? static_cast<double>(static_cast<std::int64_t>(n))
                                   : std::floor(n);
    }
    void evaluate_layer(int layer, double delta);
    // Each returns false when a callback moved the layer elsewhere.
    bool fire_events(int layer, double from, double to, bool inclusive);
    bool call_behaviours(int layer, int state, bool enter);
    bool check_transitions(int layer, double from, double to, bool inclusive);
    bool conditions_hold(const std::vector<ConditionDef>& conditions) const;
    bool exit_time_reached(const TransitionDef& t, const StateDef& state, double from, double to,
                           bool inclusive) const;
    void values_changed() {
        if (lagging_) rouse();
        ++values_version_;
        nap_.armed = false;
        looks_changed();
    }
    void looks_changed() {
        if (!look_watchers_.empty()) tell_look_watchers();
    }
    void tell_look_watchers();
    void find_parameter(std::string_view name, NameKey& key) const;
    void find_state(std::string_view name, NameKey& key, int layer) const;
    // Bit for bit, so a sign of zero or a NaN written is a change.
    static bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }
    void take_transition(int layer, const TransitionDef& t);
    void call_event(const StateDef& state, const ClipEventDef& event);

    std::shared_ptr<const ControllerDef> def_;
    std::vector<Value> values_;
    std::vector<LayerRun> layers_;
    Nap nap_;
    float speed_ = 1;
    bool lagging_ = false;        // napping, or woken from a nap and not yet caught up
    std::uint64_t nap_mark_ = 0;  // the animate passes whose steps the time holds
    std::vector<std::vector<BehaviourList>> behaviours_;  // [layer][state]
    std::uint64_t serial_counter_ = 0;
    // A new one, unique among all controllers, whenever def_ points elsewhere.
    std::uint64_t def_serial_ = 0;
    inline static std::uint64_t def_serials_ = 0;
    std::uint64_t values_version_ = 0;       // bumped whenever a parameter's value changes
    mutable std::vector<LookChoice> looks_;  // per layer
    mutable std::unordered_set<std::string> reported_;
    struct LookWatch {
        Ref<Component> owner;
        LookWatcher* watcher;
    };
    std::vector<LookWatch> look_watchers_;
};

}  // namespace engine
