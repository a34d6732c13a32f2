/*
 * Turns asset names into JSON files inside the content directory, and JSON into Templates that
 * build object trees. The work has two phases. Parsing checks a whole description and stores it as
 * NodeDefs, with each field value already converted and held in a FieldSetter. Building happens
 * whenever the finished Template is run: it creates or reuses objects and components first, and
 * applies the setters afterwards, because a setter may look up an object elsewhere in the tree.
 * Parse failures travel up as a false or empty result plus one error string, to which outer levels
 * add the file and object path, while failures during building are only logged.
 */
#include "engine/data.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "engine/log.hpp"

namespace engine {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- assets

std::optional<fs::path> Assets::resolve(std::string_view asset_path, std::string_view extension,
                                        std::string& error) const {
    // Each refusal goes through here, so the error is always set when nullopt comes back.
    auto refuse = [&](const char* why) -> std::optional<fs::path> {
        error = "asset path " + quote_text(asset_path) + " refused: " + why;
        return std::nullopt;
    };
    if (asset_path.empty()) return refuse("empty");
    if (asset_path.front() == '/') return refuse("absolute paths are not assets");
    // Iterating as unsigned char matters for UTF-8 names: as a signed char, a byte from 0x80 up
    // would be negative and fail the c < 0x20 test as a control character.
    for (unsigned char c : asset_path) {
        if (c < 0x20 || c == 0x7F) return refuse("control character");
        if (c == '\\') return refuse("backslash");
    }
    std::string_view rest = asset_path;
    // Walks the path one part at a time, comparing whole parts, so "a/../b" and "a//b" are refused
    // while a name that merely contains dots, such as "v1..2", passes.
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == "..") return refuse("empty, . or .. part");
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    // The extension is appended as text. Using replace_extension would cut a name at its last dot,
    // turning "Level_1.5" into "Level_1.json".
    fs::path p = dir_ / (std::string(asset_path) + std::string(extension));
    // Links inside the content directory must not lead out of it either.
    std::error_code ec;
    // The directory's own real place is looked up once: a game reads hundreds of files.
    if (real_dir_.empty()) {
        fs::path base = fs::weakly_canonical(dir_, ec);
        if (!ec) real_dir_ = std::move(base);
    }
    const fs::path& base = real_dir_;
    // weakly_canonical follows links in the part of the path that exists and keeps the rest as
    // written, so a missing file is not refused at this point.
    fs::path real = fs::weakly_canonical(p, ec);
    if (ec) return refuse("cannot be resolved");
    auto b = base.begin(), r = real.begin();
    // Compares whole path components, not characters. With a base of /data/content, the path
    // /data/content2/x differs at the second component and is refused, though a plain string
    // prefix test would accept it.
    for (; b != base.end(); ++b, ++r)
        if (r == real.end() || *b != *r) return refuse("leads out of the content directory");
    // The path returned is the one under dir_ as configured, not the link-resolved one used for
    // the check.
    return p;
}

// The prefix is the fixed word "content", whatever the real directory is called, so messages read
// the same on each machine. Nothing is validated here.
std::string Assets::display_path(std::string_view asset_path, std::string_view extension) const {
    return "content/" + std::string(asset_path) + std::string(extension);
}

std::optional<Json> Assets::load_json(std::string_view asset_path, std::string& error) const {
    auto file = resolve(asset_path, ".json", error);
    if (!file) return std::nullopt;
    return read_json_file(*file, display_path(asset_path, ".json"), error);
}

// ---------------------------------------------------------------- values

static std::string describe(const Json& j) {
    return quote_json(j);
}

// On failure out keeps its old value. The message depends on why the value was refused: 3000000000
// is an integer outside the range and gets the limits, while a string gets the plain wording.
bool parse_value(const Json& j, int& out, std::string& err) {
    // The check knows unsigned values too: read as signed, 2^64 - 1 would pass as -1.
    if (JsonReader::integer_fits(j)) {
        out = j.get<int>();
        return true;
    }
    err = describe(j) + (j.is_number_integer()
                             ? ": expected an integer from -2147483648 to 2147483647"
                             : ": expected an integer");
    return false;
}

bool parse_value(const Json& j, float& out, std::string& err) {
    if (!JsonReader::float_fits(j)) {
        err = describe(j) + ": expected a number";
        return false;
    }
    out = j.get<float>();
    return true;
}

bool parse_value(const Json& j, bool& out, std::string& err) {
    // The type is tested first because the library's get throws on a mismatch, and bad data has to
    // come back as an error string. Numbers such as 0 and 1 are not taken as booleans.
    if (!j.is_boolean()) {
        err = describe(j) + ": expected true or false";
        return false;
    }
    out = j.get<bool>();
    return true;
}

bool parse_value(const Json& j, std::string& out, std::string& err) {
    if (!j.is_string()) {
        err = describe(j) + ": expected a string";
        return false;
    }
    out = j.get<std::string>();
    return true;
}

// Reads between min_n and max_n numbers into out, which must have room for max_n. Elements the
// array leaves off keep what the caller put there, which is how optional trailing values get their
// defaults. A failure can leave out half written, so callers pass a local buffer and copy it only
// on success.
static bool parse_floats(const Json& j, float* out, std::size_t min_n, std::size_t max_n,
                         const char* what, std::string& err) {
    if (!j.is_array() || j.size() < min_n || j.size() > max_n) {
        err = describe(j) + ": expected " + what;
        return false;
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!JsonReader::float_fits(j[i])) {
            err = describe(j) + ": expected " + what;
            return false;
        }
        out[i] = j[i].get<float>();
    }
    return true;
}

bool parse_value(const Json& j, Vec2& out, std::string& err) {
    float v[2] = {0, 0};
    if (!parse_floats(j, v, 2, 2, "[x, y]", err)) return false;
    out = {v[0], v[1]};
    return true;
}

bool parse_value(const Json& j, Vec3& out, std::string& err) {
    // The zeros are the defaults for a short array: [4, 5] gives (4, 5, 0).
    float v[3] = {0, 0, 0};
    if (!parse_floats(j, v, 2, 3, "[x, y, z]", err)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

bool parse_value(const Json& j, Color& out, std::string& err) {
    // Alpha starts at 1, so [1, 0, 0] is an opaque red. The range check below runs over all four
    // values, including a defaulted alpha.
    float v[4] = {0, 0, 0, 1};
    if (!parse_floats(j, v, 3, 4, "[r, g, b, a] from 0 to 1", err)) return false;
    for (float c : v)
        if (c < 0 || c > 1) {
            err = describe(j) + ": expected [r, g, b, a] from 0 to 1";
            return false;
        }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// ---------------------------------------------------------------- registry

ComponentRegistry ComponentRegistry::narrowed(const std::vector<std::string>& names,
                                              const std::string& why) const {
    // Earlier refusals are copied first and their types are no longer in types_, so narrowing
    // twice keeps the first reason for a type already dropped. A requested name that is not
    // registered is simply absent from the result, without a refusal entry. The end hint is right
    // because types_ is walked in sorted order.
    ComponentRegistry out;
    out.refused_ = refused_;
    for (const auto& [name, type] : types_) {
        if (std::find(names.begin(), names.end(), name) != names.end())
            out.types_.emplace_hint(out.types_.end(), name, type);
        else
            out.refused_[name] = why;
    }
    return out;
}

// Replaces the map that holds the ComponentType entries, so pointers obtained from find() before
// this call must not be used after it. That includes the ones stored in Templates already parsed
// with this registry; use narrowed() when those must go on working.
void ComponentRegistry::keep_only(const std::vector<std::string>& names, const std::string& why) {
    *this = narrowed(names, why);
}

// ---------------------------------------------------------------- templates

namespace {

// The type pointer leads into the registry's own map, so the registry has to outlive each Template
// parsed with it.
struct ComponentDef {
    const ComponentType* type;
    std::vector<FieldSetter> setters;
};

// The checked form of one JSON node. An empty optional means the key was absent, and building then
// leaves alone whatever the code template set. The active flag needs no optional because only
// false has an effect.
struct NodeDef {
    std::string name;
    std::optional<std::string> tag;
    std::optional<int> layer;
    bool active = true;
    std::optional<Vec3> position, rotation, scale;
    Template code_template;
    std::vector<ComponentDef> components;
    std::vector<NodeDef> children;
};

// A new node key has to be added here as well as read in parse_node, otherwise files using it are
// refused as having an unknown key.
const char* const kNodeKeys[] = {"name",     "tag",   "layer",      "active",   "position",
                                 "rotation", "scale", "components", "children", "template"};

// Deeper trees are refused before any recursive walk over them.
constexpr int kMaxNodeDepth = 24;

// Fills out from one node and recurses into its children, stopping at the first error. The root
// passes an empty where; a child passes its full path, such as "Level_1/Enemy". The root is depth
// 0, so children down to depth 24 are accepted and depth 25 is refused. After a failure out may be
// partly filled and should be discarded.
bool parse_node(const Json& j, const std::string& where, const std::string& default_name,
                const ComponentRegistry& components, const TemplateRegistry& templates,
                NodeDef& out, std::string& error, int depth = 0) {
    if (!j.is_object()) {
        error = where + ": expected an object";
        return false;
    }
    if (depth > kMaxNodeDepth) {
        error =
            where + ": children nested deeper than " + std::to_string(kMaxNodeDepth) + " levels";
        return false;
    }
    // All keys are checked before any value is read, so a misspelt key is reported instead of
    // being silently ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = JsonReader::is_note(it.key());
        for (const char* k : kNodeKeys)
            known |= it.key() == k;
        if (!known) {
            error = where + "." + shown_key(it.key()) + ": unknown key";
            return false;
        }
    }
    out.name = default_name;
    std::string err;
    if (j.contains("name") && !parse_value(j["name"], out.name, err)) {
        error = where + ".name = " + err;
        return false;
    }
    // A slash separates names in object references, so a name containing one could not be
    // addressed by path.
    if (out.name.empty() || out.name.find('/') != std::string::npos) {
        error = where + ".name: expected a non-empty name without '/'";
        return false;
    }
    // From here on the root's name is known to be valid, so messages about the root can start with
    // it.
    const std::string here = where.empty() ? out.name : where;
    if (j.contains("tag")) {
        std::string tag;
        if (!parse_value(j["tag"], tag, err)) {
            error = here + ".tag = " + err;
            return false;
        }
        out.tag = tag;
    }
    if (j.contains("layer")) {
        int layer = 0;
        if (!parse_value(j["layer"], layer, err) || layer < 0 || layer > 31) {
            error = here + ".layer = " + describe(j["layer"]) + ": expected a layer from 0 to 31";
            return false;
        }
        out.layer = layer;
    }
    if (j.contains("active") && !parse_value(j["active"], out.active, err)) {
        error = here + ".active = " + err;
        return false;
    }
    // Parses into a local first, so a slot becomes set only when its value was accepted.
    for (auto [key, slot] :
         {std::pair{"position", &out.position}, std::pair{"rotation", &out.rotation},
          std::pair{"scale", &out.scale}}) {
        if (!j.contains(key)) continue;
        Vec3 v;
        if (!parse_value(j[key], v, err)) {
            error = here + "." + key + " = " + err;
            return false;
        }
        *slot = v;
    }
    if (j.contains("template")) {
        std::string name;
        if (!parse_value(j["template"], name, err)) {
            error = here + ".template = " + err;
            return false;
        }
        // Looked up while parsing, so the code template must be registered before the file is
        // loaded; a wrong name fails the load, not a later build.
        out.code_template = templates.get(name);
        if (!out.code_template) {
            error = here + ".template = " + quote_text(name) + ": no template of that name";
            return false;
        }
    }
    if (j.contains("components")) {
        const Json& cs = j["components"];
        if (!cs.is_array()) {
            error = here + ".components: expected a list";
            return false;
        }
        for (std::size_t i = 0; i < cs.size(); ++i) {
            const Json& c = cs[i];
            std::string cw = here + ".components[" + std::to_string(i) + "]";
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                error = cw + ".type: expected the name of a component type";
                return false;
            }
            std::string type_name = c["type"].get<std::string>();
            const ComponentType* type = components.find(type_name);
            // The refusal reason is asked for only when the type was not found. A type removed by
            // narrowing thus reports why it does not belong, and only a truly unknown name falls
            // through to the next message.
            if (const std::string* why = type ? nullptr : components.refusal(type_name)) {
                error = here + " " + type_name + ": " + *why;
                return false;
            }
            if (!type) {
                error = cw + ".type = " + quote_text(type_name) + ": no such component type";
                return false;
            }
            // Once the type is known, messages name it instead of its list index, as in "Level_1
            // LevelManagerNew.max_enemies = ...".
            cw = here + " " + type_name;
            ComponentDef def{type, {}};
            if (c.contains("fields")) {
                const Json& fs = c["fields"];
                if (!fs.is_object()) {
                    error = cw + ".fields: expected an object";
                    return false;
                }
                // The JSON library's default object type iterates in key order, so setters are
                // stored and later run alphabetically by field name, not in the order written in
                // the file.
                for (auto f = fs.begin(); f != fs.end(); ++f) {
                    // A field the type registers is never a note, whatever its name (the
                    // game's own names may begin with '_').
                    auto binder = type->fields.find(f.key());
                    if (binder == type->fields.end() && JsonReader::is_note(f.key())) continue;
                    if (binder == type->fields.end()) {
                        error = cw + "." + shown_key(f.key()) + ": no such field";
                        return false;
                    }
                    // The binder converts and checks the value now and returns the step that will
                    // store it. No component exists yet, so anything depending on the built tree
                    // has to wait for that step.
                    auto setter = binder->second(f.value(), err, templates);
                    if (!setter) {
                        // List errors start with their index: "Pattern3[0] = ...".
                        std::size_t digits = 1;
                        while (digits < err.size() &&
                               std::isdigit(static_cast<unsigned char>(err[digits])))
                            ++digits;
                        // Moves a list index in front of the equals sign. For "[0]: x" digits ends
                        // at 2, the index becomes "[0]" and the rest "x". The empty test must come
                        // first: with an empty err digits is 1, past the end, and compare would
                        // throw.
                        if (!err.empty() && err.front() == '[' && digits > 1 &&
                            err.compare(digits, 3, "]: ") == 0) {
                            std::size_t close = digits;
                            std::string index = err.substr(0, close + 1);
                            std::string rest = err.substr(close + 3);
                            error = cw + "." + f.key() + index + " = " + rest;
                        } else {
                            error = cw + "." + f.key() + " = " + err;
                        }
                        return false;
                    }
                    def.setters.push_back(std::move(*setter));
                }
            }
            out.components.push_back(std::move(def));
        }
    }
    if (j.contains("children")) {
        const Json& ch = j["children"];
        if (!ch.is_array()) {
            error = here + ".children: expected a list";
            return false;
        }
        for (std::size_t i = 0; i < ch.size(); ++i) {
            NodeDef child;
            // The name is peeked at before parsing so that errors inside the child carry its path.
            // An unnamed child is called after its position, counted from 0: the third is
            // "child2". A name of the wrong type uses the fallback here and is then refused by
            // parse_node.
            std::string child_name = "child" + std::to_string(i);
            if (ch[i].is_object() && ch[i].contains("name") && ch[i]["name"].is_string())
                child_name = ch[i]["name"].get<std::string>();
            if (!parse_node(ch[i], here + "/" + child_name, child_name, components, templates,
                            child, error, depth + 1))
                return false;
            out.children.push_back(std::move(child));
        }
    }
    return true;
}

// Links a built component to the setters it is still owed. Both pointers are borrowed and meant to
// last for one build only; where is the prefix for logged errors.
struct PendingSetters {
    Component* component;
    const ComponentDef* def;
    std::string where;
};

// Applies one NodeDef to an existing object and recurses. The code template runs first so that the
// values from the file override its own. Field setters are only queued in pending, parents before
// their children; the caller must run them after the outermost call returns.
void build_node(const NodeDef& def, SceneObject& obj, std::vector<PendingSetters>& pending,
                const std::string& where) {
    // A child named like one the template built changes that child instead of adding a twin.
    std::vector<SceneObject*> built;
    if (def.code_template) {
        def.code_template.build_into(obj);
        for (Transform* c : obj.transform().children())
            built.push_back(&c->object());
    }
    obj.set_name(def.name);
    if (def.tag) obj.set_tag(*def.tag);
    if (def.layer) obj.set_layer(*def.layer);
    if (def.position) obj.transform().set_local_position(*def.position);
    if (def.rotation) obj.transform().set_local_euler_angles(*def.rotation);
    if (def.scale) obj.transform().set_local_scale(*def.scale);
    for (const ComponentDef& c : def.components) {
        // Reusing a component the object already has lets the file adjust what the code template
        // set up, touching only the fields it lists.
        Component* comp = c.type->find(obj);
        if (!comp) comp = &c.type->add(obj);
        pending.push_back({comp, &c, where + " " + c.type->name});
    }
    for (const NodeDef& child : def.children) {
        auto same = std::find_if(built.begin(), built.end(),
                                 [&](SceneObject* o) { return o && o->name() == child.name; });
        SceneObject& o = same != built.end() ? **same : obj.create_child(child.name);
        if (same != built.end()) *same = nullptr;  // a second one of that name is a new child
        build_node(child, o, pending, where + "/" + child.name);
    }
    // An "active": true in the file does nothing here, so it does not reactivate an object that
    // the code template switched off.
    if (!def.active) obj.set_active(false);
}

}  // namespace

Template parse_template(const Json& j, const std::string& shown_file,
                        const std::string& default_name, const ComponentRegistry& components,
                        const TemplateRegistry& templates, std::string& error) {
    // Shared ownership lets the build function below outlive this call, and copies of the Template
    // use the same parsed tree, which building only reads.
    auto root = std::make_shared<NodeDef>();
    std::string where_error;
    if (!parse_node(j, "", default_name, components, templates, *root, where_error)) {
        error = shown_file + ": " + where_error;
        return {};
    }
    std::string name = root->name;
    return Template(name, [root, shown_file](SceneObject& obj) {
        // The pending list and the context belong to a single run, so one Template can be built
        // many times without the runs sharing references.
        std::vector<PendingSetters> pending;
        build_node(*root, obj, pending, root->name);
        // References resolve once the whole tree exists.
        TemplateLoadContext ctx(obj);
        for (auto& p : pending) {
            for (const FieldSetter& s : p.def->setters) {
                // The errors list grows over the whole build. Remembering its size before each
                // setter picks out just the new entries, which then get the right component
                // prefix. A failed reference is logged and the remaining setters still run.
                std::size_t before = ctx.errors.size();
                s.apply(*p.component, ctx);
                for (std::size_t i = before; i < ctx.errors.size(); ++i)
                    log_error(shown_file + ": " + p.where + "." + ctx.errors[i]);
            }
        }
    });
}

// The cache key is the asset path as given, and a hit returns without touching error or the disk,
// so edits to a file already loaded are not picked up by this library.
Template TemplateLibrary::load(std::string_view asset_path, std::string& error) {
    if (auto it = cache_.find(asset_path); it != cache_.end()) return it->second;
    auto j = assets_.load_json(asset_path, error);
    if (!j) return {};
    std::string shown = assets_.display_path(asset_path, ".json");
    // For "Chapters/Level_1" this gives "Level_1". Without a slash rfind returns npos, adding 1
    // wraps it to 0, and the whole path is the name.
    std::string default_name(asset_path.substr(asset_path.rfind('/') + 1));
    Template t = parse_template(*j, shown, default_name, components_, templates_, error);
    // Failures are not cached, so the next call for that path reads the file again.
    if (t) cache_.emplace(std::string(asset_path), t);
    return t;
}

}  // namespace engine
