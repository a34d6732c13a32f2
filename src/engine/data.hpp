#pragma once
// Data files: asset paths inside the content directory, and object trees described in JSON
// built through a registry of component types.
//
// Template file format (content/<asset path>.json):
//   {
//     "name": "Level_1",               object name (default: the file's name)
//     "tag": "Level", "layer": 0, "active": true,
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//     "template": "Enemy_Basic",       optional: first build this node from a code template
//     "components": [
//       { "type": "LevelManagerNew", "fields": { "max_enemies": 3 } }
//     ],
//     "children": [ { ...same shape... } ]
//   }
// A component whose type the node already has (from its code template) gets its fields set
// instead of a second copy, and a child named like one the template built is that child. Field
// values: numbers, booleans, strings, arrays for vectors
// ([x, y(, z)]) and colours ([r, g, b(, a)] from 0 to 1), lists as arrays. A reference to an
// object or a component is the path of names from the template's root ("" is the root
// itself, "Enemy_1/EnemyRange" a descendant). A template field names a code template.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/json_reader.hpp"
#include "engine/templates.hpp"

namespace engine {

using Json = nlohmann::json;

// The content directory and the asset paths inside it.
class Assets {
public:
    Assets() = default;
    explicit Assets(std::filesystem::path content_dir) : dir_(std::move(content_dir)) {}
    const std::filesystem::path& content_dir() const { return dir_; }
    // "Chapters/Chapter 2/Level_3" + ".json" -> <content>/Chapters/Chapter 2/Level_3.json.
    // Refuses paths that could leave the content directory (absolute, "..", backslashes,
    // control characters, links pointing out).
    std::optional<std::filesystem::path> resolve(std::string_view asset_path,
                                                 std::string_view extension,
                                                 std::string& error) const;
    // The file's path as shown in messages: "content/Chapters/Chapter 2/Level_3.json".
    std::string display_path(std::string_view asset_path, std::string_view extension) const;
    std::optional<Json> load_json(std::string_view asset_path, std::string& error) const;

private:
    std::filesystem::path dir_;
    mutable std::filesystem::path real_dir_;  // dir_ with its links resolved, once known
};

class TemplateLoadContext;

// Validates one field value; returns a reason when the value is not acceptable.
template <class T>
using Validator = std::function<std::optional<std::string>(const T&)>;

// Turns a JSON value into a step that sets the field once the tree is built.
struct FieldSetter {
    std::function<void(Component&, TemplateLoadContext&)> apply;
};
using FieldBinder = std::function<std::optional<FieldSetter>(const Json& value, std::string& error,
                                                             const TemplateRegistry& templates)>;

struct ComponentType {
    std::string name;
    std::function<Component&(SceneObject&)> add;
    std::function<Component*(SceneObject&)> find;
    std::map<std::string, FieldBinder, std::less<>> fields;
};

// Resolves object paths of the tree being built.
class TemplateLoadContext {
public:
    explicit TemplateLoadContext(SceneObject& root) : root_(root) {}
    SceneObject* object_at(std::string_view path) const {
        return path.empty() ? &root_ : root_.find(path);
    }
    std::vector<std::string> errors;

private:
    SceneObject& root_;
};

// Value parsing for the field types components use.
bool parse_value(const Json& j, int& out, std::string& err);
bool parse_value(const Json& j, float& out, std::string& err);
bool parse_value(const Json& j, bool& out, std::string& err);
bool parse_value(const Json& j, std::string& out, std::string& err);
bool parse_value(const Json& j, Vec2& out, std::string& err);
bool parse_value(const Json& j, Vec3& out, std::string& err);
bool parse_value(const Json& j, Color& out, std::string& err);
template <class T>
bool parse_value(const Json& j, std::vector<T>& out, std::string& err) {
    if (!j.is_array()) {
        err = "expected a list";
        return false;
    }
    out.clear();
    for (std::size_t i = 0; i < j.size(); ++i) {
        T v{};
        if (!parse_value(j[i], v, err)) {
            err = "[" + std::to_string(i) + "]: " + err;
            return false;
        }
        out.push_back(std::move(v));
    }
    return true;
}

// A field's value read from its JSON and passed by its validator; nullopt with `err` set when
// either refuses it.
template <class T>
std::optional<T> checked_value(const Json& j, const Validator<T>& validate, std::string& err) {
    T value{};
    if (!parse_value(j, value, err)) return std::nullopt;
    if (validate)
        if (auto why = validate(value)) {
            err = *why;
            return std::nullopt;
        }
    return value;
}

template <class C>
class TypeBinder {
public:
    explicit TypeBinder(ComponentType& t) : type_(t) {}

    // A plain value field.
    // Members may be declared by a base of C.
    template <class T, class B>
    requires std::is_base_of_v<B, C> TypeBinder& field(const std::string& name, T B::*member,
                                                       Validator<T> validate = {}) {
        type_.fields[name] = [member, validate](
                                 const Json& j, std::string& err,
                                 const TemplateRegistry&) -> std::optional<FieldSetter> {
            auto value = checked_value(j, validate, err);
            if (!value) return std::nullopt;
            return FieldSetter{[member, value = *value](Component& c, TemplateLoadContext&) {
                static_cast<C&>(c).*member = value;
            }};
        };
        return *this;
    }

    // A value handed to a setter (a component that lays itself out again when it changes).
    template <class T, class B>
    requires std::is_base_of_v<B, C> TypeBinder& setter(const std::string& name, void (B::*set)(T),
                                                        Validator<std::decay_t<T>> validate = {}) {
        type_.fields[name] = [set, validate](
                                 const Json& j, std::string& err,
                                 const TemplateRegistry&) -> std::optional<FieldSetter> {
            auto value = checked_value(j, validate, err);
            if (!value) return std::nullopt;
            return FieldSetter{[set, value = *value](Component& c, TemplateLoadContext&) {
                (static_cast<C&>(c).*set)(value);
            }};
        };
        return *this;
    }

    // A reference to an object of the tree, by path.
    template <class B>
    requires std::is_base_of_v<B, C> TypeBinder& object_ref(const std::string& name,
                                                            Ref<SceneObject> B::*member) {
        return path_field(name, [member, name](C& c, SceneObject* o, const std::string& path,
                                               TemplateLoadContext& ctx) {
            if (!o) ctx.errors.push_back(name + " = \"" + path + "\": no such object");
            c.*member = Ref<SceneObject>(o);
        });
    }

    // A field read by a binder of its own (a value the component resolves itself).
    TypeBinder& custom(const std::string& name, FieldBinder binder) {
        type_.fields[name] = std::move(binder);
        return *this;
    }

    // A value of an enumeration, by name.
    template <class E, class B>
    requires std::is_base_of_v<B, C> TypeBinder& enum_field(
        const std::string& name, E B::*member, std::vector<std::pair<std::string, E>> names) {
        type_.fields[name] = [member, names](
                                 const Json& j, std::string& err,
                                 const TemplateRegistry&) -> std::optional<FieldSetter> {
            std::string expected;
            for (const auto& [text, value] : names) {
                if (j.is_string() && j.get_ref<const std::string&>() == text)
                    return FieldSetter{[member, value = value](Component& c, TemplateLoadContext&) {
                        static_cast<C&>(c).*member = value;
                    }};
                expected += (expected.empty() ? "" : ", ") + quote_text(text);
            }
            err = quote_json(j) + ": expected one of " + expected;
            return std::nullopt;
        };
        return *this;
    }

    // A list of references to objects of the tree, by path.
    template <class B>
    requires std::is_base_of_v<B, C> TypeBinder& object_ref_list(
        const std::string& name, std::vector<Ref<SceneObject>> B::*member) {
        type_.fields[name] = [member, name](const Json& j, std::string& err,
                                            const TemplateRegistry&) -> std::optional<FieldSetter> {
            if (!j.is_array()) {
                err = quote_json(j) + ": expected a list of paths of objects in this template";
                return std::nullopt;
            }
            std::vector<std::string> paths;
            for (std::size_t i = 0; i < j.size(); ++i) {
                if (!j[i].is_string()) {
                    err = "[" + std::to_string(i) + "]: " + quote_json(j[i]) +
                          ": expected the path of an object in this template";
                    return std::nullopt;
                }
                paths.push_back(j[i].get<std::string>());
            }
            return FieldSetter{[member, name, paths](Component& c, TemplateLoadContext& ctx) {
                auto& list = static_cast<C&>(c).*member;
                list.clear();
                for (std::size_t i = 0; i < paths.size(); ++i) {
                    SceneObject* o = ctx.object_at(paths[i]);
                    if (!o)
                        ctx.errors.push_back(name + "[" + std::to_string(i) +
                                             "] = " + quote_text(paths[i]) + ": no such object");
                    list.emplace_back(o);
                }
            }};
        };
        return *this;
    }

    // A reference to a component on an object of the tree, by path.
    template <class T, class B>
    requires std::is_base_of_v<B, C> TypeBinder& component_ref(const std::string& name,
                                                               Ref<T> B::*member) {
        return path_field(name, [member, name](C& c, SceneObject* o, const std::string& path,
                                               TemplateLoadContext& ctx) {
            T* target = o ? o->get_component<T>() : nullptr;
            if (!target)
                ctx.errors.push_back(name + " = \"" + path + "\": " +
                                     (o ? "the object has no such component" : "no such object"));
            c.*member = Ref<T>(target);
        });
    }

    // A code template, by name.
    template <class B>
    requires std::is_base_of_v<B, C> TypeBinder& template_field(const std::string& name,
                                                                Template B::*member) {
        type_.fields[name] = [member](
                                 const Json& j, std::string& err,
                                 const TemplateRegistry& templates) -> std::optional<FieldSetter> {
            if (!j.is_string()) {
                err = "expected the name of a template";
                return std::nullopt;
            }
            Template t = templates.get(j.get<std::string>());
            if (!t) {
                err = "no template named \"" + j.get<std::string>() + "\"";
                return std::nullopt;
            }
            return FieldSetter{[member, t](Component& c, TemplateLoadContext&) {
                static_cast<C&>(c).*member = t;
            }};
        };
        return *this;
    }

private:
    // A field naming an object of the tree; `assign` runs once the tree is built.
    template <class Assign>
    TypeBinder& path_field(const std::string& name, Assign assign) {
        type_.fields[name] = [assign](const Json& j, std::string& err,
                                      const TemplateRegistry&) -> std::optional<FieldSetter> {
            if (!j.is_string()) {
                err = "expected the path of an object in this template";
                return std::nullopt;
            }
            std::string path = j.get<std::string>();
            return FieldSetter{[assign, path](Component& c, TemplateLoadContext& ctx) {
                assign(static_cast<C&>(c), ctx.object_at(path), path, ctx);
            }};
        };
        return *this;
    }

    ComponentType& type_;
};

// Component types by name, with their settable fields.
class ComponentRegistry {
public:
    template <class C>
    TypeBinder<C> add(const std::string& name) {
        ComponentType& t = types_[name];
        t.name = name;
        t.add = [](SceneObject& o) -> Component& { return o.add_component<C>(); };
        t.find = [](SceneObject& o) -> Component* { return o.get_component<C>(); };
        return TypeBinder<C>(t);
    }
    const ComponentType* find(std::string_view name) const {
        auto it = types_.find(name);
        return it == types_.end() ? nullptr : &it->second;
    }
    // Narrows the registry to the named types, for files that may hold only those. A file
    // naming one of the others is refused with `why` instead of "no such component type":
    // the type exists, it just does not belong there.
    void keep_only(const std::vector<std::string>& names, const std::string& why);
    // The same narrowing as a copy, leaving this registry whole.
    ComponentRegistry narrowed(const std::vector<std::string>& names, const std::string& why) const;
    // Why a known type is refused by this registry; null when it is not.
    const std::string* refusal(std::string_view name) const {
        auto it = refused_.find(name);
        return it == refused_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, ComponentType, std::less<>> types_;
    std::map<std::string, std::string, std::less<>> refused_;
};

// The engine's own components a data file may name (colliders, bodies, looks, effects).
void register_engine_components(ComponentRegistry& registry);
// What a whole scene file builds beside them: cameras, the sky, canvases and their rectangles,
// images and texts, trail lines.
void register_scene_components(ComponentRegistry& registry);

// Parses a template description (the whole file checked up front: names, types, fields,
// values, paths) into a Template. On error returns an empty Template and one line
// "<file>: <object path> <where>: <what was expected>".
Template parse_template(const Json& j, const std::string& shown_file,
                        const std::string& default_name, const ComponentRegistry& components,
                        const TemplateRegistry& templates, std::string& error);

// Loads templates by asset path, caching each file once.
class TemplateLibrary {
public:
    TemplateLibrary(const Assets& assets, const ComponentRegistry& components,
                    const TemplateRegistry& templates)
        : assets_(assets), components_(components), templates_(templates) {}
    // "Chapters/Chapter 1/Level_1" -> the template of content/Chapters/Chapter 1/Level_1.json.
    Template load(std::string_view asset_path, std::string& error);
    const Assets& assets() const { return assets_; }

private:
    const Assets& assets_;
    const ComponentRegistry& components_;
    const TemplateRegistry& templates_;
    std::map<std::string, Template, std::less<>> cache_;
};

}  // namespace engine
