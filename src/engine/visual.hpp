#pragma once
// How a world object looks. The scene builders set it; the renderer reads it. No behaviour.

#include <string>
#include <string_view>
#include <vector>

#include "engine/math.hpp"
#include "engine/scene.hpp"

namespace engine {

class Visual : public Component {
public:
    enum class Kind {
        None,      // nothing drawn (a placeholder the builders may switch later)
        Figure,    // a fighter silhouette standing on its position, posed from its animation
        Platform,  // a slab to run on: a box with a lit top face
        Box,       // a box centred on its position
        Sphere,    // a ball centred on its position
        Burst,     // a star-shaped flash centred on its position
        Canvas,    // the Canvas on this object is a label in the world (drawn through the camera)
    };

    Kind kind = Kind::Box;
    Color color{0.8f, 0.8f, 0.8f, 1};
    Color secondary_color{0.3f, 0.3f, 0.3f, 1};  // trim: a figure's weapon and belt, a top face
    // World units, before the object's scale. A figure's height is its standing height.
    Vec3 size{1, 1, 1};
    // Added to the position, in world units (figures: where the feet are).
    Vec3 offset{};
    std::string style;  // figures: "hero", "enemy", "boss", ...
    int facing = 1;     // +1 looks along +x (right), -1 along -x
    bool visible = true;
    // Lower orders draw first; within one order, far objects draw before near ones.
    int sort_order = 0;

    // Named values of the object's own material, as a game sets them on a shader
    // ("_OutlineWidth"). The renderer reads the names it knows; others are kept for the game.
    struct MaterialFloat {
        std::string name;
        float value = 0;
    };
    struct MaterialColor {
        std::string name;
        Color value;
    };
    std::vector<MaterialFloat> material_floats;
    std::vector<MaterialColor> material_colors;

    void set_float(std::string_view name, float value) {
        for (MaterialFloat& f : material_floats)
            if (f.name == name) {
                f.value = value;
                return;
            }
        material_floats.push_back({std::string(name), value});
    }
    float get_float(std::string_view name, float fallback = 0) const {
        for (const MaterialFloat& f : material_floats)
            if (f.name == name) return f.value;
        return fallback;
    }
    void set_color(std::string_view name, Color value) {
        for (MaterialColor& c : material_colors)
            if (c.name == name) {
                c.value = value;
                return;
            }
        material_colors.push_back({std::string(name), value});
    }
    Color get_color(std::string_view name, Color fallback) const {
        for (const MaterialColor& c : material_colors)
            if (c.name == name) return c.value;
        return fallback;
    }
};

// +1 or -1: the way an object's figure faces along x (+1 when it has none).
inline float facing_of(const SceneObject& object) {
    const Visual* v = object.get_component<Visual>();
    return v && v->facing < 0 ? -1.0f : 1.0f;
}

}  // namespace engine
