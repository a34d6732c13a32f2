#include "engine/animation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_map>

#include "engine/json_reader.hpp"
#include "engine/log.hpp"

namespace engine {

namespace {

std::unordered_map<std::string, BehaviourFactory>& behaviour_registry() {
    static std::unordered_map<std::string, BehaviourFactory> registry;
    return registry;
}

}  // namespace

// ---------------------------------------------------------------- controller

AnimationController::AnimationController(std::shared_ptr<const ControllerDef> def) {
    set_definition(std::move(def));
}

void AnimationController::register_behaviour(std::string name, BehaviourFactory factory) {
    behaviour_registry()[std::move(name)] = std::move(factory);
}

bool AnimationController::has_behaviour(std::string_view name) {
    return behaviour_registry().count(std::string(name)) > 0;
}

void AnimationController::set_definition(std::shared_ptr<const ControllerDef> def) {
    if (lagging_) rouse();
    if (def.get() != def_.get()) def_serial_ = ++def_serials_;
    def_ = std::move(def);
    behaviours_.clear();
    // Most definitions name no behaviour: their controllers keep no table of them.
    bool any = false;
    if (def_)
        for (const LayerDef& layer : def_->layers)
            for (const StateDef& state : layer.states)
                any = any || !state.behaviours.empty();
    if (any) {
        behaviours_.reserve(def_->layers.size());
        for (const LayerDef& layer : def_->layers) {
            auto& per_state = behaviours_.emplace_back(layer.states.size());
            for (std::size_t s = 0; s < layer.states.size(); ++s) {
                auto& list = per_state[s];
                for (const std::string& name : layer.states[s].behaviours) {
                    auto it = behaviour_registry().find(name);
                    std::unique_ptr<AnimationStateBehaviour> b;
                    if (it != behaviour_registry().end() && it->second) b = it->second();
                    // No object name here: this may run before the component is attached.
                    if (b)
                        list.push_back(std::move(b));
                    else
                        report_once("behaviour:" + name,
                                    "animation controller " + quote_text(def_->name) +
                                        ": behaviour " + quote_text(name) + " is not registered");
                }
            }
        }
    }
    reset_runtime();
}

void AnimationController::reset_runtime() {
    values_changed();
    values_.clear();
    if (def_) {
        values_.reserve(def_->parameters.size());
        for (const ParameterDef& p : def_->parameters)
            values_.push_back({p.default_bool, p.default_int, p.default_float});
    }
    layers_.assign(def_ ? def_->layers.size() : 0, LayerRun{});
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        layers_[i].state = def_->layers[i].default_index;
        layers_[i].serial = next_serial();
    }
    looks_.assign(layers_.size(), LookChoice{});
    nap_ = Nap{};
}

void AnimationController::tell_look_watchers() {
    std::vector<LookWatch> told;
    told.swap(look_watchers_);
    for (const LookWatch& w : told)
        if (w.owner.alive()) w.watcher->look_may_have_changed();
    told.clear();
    if (look_watchers_.empty()) look_watchers_.swap(told);  // keeps the room
}

void AnimationController::rebind() {
    reset_runtime();
}

std::string AnimationController::describe() const {
    std::string s = "animation controller ";
    if (def_) s += quote_text(def_->name) + " ";
    return s + "on " + quote_text(object().path());
}

void AnimationController::report_once(const std::string& key, const std::string& line) const {
    if (reported_.insert(key).second) log_error(line);
}

int AnimationController::parameter(std::string_view name, ParameterType type,
                                   const char* verb) const {
    int i = def_ ? def_->find_parameter(name) : -1;
    if (i < 0) {
        report_once("param:" + std::string(name), describe() + ": " + verb + "(" +
                                                      quote_text(name) + "): no such parameter" +
                                                      (def_ ? "" : " (no definition set)"));
        return -1;
    }
    ParameterType actual = def_->parameters[i].type;
    if (actual != type) {
        report_once("param:" + std::string(name),
                    describe() + ": " + verb + "(" + quote_text(name) + "): the parameter is a " +
                        parameter_type_name(actual) + ", not a " + parameter_type_name(type));
        return -1;
    }
    return i;
}

bool AnimationController::has_parameter(std::string_view name) const {
    return def_ && def_->find_parameter(name) >= 0;
}

void AnimationController::set_trigger(std::string_view name) {
    if (int i = parameter(name, ParameterType::Trigger, "set_trigger"); i >= 0 && !values_[i].b)
        values_[i].b = true, values_changed();
}

void AnimationController::reset_trigger(std::string_view name) {
    if (int i = parameter(name, ParameterType::Trigger, "reset_trigger"); i >= 0 && values_[i].b)
        values_[i].b = false, values_changed();
}

bool AnimationController::get_trigger(std::string_view name) const {
    int i = parameter(name, ParameterType::Trigger, "get_trigger");
    return i >= 0 && values_[i].b;
}

void AnimationController::set_bool(std::string_view name, bool value) {
    if (int i = parameter(name, ParameterType::Bool, "set_bool"); i >= 0 && values_[i].b != value)
        values_[i].b = value, values_changed();
}

bool AnimationController::get_bool(std::string_view name) const {
    int i = parameter(name, ParameterType::Bool, "get_bool");
    return i >= 0 && values_[i].b;
}

void AnimationController::set_integer(std::string_view name, int value) {
    if (int i = parameter(name, ParameterType::Int, "set_integer"); i >= 0 && values_[i].i != value)
        values_[i].i = value, values_changed();
}

int AnimationController::get_integer(std::string_view name) const {
    int i = parameter(name, ParameterType::Int, "get_integer");
    return i >= 0 ? values_[i].i : 0;
}

void AnimationController::set_float(std::string_view name, float value) {
    if (int i = parameter(name, ParameterType::Float, "set_float");
        i >= 0 && !same_bits(values_[i].f, value))
        values_[i].f = value, values_changed();
}

float AnimationController::get_float(std::string_view name) const {
    int i = parameter(name, ParameterType::Float, "get_float");
    return i >= 0 ? values_[i].f : 0.0f;
}

void AnimationController::find_parameter(std::string_view name, NameKey& key) const {
    key.index = parameter(name, ParameterType::Float, "set_float");
    key.definition = def_serial_;
}

void AnimationController::find_state(std::string_view name, NameKey& key, int layer) const {
    key.index = def_->layers[layer].find_state(name);
    key.definition = def_serial_;
}

// ---- states

bool AnimationController::valid_layer(int layer, const char* what) const {
    if (layer >= 0 && layer < layer_count()) return true;
    report_once(std::string("layer:") + what + std::to_string(layer),
                describe() + ": " + what + ": no layer " + std::to_string(layer) +
                    (def_ ? "" : " (no definition set)"));
    return false;
}

bool AnimationController::has_state(std::string_view name) const {
    if (!def_) return false;
    for (const LayerDef& l : def_->layers)
        if (l.find_state(name) >= 0) return true;
    return false;
}

const StateDef* AnimationController::no_such_layer(int layer) const {
    valid_layer(layer, "state query");
    return nullptr;
}

const std::string& AnimationController::current_state(int layer) const {
    static const std::string none;
    const StateDef* s = state_def(layer);
    return s ? s->name : none;
}

float AnimationController::state_time(int layer) const {
    if (lagging_) catch_up();
    return state_def(layer) ? static_cast<float>(layers_[layer].time) : 0.0f;
}

float AnimationController::state_length(int layer) const {
    const StateDef* s = state_def(layer);
    return s ? s->length : 0.0f;
}

float AnimationController::normalized_time(int layer) const {
    if (lagging_) catch_up();
    const StateDef* s = state_def(layer);
    return s ? static_cast<float>(layers_[layer].time / s->length) : 0.0f;
}

bool AnimationController::pose_held(int layer) const {
    if (lagging_) catch_up();
    const StateDef* s = state_def(layer);
    if (!s || s->loop || !(s->speed >= 0)) return false;
    double n = layers_[layer].time / s->length;
    if (s->cycle_offset_index >= 0) {
        const double offset = values_[s->cycle_offset_index].f;
        if (std::isfinite(offset)) n = std::max(0.0, n + offset);
    }
    return n >= 1;
}

void AnimationController::play(std::string_view name, int layer, float normalized_time) {
    if (lagging_) rouse();
    int index = -1;
    if (layer == -1 && def_) {
        for (std::size_t l = 0; l < def_->layers.size() && index < 0; ++l)
            if ((index = def_->layers[l].find_state(name)) >= 0) layer = static_cast<int>(l);
    } else if (valid_layer(layer, "play")) {
        index = def_->layers[layer].find_state(name);
    } else {
        return;
    }
    if (index < 0) {
        report_once("state:" + std::string(name),
                    describe() + ": play(" + quote_text(name) + "): no such state" +
                        (layer >= 0 ? " in layer " + std::to_string(layer) : std::string()) +
                        (def_ ? "" : " (no definition set)"));
        return;
    }
    const double start = (std::isfinite(normalized_time) && normalized_time > 0)
                             ? normalized_time * def_->layers[layer].states[index].length
                             : 0.0;
    LayerRun& run = layers_[layer];
    if (run.state == index) {
        // Playing the current state moves it in time; it is not left and entered again.
        run.time = start;
        looks_changed();
        run.fresh = true;
        run.serial = next_serial();
        return;
    }
    const int old = run.state;
    const bool owed_exit = run.entered;
    run.state = index;
    looks_changed();
    run.time = start;
    run.fresh = true;
    run.entered = false;
    run.serial = next_serial();
    if (owed_exit && old >= 0 && !call_behaviours(layer, old, false)) return;
    layers_[layer].entered = true;
    call_behaviours(layer, index, true);
}

bool AnimationController::call_behaviours(int layer, int state, bool enter) {
    // Most states have none, and most definitions none at all.
    if (behaviours_.empty() || behaviours_[layer][state].empty()) return true;
    auto def = def_;  // a callback may replace the definition; this keeps `name` alive
    const std::uint64_t serial = layers_[layer].serial;
    // A callback may replace the table too: the behaviours are held while they run, on the
    // stack for the usual one or two.
    const BehaviourList& listed = behaviours_[layer][state];
    constexpr std::size_t kFew = 4;
    std::array<std::shared_ptr<AnimationStateBehaviour>, kFew> few;
    BehaviourList many;
    const std::size_t count = listed.size();
    if (count > kFew)
        many = listed;
    else
        std::copy(listed.begin(), listed.end(), few.begin());
    const std::string& name = def->layers[layer].states[state].name;
    auto moved = [&] {
        return layer >= layer_count() || layers_[layer].serial != serial || def_ != def;
    };
    for (const auto& b : std::span(count > kFew ? many.data() : few.data(), count)) {
        if (enter) {
            b->on_state_enter(*this, name);
            // A state left from its own enter is not entered any further.
            if (moved()) return false;
        } else {
            // Every behaviour that saw the enter sees the exit.
            b->on_state_exit(*this, name);
        }
    }
    return !moved();
}

// ---- evaluation

void AnimationController::run_frame(float delta_time) {
    if (!(delta_time > 0)) return;  // frozen time changes nothing, and the nap still holds
    if (nap_.armed) {
        // The layer still waits as it did; the delta or the speed moved, or its limit came.
        LayerRun& run = layers_[0];
        if (!same_bits(delta_time, nap_.delta) || !same_bits(speed_, nap_.speed)) {
            nap_.delta = delta_time;
            nap_.speed = speed_;
            const double delta = static_cast<double>(delta_time) * (speed_ > 0 ? speed_ : 0.0f);
            nap_.step = delta * run.wait_def->speed;
            nap_.dozable = true;
        }
        const double to = run.time + nap_.step;
        if (to < nap_.limit) {
            run.time = to;
            return;
        }
    }
    evaluate(delta_time);
    arm_nap(delta_time);
}

void AnimationController::arm_nap(float delta_time) {
    nap_.armed = false;
    if (layers_.size() != 1) return;
    const LayerRun& run = layers_[0];
    // Waiting as check_transitions() left it, past its start (the next window excludes it).
    if (!run.entered || run.fresh || run.wait_state != run.state ||
        run.wait_values != values_version_ || !run.wait_def)
        return;
    const StateDef& state = *run.wait_def;
    double limit = exit_limit(run.wait_exit, state.length);
    if (!state.events.empty()) limit = std::min(limit, next_event_after(state, run.time));
    if (!(limit > run.time)) return;  // NaN included
    const double delta = static_cast<double>(delta_time) * (speed_ > 0 ? speed_ : 0.0f);
    nap_ = {true, delta_time, speed_, delta * state.speed, limit, true};
}

void AnimationController::doze() {
    nap_.dozable = false;
    // Shorter naps cost more to leave the list and come back than the frames they skip.
    constexpr double kAtLeast = 8;
    constexpr std::uint64_t kNever = Scene::kNoPass;
    const double t = layers_[0].time, step = nap_.step;
    // The passes after this one whose additions surely stay below the limit (so the nap
    // holds in each): all of them when the time cannot grow.
    std::uint64_t sure = kNever;
    if (step > 0) {
        const double limit = std::min(nap_.limit, std::numeric_limits<double>::max());
        // Each addition rounds up by at most half an ulp of a sum no larger than `big`; the
        // slack is four times that, and two passes are kept in hand for the division.
        const double big = std::max(std::fabs(t), std::fabs(limit)) + step;
        const double slack = big * 0x1p-51;
        const double k = std::floor((limit - t) / (step + slack)) - 2;
        if (!(k >= kAtLeast)) return;
        sure = k < 0x1p40 ? static_cast<std::uint64_t>(k) : std::uint64_t{1} << 40;
    }
    Scene& s = scene();
    const std::uint64_t mark = s.animate_passes_reached(*this);  // this pass's step is in
    if (!s.nap(*this, hook::kAnimate, nap_.delta, sure == kNever ? kNever : mark + sure + 1))
        return;
    lagging_ = true;
    nap_mark_ = mark;
}

void AnimationController::catch_up() const {
    // Only the time moves, as each pass would have moved it: the controller is the same
    // to every reader, napping or not.
    auto& self = const_cast<AnimationController&>(*this);
    const std::uint64_t reached = scene().animate_passes_reached(*this);
    double time = self.layers_[0].time;
    for (std::uint64_t n = nap_mark_; n < reached; ++n)
        time = time + nap_.step;
    self.layers_[0].time = time;
    self.nap_mark_ = std::max(nap_mark_, reached);
}

void AnimationController::catch_up_before_pass() {
    lagging_ = false;
    const std::uint64_t before = scene().animate_passes() - 1;
    double time = layers_[0].time;
    for (std::uint64_t n = nap_mark_; n < before; ++n)
        time = time + nap_.step;
    layers_[0].time = time;
}

void AnimationController::rouse() {
    catch_up();
    lagging_ = false;
    if (napping()) Component::wake(hook::kAnimate);
}

double AnimationController::exit_limit(double exit, double length) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (exit == kInfinity) return kInfinity;  // every finite time is below it
    if (!(exit > -kInfinity) || !(length > 0)) return std::numeric_limits<double>::quiet_NaN();
    // t / length grows with t, so the times below the limit are those whose quotient is below
    // `exit`; the product is within an ulp or two of the least other one.
    auto below = [&](double t) { return t / length < exit; };
    double t = exit * length;
    for (int i = 0; i < 64; ++i) {
        if (below(t)) {
            t = std::nextafter(t, kInfinity);
        } else {
            const double lower = std::nextafter(t, -kInfinity);
            if (below(lower)) return t;
            t = lower;
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double AnimationController::next_event_after(const StateDef& state, double time) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (!state.loop) {
        for (const ClipEventDef& e : state.events)  // sorted by time
            if (e.time > time) return e.time;
        return kInfinity;
    }
    // An event of pass k comes at k * length + its time, as fire_events() works it out. The
    // passes before the one `time` falls in, less one, end before it; the two after the first
    // pass with an event still to come hold the earliest one.
    const double length = state.length;
    const double n = time / length;
    if (!(n >= 0 && n < 0x1p40)) return std::numeric_limits<double>::quiet_NaN();
    const double first = std::max(0.0, std::floor(n) - 1);
    double best = kInfinity;
    for (int i = 0; i < 4; ++i) {
        const double k = first + i;
        for (const ClipEventDef& e : state.events)
            if (const double at = k * length + e.time; at > time) best = std::min(best, at);
    }
    return best;
}

void AnimationController::evaluate(float delta_time) {
    if (lagging_) rouse();
    if (!def_ || !(delta_time > 0)) return;  // frozen time changes nothing
    // A serial rather than a shared copy: every controller runs this each frame.
    const std::uint64_t keep = def_serial_;
    const double delta = static_cast<double>(delta_time) * (speed_ > 0 ? speed_ : 0.0f);
    for (int layer = 0; layer < layer_count() && def_serial_ == keep; ++layer) {
        LayerRun& run = layers_[layer];
        // A state entered, with no events and no transition its parameters could open yet,
        // has only its time to move on: most of them, most frames.
        if (run.wait_state == run.state && run.wait_values == values_version_ && run.entered) {
            const StateDef& state = *run.wait_def;
            const double to = run.time + delta * state.speed;
            if (state.events.empty() && to / state.length < run.wait_exit) {
                run.fresh = false;
                run.time = to;
                continue;
            }
        }
        evaluate_layer(layer, delta);
    }
}

void AnimationController::evaluate_layer(int layer, double delta) {
    if (layers_[layer].state < 0) return;
    if (!layers_[layer].entered) {
        layers_[layer].entered = true;
        if (!call_behaviours(layer, layers_[layer].state, true)) return;
    }
    LayerRun& run = layers_[layer];
    const StateDef& state = def_->layers[layer].states[run.state];
    const double from = run.time;
    const bool inclusive = run.fresh;
    run.fresh = false;
    run.time = from + delta * state.speed;
    const double to = run.time;
    if (!state.events.empty() && !fire_events(layer, from, to, inclusive)) return;
    // A transition needs its conditions, which read only the parameters: while those stay as
    // they were, the state's time alone opens none before the time worked out last.
    const LayerRun& now = layers_[layer];
    if (now.wait_state == now.state && now.wait_values == values_version_ &&
        to / state.length < now.wait_exit)
        return;
    check_transitions(layer, from, to, inclusive);
}

bool AnimationController::fire_events(int layer, double from, double to, bool inclusive) {
    auto def = def_;  // an event may replace the definition the state lives in
    const std::uint64_t serial = layers_[layer].serial;
    const StateDef& state = def->layers[layer].states[layers_[layer].state];
    auto due = [&](double at) { return (inclusive ? at >= from : at > from) && at <= to; };
    // Returns false once an event moved the layer: later events belong to a pass that was left.
    auto fire = [&](const ClipEventDef& e) {
        call_event(state, e);
        return layer < layer_count() && layers_[layer].serial == serial && def_ == def;
    };
    if (!state.loop) {
        for (const ClipEventDef& e : state.events)
            if (due(e.time) && !fire(e)) return false;
        return true;
    }
    // Pass k covers [k * length, (k + 1) * length]; an event at the very end of the previous
    // pass can still be due when the window starts on a boundary.
    const double length = state.length;
    double first = std::max(0.0, std::floor(from / length) - 1);
    const double last = std::floor(to / length);
    constexpr int kMaxPasses = 64;  // a huge step does not turn into a flood of events
    first = std::max(first, last - kMaxPasses);
    // Counted in integers: past 2^53 a double pass number no longer steps by one, and a
    // loop on it would never end.
    for (int i = 0; i <= kMaxPasses + 1; ++i) {
        const double k = first + i;
        if (k > last) break;
        for (const ClipEventDef& e : state.events)
            if (due(k * length + e.time) && !fire(e)) return false;
    }
    return true;
}

void AnimationController::call_event(const StateDef& state, const ClipEventDef& event) {
    // Operations may add components; call on the ones present when the event fired (kept on
    // the stack for the usual handful).
    constexpr std::size_t kFew = 16;
    std::array<Ref<Component>, kFew> few;
    std::vector<Ref<Component>> many;
    std::size_t count = 0;
    for (const auto& c : object().components())
        if (!c->is_destroyed()) ++count;
    if (count > kFew) many.reserve(count);
    std::size_t n = 0;
    for (const auto& c : object().components()) {
        if (c->is_destroyed()) continue;
        if (count > kFew)
            many.emplace_back(c.get());
        else
            few[n++] = Ref<Component>(c.get());
    }
    const Ref<Component>* const first = count > kFew ? many.data() : few.data();
    bool offered = false;
    for (const Ref<Component>& ref : std::span(first, count)) {
        Component* c = ref.get();
        if (!c || !c->has_operation(event.operation)) continue;
        offered = true;
        c->call_operation(event.operation, event.argument);
    }
    if (!offered)
        report_once("event:" + event.operation,
                    describe() + ": animation event " + quote_text(event.operation) + " of state " +
                        quote_text(state.name) + ": no component of the object offers it");
}

bool AnimationController::exit_time_reached(const TransitionDef& t, const StateDef& state,
                                            double from, double to, bool inclusive) const {
    if (t.has_exit_time) {
        const double n_from = from / state.length, n_to = to / state.length;
        const double e = t.exit_time;
        if (!state.loop || e >= 1) {
            if (n_to < e) return false;
        } else {
            // In a loop an exit time below 1 comes round once per pass.
            double at = std::max(0.0, std::ceil(n_from - e)) + e;
            if (!inclusive && at <= n_from) at += 1;
            if (at > n_to) return false;
        }
    }
    return true;
}

bool AnimationController::conditions_hold(const std::vector<ConditionDef>& conditions) const {
    for (const ConditionDef& c : conditions) {
        const Value& v = values_[c.parameter_index];
        bool ok = false;
        switch (def_->parameters[c.parameter_index].type) {
            case ParameterType::Trigger:
                ok = v.b;
                break;
            case ParameterType::Bool:
                ok = c.compare == Compare::Equals ? v.b == c.bool_value : v.b != c.bool_value;
                break;
            case ParameterType::Int:
                ok = c.compare == Compare::Equals     ? v.i == c.int_value
                     : c.compare == Compare::NotEqual ? v.i != c.int_value
                     : c.compare == Compare::Greater  ? v.i > c.int_value
                                                      : v.i < c.int_value;
                break;
            case ParameterType::Float:
                ok = c.compare == Compare::Greater ? v.f > c.float_value : v.f < c.float_value;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

const StateLook& AnimationController::current_look(int layer) const {
    static const StateLook none;
    const StateDef* s = state_def(layer);
    if (!s) return none;
    if (s->look.when.empty()) return s->look;
    // The variants' conditions read only the parameters.
    LookChoice& choice = looks_[layer];
    const int state = layers_[layer].state;
    if (choice.state == state && choice.values == values_version_) return *choice.look;
    choice = {state, values_version_, &s->look};
    for (const LookVariant& v : s->look.when)
        if (conditions_hold(v.conditions)) {
            choice.look = &v.look;
            break;
        }
    return *choice.look;
}

bool AnimationController::check_transitions(int layer, double from, double to, bool inclusive) {
    // Testing runs no callbacks; take_transition keeps the definition alive for its own.
    const int current = layers_[layer].state;
    const LayerDef& l = def_->layers[layer];
    const StateDef& state = l.states[current];
    // The earliest normalized time a transition whose conditions hold can be taken at, while
    // the parameters stay: one with an exit time that, once reached, stays reached (of a clip
    // that does not loop, or at its end or later) waits for it; any other is checked each time.
    double wait = std::numeric_limits<double>::infinity();
    auto consider = [&](const TransitionDef& t) {
        if (!conditions_hold(t.conditions)) return false;
        if (t.has_exit_time && (!state.loop || t.exit_time >= 1))
            wait = std::min(wait, static_cast<double>(t.exit_time));
        else
            wait = -std::numeric_limits<double>::infinity();
        return exit_time_reached(t, state, from, to, inclusive);
    };
    for (const TransitionDef& t : l.any_state) {
        if (t.to_index == current && !t.can_transition_to_self) continue;
        if (consider(t)) {
            take_transition(layer, t);
            return false;
        }
    }
    for (const TransitionDef& t : state.transitions)
        if (consider(t)) {
            take_transition(layer, t);
            return false;
        }
    layers_[layer].wait_state = current;
    layers_[layer].wait_values = values_version_;
    layers_[layer].wait_exit = wait;
    layers_[layer].wait_def = &state;
    return true;
}

void AnimationController::take_transition(int layer, const TransitionDef& t) {
    auto def = def_;
    for (const ConditionDef& c : t.conditions)
        if (def->parameters[c.parameter_index].type == ParameterType::Trigger &&
            values_[c.parameter_index].b)
            values_[c.parameter_index].b = false, values_changed();
    LayerRun& run = layers_[layer];
    const int old = run.state;
    const bool owed_exit = run.entered;
    run.state = t.to_index;
    looks_changed();
    run.time = 0;
    run.fresh = true;
    run.entered = false;
    run.serial = next_serial();
    if (owed_exit && !call_behaviours(layer, old, false)) return;
    layers_[layer].entered = true;
    if (!call_behaviours(layer, t.to_index, true)) return;
    layers_[layer].fresh = false;
    // The new state's events at time 0 belong to its entry.
    if (!def_->layers[layer].states[t.to_index].events.empty()) fire_events(layer, 0, 0, true);
}

}  // namespace engine
