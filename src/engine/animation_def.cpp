/*
 * Turns controller definitions, read from JSON or assembled with ControllerBuilder, into the
 * shared read-only ControllerDef that controllers run. The work has two stages: the read functions
 * or the builder first fill in plain names and values, then resolve() checks them, replaces names
 * by indices and sorts the clip events. The second stage has to wait for the whole definition,
 * since a transition may name a state that is listed later. Either route ends in a finished
 * definition or in null with an error line, so a half-filled one is not handed out. The curve and
 * pose look-ups near the end are what a controller's look is sampled with.
 */
#include "engine/animation_def.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/animation.hpp"
#include "engine/json_reader.hpp"
#include "engine/log.hpp"

namespace engine {

using json = nlohmann::json;

namespace {

// The lower bound also keeps time / length well defined: pose_time() divides by the length without
// testing it for zero.
constexpr float kMinClipLength = 0.001f;  // seconds
constexpr float kMaxClipLength = 3600;
constexpr float kMaxStateSpeed = 100;
// The limits are spelled out again as text here, so a changed constant needs the same change in
// its message.
constexpr const char* kLengthExpected = "a clip length from 0.001 to 3600 seconds";
constexpr const char* kSpeedExpected = "a speed from 0 to 100";
// A clip's events all run in the frame they fall in; an animator marks a handful, so this is
// far above any real clip and keeps a frame bounded.
constexpr std::size_t kMaxClipEvents = 64;

}  // namespace

// The same words that read_parameter() accepts for "type", so a report speaks the language of the
// file. Without a default label a compiler can warn about an enumerator that has no case.
const char* parameter_type_name(ParameterType t) {
    switch (t) {
        case ParameterType::Trigger:
            return "trigger";
        case ParameterType::Bool:
            return "bool";
        case ParameterType::Int:
            return "int";
        case ParameterType::Float:
            return "float";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

namespace {

// Serves both directions: read_condition() looks up the JSON keys with it, and
// resolve_conditions() builds the path in a report from it. IsSet has no key of its own, so a
// report about it points at "param".
const char* compare_key(Compare c) {
    switch (c) {
        case Compare::IsSet:
            return "param";
        case Compare::Equals:
            return "equals";
        case Compare::NotEqual:
            return "not_equal";
        case Compare::Greater:
            return "greater";
        case Compare::Less:
            return "less";
    }
    return "?";
}

std::string in_quotes(std::string_view s) {
    return quote_text(s);
}

// The right-hand side of a condition as a report shows it. A condition without a literal has
// nothing to show but its parameter, so the quoted name stands in.
std::string literal_text(const ConditionDef& c) {
    switch (c.literal) {
        case ConditionDef::Literal::None:
            return in_quotes(c.parameter);
        case ConditionDef::Literal::Bool:
            return c.bool_value ? "true" : "false";
        case ConditionDef::Literal::Int:
            return std::to_string(c.int_value);
        case ConditionDef::Literal::Float:
            return number_text(c.float_value);
    }
    return "?";
}

std::string indexed(const std::string& path, const char* key, std::size_t i) {
    return JsonProblems::indexed(path, key, i);
}

using Problems = JsonProblems;

// ---------------------------------------------------------------- checks shared by files and code

bool finite_at_least(double v, double lo) {
    // The finiteness test is needed for infinity, which would pass the comparison.
    return std::isfinite(v) && v >= lo;
}

// Binds each condition to its parameter, then checks that comparison and literal suit that
// parameter's type. Used for transitions and for look variants alike. It stops at the first
// problem and leaves the later conditions unbound, which does no harm because parse() and build()
// then drop the definition.
void resolve_conditions(const ControllerDef& def, std::vector<ConditionDef>& conditions,
                        const std::string& path, Problems& p) {
    for (std::size_t k = 0; k < conditions.size() && !p.any(); ++k) {
        ConditionDef& c = conditions[k];
        const std::string cp = indexed(path, ".conditions", k);
        c.parameter_index = def.find_parameter(c.parameter);
        if (c.parameter_index < 0) {
            p.bad(cp + ".param", in_quotes(c.parameter), "the name of a parameter");
            return;
        }
        const ParameterType type = def.parameters[c.parameter_index].type;
        const std::string key = cp + "." + compare_key(c.compare);
        const std::string what =
            std::string("for the ") + parameter_type_name(type) + " " + in_quotes(c.parameter);
        using L = ConditionDef::Literal;
        // What each type admits: a trigger no comparison at all, a bool equals and not_equal, an
        // int all four comparisons, a float only greater and less.
        switch (type) {
            case ParameterType::Trigger:
                if (c.compare != Compare::IsSet)
                    p.bad(key, literal_text(c), "no comparison " + what);
                break;
            case ParameterType::Bool:
                if (c.compare != Compare::Equals && c.compare != Compare::NotEqual)
                    p.bad(key, literal_text(c), "equals or not_equal with true or false " + what);
                else if (c.literal != L::Bool)
                    p.bad(key, literal_text(c), "true or false " + what);
                break;
            // The literal has to be an integer as well: "greater": 2.5 is stored as a Float
            // literal and refused for an int parameter.
            case ParameterType::Int:
                if (c.compare == Compare::IsSet)
                    p.bad(key, literal_text(c),
                          "equals, not_equal, greater or less with an integer " + what);
                else if (c.literal != L::Int)
                    p.bad(key, literal_text(c), "an integer " + what);
                break;
            // A whole number is welcome here, and its value is copied so that float_value holds
            // the number however it was written: "greater": 3 ends up as 3.0.
            case ParameterType::Float:
                if (c.compare != Compare::Greater && c.compare != Compare::Less)
                    p.bad(key, literal_text(c), "greater or less with a number " + what);
                else if (c.literal != L::Int && c.literal != L::Float)
                    p.bad(key, literal_text(c), "a number " + what);
                else if (c.literal == L::Int)
                    c.float_value = c.int_value;
                break;
        }
    }
}

// The target is searched in the given layer only, so a transition cannot lead into another layer
// even if a state of that name exists there.
void resolve_transition(const ControllerDef& def, const LayerDef& layer, TransitionDef& t,
                        const std::string& path, Problems& p) {
    t.to_index = layer.find_state(t.to);
    if (t.to_index < 0) {
        p.bad(path + ".to", in_quotes(t.to), "the name of a state of this layer");
        return;
    }
    // There is no upper limit: normalized time keeps growing past the end of a clip, so 2.5 is a
    // valid exit time, halfway through the third pass of a loop.
    if (t.has_exit_time && !finite_at_least(t.exit_time, 0)) {
        p.bad(path + ".exit_time", number_text(t.exit_time),
              "a normalized time of 0 or more (1 is the clip's end)");
        return;
    }
    // The flag is tested and not the number, so an exit_time of 0 with no conditions is accepted
    // as a deliberate choice.
    if (!t.has_exit_time && t.conditions.empty()) {
        p.note(path,
               "expected conditions or an exit_time (a transition with neither is taken "
               "at once)");
        return;
    }
    resolve_conditions(def, t.conditions, path, p);
}

// Checks the names and values of a definition, resolves its names to indices and sorts events.
// `prefixes` gives the path of each layer's fields ("" for top-level states).
void resolve(ControllerDef& def, const std::vector<std::string>& prefixes, Problems& p) {
    // Each name is compared with the ones before it, so the report falls on the later of two equal
    // names. Uniqueness matters because find_parameter() answers the first match: a second
    // parameter of that name could not be reached.
    for (std::size_t i = 0; i < def.parameters.size() && !p.any(); ++i) {
        const std::string path = indexed("", "parameters", i) + ".name";
        const std::string& name = def.parameters[i].name;
        if (name.empty()) p.bad(path, in_quotes(name), "a non-empty name");
        for (std::size_t j = 0; j < i && !p.any(); ++j)
            if (def.parameters[j].name == name)
                p.bad(path, in_quotes(name),
                      "a name not used by parameters[" + std::to_string(j) + "]");
    }
    if (def.layers.empty()) p.missing("states", "at least one state");
    // `prefixes` must hold one entry per layer, in the same order, because it is indexed with the
    // layer's number.
    for (std::size_t li = 0; li < def.layers.size() && !p.any(); ++li) {
        LayerDef& layer = def.layers[li];
        const std::string& pre = prefixes[li];
        if (layer.states.empty()) {
            p.missing(pre + "states", "at least one state");
            break;
        }
        // First pass over the states: what can be judged from one state, the names before it and
        // the parameters. References between states wait for the second pass below.
        for (std::size_t si = 0; si < layer.states.size() && !p.any(); ++si) {
            StateDef& s = layer.states[si];
            const std::string sp = indexed(pre, "states", si);
            if (s.name.empty()) p.bad(sp + ".name", in_quotes(s.name), "a non-empty name");
            for (std::size_t j = 0; j < si && !p.any(); ++j)
                if (layer.states[j].name == s.name)
                    p.bad(sp + ".name", in_quotes(s.name),
                          "a name not used by " + indexed(pre, "states", j));
            // A clip shorter than a millisecond or played faster than a hundred times would
            // loop thousands of times a frame: nothing an animator means.
            if (!(std::isfinite(s.length) && s.length >= kMinClipLength &&
                  s.length <= kMaxClipLength))
                p.bad(sp + ".length", number_text(s.length), kLengthExpected);
            // Zero passes, which gives a state whose time stands still.
            if (!(finite_at_least(s.speed, 0) && s.speed <= kMaxStateSpeed))
                p.bad(sp + ".speed", number_text(s.speed), kSpeedExpected);
            // Optional: without a name the index keeps its initial value. pose_time() adds the
            // value's float field to the normalized time, so an int parameter is refused as well
            // as an unknown name.
            if (!s.cycle_offset.empty()) {
                s.cycle_offset_index = def.find_parameter(s.cycle_offset);
                if (s.cycle_offset_index < 0 ||
                    def.parameters[s.cycle_offset_index].type != ParameterType::Float)
                    p.bad(sp + ".cycle_offset", in_quotes(s.cycle_offset),
                          "the name of a float parameter");
            }
            // This does not leave the loop by itself; the reported problem makes the conditions of
            // the loops below fail, so the surplus events are not looked at.
            if (s.events.size() > kMaxClipEvents)
                p.bad(sp + ".events", std::to_string(s.events.size()) + " events",
                      "at most " + std::to_string(kMaxClipEvents) + " events in a clip");
            // Both ends are included: in a clip of 0.5 seconds an event at 0.5 is accepted and one
            // at 0.6 is not.
            for (std::size_t e = 0; e < s.events.size() && !p.any(); ++e) {
                const ClipEventDef& ev = s.events[e];
                const std::string ep = indexed(sp, ".events", e);
                if (!(std::isfinite(ev.time) && ev.time >= 0 && ev.time <= s.length))
                    p.bad(ep + ".time", number_text(ev.time),
                          "a number from 0 to the clip length (" + number_text(s.length) + ")");
                else if (ev.operation.empty())
                    p.bad(ep + ".call", in_quotes(ev.operation), "the name of an operation");
            }
            // Asks the registry at this moment, so an unknown behaviour makes the whole definition
            // fail here, before a controller could start on it.
            for (std::size_t b = 0; b < s.behaviours.size() && !p.any(); ++b)
                if (!AnimationController::has_behaviour(s.behaviours[b]))
                    p.bad(indexed(sp, ".behaviours", b), in_quotes(s.behaviours[b]),
                          "the name of a registered state behaviour");
            // Sorting comes after the checks so that the index in a report is the one the author
            // wrote. It is stable, so events with the same time keep their written order: times
            // 0.4, 0.1, 0.4 become 0.1 followed by the two at 0.4 as listed.
            std::stable_sort(
                s.events.begin(), s.events.end(),
                [](const ClipEventDef& a, const ClipEventDef& b) { return a.time < b.time; });
        }
        if (p.any()) break;
        // No default named means the first state. Index 0 is valid because a layer without states
        // was refused above.
        if (layer.default_state.empty()) {
            layer.default_index = 0;
        } else {
            layer.default_index = layer.find_state(layer.default_state);
            if (layer.default_index < 0)
                p.bad(pre + "default_state", in_quotes(layer.default_state),
                      "the name of a state of this layer");
        }
        // Second pass, once the names of the whole layer are known to be unique: a transition may
        // then point forwards, backwards or at its own state, and its name can mean only one of
        // them.
        for (std::size_t si = 0; si < layer.states.size() && !p.any(); ++si) {
            StateDef& s = layer.states[si];
            for (std::size_t t = 0; t < s.transitions.size() && !p.any(); ++t)
                resolve_transition(def, layer, s.transitions[t],
                                   indexed(indexed(pre, "states", si), ".transitions", t), p);
            for (std::size_t w = 0; w < s.look.when.size() && !p.any(); ++w)
                resolve_conditions(def, s.look.when[w].conditions,
                                   indexed(indexed(pre, "states", si) + ".look", ".when", w), p);
        }
        for (std::size_t t = 0; t < layer.any_state.size() && !p.any(); ++t)
            resolve_transition(def, layer, layer.any_state[t], indexed(pre, "any_state", t), p);
    }
}

// ---------------------------------------------------------------- reading JSON

using Reader = JsonReader;

// Reads one entry of "parameters". As in the other read functions, false means that a problem has
// been reported and the caller should give up; fields already written to `out` are then of no use.
bool read_parameter(Reader& r, Problems& p, const json& v, const std::string& path,
                    ParameterDef& out) {
    if (!r.object(v, path) || !r.only(v, path, {"name", "type", "default"})) return false;
    if (!r.string(v, path, "name", out.name, true, "a non-empty name")) return false;
    std::string type;
    if (!r.string(v, path, "type", type, true, "\"trigger\", \"bool\", \"int\" or \"float\""))
        return false;
    if (type == "trigger")
        out.type = ParameterType::Trigger;
    else if (type == "bool")
        out.type = ParameterType::Bool;
    else if (type == "int")
        out.type = ParameterType::Int;
    else if (type == "float")
        out.type = ParameterType::Float;
    else {
        p.bad(path + ".type", in_quotes(type), "\"trigger\", \"bool\", \"int\" or \"float\"");
        return false;
    }
    // Looked at after the type, which decides what a default may be. Without one, the initial
    // value in ParameterDef stays.
    auto d = v.find("default");
    if (d == v.end()) return true;
    const std::string dp = path + ".default";
    switch (out.type) {
        // The key itself is the problem here, so even false is refused.
        case ParameterType::Trigger:
            p.bad(dp, *d, "no default: a trigger starts unset");
            return false;
        case ParameterType::Bool:
            if (!d->is_boolean()) {
                p.bad(dp, *d, "true or false");
                return false;
            }
            out.default_bool = d->get<bool>();
            return true;
        case ParameterType::Int:
            return r.integer_value(*d, dp, out.default_int, "an integer");
        // Integers are numbers too, so a default of 2 is taken as 2.0.
        case ParameterType::Float:
            if (!d->is_number()) {
                p.bad(dp, *d, "a number");
                return false;
            }
            out.default_float = d->get<float>();
            return true;
    }
    return true;
}

// Judges only the shape of a condition. Whether the comparison suits the parameter is left to
// resolve_conditions(), which conditions built in code pass through too.
bool read_condition(Reader& r, Problems& p, const json& v, const std::string& path,
                    ConditionDef& out) {
    if (!r.object(v, path) || !r.only(v, path, {"param", "equals", "not_equal", "greater", "less"}))
        return false;
    if (!r.string(v, path, "param", out.parameter, true, "the name of a parameter")) return false;
    const json* literal = nullptr;
    // Tries the four comparison keys in turn and remembers the one present. A second one is an
    // error and not a combined test: {"param": "speed", "greater": 1, "less": 5} is refused.
    for (Compare c : {Compare::Equals, Compare::NotEqual, Compare::Greater, Compare::Less}) {
        auto it = v.find(compare_key(c));
        if (it == v.end()) continue;
        if (literal) {
            p.note(path, "expected at most one of equals, not_equal, greater and less");
            return false;
        }
        literal = &*it;
        out.compare = c;
    }
    // A bare "param" is the form for a trigger; comparison and literal keep their initial values.
    if (!literal) return true;
    const std::string lp = path + "." + compare_key(out.compare);
    using L = ConditionDef::Literal;
    // The literal's kind comes from the JSON value alone and is kept, so that resolve_conditions()
    // can compare it with the parameter's type: true becomes Bool, 3 becomes Int, 2.5 becomes
    // Float.
    if (literal->is_boolean()) {
        out.literal = L::Bool;
        out.bool_value = literal->get<bool>();
    } else if (Reader::integer_fits(*literal)) {
        out.literal = L::Int;
        out.int_value = literal->get<int>();
    } else if (literal->is_number()) {
        out.literal = L::Float;
        out.float_value = literal->get<double>();
    } else {
        p.bad(lp, *literal, "true, false or a number");
        return false;
    }
    return true;
}

// Shared by a state's own transitions and the layer's any_state list; `any_state` only decides
// whether the key can_transition_to_self is permitted.
bool read_transition(Reader& r, Problems& p, const json& v, const std::string& path,
                     TransitionDef& out, bool any_state) {
    if (!r.object(v, path)) return false;
    if (any_state ? !r.only(v, path, {"to", "conditions", "exit_time", "can_transition_to_self"})
                  : !r.only(v, path, {"to", "conditions", "exit_time"}))
        return false;
    if (!r.string(v, path, "to", out.to, true, "the name of a state")) return false;
    // Presence is recorded apart from the value, because 0 is a valid exit time and could not also
    // stand for "none".
    if (v.contains("exit_time")) {
        out.has_exit_time = true;
        if (!r.number(v, path, "exit_time", out.exit_time, true,
                      "a normalized time of 0 or more (1 is the clip's end)"))
            return false;
    }
    // Can be asked for both kinds: in a state's own transition the key was already refused above,
    // so nothing is found here.
    if (!r.boolean(v, path, "can_transition_to_self", out.can_transition_to_self)) return false;
    if (const json* conds = r.array(v, path, "conditions")) {
        for (std::size_t i = 0; i < conds->size(); ++i) {
            // The entry is added first and filled in place. If reading fails it stays behind half
            // filled, in a definition that is then thrown away.
            out.conditions.emplace_back();
            if (!read_condition(r, p, (*conds)[i], indexed(path, ".conditions", i),
                                out.conditions.back()))
                return false;
        }
    }
    // r.array() gives null both for an absent key and for one of the wrong type. Only the problem
    // list tells these apart, so the result is taken from there.
    return !p.any();
}

// [[t, v], ...] with t from 0 to 1, rising.
bool read_curve(Reader& r, Problems& p, const json& obj, const std::string& path, const char* key,
                LookCurve& out) {
    const json* keys = r.array(obj, path, key);
    if (!keys) return !p.any();
    const std::string kp = JsonProblems::join(path, key);
    // Below every permitted time, so the first key passes the order test whatever its time.
    float last = -1;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const json& k = (*keys)[i];
        // The key's path is spelled out only for a report: curves hold most of a file's keys.
        const auto ip = [&] { return JsonProblems::indexed(kp, "", i); };
        // The numbers are tested before they are converted: get<float>() throws on a value that is
        // not a number, and k[0] is valid only in an array.
        if (!k.is_array() || k.size() != 2 || !JsonReader::float_fits(k[0]) ||
            !JsonReader::float_fits(k[1])) {
            p.bad(ip(), k, "[time, value] with numbers");
            return false;
        }
        const float t = k[0].get<float>();
        // Equal times are allowed and make a step. With the keys (0, 1), (0.5, 1), (0.5, 0), (1,
        // 0) the curve answers 1 up to and including 0.5 and 0 after it.
        if (t < 0 || t > 1 || t < last) {
            p.bad(ip(), k, "a time from 0 to 1, not before the key before it");
            return false;
        }
        last = t;
        out.keys.emplace_back(t, k[1].get<float>());
    }
    // Leaving the curve out is fine, but an empty list is reported: at() would answer 0 for it,
    // exactly as for a curve that was never given.
    if (keys->empty()) p.bad(kp, *keys, "at least one [time, value] key");
    return !p.any();
}

// Same scheme as read_curve(), with three or four components as the value. All faults of a key are
// gathered in `ok` and share one message.
bool read_color_curve(Reader& r, Problems& p, const json& obj, const std::string& path,
                      ColorCurve& out) {
    const json* keys = r.array(obj, path, "color");
    if (!keys) return !p.any();
    const std::string kp = JsonProblems::join(path, "color");
    float last = -1;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const json& k = (*keys)[i];
        bool ok = k.is_array() && k.size() == 2 && JsonReader::float_fits(k[0]) &&
                  k[1].is_array() && (k[1].size() == 3 || k[1].size() == 4);
        // Opaque unless a fourth component replaces the last 1.
        float c[4] = {0, 0, 0, 1};
        // `ok` guards the loop because k[1] is known to be an array of three or four only when it
        // holds; that size also keeps `j` inside `c`.
        for (std::size_t j = 0; ok && j < k[1].size(); ++j) {
            ok = JsonReader::float_fits(k[1][j]);
            if (ok) c[j] = k[1][j].get<float>();
            ok = ok && c[j] >= 0 && c[j] <= 1;
        }
        // A key that failed must not be converted, so it gets a harmless 0 and is refused by the
        // test of `ok` that follows.
        const float t = ok ? k[0].get<float>() : 0;
        if (!ok || t < 0 || t > 1 || t < last) {
            p.bad(JsonProblems::indexed(kp, "", i), k,
                  "[time from 0 to 1, [r, g, b(, a)] from 0 to 1], times rising");
            return false;
        }
        last = t;
        out.keys.emplace_back(t, Color{c[0], c[1], c[2], c[3]});
    }
    return !p.any();
}

// Reads the curves that a state's own look and a named part have in common. With `with_pose` the
// other keys of a state look are merely permitted here; reading them is up to read_look().
bool read_part(Reader& r, Problems& p, const json& v, const std::string& path, PartLook& out,
               bool with_pose) {
    if (!r.object(v, path)) return false;
    if (with_pose
            ? !r.only(v, path,
                      {"pose", "poses", "parts", "scale", "scale_x", "offset_x", "offset_y",
                       "alpha", "color", "when"})
            : !r.only(v, path, {"scale", "scale_x", "offset_x", "offset_y", "alpha", "color"}))
        return false;
    // The chain stops at the first curve with a problem, so later curves stay unread.
    return read_curve(r, p, v, path, "scale", out.scale) &&
           read_curve(r, p, v, path, "scale_x", out.scale_x) &&
           read_curve(r, p, v, path, "offset_x", out.offset_x) &&
           read_curve(r, p, v, path, "offset_y", out.offset_y) &&
           read_curve(r, p, v, path, "alpha", out.alpha) &&
           read_color_curve(r, p, v, path, out.color);
}

// Declared ahead because read_look() and read_variants() call each other. Passing false for
// `with_variants` ends that recursion after one level: a variant's look holds no variants.
bool read_look(Reader& r, Problems& p, const json& v, const std::string& path, StateLook& out,
               bool with_variants = true);

// [{"conditions": [...], "look": {...}}, ...]: the looks a state takes instead while their
// conditions hold.
bool read_variants(Reader& r, Problems& p, const json& v, const std::string& path,
                   std::vector<LookVariant>& out) {
    const json* list = r.array(v, path, "when");
    if (!list) return !p.any();
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& item = (*list)[i];
        const std::string ip = indexed(path, ".when", i);
        if (!r.object(item, ip) || !r.only(item, ip, {"conditions", "look"})) return false;
        LookVariant variant;
        const json* conds = r.array(item, ip, "conditions");
        if (!conds || conds->empty()) {
            // r.array() has already reported a value that is not an array. Only the absent or
            // empty list is still unreported at this point.
            if (!p.any()) p.missing(ip + ".conditions", "at least one condition");
            return false;
        }
        for (std::size_t k = 0; k < conds->size(); ++k) {
            variant.conditions.emplace_back();
            if (!read_condition(r, p, (*conds)[k], indexed(ip, ".conditions", k),
                                variant.conditions.back()))
                return false;
        }
        auto look = item.find("look");
        if (look == item.end()) {
            p.missing(ip + ".look", "the look taken while the conditions hold");
            return false;
        }
        if (!read_look(r, p, *look, ip + ".look", variant.look, false)) return false;
        // File order is kept and matters: of several variants whose conditions hold, the first one
        // is taken.
        out.push_back(std::move(variant));
    }
    return !p.any();
}

bool read_look(Reader& r, Problems& p, const json& v, const std::string& path, StateLook& out,
               bool with_variants) {
    // Has to come before read_part(), whose list of permitted keys includes "when": without this
    // test the nested variants would be accepted and then silently left unread.
    if (!with_variants && r.object(v, path) && v.contains("when")) {
        p.bad(JsonProblems::join(path, "when"), v["when"], "no further variants in a variant");
        return false;
    }
    if (!read_part(r, p, v, path, out.own, true)) return false;
    if (with_variants && !read_variants(r, p, v, path, out.when)) return false;
    if (!r.string(v, path, "pose", out.pose, false, "the name of a pose")) return false;
    // The same time rule as for curves, but each key holds a pose name. Nothing lies between two
    // names, so pose_at() holds one until the next key's time.
    if (const json* poses = r.array(v, path, "poses")) {
        float last = -1;
        for (std::size_t i = 0; i < poses->size(); ++i) {
            const json& k = (*poses)[i];
            const std::string ip =
                JsonProblems::join(path, "poses") + "[" + std::to_string(i) + "]";
            const bool ok = k.is_array() && k.size() == 2 && JsonReader::float_fits(k[0]) &&
                            k[1].is_string() && !k[1].get_ref<const std::string&>().empty();
            const float t = ok ? k[0].get<float>() : 0;
            if (!ok || t < 0 || t > 1 || t < last) {
                p.bad(ip, k, "[time from 0 to 1, \"pose name\"], times rising");
                return false;
            }
            last = t;
            out.poses.emplace_back(t, k[1].get<std::string>());
        }
    }
    if (auto parts = v.find("parts"); parts != v.end()) {
        const std::string pp = JsonProblems::join(path, "parts");
        if (!r.object(*parts, pp)) return false;
        // nlohmann::json keeps the keys of an object sorted, so parts are stored in that order and
        // not as written. StateLook::part() finds them by name.
        for (auto it = parts->begin(); it != parts->end(); ++it) {
            if (JsonReader::is_note(it.key())) continue;
            PartLook part;
            if (!read_part(r, p, it.value(), JsonProblems::join(pp, shown_key(it.key())), part,
                           false))
                return false;
            out.parts.emplace_back(it.key(), std::move(part));
        }
    }
    return !p.any();
}

// Checks only types and permitted keys. Ranges and references, such as the length limits or an
// event past the clip's end, are left to resolve(), so that states built in code meet the same
// rules.
bool read_state(Reader& r, Problems& p, const json& v, const std::string& path, StateDef& out) {
    if (!r.object(v, path) || !r.only(v, path,
                                      {"name", "length", "loop", "speed", "cycle_offset", "events",
                                       "behaviours", "transitions", "look"}))
        return false;
    if (auto look = v.find("look"); look != v.end())
        if (!read_look(r, p, *look, JsonProblems::join(path, "look"), out.look)) return false;
    if (!r.string(v, path, "name", out.name, true, "a non-empty name")) return false;
    if (!r.number(v, path, "length", out.length, true, kLengthExpected)) return false;
    if (!r.boolean(v, path, "loop", out.loop)) return false;
    if (!r.number(v, path, "speed", out.speed, false, kSpeedExpected)) return false;
    if (!r.string(v, path, "cycle_offset", out.cycle_offset, false,
                  "the name of a float parameter"))
        return false;
    if (const json* events = r.array(v, path, "events")) {
        for (std::size_t i = 0; i < events->size(); ++i) {
            const json& e = (*events)[i];
            const std::string ep = indexed(path, ".events", i);
            ClipEventDef ev;
            if (!r.object(e, ep) || !r.only(e, ep, {"time", "call", "arg"})) return false;
            if (!r.number(e, ep, "time", ev.time, true, "a number from 0 to the clip length"))
                return false;
            if (!r.string(e, ep, "call", ev.operation, true, "the name of an operation"))
                return false;
            // Optional; without it the event keeps the argument that ClipEventDef starts with.
            if (auto a = e.find("arg"); a != e.end())
                if (!r.integer_value(*a, ep + ".arg", ev.argument, "an integer")) return false;
            out.events.push_back(std::move(ev));
        }
    }
    if (const json* behaviours = r.array(v, path, "behaviours")) {
        for (std::size_t i = 0; i < behaviours->size(); ++i) {
            std::string name;
            if (!r.string_value((*behaviours)[i], indexed(path, ".behaviours", i), name,
                                "the name of a registered state behaviour"))
                return false;
            out.behaviours.push_back(std::move(name));
        }
    }
    if (const json* transitions = r.array(v, path, "transitions")) {
        for (std::size_t i = 0; i < transitions->size(); ++i) {
            out.transitions.emplace_back();
            if (!read_transition(r, p, (*transitions)[i], indexed(path, ".transitions", i),
                                 out.transitions.back(), false))
                return false;
        }
    }
    return !p.any();
}

// A layer's fields, at the top level of a one-layer file or in layers[i].
bool read_layer(Reader& r, Problems& p, const json& v, const std::string& prefix, LayerDef& out) {
    // The Reader joins path and key itself, while the paths built by hand here need the dot at the
    // end: the prefix "layers[1]." gives the path "layers[1]".
    const std::string path = prefix.empty() ? "" : prefix.substr(0, prefix.size() - 1);
    if (!r.string(v, path, "default_state", out.default_state, false,
                  "the name of a state of this layer"))
        return false;
    // Looked up by hand because "states" is required: r.array() would pass over an absent key
    // without reporting it.
    auto states = v.find("states");
    if (states == v.end()) {
        p.missing(prefix + "states", "an array of states");
        return false;
    }
    if (!states->is_array()) {
        p.bad(prefix + "states", *states, "an array of states");
        return false;
    }
    for (std::size_t i = 0; i < states->size(); ++i) {
        out.states.emplace_back();
        if (!read_state(r, p, (*states)[i], indexed(prefix, "states", i), out.states.back()))
            return false;
    }
    if (const json* any = r.array(v, path, "any_state")) {
        for (std::size_t i = 0; i < any->size(); ++i) {
            out.any_state.emplace_back();
            if (!read_transition(r, p, (*any)[i], indexed(prefix, "any_state", i),
                                 out.any_state.back(), true))
                return false;
        }
    }
    return !p.any();
}

// The common route for files and for JSON values in memory. `source` names the origin in error
// messages and supplies the default name.
std::shared_ptr<const ControllerDef> parse(const json& root, std::string_view source,
                                           std::string& error) {
    Problems p(source);
    Reader r(p);
    auto def = std::make_shared<ControllerDef>();
    // The name used unless the file gives one: a source of controllers/door.json yields "door".
    def->name = std::filesystem::path(std::string(source)).stem().string();
    std::vector<std::string> prefixes;
    // The one way out, for success and failure alike. Names are resolved only if reading found no
    // problem, so an early return through here relies on the failing step having reported
    // something. A success clears any older text in `error`.
    auto done = [&]() -> std::shared_ptr<const ControllerDef> {
        if (!p.any()) resolve(*def, prefixes, p);
        if (p.any()) {
            error = p.line();
            return nullptr;
        }
        error.clear();
        return def;
    };

    if (!r.object(root, "")) return done();
    // The presence of "layers" chooses the form. The two do not mix: next to "layers", a "states"
    // key at the top level is refused as unknown.
    const bool layered = root.contains("layers");
    if (layered ? !r.only(root, "", {"name", "parameters", "layers"})
                : !r.only(root, "", {"name", "parameters", "default_state", "states", "any_state"}))
        return done();
    if (!r.string(root, "", "name", def->name, false, "a non-empty name")) return done();
    if (const json* params = r.array(root, "", "parameters")) {
        for (std::size_t i = 0; i < params->size(); ++i) {
            def->parameters.emplace_back();
            if (!read_parameter(r, p, (*params)[i], indexed("", "parameters", i),
                                def->parameters.back()))
                return done();
        }
    }
    // Catches a "parameters" value that is not an array, for which the block above was skipped.
    if (p.any()) return done();

    if (!layered) {
        def->layers.emplace_back();
        def->layers.back().name = "Base Layer";
        // An empty prefix, so reports speak of states at the top level, as the file has them.
        prefixes.emplace_back();
        // The result can be ignored because done() asks the problem list itself.
        read_layer(r, p, root, "", def->layers.back());
        return done();
    }
    const json* layers = r.array(root, "", "layers");
    if (!layers) return done();
    if (layers->empty()) {
        p.bad("layers", *layers, "at least one layer");
        return done();
    }
    for (std::size_t i = 0; i < layers->size(); ++i) {
        const json& l = (*layers)[i];
        const std::string lp = indexed("", "layers", i);
        def->layers.emplace_back();
        prefixes.push_back(lp + ".");
        LayerDef& layer = def->layers.back();
        // Defaults that "name" may replace: the first layer is "Base Layer", the third "Layer 2".
        layer.name = i == 0 ? "Base Layer" : "Layer " + std::to_string(i);
        if (!r.object(l, lp) || !r.only(l, lp, {"name", "default_state", "states", "any_state"}) ||
            !r.string(l, lp, "name", layer.name, false, "a non-empty name") ||
            !read_layer(r, p, l, lp + ".", layer))
            return done();
    }
    return done();
}

}  // namespace

// ---------------------------------------------------------------- definition

float LookCurve::at(float t) const {
    // An empty curve answers 0. Outside the keys the nearest end value holds, and inside them the
    // first key not before `t` closes the pair that is blended: with keys at 0, 0.5 and 1, a time
    // of 0.75 is blended between the last two. A NaN time fails every comparison and gets the last
    // value.
    if (keys.empty()) return 0;
    if (t <= keys.front().first) return keys.front().second;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].first) return between(i, t);
    return keys.back().second;
}

// Gives the same answer as at() and also stores in `hint` the index of the key that closes the
// pair, for a later call to start from. The hint is left as it was when the curve is empty or `t`
// lies at or before the first key or beyond the last. Key order is tested here because only
// read_curve() enforces it; a curve built in code arrives as given.
float LookCurve::search(float t, std::uint32_t& hint) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().first) return keys.front().second;
    // A pair is kept only below keys in order of time: then a time after the pair's first key
    // is after every key before it too, and at() would take the same pair.
    bool ordered = true;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            // 0 can mean "no pair" because pairs are numbered from 1. With key times 0, 0.6, 0.3,
            // 1 a time of 0.5 stores 1, while 0.8 stores 0, since the drop from 0.6 to 0.3 lies
            // before its pair.
            hint = ordered ? static_cast<std::uint32_t>(i) : 0;
            return between(i, t);
        }
        ordered = ordered && keys[i].first >= keys[i - 1].first;  // false by a NaN too
    }
    return keys.back().second;
}

// The same walk as LookCurve::at(), blending the four components with one factor. An empty curve
// gives a default Color.
Color ColorCurve::at(float t) const {
    if (keys.empty()) return {};
    if (t <= keys.front().first) return keys.front().second;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const auto& [t1, c1] = keys[i];
        if (t <= t1) {
            const auto& [t0, c0] = keys[i - 1];
            // The share of the way from the earlier key to the later one: between 0.2 and 0.6, a
            // time of 0.3 gives 0.25. The test keeps the division to pairs with a positive
            // distance; otherwise the later colour is taken whole.
            const float k = t1 > t0 ? (t - t0) / (t1 - t0) : 1;
            return {c0.r + (c1.r - c0.r) * k, c0.g + (c1.g - c0.g) * k, c0.b + (c1.b - c0.b) * k,
                    c0.a + (c1.a - c0.a) * k};
        }
    }
    return keys.back().second;
}

// An empty name asks for the object's own look, any other for a named part, with null if the look
// does not mention it. The pointer leads into this StateLook and is good only while that lives
// unchanged.
const PartLook* StateLook::part(std::string_view name) const {
    if (name.empty()) return &own;
    for (const auto& [n, look] : parts)
        if (n == name) return &look;
    return nullptr;
}

// Starts from the fixed pose and lets each key whose time has come replace it, so with rising
// times the latest one wins. With keys at 0.2 and 0.6, a time of 0.1 gives `pose`, 0.5 the first
// key's name and 0.6 the second's. The view points into this object's strings.
std::string_view StateLook::pose_at(float t) const {
    std::string_view out = pose;
    for (const auto& [at, name] : poses)
        if (at <= t) out = name;
    return out;
}

// The first match, or -1. In a resolved definition the names of a layer are unique, so the first
// is the only one.
int LayerDef::find_state(std::string_view n) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

// The index returned also selects the parameter's value in a controller, so it has meaning only
// together with the definition it was found in.
int ControllerDef::find_parameter(std::string_view n) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<const ControllerDef> parse_controller_def(const json& value,
                                                          std::string_view source,
                                                          std::string& error) {
    return parse(value, source, error);
}

std::shared_ptr<const ControllerDef> load_controller_def(const std::filesystem::path& file,
                                                         std::string& error) {
    // Forward slashes on every platform, so messages and the name taken from the path do not
    // depend on where the game runs.
    const std::string source = file.generic_string();
    std::optional<json> root = read_json_file(file, source, error);
    // read_json_file() was given `error` to fill, so there is nothing to add here.
    if (!root) return nullptr;
    return parse(*root, source, error);
}

// ---------------------------------------------------------------- builder

ControllerBuilder::ControllerBuilder(std::string name) : def_(std::make_unique<ControllerDef>()) {
    // A first layer is made at once, so that state() and any_state() find a layer to add to when
    // layer() is never called.
    def_->name = std::move(name);
    def_->layers.emplace_back();
    def_->layers.back().name = "Base Layer";
}

// The methods that add things check nothing; an empty or repeated name comes to light in build().
ControllerBuilder& ControllerBuilder::trigger(std::string name) {
    def_->parameters.push_back({std::move(name), ParameterType::Trigger});
    return *this;
}

ControllerBuilder& ControllerBuilder::boolean(std::string name, bool initial) {
    ParameterDef p{std::move(name), ParameterType::Bool};
    p.default_bool = initial;
    def_->parameters.push_back(std::move(p));
    return *this;
}

ControllerBuilder& ControllerBuilder::integer(std::string name, int initial) {
    ParameterDef p{std::move(name), ParameterType::Int};
    p.default_int = initial;
    def_->parameters.push_back(std::move(p));
    return *this;
}

ControllerBuilder& ControllerBuilder::floating(std::string name, float initial) {
    ParameterDef p{std::move(name), ParameterType::Float};
    p.default_float = initial;
    def_->parameters.push_back(std::move(p));
    return *this;
}

ControllerBuilder& ControllerBuilder::layer(std::string name) {
    // The first layer exists from the start; naming it before any state just renames it.
    LayerDef& last = def_->layers.back();
    // Only states and any-state transitions count as content, so a default_state() given earlier
    // stays with the renamed layer. From here on, default_state(), state() and any_state() act on
    // the layer named last.
    if (def_->layers.size() == 1 && last.states.empty() && last.any_state.empty()) {
        last.name = std::move(name);
        return *this;
    }
    def_->layers.emplace_back();
    def_->layers.back().name = std::move(name);
    return *this;
}

ControllerBuilder& ControllerBuilder::default_state(std::string name) {
    def_->layers.back().default_state = std::move(name);
    return *this;
}

StateBuilder ControllerBuilder::state(std::string name, float length, bool loop) {
    auto& states = def_->layers.back().states;
    StateDef s;
    s.name = std::move(name);
    s.length = length;
    s.loop = loop;
    states.push_back(std::move(s));
    // The handle carries indices and not a pointer to the state, because a later state() or
    // layer() call may move the vectors' contents. It still refers to this builder's definition,
    // so it must not outlive it.
    return StateBuilder(*def_, static_cast<int>(def_->layers.size()) - 1,
                        static_cast<int>(states.size()) - 1);
}

TransitionBuilder ControllerBuilder::any_state(std::string to) {
    auto& list = def_->layers.back().any_state;
    list.emplace_back();
    list.back().to = std::move(to);
    // A state index of -1 marks a transition of the any_state list; TransitionBuilder::get() tells
    // the two kinds apart by it.
    return TransitionBuilder(*def_, static_cast<int>(def_->layers.size()) - 1, -1,
                             static_cast<int>(list.size()) - 1);
}

// Works on a copy: resolve() writes indices and reorders events, while the builder keeps what it
// was given and can be extended and built again.
std::shared_ptr<const ControllerDef> ControllerBuilder::build(std::string& error) const {
    auto def = std::make_shared<ControllerDef>(*def_);
    std::vector<std::string> prefixes;
    // Gives the same paths a file would: a single layer is reported without a prefix, several with
    // their place in "layers".
    for (std::size_t i = 0; i < def->layers.size(); ++i)
        prefixes.push_back(def->layers.size() == 1 ? "" : indexed("", "layers", i) + ".");
    Problems p(def->name);
    resolve(*def, prefixes, p);
    if (p.any()) {
        error = p.line();
        return nullptr;
    }
    error.clear();
    return def;
}

// For callers that cannot do anything with the message: it goes to the log, and the null result
// still has to be handled.
std::shared_ptr<const ControllerDef> ControllerBuilder::build() const {
    std::string error;
    auto def = build(error);
    if (!def) log_error(error);
    return def;
}

// Looked up afresh on each call, so the handle stays usable after more states are added. The
// reference itself does not, and should not be kept across such a call.
StateDef& StateBuilder::get() const {
    return def_->layers[layer_].states[state_];
}

StateBuilder& StateBuilder::cycle_offset(std::string parameter) {
    get().cycle_offset = std::move(parameter);
    return *this;
}

StateBuilder& StateBuilder::speed(float speed) {
    get().speed = speed;
    return *this;
}

// Events may be added in any order, since build() sorts them. It also refuses a time outside the
// clip or an empty operation.
StateBuilder& StateBuilder::event(float time, std::string operation, int argument) {
    get().events.push_back({time, std::move(operation), argument});
    return *this;
}

// Replaces the whole look and does not merge it with one set earlier.
StateBuilder& StateBuilder::look(StateLook look) {
    get().look = std::move(look);
    return *this;
}

StateBuilder& StateBuilder::behaviour(std::string name) {
    get().behaviours.push_back(std::move(name));
    return *this;
}

// The target may be a state that is added later; its name is looked up in build(), within this
// state's own layer.
TransitionBuilder StateBuilder::transition(std::string to) {
    auto& list = get().transitions;
    list.emplace_back();
    list.back().to = std::move(to);
    return TransitionBuilder(*def_, layer_, state_, static_cast<int>(list.size()) - 1);
}

// A negative state index means the layer's any_state list, as ControllerBuilder::any_state() sets
// it.
TransitionDef& TransitionBuilder::get() const {
    LayerDef& l = def_->layers[layer_];
    return state_ < 0 ? l.any_state[index_] : l.states[state_].transitions[index_];
}

// The reference holds until the next condition is added to this transition, which may move the
// list, so callers fill in the literal straight away.
ConditionDef& TransitionBuilder::add(std::string parameter, Compare compare) {
    auto& list = get().conditions;
    list.emplace_back();
    list.back().parameter = std::move(parameter);
    list.back().compare = compare;
    return list.back();
}

TransitionBuilder& TransitionBuilder::if_trigger(std::string parameter) {
    add(std::move(parameter), Compare::IsSet);
    return *this;
}

TransitionBuilder& TransitionBuilder::if_bool(std::string parameter, bool value) {
    ConditionDef& c = add(std::move(parameter), Compare::Equals);
    c.literal = ConditionDef::Literal::Bool;
    c.bool_value = value;
    return *this;
}

// Suits a float parameter too: resolve_conditions() then copies the integer into float_value.
// Compare::IsSet is refused for both number types when the definition is built.
TransitionBuilder& TransitionBuilder::if_int(std::string parameter, Compare compare, int value) {
    ConditionDef& c = add(std::move(parameter), compare);
    c.literal = ConditionDef::Literal::Int;
    c.int_value = value;
    return *this;
}

// Meant for float parameters only: build() refuses a Float literal for an int parameter, even a
// whole one such as 2.0.
TransitionBuilder& TransitionBuilder::if_float(std::string parameter, Compare compare,
                                               double value) {
    ConditionDef& c = add(std::move(parameter), compare);
    c.literal = ConditionDef::Literal::Float;
    c.float_value = value;
    return *this;
}

// Flag and number belong together: without the flag resolve_transition() would neither check the
// time nor count it as a reason to leave the state.
TransitionBuilder& TransitionBuilder::exit_time(float normalized) {
    get().has_exit_time = true;
    get().exit_time = normalized;
    return *this;
}

// Accepted on either kind of transition here, whereas a file may give it only in any_state.
TransitionBuilder& TransitionBuilder::can_transition_to_self(bool allowed) {
    get().can_transition_to_self = allowed;
    return *this;
}

}  // namespace engine
