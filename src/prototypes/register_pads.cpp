/*
 * Binds the drawing pads' components to the names and fields a scene file uses for them. Most
 * fields go straight to a member, while the dots and the layer mask need binders of their own
 * because their JSON form differs from what the member stores. Each binder refuses malformed JSON
 * through `err` and nullopt, and otherwise returns a setter that writes the member. Paths can only
 * be resolved in the setter, which has the load context, so a missing object is reported there,
 * through ctx.errors.
 */
#include <string>

#include "engine/camera.hpp"
#include "engine/physics.hpp"
#include "prototypes/CameraSweep.hpp"
#include "prototypes/Dot.hpp"
#include "prototypes/Draw.hpp"
#include "prototypes/DrawLine.hpp"
#include "prototypes/PadTabs.hpp"
#include "prototypes/PaintButton.hpp"
#include "prototypes/PatternDrawer.hpp"
#include "prototypes/PatternManager.hpp"
#include "prototypes/TouchDraw.hpp"
#include "prototypes/ViewportPaper.hpp"
#include "prototypes/register.hpp"

namespace prototypes {

namespace {

// The nine dots by path, in index order: element i is the dot named "Dot_" followed by i+1.
template <class C>
engine::FieldBinder dot_array(std::array<engine::Ref<engine::SceneObject>, 9> C::*member) {
    return [member](const engine::Json& j, std::string& err,
                    const engine::TemplateRegistry&) -> std::optional<engine::FieldSetter> {
        // The member is a fixed array of nine, so the count is settled here and both loops below
        // can index 0 to 8 without another check.
        if (!j.is_array() || j.size() != 9) {
            err = engine::quote_json(j) + ": expected a list of nine paths, Dot_1 to Dot_9";
            return std::nullopt;
        }
        std::array<std::string, 9> paths;
        for (std::size_t i = 0; i < 9; ++i) {
            if (!j[i].is_string()) {
                // The index in the message counts from 0, so a bad entry for Dot_3 is reported as
                // [2].
                err = "[" + std::to_string(i) + "]: " + engine::quote_json(j[i]) +
                      ": expected the path of an object in this template";
                return std::nullopt;
            }
            paths[i] = j[i].get<std::string>();
        }
        // Takes copies of the member pointer and the paths, as the setter runs after this call has
        // returned.
        return engine::FieldSetter{
            [member, paths](engine::Component& c, engine::TemplateLoadContext& ctx) {
                auto& dots = static_cast<C&>(c).*member;
                for (std::size_t i = 0; i < 9; ++i) {
                    engine::SceneObject* o = ctx.object_at(paths[i]);
                    // A path that finds nothing leaves null in its slot and the loop goes on, so
                    // the other dots keep their places and all bad paths are reported together.
                    if (!o)
                        ctx.errors.push_back("Dots[" + std::to_string(i) + "] = " +
                                             engine::quote_text(paths[i]) + ": no such object");
                    dots[i] = o;
                }
            }};
    };
}

// A layer mask as the list of layers it lets through, [8, 9].
engine::FieldBinder layer_mask(std::uint32_t PatternManager::*member) {
    // Unlike the dots, a mask needs nothing from the scene, so it is worked out completely here
    // and the setter only stores it.
    return [member](const engine::Json& j, std::string& err,
                    const engine::TemplateRegistry&) -> std::optional<engine::FieldSetter> {
        if (!j.is_array()) {
            err = engine::quote_json(j) + ": expected a list of layers, 0 to 31";
            return std::nullopt;
        }
        // Starts with no layer let through, so an empty list gives 0. [8, 9] gives layer_bit(8) |
        // layer_bit(9), and naming a layer twice changes nothing.
        std::uint32_t mask = 0;
        for (std::size_t i = 0; i < j.size(); ++i) {
            // The type is tested before the value is read, and the range is tested as long long
            // before the cast to int: 4294967304 is refused here, where a 32-bit int could turn it
            // into 8.
            if (!j[i].is_number_integer() || j[i].get<long long>() < 0 ||
                j[i].get<long long>() > 31) {
                err = "[" + std::to_string(i) + "]: " + engine::quote_json(j[i]) +
                      ": expected a layer, 0 to 31";
                return std::nullopt;
            }
            mask |= engine::layer_bit(static_cast<int>(j[i].get<long long>()));
        }
        return engine::FieldSetter{
            [member, mask](engine::Component& c, engine::TemplateLoadContext&) {
                // The cast is unchecked, so this binder may only be registered on a
                // PatternManager.
                static_cast<PatternManager&>(c).*member = mask;
            }};
    };
}

std::optional<std::string> positive(const float& v) {
    // Negated so that NaN is refused too, as well as 0 and negative numbers.
    if (!(v > 0)) return engine::number_text(v) + ": expected above 0";
    return std::nullopt;
}

}  // namespace

void register_pads(engine::ComponentRegistry& r) {
    r.add<PatternDrawer>("PatternDrawer")
        .object_ref("ui_canvas", &PatternDrawer::ui_canvas)
        .custom("Dots", dot_array(&PatternDrawer::Dots))
        .template_field("trailPrefab", &PatternDrawer::trailPrefab)
        .template_field("trailPrefab2", &PatternDrawer::trailPrefab2)
        .component_ref("trail_Cam", &PatternDrawer::trail_Cam)
        .field<float>("distanceFromCamera", &PatternDrawer::distanceFromCamera, positive);
    // Registered by name alone, with no fields to set from the file.
    r.add<Dot>("Dot");
    r.add<PatternManager>("PatternManager")
        .template_field("trailPrefab", &PatternManager::trailPrefab)
        .component_ref("Cam", &PatternManager::Cam)
        .component_ref("trail_Cam", &PatternManager::trail_Cam)
        .field<float>("distanceFromCamera", &PatternManager::distanceFromCamera, positive)
        .custom("mask", layer_mask(&PatternManager::mask));
    r.add<TouchDraw>("TouchDraw");
    r.add<DrawLine>("DrawLine").field("mat", &DrawLine::mat);
    r.add<Draw>("Draw")
        .component_ref("m_camera", &Draw::m_camera)
        .template_field("brush", &Draw::brush)
        .field("isPainting", &Draw::isPainting);
    // The pad scene's own controls.
    r.add<PadTabs>("PadTabs")
        .object_ref_list("tabs", &PadTabs::tabs)
        .object_ref_list("pads", &PadTabs::pads)
        .field("pad_tab", &PadTabs::pad_tab)
        .object_ref("clear_button", &PadTabs::clear_button)
        .field<int>("tab", &PadTabs::tab, [](const int& v) -> std::optional<std::string> {
            // 0 passes, so the first index of a list counted from 0 can be chosen.
            if (v < 0) return std::to_string(v) + ": expected 0 or more";
            return std::nullopt;
        });
    r.add<PaintButton>("PaintButton")
        .component_ref("draw", &PaintButton::draw)
        .component_ref("label", &PaintButton::label);
    r.add<ViewportPaper>("ViewportPaper");
    r.add<CameraSweep>("CameraSweep")
        .field("yaw_degrees", &CameraSweep::yaw_degrees)
        .field("pitch_degrees", &CameraSweep::pitch_degrees)
        .field<float>("period", &CameraSweep::period, positive);
}

}  // namespace prototypes
