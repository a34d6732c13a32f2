/*
 * Ties the crowd mode's component names and JSON fields to C++ members, so that a scene file can
 * set them. A field may carry a check, which returns an error text for a bad value and nullopt for
 * a good one. The list of components has its own binder, which works in two steps: it checks the
 * JSON first, then hands back a setter that looks the paths up once a component and a load context
 * are at hand.
 */
#include "core/navigation.hpp"
#include "prototypes/CombosPanelNew.hpp"
#include "prototypes/CrowdManager.hpp"
#include "prototypes/EnemiesDector.hpp"
#include "prototypes/EnemyFollow.hpp"
#include "prototypes/PlayerMovement.hpp"
#include "prototypes/register.hpp"

namespace prototypes {

namespace {

// A list of components of type T on objects of the tree, by path.
template <class T, class C>
engine::FieldBinder component_list(std::string name, std::vector<engine::Ref<T>> C::*member) {
    // Captures by value because the binder is returned and outlives this call. The setter inside
    // holds its own copy of the paths for the same reason.
    return [member, name](const engine::Json& j, std::string& err,
                          const engine::TemplateRegistry&) -> std::optional<engine::FieldSetter> {
        if (!j.is_array()) {
            err = engine::quote_json(j) + ": expected a list of paths of objects in this template";
            return std::nullopt;
        }
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_string()) {
                err = "[" + std::to_string(i) + "]: " + engine::quote_json(j[i]) +
                      ": expected the path of an object in this template";
                return std::nullopt;
            }
            paths.push_back(j[i].get<std::string>());
        }
        return engine::FieldSetter{
            [member, name, paths](engine::Component& c, engine::TemplateLoadContext& ctx) {
                auto& list = static_cast<C&>(c).*member;
                // Replaces what the list held instead of adding to it.
                list.clear();
                for (std::size_t i = 0; i < paths.size(); ++i) {
                    engine::SceneObject* o = ctx.object_at(paths[i]);
                    T* target = o ? o->get_component<T>() : nullptr;
                    // A failed lookup is noted and the loop goes on, so one pass reports every bad
                    // path. `o` tells a path that leads nowhere from an object without a T.
                    if (!target)
                        ctx.errors.push_back(
                            name + "[" + std::to_string(i) + "] = " + engine::quote_text(paths[i]) +
                            ": " + (o ? "the object has no such component" : "no such object"));
                    // Added even when null, so that element i still stands for path i.
                    list.emplace_back(target);
                }
            }};
    };
}

std::optional<std::string> positive(const float& v) {
    // Written as a negated test so that NaN, for which v > 0 is false, is refused along with 0 and
    // negative numbers.
    if (!(v > 0)) return engine::number_text(v) + ": expected more than 0";
    return std::nullopt;
}

std::optional<std::string> not_negative(const float& v) {
    // 0 passes here; NaN is refused, as above.
    if (!(v >= 0)) return engine::number_text(v) + ": expected 0 or more";
    return std::nullopt;
}

}  // namespace

void register_crowd(engine::ComponentRegistry& r) {
    r.add<core::NavMeshSurface>("NavMeshSurface")
        .object_ref("obstacles", &core::NavMeshSurface::obstacles)
        .field<float>("agent_radius", &core::NavMeshSurface::agent_radius, positive)
        .field<float>("cell_size", &core::NavMeshSurface::cell_size,
                      [](const float& v) -> std::optional<std::string> {
                          // Both ends are accepted; 0.01, 1.5 and NaN are not.
                          if (!(v >= 0.02f && v <= 1))
                              return engine::number_text(v) + ": expected 0.02 to 1";
                          return std::nullopt;
                      });
    r.add<core::NavAgent>("NavAgent")
        .field<float>("speed", &core::NavAgent::speed, not_negative)
        .field<float>("stopping_distance", &core::NavAgent::stopping_distance, not_negative)
        .field<float>("radius", &core::NavAgent::radius, not_negative)
        .field("update_rotation", &core::NavAgent::update_rotation);
    r.add<PlayerMovement>("PlayerMovement")
        .field<float>("run_speed", &PlayerMovement::run_speed, not_negative)
        .component_ref("Katana", &PlayerMovement::Katana)
        .field("running", &PlayerMovement::running);
    r.add<CrowdManager>("CrowdManager")
        .custom("Enemies", component_list("Enemies", &CrowdManager::Enemies));
    r.add<EnemyFollow>("EnemyFollow").object_ref("goal", &EnemyFollow::goal);
    r.add<EnemiesDector>("EnemiesDector")
        .field("Right", &EnemiesDector::Right)
        .object_ref("parent", &EnemiesDector::parent)
        .component_ref("Health_Canvas", &EnemiesDector::Health_Canvas);
    r.add<CombosPanelNew>("CombosPanelNew").object_ref("parent", &CombosPanelNew::parent);
}

}  // namespace prototypes
