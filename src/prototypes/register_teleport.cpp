/*
 * Binds the teleport mode's components, and the pointer trail from core, to their scene file names
 * and fields. The layer mask is turned from a list into bits while the JSON is checked, so its
 * setter has only a number to store. The trail's numbers carry range checks written in place, each
 * returning an error text or nullopt.
 */
#include "core/pointer_trail.hpp"
#include "prototypes/LineManager.hpp"
#include "prototypes/SlowMotionWhileHeld.hpp"
#include "prototypes/Switchable.hpp"
#include "prototypes/register.hpp"

namespace prototypes {

namespace {

// A layer mask as the list of its layers: [6].
engine::FieldBinder layer_mask_field() {
    return [](const engine::Json& j, std::string& err,
              const engine::TemplateRegistry&) -> std::optional<engine::FieldSetter> {
        std::uint32_t mask = 0;
        // One flag carries the whole check: the first bad entry clears it and ends the loop, and a
        // value that is no list never enters it. All failures then share one message that quotes
        // the whole value.
        bool ok = j.is_array();
        for (std::size_t i = 0; ok && i < j.size(); ++i) {
            // The integer test comes first, so the value is read as a number only when it is one.
            ok = j[i].is_number_integer() && j[i].get<long long>() >= 0 &&
                 j[i].get<long long>() <= 31;
            if (ok) mask |= engine::layer_bit(static_cast<int>(j[i].get<long long>()));
        }
        if (!ok) {
            err = engine::quote_json(j) + ": expected a list of layers from 0 to 31";
            return std::nullopt;
        }
        // Captures the finished mask by value, since `j` need not live until the setter runs. The
        // cast inside requires the component to be a LineManager.
        return engine::FieldSetter{[mask](engine::Component& c, engine::TemplateLoadContext&) {
            static_cast<LineManager&>(c).mask = mask;
        }};
    };
}

}  // namespace

void register_teleport(engine::ComponentRegistry& r) {
    r.add<LineManager>("LineManager")
        .custom("mask", layer_mask_field())
        .object_ref("restart_button", &LineManager::restart_button);
    r.add<Switchable>("Switchable")
        .field("has_child_renderer", &Switchable::has_child_renderer)
        .component_ref("renderer", &Switchable::renderer)
        .component_ref("child_renderer", &Switchable::child_renderer)
        .component_ref("Particle_FX_Smoke", &Switchable::Particle_FX_Smoke)
        .field("Offset", &Switchable::Offset);
    r.add<SlowMotionWhileHeld>("SlowMotionWhileHeld");
    r.add<core::PointerTrail>("PointerTrail")
        .field("stop_adding", &core::PointerTrail::stop_adding)
        .field<float>("lifetime", &core::PointerTrail::lifetime,
                      [](const float& v) -> std::optional<std::string> {
                          // NaN fails this test too, being neither above 0 nor up to 10.
                          if (!(v > 0 && v <= 10)) return std::string("expected 0 to 10 seconds");
                          return std::nullopt;
                      })
        .field<float>("depth", &core::PointerTrail::depth,
                      [](const float& v) -> std::optional<std::string> {
                          if (!(v > 0 && v <= 1000)) return std::string("expected above 0");
                          return std::nullopt;
                      })
        .field("min_step", &core::PointerTrail::min_step)
        .field<int>("max_points", &core::PointerTrail::max_points,
                    [](const int& v) -> std::optional<std::string> {
                        // Both limits are themselves accepted, 2 as well as 1024.
                        if (v < 2 || v > 1024) return std::string("expected 2 to 1024");
                        return std::nullopt;
                    });
}

}  // namespace prototypes
