// The engine's components as data files name them.
#include "engine/camera.hpp"
#include "engine/data.hpp"
#include "engine/effects.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "engine/ui_look.hpp"
#include "engine/visual.hpp"

namespace engine {

namespace {

// Validators here return the complaint to report, or nullopt to accept the value. Zero passes, so
// a mass, radius or line width of 0 can be loaded.
std::optional<std::string> not_negative(const float& v) {
    if (v < 0) return number_text(v) + ": expected 0 or more";
    return std::nullopt;
}

std::optional<std::string> positive_size(const Vec3& v) {
    // Stricter than not_negative: an edge of exactly 0 is refused too. One bad axis rejects the
    // whole vector, and the message prints all three numbers, so [1, 0, 2] is reported in full.
    if (v.x <= 0 || v.y <= 0 || v.z <= 0)
        return "[" + number_text(v.x) + "," + number_text(v.y) + "," + number_text(v.z) +
               "]: expected edge lengths above 0";
    return std::nullopt;
}

// A Visual's material values: {"_OutlineWidth": 0, "_OutlineColor": [1, 1, 1, 1]}, numbers
// as floats and arrays as colours.
std::optional<FieldSetter> material_binder(const Json& j, std::string& err,
                                           const TemplateRegistry&) {
    if (!j.is_object()) {
        err = "expected an object of named numbers and colours";
        return std::nullopt;
    }
    // The values are parsed once into typed lists, so the setter returned below applies them
    // without touching the JSON again.
    std::vector<Visual::MaterialFloat> floats;
    std::vector<Visual::MaterialColor> colors;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // The JSON type alone picks the list: a number is a float property, and everything else
        // has to parse as a colour. The first entry that fails ends the binding with no setter
        // returned, so a material is never partly applied.
        if (it.value().is_number()) {
            float v = 0;
            if (!parse_value(it.value(), v, err)) {
                // The key goes in front of the parser's own message, so the error names the
                // property at fault.
                err = it.key() + ": " + err;
                return std::nullopt;
            }
            floats.push_back({it.key(), v});
        } else {
            Color c;
            if (!parse_value(it.value(), c, err)) {
                // The parser's message is replaced here, because the value might have been meant
                // as a number and a complaint about colours alone would mislead.
                err = it.key() + ": expected a number or a colour";
                return std::nullopt;
            }
            colors.push_back({it.key(), c});
        }
    }
    // Both lists are captured by copy because the locals are gone once the binder returns, while
    // the setter runs later. The cast is unchecked and holds only as long as this binder is
    // registered on Visual alone.
    return FieldSetter{[floats, colors](Component& c, TemplateLoadContext&) {
        auto& v = static_cast<Visual&>(c);
        for (const auto& f : floats)
            v.set_float(f.name, f.value);
        for (const auto& k : colors)
            v.set_color(k.name, k.value);
    }};
}

}  // namespace

// Registers the physics, drawing and particle components; the scene and UI ones are added
// separately by register_scene_components, and neither function calls the other. The quoted names
// are the keys that data uses, so renaming one here means changing the data as well. A field entry
// names a data member, while a setter entry names a member function, which lets the component
// react to the new value.
void register_engine_components(ComponentRegistry& r) {
    r.add<Collider>("Collider")
        .custom("shape",
                [](const Json& j, std::string& err,
                   const TemplateRegistry&) -> std::optional<FieldSetter> {
                    // The pairs hold plain character pointers, which gives both the same type so
                    // they can share one list. Comparing against a std::string still compares the
                    // text, not the addresses.
                    for (const auto& [text, value] : {std::pair{"box", ColliderShape::Box},
                                                      std::pair{"sphere", ColliderShape::Sphere}})
                        if (j.is_string() && j.get_ref<const std::string&>() == text)
                            return FieldSetter{[value = value](Component& c, TemplateLoadContext&) {
                                static_cast<Collider&>(c).set_shape(value);
                            }};
                    // Reached when the value is not a string or matches neither word, so 3 and
                    // "cube" get the same kind of message.
                    err = quote_json(j) + ": expected one of " + quote_text("box") + ", " +
                          quote_text("sphere");
                    return std::nullopt;
                })
        .setter<Vec3>("center", &Collider::set_center)
        .setter<Vec3>("size", &Collider::set_size, positive_size)
        .setter<float>("radius", &Collider::set_radius, not_negative)
        .field("is_trigger", &Collider::is_trigger)
        .field<float>("bounciness", &Collider::bounciness, [](const float& v) {
            // Both ends are accepted. The first arm is spelled out as an optional so that the two
            // arms share a type, from which the lambda's return type is deduced.
            return v < 0 || v > 1 ? std::optional<std::string>(number_text(v) + ": expected 0 to 1")
                                  : std::nullopt;
        });
    r.add<RigidBody>("RigidBody")
        .field<float>("mass", &RigidBody::mass, not_negative)
        .field("use_gravity", &RigidBody::use_gravity)
        .field("is_kinematic", &RigidBody::is_kinematic)
        .field<float>("drag", &RigidBody::drag, not_negative);
    using K = Visual::Kind;
    // Kinds are matched by the words listed here, so a new Visual::Kind needs its own pair before
    // data can name it.
    r.add<Visual>("Visual")
        .enum_field<K>("kind", &Visual::kind,
                       {{"none", K::None},
                        {"figure", K::Figure},
                        {"platform", K::Platform},
                        {"box", K::Box},
                        {"sphere", K::Sphere},
                        {"burst", K::Burst}})
        .field("color", &Visual::color)
        .field("secondary_color", &Visual::secondary_color)
        .field("size", &Visual::size)
        .field("offset", &Visual::offset)
        .field("style", &Visual::style)
        .field("facing", &Visual::facing,
               Validator<int>([](const int& f) -> std::optional<std::string> {
                   // Facing is a sign, not an amount, so 0 and 2 are both refused.
                   if (f != 1 && f != -1) return std::to_string(f) + ": expected 1 or -1";
                   return std::nullopt;
               }))
        .field("visible", &Visual::visible)
        .field("sort_order", &Visual::sort_order)
        .custom("material", material_binder);
    r.add<ParticleEffect>("ParticleEffect")
        .field("start_color", &ParticleEffect::start_color)
        .field<float>("duration", &ParticleEffect::duration, not_negative)
        .field<float>("lifetime", &ParticleEffect::lifetime, not_negative)
        .field<float>("start_size", &ParticleEffect::start_size, not_negative)
        .field<float>("speed", &ParticleEffect::speed, not_negative)
        .field("count", &ParticleEffect::count,
               Validator<int>([](const int& n) -> std::optional<std::string> {
                   // The bounds are inclusive: 0 and 1000 load, -1 and 1001 do not.
                   if (n < 0 || n > 1000) return std::to_string(n) + ": expected 0 to 1000";
                   return std::nullopt;
               }))
        .field("loop", &ParticleEffect::loop)
        .field("play_on_awake", &ParticleEffect::play_on_awake);
}

// Registers the camera, sky, UI and trail components, following the same field and setter split as
// register_engine_components.
void register_scene_components(ComponentRegistry& r) {
    r.add<Camera>("Camera")
        .field<float>("field_of_view", &Camera::field_of_view,
                      [](const float& v) -> std::optional<std::string> {
                          // The limits keep tan_half_fov usable. At 0 degrees the frustum would
                          // have no height and world_to_viewport would divide by zero; at 180 the
                          // half angle is 90, where the tangent has no finite value. At 179 it is
                          // about 115.
                          if (v < 1 || v > 179)
                              return number_text(v) + ": expected 1 to 179 degrees";
                          return std::nullopt;
                      })
        .field<float>("near_clip", &Camera::near_clip, not_negative)
        .field<float>("far_clip", &Camera::far_clip, not_negative)
        .field("background_color", &Camera::background_color)
        .field("depth", &Camera::depth);
    r.add<SkyGradient>("SkyGradient")
        .field("top", &SkyGradient::top)
        .field("bottom", &SkyGradient::bottom);
    r.add<Canvas>("Canvas")
        .field("sort_order", &Canvas::sort_order)
        .setter<float>("camera_plane", &Canvas::set_camera_plane, not_negative);
    // Every UiRect value goes through a set method rather than straight into a member, so a new
    // entry should follow suit if its change has to be noticed.
    r.add<UiRect>("UiRect")
        .setter("anchor_min", &UiRect::set_anchor_min)
        .setter("anchor_max", &UiRect::set_anchor_max)
        .setter("pivot", &UiRect::set_pivot)
        .setter("anchored_position", &UiRect::set_anchored_position)
        .setter<Vec2>("size", &UiRect::set_size,
                      [](const Vec2& v) -> std::optional<std::string> {
                          // A zero edge is allowed, unlike a Collider's size: [0, 10] loads, while
                          // [-1, 10] is refused.
                          if (v.x < 0 || v.y < 0)
                              return std::string("expected a size of 0 or more");
                          return std::nullopt;
                      })
        .setter("in_safe_area", &UiRect::set_in_safe_area);
    r.add<UiImage>("UiImage")
        .field("color", &UiImage::color)
        .setter("raycast_target", &UiImage::set_raycast_target)
        .field("sprite", &UiImage::sprite)
        .field<float>("corner_radius", &UiImage::corner_radius, not_negative);
    r.add<UiText>("UiText")
        .field("color", &UiText::color)
        .field("text", &UiText::text)
        .field<float>("font_size", &UiText::font_size,
                      [](const float& v) -> std::optional<std::string> {
                          // Sizes below 1 are refused, so text cannot be loaded with a zero or
                          // negative size; 1 and 1000 themselves pass.
                          if (v < 1 || v > 1000) return number_text(v) + ": expected 1 to 1000";
                          return std::nullopt;
                      })
        .field("bold", &UiText::bold)
        .field("outline_width", &UiText::outline_width)
        .enum_field<TextAlign>("alignment", &UiText::alignment,
                               {{"top_left", TextAlign::TopLeft},
                                {"top", TextAlign::Top},
                                {"top_right", TextAlign::TopRight},
                                {"left", TextAlign::Left},
                                {"center", TextAlign::Center},
                                {"right", TextAlign::Right},
                                {"bottom_left", TextAlign::BottomLeft},
                                {"bottom", TextAlign::Bottom},
                                {"bottom_right", TextAlign::BottomRight}});
    // The look its object's controller states declare (a dot's pop when it is taken).
    r.add<UiLook>("UiLook").setter("rest_alpha", &UiLook::set_rest_alpha);
    r.add<UiGroup>("UiGroup")
        .setter("alpha", &UiGroup::set_alpha)
        .setter("blocks_raycasts", &UiGroup::set_blocks_raycasts);
    // The two widths are checked separately and either may be 0, so a line can taper to a point at
    // one end.
    r.add<TrailLine>("TrailLine")
        .field("points", &TrailLine::points)
        .field<float>("start_width", &TrailLine::start_width, not_negative)
        .field<float>("end_width", &TrailLine::end_width, not_negative)
        .field("start_color", &TrailLine::start_color)
        .field("end_color", &TrailLine::end_color)
        .field("material", &TrailLine::material)
        .field("use_world_space", &TrailLine::use_world_space);
}

}  // namespace engine
